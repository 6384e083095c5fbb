// Trigger zones: which bodies overlap which zone after each step, and the enter / stay / exit
// calls to the components of both sides.
#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

void call(ZoneEvent kind, Component& c, Collider& other) {
  using K = ZoneEvent;
  if (kind == K::Enter)
    c.on_trigger_enter(other);
  else if (kind == K::Stay)
    c.on_trigger_stay(other);
  else
    c.on_trigger_exit(other);
}

// Every component of the object hears it, enabled or not (a disabled component may want to
// enable itself when something arrives), as long as the object is active.
void send(ZoneEvent kind, GameObject& to, Collider& other) {
  if (to.destroyed() || !to.active_in_hierarchy()) return;
  // Handlers may add or remove components: work on a copy of the list.
  Ref<Component> copy[16];
  std::vector<Ref<Component>> more;
  size_t n = to.components().size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = to.components()[i].get();
    if (i < 16)
      copy[i] = c;
    else
      more.emplace_back(c);
  }
  for (size_t i = 0; i < n; ++i) {
    Component* c = i < 16 ? copy[i].get() : more[i - 16].get();
    if (c && !c->destroyed() && !other.destroyed()) call(kind, *c, other);
  }
}

GameObject* body_object_if_other(const Collider& c) {
  Rigidbody* rb = c.attached_rigidbody();
  if (!rb || &rb->game_object() == &c.game_object()) return nullptr;
  return &rb->game_object();
}

bool touching(const btPersistentManifold& m) {
  for (int i = 0; i < m.getNumContacts(); ++i)
    if (m.getContactPoint(i).getDistance() < 0) return true;
  return false;
}

}  // namespace

void PhysicsWorld::Impl::deliver(EventKind kind, Collider& zone, Collider& other) {
  Ref<Collider> z = &zone, o = &other;
  GameObject* zone_body = body_object_if_other(zone);
  GameObject* other_body = body_object_if_other(other);
  send(kind, zone.game_object(), other);
  if (zone_body && z && o) send(kind, *zone_body, other);
  if (z && o) send(kind, other.game_object(), zone);
  if (other_body && z && o) send(kind, *other_body, zone);
}

void PhysicsWorld::Impl::update_zones() {
  ++step;
  if (triggers.empty()) return;
  // Overlaps this step: the narrow phase's contacts between a zone and a body.
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (a->getUserIndex() != kKindCollider) std::swap(a, b);
    if (a->getUserIndex() != kKindCollider || b->getUserIndex() != kKindBody) continue;
    auto* zone = static_cast<ColliderRecord*>(a->getUserPointer());
    auto* body = static_cast<PhysicsBody*>(b->getUserPointer());
    if (!zone->trigger || zone->owner == body || !touching(*m)) continue;
    auto it = std::find_if(zone->overlaps.begin(), zone->overlaps.end(),
                           [&](const Overlap& o) { return o.body == body; });
    if (it != zone->overlaps.end()) {
      it->seen_step = step;
    } else if (Collider* other = body->primary()) {
      zone->overlaps.push_back({body, other, step, true});
    }
  }
  // Compare with the last step: new ones enter, old ones stay, missing ones exit.
  events.clear();
  for (ColliderRecord* zone : triggers) {
    auto& list = zone->overlaps;
    for (size_t i = 0; i < list.size();) {
      Overlap& o = list[i];
      if (o.seen_step != step) {
        events.push_back({EventKind::Exit, zone->collider, o.other});
        list.erase(list.begin() + static_cast<long>(i));
        continue;
      }
      events.push_back({o.fresh ? EventKind::Enter : EventKind::Stay, zone->collider, o.other});
      o.fresh = false;
      ++i;
    }
  }
  if (events.empty()) return;
  auto batch = std::move(events);
  events.clear();
  for (Event& e : batch) {
    Collider* zone = e.zone.get();
    Collider* other = e.other.get();
    if (!zone || !other) continue;
    if (e.kind != EventKind::Exit) {
      // An earlier handler of this step may have ended the overlap (and reported its exit).
      ColliderRecord* rec = zone->record_;
      if (!rec) continue;
      bool still = std::any_of(rec->overlaps.begin(), rec->overlaps.end(),
                               [&](const Overlap& o) { return o.other.get() == other; });
      if (!still) continue;
    }
    deliver(e.kind, *zone, *other);
  }
}

void PhysicsWorld::Impl::end_overlaps_of_zone(ColliderRecord& zone) {
  auto list = std::move(zone.overlaps);
  zone.overlaps.clear();
  for (Overlap& o : list)
    if (Collider* other = o.other.get()) deliver(EventKind::Exit, *zone.collider, *other);
}

void PhysicsWorld::Impl::end_overlaps_of_body(PhysicsBody& b) {
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> ended;
  for (ColliderRecord* zone : triggers) {
    auto& list = zone->overlaps;
    for (size_t i = 0; i < list.size();) {
      if (list[i].body == &b) {
        ended.emplace_back(zone->collider, list[i].other);
        list.erase(list.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
  for (auto& [z, o] : ended)
    if (z && o) deliver(EventKind::Exit, *z, *o);
}

void PhysicsWorld::Impl::end_overlaps_with(Collider* other) {
  std::vector<Ref<Collider>> zones;
  for (ColliderRecord* zone : triggers) {
    auto& list = zone->overlaps;
    auto it = std::remove_if(list.begin(), list.end(),
                             [&](const Overlap& o) { return o.other.get() == other; });
    if (it != list.end()) zones.emplace_back(zone->collider);
    list.erase(it, list.end());
  }
  for (auto& z : zones)
    if (z) deliver(EventKind::Exit, *z, *other);
}

}  // namespace engine
