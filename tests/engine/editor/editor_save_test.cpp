// The editor's save on a disk that fails: the status line and the log say "Not saved: <reason>",
// never "Saved", and the scene file stays as it was.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "engine/core/log.h"
#include "engine/editor/editor.h"
#include "tests/support/write_faults.h"

namespace engine::test {
namespace {

TEST(EditorSave, AFailedWriteIsNotSavedAndKeepsTheSceneFile) {
  register_editor_test_types();
  TempDir tmp;
  const std::filesystem::path file = tmp.path / "s.json";
  std::filesystem::copy_file(fixture_scene(), file);
  const std::string before = test_support::file_bytes(file);
  Runtime rt;
  SceneSystem scenes{rt, {}};
  Editor ed{rt, scenes, file, nullptr};
  ed.open();
  for (test_support::WriteFault fault : test_support::all_write_faults()) {
    SCOPED_TRACE(test_support::fault_name(fault));
    log::clear_captured();
    {
      test_support::InjectedWriteFault inject(fault);
      EXPECT_FALSE(ed.save());
    }
    EXPECT_EQ(ed.status().rfind("Not saved: ", 0), 0u) << ed.status();
    EXPECT_NE(ed.status().find(test_support::fault_reason(fault)), std::string::npos);
    ASSERT_FALSE(log::captured().empty());
    EXPECT_EQ(log::captured().back(), ed.status());
    EXPECT_EQ(test_support::file_bytes(file), before);
    EXPECT_EQ(test_support::files_in(tmp.path), std::vector<std::string>{"s.json"});
  }
  EXPECT_TRUE(ed.save());
  EXPECT_EQ(ed.status(), "Saved " + file.string());
}

}  // namespace
}  // namespace engine::test
