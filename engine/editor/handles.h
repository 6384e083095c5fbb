#pragma once
// The move, rotate and scale handles on the selected object: their parts as the view shows
// them (lines in window pixels, with the depth of each), which part is under the cursor, and
// the pose a drag of a part gives. No drawing and no input here: the panels draw the lines
// over the scene and feed the mouse in; tests drive it directly.
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace engine {

enum class HandleMode { Move, Rotate, Scale };
enum class HandlePart { None, X, Y, Z, XY, YZ, XZ, Center };

// A picture of w x h pixels seen through view: projection of points and rays through pixels.
struct ViewGeometry {
  View view;
  int width = 1, height = 1;
  // Window pixels (from the top-left) and depth along the view; none behind the camera.
  std::optional<Vec2> project(Vec3 world, float* depth = nullptr) const;
  Vec3 ray(Vec2 pixel) const;  // direction through a pixel, from view.position
};

struct LocalPose {
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

class Handles {
 public:
  // Steps a drag snaps to while the snap modifier is held.
  static constexpr float kMoveSnap = 0.5f, kRotateSnap = 15.0f, kScaleSnap = 0.1f;

  HandleMode mode = HandleMode::Move;
  bool local = true;  // the object's own axes, else the world's (scale is always local)

  struct Line {
    Vec2 from, to;
    Color color;
    HandlePart part;
    float depth;
  };
  // The handle's parts on screen, farthest first (so nearer ones are drawn over them).
  std::vector<Line> lines(const ViewGeometry& g, const Transform& t) const;
  // The part under a pixel: of those within a few pixels, the nearest to the camera.
  HandlePart pick(const ViewGeometry& g, const Transform& t, Vec2 pixel) const;

  // A drag of a part from a pixel; then the pose of the object for the pixel now.
  void begin_drag(const ViewGeometry& g, const Transform& t, HandlePart part, Vec2 pixel);
  LocalPose drag_to(const ViewGeometry& g, Vec2 pixel, bool snap) const;
  void end_drag() { part_ = HandlePart::None; }
  bool dragging() const { return part_ != HandlePart::None; }
  HandlePart dragged_part() const { return part_; }
  // The pose when the drag began.
  const LocalPose& drag_start() const { return start_; }

  // World size of the handle at a point: the same size on screen wherever the object is.
  static float size_at(const ViewGeometry& g, Vec3 point);
  // The handle's axes in the world for an object.
  Quat axes(const Transform& t) const;
  // A pixel on a part, for tests and tools that drive a drag.
  std::optional<Vec2> part_pixel(const ViewGeometry& g, const Transform& t, HandlePart part) const;

 private:
  std::optional<float> along_axis(const ViewGeometry& g, Vec2 pixel, Vec3 dir) const;
  std::optional<Vec3> on_plane(const ViewGeometry& g, Vec2 pixel, Vec3 normal) const;

  HandlePart part_ = HandlePart::None;
  LocalPose start_;
  Vec3 origin_;       // world position when the drag began
  Quat axes_;         // handle axes when the drag began
  Quat world_rot_;    // object's world rotation when the drag began
  Quat parent_rot_;   // parent's world rotation
  Vec3 parent_scale_{1, 1, 1};
  float size_ = 1;
  float start_t_ = 0;
  Vec3 start_hit_;
  Vec2 start_pixel_;
};

}  // namespace engine
