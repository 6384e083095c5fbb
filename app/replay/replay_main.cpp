/*
 * Plays a recording again in a fresh game and either compares the end with the recorded one or
 * prints the end state. The file is read twice: check_file() goes through it whole and yields the
 * header that sets up the host and the ending, then play() takes the path and runs it. Messages
 * about failures go to `err`, results to `out`.
 */
#include "app/replay/replay_main.h"

#include <fmt/format.h>

#include <optional>
#include <ostream>

#include "app/replay/session.h"
#include "app/scenario/json_line.h"
#include "app/temp_dir.h"
#include "game/all_types/register_all.h"

namespace app::replay {

// Returns 0 for a finished replay, 1 when the game broke off or the end differs, and 2 when the
// recording was refused or the game could not start.
int run_replay(const ReplayRun& run, std::ostream& out, std::ostream& err) {
  game::register_all(engine::Registry::global());
  // The whole file is read first: a damaged or cut recording is refused before it plays.
  std::pair<Header, Ending> checked;
  try {
    // Its launches name scenes of this game's build list.
    int scene_count = static_cast<int>(
        engine::SceneSystem::read_build_list(build_list_file(default_assets_dir())).size());
    checked = check_file(run.file, scene_count);
  } catch (const RecordingError& e) {
    err << "pillion replay: " << e.what() << std::endl;
    return 2;
  } catch (const engine::SceneError& e) {  // the build list
    err << "pillion replay: cannot start the game: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    err << "pillion replay: " << e.what() << std::endl;
    return 2;
  }
  const auto& [header, ending] = checked;
  // Declared before the host so that it is destroyed after it: the folder outlasts the game that
  // has its data there.
  std::optional<TempDir> temp;
  std::optional<EngineHost> host;
  try {
    temp.emplace("pillion-replay");
    HostOptions options = host_options_for(header);
    options.data_dir = temp->path();
    host.emplace(options);
  } catch (const std::exception& e) {
    err << "pillion replay: cannot start the game: " << e.what() << std::endl;
    return 2;
  }
  try {
    play(*host, run.file, ending);
  } catch (const RecordingError& e) {
    // Still 2 and not 1, as the fault lies in the recording and not in the game.
    err << "pillion replay: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    err << "pillion replay: " << run.file.string() << ": the game could not go on: " << e.what()
        << std::endl;
    return 1;
  }
  FinalState state = final_state(*host);
  if (run.check) {
    if (auto diff = first_difference(ending, state)) {
      out << "replay: " << run.file.string() << ": a different end after " << ending.frames
          << " frames: " << *diff << std::endl;
      return 1;
    }
    out << fmt::format("replay: {}: the same end after {} frames ({} store keys, {} objects)",
                       run.file.string(), ending.frames, state.store.size(), state.dump.size())
        << std::endl;
    return 0;
  }
  // Without a check the first line is the store as JSON, followed by the dump, one line each.
  nlohmann::json store = nlohmann::json::object();
  for (const auto& [key, value] : state.store) store[key] = value;
  out << "{\"store\": " << scenario::json_line(store) << "}\n";
  for (const std::string& line : state.dump) out << line << "\n";
  out.flush();
  return 0;
}

}  // namespace app::replay
