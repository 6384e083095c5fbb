#include "game/traffic/car_instantiate.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/traffic/active_descendants.h"
#include "game/traffic/navigation_script.h"
#include "game/traffic/two_way_road.h"

namespace game {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;

namespace {
constexpr const char* kStretchEndTag = "Charye";
constexpr const char* kSchoolBus = "SchoolBus";
}  // namespace

void Car_Instantiate::start() {
  playerCar = runtime().find_with_tag("Player");
  if (!playerCar)
    engine::log::infof("Car_Instantiate on {}: no active object tagged \"Player\"; no traffic",
                       game_object().path());
  checkPoints.clear();
  resolved_.clear();
  opposite_points_.clear();
  planned_routes_.clear();
  if (GameObject* road = PathParent.get()) {
    checkPoints.emplace_back(road);
    collect_active_descendants(*road, checkPoints);
    const auto* two_way = road->get_component<TwoWayRoad>();
    if (GameObject* other = two_way ? two_way->Opposite.get() : nullptr) {
      opposite_points_.emplace_back(other);
      collect_active_descendants(*other, opposite_points_);
      if (opposite_points_.size() != checkPoints.size())
        engine::log::infof("Car_Instantiate on {}: the other lane {} has {} points for {} "
                           "checkpoints; cars drive back beside the ones it has",
                           game_object().path(), other->path(), opposite_points_.size(),
                           checkPoints.size());
    }
  }
  // Cars come from the runtime's pool: the memory of as many of each template as the road can
  // hold at once is made now, not while the level plays. That is twice totalCars: the cars
  // removed in a frame are still there (until its end) when the new ones are placed.
  for (const Ref<GameObject>& t : Car)
    if (GameObject* tmpl = t.get()) runtime().reserve_pooled(*tmpl, 2 * totalCars);
}

void Car_Instantiate::update() {
  // Distances to the player decide everything; without one there is no traffic.
  if (!playerCar) return;
  Destory_Cars();
  Genrate_Cars();
  remove_Car_Index();
}

GameObject* Car_Instantiate::checkpoint(int index) const {
  if (index < 0 || index >= static_cast<int>(checkPoints.size())) return nullptr;
  if (resolved_.size() != checkPoints.size()) resolved_.assign(checkPoints.size(), {});
  ResolvedCheckpoint& r = resolved_[static_cast<size_t>(index)];
  if (r.frame != lookups_frame_ || r.releases != lookups_releases_) {
    r.object = checkPoints[static_cast<size_t>(index)].get();
    r.frame = lookups_frame_;
    r.releases = lookups_releases_;
  }
  return r.object && r.object->alive() ? r.object : nullptr;
}

bool Car_Instantiate::tagged_stretch_end(int index) const {
  // A look-ahead past the end of the road finds no tag: the route may take the last checkpoint.
  GameObject* cp = checkpoint(index);
  return cp && cp->compare_tag(kStretchEndTag);
}

void Car_Instantiate::Destory_Cars() {
  if (Instantiated_Cars.empty() || !playerCar) return;
  Vec3 player = playerCar->transform().position();
  // An emptied entry is removed and x still advances: the entry moved into its place is looked
  // at next frame.
  for (size_t x = 0; x < Instantiated_Cars.size(); ++x) {
    GameObject* car = Instantiated_Cars[x].get();
    if (!car) {
      Instantiated_Cars.erase(Instantiated_Cars.begin() + static_cast<long>(x));
      continue;
    }
    if (engine::distance(car->transform().position(), player) >= kRemoveCarAt) {
      runtime().destroy(car);
      --j;
    }
  }
}

void Car_Instantiate::begin_lookups() {
  engine::Runtime& rt = runtime();
  lookups_frame_ = rt.time().frame_count;
  lookups_releases_ = rt.memory_releases();
}

void Car_Instantiate::Genrate_Cars() {
  begin_lookups();
  const int count = static_cast<int>(checkPoints.size());
  const int templates = static_cast<int>(Car.size());
  if (templates == 0) return;
  // Once totalCars are counted the rest of the road has nothing to give: j only grows here.
  for (int i = kFirstCandidate; i < count && j < totalCars; ++i) {
    if (i % kCandidateStep != 0) continue;
    if (std::find(Car_Generated_At_Index.begin(), Car_Generated_At_Index.end(), i) !=
        Car_Generated_At_Index.end())
      continue;
    GameObject* cp = checkpoint(i);
    if (!cp) return;  // a checkpoint removed from the scene: the road ends here this frame
    const int b = runtime().random().range(0, templates);
    GameObject* tmpl = Car[static_cast<size_t>(b)].get();
    if (!tmpl) {
      if (!empty_slot_reported_)
        engine::log::infof("Car_Instantiate on {}: car template {} is empty; no car placed",
                           game_object().path(), b);
      empty_slot_reported_ = true;
      return;
    }
    const Vec3 at = cp->transform().position();
    if ((tmpl->name() == kSchoolBus && at.y > kSchoolBusMaxHeight) ||
        cp->compare_tag(kStretchEndTag))
      return;

    GameObject* copy = runtime().instantiate_pooled(*tmpl, at, cp->transform().rotation());
    Vec3 p = copy->transform().position();
    copy->transform().set_position({p.x, at.y + kDropHeight, p.z});
    Instantiated_Cars.emplace_back(copy);
    Car_Generated_At_Index.push_back(i);
    ++j;
    // A template may leave its driver to the copies (the level's do, so that only placed cars
    // drive and count as drivers); the copy then gets one here.
    navScript = copy->get_component<NavigationScript>();
    if (!navScript) navScript = copy->add_component<NavigationScript>();
    build_route(i, *navScript);
  }
}

const Car_Instantiate::PlannedRoute& Car_Instantiate::planned_route(int spawn) {
  if (planned_routes_.size() != checkPoints.size()) planned_routes_.assign(checkPoints.size(), {});
  PlannedRoute& plan = planned_routes_[static_cast<size_t>(spawn)];
  if (!plan.planned || (plan.ended_by >= 0 && !tagged_stretch_end(plan.ended_by)))
    plan_route(spawn, plan);
  return plan;
}

void Car_Instantiate::build_route(int spawn, NavigationScript& driver) {
  const PlannedRoute& plan = planned_route(spawn);
  auto& route = driver.checkPoints;
  route.reserve(route.size() + plan.entries.size());
  for (int index : plan.entries) route.emplace_back(checkpoint(index));
  driver.returnPoints.clear();
  if (opposite_points_.empty()) return;
  driver.returnPoints.reserve(route.size());
  // Entries the driver had before (a template's own) have no point over there.
  driver.returnPoints.resize(route.size() - plan.entries.size());
  // The point over there a few checkpoints on from beside the entry, so that the turns at
  // either end of the route sweep forward across the street, clear of the car behind.
  const int last = static_cast<int>(opposite_points_.size()) - 1;
  for (int index : plan.entries)
    driver.returnPoints.push_back(
        index <= last ? opposite_points_[static_cast<size_t>(std::min(index + kTurnAhead, last))]
                      : Ref<GameObject>());
}

void Car_Instantiate::plan_route(int i, PlannedRoute& plan) const {
  plan.planned = true;
  plan.ended_by = -1;
  std::vector<int>& route = plan.entries;
  route.clear();
  const int count = static_cast<int>(checkPoints.size());
  auto short_backward = [&] {
    route.clear();
    for (int m = i, rep = 0; rep < kBackwardSteps; ++rep, --m) {
      if (m - 1 == 0) break;  // the road parent itself is no checkpoint to drive to
      route.push_back(m);
    }
  };
  if (i + kForwardSteps - 1 < count) {
    int idx = i;
    for (int rep = 0; rep < kForwardSteps; ++rep) {
      if (!tagged_stretch_end(idx + 1)) {
        route.push_back(idx);
        ++idx;
        continue;
      }
      plan.ended_by = idx + 1;
      const int length = static_cast<int>(route.size());
      if (length > kShortestForwardRoute) return;
      if (length < kShortestForwardRoute) {
        short_backward();
        return;
      }
      // Exactly 15: nothing is appended and idx stays, so the route stays at 15.
    }
    return;
  }
  if (i >= kLongBackwardRoute - 1)
    for (int m = i; m > i - kLongBackwardRoute; --m) route.push_back(m);
}

void Car_Instantiate::remove_Car_Index() {
  if (Car_Generated_At_Index.empty() || !playerCar) return;
  begin_lookups();
  Vec3 player = playerCar->transform().position();
  checkpoint_positions_.resize(checkPoints.size());
  for (size_t x = 0; x < Car_Generated_At_Index.size(); ++x) {
    const int index = Car_Generated_At_Index[x];
    GameObject* cp = checkpoint(index);
    if (!cp ||
        engine::distance(checkpoint_positions_[static_cast<size_t>(index)].of(cp->transform()),
                         player) > kFreeCheckpointAt)
      Car_Generated_At_Index.erase(Car_Generated_At_Index.begin() + static_cast<long>(x));
  }
}

void Car_Instantiate::reflect(engine::TypeBuilder<Car_Instantiate>& t) {
  t.field("PathParent", &Car_Instantiate::PathParent)
      .field("Car", &Car_Instantiate::Car)
      .field("playerCar", &Car_Instantiate::playerCar)
      .field("totalCars", &Car_Instantiate::totalCars)
      .field("checkPoints", &Car_Instantiate::checkPoints)
      .field("Car_Generated_At_Index", &Car_Instantiate::Car_Generated_At_Index)
      .field("navScript", &Car_Instantiate::navScript)
      .field("j", &Car_Instantiate::j)
      .field("Instantiated_Cars", &Car_Instantiate::Instantiated_Cars)
      .method("Destory_Cars", &Car_Instantiate::Destory_Cars)
      .method("Genrate_Cars", &Car_Instantiate::Genrate_Cars)
      .method("remove_Car_Index", &Car_Instantiate::remove_Car_Index);
}

}  // namespace game
