#include "engine/scene/registry.h"

namespace engine {

const FieldInfo* TypeInfo::find_field(std::string_view n) const {
  // Later entries win, so a derived class can redescribe an inherited field.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}
const MethodInfo* TypeInfo::find_method(std::string_view n) const {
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
  return t && t->create ? t->create() : nullptr;
}

const TypeInfo* registered_type_of(const Component& c) { return Registry::global().type_of(c); }

std::string type_name_of(const Component* c) {
  if (!c) return "null";
  const TypeInfo* t = registered_type_of(*c);
  return t ? t->name : "(unregistered)";
}

}  // namespace engine
