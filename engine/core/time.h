#pragma once
// Game time as the game code reads it: scaled and unscaled clocks, the time scale and the fixed
// physics step. The values belong to the running Runtime; these accessors read the current one.
#include <cstdint>

namespace engine {

struct TimeState {
  double time = 0;           // scaled seconds since launch
  double unscaled_time = 0;  // real (or fixed headless) seconds since launch
  double delta_time = 0;     // scaled length of this frame
  double unscaled_delta_time = 0;
  double fixed_time = 0;  // scaled time of the last fixed step
  double time_scale = 1;
  double fixed_delta_time = 0.02;
  double maximum_delta_time = 0.3333;  // caps the scaled time one frame may cover
  uint64_t frame_count = 0;
  bool in_fixed_step = false;
};

class Time {
 public:
  static float time();
  static float unscaled_time();
  // Inside fixed_update this is the fixed step, elsewhere the frame's scaled delta.
  static float delta_time();
  static float unscaled_delta_time();
  static float fixed_delta_time();
  static float time_scale();
  static void set_time_scale(float scale);
  static uint64_t frame_count();
  static TimeState& state();
};

}  // namespace engine
