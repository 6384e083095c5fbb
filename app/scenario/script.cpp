/*
 * Turns the text of a scenario script into a list of checked commands without running any of them.
 * parse_script walks the text line by line, splits each line with tokenize and hands the arguments
 * to parse_command, which looks up the spec, checks the argument count and lets the spec's own
 * parse function fill the Command. Problems with a line's content travel up as ScriptError and
 * become one message per line, so a single pass reports errors from many lines.
 */
#include "app/scenario/script.h"

#include "app/scenario/commands.h"
#include "app/scenario/tokenizer.h"

namespace app::scenario {
namespace {

// The number of arguments against the command's argument text, unless it offers alternatives
// or a list, which its parse function checks.
void check_argument_count(const CommandSpec& spec, const Args& a) {
  if (spec.args.find(" | ") != std::string_view::npos ||
      spec.args.find("...") != std::string_view::npos)
    return;
  size_t min = 0, max = 0;
  size_t pos = 0;
  while (pos < spec.args.size()) {
    size_t end = spec.args.find(' ', pos);
    if (end == std::string_view::npos) end = spec.args.size();
    if (end > pos) {
      ++max;
      // A word that starts with '[' is optional and raises only the maximum: "A [B]" gives min 1
      // and max 2. Words are split at spaces, so an optional argument must be one word here.
      if (spec.args[pos] != '[') ++min;
    }
    pos = end + 1;
  }
  // a[0] is the command's own name, so it is not counted.
  size_t n = a.size() - 1;
  if (n < min || n > max) {
    std::string usage(spec.name);
    if (!spec.args.empty()) usage += " " + std::string(spec.args);
    throw ScriptError("usage: " + usage);
  }
}

Command parse_command(const Args& a, const ParseContext& ctx) {
  const CommandSpec* spec = find_command(a[0]);
  if (!spec) throw ScriptError("unknown command '" + a[0] + "'");
  check_argument_count(*spec, a);
  Command c;
  c.spec = spec;
  if (spec->parse) spec->parse(c, a, ctx);
  return c;
}

// "prefs-set, prefs-clear": the commands a script may give before it launches the app.
std::string before_launch_commands() {
  std::string names;
  for (const CommandSpec& s : commands())
    if (s.when == When::AnyTime) names += (names.empty() ? "" : ", ") + std::string(s.name);
  return names;
}

}  // namespace

bool Command::is(std::string_view name) const {
  return spec && spec->name == name;
}

bool Command::is_expectation() const {
  return spec && spec->check;
}

// Reads an expectation given to `until` (its line without the keyword's `expect-`).
Command parse_expectation(const Args& a, const ParseContext& ctx) {
  Args inner = a;
  // "scene" becomes "expect-scene", so the inner command passes the same lookup and argument
  // checks as one on its own line.
  inner[0] = "expect-" + inner[0];
  const CommandSpec* spec = find_command(inner[0]);
  if (!spec || !spec->check)
    throw ScriptError("until needs an expectation (scene, field, active, ...), got '" + a[0] +
                      "'");
  return parse_command(inner, ctx);
}

ParseResult parse_script(std::string_view text, const std::string& label,
                         const ParseContext& context) {
  ParseResult result;
  result.script.label = label;
  bool launched = false;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  int line_no = 0;
  size_t pos = 0;
  // With <=, empty text or text after a final newline still gives one empty line, skipped below;
  // pos then becomes size + 1 and the loop ends.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank as the tokenizer sees it: spaces, tabs and stray carriage returns.
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    auto fail = [&](const std::string& reason) {
      result.errors.push_back(label + ":" + std::to_string(line_no) + ": " + reason);
    };
    // The whole line is passed, not the part from first, so error columns match the file.
    Tokens tokens = tokenize(line);
    if (!tokens.error.empty()) {
      fail(tokens.error);
      continue;
    }
    if (tokens.args.empty()) continue;
    try {
      Command c = parse_command(tokens.args, context);
      c.line = line_no;
      c.source = std::string(line.substr(first));
      if (c.spec->when == When::Launches) {
        if (launched) throw ScriptError("the app is launched once per script");
        // Reached only when the launch line parsed; after a bad one, later commands that need a
        // launch are reported too.
        launched = true;
      } else if (!launched && c.spec->when == When::AfterLaunch) {
        throw ScriptError("'" + tokens.args[0] + "' before launch (before launch only " +
                          before_launch_commands() + " and comments may appear)");
      }
      result.script.commands.push_back(std::move(c));
    } catch (const ScriptError& e) {
      fail(e.what());
    }
  }
  return result;
}

}  // namespace app::scenario
