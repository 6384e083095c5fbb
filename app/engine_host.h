#pragma once
// Assembles a whole game around one Runtime: the log, the saved progress store in the data
// folder, the scenes of the build list, every registered type and the engine systems. The
// command line, the scenario runner and the autopilot all start the game through it.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/data_folder_lock.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"
#include "kits/ads_sdk/settings.h"

namespace engine {
class AudioSystem;
class NavSystem;
class PhysicsWorld;
class UiSystem;
}  // namespace engine

namespace ads_sdk {
class AdSimulation;
}

namespace app {

struct HostOptions {
  // Headless: fixed frame time of 1/60 s, a fixed seed, no window, no sound device, outside
  // addresses recorded instead of opened.
  bool headless = true;
  std::filesystem::path data_dir;    // saves and logs; must be given
  std::filesystem::path assets_dir;  // empty: default_assets_dir()
  bool log_to_stderr = true;
  // Keep every log line in memory (engine::log::captured()) for scenario expectations and
  // tests; the played game, the autopilot and the soak keep none.
  bool keep_log_lines = false;
  // The played game: a data folder that cannot hold the progress at all (it cannot be
  // created, is read-only or full) leaves the game playing with its progress in memory, told
  // once in the log. Otherwise (scenario runs, tools) such a folder is an error. A folder in
  // use by another copy is refused either way.
  bool play_without_saving = false;
  // The simulated ad networks (headless runs keep their time on the frame clock).
  ads_sdk::AdSettings ads;
  // A recorded window keeps the ads on the frame clock too, so its replay lands every ad
  // callback in the same frame.
  bool ads_on_frame_clock = false;
  // Headless: the random source's seed and the fixed frame time (replays take the recording's).
  uint64_t seed = 1;
  double frame_time = 1.0 / 60.0;
};

// $PILLION_ASSETS, or the assets/ folder of the source tree the program was built from.
std::filesystem::path default_assets_dir();
// The build list of an assets folder: scenes/build.json.
std::filesystem::path build_list_file(const std::filesystem::path& assets_dir);

// Makes the system that takes pictures (an engine::System that is an engine::PictureCapture),
// for every host the program makes. main() sets it once: it links the renderer, which this
// headless library does not. Unset, a host takes no pictures (tests of the app library).
using PictureCaptureMaker = std::function<std::unique_ptr<engine::System>(engine::Runtime&)>;
void set_picture_capture_maker(PictureCaptureMaker maker);

class EngineHost {
 public:
  // Holds the data folder's lock for its whole life. Throws engine::DataFolderBusy when another
  // copy of the game runs on the folder, std::runtime_error when the data folder cannot be used
  // or the build list is bad.
  explicit EngineHost(const HostOptions& options);
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  engine::Runtime& runtime() { return *runtime_; }
  engine::SceneSystem& scenes() { return *scenes_; }
  engine::Prefs& prefs() { return *prefs_; }
  const HostOptions& options() const { return options_; }
  ads_sdk::AdSimulation& ads() { return *ads_; }

  // Starts the app: scene `index` is loaded as at app launch; no frame has run yet. Throws
  // engine::SceneError for a scene that cannot be loaded.
  void launch(int index = 0);
  // The same with a scene file outside the build list as the first scene (build index -1).
  void launch_file(const std::filesystem::path& file);

 private:
  HostOptions options_;
  std::unique_ptr<engine::DataFolderLock> lock_;  // first made, last gone
  std::unique_ptr<engine::AddressLauncher> launcher_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<engine::NavSystem> nav_;
  std::unique_ptr<engine::PhysicsWorld> physics_;
  std::unique_ptr<engine::UiSystem> ui_;
  std::unique_ptr<engine::AudioSystem> audio_;
  std::unique_ptr<ads_sdk::AdSimulation> ads_;
  std::unique_ptr<engine::System> pictures_;
  std::unique_ptr<engine::SceneSystem> scenes_;
};

}  // namespace app
