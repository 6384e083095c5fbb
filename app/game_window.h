#pragma once
// The windowed game loop that `pillion`, `pillion --level N` and the windowed autopilot run,
// in a library of its own so the start-up and loading benchmarks time the same code.
#include <filesystem>
#include <functional>
#include <optional>

#include "kits/ads_sdk/settings.h"

namespace engine {
class Runtime;
}

namespace app {

// Called before every frame, after the window's events are in; setting `going` to false
// closes the game after this frame's turn.
using BeforeFrame = std::function<void(engine::Runtime&, bool& going)>;

// Called once after the last frame, with the window still open; what it returns is the
// program's exit status.
using AfterGame = std::function<int()>;

// Opens the game window on `data_dir` and plays from the menu (or straight into `level`, as
// the menu would start it) until the window is closed, the game quits or `before_frame` says
// so; with `record`, the play is recorded to that file for `pillion replay`. Returns what
// `after_game` returns, or 0; throws what EngineHost and the window throw. Each frame is one
// call of the platform's frame loop (engine::run_frames): in the browser this call does not
// return, and the program ends with that status after the last frame.
int run_game_window(const std::filesystem::path& data_dir, std::optional<int> level,
                    const ads_sdk::AdSettings& ads,
                    const std::optional<std::filesystem::path>& record,
                    const BeforeFrame& before_frame, const AfterGame& after_game = nullptr);

}  // namespace app
