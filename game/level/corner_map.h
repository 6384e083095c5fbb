#pragma once
// The small map in the HUD's top right corner: the level's streets, pavements, buildings,
// water and roadworks seen from above (painted once from the level's own geometry when the
// level starts), turned with the vehicle so that its heading is up, with the vehicle, the
// objective (held at the map's edge while it lies beyond) and the guide's route line.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "game/level/map_picture.h"

namespace engine {
class Image;
class RectTransform;
class Runtime;
}  // namespace engine

namespace game {

class RouteGuide;

// The static geometry of what is shown now, as map shapes: solid colliders with no body above
// them by their heights, the water and the roadworks zones.
std::vector<MapShape> level_map_shapes(engine::Runtime& runtime);

class CornerMap : public engine::Component {
 public:
  engine::Ref<RouteGuide> guide;
  engine::Ref<engine::RectTransform> window;       // the map's frame, with a RectMask
  engine::Ref<engine::Image> streets;              // takes the painted picture
  engine::Ref<engine::RectTransform> vehicleMarker;
  engine::Ref<engine::RectTransform> objectiveMarker;
  engine::Ref<engine::GameObject> routeLine;       // holds the route's pieces, made as needed
  engine::Color routeColor{0.1f, 0.55f, 1.0f, 1};
  float routeWidth = 6;        // reference pixels
  float metresAcross = 180;    // of the map's width
  float vehicleHeight = 0.38f; // where the vehicle sits, 0 (bottom) ... 1 (top): more road ahead
  float metresPerPixel = 1;    // of the painted picture

  void start() override;
  void late_update() override;

  const MapPicture& picture() const { return picture_; }

  static void reflect(engine::TypeBuilder<CornerMap>& t);

 private:
  engine::RectTransform* route_piece(size_t index);

  MapPicture picture_;
  std::vector<engine::Ref<engine::GameObject>> pieces_;
};

}  // namespace game
