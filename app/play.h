#pragma once
// The windowed commands: `pillion` and `pillion --level N` play the game in a window,
// `pillion editor SCENE` opens the level editor.
#include <filesystem>
#include <optional>

#include "kits/ads_sdk/settings.h"

namespace app {

struct PlayOptions {
  std::filesystem::path data_dir;
  bool headless = false;
  std::optional<int> level;  // 1...10: straight into that level, as the menu would start it
  ads_sdk::AdSettings ads;   // the simulated ad networks (--ads)
  // Record the play here (app/replay); the ads then keep their time on the frame clock.
  std::optional<std::filesystem::path> record;
};

// With no display (or --headless) it plays the demo: level 1 by the autopilot, headless.
int play(const PlayOptions& options);

namespace autopilot {
struct Run;
}
// `pillion autopilot` in a window: the autopilot plays while the player watches.
int play_autopilot(const autopilot::Run& run, const std::filesystem::path& data_dir);

// 0 when the editor was closed; 1 with a message when the scene or the window cannot be opened.
int edit(const std::filesystem::path& data_dir, const std::filesystem::path& scene_file);
// `pillion editor SCENE --script FILE [--save]`: the editor's commands with no window. 0 when
// every command ran; 1 naming FILE:LINE and the reason at the first that failed.
int edit_by_script(const std::filesystem::path& data_dir, const std::filesystem::path& scene_file,
                   const std::filesystem::path& script, bool save);

}  // namespace app
