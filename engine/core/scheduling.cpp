// Timed calls by method name and routines: when they run and on what clock.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"

namespace engine {

// Returns false, with a log line, both when no scene backend is set and when the backend does not
// take the call, so run_invokes() can ignore the result.
bool Runtime::call_method(Component& c, std::string_view method, std::optional<int> arg) {
  if (!scene_backend_ || !scene_backend_->call_method(c, method, arg)) {
    log::errorf("no handler '{}' on the component of {}", method, c.game_object().path());
    return false;
  }
  return true;
}

void Runtime::schedule_invoke(Component& c, std::string_view method, double delay, double rate) {
  // The name is checked up front only when a backend is set. Without one the entry is still
  // queued, and an unknown name is reported by call_method() when it falls due.
  if (scene_backend_ && !scene_backend_->has_method(c, method)) {
    log::errorf("timed call of unknown handler '{}' on {}", method, c.game_object().path());
    return;
  }
  auto inv = std::make_unique<Invoke>();
  inv->owner = &c;
  inv->method = std::string(method);
  // A negative delay counts as zero: the call is already due, but it still waits for run_invokes()
  // and never runs from in here.
  inv->due = time_.time + std::max(0.0, delay);
  inv->rate = rate;
  // Breaks ties between calls due at the same time, so they run in the order they were scheduled.
  inv->seq = ++invoke_seq_;
  invokes_.push_back(std::move(inv));
  c.had_invokes_ = true;
}

void Runtime::cancel_invokes(const Component& c, std::optional<std::string_view> method) {
  if (!c.had_invokes_) return;
  // Entries are only marked here. A handler may cancel calls while run_invokes() is using the
  // list, so the erasing is left to the end of that pass.
  for (auto& inv : invokes_)
    if (inv->owner == &c && (!method || inv->method == *method)) inv->cancelled = true;
}

// A one-shot call is marked cancelled before its handler runs, so a handler that asks about itself
// gets false unless it has been scheduled again.
bool Runtime::has_invoke(const Component& c, std::optional<std::string_view> method) const {
  for (auto& inv : invokes_)
    if (!inv->cancelled && inv->owner == &c && (!method || inv->method == *method)) return true;
  return false;
}

void Runtime::run_invokes() {
  // Nothing fires while time stands still; a time scale of 0.0001 still lets due calls run.
  if (time_.time_scale == 0.0) return;
  // The list is searched afresh after each call because a handler may add or cancel entries. With
  // due 1.0, rate 0.1 and time 1.25, the handler runs for 1.0, 1.1 and 1.2, then waits for 1.3.
  // The guard ends a pass after 10000 calls; whatever is still due stays queued for the next pass.
  for (int guard = 0; guard < 10000; ++guard) {
    Invoke* next = nullptr;
    for (auto& inv : invokes_)
      if (!inv->cancelled && inv->due <= time_.time + 1e-9 &&
          (!next || inv->due < next->due || (inv->due == next->due && inv->seq < next->seq)))
        next = inv.get();
    if (!next) break;
    Component* owner = next->owner;
    std::string method = next->method;
    // The entry is moved on before the handler runs and not written afterwards, so a handler that
    // cancels its own repeating call stays cancelled.
    if (next->rate > 0) {
      next->due += next->rate;
    } else {
      next->cancelled = true;
    }
    if (!owner->destroyed_) {
      try {
        call_method(*owner, method, std::nullopt);
      } catch (const std::exception& e) {
        log::errorf("timed call '{}' on {} failed: {}", method, owner->owner_->path(), e.what());
      }
    }
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [](const std::unique_ptr<Invoke>& i) { return i->cancelled; }),
                 invokes_.end());
}

namespace {
// Adding 0.5 before truncating rounds to the nearest whole step: a quotient of 2.9999 gives 3, not
// 2. The waits below can then compare exact counts.
uint64_t fixed_steps_done(const TimeState& t) {
  return static_cast<uint64_t>(t.fixed_time / t.fixed_delta_time + 0.5);
}
}  // namespace

// Runs a routine to its next wait and notes when that wait began and ends; a routine that
// throws is logged and ended.
void Runtime::resume_routine(RoutineEntry& e) {
  try {
    if (!e.routine.step()) {
      e.finished = true;
      return;
    }
  } catch (const std::exception& ex) {
    log::errorf("routine on {} failed: {}", e.owner->owner_->path(), ex.what());
    e.finished = true;
    return;
  }
  const WaitRequest& w = e.routine.wait();
  // Frame and step are noted for each kind of wait, a due time only for the two clocked kinds.
  // Waiting 1.5 seconds at time 10 is due at 11.5. Realtime uses the unscaled clock, so it can end
  // while the time scale is 0.
  e.wait_frame = time_.frame_count;
  e.wait_fixed = fixed_steps_done(time_);
  if (w.kind == WaitKind::Seconds) e.due = time_.time + w.seconds;
  if (w.kind == WaitKind::Realtime) e.due = time_.unscaled_time + w.seconds;
}

RoutineHandle Runtime::start_routine(Component& c, Routine r) {
  if (c.destroyed_ || !r.valid()) return {};
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = ++routine_seq_;
  entry->owner = &c;
  entry->routine = std::move(r);
  RoutineEntry* raw = entry.get();
  routines_.push_back(std::move(entry));
  // The first stretch of the routine runs before this returns. It may start further routines and
  // make the vector grow, but that moves the owning pointers and not the entries, so raw stays
  // valid.
  resume_routine(*raw);
  return {raw->id};
}

// Like the other stop calls, this only sets a flag, so a routine can stop itself or another one in
// the middle of run_routines().
void Runtime::stop_routine(RoutineHandle h) {
  for (auto& e : routines_)
    if (e->id == h.id) e->finished = true;
}

void Runtime::stop_routines(const Component& c) {
  for (auto& e : routines_)
    if (e->owner == &c) e->finished = true;
}

size_t Runtime::routine_count() const {
  size_t n = 0;
  for (auto& e : routines_)
    if (!e->finished) ++n;
  return n;
}

size_t Runtime::routine_count(const Component& owner) const {
  size_t n = 0;
  for (auto& e : routines_)
    if (!e->finished && e->owner == &owner) ++n;
  return n;
}

void Runtime::run_routines(WaitKind phase) {
  // Routines started while this runs wait for a later phase: walk only the ones present now.
  size_t count = routines_.size();
  uint64_t fixed_now = fixed_steps_done(time_);
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->finished || e->owner->destroyed_) {
      e->finished = true;
      continue;
    }
    const WaitRequest& w = e->routine.wait();
    bool resume = false;
    if (phase == WaitKind::FixedStep) {
      // The comparison is strict, so a routine that began waiting during this step resumes at the
      // next one at the earliest.
      resume = w.kind == WaitKind::FixedStep && fixed_now > e->wait_fixed;
    } else {
      switch (w.kind) {
        case WaitKind::None:
        // A wait of no kind acts as a wait for the next frame: begun in frame 7, it ends in frame
        // 8 at the earliest.
        case WaitKind::NextFrame: resume = time_.frame_count > e->wait_frame; break;
        case WaitKind::Seconds: resume = time_.time + 1e-9 >= e->due; break;
        case WaitKind::Realtime: resume = time_.unscaled_time + 1e-9 >= e->due; break;
        // A wait without a predicate resumes at once; otherwise the predicate is asked again on
        // each pass outside the fixed step.
        case WaitKind::Until: resume = !w.predicate || w.predicate(); break;
        case WaitKind::FixedStep: break;
      }
    }
    if (resume) resume_routine(*e);
  }
  // Erased only after the walk, since removing entries earlier would shift the indices it relies
  // on.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineEntry>& r) { return r->finished; }),
                  routines_.end());
}

}  // namespace engine
