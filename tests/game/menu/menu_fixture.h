#pragma once
// The menu scene as the app opens it, headless: a runtime with a saved progress store in a
// temporary folder, the scene module with every type of the game registered, and the real
// assets/scenes/menu.json as scene 0. Scene 1 is a one-object stand-in for the level scene.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "game/all_types/register_all.h"
#include "game/menu/audio_settings.h"
#include "game/menu/menumanager.h"
#include "game/menu/play_sound.h"

namespace menu_test {

inline void register_types() {
  game::register_all(engine::Registry::global());
}


// A temporary folder for one test's store and scenes.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("pillion_menu_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The keys and values that reached the store file (committed), read straight from SQLite.
inline std::map<std::string, int> committed(const std::filesystem::path& file) {
  std::map<std::string, int> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
      while (sqlite3_step(s) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int(s, 1);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// A runtime on a store in a temporary folder, started and ended as the app is.
class AppRun : public ::testing::Test {
 protected:
  ~AppRun() override { quit_app(); }

  // A runtime on the store file in dir_ with a scene module over `scenes` (no scene loaded).
  void open_app(std::vector<std::filesystem::path> scenes) {
    prefs_ = std::make_unique<engine::Prefs>(store_file());
    engine::RuntimeOptions options;
    options.data_dir = dir_.path();
    options.prefs = prefs_.get();
    rt_ = std::make_unique<engine::Runtime>(options);
    scenes_ = std::make_unique<engine::SceneSystem>(*rt_, std::move(scenes));
  }
  // Ends the run with every object's destroy hooks, as quitting the app does, so class-wide
  // instance references do not outlive it.
  void quit_app() {
    if (rt_) {
      auto roots = rt_->roots();
      for (engine::GameObject* root : roots) rt_->destroy_immediate(root);
    }
    scenes_.reset();
    rt_.reset();
    prefs_.reset();
  }
  std::filesystem::path store_file() const { return dir_.path() / "progress.db"; }

  TempDir dir_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::Runtime> rt_;
  std::unique_ptr<engine::SceneSystem> scenes_;
};

class MenuFixture : public AppRun {
 protected:
  MenuFixture() {
    register_types();
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    engine::log::clear_captured();
    std::ofstream(dir_.path() / "level.json")
        << R"({"name": "level", "objects": [{"id": 1, "name": "LevelStandIn"}]})";
  }
  ~MenuFixture() override { close(); }

  // Starts the app on the store of this test: the menu scene is loaded, no frame has run.
  void launch() {
    close();
    open_app({std::filesystem::path(PILLION_ASSETS_DIR) / "scenes" / "menu.json",
              dir_.path() / "level.json"});
    rt_->load_scene_now(0);
    menu_ = rt_->find_object_of_type<game::Menumanager>(true);
    ASSERT_NE(menu_, nullptr);
  }
  // Quits and starts the app again as a new process on the same store.
  void relaunch() {
    close();
    engine::log::clear_captured();
    launch();
  }
  // Quits and starts the app again as a fresh install (an empty store).
  void reinstall() {
    close();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(store_file().string() + suffix);
    relaunch();
  }
  void close() {
    menu_ = nullptr;
    quit_app();
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) rt_->frame();
  }
  void run_seconds(double s) { frames(static_cast<int>(std::ceil(s * 60.0))); }
  // Holds a key down for one frame.
  void tap(engine::Key key) {
    rt_->input().set_key(key, true);
    frames();
    rt_->input().set_key(key, false);
    frames();
  }

  engine::Prefs& prefs() { return *prefs_; }
  engine::GameObject* object(const std::string& path) const { return rt_->find_by_path(path); }
  static bool shown(const engine::Ref<engine::GameObject>& obj) {
    return obj && obj->active_in_hierarchy();
  }
  static bool shown(const engine::GameObject* obj) { return obj && obj->active_in_hierarchy(); }
  engine::Button* button(const std::string& path) const {
    engine::GameObject* obj = object(path);
    return obj ? obj->get_component<engine::Button>() : nullptr;
  }

  game::Menumanager* menu_ = nullptr;
};

}  // namespace menu_test
