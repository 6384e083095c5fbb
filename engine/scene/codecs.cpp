// JSON readers of the value types, references and handler bindings.
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/method_binding.h"
#include "engine/scene/registry.h"

namespace engine {
namespace {

// Reads a JSON array of min to max numbers as floats. Integers are accepted too, while a wrong
// length or a non-number element throws a FieldError that quotes the whole array, not just the bad
// element.
std::vector<float> numbers(const Json& j, size_t min, size_t max, const char* what) {
  if (!j.is_array() || j.size() < min || j.size() > max)
    throw FieldError(std::string("expected ") + what + ", got " + brief(j));
  std::vector<float> out;
  for (const auto& e : j) {
    if (!e.is_number()) throw FieldError(std::string("expected ") + what + ", got " + brief(j));
    out.push_back(e.get<float>());
  }
  return out;
}

}  // namespace

void FieldCodec<Vec2>::load(Vec2& v, const Json& j, LoadContext&) {
  auto n = numbers(j, 2, 2, "[x, y]");
  v = {n[0], n[1]};
}

void FieldCodec<Vec3>::load(Vec3& v, const Json& j, LoadContext&) {
  auto n = numbers(j, 3, 3, "[x, y, z]");
  v = {n[0], n[1], n[2]};
}

void FieldCodec<Quat>::load(Quat& v, const Json& j, LoadContext&) {
  auto n = numbers(j, 3, 4, "[x, y, z, w] or Euler degrees [x, y, z]");
  // The element count picks the meaning: [0, 90, 0] is read as Euler degrees, while [0, 0, 0, 2]
  // is read as x, y, z, w and scaled to unit length, giving [0, 0, 0, 1].
  v = n.size() == 3 ? Quat::euler(n[0], n[1], n[2]) : normalize(Quat{n[0], n[1], n[2], n[3]});
}

void FieldCodec<Color>::load(Color& v, const Json& j, LoadContext&) {
  auto n = numbers(j, 3, 4, "[r, g, b] or [r, g, b, a]");
  // Three numbers leave alpha at 1, so [1, 0, 0] loads as opaque red. Values are not clamped here.
  v = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

void FieldCodec<GameObject*>::load(GameObject*& v, const Json& j, LoadContext& l) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  v = l.object(j);
}

// Resolves just the object that a component reference names; picking a component on it is left to
// the caller.
GameObject* load_component_owner(const Json& j, LoadContext& l) {
  if (j.is_null()) return nullptr;
  return l.object(j);
}

void FieldCodec<std::shared_ptr<Texture>>::load(std::shared_ptr<Texture>& v, const Json& j,
                                                LoadContext& l) {
  // Null clears the field, whereas any other non-string value is an error.
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a texture path, got " + brief(j));
  v = l.texture(j.get<std::string>());
}

void FieldCodec<std::shared_ptr<AudioClip>>::load(std::shared_ptr<AudioClip>& v, const Json& j,
                                                  LoadContext& l) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a sound path, got " + brief(j));
  v = l.clip(j.get<std::string>());
}

void FieldCodec<std::shared_ptr<Material>>::load(std::shared_ptr<Material>& v, const Json& j,
                                                 LoadContext& l) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) throw FieldError("expected a material name, got " + brief(j));
  v = l.material(j.get<std::string>());
}

// --- handler bindings --------------------------------------------------------------------

Json FieldCodec<MethodBinding>::save(const MethodBinding& b, SaveContext& s) {
  Json j;
  // A binding whose target is gone is written with a null target but keeps its method name, which
  // load reads back as an unbound slot.
  Component* c = b.target.get();
  j["target"] = c ? s.object_id(&c->game_object()) : Json(nullptr);
  // The type is added only to an object reference. Indexing a null Json by key would turn it into
  // an object, and load would then no longer see an unbound slot.
  if (c && j["target"].is_object()) j["target"]["type"] = type_name_of(c);
  j["method"] = b.method;
  if (b.arg) j["arg"] = *b.arg;
  return j;
}

void FieldCodec<MethodBinding>::load(MethodBinding& b, const Json& j, LoadContext& l) {
  // An unbound slot: no target (a copy of a button nobody wired yet).
  if (j.is_null() || (j.is_object() && j.contains("target") && j["target"].is_null())) {
    // Resetting first drops any earlier target and argument; the method name is then kept if there
    // is one, so an unwired slot still remembers what it was meant to call.
    b = MethodBinding{};
    if (j.is_object() && j.contains("method") && j["method"].is_string())
      b.method = j["method"].get<std::string>();
    return;
  }
  if (!j.is_object() || !j.contains("target") || !j.contains("method") ||
      !j["method"].is_string())
    throw FieldError("expected {\"target\": {\"ref\": ID, \"type\": T}, \"method\": NAME}, got " +
                     brief(j));
  const Json& target = j["target"];
  if (!target.is_object() || !target.contains("type") || !target["type"].is_string())
    throw FieldError("handler target needs \"ref\" and \"type\", got " + brief(target));
  std::string type = target["type"].get<std::string>();
  const TypeInfo* info = Registry::global().find(type);
  if (!info) throw FieldError("handler target type '" + type + "' is not a known type");
  std::string method = j["method"].get<std::string>();
  // The method is checked against the registered type before the object is resolved, so a misspelt
  // handler is reported even when the reference leads to no object.
  const MethodInfo* m = info->find_method(method);
  if (!m) throw FieldError("type " + type + " has no handler '" + method + "'");
  // A null owner is not an error: the binding then gets its method and argument but no target, and
  // call() merely logs. An owner without a live component of the type does throw.
  GameObject* owner = l.object(target);
  Component* comp = nullptr;
  if (owner)
    for (auto& c : owner->components())
      if (!c->destroyed() && info->is_instance && info->is_instance(*c)) {
        comp = c.get();
        break;
      }
  if (owner && !comp)
    throw FieldError("object '" + owner->name() + "' has no " + type + " for handler '" + method +
                     "'");
  b.target = comp;
  b.method = method;
  // Clears an argument left from an earlier load, since a missing or null "arg" means the handler
  // is bound without one.
  b.arg.reset();
  if (j.contains("arg") && !j["arg"].is_null()) {
    if (!j["arg"].is_number_integer()) throw FieldError("handler argument must be an int");
    b.arg = j["arg"].get<int>();
  }
}

// The first live component of the type on the object: what a handler target names.
namespace {
Component* handler_target(GameObject* owner, const TypeInfo& info, const std::string& type,
                          const std::string& method) {
  if (!owner) return nullptr;
  for (auto& c : owner->components())
    if (!c->destroyed() && info.is_instance && info.is_instance(*c)) return c.get();
  throw FieldError("object '" + owner->name() + "' has no " + type + " for handler '" + method +
                   "'");
}
}  // namespace

// Copies a binding without going through JSON, yet by the same rules as save followed by load: the
// target is found again by type name on the object that the context maps the original owner to.
// With several components of that type on it, the first live one is taken.
void FieldCodec<MethodBinding>::copy(const MethodBinding& from, MethodBinding& to,
                                     CopyContext& cx) {
  Component* c = from.target.get();
  if (!c) {
    MethodBinding unbound;
    unbound.method = from.method;
    to = std::move(unbound);
    return;
  }
  const TypeInfo* info = registered_type_of(*c);
  std::string type = info ? info->name : "(unregistered)";
  info = Registry::global().find(type);  // by name, as a saved binding is read
  if (!info) throw FieldError("handler target type '" + type + "' is not a known type");
  if (!info->find_method(from.method))
    throw FieldError("type " + type + " has no handler '" + from.method + "'");
  Component* target = handler_target(cx.map(&c->game_object()), *info, type, from.method);
  // Everything that can throw a FieldError has run by now, so a failed copy leaves the destination
  // as it was. Taking the values into locals first also keeps this correct if both references name
  // the same binding.
  std::optional<int> arg = from.arg;
  std::string method = from.method;
  to.target = target;
  to.method = std::move(method);
  to.arg = arg;
}

// --- copies ------------------------------------------------------------------------------

Json CopyContext::object_id(const GameObject* obj) {
  // Stores the already mapped object and returns its slot index as the reference, so the first
  // object saved through this context becomes {"ref": 0} and the third {"ref": 2}. These numbers
  // mean something only to object() on the same context.
  if (!obj) return nullptr;
  slots_.push_back(map(obj));
  return Json{{"ref", slots_.size() - 1}};
}

GameObject* CopyContext::object(const Json& j) {
  if (j.is_null()) return nullptr;
  // The unsigned check comes before the conversion, so a negative or fractional ref is rejected
  // rather than converted into some other slot index.
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_number_unsigned() ||
      j["ref"].get<size_t>() >= slots_.size())
    throw FieldError("expected a reference {\"ref\": ID} or null, got " + brief(j));
  return slots_[j["ref"].get<size_t>()];
}

// Encodes the material as its position in the context's list, not by its own name, so unnamed or
// equally named materials stay distinct and the copy shares the very same Material.
std::string CopyContext::material_name(const std::shared_ptr<Material>& m) {
  if (!m) return "";
  materials_.push_back(m);
  return "#" + std::to_string(materials_.size() - 1);
}

// Reverses material_name(): "#12" yields entry 12 of the list. Any other form, or an index past
// the end, throws.
std::shared_ptr<Material> CopyContext::material(const std::string& name) {
  if (name.size() > 1 && name[0] == '#' &&
      name.find_first_not_of("0123456789", 1) == std::string::npos && name.size() < 10) {
    // The length check above allows at most eight digits, so std::stoul cannot overflow here.
    size_t i = std::stoul(name.substr(1));
    if (i < materials_.size()) return materials_[i];
  }
  throw FieldError("no material named '" + name + "'");
}

// Calls the handler by name through the runtime of the target component. A target that no longer
// exists is logged and skipped, not treated as an error.
void MethodBinding::call() const {
  Component* c = target.get();
  if (!c) {
    log::infof("handler '{}' has no target any more", method);
    return;
  }
  c->runtime().call_method(*c, method, arg);
}

}  // namespace engine
