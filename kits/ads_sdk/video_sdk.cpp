/*
 * Simulates a video ad SDK on top of the current AdSimulation. Initialize and load post a task to
 * the video SDK's thread, which decides the outcome after the configured delay and queues the
 * listener call for the main thread's next input phase. Show checks the shared state at once, then
 * hands the screen an ad whose two callbacks report its start and its end. An id must be loaded
 * after initialisation has completed before it can be shown, and each successful show uses the
 * load up.
 */
#include "kits/ads_sdk/video_sdk.h"

#include "kits/ads_sdk/simulation.h"

namespace ads_sdk::video {
namespace {

constexpr const char* kNetworkName = "Video network";

// Runs `work` on the video SDK's thread `delay` seconds from now.
void on_sdk_thread(AdSimulation& sim, double delay, std::function<void()> work) {
  sim.thread(Network::Video).post_at(sim.clock().now() + delay, std::move(work));
}

// Hands a listener call to the main thread; a listener gone by then hears nothing.
template <class L, class F>
void deliver(AdSimulation& sim, std::weak_ptr<L> listener, F call) {
  sim.video_delivery().push([listener = std::move(listener), call = std::move(call)] {
    if (auto l = listener.lock()) call(*l);
  });
}

}  // namespace

const char* to_string(InitializationError e) {
  switch (e) {
    case InitializationError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case InitializationError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case InitializationError::AD_BLOCKER_DETECTED:
      return "AD_BLOCKER_DETECTED";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; the switch
  // has no default.
  return "UNKNOWN";
}

const char* to_string(LoadError e) {
  switch (e) {
    case LoadError::INITIALIZE_FAILED:
      return "INITIALIZE_FAILED";
    case LoadError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case LoadError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case LoadError::NO_FILL:
      return "NO_FILL";
    case LoadError::TIMEOUT:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

const char* to_string(ShowError e) {
  switch (e) {
    case ShowError::NOT_INITIALIZED:
      return "NOT_INITIALIZED";
    case ShowError::NOT_READY:
      return "NOT_READY";
    case ShowError::VIDEO_PLAYER_ERROR:
      return "VIDEO_PLAYER_ERROR";
    case ShowError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case ShowError::NO_CONNECTION:
      return "NO_CONNECTION";
    case ShowError::ALREADY_SHOWING:
      return "ALREADY_SHOWING";
    case ShowError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

const char* to_string(ShowCompletionState s) {
  switch (s) {
    case ShowCompletionState::SKIPPED:
      return "SKIPPED";
    case ShowCompletionState::COMPLETED:
      return "COMPLETED";
    case ShowCompletionState::UNKNOWN:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

void Advertisement::initialize(std::string game_id, bool test_mode,
                               std::weak_ptr<InitializationListener> listener) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  sim->count("video/initialize");
  // Holding sim as a plain pointer relies on the SDK threads being the simulation's last members:
  // they are joined, and their waiting tasks dropped, before the state used here is destroyed.
  on_sdk_thread(*sim, sim->settings(Network::Video).init_delay, [sim, game_id, listener] {
    // Checked on the SDK thread, so even a bad argument is reported after init_delay and through
    // the listener, never from inside initialize().
    if (game_id.empty()) {
      deliver(*sim, listener, [](InitializationListener& l) {
        l.on_initialization_failed(InitializationError::INVALID_ARGUMENT, "Game id is empty");
      });
      return;
    }
    {
      std::lock_guard lock(sim->state().mutex);
      sim->state().video_initialized = true;
    }
    deliver(*sim, listener, [](InitializationListener& l) { l.on_initialization_complete(); });
  });
}

bool Advertisement::is_initialized() {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return false;
  std::lock_guard lock(sim->state().mutex);
  return sim->state().video_initialized;
}

void Advertisement::load(std::string placement_id, std::weak_ptr<LoadListener> listener) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  sim->count("video/" + placement_id + "/load");
  // Latency is fixed when the load is requested: asked for at 2.0 with a latency of 0.5, the task
  // is due at 2.5. Initialisation and fill are looked at only when it runs, so a change made in
  // between decides the outcome.
  on_sdk_thread(*sim, sim->settings(Network::Video).latency, [sim, placement_id, listener] {
    auto fail = [&](LoadError e, std::string message) {
      deliver(*sim, listener, [placement_id, e, message](LoadListener& l) {
        l.on_failed_to_load(placement_id, e, message);
      });
    };
    bool initialized;
    {
      // Held just for the read, as is the lock further down for the insert; settings() takes the
      // simulation's own mutex and is called with neither held.
      std::lock_guard lock(sim->state().mutex);
      initialized = sim->state().video_initialized;
    }
    if (!initialized) return fail(LoadError::INITIALIZE_FAILED, "The SDK is not initialised");
    if (placement_id.empty()) return fail(LoadError::INVALID_ARGUMENT, "Placement id is empty");
    if (!sim->settings(Network::Video).fill)
      return fail(LoadError::NO_FILL, "No fill for placement " + placement_id);
    {
      std::lock_guard lock(sim->state().mutex);
      // Recorded before the listener call is queued, so a listener that calls show() straight from
      // on_ad_loaded finds the placement ready. Loading the same placement twice leaves one entry,
      // good for one show.
      sim->state().video_loaded.insert(placement_id);
    }
    deliver(*sim, listener, [placement_id](LoadListener& l) { l.on_ad_loaded(placement_id); });
  });
}

void Advertisement::show(std::string placement_id, std::weak_ptr<ShowListener> listener) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  auto fail = [&](ShowError e, std::string message) {
    // Goes through the SDK thread even with no delay, so the caller never hears of a failure
    // before show() has returned.
    on_sdk_thread(*sim, 0, [sim, listener, placement_id, e, message] {
      deliver(*sim, listener, [placement_id, e, message](ShowListener& l) {
        l.on_show_failure(placement_id, e, message);
      });
    });
  };
  SdkState& state = sim->state();
  {
    std::lock_guard lock(state.mutex);
    if (!state.video_initialized)
      return fail(ShowError::NOT_INITIALIZED, "The SDK is not initialised");
    if (!state.video_loaded.count(placement_id))
      return fail(ShowError::NOT_READY, "Placement " + placement_id + " is not ready");
  }
  ScreenAd screen;
  screen.network = kNetworkName;
  screen.format = placement_id;
  screen.duration = sim->settings(Network::Video).show_duration;
  // The start is reported as the ad takes the screen, while the game still runs.
  screen.opened = [sim, listener, placement_id] {
    {
      // Released before the listener is called, since a listener that asks is_initialized() or
      // calls show() takes this same mutex, which is not recursive.
      std::lock_guard lock(sim->state().mutex);
      sim->state().video_showing = placement_id;
    }
    // Called directly rather than through deliver(): tick() runs this on the main thread just
    // before it pauses the app, and a queued call would wait for a later input phase.
    if (auto l = listener.lock()) l->on_show_start(placement_id);
  };
  screen.closed = [sim, listener, placement_id](bool watched) {
    // tick() settles the SDK threads right after calling this, so video_showing is cleared before
    // the app resumes. The completion itself is only queued then and reaches the listener in the
    // next input phase.
    on_sdk_thread(*sim, 0, [sim, listener, placement_id, watched] {
      ShowCompletionState state =
          watched ? ShowCompletionState::COMPLETED : ShowCompletionState::SKIPPED;
      {
        std::lock_guard lock(sim->state().mutex);
        sim->state().video_showing.clear();
        // A forced state replaces the watched or skipped result once and is then used up. Shows
        // that fail never get here, so it waits for the next ad that really closes.
        if (auto forced = sim->state().video_forced_completion) {
          state = static_cast<ShowCompletionState>(*forced);
          sim->state().video_forced_completion.reset();
        }
      }
      deliver(*sim, listener,
              [placement_id, state](ShowListener& l) { l.on_show_complete(placement_id, state); });
    });
  };
  // A refused ad stays in video_loaded and is not counted, so the same placement can be shown
  // later without another load.
  if (!sim->screen().present(std::move(screen)))
    return fail(ShowError::ALREADY_SHOWING, "Another ad is on screen");
  sim->count("video/" + placement_id + "/show");
  std::lock_guard lock(state.mutex);
  state.video_loaded.erase(placement_id);  // a loaded ad shows once
}

void Advertisement::force_next_completion(ShowCompletionState state) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  // A second call before an ad closes overwrites the first; forced states do not queue up.
  std::lock_guard lock(sim->state().mutex);
  sim->state().video_forced_completion = static_cast<int>(state);
}

}  // namespace ads_sdk::video
