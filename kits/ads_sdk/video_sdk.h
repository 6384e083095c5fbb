#pragma once
// The video ad network's SDK, simulated: initialise with a game id, load and show by placement
// id. The network works on its own thread ("video-sdk") but, like the real thing, delivers
// every listener call on the main thread (during a coming frame; a show's start at the moment
// the ad takes the screen, before the app goes to the background).
//
// Listeners are held weakly: a listener that is gone hears nothing.
#include <memory>
#include <string>

namespace ads_sdk::video {

enum class InitializationError { INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class LoadError { INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class ShowError {
  NOT_INITIALIZED,
  NOT_READY,
  VIDEO_PLAYER_ERROR,
  INVALID_ARGUMENT,
  NO_CONNECTION,
  ALREADY_SHOWING,
  INTERNAL_ERROR,
};
enum class ShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };

// The code's name, as logged: "NO_FILL".
const char* to_string(InitializationError e);
const char* to_string(LoadError e);
const char* to_string(ShowError e);
const char* to_string(ShowCompletionState s);

class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  virtual void on_initialization_complete() = 0;
  virtual void on_initialization_failed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void on_ad_loaded(const std::string& placement_id) = 0;
  virtual void on_failed_to_load(const std::string& placement_id, LoadError error,
                                 const std::string& message) = 0;
};

class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void on_show_failure(const std::string& placement_id, ShowError error,
                               const std::string& message) = 0;
  virtual void on_show_start(const std::string& placement_id) = 0;
  virtual void on_show_click(const std::string& placement_id) = 0;
  virtual void on_show_complete(const std::string& placement_id, ShowCompletionState state) = 0;
};

class Advertisement {
 public:
  // Fails (INVALID_ARGUMENT) for an empty game id.
  static void initialize(std::string game_id, bool test_mode,
                         std::weak_ptr<InitializationListener> listener);
  static bool is_initialized();
  // Loads fail with INITIALIZE_FAILED before initialisation has completed.
  static void load(std::string placement_id, std::weak_ptr<LoadListener> listener);
  // A placement not loaded fails with NOT_READY; completion is COMPLETED when watched to the
  // end, SKIPPED when the player closed it early.
  static void show(std::string placement_id, std::weak_ptr<ShowListener> listener);
  // Tests: the next show completes with this state whatever happens.
  static void force_next_completion(ShowCompletionState state);
};

}  // namespace ads_sdk::video
