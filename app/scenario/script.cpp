/*
 * Turns script text into a list of checked commands, so that mistakes visible without a running
 * game are reported before anything starts. parse_script cuts the text into lines, tokenizes each
 * and passes the words to parse_command, which picks the operation by name and checks argument
 * counts, ranges, references and values against the registry. The helpers reject a line by
 * throwing ScriptError; parse_script catches it per line and goes on, so one pass collects the
 * errors of many lines. Lines that parsed stay in the result even when others failed, so a caller
 * has to look at `errors` before running it.
 */
#include "app/scenario/script.h"

#include <climits>
#include <map>

#include "app/scenario/tokenizer.h"
#include "app/scenario/values.h"

namespace app::scenario {
namespace {

using Args = std::vector<std::string>;

// Built once, on the first call. PlaceAt has no name of its own here: `place` switches to it when
// its arguments have the `at` form.
const std::map<std::string, Op, std::less<>>& command_names() {
  static const std::map<std::string, Op, std::less<>> names = {
      {"prefs-clear", Op::PrefsClear},
      {"prefs-set", Op::PrefsSet},
      {"launch", Op::Launch},
      {"frames", Op::Frames},
      {"seconds", Op::Seconds},
      {"until", Op::Until},
      {"call", Op::Call},
      {"click", Op::Click},
      {"key", Op::KeyState},
      {"tap", Op::Tap},
      {"axis", Op::Axis},
      {"button", Op::ButtonState},
      {"set-field", Op::SetField},
      {"place", Op::Place},
      {"pause-app", Op::PauseApp},
      {"resume-app", Op::ResumeApp},
      {"dump", Op::Dump},
      {"clear-log", Op::ClearLog},
      {"ads", Op::Ads},
      {"expect-pref", Op::ExpectPref},
      {"expect-no-pref", Op::ExpectNoPref},
      {"expect-active", Op::ExpectActive},
      {"expect-enabled", Op::ExpectEnabled},
      {"expect-field", Op::ExpectField},
      {"expect-text", Op::ExpectText},
      {"expect-log", Op::ExpectLog},
      {"expect-no-log", Op::ExpectNoLog},
      {"expect-scene", Op::ExpectScene},
      {"expect-opened", Op::ExpectOpened},
      {"expect-count", Op::ExpectCount},
  };
  return names;
}

// The command name in a[0] is not counted, so `min` and `max` are numbers of arguments. `a` must
// not be empty, or the subtraction wraps around; parse_script skips lines without tokens for that
// reason.
void need(const Args& a, size_t min, size_t max, const char* usage) {
  size_t n = a.size() - 1;
  if (n < min || n > max) throw ScriptError(std::string("usage: ") + usage);
}

// Both bounds are inclusive. `what` has to begin with an article and a space, because the range
// message cuts off its first word: with three scenes, `launch 7` gives "scene index 7 is out of
// range (0...2)".
long long int_arg(const std::string& text, long long min, long long max, const char* what) {
  long long v = 0;
  if (!parse_int(text, v))
    throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
  if (v < min || v > max) {
    std::string name = what;  // "a scene index" -> "scene index"
    name = name.substr(name.find(' ') + 1);
    throw ScriptError(name + " " + text + " is out of range (" + std::to_string(min) + "..." +
                      std::to_string(max) + ")");
  }
  return v;
}

// Checks only that the text is a number; a command with a limited range tests it afterwards, as
// `seconds` and `until` do.
double float_arg(const std::string& text, const char* what) {
  double v = 0;
  if (!parse_float(text, v))
    throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
  return v;
}

bool bool_arg(const std::string& text, const char* yes, const char* no) {
  if (text == yes) return true;
  if (text == no) return false;
  throw ScriptError(std::string("expected ") + yes + " or " + no + ", got '" + text + "'");
}

engine::Key key_arg(const std::string& text) {
  auto k = engine::key_from_name(text);
  // A name that maps to Key::None is refused just like an unknown one, so a parsed key command
  // always holds a real key.
  if (!k || *k == engine::Key::None)
    throw ScriptError("unknown key '" + text +
                      "' (keys: Escape, Space, Return, Left, Right, Up, Down, A-Z, 0-9)");
  return *k;
}

// The fallback check for `call` when the target's type is not known while parsing. It catches a
// method name that no type has, but not a method that belongs to some other type.
bool any_type_has_method(const engine::Registry& registry, std::string_view method) {
  for (const engine::TypeInfo* t : registry.types())
    if (t->find_method(method)) return true;
  return false;
}

// The type a reference names when it is a plain TYPE or TYPE@NAME.
const engine::TypeInfo* direct_type(const Reference& r, const engine::Registry& registry) {
  // Any steps lead on from the named type to something else, so its method table would be the
  // wrong one to check against. The result is also null when the registry does not know the type.
  bool direct =
      (r.kind == Reference::Kind::Component || r.kind == Reference::Kind::Named) && r.steps.empty();
  return direct ? registry.find(r.type) : nullptr;
}

Reference field_ref(const std::string& text, const engine::Registry& registry) {
  Reference r = parse_reference(text, registry);
  if (r.ends_in_field()) return r;
  // A path keeps a '.' that starts no known field as part of an object name.
  size_t dot =
      r.kind == Reference::Kind::Path ? text.find('.', text.rfind('/')) : std::string::npos;
  // The search starts at the last slash, so a dot in a parent object's name is not mistaken for a
  // field. For `/Vehicles/Bike1.sped` the dot follows `Bike1` and the message names `sped`.
  if (dot != std::string::npos)
    throw ScriptError("unknown field '" + text.substr(dot + 1) + "' (no type has it)");
  throw ScriptError("'" + text + "' names no field (expected REF.FIELD or TYPE::FIELD)");
}

// VALUE checked against the field's type when the registry tells it; otherwise at run time.
void field_value(Command& c, const ParseContext& ctx, bool assigning) {
  c.value_text = c.text;
  auto type = static_value_type(*c.ref, ctx.registry);
  if (!type) return;
  // Tests whether the type name starts with "list<". Only assignment is refused; `expect-field`
  // may compare a whole list.
  if (assigning && type->rfind("list<", 0) == 0)
    throw ScriptError("set-field assigns single values, and " + c.ref->text + " is a " + *type);
  const Reference& r = *c.ref;
  const engine::FieldInfo* field = known_field(r, ctx.registry);
  try {
    c.value = value_from_text(*type, c.value_text);
    // An enum value's name is checked against the names its enum registers.
    if (field && field->enum_values && !c.value->is_array())
      engine::load_enum(*c.value, *field->enum_values);
  } catch (const std::runtime_error& e) {  // ScriptError, FieldError
    // Rewrapped because parse_script catches only ScriptError; another exception type would leave
    // the parser altogether instead of marking this one line.
    throw ScriptError("bad value for " + c.ref->text + " (" + *type + "): " + e.what());
  }
  // Applies only when the reference stops at the class-wide value itself. With further steps the
  // assignment lands on something reached through it, and the check on `field` below covers that.
  if (assigning && r.kind == Reference::Kind::Static && r.steps.empty() &&
      ctx.registry.find(r.type)->find_static(r.static_name)->read_only)
    throw ScriptError("set-field cannot change " + r.text + ": it is read-only");
  if (assigning && field && field->read_only)
    throw ScriptError("set-field cannot change " + r.text + ": it is read-only");
  // The registry assigns class-wide values without a scene to look objects up in.
  if (assigning && r.kind == Reference::Kind::Static && r.steps.empty() && !c.value->is_null() &&
      ctx.registry.find(r.type)->find_static(r.static_name)->target)
    throw ScriptError("set-field sets the class-wide reference " + r.text + " only to null");
}

// Throws ScriptError for a bad line. The returned command has no line number or source text yet;
// parse_script adds them to the command of the line, not to the inner one of an `until`.
Command parse_command(const Args& a, const ParseContext& ctx) {
  auto it = command_names().find(a[0]);
  if (it == command_names().end()) throw ScriptError("unknown command '" + a[0] + "'");
  Command c;
  c.op = it->second;
  const engine::Registry& reg = ctx.registry;
  switch (c.op) {
    case Op::PrefsClear:
    case Op::PauseApp:
    case Op::ResumeApp:
    case Op::ClearLog:
      need(a, 0, 0, a[0].c_str());
      break;
    case Op::Ads:
      need(a, 2, 2, "ads NETWORK fill|nofill");
      if (a[1] != "primary" && a[1] != "video")
        throw ScriptError("unknown ad network '" + a[1] + "' (networks: primary, video)");
      c.text = a[1];
      c.flag = bool_arg(a[2], "fill", "nofill");
      break;
    case Op::PrefsSet:
      need(a, 2, 2, "prefs-set KEY INT");
      c.text = a[1];
      c.number = int_arg(a[2], INT32_MIN, INT32_MAX, "an int");
      break;
    case Op::Launch:
      need(a, 0, 1, "launch [INDEX]");
      // Must come before the index is read: with no scenes the allowed range would be 0...-1, and
      // a bare `launch` would pick scene 0, which does not exist.
      if (ctx.scene_count <= 0) throw ScriptError("the build list holds no scene to launch");
      c.number = a.size() > 1 ? int_arg(a[1], 0, ctx.scene_count - 1, "a scene index") : 0;
      break;
    case Op::Frames:
      need(a, 1, 1, "frames N");
      c.number = int_arg(a[1], 0, 100'000'000, "a frame count");
      break;
    case Op::Seconds:
      need(a, 1, 1, "seconds S");
      c.amount = float_arg(a[1], "seconds");
      if (c.amount < 0 || c.amount > 1e6) throw ScriptError("seconds out of range: " + a[1]);
      break;
    case Op::Until: {
      // Four words are the least that can work: `until`, an expectation, `within` and the time.
      // The size test comes first because a[a.size() - 2] needs at least two words.
      if (a.size() < 4 || a[a.size() - 2] != "within")
        throw ScriptError("usage: until EXPECTATION within S (e.g. until scene 1 within 5)");
      c.amount = float_arg(a.back(), "seconds");
      if (c.amount < 0 || c.amount > 1e6) throw ScriptError("seconds out of range: " + a.back());
      // Drops `until` at the front and `within S` at the back. `until scene 1 within 5` leaves
      // `scene 1`, which becomes `expect-scene 1` and then goes through the same checks as a line
      // of its own.
      Args inner(a.begin() + 1, a.end() - 2);
      inner[0] = "expect-" + inner[0];
      // count() guards at(), which throws std::out_of_range for a missing name, and that is no
      // ScriptError. A nested `until` turns into `expect-until`, which is not a command, so the
      // recursion goes one level deep.
      if (!command_names().count(inner[0]) || !is_expectation(command_names().at(inner[0])))
        throw ScriptError("until needs an expectation (scene, field, active, ...), got '" + a[1] +
                          "'");
      c.inner = std::make_unique<Command>(parse_command(inner, ctx));
      break;
    }
    case Op::Call: {
      need(a, 1, 2, "call REF.METHOD [INT]");
      // The last dot separates the method, so dots inside the reference stay with it:
      // `G_manager.Player.Reset` splits into `G_manager.Player` and `Reset`. A dot at either end
      // would leave one half empty and is refused.
      size_t dot = a[1].rfind('.');
      if (dot == std::string::npos || dot + 1 == a[1].size() || dot == 0)
        throw ScriptError("usage: call REF.METHOD [INT]");
      c.ref = parse_reference(a[1].substr(0, dot), reg);
      c.text = a[1].substr(dot + 1);
      c.has_number = a.size() > 2;
      if (c.has_number) c.number = int_arg(a[2], INT32_MIN, INT32_MAX, "an int");
      // With the type known here, the method must exist on it and an int must be given exactly
      // when the method takes one. For other references only the method's name is checked, against
      // all types.
      if (const engine::TypeInfo* t = direct_type(*c.ref, reg)) {
        const engine::MethodInfo* m = t->find_method(c.text);
        if (!m) throw ScriptError("unknown method '" + t->name + "." + c.text + "'");
        if (m->takes_int && !c.has_number)
          throw ScriptError(t->name + "." + c.text + " takes an int argument");
        if (!m->takes_int && c.has_number)
          throw ScriptError(t->name + "." + c.text + " takes no argument");
      } else if (!any_type_has_method(reg, c.text)) {
        throw ScriptError("unknown method '" + c.text + "' (no type has it)");
      }
      break;
    }
    case Op::Click:
      need(a, 1, 1, "click PATH");
      c.ref = parse_reference(a[1], reg);
      break;
    case Op::KeyState:
      need(a, 2, 2, "key KEYNAME down|up");
      c.key = key_arg(a[1]);
      c.flag = bool_arg(a[2], "down", "up");
      break;
    case Op::Tap:
      need(a, 1, 1, "tap KEYNAME");
      c.key = key_arg(a[1]);
      break;
    case Op::Axis: {
      need(a, 2, 2, "axis NAME VALUE");
      static const char* axes[] = {"Vertical", "Horizontal", "Mouse X", "Mouse Y",
                                   "Mouse ScrollWheel"};
      bool known = false;
      for (const char* n : axes) known = known || a[1] == n;
      if (!known)
        throw ScriptError("unknown axis '" + a[1] +
                          "' (axes: Vertical, Horizontal, Mouse X, Mouse Y, Mouse ScrollWheel)");
      c.text = a[1];
      c.amount = float_arg(a[2], "an axis value");
      break;
    }
    case Op::ButtonState:
      need(a, 2, 2, "button NAME down|up");
      if (a[1] != "Jump") throw ScriptError("unknown button '" + a[1] + "' (buttons: Jump)");
      c.text = a[1];
      c.flag = bool_arg(a[2], "down", "up");
      break;
    case Op::SetField:
      need(a, 2, 2, "set-field REF.FIELD VALUE");
      c.ref = field_ref(a[1], reg);
      // Only the last step matters: an index earlier in the reference passes as long as a field
      // follows it.
      if (!c.ref->steps.empty() && c.ref->steps.back().index)
        throw ScriptError("set-field assigns a field, not a list element: " + a[1]);
      c.text = a[2];
      field_value(c, ctx, true);
      break;
    case Op::Place:
      // Counting the command name, `place REF at REF2` has four words and `place REF X Y Z` has
      // five. Four words without `at` in the middle fall through to the usage error. The operation
      // changes to PlaceAt so that later code can tell the two forms apart by `op` alone.
      if (a.size() == 4 && a[2] == "at") {
        c.op = Op::PlaceAt;
        c.ref = parse_reference(a[1], reg);
        c.ref2 = parse_reference(a[3], reg);
        break;
      }
      if (a.size() != 5) throw ScriptError("usage: place REF X Y Z | place REF at REF2");
      c.ref = parse_reference(a[1], reg);
      c.position = {static_cast<float>(float_arg(a[2], "X")),
                    static_cast<float>(float_arg(a[3], "Y")),
                    static_cast<float>(float_arg(a[4], "Z"))};
      break;
    case Op::Dump:
      need(a, 0, 1, "dump [REF]");
      if (a.size() > 1) c.ref = parse_reference(a[1], reg);
      break;
    case Op::ExpectPref:
      need(a, 2, 2, "expect-pref KEY INT");
      c.text = a[1];
      c.number = int_arg(a[2], INT32_MIN, INT32_MAX, "an int");
      break;
    case Op::ExpectNoPref:
      need(a, 1, 1, "expect-no-pref KEY");
      c.text = a[1];
      break;
    case Op::ExpectActive:
      need(a, 2, 2, "expect-active REF true|false");
      c.ref = parse_reference(a[1], reg);
      c.flag = bool_arg(a[2], "true", "false");
      break;
    case Op::ExpectEnabled:
      need(a, 2, 2, "expect-enabled REF true|false");
      c.ref = parse_reference(a[1], reg);
      // A bare path names an object, which is active or inactive but has no enabled state. A path
      // with steps is let through, since it may lead to a component.
      if (c.ref->kind == Reference::Kind::Path && c.ref->steps.empty())
        throw ScriptError("expect-enabled needs a component (TYPE, TYPE@NAME), not an object path");
      c.flag = bool_arg(a[2], "true", "false");
      break;
    case Op::ExpectField:
      need(a, 2, 2, "expect-field REF.FIELD VALUE");
      c.ref = field_ref(a[1], reg);
      c.text = a[2];
      // Passing false skips the read-only, list and class-wide reference limits, because comparing
      // changes nothing.
      field_value(c, ctx, false);
      break;
    case Op::ExpectText:
      need(a, 2, 2, "expect-text REF \"TEXT\"");
      c.ref = parse_reference(a[1], reg);
      c.text = a[2];
      break;
    case Op::ExpectLog:
      need(a, 1, 1, "expect-log \"LINE\"");
      c.text = a[1];
      break;
    case Op::ExpectNoLog:
      need(a, 1, 1, "expect-no-log \"LINE\"");
      c.text = a[1];
      break;
    case Op::ExpectScene:
      need(a, 1, 1, "expect-scene INT");
      // Unlike `launch`, this is not held to the scenes in the build list; any int parses.
      c.number = int_arg(a[1], INT32_MIN, INT32_MAX, "a scene index");
      break;
    case Op::ExpectOpened:
      need(a, 1, 1, "expect-opened \"ADDRESS-PREFIX\"");
      c.text = a[1];
      break;
    case Op::ExpectCount: {
      need(a, 2, 2, "expect-count TYPE INT");
      const engine::TypeInfo* t = reg.find(a[1]);
      if (!t) throw ScriptError("unknown type '" + a[1] + "'");
      // The registry also holds types that cannot be created as components, and those are refused
      // here. The count may be 0, which lets a script state that no such component is left.
      if (!t->create) throw ScriptError("'" + a[1] + "' is not a component type");
      c.text = a[1];
      c.number = int_arg(a[2], 0, INT32_MAX, "a count");
      break;
    }
    case Op::PlaceAt:
      break;  // produced by "place ... at ..."
  }
  return c;
}

}  // namespace

// Relies on the order of the enumerators: ExpectPref must be the first expectation, with
// everything that is not an expectation declared before it. `until` uses this test to decide what
// it may wrap, so an action added after ExpectPref would be accepted there.
bool is_expectation(Op op) {
  return op >= Op::ExpectPref;
}

ParseResult parse_script(std::string_view text, const std::string& label,
                         const ParseContext& context) {
  ParseResult result;
  result.script.label = label;
  bool launched = false;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  int line_no = 0;
  size_t pos = 0;
  // `<=` lets the loop visit an empty last line, which is then skipped as blank. For "a\nb" the
  // lines start at 0 and 2, and `pos` then becomes 4, past the size of 3. Replacing npos by the
  // size is what ends the loop, since npos + 1 would wrap to 0 and start over.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so the numbers match what an editor
    // shows.
    ++line_no;
    // Removes the carriage return of a CRLF line ending, so it does not end up in the last
    // argument.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank as the tokenizer sees it: spaces, tabs and stray carriage returns.
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    auto fail = [&](const std::string& reason) {
      result.errors.push_back(label + ":" + std::to_string(line_no) + ": " + reason);
    };
    Tokens tokens = tokenize(line);
    if (!tokens.error.empty()) {
      fail(tokens.error);
      continue;
    }
    // parse_command reads the first word without checking, so a line without words must not reach
    // it.
    if (tokens.args.empty()) continue;
    try {
      Command c = parse_command(tokens.args, context);
      c.line = line_no;
      // Copied because `line` is only a view into the caller's text, while the command outlives
      // this call. Indentation is left out.
      c.source = std::string(line.substr(first));
      if (c.op == Op::Launch) {
        // The line is parsed before its place in the script is checked, so a `launch` with a bad
        // index throws earlier and does not count as launched. Later commands other than
        // `prefs-set` and `prefs-clear` are then reported as coming before launch, too.
        if (launched) throw ScriptError("the app is launched once per script");
        launched = true;
      } else if (!launched && c.op != Op::PrefsSet && c.op != Op::PrefsClear) {
        throw ScriptError("'" + tokens.args[0] +
                          "' before launch (before launch only prefs-set, prefs-clear and "
                          "comments may appear)");
      }
      result.script.commands.push_back(std::move(c));
    } catch (const ScriptError& e) {
      fail(e.what());
    }
  }
  return result;
}

}  // namespace app::scenario
