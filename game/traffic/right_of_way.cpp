#include "game/traffic/right_of_way.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/traffic/navigation_script.h"
#include "game/traffic/traffic_junction.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr const char* kPlayerSensorTag = "2ndCollider";
constexpr float kLoneObjectHalf = 0.25f;
// Nearer than this the way ahead is looked for along the car's heading, not toward its point.
constexpr float kPointTooNear = 0.3f;
// Cars in a junction drive the same way while their headings are within about 25 degrees.
constexpr float kSameWay = 0.9f;
// ... and in the same lane while no further than this to either side of its way.
constexpr float kSameLane = 1.0f;
// Room kept round what a car gives way to, for the swing of a turning car's ends and for the
// agents' own slowing down (they stop at their acceleration, not at once).
constexpr float kRoom = 0.6f;
// Two cars whose middles are nearer than this along the way stand in one place.
constexpr float kSamePlace = 0.05f;

FlatBox flat_box(Vec3 centre, Vec3 along, float half_length, float half_width) {
  along.y = 0;
  const float l = engine::length(along);
  if (l < 1e-5f) along = Vec3::forward();
  else along = along / l;
  return {centre.x, centre.z, along.x, along.z, half_length, half_width};
}

// How far the box reaches along the unit axis (ax, az), each side of its middle.
float reach(const FlatBox& b, float ax, float az) {
  return b.half_length * std::abs(b.ux * ax + b.uz * az) +
         b.half_width * std::abs(-b.uz * ax + b.ux * az);
}

bool separated_on(const FlatBox& a, const FlatBox& b, float ax, float az) {
  const float between = std::abs((b.x - a.x) * ax + (b.z - a.z) * az);
  return between > reach(a, ax, az) + reach(b, ax, az);
}

// The boxes of one frame, read once by the first car that asks.
struct FrameBoxes {
  const engine::Runtime* runtime = nullptr;
  uint64_t frame = UINT64_MAX;
  struct Body {
    const GameObject* object;
    FlatBox box;
  };
  std::vector<Body> bodies;  // cars, walkers and the player's sensor box
  struct Junction {
    TrafficJunction* junction;
    FlatBox box;
  };
  std::vector<Junction> junctions;
  std::vector<NavigationScript*> cars;
};

void add_bodies_of(std::vector<FrameBoxes::Body>& out, const auto& components) {
  for (auto* c : components)
    if (!c->game_object().destroyed())
      out.push_back({&c->game_object(), footprint(c->game_object())});
}

const FrameBoxes& boxes_of_this_frame(engine::Runtime& rt) {
  thread_local FrameBoxes f;
  const uint64_t frame = rt.time().frame_count;
  if (f.runtime == &rt && f.frame == frame) return f;
  f.runtime = &rt;
  f.frame = frame;
  f.bodies.clear();
  f.junctions.clear();
  f.cars.clear();
  for (NavigationScript* car : rt.components<NavigationScript>())
    if (!car->game_object().destroyed()) f.cars.push_back(car);
  add_bodies_of(f.bodies, f.cars);
  add_bodies_of(f.bodies, rt.components<NavigationScript_1>());
  add_bodies_of(f.bodies, rt.components<Pedestrian_movement>());
  if (GameObject* sensor = rt.find_with_tag(kPlayerSensorTag))
    f.bodies.push_back({sensor, footprint(*sensor)});
  for (TrafficJunction* j : rt.components<TrafficJunction>()) {
    const engine::Transform& t = j->transform();
    f.junctions.push_back(
        {j, flat_box(t.position(), t.forward(), j->size.z / 2, j->size.x / 2)});
  }
  return f;
}

// The box made larger by `by` all round.
FlatBox grown(FlatBox b, float by) {
  b.half_length += by;
  b.half_width += by;
  return b;
}

}  // namespace

bool overlap(const FlatBox& a, const FlatBox& b) {
  return !(separated_on(a, b, a.ux, a.uz) || separated_on(a, b, -a.uz, a.ux) ||
           separated_on(a, b, b.ux, b.uz) || separated_on(a, b, -b.uz, b.ux));
}

FlatBox footprint(const GameObject& o) {
  const engine::Transform& t = o.transform();
  const auto* box = o.get_component<engine::BoxCollider>();
  if (!box) return flat_box(t.position(), t.forward(), kLoneObjectHalf, kLoneObjectHalf);
  const Vec3 scale = t.lossy_scale();
  const Vec3 centre = t.transform_point(box->center);
  return flat_box(centre, t.forward(), std::abs(box->size.z * scale.z) / 2,
                  std::abs(box->size.x * scale.x) / 2);
}

FlatBox way_ahead(const FlatBox& body, Vec3 direction, float gap) {
  FlatBox ahead = flat_box({}, direction, gap / 2, body.half_width);
  // From the body's front edge along the direction: the body's reach that way, then half the gap.
  const float from_middle = reach(body, ahead.ux, ahead.uz) + gap / 2;
  ahead.x = body.x + ahead.ux * from_middle;
  ahead.z = body.z + ahead.uz * from_middle;
  return ahead;
}

bool RightOfWay::must_wait(NavigationScript& car) {
  engine::NavMeshAgent* agent = car.get_component<engine::NavMeshAgent>();
  if (!agent) return false;
  engine::Runtime& rt = car.runtime();
  const FrameBoxes& f = boxes_of_this_frame(rt);
  GameObject* self = &car.game_object();
  const FlatBox body = footprint(*self);

  // The way ahead: toward the point the car drives to, or along its heading close to it.
  Vec3 toward = car.transform().forward();
  if (agent->has_destination()) {
    Vec3 d = agent->destination() - car.transform().position();
    d.y = 0;
    if (engine::length(d) > kPointTooNear) toward = d;
  }
  const FlatBox ahead = way_ahead(body, toward, kGap);

  bool wait = false;
  for (const FrameBoxes::Body& b : f.bodies) {
    if (b.object == self || !overlap(ahead, grown(b.box, kRoom))) continue;
    // Two cars placed on each other (the spawner looks at no other car) would each wait for
    // the other for ever: the one ahead drives off (of two in one place, the one made first)
    // and the other waits until it is clear.
    if (overlap(body, b.box)) {
      const float along = (b.box.x - body.x) * ahead.ux + (b.box.z - body.z) * ahead.uz;
      if (along < -kSamePlace || (along <= kSamePlace && b.object->id() > self->id())) continue;
    }
    wait = true;
    break;
  }

  // Another car's turn across the street that is under way, or this car's own, which it takes
  // only once nothing stands in the stretch it crosses and no other car holds any of it.
  WaypointDriver::Crossing& mine = car.crossing();
  for (NavigationScript* other : f.cars) {
    if (other == &car || !other->crossing().held) continue;
    const FlatBox& zone = other->crossing().zone;
    if (overlap(ahead, zone) && !overlap(body, zone)) wait = true;
    if (mine.active && !mine.held && overlap(mine.zone, zone)) wait = true;
  }
  if (mine.active && !mine.held && !wait) {
    for (const FrameBoxes::Body& b : f.bodies)
      if (b.object != self && overlap(mine.zone, b.box)) {
        wait = true;
        break;
      }
    for (const FrameBoxes::Junction& j : f.junctions)
      for (const auto& holder : j.junction->heldBy)
        if (holder.get() != self && overlap(mine.zone, j.box)) wait = true;
    if (!wait) mine.held = true;
  }

  // Junctions: held by one car's path at a time.
  const Vec3 heading = car.transform().forward();
  for (const FrameBoxes::Junction& j : f.junctions) {
    auto& holders = j.junction->heldBy;
    const bool inside = overlap(body, j.box);
    const bool reaching = inside || overlap(ahead, j.box);
    // Cars gone from the scene hold nothing.
    std::erase_if(holders, [](const engine::Ref<GameObject>& h) {
      GameObject* o = h.get();
      return !o || o->destroyed();
    });
    auto mine_at = std::find(holders.begin(), holders.end(), self);
    if (mine_at != holders.end()) {
      if (!reaching) holders.erase(mine_at);
      continue;
    }
    if (!reaching) continue;
    // The cars in it drive this car's way, ahead of it in its lane: it may follow them in.
    bool same_way = true;
    const Vec3 here = car.transform().position();
    for (const auto& h : holders) {
      const Vec3 d = h->transform().position() - here;
      const float along = d.x * heading.x + d.z * heading.z;
      const float across = std::abs(d.x * heading.z - d.z * heading.x);
      if (engine::dot(h->transform().forward(), heading) < kSameWay || along <= 0 ||
          across > kSameLane)
        same_way = false;
    }
    if (!same_way) {
      // Already in it (placed there, or in before the others took it): drive on out of it.
      if (!inside) wait = true;
      continue;
    }
    if (!wait) holders.emplace_back(self);
  }
  return wait;
}

}  // namespace game
