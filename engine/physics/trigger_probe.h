#pragma once
// TriggerProbe: counts what a trigger zone (or a body) hears, for level debugging, tests and
// scenario scripts. `sequence` is the run of event kinds with repeats folded, e.g.
// "enter stay exit", so a script can check the order in one expectation.
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class TriggerProbe : public Component {
 public:
  std::string only_tag;  // count only others with this tag (empty: any)
  int enters = 0;
  int stays = 0;
  int exits = 0;
  int inside = 0;  // others overlapping now
  std::string sequence;
  std::string last_other;  // name of the object of the last collider heard

  void on_trigger_enter(Collider& other) override;
  void on_trigger_stay(Collider& other) override;
  void on_trigger_exit(Collider& other) override;
  void reset();
  static void reflect(TypeBuilder<TriggerProbe>& t);

 private:
  bool counts(const Collider& other) const;
  void note(const char* kind, const Collider& other);
};

}  // namespace engine
