#pragma once
// A component made for the runner's tests: public, private, list, reference and class-wide
// fields, handlers, and counters of what the frame loop and the input delivered to it.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace app_test {

class Probe : public engine::Component {
 public:
  int count = 0;
  std::vector<int> numbers{1, 2, 3};
  std::vector<engine::Ref<engine::GameObject>> targets;
  engine::Ref<Probe> partner;
  static int level;
  static engine::Ref<Probe> instance;

  void awake() override;
  void start() override;
  void update() override;
  void on_application_pause(bool paused) override;

  int doubled() const { return count * 2; }  // read-only
  void Add(int n) { count += n; }
  void Hello();
  void OpenSite();
  void NextScene();
  void SaveCash(int cash);  // as the game does when a ride pays

  static void reflect(engine::TypeBuilder<Probe>& t);

 private:
  std::string secret_ = "hidden";
  int updates_ = 0;
  int space_downs_ = 0;
  int space_held_ = 0;
  float axis_ = 0;
  bool jump_ = false;
  int pauses_ = 0;
  int resumes_ = 0;
  int roll_ = 0;
};

// Registers Probe (and everything the game registers); each run's new runtime resets its
// class-wide values.
void register_probe();

}  // namespace app_test
