// The recording file: what is written reads back the same frame by frame (only changes are
// written), and a damaged, truncated or oversized file is refused with the line and the reason.
#include "app/replay/recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/temp_dir.h"

namespace app::replay {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as written, so the searches for "\n" and the cuts by offset below
// work on the file's real contents.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before anyone reads it. Old contents are replaced.
void write_all(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The refusal cases search the written file for these values, such as "Cash":250 and the kind, so
// changing one here means changing it there.
Header sample_header() {
  Header h;
  h.kind = "scenario";
  h.description = "a test";
  h.seed = 7;
  h.ads.video.fill = false;
  h.store = {{"Cash", 250}, {"Vehicle 0", 1}};
  return h;
}

// Three frames that change different things, and one that changes nothing.
std::vector<Frame> sample_frames() {
  std::vector<Frame> frames(4);
  frames[0].events = {Event::prefs_set("LevelLoad", 3), Event::launch(1)};
  frames[0].input.axis_overrides["Vertical"] = 0.8320109844207764f;
  frames[0].input.buttons["Jump"] = true;
  frames[1].dt = 0.0213;
  frames[1].physics_sync = true;
  // Starts from frame 0's input, so the axis and the button stay held while the Up key joins them.
  frames[1].input = frames[0].input;
  frames[1].input.keys[static_cast<size_t>(engine::Key::Up)] = true;
  frames[1].input.pressed[static_cast<size_t>(engine::Key::Up)] = true;
  frames[1].input.mouse_dx = 4;
  frames[1].taps = {{640, 360}};
  // Copies frame 1, then takes back what lasted one frame (the press, the mouse movement, the
  // taps), so the file must also carry values returning to empty or zero.
  frames[2] = frames[1];
  frames[2].dt = 1.0 / 60;
  frames[2].physics_sync = false;
  frames[2].input.pressed = {};
  frames[2].input.mouse_dx = 0;
  frames[2].taps.clear();
  frames[2].app_paused = true;
  frames[2].events = {Event::ad_fill("video", true), Event::close_ad(), Event::prefs_clear()};
  frames[2].input.touches = {{3, 10, 20, 1, 2, engine::TouchPhase::Moved}};
  frames[2].screen = {1920, 1080};
  // State equals frame 2's, and the events, which belong to a single frame, are cleared. Nothing
  // is left to write, which gives the "{}" line that several refusal cases replace.
  frames[3] = frames[2];
  frames[3].events.clear();
  // Frame 0 is the one given no dt above. Frame 1 keeps its 0.0213.
  for (Frame& f : frames)
    if (f.dt == 0) f.dt = 1.0 / 60;
  return frames;
}

Ending sample_ending() {
  Ending e;
  // Must match the number of sample frames, since the reader compares the end line's count with
  // the frames it found.
  e.frames = 4;
  e.events = {Event::launch(0)};
  e.async_loads = {2};
  e.store = {{"Cash", 450}};
  e.dump_digest = digest("a\nb\n");
  e.dump = {{"/A", digest("a")}, {"/B", digest("b")}};
  return e;
}

// Floating-point values are compared exactly, with no tolerance, so the text in the file must hold
// enough digits to restore the same bits.
void expect_same(const Frame& a, const Frame& b, size_t i) {
  SCOPED_TRACE("frame " + std::to_string(i));
  EXPECT_EQ(a.dt, b.dt);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.app_paused, b.app_paused);
  EXPECT_EQ(a.physics_sync, b.physics_sync);
  EXPECT_EQ(a.input.keys, b.input.keys);
  EXPECT_EQ(a.input.pressed, b.input.pressed);
  EXPECT_EQ(a.input.axis_overrides, b.input.axis_overrides);
  EXPECT_EQ(a.input.buttons, b.input.buttons);
  EXPECT_EQ(a.input.mouse_dx, b.input.mouse_dx);
  // A failed ASSERT leaves this function only, not the calling test. It keeps the loop from
  // indexing past the shorter list.
  ASSERT_EQ(a.input.touches.size(), b.input.touches.size());
  for (size_t t = 0; t < a.input.touches.size(); ++t) {
    EXPECT_EQ(a.input.touches[t].id, b.input.touches[t].id);
    EXPECT_EQ(a.input.touches[t].x, b.input.touches[t].x);
    EXPECT_EQ(a.input.touches[t].phase, b.input.touches[t].phase);
  }
  ASSERT_EQ(a.taps.size(), b.taps.size());
  for (size_t t = 0; t < a.taps.size(); ++t) EXPECT_EQ(a.taps[t].x, b.taps[t].x);
  EXPECT_EQ(a.screen.x, b.screen.x);
}

class RecordingFile : public ::testing::Test {
 protected:
  // The writer is still in scope when the file is read back, so finish() itself must have put
  // everything on disk.
  void SetUp() override {
    Writer w(file_, sample_header());
    for (const Frame& f : sample_frames()) w.frame(f);
    w.finish(sample_ending());
    good_ = read_all(file_);
  }
  // The good file with `from` replaced by `to` (which must be there).
  std::string with(const std::string& from, const std::string& to) const {
    // Only the first match is replaced. If there is none, the failure is recorded and the
    // unchanged text returned.
    std::string s = good_;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  }
  // Declared before file_, whose initializer needs its path. Members are built in declaration
  // order.
  TempDir dir_{"pillion-recording-test"};
  fs::path file_ = dir_.path() / "run.rec";
  std::string good_;
};

TEST_F(RecordingFile, ReadsBackWhatWasWritten) {
  Reader r(file_);
  EXPECT_EQ(r.header().kind, "scenario");
  EXPECT_EQ(r.header().seed, 7u);
  EXPECT_FALSE(r.header().ads.video.fill);
  EXPECT_EQ(r.header().store, sample_header().store);
  std::vector<Frame> want = sample_frames();
  Frame f;
  size_t n = 0;
  while (r.next(f)) {
    // Stops before want[n] would run past the end if the reader returns too many frames. The count
    // check after the loop catches too few.
    ASSERT_LT(n, want.size());
    expect_same(f, want[n], n);
    ++n;
  }
  EXPECT_EQ(n, want.size());
  // The ending is read after next() has returned false, when the frames are used up.
  EXPECT_EQ(r.ending().store, sample_ending().store);
  EXPECT_EQ(r.ending().dump, sample_ending().dump);
  EXPECT_EQ(r.ending().async_loads, sample_ending().async_loads);
  EXPECT_EQ(r.ending().events, sample_ending().events);
  // A frame that changes nothing is an empty object.
  EXPECT_NE(good_.find("\n{}\n"), std::string::npos);
}

TEST_F(RecordingFile, RefusesDamagedFilesNamingTheLineAndTheReason) {
  const std::string header_end = good_.substr(0, good_.find('\n') + 1);
  // The search starts before the final newline and so finds the one that closes the line above.
  // For "h\n{}\ne\n", 7 characters long, it starts at 5, finds 4 and gives 5, where the last line
  // begins.
  const size_t last_line = good_.rfind('\n', good_.size() - 2) + 1;
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "run.rec:0: the file is empty: no recording header"},
      {"not a recording", "hello\n", "run.rec:1: not a pillion recording"},
      {"newer version", with("\"version\":1", "\"version\":2"),
       "run.rec:1: recording format version 2; this game reads version 1"},
      {"store value not a number", with("\"Cash\":250", "\"Cash\":\"lots\""),
       "run.rec:1: 'store value' is not a whole number"},
      {"store value out of range", with("\"Cash\":250", "\"Cash\":4294967296"),
       "run.rec:1: 'store value' is 4294967296, outside"},
      {"only the header", header_end,
       "run.rec:1: the file is truncated: it stops after frame 0 without its end line"},
      {"cut in the middle of a line", good_.substr(0, last_line + 20),
       "the file is truncated: its last line stops part way"},
      {"no end line", good_.substr(0, last_line),
       "the file is truncated: it stops after frame 4 without its end line"},
      {"a frame that is not JSON", with("\n{}\n", "\n{\"axes\n"), "run.rec:5: damaged"},
      {"an unknown entry", with("\n{}\n", "\n{\"teleport\":1}\n"),
       "run.rec:5: unknown entry '\"teleport\"'"},
      {"an unknown key", with("[\"Up\"]", "[\"Hyper\"]"), "names the unknown key \"Hyper\""},
      {"an unknown event", with("[\"close-ad\"]", "[\"explode\"]"), "unknown event '\"explode\"'"},
      {"nesting too deep", with("\n{}\n", "\n" + std::string(40, '[') + std::string(40, ']') + "\n"),
       "run.rec:5: "},
      {"a line too long", with("\n{}\n", "\n" + std::string(Limits::kMaxLineBytes + 1, ' ') + "\n"),
       "run.rec:5: a line longer than 16 MiB"},
      {"a wrong frame count", with("\"frames\":4", "\"frames\":5"),
       "the end line counts 5 frames, the file holds 4"},
      {"more after the end", good_ + "{}\n", "more lines after the end line"},
      {"an unknown kind", with("\"kind\":\"scenario\"", "\"kind\":\"bogus\""),
       "run.rec:1: unknown kind 'bogus' (kinds: window, autopilot, scenario, soak)"},
      // The game this file is read for has two scenes (see check_file below).
      {"a launch of no scene", with("[\"launch\",1]", "[\"launch\",99]"),
       "run.rec:2: the event [\"launch\", 99] names no scene: the build list holds 2"},
      {"a launch of a scene past any build list", with("[\"launch\",1]", "[\"launch\",5000]"),
       "run.rec:2: 'launch' is 5000, outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the whole file, so no damage carries over to the next one.
    write_all(file_, c.text);
    try {
      // The 2 is the scene count that makes scene 99 invalid. Scene 5000 is refused with a
      // different message, about the number's range.
      check_file(file_, 2);
      ADD_FAILURE() << "read without complaint";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Searching backwards from position 0 can match only at the very start, so this checks that
      // the message begins with the file's full path.
      EXPECT_EQ(std::string(e.what()).rfind(file_.string(), 0), 0u) << e.what();
    }
  }
}

TEST_F(RecordingFile, RefusesAFolderAndAMissingFile) {
  // The folder exists, since the fixture wrote its recording there, while the second path names a
  // file that was never made. Both must end in the same error type as damaged contents.
  EXPECT_THROW(check_file(dir_.path()), RecordingError);
  EXPECT_THROW(check_file(dir_.path() / "none.rec"), RecordingError);
}

TEST(RecordingDigest, IsStableAndTellsTextsApart) {
  EXPECT_EQ(digest(""), "cbf29ce484222325");  // FNV-1a's offset basis
  // Pinned to a literal because digests are stored in recordings: a changed function would no
  // longer match those already written.
  EXPECT_EQ(digest("a"), "af63dc4c8601ec8c");
  // Same letters in another order, which a plain sum of the bytes could not tell apart.
  EXPECT_NE(digest("ab"), digest("ba"));
}

}  // namespace
}  // namespace app::replay
