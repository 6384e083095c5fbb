#pragma once
// A scenario script parsed and checked as a whole before anything runs: every command, its
// arguments, and every type and field it names. A script with any error does not run.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario/reference.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

namespace app::scenario {

enum class Op {
  PrefsClear,
  PrefsSet,
  Launch,
  Frames,
  Seconds,
  Until,
  Call,
  Click,
  KeyState,
  Tap,
  Axis,
  ButtonState,
  SetField,
  Place,
  PlaceAt,
  PauseApp,
  ResumeApp,
  Dump,
  ClearLog,
  Ads,
  // expectations
  ExpectPref,
  ExpectNoPref,
  ExpectActive,
  ExpectEnabled,
  ExpectField,
  ExpectText,
  ExpectLog,
  ExpectNoLog,
  ExpectScene,
  ExpectOpened,
  ExpectCount,
};

bool is_expectation(Op op);

struct Command {
  Op op = Op::Frames;
  int line = 0;
  std::string source;  // the line as written, for messages

  std::string text;      // KEY, axis or button NAME, METHOD, TEXT, LINE, PREFIX, TYPE
  long long number = 0;  // INT, INDEX, N
  bool has_number = false;
  double amount = 0;  // seconds, axis value
  bool flag = false;  // true|false, down|up
  engine::Key key = engine::Key::None;
  engine::Vec3 position;
  std::optional<Reference> ref, ref2;
  std::optional<nlohmann::json> value;  // expect-field/set-field VALUE when its type is known
  std::string value_text;               // ... as written
  std::unique_ptr<Command> inner;       // until: the expectation
};

struct Script {
  std::string label;  // FILE in messages
  std::vector<Command> commands;
};

struct ParseContext {
  const engine::Registry& registry;
  int scene_count = 0;
};

struct ParseResult {
  Script script;
  std::vector<std::string> errors;  // "FILE:LINE: reason", in line order
};

ParseResult parse_script(std::string_view text, const std::string& label,
                         const ParseContext& context);

}  // namespace app::scenario
