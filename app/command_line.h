#pragma once
// The pillion command line as one table (command_line.cpp): each command with its summary and
// its options, declared once; the parser, the usage and the help are made from the table.
// Parsing opens nothing and touches no folder, so it can be tested (and fuzzed) on its own;
// main() looks up the command's run function (app/main.cpp) and calls it with the arguments.
//
// Words: the command's name (one or two words) anywhere before its first positional argument,
// options as `--name VALUE` or `--name=VALUE` before or after it, `--` before positional
// arguments that start with a dash, `-h`/`--help` for help. Every value is checked against its
// option's kind and range before anything runs; a bad one is refused with exit status 2, the
// option's name, what it allows, and the command's usage.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::cli {

enum class Kind {
  Flag,     // no value
  Text,     // any text but an empty one
  Int,      // a decimal whole number from min to max
  Seed,     // a decimal whole number from 0 to 18446744073709551615
  Number,   // a decimal number (digits, a point, digits) from min to max
  Ads,      // ad settings (kits/ads_sdk/settings.h)
};

struct Option {
  std::string_view name = {};   // "--speed"; a positional argument has a name in capitals ("FILE")
  std::string_view value = {};  // the value's name in the usage ("KMH"); empty for a flag
  std::string_view help = {};
  Kind kind = Kind::Text;
  double min = 0, max = 0;        // Int and Number
  std::string_view fallback = {};  // the value when the option is not given, as written
  bool required = false;           // positional arguments always are

  bool positional() const { return !name.starts_with("-"); }
};

struct CommandSpec;

// The arguments of one command line, checked: the values given, by option name.
class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(const CommandSpec& spec) : spec_(&spec) {}
  bool has(std::string_view name) const;  // given on the command line
  bool flag(std::string_view name) const;
  // The value given, or the option's fallback. Asking for an option the command does not
  // declare is a mistake in the program (std::logic_error).
  std::string text(std::string_view name) const;
  long long integer(std::string_view name) const;
  uint64_t seed(std::string_view name) const;
  double number(std::string_view name) const;
  std::optional<std::string> optional_text(std::string_view name) const;

  void set(std::string_view name, std::string value) { values_[std::string(name)] = std::move(value); }

 private:
  const Option& option(std::string_view name) const;
  const CommandSpec* spec_ = nullptr;
  std::map<std::string, std::string, std::less<>> values_;
};

struct CommandSpec {
  std::string_view name = {};  // "scenario", "prefs set"; "" for pillion alone (play)
  std::string_view summary = {};
  std::vector<Option> options = {};  // positional arguments in their order
  // A check across options, run after each value passed its own; returns the reason the
  // combination is refused, or nothing.
  std::optional<std::string> (*check)(const Arguments& args) = nullptr;
};

// Every command, in the order the usage lists them.
const std::vector<CommandSpec>& commands();

struct ParsedCommandLine {
  const CommandSpec* command = nullptr;
  Arguments args;
  // Set when the program should end at once with this status: help was asked for (printed to
  // `out`, 0), or an argument was bad (the reason and the usage were printed to `err`, 2).
  std::optional<int> exit_status;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);

// `pillion --help`: the usage of every command, then each command with its options. The
// README's command list is this text.
std::string help_text();

}  // namespace app::cli
