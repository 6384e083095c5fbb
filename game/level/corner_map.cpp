/*
 * Draws the corner map in two phases. At the start the level's colliders become flat shapes,
 * painted once into a texture; after that each late update only moves, turns and scales that
 * picture and lays the markers and the route over it. Everything is placed in reference pixels
 * from the middle of the frame, with the vehicle at a fixed spot and its heading up. Picture,
 * markers and route share one scale and one turn, and a change to one of them must reach the
 * others or they drift apart.
 */
#include "game/level/corner_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/scene/assets.h"
#include "engine/ui/ui.h"
#include "game/level/g_manager.h"
#include "game/level/objective_triggers.h"
#include "game/level/route_guide.h"

namespace game {

namespace {
using engine::Vec2;
using engine::Vec3;

constexpr int kMaxPictureSide = 2048;  // pixels: a few MB at most, whatever the level's size
constexpr float kMarkerMargin = 12;    // reference pixels inside the frame's edge

// Null when no vehicle was chosen or it is switched off; late_update then leaves the map as it
// last stood.
engine::GameObject* player_vehicle() {
  engine::GameObject* car = G_manager::car.get();
  return car && car->active_in_hierarchy() ? car : nullptr;
}

// Compass heading in degrees, clockwise from north (+z) toward east (+x).
float heading_degrees(Vec3 forward) {
  // x goes first so that zero lies along +z: a forward of (1, 0, 0) gives 90, east.
  return std::atan2(forward.x, forward.z) * engine::kRad2Deg;
}
}  // namespace

// Sorts colliders into kinds of ground. Triggers are judged by the component on their object,
// solids by their lowest and highest point, and a collider that fits neither is left out.
std::vector<MapShape> level_map_shapes(engine::Runtime& runtime) {
  std::vector<MapShape> shapes;
  std::vector<float> xyz;
  std::vector<int> tris;
  for (engine::Collider* c : runtime.components<engine::Collider>()) {
    std::optional<MapGround> ground;
    const engine::GameObject& obj = c->game_object();
    if (c->is_trigger) {
      if (obj.get_component<Water_collision>()) ground = MapGround::Water;
      else if (obj.get_component<GameOver>()) ground = MapGround::Hazard;
      else continue;  // finish gates, parking halves: the markers show the objective
    } else if (c->attached_rigidbody()) {
      continue;  // vehicles and traffic move
    }
    xyz.clear();
    tris.clear();
    c->append_triangles(xyz, tris);
    // Without triangles, bottom and top would keep their extreme starting values and give a
    // meaningless height.
    if (tris.empty()) continue;
    float bottom = 1e30f, top = -1e30f;
    // xyz holds x, y, z in turn, so starting at 1 and stepping by 3 reads only the heights.
    for (size_t i = 1; i < xyz.size(); i += 3) bottom = std::min(bottom, xyz[i]), top = std::max(top, xyz[i]);
    if (!ground) ground = ground_of_solid(bottom, top);
    if (!ground) continue;
    MapShape s;
    s.ground = *ground;
    s.top = top;
    s.triangles.reserve(tris.size());
    // Height is dropped and each index becomes one (x, z) point, so three points in a row make a
    // triangle. Index 2, for example, reads xyz[6] and xyz[8].
    for (int i : tris) s.triangles.push_back({xyz[3 * i], xyz[3 * i + 2]});
    shapes.push_back(std::move(s));
  }
  return shapes;
}

// The picture is painted only here, so level geometry that is moved or switched on later does not
// appear on it.
void CornerMap::start() {
  picture_ = paint_map(level_map_shapes(runtime()), metresPerPixel, kMaxPictureSide);
  if (engine::Image* img = streets.get()) {
    if (picture_.empty()) {
      // Nothing to paint: the image is hidden rather than left showing whatever sprite the scene
      // gave it.
      img->game_object().set_active(false);
    } else {
      auto texture = std::make_shared<engine::Texture>();
      texture->width = picture_.width;
      texture->height = picture_.height;
      texture->pixels = picture_.rgba;
      img->sprite = texture;
    }
  }
}

// Grows the pool until the index exists, then hands out that piece. Pieces are reused from frame
// to frame, and the result is null if the piece's object has been destroyed.
engine::RectTransform* CornerMap::route_piece(size_t index) {
  while (pieces_.size() <= index) {
    engine::GameObject* piece =
        runtime().create_object("RoutePiece", routeLine ? &routeLine->transform() : nullptr);
    auto* r = piece->add_component<engine::RectTransform>();
    r->anchor_min = r->anchor_max = {0.5f, 0.5f};
    // The pivot is the middle of the bottom edge, so a piece grows and turns from the point where
    // its leg starts.
    r->pivot = {0.5f, 0.0f};
    auto* img = piece->add_component<engine::Image>();
    img->raycast_target = false;
    pieces_.emplace_back(piece);
  }
  engine::GameObject* piece = pieces_[index].get();
  return piece ? piece->get_component<engine::RectTransform>() : nullptr;
}

void CornerMap::late_update() {
  engine::RectTransform* frame = window.get();
  engine::GameObject* car = player_vehicle();
  if (!frame || !car) return;
  const Vec2 size = frame->size_delta;
  // Sizes of zero or less leave nothing to draw, and metresAcross is divided by on the next line.
  if (size.x <= 0 || size.y <= 0 || metresAcross <= 0) return;
  // A frame 270 wide that spans 180 m gives 1.5 reference pixels per metre.
  const float k = size.x / metresAcross;  // reference pixels per metre
  const Vec3 at = car->transform().position();
  const float heading = heading_degrees(car->transform().forward());
  const float c = std::cos(heading * engine::kDeg2Rad), s = std::sin(heading * engine::kDeg2Rad);
  // With vehicleHeight 0.38 and a frame 200 high this is (0.38 - 0.5) * 200 = -24, so the vehicle
  // sits 24 below the middle.
  const Vec2 vehicle_at{0, (vehicleHeight - 0.5f) * size.y};  // from the frame's middle
  // A world point on the map, turned so the vehicle's heading is up.
  auto on_map = [&](Vec3 p) {
    // Offsets are taken from the vehicle first, so the turn is around it. Heading east (c = 0, s =
    // 1), a point 10 m to the east has dx = 10k and dz = 0 and lands at (0, 10k), straight ahead.
    const float dx = (p.x - at.x) * k, dz = (p.z - at.z) * k;
    return Vec2{dx * c - dz * s, dx * s + dz * c} + vehicle_at;
  };

  if (engine::Image* img = streets.get(); img && !picture_.empty()) {
    if (auto* r = img->game_object().get_component<engine::RectTransform>()) {
      r->anchor_min = r->anchor_max = {0.5f, 0.5f};
      // The pivot is the vehicle's own place in the picture. That point lands on vehicle_at and
      // the picture turns around it, as on_map turns its points.
      r->pivot = picture_.place(at);
      // Pixels times metres per pixel gives metres, and k turns those into reference pixels: 1000
      // pixels at 1 m each with k = 1.5 come out 1500 wide.
      r->size_delta = {picture_.width * picture_.metres_per_pixel * k,
                       picture_.height * picture_.metres_per_pixel * k};
      r->anchored_position = vehicle_at;
      img->transform().set_local_rotation(engine::Quat::euler(0, 0, heading));
    }
  }
  if (engine::RectTransform* v = vehicleMarker.get()) v->anchored_position = vehicle_at;

  RouteGuide* g = guide.get();
  // Without a guide or an objective both the marker and the route are hidden.
  const bool has_goal = g && !g->objective.empty();
  if (engine::RectTransform* o = objectiveMarker.get()) {
    o->game_object().set_active(has_goal);
    if (has_goal) {
      // Beyond the frame it waits at the edge, on the line from the vehicle toward it.
      const Vec2 p = on_map(g->objective_position());
      const float hx = size.x * 0.5f - kMarkerMargin, hy = size.y * 0.5f - kMarkerMargin;
      // t is the share of the way from the vehicle to the objective at which the marker stands; 1
      // is the objective itself. Each edge that is crossed can only lower it, so at a corner the
      // nearer edge decides. With hx = 88 and p.x = 352, t becomes 88 / 352 = 0.25.
      float t = 1;
      const Vec2 d = p - vehicle_at;
      if (p.x > hx) t = std::min(t, (hx - vehicle_at.x) / d.x);
      if (p.x < -hx) t = std::min(t, (-hx - vehicle_at.x) / d.x);
      if (p.y > hy) t = std::min(t, (hy - vehicle_at.y) / d.y);
      if (p.y < -hy) t = std::min(t, (-hy - vehicle_at.y) / d.y);
      // If the vehicle's own spot lies inside the margin, t can come out negative. Zero then puts
      // the marker on the vehicle instead of behind it.
      o->anchored_position = vehicle_at + d * std::max(0.0f, t);
    }
  }

  // The route from the vehicle's place on it to the objective, one piece a leg.
  size_t used = 0;
  if (has_goal && !g->route().empty()) {
    const GuideRoute& route = g->route();
    const RoutePlace here = route.locate(at);
    std::vector<Vec2> points{on_map(here.point)};
    // Corners up to the vehicle's segment are behind it and are dropped: in segment 2 the line
    // runs from the vehicle's place on the route to corner 3 and onward.
    for (size_t i = here.segment + 1; i < route.corners().size(); ++i)
      points.push_back(on_map(route.corners()[i]));
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const Vec2 d = points[i + 1] - points[i];
      const float len = std::sqrt(d.x * d.x + d.y * d.y);
      // A leg this short would not be seen, and its length is divided by below.
      if (len < 0.5f) continue;
      engine::RectTransform* r = route_piece(used);
      if (!r) continue;
      // Counted only for legs that are drawn, so the pieces in use stay together at the front of
      // the pool.
      ++used;
      // Each piece reaches half its width past both ends, so the corners join.
      const Vec2 dir = d * (1.0f / len);
      r->anchored_position = points[i] - dir * (routeWidth * 0.5f);
      // A leg of 40 with width 6 starts 3 early and is 46 long, which leaves 3 past the far end as
      // well.
      r->size_delta = {routeWidth, len + routeWidth};
      // The angle is measured from straight up, the way an unturned piece points: a leg going up
      // gives 0 and one going right gives -90.
      r->transform().set_local_rotation(
          engine::Quat::euler(0, 0, std::atan2(-d.x, d.y) * engine::kRad2Deg));
      r->game_object().set_active(true);
      // Set every frame, so a change to routeColor shows on pieces that already exist.
      if (auto* img = r->game_object().get_component<engine::Image>()) img->color = routeColor;
    }
  }
  // Pieces left over from a longer route are hidden and kept for reuse. With no route, used is 0
  // and all of them go.
  for (size_t i = used; i < pieces_.size(); ++i)
    if (engine::GameObject* piece = pieces_[i].get()) piece->set_active(false);
}

// The picture and the pool of pieces are not listed, because they are built while the level runs.
void CornerMap::reflect(engine::TypeBuilder<CornerMap>& t) {
  t.field("guide", &CornerMap::guide)
      .field("window", &CornerMap::window)
      .field("streets", &CornerMap::streets)
      .field("vehicleMarker", &CornerMap::vehicleMarker)
      .field("objectiveMarker", &CornerMap::objectiveMarker)
      .field("routeLine", &CornerMap::routeLine)
      .field("routeColor", &CornerMap::routeColor)
      .field("routeWidth", &CornerMap::routeWidth)
      .field("metresAcross", &CornerMap::metresAcross)
      .field("vehicleHeight", &CornerMap::vehicleHeight)
      .field("metresPerPixel", &CornerMap::metresPerPixel);
}

}  // namespace game
