#pragma once
// A scenario script parsed and checked as a whole before anything runs: every command, its
// arguments, and every type and field it names. A script with any error does not run.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario/reference.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

namespace app::scenario {

struct CommandSpec;

// One line of a script, as its command's parse function read it. Each command uses the slots
// its arguments need (app/scenario/commands.cpp).
struct Command {
  const CommandSpec* spec = nullptr;
  int line = 0;
  std::string source;  // the line as written, for messages

  std::string text;      // KEY, axis or button NAME, METHOD, TEXT, LINE, PREFIX, TYPE
  long long number = 0;  // INT, INDEX, N
  bool has_number = false;
  double amount = 0;  // seconds, axis value
  bool flag = false;  // true|false, down|up
  engine::Key key = engine::Key::None;
  engine::Vec3 position;
  std::filesystem::path file;  // launch-file: the scene file
  std::optional<Reference> ref, ref2;
  std::optional<nlohmann::json> value;  // expect-field/set-field VALUE when its type is known
  std::string value_text;               // ... as written
  std::unique_ptr<Command> inner;       // until: the expectation

  bool is(std::string_view name) const;
  bool is_expectation() const;
};

struct Script {
  std::string label;  // FILE in messages
  std::vector<Command> commands;
};

struct ParseContext {
  const engine::Registry& registry;
  int scene_count = 0;
  // The script's folder, which relative scene files are read from (empty: the current one).
  std::filesystem::path script_dir = {};
};

struct ParseResult {
  Script script;
  std::vector<std::string> errors;  // "FILE:LINE: reason", in line order
};

ParseResult parse_script(std::string_view text, const std::string& label,
                         const ParseContext& context);

}  // namespace app::scenario
