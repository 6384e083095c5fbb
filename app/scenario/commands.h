#pragma once
// The scenario commands, one descriptor each (the table is in commands.cpp): its name, its
// arguments as usage messages show them, when it may appear, how its line is read and what it
// does. The parser and the runner only look commands up here, so a new command is one entry in
// the table and its functions, in commands.cpp alone.
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario/script.h"

namespace app::scenario {

class Runner;

// What an expectation found: whether it holds, and the two sides for the failure message
// `expected …, got …`.
struct Check {
  bool ok = false;
  std::string expected, got;
};

using Args = std::vector<std::string>;  // the command's name, then its arguments

enum class When {
  AfterLaunch,  // most commands: the game must be running
  AnyTime,      // before or after launch (the store's commands)
  Launches,     // starts the app; once a script, and before every AfterLaunch command
};

struct CommandSpec {
  std::string_view name = {};
  // The arguments as "usage: NAME ARGS" shows them. Each blank-separated word is one argument
  // and one in [brackets] may be left out; the parser checks their number from this, except
  // when the text offers alternatives (" | ") or a word ends in "...", where `parse` does.
  std::string_view args = {};
  When when = When::AfterLaunch;
  // Why a recording could not replay the command, for one it cannot (scenario --record then
  // refuses the script); empty for the rest.
  std::string_view not_recordable = {};
  // Reads the arguments into `c` and checks what can be checked before the run (the types and
  // fields named, the ranges); throws ScriptError with the reason.
  void (*parse)(Command& c, const Args& args, const ParseContext& context) = nullptr;
  // A command has `run`; an expectation (`expect-…`, also usable in `until`) has `check`.
  void (*run)(Runner& runner, const Command& c) = nullptr;
  Check (*check)(Runner& runner, const Command& c) = nullptr;
  // Checks that need the game's files (a scene file), made before any line of the script
  // runs; a failure is reported with Runner::cannot_run.
  void (*prepare)(Runner& runner, const Command& c) = nullptr;
};

// An expectation as `until` gives it: its line without the keyword's `expect-` (parse_script's
// reader, for the `until` command).
Command parse_expectation(const Args& args, const ParseContext& context);

// The command of that name, or null.
const CommandSpec* find_command(std::string_view name);
// Every command, in the order of the script contract.
const std::vector<CommandSpec>& commands();

}  // namespace app::scenario
