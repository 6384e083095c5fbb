/*
 * Turns the words of a script line into typed values, with errors that quote the text as written.
 * The number readers parse first and check the range after. field_ref supplies the reference that
 * field_value expects in the command, so it has to run first. What the registry cannot type yet
 * stays as text and is converted when the command runs.
 */
#include "app/scenario/arguments.h"

#include "app/scenario/values.h"

namespace app::scenario {

long long int_arg(const std::string& text, long long min, long long max, const char* what) {
  long long v = 0;
  if (!parse_int(text, v))
    throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
  // Both bounds are allowed. With 0 and 3, the text 9 gives "scene index 9 is out of range
  // (0...3)". A `what` without a space is kept whole, since npos + 1 is 0.
  if (v < min || v > max) {
    std::string name = what;  // "a scene index" -> "scene index"
    name = name.substr(name.find(' ') + 1);
    throw ScriptError(name + " " + text + " is out of range (" + std::to_string(min) + "..." +
                      std::to_string(max) + ")");
  }
  return v;
}

double float_arg(const std::string& text, const char* what) {
  double v = 0;
  if (!parse_float(text, v))
    throw ScriptError(std::string("expected ") + what + ", got '" + text + "'");
  return v;
}

double seconds_arg(const std::string& text) {
  double v = float_arg(text, "seconds");
  if (v < 0 || v > 1e6) throw ScriptError("seconds out of range: " + text);
  return v;
}

bool bool_arg(const std::string& text, const char* yes, const char* no) {
  if (text == yes) return true;
  if (text == no) return false;
  throw ScriptError(std::string("expected ") + yes + " or " + no + ", got '" + text + "'");
}

engine::Key key_arg(const std::string& text) {
  auto k = engine::key_from_name(text);
  // None is refused like an unknown name, so a command does not end up holding a key that stands
  // for no key.
  if (!k || *k == engine::Key::None)
    throw ScriptError("unknown key '" + text +
                      "' (keys: Escape, Space, Return, Left, Right, Up, Down, A-Z, 0-9)");
  return *k;
}

bool any_type_has_method(const engine::Registry& registry, std::string_view method) {
  for (const engine::TypeInfo* t : registry.types())
    if (t->find_method(method)) return true;
  return false;
}

// Null for an object path, a class-wide member or a reference with further steps: there the
// component's type is settled only when the reference is resolved.
const engine::TypeInfo* direct_type(const Reference& r, const engine::Registry& registry) {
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
  // In "Canvas/Panel.colour" the search starts at the last slash and finds the dot at 12, so the
  // message names 'colour'. Without a slash the search finds nothing and the general message below
  // is used.
  if (dot != std::string::npos)
    throw ScriptError("unknown field '" + text.substr(dot + 1) + "' (no type has it)");
  throw ScriptError("'" + text + "' names no field (expected REF.FIELD or TYPE::FIELD)");
}

void field_value(Command& c, const ParseContext& ctx, bool assigning) {
  c.value_text = c.text;
  auto type = static_value_type(*c.ref, ctx.registry);
  // No type yet: c.value stays unset, and the run or check converts value_text with the type it
  // then finds.
  if (!type) return;
  // rfind with position 0 tests for a prefix. Comparing a list is allowed, so this applies to
  // assigning alone.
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
    // Conversion errors know only the value, so the reference and type are added here.
    throw ScriptError("bad value for " + c.ref->text + " (" + *type + "): " + e.what());
  }
  // The value was converted first, so a line with both a bad value and a read-only target reports
  // the value.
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

}  // namespace app::scenario
