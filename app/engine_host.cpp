#include "app/engine_host.h"

#include <cstdlib>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/assets.h"
#include "engine/ui/ui_system.h"
#include "game/all_types/register_all.h"
#include "kits/ads_sdk/simulation.h"

namespace app {

namespace {
PictureCaptureMaker& picture_capture_maker() {
  static PictureCaptureMaker maker;
  return maker;
}
}  // namespace

void set_picture_capture_maker(PictureCaptureMaker maker) {
  picture_capture_maker() = std::move(maker);
}

std::filesystem::path default_assets_dir() {
  if (const char* env = std::getenv("PILLION_ASSETS"); env && *env) return env;
  return PILLION_DEFAULT_ASSETS;
}

std::filesystem::path build_list_file(const std::filesystem::path& assets_dir) {
  return assets_dir / "scenes" / "build.json";
}

EngineHost::EngineHost(const HostOptions& options) : options_(options) {
  if (options_.assets_dir.empty()) options_.assets_dir = default_assets_dir();
  // Before anything reads or writes the folder, even the log.
  std::string unsaved_reason;
  try {
    lock_ = std::make_unique<engine::DataFolderLock>(options_.data_dir);
  } catch (const engine::DataFolderBusy&) {
    throw;
  } catch (const std::runtime_error& e) {
    if (!options_.play_without_saving) throw;
    unsaved_reason = e.what();
  }
  // Where the platform cannot keep the user's folder (the browser refused IndexedDB), the
  // game plays unsaved as with any other folder it cannot write, and says so.
  if (const std::string problem = engine::data_folder_problem();
      unsaved_reason.empty() && !problem.empty() && options_.play_without_saving &&
      options_.data_dir == engine::default_data_dir())
    unsaved_reason = problem;

  engine::log::Options log_options;
  log_options.to_stderr = options_.log_to_stderr;
  if (unsaved_reason.empty()) log_options.file_dir = options_.data_dir;
  log_options.max_file_bytes = 1 << 20;  // pillion.log and two older ones, 1 MiB each
  log_options.max_files = 2;
  log_options.keep_lines = options_.keep_log_lines;
  engine::log::configure(log_options);
  engine::log::clear_captured();

  game::register_all(engine::Registry::global());
  engine::Assets::global().set_root(options_.assets_dir);
  auto build_list = engine::SceneSystem::read_build_list(build_list_file(options_.assets_dir));

  const auto prefs_file = options_.data_dir / "prefs.db";
  if (unsaved_reason.empty()) {
    try {
      prefs_ = std::make_unique<engine::Prefs>(prefs_file);
    } catch (const std::runtime_error& e) {
      if (!options_.play_without_saving) throw;
      unsaved_reason = e.what();
    }
  }
  if (!unsaved_reason.empty()) {
    // Nothing is written to the folder or moved in it, so what it already holds stays.
    prefs_ = engine::Prefs::unsaved(prefs_file, unsaved_reason);
    engine::log::infof("Progress cannot be saved: {}. The game plays on; this session's "
                       "progress is kept until it ends.",
                       unsaved_reason);
  }
  engine::RuntimeOptions ro;
  ro.headless = options_.headless;
  ro.use_fixed_frame_time = options_.headless;
  ro.fixed_frame_time = options_.frame_time;
  ro.seed = options_.seed;
  ro.data_dir = options_.data_dir;
  ro.prefs = prefs_.get();
  if (!options_.headless) {
    launcher_ = std::make_unique<engine::DesktopLauncher>();
    ro.launcher = launcher_.get();
  }
  runtime_ = std::make_unique<engine::Runtime>(ro);

  // Navigation before physics, so kinematic bodies on agents move in the same step. Meshes
  // built here are cached in the data folder; prebuilt ones ship beside the scene files.
  engine::NavSettings nav;
  nav.cache_dir = options_.data_dir / "navcache";
  nav.prebuilt_dir = options_.assets_dir / "scenes";
  nav_ = std::make_unique<engine::NavSystem>(*runtime_, nav);
  runtime_->add_system(nav_.get());
  physics_ = std::make_unique<engine::PhysicsWorld>(*runtime_);
  runtime_->add_system(physics_.get());
  ui_ = std::make_unique<engine::UiSystem>(*runtime_);
  runtime_->add_system(ui_.get());
  // Headless runs keep the audio state but open no device, so they sound the same everywhere.
  audio_ = std::make_unique<engine::AudioSystem>(*runtime_, !options_.headless);
  runtime_->add_system(audio_.get());
  ads_ = std::make_unique<ads_sdk::AdSimulation>(
      *runtime_, options_.ads,
      options_.headless || options_.ads_on_frame_clock ? ads_sdk::SdkClock::Mode::Frame
                                                       : ads_sdk::SdkClock::Mode::Wall);
  runtime_->add_system(ads_.get());
  if (picture_capture_maker()) {
    pictures_ = picture_capture_maker()(*runtime_);
    runtime_->add_system(pictures_.get());
  }
  // The Renderer is added by the windowed loop.

  scenes_ = std::make_unique<engine::SceneSystem>(*runtime_, std::move(build_list));
}

EngineHost::~EngineHost() {
  // Scenes let go of the runtime first; the systems let go of the components while they still
  // exist; then the runtime frees the objects.
  scenes_.reset();
  if (pictures_) runtime_->remove_system(pictures_.get());
  runtime_->remove_system(ads_.get());
  runtime_->remove_system(audio_.get());
  runtime_->remove_system(ui_.get());
  runtime_->remove_system(physics_.get());
  runtime_->remove_system(nav_.get());
  audio_.reset();
  ui_.reset();
  physics_.reset();
  nav_.reset();
  runtime_.reset();
  ads_.reset();  // after the ad controllers: their SDK threads stop last
  prefs_.reset();
  engine::log::Options quiet;
  quiet.to_stderr = options_.log_to_stderr;
  quiet.keep_lines = options_.keep_log_lines;
  engine::log::configure(quiet);  // the data folder may be removed now
}

void EngineHost::launch(int index) {
  runtime_->load_scene_now(index);
}

void EngineHost::launch_file(const std::filesystem::path& file) {
  runtime_->load_prepared_now(scenes_->prepare_file(file));
}

}  // namespace app
