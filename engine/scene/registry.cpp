/*
 * Keeps descriptions of types by name and answers lookups on their fields, methods and statics, as
 * well as creating components from them. Registration goes through entry(), which keeps each
 * TypeInfo at a fixed address, so pointers to it survive a second registration of the name. While
 * a registry exists, its runtime hook runs the reset functions of the statics. The enum helpers
 * save a value as its name and load it from a name or a number.
 */
#include "engine/scene/registry.h"

#include <algorithm>
#include <mutex>

#include "engine/core/runtime_hooks.h"

namespace engine {

const char* field_kind_name(FieldKind k) {
  switch (k) {
    case FieldKind::None: return "none";
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "vec2";
    case FieldKind::Vec3: return "vec3";
    case FieldKind::Quat: return "quat";
    case FieldKind::Color: return "color";
    case FieldKind::Object: return "object";
    case FieldKind::Component: return "component";
    case FieldKind::Texture: return "texture";
    case FieldKind::Material: return "material";
    case FieldKind::Clip: return "clip";
    case FieldKind::Enum: return "enum";
    case FieldKind::Binding: return "binding";
    case FieldKind::List: return "list";
    case FieldKind::Record: return "record";
  }
  return "record";
}

// --- enums -----------------------------------------------------------------------------------

const std::string* EnumValues::name_of(long long v) const {
  // When two names share a value, the first in iteration order is returned, so saving uses that
  // name while value_of still accepts both.
  for (const auto& [n, value] : values)
    if (value == v) return &n;
  return nullptr;
}

std::optional<long long> EnumValues::value_of(std::string_view name) const {
  for (const auto& [n, value] : values)
    if (n == name) return value;
  return std::nullopt;
}

std::string EnumValues::names() const {
  std::string out;
  for (const auto& [n, value] : values) out += (out.empty() ? "" : ", ") + n;
  return out;
}

Json save_enum(long long v, const EnumValues& names) {
  // A value with no name (an enum whose names were never registered) stays a number.
  const std::string* n = names.name_of(v);
  return n ? Json(*n) : Json(v);
}

long long load_enum(const Json& j, const EnumValues& names) {
  if (j.is_string()) {
    std::string name = j.get<std::string>();
    if (auto v = names.value_of(name)) return *v;
    throw FieldError("unknown value '" + name + "' (one of " + names.names() + ")");
  }
  if (j.is_number_integer()) {  // the number form of older scene files
    long long v = j.get<long long>();
    // With no names registered any integer passes, which lets a number written by save_enum load
    // back.
    if (names.values.empty() || names.name_of(v)) return v;
    throw FieldError("no value " + std::to_string(v) + " (one of " + names.names() + ")");
  }
  throw FieldError("expected a value name, got " + std::string(j.type_name()));
}

// --- class-wide values -----------------------------------------------------------------------

std::function<void()> remember_launch_value(
    const void* key, const std::function<std::function<void()>()>& capture) {
  static std::mutex mutex;
  static std::map<const void*, std::function<void()>> launch_values;
  // The lock is held through capture() too, so two threads asking for the same key cannot both
  // record a value. capture must not call this function again, since the mutex is not recursive.
  std::lock_guard lock(mutex);
  auto it = launch_values.find(key);
  // The first successful capture wins: later calls for the key get that reset, even if the value
  // has changed since.
  if (it != launch_values.end()) return it->second;
  std::function<void()> reset;
  try {
    reset = capture();
  } catch (const std::exception&) {
    // Nothing is stored on failure, so a later call with this key tries the capture again.
    return nullptr;  // a value that cannot be read yet has no launch value to go back to
  }
  launch_values.emplace(key, reset);
  return reset;
}

Registry::Registry() {
  // The hook holds this registry's address, so the destructor has to remove it.
  runtime_hook_ = add_runtime_hook([this] { reset_class_values(); });
}

Registry::~Registry() { remove_runtime_hook(runtime_hook_); }

void Registry::reset_class_values() const {
  for (const auto& [name, type] : types_)
    for (const StaticFieldInfo& s : type->statics)
      if (s.reset) s.reset();
}

Json Registry::describe_types() const {
  Json out = Json::object();
  for (const auto& [name, type] : types_) {
    Json t;
    t["component"] = static_cast<bool>(type->create);
    Json fields = Json::object();
    for (const FieldInfo& f : type->fields) {
      Json fj;
      fj["kind"] = field_kind_name(f.kind);
      if (f.kind == FieldKind::List) fj["element"] = field_kind_name(f.element_kind);
      if (f.enum_values) {
        fj["values"] = Json::array();
        for (const auto& [n, v] : f.enum_values->values) fj["values"].push_back(n);
      }
      if (f.read_only) fj["read_only"] = true;
      fields[f.name] = fj;
    }
    t["fields"] = fields;
    Json statics = Json::object();
    for (const StaticFieldInfo& s : type->statics) {
      Json sj;
      sj["kind"] = field_kind_name(s.kind);
      if (s.read_only) sj["read_only"] = true;
      // Only constants have their value read; other statics are described by kind and access
      // alone.
      if (s.constant) sj["value"] = s.get();
      statics[s.name] = sj;
    }
    t["statics"] = statics;
    Json methods = Json::array();
    for (const MethodInfo& m : type->methods) methods.push_back(m.name);
    t["methods"] = methods;
    out[name] = t;
  }
  return out;
}

const FieldInfo* TypeInfo::find_field(std::string_view n) const {
  // Later entries win, so a derived class can redescribe an inherited field.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}
const std::vector<const FieldInfo*>& TypeInfo::copy_order() const {
  // The cached pointers point into fields, so they hold only while the vector has the same storage
  // and length. The null check keeps an empty vector, whose data() may be null, from matching a
  // cache that was never built.
  if (copy_fields_of && copy_fields_of == fields.data() && copy_fields_count == fields.size())
    return copy_fields;
  std::vector<const FieldInfo*> out;
  out.reserve(fields.size());
  for (const FieldInfo& f : fields) out.push_back(&f);
  // Stability keeps fields of one name in registration order, which the duplicate step below
  // relies on.
  std::stable_sort(out.begin(), out.end(),
                   [](const FieldInfo* a, const FieldInfo* b) { return a->name < b->name; });
  size_t kept = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Fields speed, hp, speed sort to hp, speed, speed; the first speed is skipped, and hp and the
    // later speed are kept. If the later one is read-only, the name drops out altogether, since
    // the earlier one was already skipped.
    if (i + 1 < out.size() && out[i + 1]->name == out[i]->name) continue;  // a later one wins
    if (!out[i]->read_only) out[kept++] = out[i];
  }
  out.resize(kept);
  copy_fields = std::move(out);
  copy_fields_of = fields.data();
  copy_fields_count = fields.size();
  return copy_fields;
}

const MethodInfo* TypeInfo::find_method(std::string_view n) const {
  // Searched from the back, so the method registered last under a name is the one found.
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}
const StaticFieldInfo* TypeInfo::find_static(std::string_view n) const {
  for (const auto& s : statics)
    if (s.name == n) return &s;
  return nullptr;
}

Registry& Registry::global() {
  static Registry r;
  return r;
}

TypeInfo& Registry::entry(std::string name) {
  auto it = types_.find(name);
  if (it == types_.end()) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    it = types_.emplace(std::move(name), std::move(info)).first;
  } else {
    // Registering again (a second engine in one process) starts the description afresh; the
    // TypeInfo itself stays where components point to it.
    TypeInfo& t = *it->second;
    t.fields.clear();
    t.copy_fields.clear();
    // clear() keeps the vector's storage, so a new description with the same number of fields
    // could match the old cache; the null pointer forces a rebuild.
    t.copy_fields_of = nullptr;
    t.methods.clear();
    t.statics.clear();
    t.runs_in_editor = false;
  }
  return *it->second;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::type_of(const Component& c) const {
  // A type set on the component itself comes first; otherwise its dynamic C++ class is looked up,
  // and an unregistered class gives null.
  if (c.type_info()) return c.type_info();
  auto it = by_class_.find(std::type_index(typeid(c)));
  return it == by_class_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::types() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [n, t] : types_) out.push_back(t.get());
  return out;
}

std::unique_ptr<Component> Registry::create(std::string_view name) const {
  const TypeInfo* t = find(name);
  // Null for an unknown name and for a type without a create function, so callers must check the
  // result.
  return t && t->create ? t->create() : nullptr;
}

const TypeInfo* registered_type_of(const Component& c) { return Registry::global().type_of(c); }

std::string type_name_of(const Component* c) {
  if (!c) return "null";
  const TypeInfo* t = registered_type_of(*c);
  return t ? t->name : "(unregistered)";
}

}  // namespace engine
