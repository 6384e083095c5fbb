#pragma once
// A component that writes every hook it receives into a shared journal, and a fixture that
// builds a runtime with the scene module and this component registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"

namespace test {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public engine::Component {
 public:
  std::string label = "r";
  int count = 0;
  engine::GameObject* other = nullptr;
  void awake() override { note("awake"); }
  void on_enable() override { note("on_enable"); }
  void start() override { note("start"); }
  void fixed_update() override { note("fixed_update"); }
  void update() override { note("update"); }
  void late_update() override { note("late_update"); }
  void on_disable() override { note("on_disable"); }
  void on_destroy() override { note("on_destroy"); }
  void on_application_pause(bool p) override { note(p ? "pause" : "resume"); }
  void Tick() {
    ++count;
    note("Tick");
  }
  void Add(int n) { count += n; }
  void note(const std::string& what) { journal().push_back(label + "." + what); }
  static void reflect(engine::TypeBuilder<Recorder>& t) {
    t.field("label", &Recorder::label)
        .field("count", &Recorder::count)
        .field("other", &Recorder::other)
        .method("Tick", &Recorder::Tick)
        .method("Add", &Recorder::Add);
  }
};

// Counts physics steps the way an engine system would see them.
struct StepSystem : engine::System {
  void fixed_step(float) override { journal().push_back("physics"); }
  void render() override { journal().push_back("render"); }
};

class RuntimeFixture : public ::testing::Test {
 protected:
  RuntimeFixture() : scenes(rt, {}) {
    engine::Registry::global().add<Recorder>("Recorder");
    journal().clear();
  }
  engine::GameObject* make(const std::string& label, engine::Transform* parent = nullptr) {
    engine::GameObject* g = rt.create_object(label, parent);
    g->add_component<Recorder>()->label = label;
    return g;
  }
  Recorder& rec(engine::GameObject* g) { return *g->get_component<Recorder>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame();
  }
  // The journal without fixed steps, whose count per frame depends on the frame's length.
  std::vector<std::string> frame_hooks() const {
    std::vector<std::string> out;
    for (const auto& e : journal())
      if (e.find("fixed_update") == std::string::npos && e != "physics") out.push_back(e);
    return out;
  }
  // Journal entries that start with a prefix, in order.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : journal())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  engine::Runtime rt;
  engine::SceneSystem scenes;
};

}  // namespace test
