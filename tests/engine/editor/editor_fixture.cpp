/*
 * Registers the component types the editor tests work on and hands them their scene files, raw
 * file text, object descriptions and scratch folders. EditorSaves, for one, registers the types
 * first, copies the generated scene into a TempDir and compares text from read_text before and
 * after a save. The two scene paths point into the test data folder, so a test that writes should
 * work on a copy.
 */
#include "editor_fixture.h"

#include <atomic>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/ui/ui.h"

namespace engine::test {

// The strings are the names that scripts and scene files use, as in "set Probe.speed 9". The hook
// counters are left out on purpose: they are test bookkeeping, not fields.
void Probe::reflect(TypeBuilder<Probe>& t) {
  t.field("flag", &Probe::flag)
      .field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("label", &Probe::label)
      .field("v2", &Probe::v2)
      .field("v3", &Probe::v3)
      .field("q", &Probe::q)
      .field("color", &Probe::color)
      .field("kind", &Probe::kind)
      .field("target", &Probe::target)
      .field("weak", &Probe::weak)
      .field("lamp", &Probe::lamp)
      .field("tex", &Probe::tex)
      .field("mat", &Probe::mat)
      .field("numbers", &Probe::numbers)
      .field("nodes", &Probe::nodes)
      .field("on_done", &Probe::on_done)
      .property("doubled", &Probe::doubled)
      .editor_range("speed", 0, 100)
      .hide_in_editor("numbers")
      .method("Nudge", &Probe::Nudge)
      .method("Add", &Probe::Add);
}

void register_editor_test_types() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry& r = Registry::global();
  register_scene_types(r);
  register_ui_types(r);
  register_render_types(r);
  register_audio_types(r);
  r.add<Probe>("Probe");
  r.add<PathNode>("PathNode");
}

std::filesystem::path fixture_scene() {
  return std::filesystem::path(PILLION_TEST_DATA_DIR) / "data" / "every_field.json";
}

std::filesystem::path generated_scene() {
  return std::filesystem::path(PILLION_TEST_DATA_DIR) / "data" / "generated_layout.json";
}

// Binary mode keeps line endings as they are, which byte-for-byte comparisons need. A file that
// can't be opened reads as an empty string.
std::string read_text(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Json describe_all(const Runtime& rt, const SceneSystem& scenes) {
  Json all = Json::array();
  rt.for_each_object(
      [&](GameObject& o) {
        Json d = scenes.describe(o);
        d["name"] = o.name();
        d["tag"] = o.tag();
        d["layer"] = o.layer();
        d["active_self"] = o.active_self();
        Vec3 s = o.transform().local_scale();
        d["scale"] = Json::array({s.x, s.y, s.z});
        all.push_back(d);
      },
      true);
  return all;
}

TempDir::TempDir() {
  static std::atomic<int> n{0};
  // The process id keeps test programs running side by side apart; the counter keeps folders
  // within one process apart, ending in _0, _1 and so on.
  path = std::filesystem::temp_directory_path() /
         ("pillion_editor_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  std::filesystem::create_directories(path);
}
TempDir::~TempDir() {
  std::filesystem::remove_all(path);
}

}  // namespace engine::test
