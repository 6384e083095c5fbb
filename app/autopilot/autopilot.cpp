#include "app/autopilot/autopilot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/core/input.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "game/level/car_parking.h"
#include "game/level/g_manager.h"
#include "game/level/level_manager.h"
#include "game/level/objective_triggers.h"

namespace app::autopilot {

namespace {
using engine::Vec3;

constexpr float kKmh = 3.6f;
constexpr float kComfortBrake = 2.5f;   // m/s², what the pilot plans its stops with
constexpr float kParkedWithin = 0.6f;   // m from the zone's centre: inside both halves
constexpr double kReplanEvery = 2.0;    // s
constexpr float kOffRoute = 6.0f;       // m from the route before planning again
constexpr float kOffLane = 15.0f;       // m from the level's lane before it is left for the mesh
constexpr float kMaxSteerDegrees = 30;  // a full "Horizontal" at low speed
constexpr float kCornerClearance = 2.0f;  // m wider than the mesh's corners
constexpr double kBlockedFor = 2.5;       // s in front of a wall before backing away

Vec3 flat(Vec3 v) {
  return {v.x, 0, v.z};
}

// Signed angle (degrees) from `forward` to `to`, seen from above: positive to the right.
float angle_to(Vec3 forward, Vec3 to) {
  forward = flat(forward);
  to = flat(to);
  if (engine::length(forward) < 1e-4f || engine::length(to) < 1e-4f) return 0;
  const float side = engine::cross(forward, to).y;
  return std::atan2(side, engine::dot(forward, to)) * 180.0f / 3.14159265f;
}

bool shown(engine::GameObject* panel) {
  return panel && panel->active_in_hierarchy();
}
}  // namespace

Pilot::Pilot(engine::Runtime& runtime, Settings settings)
    : runtime_(runtime), settings_(settings) {}

engine::GameObject* Pilot::vehicle() const {
  engine::GameObject* car = game::G_manager::car.get();
  return car && car->active_in_hierarchy() ? car : nullptr;
}

std::optional<Objective> Pilot::objective() const {
  // A passenger ride: the parking area is the pickup, and after the pickup it moves to the
  // drop-off.
  for (game::CarParking* p : runtime_.components<game::CarParking>()) {
    if (!p->parkArea || !p->parkArea->active_in_hierarchy()) continue;
    const bool dropping = p->droping_point && p->droping_point->active_in_hierarchy();
    return Objective{p->parkArea->transform().position(), true,
                     dropping ? "the drop-off" : "the pickup"};
  }
  for (game::LevelFinish* f : runtime_.components<game::LevelFinish>())
    return Objective{f->transform().position(), false, "the finish"};
  for (game::Finishpoint* f : runtime_.components<game::Finishpoint>())
    return Objective{f->transform().position(), false, "the finish"};
  return std::nullopt;
}

Outcome Pilot::outcome() const {
  return level_outcome();
}

Outcome level_outcome() {
  game::G_manager* gm = game::G_manager::Instance();
  if (!gm) return Outcome::Playing;
  if (shown(gm->levelfailed_panel)) return Outcome::Failed;
  if (shown(gm->levelcomplete_panel) || shown(gm->rateuspanel)) return Outcome::Completed;
  return Outcome::Playing;
}

double Pilot::play_time() const {
  return start_time_ < 0 ? 0 : runtime_.time().time - start_time_;
}

std::vector<Vec3> Pilot::lane_route(Vec3 from, Vec3 goal) const {
  // The shown layout's "Route": Point_1, Point_2, ... along its driving lane.
  std::vector<Vec3> lane;
  for (game::LevelManager* lm : runtime_.components<game::LevelManager>()) {
    for (engine::GameObject* layout : lm->Levels) {
      if (!layout || !layout->active_in_hierarchy()) continue;
      engine::GameObject* route = nullptr;
      for (engine::Transform* c : layout->transform().children())
        if (c->game_object().name() == "Route") route = &c->game_object();
      if (!route) continue;
      for (engine::Transform* c : route->transform().children())
        if (c->game_object().name().starts_with("Point_")) lane.push_back(c->position());
    }
  }
  if (lane.size() < 2) return {};
  auto nearest = [&](Vec3 p, size_t first) {
    size_t best = first;
    for (size_t i = first; i < lane.size(); ++i)
      if (engine::length(flat(lane[i] - p)) < engine::length(flat(lane[best] - p))) best = i;
    return best;
  };
  // From the lane point after the nearest one to the last one short of the goal.
  size_t start = nearest(from, 0);
  if (engine::length(flat(lane[start] - from)) > kOffLane) return {};
  size_t end = nearest(goal, start);
  if (end > start && engine::dot(flat(lane[end] - lane[end - 1]), flat(goal - lane[end])) < 0)
    --end;
  std::vector<Vec3> out{from};
  for (size_t i = start + 1; i <= end; ++i) out.push_back(lane[i]);
  out.push_back(goal);
  return out;
}

void Pilot::plan(Vec3 from, const Objective& goal) {
  // The level's own route along the driving lane, as the coins and arrows show it (it keeps
  // to the road and clear of the roadworks); where there is none, or the vehicle is far
  // from it, a path over the navigation mesh.
  route_ = lane_route(from, goal.position);
  if (!route_.empty()) {
    planned_for_ = goal.position;
    planned_at_ = runtime_.time().time;
    return;
  }
  if (auto* nav = runtime_.system<engine::NavSystem>(); nav && nav->has_mesh())
    route_ = nav->find_path(from, goal.position);
  // No mesh, or no way over it: head straight for it (the level may still be drivable).
  if (route_.empty()) route_ = {from, goal.position};
  route_.back() = goal.position;  // the zone itself, not the nearest mesh point
  // The mesh's corners hug the buildings (it keeps an agent's half metre from walls): swing
  // wide of each corner, as a driver does, so the vehicle's nose clears the wall.
  std::vector<Vec3> wide = route_;
  for (size_t i = 1; i + 1 < route_.size(); ++i) {
    Vec3 in = engine::normalize(flat(route_[i] - route_[i - 1]));
    Vec3 out = engine::normalize(flat(route_[i + 1] - route_[i]));
    Vec3 outside = flat(in - out);
    if (engine::length(outside) > 1e-3f) wide[i] = route_[i] + engine::normalize(outside) * kCornerClearance;
  }
  route_ = wide;
  planned_for_ = goal.position;
  planned_at_ = runtime_.time().time;
}

Vec3 Pilot::look_ahead_point(Vec3 at, float distance) const {
  // The nearest point on the route, then `distance` further along it.
  size_t best_segment = 0;
  float best = 1e30f, best_t = 0;
  for (size_t i = 0; i + 1 < route_.size(); ++i) {
    Vec3 a = flat(route_[i]), b = flat(route_[i + 1]), p = flat(at);
    Vec3 ab = b - a;
    float len2 = engine::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(engine::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    float d = engine::length(p - (a + ab * t));
    if (d < best) best = d, best_segment = i, best_t = t;
  }
  if (route_.size() < 2) return route_.empty() ? at : route_.back();
  Vec3 point = route_[best_segment] + (route_[best_segment + 1] - route_[best_segment]) * best_t;
  float left = distance;
  for (size_t i = best_segment + 1; i < route_.size(); ++i) {
    float seg = engine::length(flat(route_[i] - point));
    if (seg >= left) return point + (route_[i] - point) * (left / std::max(seg, 1e-4f));
    left -= seg;
    point = route_[i];
  }
  return route_.back();
}

float Pilot::corner_speed_limit(Vec3 at, float speed) const {
  // Slow for the corners ahead: a sharp one at walking pace, a gentle one hardly at all, and
  // far enough before each to brake comfortably.
  float limit = 1e9f;
  float travelled = engine::length(flat(route_.empty() ? at : route_.front()) - flat(at));
  for (size_t i = 1; i + 1 < route_.size(); ++i) {
    Vec3 in = route_[i] - route_[i - 1], out = route_[i + 1] - route_[i];
    float d = engine::length(flat(route_[i] - at));
    if (d > 40.0f) continue;
    float turn = std::abs(angle_to(in, out));
    float v_corner = std::max(4.0f, settings_.cruise_kmh / kKmh * (1.0f - turn / 120.0f));
    limit = std::min(limit, std::sqrt(v_corner * v_corner + 2 * kComfortBrake * d));
  }
  (void)travelled;
  (void)speed;
  return limit;
}

bool Pilot::obstacle_ahead(engine::GameObject& car, float speed) const {
  auto* physics = runtime_.system<engine::PhysicsWorld>();
  if (!physics) return false;
  const engine::Transform& t = car.transform();
  const Vec3 forward = engine::normalize(flat(t.forward()));
  const float reach = 3.0f + speed * speed / (2 * kComfortBrake * 2);
  for (float side : {-0.5f, 0.0f, 0.5f}) {
    Vec3 origin = t.position() + Vec3{0, 0.8f, 0} + forward * 1.6f + t.right() * side;
    engine::RaycastHit hit;
    if (!physics->raycast(origin, forward, reach, hit)) continue;
    if (hit.object && hit.object->transform().is_child_of(t)) continue;  // our own body
    // Walls and other vehicles; not the road rising ahead.
    if (std::abs(hit.normal.y) < 0.6f) {
      return true;
    }
  }
  return false;
}

void Pilot::drive(float steer, float throttle, bool handbrake) {
  engine::Input& in = runtime_.input();
  in.set_axis_override("Horizontal", std::clamp(steer, -1.0f, 1.0f));
  in.set_axis_override("Vertical", std::clamp(throttle, -1.0f, 1.0f));
  in.set_button("Jump", handbrake);
}

void Pilot::before_frame() {
  engine::GameObject* car = vehicle();
  std::optional<Objective> goal = objective();
  game::G_manager* gm = game::G_manager::Instance();
  if (gm && gm->isgame && start_time_ < 0) start_time_ = runtime_.time().time;
  if (!car || !goal || outcome() != Outcome::Playing) {
    drive(0, 0, true);
    return;
  }
  const double now = runtime_.time().time;
  const engine::Transform& t = car->transform();
  const Vec3 at = t.position();
  auto* body = car->get_component<engine::Rigidbody>();
  const Vec3 velocity = body ? body->velocity() : Vec3{};
  const float speed = engine::dot(velocity, t.forward());  // m/s, negative backwards

  if (route_.empty() || engine::distance(goal->position, planned_for_) > 1.0f ||
      now - planned_at_ > kReplanEvery ||
      engine::distance(flat(look_ahead_point(at, 0)), flat(at)) > kOffRoute)
    plan(at, *goal);

  const float to_goal = engine::length(flat(goal->position - at));
  const float goal_angle = angle_to(t.forward(), goal->position - at);

  // Backing out: when stuck against something, and for a parking spot overshot.
  if (now < reverse_until_) {
    drive(reverse_steer_, -1.0f, false);
    return;
  }
  if (goal->park && to_goal < 8.0f && std::abs(goal_angle) > 100.0f) {
    // The spot is behind: reverse into it, steering the other way.
    float want = -std::min(2.0f, std::sqrt(2 * kComfortBrake * std::max(0.0f, to_goal - 0.2f)));
    if (to_goal < kParkedWithin) want = 0;
    float steer = -std::clamp((180.0f - std::abs(goal_angle)) / kMaxSteerDegrees, 0.0f, 1.0f) *
                  (goal_angle > 0 ? -1.0f : 1.0f);
    drive(steer, (want - speed) * 0.8f, want == 0 && std::abs(speed) < 0.3f);
    return;
  }

  // Steering: aim at a point a little way down the route.
  const float look = std::clamp(std::abs(speed) * 0.6f, 3.5f, 9.0f);
  const Vec3 aim = goal->park && to_goal < look ? goal->position : look_ahead_point(at, look);
  const float steer = angle_to(t.forward(), aim - at) / kMaxSteerDegrees;

  // Speed: cruise, slow for corners, stop in a parking zone, brake for what is ahead.
  float want = settings_.cruise_kmh / kKmh;
  want = std::min(want, corner_speed_limit(at, speed));
  if (std::abs(steer) > 1.0f) want = std::min(want, 5.0f);  // a hairpin: crawl round it
  if (goal->park) {
    want = std::min(want, std::sqrt(2 * kComfortBrake * std::max(0.0f, to_goal - 0.3f)));
    if (to_goal < kParkedWithin) want = 0;
  }
  const bool blocked = obstacle_ahead(*car, std::max(speed, 0.0f));
  const bool wants_to_go = want > 1.0f;
  if (blocked) want = 0;

  // Stuck: wanting to go but held by a wall (or not moving) for a while: back away and plan
  // again. A traffic car that stays put long enough is treated the same way.
  if (wants_to_go && std::abs(speed) < 0.5f) {
    if (stuck_since_ < 0) stuck_since_ = now;
    if (now - stuck_since_ > (blocked ? kBlockedFor : 2.0)) {
      reverse_until_ = now + 1.5;
      reverse_steer_ = steer > 0 ? -1.0f : 1.0f;
      stuck_since_ = -1;
      planned_at_ = -1e9;  // a new route from where the backing up ends
    }
  } else {
    stuck_since_ = -1;
  }

  const bool hold = want == 0 && std::abs(speed) < 0.3f;
  float throttle = hold ? 0.0f : (want - speed) * 0.6f;
  if (want > 0.5f && throttle < 0 && speed > 0) throttle = std::max(throttle, -0.6f);
  drive(steer, throttle, hold);
}

std::string Pilot::progress_line() const {
  engine::GameObject* car = vehicle();
  std::optional<Objective> goal = objective();
  if (!car || !goal) return fmt::format("autopilot: {:5.1f} s", play_time());
  auto* body = car->get_component<engine::Rigidbody>();
  float kmh = body ? engine::length(body->velocity()) * kKmh : 0.0f;
  float d = engine::length(flat(goal->position - car->transform().position()));
  return fmt::format("autopilot: {:5.1f} s  {:4.0f} m to {}  {:3.0f} km/h", play_time(), d,
                     goal->name, kmh);
}

}  // namespace app::autopilot
