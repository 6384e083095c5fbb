/*
 * Gives game code static access to the current Runtime's clocks, narrowing the stored doubles to
 * float on each read.
 */
#include "engine/core/time.h"

#include "engine/core/runtime.h"

namespace engine {

TimeState& Time::state() { return Runtime::current().time(); }
float Time::time() { return static_cast<float>(state().time); }
float Time::unscaled_time() { return static_cast<float>(state().unscaled_time); }
float Time::delta_time() {
  const TimeState& t = state();
  return static_cast<float>(t.in_fixed_step ? t.fixed_delta_time : t.delta_time);
}
float Time::unscaled_delta_time() { return static_cast<float>(state().unscaled_delta_time); }
float Time::fixed_delta_time() { return static_cast<float>(state().fixed_delta_time); }
float Time::time_scale() { return static_cast<float>(state().time_scale); }
// A negative scale is stored as 0, so -0.5 stops scaled time just as 0 does, while 0.5 is kept as
// it is.
void Time::set_time_scale(float scale) { state().time_scale = scale < 0 ? 0.0 : scale; }
uint64_t Time::frame_count() { return state().frame_count; }

}  // namespace engine
