#pragma once
// The game a scenario script drives, as the runner sees it: the engine's parts, a launch by
// build index or by scene file, and frames run through the recording when one is made. The
// EngineHost provides it (scenario_main.cpp); the runner and its commands need nothing else,
// so they link without the game's own libraries.
#include <filesystem>

#include "app/replay/recording.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app::scenario {

class ScriptedGame {
 public:
  virtual ~ScriptedGame() = default;
  virtual engine::Runtime& runtime() = 0;
  virtual engine::SceneSystem& scenes() = 0;
  virtual engine::Prefs& prefs() = 0;
  virtual ads_sdk::AdSimulation& ads() = 0;
  // Start the app with a scene, as at app launch; no frame has run yet. Throw
  // engine::SceneError for a scene that cannot be loaded.
  virtual void launch(int build_index) = 0;
  virtual void launch_file(const std::filesystem::path& file) = 0;
  // Runs one frame (through the recording, when one is made).
  virtual void frame() = 0;
  // Tells the recording, when one is made, of something that happened between frames.
  virtual void record(const replay::Event& event) = 0;
};

}  // namespace app::scenario
