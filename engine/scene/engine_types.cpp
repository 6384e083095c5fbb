// Engine values that scripts and the editor read by name.
#include "engine/core/time.h"
#include "engine/scene/scene_system.h"

namespace engine {
namespace {
float get_time() { return Time::time(); }
float get_unscaled_time() { return Time::unscaled_time(); }
float get_time_scale() { return Time::time_scale(); }
void set_time_scale(float s) { Time::set_time_scale(s); }
float get_delta_time() { return Time::delta_time(); }
int get_frame_count() { return static_cast<int>(Time::frame_count()); }
}  // namespace

void register_scene_types(Registry& registry) {
  TypeInfo& time = registry.add_static_only("Time");
  struct TimeTag : Component {};
  TypeBuilder<TimeTag> t(time);
  t.static_property<float>("timeScale", &get_time_scale, &set_time_scale)
      .per_runtime("timeScale")  // each Runtime has its own clock (TimeState)
      .static_property<float>("time", &get_time, nullptr)
      .static_property<float>("unscaledTime", &get_unscaled_time, nullptr)
      .static_property<float>("deltaTime", &get_delta_time, nullptr)
      .static_property<int>("frameCount", &get_frame_count, nullptr);
}

}  // namespace engine
