#pragma once
// A recording of one run of the game: enough to play it again exactly (`pillion replay`).
//
// The file is text, one JSON object a line (docs/recording.md describes it in full):
//   line 1      the header: format name and version, what was recorded, the seed, the fixed
//               frame time, the ad settings, the store's keys at the start;
//   then        one line per frame that was run: its length (when not the fixed one), the
//               events between the frames (a launch, a store change, a closed ad) and what the
//               input sources held before it, each written only when it changed;
//   last line   the end: the frame count, the frames at which background loads swapped in, the
//               store at the end and a digest of the final dump (one per object, and of all).
// Reading is bounded (file size, line length, nesting, every count) and a damaged or truncated
// file is refused with the file, the line and the reason before anything is played.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/core/whole_file.h"
#include "kits/ads_sdk/settings.h"

namespace app::replay {

inline constexpr const char* kFormatName = "pillion-recording";
inline constexpr int kFormatVersion = 1;

// Limits a recording must keep within to be read.
struct Limits {
  static constexpr std::uintmax_t kMaxFileBytes = 4ull << 30;
  static constexpr size_t kMaxLineBytes = 16u << 20;  // the end line holds the dump's digests
  static constexpr int kMaxNesting = 16;
  static constexpr uint64_t kMaxFrames = 100'000'000;  // 19 days at 60 frames a second
  static constexpr size_t kMaxStoreKeys = 100'000;
  static constexpr size_t kMaxKeyBytes = 1024;
  static constexpr size_t kMaxPerFrame = 256;  // events, taps, touches, axes, buttons
  static constexpr size_t kMaxDumpLines = 1'000'000;
  static constexpr int kMaxScenes = 1001;  // launch events name scenes 0...1000
};

// Thrown for a recording that cannot be read: "FILE:LINE: reason" (or "FILE: reason").
struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using StoreEntries = std::vector<std::pair<std::string, int32_t>>;

struct Header {
  std::string kind;         // "window", "autopilot", "scenario", "soak"
  std::string description;  // the command that made it, for people reading the file
  bool headless = true;
  uint64_t seed = 1;
  double frame_time = 1.0 / 60.0;  // the frames' length unless a frame says otherwise
  ads_sdk::AdSettings ads;
  StoreEntries store;  // every key at the start
};

// Something that happened between two frames, other than input.
struct Event {
  enum class Kind { Launch, PrefsSet, PrefsClear, AdFill, CloseAd };
  Kind kind = Kind::Launch;
  int number = 0;     // Launch: the scene; PrefsSet: the value
  std::string text;   // PrefsSet: the key; AdFill: "primary" or "video"
  bool flag = false;  // AdFill: fill
  bool operator==(const Event&) const = default;

  static Event launch(int scene) { return {Kind::Launch, scene, {}, false}; }
  static Event prefs_set(std::string key, int value) {
    return {Kind::PrefsSet, value, std::move(key), false};
  }
  static Event prefs_clear() { return {Kind::PrefsClear, 0, {}, false}; }
  static Event ad_fill(std::string network, bool fill) {
    return {Kind::AdFill, 0, std::move(network), fill};
  }
  static Event close_ad() { return {Kind::CloseAd, 0, {}, false}; }
};

struct Frame {
  double dt = 0;
  std::vector<Event> events;  // before the frame, in order
  bool app_paused = false;    // the app is in the background for this frame
  // Moved bodies were taken into the physics world between the last frame and this one (a
  // driver's ray cast does that).
  bool physics_sync = false;
  engine::InputSources input;
  std::vector<engine::Vec2> taps;  // the UI's taps waiting for this frame's input phase
  engine::Vec2 screen{1280, 720};  // the UI's screen size
};

struct DumpDigest {
  std::string path;
  std::string digest;  // of that object's dump line
  bool operator==(const DumpDigest&) const = default;
};

struct Ending {
  uint64_t frames = 0;
  std::vector<Event> events;            // after the last frame
  std::vector<uint64_t> async_loads;    // frame numbers at which background loads took turns
  StoreEntries store;                   // every key at the end, sorted
  std::string dump_digest;              // of the whole dump
  std::vector<DumpDigest> dump;         // one per object, in dump order
};

// FNV-1a, 64 bits, as 16 hex digits: the digest of a dump line and of a whole dump.
std::string digest(const std::string& text);

// Writes a recording as the run goes, beside its file; the end line puts it in place whole. A
// run that stops before its end (killed, or its disk full) leaves the file as it was before.
class Writer {
 public:
  // Throws RecordingError when no file can be made beside `file`.
  Writer(const std::filesystem::path& file, const Header& header);
  void frame(const Frame& frame);
  // Writes the end line and puts the file in place; throws RecordingError, with the reason,
  // when it could not be written whole.
  void finish(const Ending& ending);
  const std::filesystem::path& file() const { return file_; }
  uint64_t frames_written() const { return frames_; }
  // A write has failed: the recording will not be written (error() says why); further frames
  // cost only their formatting.
  bool failed() const { return out_.failed(); }
  const std::string& error() const { return out_.error(); }

 private:
  void write_line(std::string line);
  std::filesystem::path file_;
  engine::WholeFileWriter out_;
  double frame_time_;
  Frame last_;
  bool first_ = true;
  uint64_t frames_ = 0;
};

// Reads a recording line by line. The constructor reads the header; frames come one at a time.
class Reader {
 public:
  // Throws RecordingError for a file that cannot be opened, is too large, or has a bad header.
  // Launch events must name one of `scene_count` scenes (those of the build list).
  explicit Reader(const std::filesystem::path& file, int scene_count = Limits::kMaxScenes);
  ~Reader();
  const Header& header() const { return header_; }
  // The next frame, or false at the end line (then ending() is set). Throws RecordingError for
  // a damaged line or a file that stops before its end line.
  bool next(Frame& frame);
  const Ending& ending() const { return ending_; }

 private:
  bool read_line(std::string& line);
  [[noreturn]] void fail(const std::string& reason) const;
  std::filesystem::path file_;
  std::FILE* in_ = nullptr;
  uint64_t line_ = 0;
  int scene_count_;
  Header header_;
  Ending ending_;
  Frame last_;
  uint64_t frames_ = 0;
  bool ended_ = false;
};

// Reads the whole file once, so a damaged or truncated recording is refused before anything
// is played. Returns the header and the ending.
std::pair<Header, Ending> check_file(const std::filesystem::path& file,
                                     int scene_count = Limits::kMaxScenes);

}  // namespace app::replay
