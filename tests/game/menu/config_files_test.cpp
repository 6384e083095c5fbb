// The configuration files the game reads at start-up (assets/config): a damaged one is logged
// with its name and leaves the links off, never a wrong link or undefined behaviour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "game/menu/menu_links.h"

namespace {

namespace fs = std::filesystem;

// Writes one damaged text after another into a single temporary file, loads it with
// MenuLinks::load, and checks that the three links are 0 and that a captured log line contains the
// file's path. A final intact file must give 6, 1 and 7, so a loader that returned zeros for
// everything would not pass.
TEST(MenuLinksFile, ADamagedFileLeavesEveryLinkOffAndIsNamed) {
  const fs::path file = fs::temp_directory_path() /
                        ("pillion-menu-links-" + std::to_string(::getpid()) + ".json");
  struct Case {
    const char* label;
    const char* text;
  };
  // 4294967297 is 2^32 + 1: cut down to 32 bits it would pass as a plausible link 1, so the range
  // has to be checked before narrowing.
  const Case damaged[] = {
      {"a number far beyond an int", R"({"Link1": 6, "Link2": 1e30, "Link3": 7})"},
      {"a fraction", R"({"Link1": 6, "Link2": 2.5, "Link3": 7})"},
      {"a whole number beyond an int", R"({"Link1": 6, "Link2": 4294967297, "Link3": 7})"},
      {"a string", R"({"Link1": "6", "Link2": 1, "Link3": 7})"},
      {"a missing link", R"({"Link1": 6, "Link2": 1})"},
      {"not JSON", "{\"Link1\": 6,"},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.label);
    // The unnamed stream closes at the end of this statement, so the text is on disk before load
    // reads it.
    std::ofstream(file) << c.text;
    engine::log::clear_captured();
    game::MenuLinks links = game::MenuLinks::load(file);
    EXPECT_EQ(links.link1, 0);
    EXPECT_EQ(links.link2, 0);
    EXPECT_EQ(links.link3, 0);
    bool named = false;
    for (const std::string& line : engine::log::captured())
      named = named || line.find(file.string()) != std::string::npos;
    EXPECT_TRUE(named) << "the log does not name the file";
  }
  std::ofstream(file) << R"({"Link1": 6, "Link2": 1, "Link3": 7})";
  game::MenuLinks links = game::MenuLinks::load(file);
  EXPECT_EQ(links.link1, 6);
  EXPECT_EQ(links.link2, 1);
  EXPECT_EQ(links.link3, 7);
  fs::remove(file);
}

}  // namespace
