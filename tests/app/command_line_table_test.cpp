// The command-line table and its parser: what the table must hold for the parser to read words
// before the command's name, and the same arguments read from either side of it. The values
// refused are tested end to end, with the program's output, in command_line_test.cmake.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace app::cli {
namespace {

ParsedCommandLine parse(std::vector<const char*> words, std::string* err_text = nullptr) {
  words.insert(words.begin(), "pillion");
  std::ostringstream out, err;
  ParsedCommandLine p = parse_command_line(static_cast<int>(words.size()), words.data(), out, err);
  if (err_text) *err_text = err.str();
  return p;
}

TEST(CommandLineTable, OptionsOfOneNameAreAlike) {
  // Words before the command are read before the command is known, by the option's name.
  std::map<std::string_view, Kind> kinds;
  for (const CommandSpec& c : commands()) {
    std::set<std::string_view> names;
    for (const Option& o : c.options) {
      EXPECT_TRUE(names.insert(o.name).second) << c.name << " declares " << o.name << " twice";
      EXPECT_FALSE(o.help.empty()) << c.name << " " << o.name;
      auto [it, added] = kinds.emplace(o.name, o.kind);
      if (!o.positional())
        EXPECT_EQ(it->second == Kind::Flag, o.kind == Kind::Flag) << o.name << " in " << c.name;
      EXPECT_EQ(o.positional(), o.value.empty() && o.kind != Kind::Flag) << o.name;
    }
  }
}

TEST(CommandLineTable, OptionsReadTheSameBeforeAndAfterTheCommand) {
  for (auto words : std::vector<std::vector<const char*>>{
           {"--data-dir", "d", "prefs", "set", "K", "-1"},
           {"prefs", "--data-dir=d", "set", "K", "-1"},
           {"prefs", "set", "K", "--data-dir", "d", "-1"},
           {"prefs", "set", "--", "K", "-1", "--data-dir", "d"}}) {
    std::string err;
    ParsedCommandLine p = parse(words, &err);
    if (words[2] == std::string("--")) {  // after --, every word is an argument
      EXPECT_EQ(p.exit_status, 2);
      continue;
    }
    ASSERT_FALSE(p.exit_status) << err;
    EXPECT_EQ(p.command->name, "prefs set");
    EXPECT_EQ(p.args.text("KEY"), "K");
    EXPECT_EQ(p.args.integer("INT"), -1);
    EXPECT_EQ(p.args.text("--data-dir"), "d");
  }
}

TEST(CommandLineTable, FallbacksAndTheLimitsOfEachKind) {
  ParsedCommandLine p = parse({"soak"});
  ASSERT_FALSE(p.exit_status);
  EXPECT_EQ(p.args.integer("--plays"), 1000);
  EXPECT_EQ(p.args.seed("--seed"), 1u);
  EXPECT_FALSE(p.args.has("--warmup"));
  p = parse({"soak", "--seed", "18446744073709551615", "--plays", "13", "--warmup", "12"});
  ASSERT_FALSE(p.exit_status);
  EXPECT_EQ(p.args.seed("--seed"), 18446744073709551615u);
  p = parse({"autopilot", "--level", "10", "--speed=.5e0"});
  EXPECT_EQ(p.exit_status, 2);
  p = parse({"autopilot", "--level", "10", "--speed", "120.0"});
  ASSERT_FALSE(p.exit_status);
  EXPECT_DOUBLE_EQ(p.args.number("--speed"), 120.0);
  p = parse({"autopilot", "--level", "1"});
  EXPECT_DOUBLE_EQ(p.args.number("--speed"), 40.0);
  // A program that asks for an option its command does not declare is wrong, not the user.
  EXPECT_THROW(p.args.text("--plays"), std::logic_error);
}

TEST(CommandLineTable, HelpIsTheWholeTable) {
  std::string help = help_text();
  for (const CommandSpec& c : commands()) {
    EXPECT_NE(help.find("pillion " + std::string(c.name)), std::string::npos) << c.name;
    for (const Option& o : c.options)
      EXPECT_NE(help.find(std::string(o.name)), std::string::npos) << o.name;
  }
  std::ostringstream out, err;
  const char* argv[] = {"pillion", "--help"};
  ParsedCommandLine p = parse_command_line(2, argv, out, err);
  EXPECT_EQ(p.exit_status, 0);
  EXPECT_EQ(out.str(), help);
}

}  // namespace
}  // namespace app::cli
