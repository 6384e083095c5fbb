/*
 * Captures a run frame by frame, plays it back and compares the two ends. Recorder queues the
 * events of the time between frames and writes them, with the input as it stands, just before the
 * runtime advances. play() restores the store and then repeats the same steps in the same order,
 * since a frame depends on what was set before it. final_state and ending_of serve both sides, so
 * first_difference compares ends that were built alike.
 */
#include "app/replay/session.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/scenario/dump_line.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app::replay {
namespace {

// Roots only the window makes (the full-screen ad's overlay), absent from a headless replay.
bool window_only(const engine::GameObject& obj) {
  // Climbs to the root, so the overlay's children are left out with it, while an object of that
  // name below another root stays in the dump.
  const engine::Transform* t = &obj.transform();
  while (t->parent()) t = t->parent();
  return t->game_object().name() == "AdScreen";
}

// Repeats what the scenario commands did when they recorded the event, including the flush after a
// store change. A fill event's text other than "primary" means the video network.
void apply(EngineHost& host, const Event& e) {
  switch (e.kind) {
    case Event::Kind::Launch:
      host.launch(e.number);
      break;
    case Event::Kind::PrefsSet:
      host.prefs().set_int(e.text, e.number);
      host.prefs().flush();
      break;
    case Event::Kind::PrefsClear:
      host.prefs().clear();
      host.prefs().flush();
      break;
    case Event::Kind::AdFill:
      host.ads().set_fill(e.text == "primary" ? ads_sdk::Network::Primary : ads_sdk::Network::Video,
                          e.flag);
      break;
    case Event::Kind::CloseAd:
      host.ads().screen().close_by_player();
      break;
  }
}

}  // namespace

// The store is sorted so that first_difference can walk two of them in step. dump and paths grow
// together: index i is the same object in both.
FinalState final_state(EngineHost& host) {
  FinalState s;
  s.store = host.prefs().entries();
  std::sort(s.store.begin(), s.store.end());
  host.runtime().for_each_object(
      [&](engine::GameObject& o) {
        if (window_only(o)) return;
        s.dump.push_back(scenario::dump_line(host.scenes(), o));
        s.paths.push_back(o.path());
      },
      true);
  return s;
}

Ending ending_of(const FinalState& state) {
  Ending e;
  e.store = state.store;
  std::string all;
  for (size_t i = 0; i < state.dump.size(); ++i) {
    // The path is kept beside the digest so that a difference can name its object, though the
    // recorded line itself is not stored.
    e.dump.push_back({state.paths[i], digest(state.dump[i])});
    all += state.dump[i];
    all += '\n';
  }
  e.dump_digest = digest(all);
  return e;
}

Recorder::Recorder(EngineHost& host, const std::optional<std::filesystem::path>& file,
                   std::string kind, std::string description, Need need)
    : host_(host), file_(file), need_(need) {
  if (file_) {
    Header h;
    h.kind = std::move(kind);
    h.description = std::move(description);
    h.headless = host.options().headless;
    h.seed = host.options().seed;
    h.frame_time = host.options().frame_time;
    h.ads = host.options().ads;
    h.store = host.prefs().entries();
    std::sort(h.store.begin(), h.store.end());
    try {
      writer_.emplace(*file_, h);
    } catch (const RecordingError& e) {
      // Thrown before the observer below is installed, which matters because the destructor does
      // not run for a constructor that throws.
      if (need_ == Need::Asked) throw;
      report_failure(e.what());
    }
  }
  // The observer holds `this`, so the destructor has to take it off the runtime, which outlives
  // the recorder.
  host_.runtime().set_async_load_observer([this](uint64_t frame) { async_loads_.push_back(frame); });
  if (auto* physics = host_.runtime().system<engine::PhysicsWorld>())
    syncs_after_last_frame_ = physics->early_syncs();
}

Recorder::~Recorder() {
  host_.runtime().set_async_load_observer(nullptr);
}

// Keeps the first reason, which finish() throws for an asked-for recording. Dropping the writer
// makes later frames run unwritten.
void Recorder::report_failure(const std::string& reason) {
  if (reported_) return;
  reported_ = true;
  failure_ = reason;
  if (need_ == Need::Asked)
    engine::log::infof("{}; the run goes on and will end with an error", reason);
  else
    engine::log::infof("The run's automatic recording is left out ({}); the run goes on without it",
                       reason);
  writer_.reset();  // removes what was written of it
}

void Recorder::event(const Event& e) {
  pending_.push_back(e);
}

void Recorder::frame(double dt) {
  engine::Runtime& rt = host_.runtime();
  Frame f;
  f.dt = dt;
  // Swapped even without a writer, so the queue does not grow through an unrecorded run.
  f.events.swap(pending_);
  f.app_paused = rt.app_paused();
  f.input = rt.input().sources();
  if (auto* ui = rt.system<engine::UiSystem>()) {
    f.taps = ui->pending_taps();
    f.screen = ui->screen_size();
  }
  auto* physics = rt.system<engine::PhysicsWorld>();
  // The count is compared with its value after the last frame: 7 then and 9 now means a sync in
  // between. Two syncs are written as one flag and replayed as one call.
  f.physics_sync = physics && physics->early_syncs() != syncs_after_last_frame_;
  if (writer_) {
    writer_->frame(f);
    if (writer_->failed())
      report_failure("the recording could not be written whole: " + writer_->error());
  }
  rt.frame(dt);
  // Read again here so that syncs made inside the frame are not taken for syncs between frames.
  if (physics) syncs_after_last_frame_ = physics->early_syncs();
}

void Recorder::finish() {
  if (writer_) {
    FinalState state = final_state(host_);
    Ending e = ending_of(state);
    // Events after the last frame have no frame to travel with, so they go into the ending, and
    // play() applies them last.
    e.events.swap(pending_);
    e.async_loads = async_loads_;
    try {
      writer_->finish(e);
      written_ = true;
    } catch (const RecordingError& err) {
      report_failure(err.what());
    }
    writer_.reset();
  }
  if (!written_ && file_ && need_ == Need::Asked)
    throw RecordingError(failure_);
}

HostOptions host_options_for(const Header& header) {
  HostOptions o;
  o.headless = true;
  o.seed = header.seed;
  o.frame_time = header.frame_time;
  o.ads = header.ads;
  o.log_to_stderr = false;
  return o;
}

// The ending is passed in because the frames at which async loads finished must be set before the
// first frame runs. The store is emptied first, so keys left on the host do not mix with the
// header's.
void play(EngineHost& host, const std::filesystem::path& file, const Ending& ending) {
  Reader reader(file, host.scenes().scene_count());
  engine::Runtime& rt = host.runtime();
  host.prefs().clear();
  for (const auto& [key, value] : reader.header().store) host.prefs().set_int(key, value);
  host.prefs().flush();
  rt.set_async_load_frames({ending.async_loads.begin(), ending.async_loads.end()});
  auto* ui = rt.system<engine::UiSystem>();
  auto* physics = rt.system<engine::PhysicsWorld>();
  Frame f;
  while (reader.next(f)) {
    // Events come first, then pause state, input, taps and the physics sync, so the frame starts
    // from the state the recorder wrote down.
    for (const Event& e : f.events) apply(host, e);
    if (rt.app_paused() != f.app_paused) rt.set_app_paused(f.app_paused);
    rt.input().set_sources(f.input);
    if (ui) {
      ui->set_pending_taps(f.taps);
      ui->set_screen_size(f.screen);
    }
    if (f.physics_sync)
      if (physics) physics->sync_transforms();
    rt.frame(f.dt);
  }
  for (const Event& e : reader.ending().events) apply(host, e);
}

std::optional<std::string> first_difference(const Ending& recorded, const FinalState& replayed) {
  // The store first: it is what the player keeps.
  auto& a = recorded.store;
  auto& b = replayed.store;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // Both lists are sorted and equal up to i, so the smaller key is the one the other side lacks.
    // With a, c recorded and a, b, c replayed, i = 1 compares c with b and reports b as the
    // replay's extra key.
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    if (i < a.size() && (i >= b.size() || a[i].first < b[i].first))
      return fmt::format("the store: the recording ends with {} = {}, the replay has no {}",
                         a[i].first, a[i].second, a[i].first);
    if (i < b.size() && (i >= a.size() || b[i].first < a[i].first))
      return fmt::format("the store: the replay ends with {} = {}, the recording has no {}",
                         b[i].first, b[i].second, b[i].first);
    return fmt::format("the store: {} is {} in the recording, {} in the replay", a[i].first,
                       a[i].second, b[i].second);
  }
  Ending mine = ending_of(replayed);
  for (size_t i = 0; i < std::max(recorded.dump.size(), mine.dump.size()); ++i) {
    if (i >= recorded.dump.size())
      return fmt::format("the dump: the replay has more objects, from {}: {}", mine.dump[i].path,
                         replayed.dump[i]);
    if (i >= mine.dump.size())
      return fmt::format("the dump: the replay has fewer objects; it lacks {}",
                         recorded.dump[i].path);
    if (recorded.dump[i].path != mine.dump[i].path)
      return fmt::format("the dump: object {} is {} in the recording, {} in the replay", i + 1,
                         recorded.dump[i].path, mine.dump[i].path);
    if (recorded.dump[i].digest != mine.dump[i].digest)
      return fmt::format("the dump: {} differs; the replay has {}", mine.dump[i].path,
                         replayed.dump[i]);
  }
  if (recorded.dump_digest != mine.dump_digest)
    return fmt::format("the dump's digest: {} recorded, {} replayed", recorded.dump_digest,
                       mine.dump_digest);
  return std::nullopt;
}

}  // namespace app::replay
