#pragma once
// Bookkeeping records of timed calls and routines, shared by runtime.cpp and scheduling.cpp.
#include "engine/core/runtime.h"

namespace engine {

struct Runtime::Invoke {
  Component* owner = nullptr;
  std::string method;
  double due = 0;    // scaled time
  double rate = -1;  // < 0: once
  uint64_t seq = 0;
  bool cancelled = false;
};

struct Runtime::RoutineEntry {
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine routine;
  double due = 0;            // Seconds: scaled time; Realtime: unscaled time
  uint64_t wait_frame = 0;   // frame in which the wait began
  uint64_t wait_fixed = 0;   // fixed time (as steps) at which the wait began
  bool finished = false;
};

}  // namespace engine
