#pragma once
// The route guide on the HUD: a pointer at the top of the screen turned toward where the route
// goes next, the distance to the objective beside it with the objective in a line under it,
// and, for a few seconds whenever a new objective begins (the level's start, the passenger
// boarding), the objective in large words across the screen. It only draws what the
// RouteGuide holds.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace engine {
class Text;
}

namespace game {

class RouteGuide;

class GuideHud : public engine::Component {
 public:
  engine::Ref<RouteGuide> guide;
  engine::Ref<engine::GameObject> readout;  // the pointer, distance and line: hidden with no objective
  engine::Ref<engine::GameObject> pointer;  // turned about the screen axis by the bearing
  engine::Ref<engine::Text> distanceText;   // "120 m"
  engine::Ref<engine::Text> objectiveText;  // the objective, small, for the whole ride
  engine::Ref<engine::GameObject> banner;   // the objective, large, for bannerSeconds
  engine::Ref<engine::Text> bannerText;
  float bannerSeconds = 4.0f;

  void start() override;
  void late_update() override;

  // "120 m": whole metres, rounded.
  static std::string distance_text(float metres);

  static void reflect(engine::TypeBuilder<GuideHud>& t);

 private:
  std::string announced_;    // the objective the banner last showed
  float banner_left_ = 0;    // seconds of scaled time
};

}  // namespace game
