/*
 * Tallies trigger events so that a script can read them back as reflected fields. Each handler
 * first applies the tag filter, then updates its counters, then passes the event to note(), so a
 * filtered collider leaves no trace at all. `inside` is a running balance of counted enters and
 * exits, not a query of the world.
 */
#include "engine/physics/trigger_probe.h"

#include "engine/physics/collider.h"

namespace engine {

bool TriggerProbe::counts(const Collider& other) const {
  return only_tag.empty() || other.compare_tag(only_tag);
}

// Compares only the tail of `sequence`: after "enter stay", another "stay" is folded and an "exit"
// appended. The length test keeps size() - n from wrapping around on a short string. last_other is
// set before the early return, so folded events update it too.
void TriggerProbe::note(const char* kind, const Collider& other) {
  last_other = other.name();
  size_t n = std::char_traits<char>::length(kind);
  bool repeat = sequence.size() >= n && sequence.compare(sequence.size() - n, n, kind) == 0;
  if (repeat) return;
  if (!sequence.empty()) sequence += ' ';
  sequence += kind;
}

void TriggerProbe::on_trigger_enter(Collider& other) {
  if (!counts(other)) return;
  ++enters;
  ++inside;
  note("enter", other);
}

void TriggerProbe::on_trigger_stay(Collider& other) {
  if (!counts(other)) return;
  ++stays;
  note("stay", other);
}

void TriggerProbe::on_trigger_exit(Collider& other) {
  if (!counts(other)) return;
  ++exits;
  --inside;
  note("exit", other);
}

void TriggerProbe::reset() {
  enters = stays = exits = inside = 0;
  sequence.clear();
  last_other.clear();
}

void TriggerProbe::reflect(TypeBuilder<TriggerProbe>& t) {
  t.field("only_tag", &TriggerProbe::only_tag)
      .field("enters", &TriggerProbe::enters)
      .field("stays", &TriggerProbe::stays)
      .field("exits", &TriggerProbe::exits)
      .field("inside", &TriggerProbe::inside)
      .field("sequence", &TriggerProbe::sequence)
      .field("last_other", &TriggerProbe::last_other)
      .method("reset", &TriggerProbe::reset);
}

}  // namespace engine
