#pragma once
// Recording and replaying a run of the game assembled by an EngineHost.
//
// A run that records makes a Recorder after the host and before the first launch, tells it of
// every event it causes between frames (a launch, a store change, an ad network's fill, the
// player closing an ad) and runs each frame through it, so it writes what the input sources
// hold before the frame runs. `finish` writes the end: the store and a digest of the dump.
// A Player does the reverse on a host made from the recording's header.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "app/replay/recording.h"

namespace app::replay {

// The store's keys (sorted) and the scenario runner's dump of every object, as a run ends.
// Objects only a window has (its ad overlay) are left out, so a window's recording can be
// replayed headless.
struct FinalState {
  StoreEntries store;
  std::vector<std::string> dump;  // one line per object
  std::vector<std::string> paths;
};
FinalState final_state(EngineHost& host);
Ending ending_of(const FinalState& state);

class Recorder {
 public:
  // An asked-for recording (--record) must be written whole or the run ends in an error; an
  // automatic one (kept only when a run fails) is a convenience that never stops a run.
  enum class Need { Asked, Automatic };
  // Starts the file: the header takes the store's keys as they are now. An asked-for file that
  // cannot be started throws RecordingError; an automatic one is logged and left out. With no
  // file (no temporary folder for an automatic one) the frames just run.
  Recorder(EngineHost& host, const std::optional<std::filesystem::path>& file, std::string kind,
           std::string description, Need need = Need::Asked);
  ~Recorder();
  void event(const Event& e);
  // Writes the coming frame (its length, the events since the last one, the input) and runs it.
  // The first failed write is logged once; the run goes on without the recording.
  void frame(double dt);
  void frame() { frame(host_.runtime().measure_frame_time()); }
  // Writes the end line and puts the file in place. Throws RecordingError, with the reason,
  // when an asked-for recording could not be written whole; an automatic one is logged.
  void finish();
  // The file is in place, whole (after finish).
  bool written() const { return written_; }
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  void report_failure(const std::string& reason);
  EngineHost& host_;
  std::optional<std::filesystem::path> file_;
  Need need_;
  std::optional<Writer> writer_;
  bool reported_ = false;
  std::string failure_;  // why the recording was left out
  bool written_ = false;
  std::vector<Event> pending_;
  std::vector<uint64_t> async_loads_;
  uint64_t syncs_after_last_frame_ = 0;
};

// Plays a checked recording on `host` (made with the header's seed and frame time) to its end.
// Throws RecordingError for a line that cannot be read, std::runtime_error when the game
// cannot go on (a scene that cannot be loaded).
void play(EngineHost& host, const std::filesystem::path& file, const Ending& ending);

// Host options that reproduce the recorded run: headless, its seed, frame time and ads.
HostOptions host_options_for(const Header& header);

// The first difference between a recorded end and a replayed one, or nothing when they match.
std::optional<std::string> first_difference(const Ending& recorded, const FinalState& replayed);

}  // namespace app::replay
