/*
 * Turns the text of a script reference into a checked Reference, and later finds what it names in
 * the running scene. parse_reference reads the start and hands the rest to parse_steps, or goes to
 * parse_path when the text begins with '/'; types and fields the registry does not know throw
 * ScriptError there. Resolver::resolve finds the starting object, component or class-wide value
 * and then lets step replace the Target once per step. Nothing is kept between calls, so a
 * Target's pointers are meant for use at once, not for holding over a frame.
 */
#include "app/scenario/reference.h"

#include <cctype>

#include "app/scenario/json_line.h"

namespace app::scenario {
namespace {

using engine::FieldInfo;
using engine::TypeInfo;
using Json = nlohmann::json;

// The cast matters because isalnum is undefined for a negative char, which a byte of a UTF-8 name
// can be.
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Gives the index just past the run of name characters, or `from` itself when there is none, which
// callers see as an empty name.
size_t name_end(std::string_view s, size_t from) {
  while (from < s.size() && is_name_char(s[from])) ++from;
  return from;
}

// For places where only the live scene tells the type: a field no type has is refused early, while
// one that some type has may still be missing when the script runs.
bool any_type_has_field(const engine::Registry& registry, std::string_view field) {
  for (const TypeInfo* t : registry.types())
    if (t->find_field(field)) return true;
  return false;
}

// Cuts "list<" and the final '>': "list<int>" is 9 long, so substr(5, 3) leaves "int". Other type
// names come back unchanged.
std::string element_type(const std::string& list_type) {
  if (list_type.rfind("list<", 0) == 0 && list_type.back() == '>')
    return list_type.substr(5, list_type.size() - 6);
  return list_type;
}

// References are named by object path, as in the dump.
class PathSave : public engine::SaveContext {
 public:
  Json object_id(const engine::GameObject* obj) override {
    return obj ? Json{{"path", obj->path()}} : Json(nullptr);
  }
  std::string material_name(const std::shared_ptr<engine::Material>& m) override {
    return m ? m->name : "";
  }
};

// A reference value: what it refers to, and its value as {"path": ...} or null whichever way
// the field saves it.
void set_thing(Target& t, engine::Object* o) {
  // Expects a Target with no object yet: when o is null, object stays null and so does the value.
  // A component is shown by its object's path, so references to two components on one object have
  // equal values.
  if (auto* c = dynamic_cast<engine::Component*>(o)) {
    t.component = c;
    t.object = &c->game_object();
  } else if (auto* g = dynamic_cast<engine::GameObject*>(o)) {
    t.object = g;
  }
  t.value = t.object ? Json{{"path", t.object->path()}} : Json(nullptr);
}

void parse_steps(Reference& r, std::string_view rest, const TypeInfo* known, bool can_step,
                 std::string so_far, const engine::Registry& registry);
Reference parse_path(Reference& r, std::string_view text, const engine::Registry& registry);

}  // namespace

Reference parse_reference(std::string_view text, const engine::Registry& registry) {
  Reference r;
  r.text = std::string(text);
  if (text.empty()) throw ScriptError("empty reference");
  if (text[0] == '/') return parse_path(r, text, registry);
  size_t i = name_end(text, 0);
  r.type = std::string(text.substr(0, i));
  if (r.type.empty())
    throw ScriptError("bad reference '" + r.text +
                      "': expected TYPE, TYPE@NAME, TYPE::FIELD or /PATH");
  const TypeInfo* info = registry.find(r.type);
  if (!info) throw ScriptError("unknown type '" + r.type + "'");
  std::string_view rest = text.substr(i);

  if (rest.substr(0, 2) == "::") {
    size_t e = name_end(rest, 2);
    r.kind = Reference::Kind::Static;
    r.static_name = std::string(rest.substr(2, e - 2));
    if (r.static_name.empty())
      throw ScriptError("bad reference '" + r.text + "': expected a field name after '::'");
    if (!info->find_static(r.static_name))
      throw ScriptError("unknown field '" + r.type + "::" + r.static_name + "'");
    rest = rest.substr(e);
  } else {
    if (!info->create)
      throw ScriptError("'" + r.type + "' is not a component type (its values are " + r.type +
                        "::FIELD)");
    if (!rest.empty() && rest[0] == '@') {
      r.kind = Reference::Kind::Named;
      rest.remove_prefix(1);
      // The name ends at the first '.' that starts a field of the type, so names that hold
      // dots ("Level.1") still work.
      size_t cut = std::string_view::npos;
      // Take "Level.1.open" after the '@', for a type with a field open but none called 1: the dot
      // at 5 starts "1", so the search goes on; the dot at 7 starts open, so the name is "Level.1"
      // and the rest ".open". step_end turns down a field name that runs into other characters, as
      // in ".open-2".
      for (size_t p = rest.find('.'); p != std::string_view::npos; p = rest.find('.', p + 1)) {
        size_t e = name_end(rest, p + 1);
        bool step_end = e == rest.size() || rest[e] == '.' || rest[e] == '[';
        if (step_end && info->find_field(rest.substr(p + 1, e - p - 1))) {
          cut = p;
          break;
        }
      }
      r.name = std::string(rest.substr(0, cut));
      if (r.name.empty())
        throw ScriptError("bad reference '" + r.text + "': expected an object name after '@'");
      // Without a cut the whole rest is the name, so a misspelt field after it becomes part of the
      // name and shows up only when the script runs, as an object that is not found.
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut);
    } else {
      r.kind = Reference::Kind::Component;
    }
  }

  // What the registry knows about the thing the next step reads from.
  const TypeInfo* known = r.kind == Reference::Kind::Static ? nullptr : info;
  bool can_step = true;  // false after a value that is not a reference
  std::string so_far = r.kind == Reference::Kind::Static ? r.type + "::" + r.static_name : r.type;
  // A class-wide value with no target function holds no reference, so parse_steps refuses any step
  // after it.
  if (r.kind == Reference::Kind::Static && !info->find_static(r.static_name)->target)
    can_step = false;
  parse_steps(r, rest, known, can_step, so_far, registry);
  return r;
}

namespace {

// The .FIELD and .FIELD[I] steps after the start of a reference. `known` is the type the first
// step reads from when the registry tells it (null: checked when the script runs).
void parse_steps(Reference& r, std::string_view rest, const TypeInfo* known, bool can_step,
                 std::string so_far, const engine::Registry& registry) {
  while (!rest.empty()) {
    if (rest[0] != '.')
      throw ScriptError("bad reference '" + r.text + "': unexpected '" + std::string(rest) + "'");
    size_t e = name_end(rest, 1);
    Reference::Step step;
    step.field = std::string(rest.substr(1, e - 1));
    if (step.field.empty())
      throw ScriptError("bad reference '" + r.text + "': expected a field name after '.'");
    rest = rest.substr(e);
    if (!rest.empty() && rest[0] == '[') {
      size_t close = rest.find(']');
      // For "[12]" close is 3 and the digits are "12"; a missing ']' leaves them empty and fails
      // the check. With fewer than ten digits the index is at most 999999999, which stoul can
      // hold.
      std::string digits(rest.substr(1, close == std::string_view::npos ? 0 : close - 1));
      bool ok = close != std::string_view::npos && !digits.empty() && digits.size() < 10;
      for (char c : digits) ok = ok && std::isdigit(static_cast<unsigned char>(c));
      if (!ok)
        throw ScriptError("bad reference '" + r.text + "': expected [INDEX] after " + step.field);
      step.index = std::stoul(digits);
      rest = rest.substr(close + 1);
    }
    if (!can_step)
      throw ScriptError("bad reference '" + r.text + "': " + so_far +
                        " holds no object or component reference");
    // Only the first step of a TYPE or TYPE@NAME reference has a known type. Later steps are
    // tested against the whole registry and leave can_step true, so it is Resolver::step that
    // refuses a step through a plain value there.
    if (known) {
      const FieldInfo* f = known->find_field(step.field);
      if (!f) throw ScriptError("unknown field '" + known->name + "." + step.field + "'");
      if (step.index && !f->is_list)
        throw ScriptError("bad reference '" + r.text + "': " + known->name + "." + step.field +
                          " is not a list");
      // Another step may follow only a single reference: a reference field without an index, or a
      // list of references with one. A whole list or a plain value ends the chain.
      can_step = f->is_reference && (f->is_list == step.index.has_value());
    } else if (!any_type_has_field(registry, step.field)) {
      throw ScriptError("unknown field '" + step.field + "' (no type has it)");
    }
    so_far += "." + step.field + (step.index ? "[" + std::to_string(*step.index) + "]" : "");
    known = nullptr;  // a reference may hold any type
    r.steps.push_back(std::move(step));
  }
}

// /A/B/C, then any steps: `/Canvas/Title.text` reads the field of the first component of the
// object that has it. The path ends at the first '.' after its last '/' that starts a field
// some type has, so object names with dots ("v1.2") stay whole.
Reference parse_path(Reference& r, std::string_view text, const engine::Registry& registry) {
  r.kind = Reference::Kind::Path;
  size_t cut = std::string_view::npos;
  // The search starts at the last '/', so dots in parent names do not count. In
  // "/Canvas/v1.2.text", with a field text but none called 2, the dot at 10 is passed over and the
  // dot at 12 is the cut, which leaves "/Canvas/v1.2" as the path.
  for (size_t p = text.find('.', text.rfind('/')); p != std::string_view::npos;
       p = text.find('.', p + 1)) {
    size_t e = name_end(text, p + 1);
    bool step_end = e == text.size() || text[e] == '.' || text[e] == '[';
    if (e > p + 1 && step_end && any_type_has_field(registry, text.substr(p + 1, e - p - 1))) {
      cut = p;
      break;
    }
  }
  r.name = std::string(text.substr(0, cut));
  if (r.name == "/") throw ScriptError("empty object path '/'");
  if (cut != std::string_view::npos)
    parse_steps(r, text.substr(cut), nullptr, true, r.name, registry);
  return r;
}

}  // namespace

// Answers for a class-wide value without steps and for a single known component field, where an
// index turns "list<int>" into "int". A path or a longer chain depends on the live scene and gives
// nothing.
std::optional<std::string> static_value_type(const Reference& ref,
                                             const engine::Registry& registry) {
  const TypeInfo* info = ref.kind == Reference::Kind::Path ? nullptr : registry.find(ref.type);
  if (!info) return std::nullopt;
  if (ref.kind == Reference::Kind::Static && ref.steps.empty())
    return info->find_static(ref.static_name)->type;
  const FieldInfo* f = known_field(ref, registry);
  if (!f) return std::nullopt;
  return ref.steps[0].index ? element_type(f->type) : f->type;
}

const engine::FieldInfo* known_field(const Reference& ref, const engine::Registry& registry) {
  const TypeInfo* info = ref.kind == Reference::Kind::Path ? nullptr : registry.find(ref.type);
  if (!info || ref.kind == Reference::Kind::Static || ref.steps.size() != 1) return nullptr;
  return info->find_field(ref.steps[0].field);
}

// The reference has to come from parse_reference with the same registry, because the kinds that
// name a type count on info being found. so_far grows with each step, so an error can say how far
// the reference got.
std::optional<Target> Resolver::resolve(const Reference& ref, std::string& error) const {
  Target t;
  const TypeInfo* info = ref.kind == Reference::Kind::Path ? nullptr : registry_.find(ref.type);
  std::string so_far = ref.type;
  switch (ref.kind) {
    case Reference::Kind::Path:
      t.object = runtime_.find_by_path(ref.name);
      if (!t.object) {
        error = "no object at " + ref.name;
        return std::nullopt;
      }
      so_far = ref.name;
      break;
    case Reference::Kind::Component:
      runtime_.for_each_object(
          [&](engine::GameObject& o) {
            // The test of t.component keeps the first match in visiting order; the visit itself
            // goes on to the end.
            for (const auto& c : o.components())
              if (!t.component && !c->destroyed() && info->is_instance(*c)) t.component = c.get();
          },
          false);
      if (!t.component) {
        error = "no active " + ref.type;
        return std::nullopt;
      }
      t.object = &t.component->game_object();
      break;
    case Reference::Kind::Named: {
      bool name_seen = false;
      // Scenes repeat names across layouts (each level has its "Pick_Drop_1"): the one on an
      // active object wins, then the first inactive one.
      for (bool include_inactive : {false, true}) {
        if (t.component) break;
        runtime_.for_each_object(
            [&](engine::GameObject& o) {
              if (t.component || o.name() != ref.name) return;
              if (include_inactive && o.active_in_hierarchy()) return;  // seen in the first pass
              // An active object of that name without the component does not end the search: an
              // inactive namesake that has it is still taken in the second pass. name_seen only
              // picks the error message.
              name_seen = true;
              for (const auto& c : o.components())
                if (!t.component && !c->destroyed() && info->is_instance(*c)) t.component = c.get();
            },
            include_inactive);
      }
      if (!t.component) {
        error = name_seen ? "no " + ref.type + " on the object named " + ref.name
                          : "no object named " + ref.name;
        return std::nullopt;
      }
      t.object = &t.component->game_object();
      so_far = ref.type + "@" + ref.name;
      break;
    }
    case Reference::Kind::Static: {
      const engine::StaticFieldInfo* s = info->find_static(ref.static_name);
      t.is_field = true;
      t.static_field = s;
      t.type = s->type;
      t.value = s->get();
      if (s->target) {
        t.is_reference = true;
        set_thing(t, s->target());
      }
      so_far = ref.type + "::" + ref.static_name;
      break;
    }
  }
  for (const Reference::Step& s : ref.steps) {
    if (!step(t, s, so_far, error)) return std::nullopt;
    so_far += "." + s.field + (s.index ? "[" + std::to_string(*s.index) + "]" : "");
  }
  return t;
}

bool Resolver::step(Target& t, const Reference::Step& s, const std::string& so_far,
                    std::string& error) const {
  // This test comes before the null test, since a plain value has no object either and would be
  // reported as null.
  if (t.is_field && !t.is_reference) {
    error = so_far + " holds a " + t.type + ", not a reference";
    return false;
  }
  if (!t.object) {
    error = so_far + " is null";
    return false;
  }
  engine::Component* owner = t.component;
  const FieldInfo* f = nullptr;
  if (owner) {
    const TypeInfo* info = registry_.type_of(*owner);
    f = info ? info->find_field(s.field) : nullptr;
    if (!f) {
      error = so_far + " (" + (info ? info->name : "an unregistered component") + " on " +
              t.object->path() + ") has no field " + s.field;
      return false;
    }
  } else {
    // An object: the first of its components that has the field.
    for (const auto& c : t.object->components()) {
      const TypeInfo* info = c->destroyed() ? nullptr : registry_.type_of(*c);
      if (info && (f = info->find_field(s.field))) {
        owner = c.get();
        break;
      }
    }
    if (!f) {
      error = "no component on " + t.object->path() + " has a field " + s.field;
      return false;
    }
  }
  // Built from scratch so that nothing of the previous step is left over: a plain value ends with
  // no object and no component, and a later step through it fails.
  Target next;
  next.is_field = true;
  next.owner = owner;
  next.field = f;
  next.type = f->type;
  PathSave ctx;
  Json v = f->save(*owner, ctx);
  if (s.index) {
    if (!f->is_list || !v.is_array()) {
      error = so_far + "." + s.field + " is not a list";
      return false;
    }
    if (*s.index >= v.size()) {
      error = so_far + "." + s.field + " has " + std::to_string(v.size()) + " elements, no [" +
              std::to_string(*s.index) + "]";
      return false;
    }
    next.element = true;
    next.value = v[*s.index];
    next.type = element_type(f->type);
    if (f->is_reference) {
      next.is_reference = true;
      set_thing(next, f->target(*owner, *s.index));
    }
  } else {
    next.value = v;
    // A whole list of references leaves is_reference false, so no step can go through it without
    // an index.
    if (f->is_reference && !f->is_list) {
      next.is_reference = true;
      set_thing(next, f->target(*owner, std::nullopt));
    }
  }
  t = next;
  return true;
}

// Counts components, not objects, so two of the type on one object count twice. An unknown type
// gives 0.
int Resolver::count(const std::string& type) const {
  const TypeInfo* info = registry_.find(type);
  if (!info || !info->is_instance) return 0;
  int n = 0;
  runtime_.for_each_object(
      [&](engine::GameObject& o) {
        for (const auto& c : o.components())
          if (!c->destroyed() && info->is_instance(*c)) ++n;
      },
      true);
  return n;
}

// {"path": "/A"} becomes /A, while an object with more keys is written out as JSON.
std::string describe_value(const nlohmann::json& value) {
  if (value.is_object() && value.size() == 1 && value.contains("path") && value["path"].is_string())
    return value["path"].get<std::string>();
  return json_line(value);
}

}  // namespace app::scenario
