/*
 * Holds the table of commands and options, and turns the program's words into either a checked
 * command or a message with an exit status. Parsing walks the words twice: the first pass finds
 * the command, because an option's meaning depends on it, and the second matches the remaining
 * words to that command's options. Values are checked as text and stored as text; the typed
 * readers of Arguments convert them later without reporting errors, so they rely on those checks.
 * Bad input travels as a BadArgument exception to one handler at the end of the parser. Usage and
 * help are built from the same table, so a change to an entry changes parsing and help together.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>
#include <stdexcept>

#include "kits/ads_sdk/settings.h"

namespace app::cli {
namespace {

// Options several commands take, declared once.
const Option kDataDir{.name = "--data-dir", .value = "DIR",
                      .help = "the folder for saved progress, logs and screenshots (default: the "
                              "user's data folder; scenario and autopilot runs: a fresh temporary "
                              "folder)"};
// The shared constants keep name and help identical between commands, which is what shared()
// compares to list an option once in the whole help.
const Option kHeadless{.name = "--headless", .help = "run without a window or sound device",
                       .kind = Kind::Flag};
const Option kRecord{.name = "--record", .value = "REC",
                     .help = "write a recording of the run to REC, for `pillion replay` "
                             "(docs/recording.md)"};

// Without --warmup there is nothing to compare: it has no fallback, so integer() would read it as
// 0. --plays may come from its fallback: "--warmup 1000" alone is refused because 1000 is not
// below the default 1000, while 999 passes.
std::optional<std::string> warmup_leaves_plays(const Arguments& args) {
  if (!args.has("--warmup") || args.integer("--warmup") < args.integer("--plays")) return {};
  return "--warmup " + args.text("--warmup") + " leaves no play to measure: it must be less than " +
         "--plays (" + args.text("--plays") + ")";
}

std::optional<std::string> save_needs_a_script(const Arguments& args) {
  if (args.flag("--save") && !args.has("--script"))
    return "--save saves what a --script did and needs one";
  return {};
}

}  // namespace

// The table is built on the first call and never changes afterwards, so pointers to its entries,
// such as ParsedCommandLine::command and the one inside Arguments, stay valid after parsing. Its
// order is also the order of the help.
const std::vector<CommandSpec>& commands() {
  static const std::vector<CommandSpec> table = {
      {.name = "",
       .summary = "play in a window; with no display, the demo (the autopilot plays level 1 "
                  "headless)",
       .options = {{.name = "--level", .value = "N",
                    .help = "start level N straight away, as when chosen in the menu",
                    .kind = Kind::Int, .min = 1, .max = 10},
                   {.name = "--ads", .value = "SETTINGS", .help = ads_sdk::kAdSettingsHelp,
                    .kind = Kind::Ads},
                   kRecord, kHeadless, kDataDir}},
      {.name = "scenario",
       .summary = "run a scenario script headless (exit 0: all held, 1: failures, 2: a script "
                  "that cannot run)",
       .options = {{.name = "FILE", .help = "the script, or - for standard input"}, kRecord,
                   kDataDir}},
      {.name = "autopilot",
       .summary = "let the autopilot play a level (exit 0: completed, 1: failed)",
       .options = {{.name = "--level", .value = "N", .help = "the level", .kind = Kind::Int,
                    .min = 1, .max = 10, .required = true},
                   {.name = "--speed", .value = "KMH", .help = "cruising speed in km/h",
                    .kind = Kind::Number, .min = 5, .max = 120, .fallback = "40"},
                   {.name = "--follow-guide",
                    .help = "drive only by what the HUD shows: the route guide's pointer, "
                            "distance and objective, and the dashboard; no plan of its own",
                    .kind = Kind::Flag},
                   kRecord, kHeadless, kDataDir}},
      {.name = "replay",
       .summary = "play a recording again headless and print the store and the dump it ends "
                  "with (exit 0: played or the same end, 1: a different end, 2: a bad recording)",
       .options = {{.name = "REC", .help = "the recording"},
                   {.name = "--check",
                    .help = "compare the end with the one the recording kept; print the first "
                            "difference",
                    .kind = Kind::Flag}}},
      {.name = "soak",
       .summary = "play many levels in one game through the menu, watching memory, objects, "
                  "files, threads and the store (exit 0: all held, 1: a check failed)",
       .options = {{.name = "--plays", .value = "N", .help = "plays", .kind = Kind::Int,
                    .min = 1, .max = 1'000'000, .fallback = "1000"},
                   {.name = "--seed", .value = "S", .help = "the plays' random choices",
                    .kind = Kind::Seed, .fallback = "1"},
                   {.name = "--warmup", .value = "N",
                    .help = "plays before the baseline, fewer than the plays; by default a "
                            "tenth of the plays, at least 12 and at most the plays less one",
                    .kind = Kind::Int, .min = 0, .max = 1'000'000},
                   {.name = "--verbose", .help = "print a line for every play", .kind = Kind::Flag},
                   kRecord, kDataDir},
       .check = warmup_leaves_plays},
      {.name = "editor",
       .summary = "open a scene file in the level editor; with --script, run editor commands "
                  "with no window (exit 0: all ran, 1: FILE:LINE: the line that failed)",
       .options = {{.name = "SCENE", .help = "the scene file"},
                   {.name = "--script", .value = "FILE",
                    .help = "the editor commands to run, one a line (README: edits by script)"},
                   {.name = "--save", .help = "with --script: save the scene after the last line",
                    .kind = Kind::Flag},
                   kHeadless, kDataDir},
       .check = save_needs_a_script},
      {.name = "prefs get",
       .summary = "print the saved value of KEY",
       .options = {{.name = "KEY", .help = "the key"}, kDataDir}},
      {.name = "prefs set",
       .summary = "save the int INT as KEY",
       .options = {{.name = "KEY", .help = "the key"},
                   {.name = "INT", .help = "the value", .kind = Kind::Int, .min = INT32_MIN,
                    .max = INT32_MAX},
                   kDataDir}},
      {.name = "prefs list",
       .summary = "print every saved key and value",
       .options = {kDataDir}},
      {.name = "types",
       .summary = "print the registered types as JSON: fields with their kinds and enum value "
                  "names, class-wide values, handlers (the scene generators read enum names and "
                  "constants such as the level time table from it)"},
  };
  return table;
}

// --- Arguments ---

const Option& Arguments::option(std::string_view name) const {
  // A default-constructed Arguments has no spec, so any name asked of it ends in the throw below,
  // with "?" as the command.
  if (spec_)
    for (const Option& o : spec_->options)
      if (o.name == name) return o;
  throw std::logic_error("pillion " + std::string(spec_ ? spec_->name : "?") +
                         " has no option " + std::string(name));
}

// The lookup is made only for its exception, so that a misspelt name fails loudly instead of
// reading as "not given". A fallback does not count as given.
bool Arguments::has(std::string_view name) const {
  option(name);
  return values_.count(name) > 0;
}

bool Arguments::flag(std::string_view name) const {
  return has(name);
}

// An option that was not given and has no fallback yields an empty string, which the numeric
// readers below turn into 0. Use has() first where that differs from a real 0.
std::string Arguments::text(std::string_view name) const {
  const Option& o = option(name);
  auto it = values_.find(name);
  return it != values_.end() ? it->second : std::string(o.fallback);
}

// Ignores the fallback, unlike text(): an option left out gives nothing even if the table has a
// default for it.
std::optional<std::string> Arguments::optional_text(std::string_view name) const {
  if (!has(name)) return std::nullopt;
  return text(name);
}

// No error is detected here: a given value has already passed check_value. A fallback is not
// checked at all, so one written in the table must itself be valid.
long long Arguments::integer(std::string_view name) const {
  return std::strtoll(text(name).c_str(), nullptr, 10);
}

// Separate from integer() because seeds use the full unsigned 64-bit range, whose upper half does
// not fit a long long.
uint64_t Arguments::seed(std::string_view name) const {
  return std::strtoull(text(name).c_str(), nullptr, 10);
}

double Arguments::number(std::string_view name) const {
  return std::strtod(text(name).c_str(), nullptr);
}

namespace {

// Thrown for mistakes of the user and caught in parse_command_line. Mistakes in the program use
// std::logic_error, which that handler lets through.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command as messages name it after "pillion: ".
std::string who(const CommandSpec& spec) {
  return spec.name.empty() ? "pillion (play)" : std::string(spec.name);
}

std::string display_name(const CommandSpec& spec) {
  return spec.name.empty() ? "pillion" : "pillion " + std::string(spec.name);
}

// Bounds are kept as doubles for both numeric kinds. Whole ones are cast first because %g keeps
// six significant digits: 1000000 would print as 1e+06.
std::string format_bound(double v, Kind kind) {
  if (kind == Kind::Int) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A seed's limit is written out, since 18446744073709551615 has no exact double and so could not
// be held in Option::max.
std::string range_text(const Option& o) {
  if (o.kind == Kind::Seed) return "0 to 18446744073709551615";
  return format_bound(o.min, o.kind) + " to " + format_bound(o.max, o.kind);
}

// An empty text is not a number, which also makes a lone "-" fail once its sign has been removed.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Decimal only: no hexadecimal, exponent, nan or infinity, which the C readers all accept.
bool decimal_number(std::string_view s) {
  // One leading minus is allowed, but no plus. Digits may be missing before the point but not
  // after it: "-.5" passes, "5." does not, and "1.2.3" fails because the part after the first
  // point still holds a point.
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  size_t point = s.find('.');
  if (point == std::string_view::npos) return all_digits(s);
  std::string_view whole = s.substr(0, point), part = s.substr(point + 1);
  return (whole.empty() || all_digits(whole)) && all_digits(part);
}

// Throws BadArgument if the text does not suit the option, and otherwise changes nothing. Refusing
// the empty text first means the cases below can look at the first character.
void check_value(const Option& o, const std::string& v) {
  std::string name(o.name);
  if (v.empty()) throw BadArgument(name + ": the value is empty");
  switch (o.kind) {
    case Kind::Flag:
    case Kind::Text:
      return;
    case Kind::Int: {
      std::string_view digits(v);
      if (digits[0] == '-') digits.remove_prefix(1);
      long long n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The shape is tested before the conversion result so that the message fits: "12x" is not a
      // whole number, while a string of thirty nines is one but overflows from_chars and is
      // reported as out of range.
      if (!all_digits(digits))
        throw BadArgument(name + ": expected a whole number from " + range_text(o) + ", got '" +
                          v + "'");
      if (ec != std::errc() || end != v.data() + v.size() || n < o.min || n > o.max)
        throw BadArgument(name + ": " + v + " is out of range (" + range_text(o) + ")");
      return;
    }
    case Kind::Seed: {
      uint64_t n = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // No minus is stripped here, so "-1" fails the digit test. 18446744073709551616, one past
      // the limit, fails through ec instead.
      if (!all_digits(v) || ec != std::errc() || end != v.data() + v.size())
        throw BadArgument(name + ": expected a whole number from " + range_text(o) + ", got '" +
                          v + "'");
      return;
    }
    case Kind::Number: {
      if (!decimal_number(v))
        throw BadArgument(name + ": expected a decimal number from " + range_text(o) + ", got '" +
                          v + "'");
      double n = std::strtod(v.c_str(), nullptr);
      // A very long run of digits becomes infinity in strtod and is refused here by the upper
      // bound.
      if (!(n >= o.min && n <= o.max))
        throw BadArgument(name + ": " + v + " is out of range (" + range_text(o) + ")");
      return;
    }
    case Kind::Ads:
      // The parsed settings are dropped; the call is made only to have a mistake reported now,
      // under the option's name, with the parser's usual exit status.
      try {
        (void)ads_sdk::parse_ad_settings(v);
      } catch (const ads_sdk::AdSettingsError& e) {
        throw BadArgument(name + ": " + e.what());
      }
      return;
  }
}

// Whether an option of that name (in any command) takes a value: the words before the
// command's name are read before it is known.
bool takes_value(std::string_view name) {
  // The first option of that name in the table decides, so commands that share an option name must
  // agree on whether it takes a value. An unknown name counts as taking none.
  for (const CommandSpec& c : commands())
    for (const Option& o : c.options)
      if (o.name == name) return o.kind != Kind::Flag;
  return false;
}

// Lets the parser tell an option of another command ("takes no --seed") from one that no command
// has ("unknown option").
bool declared_anywhere(std::string_view name) {
  for (const CommandSpec& c : commands())
    for (const Option& o : c.options)
      if (o.name == name) return true;
  return false;
}

bool is_help(std::string_view w) {
  return w == "-h" || w == "--help";
}

// A word that is an option: --name, or -h. "-" (standard input) and "-5" are values.
bool is_option_word(std::string_view w) {
  // Also true for "--" itself, so callers test for that word first. A dash followed by a point, as
  // in "-.5", counts as an option.
  return w.starts_with("--") || (w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9'));
}

// Square brackets mark what may be left out: "pillion autopilot --level N [--speed KMH]" and so
// on.
std::string usage_line(const CommandSpec& spec) {
  std::string line = display_name(spec);
  for (const Option& o : spec.options) {
    std::string word = std::string(o.name);
    if (!o.value.empty()) word += " " + std::string(o.value);
    line += " " + (o.positional() || o.required ? word : "[" + word + "]");
  }
  return line;
}

std::string usage(const std::vector<const CommandSpec*>& specs) {
  std::string text;
  for (const CommandSpec* s : specs)
    text += (text.empty() ? "usage: " : "       ") + usage_line(*s) + "\n";
  return text;
}

std::vector<const CommandSpec*> all_commands() {
  std::vector<const CommandSpec*> specs;
  for (const CommandSpec& c : commands()) specs.push_back(&c);
  return specs;
}

// Words of `text` after `indent`, wrapped to the width.
std::string wrap(const std::string& first, std::string_view text, size_t indent) {
  // Width is counted in bytes, and a single word longer than a line is not split.
  constexpr size_t kWidth = 100;
  std::string out = first, line_indent(indent, ' ');
  // The text starts beside `first` only if at least one column is left between them. "  --data-dir
  // DIR" has 16 characters and is padded to 22; a first part of 22 or more gets a line of its own.
  if (out.size() < indent)
    out.resize(indent, ' ');
  else
    out += "\n" + line_indent;
  size_t column = indent;
  size_t pos = 0;
  bool first_word = true;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    // The 1 is the space before the word. At column 95 a four-letter word fills the line to
    // exactly 100 and stays; a five-letter one moves down, without a leading space.
    if (!first_word && column + 1 + word.size() > kWidth) {
      out += "\n" + line_indent;
      column = indent;
    } else if (!first_word) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first_word = false;
  }
  return out + "\n";
}

// Adds the limits and default from the table, so help texts need not repeat them: --speed of
// autopilot gives "cruising speed in km/h (5 to 120; default 40)".
std::string option_help(const Option& o) {
  std::string help(o.help);
  std::vector<std::string> notes;
  if (o.kind == Kind::Int || o.kind == Kind::Number) notes.push_back(range_text(o));
  if (!o.fallback.empty()) notes.push_back("default " + std::string(o.fallback));
  if (o.required && !o.positional()) notes.push_back("required");
  std::string joined;
  for (const std::string& n : notes) joined += (joined.empty() ? "" : "; ") + n;
  return joined.empty() ? help : help + " (" + joined + ")";
}

// An option that several commands declare alike (--data-dir): the whole help explains it once.
bool shared(const Option& o) {
  // Positional arguments stay with their command even where they match, as KEY does in "prefs get"
  // and "prefs set". The count includes `o` itself, hence more than 1. --level is not shared,
  // because its help differs between commands.
  if (o.positional()) return false;
  int n = 0;
  for (const CommandSpec& c : commands())
    for (const Option& other : c.options) n += other.name == o.name && other.help == o.help;
  return n > 1;
}

std::string option_line(const Option& o) {
  std::string word = "  " + std::string(o.name);
  if (!o.value.empty()) word += " " + std::string(o.value);
  return wrap(word, option_help(o), 22);
}

// The whole help passes false and lists the shared options once at its end; a command's own help
// passes true, to be complete by itself.
std::string command_help(const CommandSpec& spec, bool with_shared) {
  std::string text = wrap(display_name(spec), spec.summary, 22);
  for (const Option& o : spec.options)
    if (with_shared || !shared(o)) text += option_line(o);
  return text;
}

std::string help_for(const std::vector<const CommandSpec*>& specs) {
  std::string text = usage(specs) + "\n";
  for (const CommandSpec* s : specs) text += command_help(*s, true);
  return text;
}

// Only the exact name matches, and the empty name finds the play command. Returns null if there is
// none.
const CommandSpec* find_spec(std::string_view name) {
  for (const CommandSpec& c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

// The commands whose name starts with this word ("prefs": get, set and list).
std::vector<const CommandSpec*> group(std::string_view word) {
  // The added space keeps partial words out: "prefs" matches "prefs get", but "pre" matches
  // nothing.
  std::vector<const CommandSpec*> specs;
  for (const CommandSpec& c : commands())
    if (c.name.starts_with(std::string(word) + " ")) specs.push_back(&c);
  return specs;
}

}  // namespace

std::string help_text() {
  std::string text = "Pillion: a bike-taxi driving game.\n\n" + usage(all_commands()) + "\n";
  for (const CommandSpec& c : commands()) text += command_help(c, false);
  text += "\noptions of several commands:\n";
  // A shared option turns up again under each command that takes it; the set lets only its first
  // appearance through.
  std::set<std::string_view> listed;
  for (const CommandSpec& c : commands())
    for (const Option& o : c.options)
      if (shared(o) && listed.insert(o.name).second) text += option_line(o);
  return text + "\nEach command's own help: pillion COMMAND --help\n";
}

// On success `command` and `args` are set and exit_status is empty; otherwise exit_status is set
// and `command` stays null, so callers must look at exit_status first.
ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  ParsedCommandLine parsed;
  // Skips the program's name, and gives an empty list when argc is 0.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const CommandSpec* spec = nullptr;
  // The usage that an error prints. It narrows from all commands to a group or a single command as
  // soon as that is known, so it must be updated before anything that can throw.
  std::vector<const CommandSpec*> usage_of = all_commands();
  std::set<size_t> command_words;
  bool help = false;
  // Help is looked for ahead of the real parsing, so "pillion soak --plays x --help" prints help
  // instead of complaining about x. An unknown command is still an error, because it throws before
  // help is printed.
  for (const std::string& w : words) {
    if (w == "--") break;
    help = help || is_help(w);
  }
  try {
    // The command: the first word that is neither an option nor an option's value.
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w == "--") break;
      if (is_option_word(w)) {
        // Steps over the value too, or the 3 in "--level 3 autopilot" would be taken for the
        // command.
        if (w.find('=') == std::string::npos && takes_value(w)) ++i;
        continue;
      }
      // A two-word name ("prefs set") may have options between its words.
      size_t second = i + 1;
      while (second < words.size() && is_option_word(words[second]) && words[second] != "--") {
        if (words[second].find('=') == std::string::npos && takes_value(words[second])) ++second;
        ++second;
      }
      // The two-word name is tried first. For "prefs --data-dir D set" the loop above moves
      // `second` from 1 to 3, and words 0 and 3 are remembered so that the second pass leaves them
      // out.
      if (second < words.size() && (spec = find_spec(w + " " + words[second]))) {
        // The empty-word test matters because the play command's name is empty: an argument of ""
        // would otherwise select it.
        command_words = {i, second};
      } else if (!w.empty() && (spec = find_spec(w))) {
        command_words = {i};
      } else if (auto g = group(w); !g.empty()) {
        usage_of = g;
        // `spec` is still null here, and the smaller usage_of is what tells the help code below
        // that a group was asked for.
        if (help) break;
        std::string names;
        for (const CommandSpec* s : g)
          names += (names.empty() ? "" : ", ") + std::string(s->name.substr(w.size() + 1));
        throw BadArgument(w + " needs one of: " + names);
      } else {
        throw BadArgument("unknown command '" + w + "'");
      }
      // Only the first such word can name the command; later ones are its arguments.
      break;
    }
    if (help) {
      if (spec)
        out << help_for({spec});
      else if (usage_of.size() != commands().size())
        out << help_for(usage_of);  // a group: pillion prefs --help
      else
        out << help_text();
      parsed.exit_status = 0;
      return parsed;
    }
    // No command word at all means play, so "pillion --level 3" needs no name.
    if (!spec) spec = find_spec("");
    usage_of = {spec};
    Arguments args(*spec);
    std::vector<const Option*> positionals;
    for (const Option& o : spec->options)
      if (o.positional()) positionals.push_back(&o);
    size_t next_positional = 0;
    bool only_positional = false;
    for (size_t i = 0; i < words.size(); ++i) {
      if (command_words.count(i)) continue;
      const std::string& w = words[i];
      // Only the first "--" is a separator; a later one is an ordinary argument.
      if (!only_positional && w == "--") {
        only_positional = true;
        continue;
      }
      if (!only_positional && is_option_word(w)) {
        size_t eq = w.find('=');
        // Without "=", eq is npos and the whole word is the name. Only the first "=" splits, so a
        // value may contain more of them.
        std::string name = w.substr(0, eq);
        const Option* o = nullptr;
        for (const Option& candidate : spec->options)
          if (candidate.name == name && !candidate.positional()) o = &candidate;
        if (!o) {
          if (declared_anywhere(name)) throw BadArgument(who(*spec) + " takes no " + name);
          throw BadArgument("unknown option " + name);
        }
        // has() would throw std::logic_error for an undeclared name, so this must follow the
        // search for the option.
        if (args.has(name)) throw BadArgument(name + " given twice");
        if (o->kind == Kind::Flag) {
          if (eq != std::string::npos) throw BadArgument(name + " takes no value");
          args.set(name, "true");
          continue;
        }
        std::string value;
        if (eq != std::string::npos) {
          value = w.substr(eq + 1);
        } else {
          // A following word that starts with "--" is taken as a sign that the value was
          // forgotten, while "-" and "-5" are accepted. Such a value can still be given as
          // --name=--value.
          if (i + 1 >= words.size() || words[i + 1].starts_with("--"))
            throw BadArgument(name + ": expected " + std::string(o->value));
          value = words[++i];
        }
        check_value(*o, value);
        args.set(name, value);
        continue;
      }
      if (next_positional >= positionals.size())
        throw BadArgument(who(*spec) + " takes no argument '" + w + "'");
      check_value(*positionals[next_positional], w);
      args.set(positionals[next_positional]->name, w);
      ++next_positional;
    }
    // Runs after all words are read, since options and arguments may come in either order. A
    // fallback does not satisfy a required option.
    for (const Option& o : spec->options)
      if ((o.positional() || o.required) && !args.has(o.name))
        throw BadArgument(who(*spec) + " needs " + std::string(o.name) +
                          (o.value.empty() ? "" : " " + std::string(o.value)));
    // Comes last, so the check may convert values knowing that each given one passed its own test.
    if (spec->check)
      if (auto reason = spec->check(args)) throw BadArgument(*reason);
    parsed.command = spec;
    parsed.args = std::move(args);
    return parsed;
  } catch (const BadArgument& e) {
    // Only BadArgument is handled; other exceptions leave the function.
    err << "pillion: " << e.what() << "\n" << usage(usage_of);
    err.flush();
    parsed.exit_status = 2;
    return parsed;
  }
}

}  // namespace app::cli
