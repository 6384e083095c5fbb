/*
 * Sets up and takes down the world the traffic tests run in, and places objects in it.
 * Registration of the game's types comes first, then the runtime, then the systems hooked into it;
 * the destructor undoes this from the objects outward. The helpers build on one another: a moving
 * box is a box with a kinematic body, and a box is a placed object with a collider.
 */
#include "traffic_fixture.h"

#include "game/all_types/register_all.h"

namespace traffictest {

engine::RuntimeOptions options_with_frame(double frame_time) {
  game::register_all(engine::Registry::global());
  engine::RuntimeOptions o;
  o.fixed_frame_time = frame_time;
  return o;
}

TrafficWorld::TrafficWorld(double frame_time)
    : rt(options_with_frame(frame_time)), scenes(rt, {}), nav(rt), physics(rt) {
  rt.add_system(&nav);
  rt.add_system(&physics);
  // Emptied last, so log_count leaves out whatever the set-up itself logged.
  engine::log::clear_captured();
}

TrafficWorld::~TrafficWorld() {
  // Loops over a copy, because destroying a root changes the runtime's own list. The objects go
  // while navigation and physics are still attached.
  std::vector<engine::GameObject*> roots = rt.roots();
  for (engine::GameObject* r : roots) rt.destroy_immediate(r);
  rt.remove_system(&physics);
  rt.remove_system(&nav);
}

engine::GameObject* TrafficWorld::object(const std::string& name, engine::Vec3 at,
                                         engine::GameObject* parent) {
  engine::GameObject* g = rt.create_object(name, parent ? &parent->transform() : nullptr);
  g->transform().set_position(at);
  return g;
}

engine::GameObject* TrafficWorld::box(const std::string& name, engine::Vec3 at, engine::Vec3 size,
                                      const std::string& tag) {
  engine::GameObject* g = object(name, at);
  g->set_tag(tag);
  g->add_component<engine::BoxCollider>()->size = size;
  return g;
}

engine::GameObject* TrafficWorld::moving_box(const std::string& name, engine::Vec3 at,
                                             engine::Vec3 size, const std::string& tag) {
  engine::GameObject* g = box(name, at, size, tag);
  g->add_component<engine::Rigidbody>()->is_kinematic = true;
  return g;
}

int TrafficWorld::log_count(const std::string& line) const {
  int n = 0;
  for (const std::string& l : engine::log::captured())
    if (l == line) ++n;
  return n;
}

}  // namespace traffictest
