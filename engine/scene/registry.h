#pragma once
// The type registry: every component type, its fields (public and private, under the names the
// game uses) and its handler methods, registered in one static function next to the class:
//
//   void G_manager::reflect(engine::TypeBuilder<G_manager>& t) {
//     t.field("set_time", &G_manager::set_time)
//      .field("timer", &G_manager::timer)
//      .method("Pause", &G_manager::Pause)
//      .static_field("levelcount", &G_manager::levelcount);
//   }
//   ... registry.add<G_manager>("G_manager");
//
// Also: `t.property("speed", &T::speed)` (read-only: no setter), `t.enum_values<Mode>({{"Once",
// Mode::Once}, ...})` (enum fields are stored and shown by name), `t.method("Open3", [](T& c) {
// ... })` (a handler that is a callable, for numbered handlers made in a loop).
//
// It serves the scene loader, object copies, button bindings, timed calls by name, the editor's
// property panel and the scenario runner. Field values cross it as JSON.
//
// Class-wide values remember the value they had when first registered in the process; every
// new Runtime puts them back to it (a new game, a test fixture), while scene loads within one
// runtime keep them.
#include <charconv>
#include <concepts>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/number_text.h"
#include "engine/scene/assets.h"

namespace engine {

using Json = nlohmann::json;

// A field value that cannot be read; the loader adds file and object path.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Resolves references while a field is read from JSON.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // {"ref": ID} -> object; throws FieldError for an unknown id.
  virtual GameObject* object(const Json& id) = 0;
  virtual std::shared_ptr<Material> material(const std::string& name) = 0;
  virtual std::shared_ptr<Texture> texture(const std::string& path) {
    return Assets::global().texture(path);
  }
  virtual std::shared_ptr<AudioClip> clip(const std::string& path) {
    return Assets::global().clip(path);
  }
};

// Names references while a field is written to JSON.
class SaveContext {
 public:
  virtual ~SaveContext() = default;
  virtual Json object_id(const GameObject* obj) = 0;  // null for none
  virtual std::string material_name(const std::shared_ptr<Material>& m) = 0;
};

// Maps references while fields are copied from an object to its copy (Runtime::instantiate):
// an object inside the copied tree becomes its copy, anything outside stays itself. It is also
// a save and a load context, for values whose codec has no copy of its own: those go through
// JSON, one value at a time, with references passed by slot.
class CopyContext : public SaveContext, public LoadContext {
 public:
  // The copy of `obj` when it is in the copied tree, else `obj` itself (null stays null).
  virtual GameObject* map(const GameObject* obj) = 0;

  Json object_id(const GameObject* obj) override;
  std::string material_name(const std::shared_ptr<Material>& m) override;
  GameObject* object(const Json& id) override;
  std::shared_ptr<Material> material(const std::string& name) override;

 private:
  std::vector<GameObject*> slots_;
  std::vector<std::shared_ptr<Material>> materials_;
};

struct TypeInfo;
const TypeInfo* registered_type_of(const Component& c);
std::string type_name_of(const Component* c);

// --- field kinds -------------------------------------------------------------------------
// What a field holds, for the editor's property panel, the scenario runner and the type list.
enum class FieldKind {
  None,  // the element kind of a field that is not a list
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Quat,
  Color,
  Object,     // a scene object reference
  Component,  // a component reference
  Texture,
  Material,
  Clip,
  Enum,     // stored and shown by value name
  Binding,  // a handler bound by name (MethodBinding)
  List,     // std::vector; see FieldInfo::element_kind
  Record,   // anything else with a codec (edited as JSON)
};
// "bool", "int", ..., "list", "record": the names the type list (`pillion --list-types`) uses.
const char* field_kind_name(FieldKind k);

// The value names of one enum type, registered once through TypeBuilder::enum_values.
struct EnumValues {
  std::vector<std::pair<std::string, long long>> values;  // in registration order

  const std::string* name_of(long long v) const;
  std::optional<long long> value_of(std::string_view name) const;
  std::string names() const;  // "A, B, C" for messages
};
// One table per enum type for the whole program (filled when a type registers the names).
template <class E>
EnumValues& enum_values_of() {
  static EnumValues table;
  return table;
}
Json save_enum(long long v, const EnumValues& names);
long long load_enum(const Json& j, const EnumValues& names);  // throws FieldError

// A float as a JSON number written as the shortest text that reads back to the same float:
// 0.8f is written 0.8, not 0.800000011920929 (the double nearest to the float).
inline Json float_json(float v) {
  return std::strtod(shortest_text(v).c_str(), nullptr);
}

// --- codecs: how one C++ field type reads and writes JSON ---------------------------------
// A codec has type() (the name messages and scripts use) and `kind`; a codec written without
// a kind counts as a record.
template <class V, class Enable = void>
struct FieldCodec;  // no codec: a compile error names the field type

template <>
struct FieldCodec<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static const char* type() { return "bool"; }
  static Json save(bool v, SaveContext&) { return v; }
  static void copy(bool from, bool& to, CopyContext&) { to = from; }
  static void load(bool& v, const Json& j, LoadContext&) {
    if (!j.is_boolean()) throw FieldError("expected bool, got " + std::string(j.type_name()));
    v = j.get<bool>();
  }
};
template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr FieldKind kind = FieldKind::Int;
  static const char* type() { return "int"; }
  static Json save(I v, SaveContext&) { return v; }
  static void copy(I from, I& to, CopyContext&) { to = from; }
  static void load(I& v, const Json& j, LoadContext&) {
    if (!j.is_number_integer())
      throw FieldError("expected int, got " + std::string(j.type_name()));
    v = j.get<I>();
  }
};
// Enums: the value's name ("MiddleCenter"); a plain int is read as well (older scene files).
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static const char* type() { return "enum"; }
  static const EnumValues& values() { return enum_values_of<E>(); }
  static Json save(E v, SaveContext&) { return save_enum(static_cast<long long>(v), values()); }
  static void copy(E from, E& to, CopyContext&) { to = from; }
  static void load(E& v, const Json& j, LoadContext&) {
    v = static_cast<E>(load_enum(j, values()));
  }
};
template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static constexpr FieldKind kind = FieldKind::Float;
  static const char* type() { return "float"; }
  static Json save(F v, SaveContext&) {
    if constexpr (std::is_same_v<F, float>) return float_json(v);
    else return v;
  }
  static void copy(F from, F& to, CopyContext&) { to = from; }
  static void load(F& v, const Json& j, LoadContext&) {
    if (!j.is_number()) throw FieldError("expected float, got " + std::string(j.type_name()));
    v = j.get<F>();
  }
};
template <>
struct FieldCodec<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static const char* type() { return "string"; }
  static Json save(const std::string& v, SaveContext&) { return v; }
  static void copy(const std::string& from, std::string& to, CopyContext&) { to = from; }
  static void load(std::string& v, const Json& j, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected string, got " + std::string(j.type_name()));
    v = j.get<std::string>();
  }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static const char* type() { return "Vec3"; }
  static Json save(Vec3 v, SaveContext&) {
    return Json::array({float_json(v.x), float_json(v.y), float_json(v.z)});
  }
  static void copy(Vec3 from, Vec3& to, CopyContext&) { to = from; }
  static void load(Vec3& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Vec2> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static const char* type() { return "Vec2"; }
  static Json save(Vec2 v, SaveContext&) {
    return Json::array({float_json(v.x), float_json(v.y)});
  }
  static void copy(Vec2 from, Vec2& to, CopyContext&) { to = from; }
  static void load(Vec2& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  static const char* type() { return "Quat"; }
  static Json save(Quat v, SaveContext&) {
    return Json::array({float_json(v.x), float_json(v.y), float_json(v.z), float_json(v.w)});
  }
  // Normalized, as a value read back from JSON is.
  static void copy(Quat from, Quat& to, CopyContext&) { to = normalize(from); }
  // [x, y, z, w], or [x, y, z] Euler degrees.
  static void load(Quat& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static const char* type() { return "Color"; }
  static Json save(Color v, SaveContext&) {
    return Json::array({float_json(v.r), float_json(v.g), float_json(v.b), float_json(v.a)});
  }
  static void copy(Color from, Color& to, CopyContext&) { to = from; }
  static void load(Color& v, const Json& j, LoadContext&);  // [r, g, b] or [r, g, b, a]
};

// Object references: {"ref": ID} or null.
template <>
struct FieldCodec<GameObject*> {
  static constexpr FieldKind kind = FieldKind::Object;
  static const char* type() { return "GameObject"; }
  static Json save(const GameObject* v, SaveContext& s) { return s.object_id(v); }
  static void copy(GameObject* from, GameObject*& to, CopyContext& c) { to = c.map(from); }
  static void load(GameObject*& v, const Json& j, LoadContext& l);
  static Object* target(GameObject* v) { return v; }
};
template <>
struct FieldCodec<Ref<GameObject>> {
  static constexpr FieldKind kind = FieldKind::Object;
  static const char* type() { return "GameObject"; }
  static Json save(const Ref<GameObject>& v, SaveContext& s) { return s.object_id(v.get()); }
  static void copy(const Ref<GameObject>& from, Ref<GameObject>& to, CopyContext& c) {
    to = c.map(from.get());
  }
  static void load(Ref<GameObject>& v, const Json& j, LoadContext& l) {
    GameObject* g = nullptr;
    FieldCodec<GameObject*>::load(g, j, l);
    v = g;
  }
  static Object* target(const Ref<GameObject>& v) { return v.get(); }
};

// Component references: {"ref": ID} (the first component of the field's type on that object),
// or {"ref": ID, "type": "Name"}, or null.
GameObject* load_component_owner(const Json& j, LoadContext& l);
template <class C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::Component;
  static const char* type() { return "Component"; }
  static Json save(const C* v, SaveContext& s) {
    return v ? s.object_id(&v->game_object()) : Json(nullptr);
  }
  // The first C of the mapped owner, as a reference read back from JSON names.
  static void copy(const C* from, C*& to, CopyContext& c) {
    GameObject* owner = from ? c.map(&from->game_object()) : nullptr;
    to = owner ? owner->get_component<C>() : nullptr;
    if (owner && !to) throw FieldError("object '" + owner->name() + "' has no such component");
  }
  static void load(C*& v, const Json& j, LoadContext& l) {
    GameObject* owner = load_component_owner(j, l);
    v = owner ? owner->get_component<C>() : nullptr;
    if (owner && !v) throw FieldError("object '" + owner->name() + "' has no such component");
  }
  static Object* target(C* v) { return v; }
};
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::Component;
  static const char* type() { return "Component"; }
  static Json save(const Ref<C>& v, SaveContext& s) { return FieldCodec<C*>::save(v.get(), s); }
  static void copy(const Ref<C>& from, Ref<C>& to, CopyContext& c) {
    C* v = nullptr;
    FieldCodec<C*>::copy(from.get(), v, c);
    to = v;
  }
  static void load(Ref<C>& v, const Json& j, LoadContext& l) {
    C* c = nullptr;
    FieldCodec<C*>::load(c, j, l);
    v = c;
  }
  static Object* target(const Ref<C>& v) { return v.get(); }
};

// Assets: a texture or clip by path, a material by its name in the scene file.
template <>
struct FieldCodec<std::shared_ptr<Texture>> {
  static constexpr FieldKind kind = FieldKind::Texture;
  static const char* type() { return "Texture"; }
  static Json save(const std::shared_ptr<Texture>& v, SaveContext&) {
    return v ? Json(v->path) : Json(nullptr);
  }
  // The texture loaded for the path, as a path read back from JSON gives.
  static void copy(const std::shared_ptr<Texture>& from, std::shared_ptr<Texture>& to,
                   CopyContext& c) {
    to = from ? c.texture(from->path) : nullptr;
  }
  static void load(std::shared_ptr<Texture>& v, const Json& j, LoadContext& l);
};
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static constexpr FieldKind kind = FieldKind::Clip;
  static const char* type() { return "AudioClip"; }
  static Json save(const std::shared_ptr<AudioClip>& v, SaveContext&) {
    return v ? Json(v->path) : Json(nullptr);
  }
  static void copy(const std::shared_ptr<AudioClip>& from, std::shared_ptr<AudioClip>& to,
                   CopyContext& c) {
    to = from ? c.clip(from->path) : nullptr;
  }
  static void load(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext& l);
};
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static constexpr FieldKind kind = FieldKind::Material;
  static const char* type() { return "Material"; }
  static Json save(const std::shared_ptr<Material>& v, SaveContext& s) {
    return v ? Json(s.material_name(v)) : Json(nullptr);
  }
  // Shared: a copy uses the material the original uses.
  static void copy(const std::shared_ptr<Material>& from, std::shared_ptr<Material>& to,
                   CopyContext&) {
    to = from;
  }
  static void load(std::shared_ptr<Material>& v, const Json& j, LoadContext& l);
};

// Copies one value for an object copy: through the codec's copy when it has one, else through
// JSON (a record written by game code), saved and read back with the copy's references.
template <class V>
void copy_value(const V& from, V& to, CopyContext& c);

template <class E>
struct FieldCodec<std::vector<E>> {
  static constexpr FieldKind kind = FieldKind::List;
  static std::string type_name() { return std::string("list<") + FieldCodec<E>::type() + ">"; }
  static const char* type() { return "list"; }
  static Json save(const std::vector<E>& v, SaveContext& s) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldCodec<E>::save(e, s));
    return a;
  }
  static void copy(const std::vector<E>& from, std::vector<E>& to, CopyContext& c) {
    if (&from == &to) return;
    to.clear();
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
      try {
        copy_value<E>(from[i], to[i], c);
      } catch (const FieldError& e) {
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static void load(std::vector<E>& v, const Json& j, LoadContext& l) {
    if (!j.is_array()) throw FieldError("expected list, got " + std::string(j.type_name()));
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<E>::load(v[i], j[i], l);
      } catch (const FieldError& e) {
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
};

template <class V>
void copy_value(const V& from, V& to, CopyContext& c) {
  if constexpr (requires { FieldCodec<V>::copy(from, to, c); })
    FieldCodec<V>::copy(from, to, c);
  else
    FieldCodec<V>::load(to, FieldCodec<V>::save(from, c), c);
}

template <class V>
constexpr FieldKind field_kind_of() {
  if constexpr (requires { FieldCodec<V>::kind; })
    return FieldCodec<V>::kind;
  else
    return FieldKind::Record;
}
template <class V>
const EnumValues* enum_values_for() {
  if constexpr (std::is_enum_v<V>) return &enum_values_of<V>();
  return nullptr;
}

template <class V, class = void>
struct has_target : std::false_type {};
template <class V>
struct has_target<V, std::void_t<decltype(FieldCodec<V>::target(std::declval<V>()))>>
    : std::true_type {};

// --- registry entries ------------------------------------------------------------------------
struct FieldInfo {
  std::string name;
  std::string type;  // "bool", "int", "float", "string", "Vec3", "Quat", "Color", "GameObject",
                     // "Component", "Texture", "AudioClip", "Material", "enum", "list<...>"
  FieldKind kind = FieldKind::Record;
  FieldKind element_kind = FieldKind::None;  // lists only
  const EnumValues* enum_values = nullptr;   // enums and lists of enums
  // A value behind a getter only: saved scenes leave it out, and setting it (a scene file, a
  // script, the editor) is refused with "read-only".
  bool read_only = false;
  std::function<Json(const Component&, SaveContext&)> save;
  std::function<void(Component&, const Json&, LoadContext&)> load;
  // Sets the field of `to` from the same field of `from` (an object copy), mapping references
  // as CopyContext says: the same value save and then load would give. Null for read-only
  // fields, which copies leave out as saved scenes do.
  std::function<void(const Component& from, Component& to, CopyContext&)> copy;
  // For reference fields and lists of references: the object or component referred to.
  std::function<Object*(const Component&, std::optional<size_t> index)> target;
  std::function<size_t(const Component&)> size;  // lists only
  bool is_reference = false;
  bool is_list = false;
  // The value (or a list's element) is a plain pointer, which dangles once its target is
  // destroyed; reference fields are Ref<T> (see the type registry test).
  bool raw_pointer = false;
  // For the editor's property panel: a field kept with the scene but not shown there, and the
  // range a number may be set to there (the loader does not check it).
  bool hidden_in_editor = false;
  std::optional<std::pair<float, float>> editor_range;
  std::string editor_hint;  // a line the property panel shows beside the field
};

struct MethodInfo {
  std::string name;
  bool takes_int = false;
  std::function<void(Component&, int)> call;
};

// A class-wide value (`G_manager::levelcount`, `Menumanager::next`, `Time::timeScale`).
struct StaticFieldInfo {
  std::string name;
  std::string type;
  FieldKind kind = FieldKind::Record;
  std::function<Json()> get;
  std::function<void(const Json&)> set;
  std::function<Object*()> target;  // for reference values
  bool read_only = false;            // a value behind a getter with no setter
  bool raw_pointer = false;          // as FieldInfo::raw_pointer
  // A value fixed in the code (a table the game plays by): the type list prints it, so tools
  // that write scenes read it from the game instead of keeping a copy.
  bool constant = false;
  // Puts the value back to what it was when first registered in this process; null for
  // read-only values and values each Runtime owns itself (Time's).
  std::function<void()> reset;
};

// The launch value of one class-wide value, remembered once per process under `key` (the
// variable's or the getter's address), so registering again does not take a changed value.
std::function<void()> remember_launch_value(
    const void* key, const std::function<std::function<void()>()>& capture);

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;  // null for static-only types
  // Constructs a new one, as create does, in the memory of one of this type destructed before
  // (an object pool's); null for types create's memory cannot be reused for.
  std::function<Component*(void* memory)> construct_at;
  size_t size = 0;  // of the memory construct_at takes
  std::function<bool(const Component&)> is_instance;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<StaticFieldInfo> statics;
  // The level editor runs `start` of this type's components in edit mode too (node paths that
  // lay themselves out while being edited); other types only get on_validate, on_draw_gizmos
  // and editor_update there.
  bool runs_in_editor = false;
  // The fields an object copy sets, in the order it sets them (see copy_order()).
  mutable std::vector<const FieldInfo*> copy_fields;
  mutable const FieldInfo* copy_fields_of = nullptr;  // fields.data() when they were listed
  mutable size_t copy_fields_count = 0;               // fields.size() then

  const FieldInfo* find_field(std::string_view n) const;
  // The fields an object copy sets on a component of this type, in the order a load from JSON
  // sets them (by name, as a JSON object keeps its keys), one per name: the entry a load would
  // use (the last one registered under it), read-only ones left out as a save leaves them out.
  // Listed at the first copy and again whenever the fields change.
  const std::vector<const FieldInfo*>& copy_order() const;
  const MethodInfo* find_method(std::string_view n) const;
  const StaticFieldInfo* find_static(std::string_view n) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    using Codec = FieldCodec<M>;
    FieldInfo f = describe<M>(std::move(name));
    f.save = [member](const Component& c, SaveContext& s) {
      return Codec::save(static_cast<const T&>(c).*member, s);
    };
    f.load = [member](Component& c, const Json& j, LoadContext& l) {
      Codec::load(static_cast<T&>(c).*member, j, l);
    };
    f.copy = [member](const Component& from, Component& to, CopyContext& cx) {
      copy_value<M>(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, cx);
    };
    if constexpr (has_target<M>::value) {
      f.is_reference = true;
      f.target = [member](const Component& c, std::optional<size_t>) -> Object* {
        return Codec::target(static_cast<const T&>(c).*member);
      };
    }
    if constexpr (field_kind_of<M>() == FieldKind::List) {
      using E = typename M::value_type;
      f.size = [member](const Component& c) { return (static_cast<const T&>(c).*member).size(); };
      f.target = [member](const Component& c, std::optional<size_t> i) -> Object* {
        if constexpr (has_target<E>::value) {
          const auto& list = static_cast<const T&>(c).*member;
          if (!i || *i >= list.size()) return nullptr;
          return FieldCodec<E>::target(list[*i]);
        } else {
          return nullptr;
        }
      };
      f.is_reference = has_target<E>::value;
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A value read and written through accessors (a setter with side effects, such as a UI
  // text marking its layout dirty).
  template <class V>
  TypeBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
    using Plain = std::remove_cvref_t<V>;
    property(std::move(name), getter);
    FieldInfo& f = info_.fields.back();
    f.read_only = false;
    f.load = [setter](Component& c, const Json& j, LoadContext& l) {
      Plain v{};
      FieldCodec<Plain>::load(v, j, l);
      (static_cast<T&>(c).*setter)(v);
    };
    f.copy = [getter, setter](const Component& from, Component& to, CopyContext& cx) {
      Plain v{};
      copy_value<Plain>((static_cast<const T&>(from).*getter)(), v, cx);
      (static_cast<T&>(to).*setter)(v);
    };
    return *this;
  }
  // A read-only value (a speed, an rpm): shown and dumped, never set from outside.
  template <class V>
  TypeBuilder& property(std::string name, V (T::*getter)() const) {
    using Plain = std::remove_cvref_t<V>;
    using Codec = FieldCodec<Plain>;
    FieldInfo f = describe<Plain>(std::move(name));
    f.read_only = true;
    f.save = [getter](const Component& c, SaveContext& s) {
      return Codec::save((static_cast<const T&>(c).*getter)(), s);
    };
    f.load = [](Component&, const Json&, LoadContext&) { throw FieldError("read-only"); };
    if constexpr (has_target<Plain>::value) {
      f.is_reference = true;
      f.target = [getter](const Component& c, std::optional<size_t>) -> Object* {
        return Codec::target((static_cast<const T&>(c).*getter)());
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // The value names of an enum, registered once; every field of that enum type (in any
  // registered type) is then stored and shown by name.
  template <class E>
    requires std::is_enum_v<E>
  TypeBuilder& enum_values(std::initializer_list<std::pair<const char*, E>> names) {
    EnumValues& table = enum_values_of<E>();
    table.values.clear();
    for (const auto& [n, v] : names) table.values.emplace_back(n, static_cast<long long>(v));
    return *this;
  }

  TypeBuilder& method(std::string name, void (T::*fn)()) {
    info_.methods.push_back(
        {std::move(name), false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& method(std::string name, void (T::*fn)(int)) {
    info_.methods.push_back(
        {std::move(name), true, [fn](Component& c, int a) { (static_cast<T&>(c).*fn)(a); }});
    return *this;
  }
  // Handlers that return a value (the value is dropped when called by name).
  template <class R>
  TypeBuilder& method(std::string name, R (T::*fn)()) {
    info_.methods.push_back(
        {std::move(name), false, [fn](Component& c, int) { (void)(static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  // A handler that is a callable taking the component (and the int argument, when it takes
  // one): numbered handlers registered in a loop, each capturing its number.
  template <class F>
    requires(!std::is_member_pointer_v<F> && std::invocable<F&, T&>)
  TypeBuilder& method(std::string name, F fn) {
    info_.methods.push_back({std::move(name), false,
                             [fn = std::move(fn)](Component& c, int) mutable {
                               (void)fn(static_cast<T&>(c));
                             }});
    return *this;
  }
  template <class F>
    requires(!std::is_member_pointer_v<F> && !std::invocable<F&, T&> &&
             std::invocable<F&, T&, int>)
  TypeBuilder& method(std::string name, F fn) {
    info_.methods.push_back({std::move(name), true,
                             [fn = std::move(fn)](Component& c, int a) mutable {
                               (void)fn(static_cast<T&>(c), a);
                             }});
    return *this;
  }

  template <class V>
  TypeBuilder& static_field(std::string name, V* ptr) {
    using Codec = FieldCodec<V>;
    StaticFieldInfo s;
    s.name = std::move(name);
    s.type = Codec::type();
    s.kind = field_kind_of<V>();
    s.raw_pointer = std::is_pointer_v<V>;
    s.get = [ptr]() {
      NullSave ctx;
      return Codec::save(*ptr, ctx);
    };
    s.set = [ptr](const Json& j) {
      NullLoad ctx;
      Codec::load(*ptr, j, ctx);
    };
    if constexpr (has_target<V>::value) s.target = [ptr]() { return Codec::target(*ptr); };
    s.reset = remember_launch_value(ptr, [ptr]() -> std::function<void()> {
      return [ptr, launch = *ptr]() { *ptr = launch; };
    });
    info_.statics.push_back(std::move(s));
    return *this;
  }
  // A class-wide value behind accessor functions (engine values such as Time::timeScale).
  template <class V>
  TypeBuilder& static_property(std::string name, V (*getter)(),
                               std::type_identity_t<void (*)(V)> setter) {
    using Plain = std::remove_cvref_t<V>;
    using Codec = FieldCodec<Plain>;
    StaticFieldInfo s;
    s.name = std::move(name);
    s.type = Codec::type();
    s.kind = field_kind_of<Plain>();
    s.raw_pointer = std::is_pointer_v<Plain>;
    s.get = [getter]() {
      NullSave ctx;
      return Codec::save(getter(), ctx);
    };
    s.set = [setter](const Json& j) {
      Plain v{};
      NullLoad ctx;
      Codec::load(v, j, ctx);
      if (setter) setter(v);
    };
    s.read_only = setter == nullptr;
    if (setter)
      s.reset = remember_launch_value(reinterpret_cast<const void*>(getter),
                                      [getter, setter]() -> std::function<void()> {
                                        return [setter, launch = Plain(getter())]() {
                                          setter(launch);
                                        };
                                      });
    info_.statics.push_back(std::move(s));
    return *this;
  }
  // A value fixed in the code, listed with its value by the type list (`pillion types`) so the
  // scene generators read it from the game (G_manager's time table).
  template <class V>
  TypeBuilder& static_constant(std::string name, V (*getter)()) {
    static_property<V>(std::move(name), getter, nullptr);
    info_.statics.back().constant = true;
    return *this;
  }
  // A class-wide value that each Runtime already owns (Time's clock): not reset for a new one.
  TypeBuilder& per_runtime(std::string_view static_name) {
    for (StaticFieldInfo& s : info_.statics)
      if (s.name == static_name) s.reset = nullptr;
    return *this;
  }

  // Editor hints for a field registered before: kept out of the property panel, or limited
  // to a range there.
  TypeBuilder& hide_in_editor(std::string_view field) {
    if (FieldInfo* f = last_field(field)) f->hidden_in_editor = true;
    return *this;
  }
  TypeBuilder& editor_range(std::string_view field, float min, float max) {
    if (FieldInfo* f = last_field(field)) f->editor_range = std::make_pair(min, max);
    return *this;
  }
  TypeBuilder& editor_hint(std::string_view field, std::string hint) {
    if (FieldInfo* f = last_field(field)) f->editor_hint = std::move(hint);
    return *this;
  }

  // See TypeInfo::runs_in_editor.
  TypeBuilder& runs_in_editor() {
    info_.runs_in_editor = true;
    return *this;
  }

  // Takes over the fields and methods of a registered base class.
  TypeBuilder& inherit(const TypeInfo& base) {
    info_.fields.insert(info_.fields.begin(), base.fields.begin(), base.fields.end());
    info_.methods.insert(info_.methods.begin(), base.methods.begin(), base.methods.end());
    return *this;
  }

 private:
  struct NullSave : SaveContext {
    Json object_id(const GameObject* o) override;
    std::string material_name(const std::shared_ptr<Material>& m) override {
      return m ? m->name : "";
    }
  };
  struct NullLoad : LoadContext {
    GameObject* object(const Json&) override { throw FieldError("no objects here"); }
    std::shared_ptr<Material> material(const std::string&) override {
      throw FieldError("no materials here");
    }
  };
  // Name, type and kinds of a field holding a V.
  template <class V>
  static FieldInfo describe(std::string name) {
    using Codec = FieldCodec<V>;
    FieldInfo f;
    f.name = std::move(name);
    if constexpr (requires { Codec::type_name(); })
      f.type = Codec::type_name();
    else
      f.type = Codec::type();
    f.kind = field_kind_of<V>();
    f.enum_values = enum_values_for<V>();
    f.raw_pointer = std::is_pointer_v<V>;
    if constexpr (field_kind_of<V>() == FieldKind::List) {
      using E = typename V::value_type;
      f.is_list = true;
      f.raw_pointer = std::is_pointer_v<E>;
      f.element_kind = field_kind_of<E>();
      f.enum_values = enum_values_for<E>();
    }
    return f;
  }
  FieldInfo* last_field(std::string_view name) {
    for (auto it = info_.fields.rbegin(); it != info_.fields.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  TypeInfo& info_;
};

template <class T>
Json TypeBuilder<T>::NullSave::object_id(const GameObject* o) {
  return o ? Json(o->path()) : Json(nullptr);
}

class Registry {
 public:
  // A registry puts its class-wide values back to their launch values whenever a Runtime is
  // created (see reset_class_values).
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  static Registry& global();

  // Registers a component type; T::reflect(TypeBuilder<T>&) describes it when present.
  template <class T>
  TypeInfo& add(std::string name) {
    TypeInfo& info = entry(name);
    by_class_[std::type_index(typeid(T))] = &info;
    info.create = [&info]() -> std::unique_ptr<Component> {
      auto c = std::make_unique<T>();
      c->set_type_info(&info);
      c->set_frame_hooks(frame_hooks_of<T>());
      return c;
    };
    if constexpr (alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      info.size = sizeof(T);
      info.construct_at = [&info](void* memory) -> Component* {
        T* c = ::new (memory) T();
        c->set_type_info(&info);
        c->set_frame_hooks(frame_hooks_of<T>());
        return c;
      };
    }
    info.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    TypeBuilder<T> b(info);
    if constexpr (requires { T::reflect(b); }) T::reflect(b);
    return info;
  }
  // Registers with an outside description (engine types whose class stays plain).
  template <class T>
  TypeInfo& add(std::string name, const std::function<void(TypeBuilder<T>&)>& describe) {
    TypeInfo& info = add<T>(name);
    TypeBuilder<T> b(info);
    describe(b);
    return info;
  }
  // A type that only carries class-wide values (Time, AudioListener statics, ...).
  TypeInfo& add_static_only(std::string name) { return entry(std::move(name)); }
  template <class T>
  TypeBuilder<T> builder(TypeInfo& info) {
    return TypeBuilder<T>(info);
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* type_of(const Component& c) const;
  std::vector<const TypeInfo*> types() const;
  std::unique_ptr<Component> create(std::string_view name) const;

  // Every class-wide value back to the value it had when first registered in this process.
  // Runs at the creation of each Runtime; scene loads within one runtime keep the values.
  void reset_class_values() const;

  // Types, fields (kind, element kind, enum value names, read-only) and class-wide values (with
  // the value of constants) as JSON: what `pillion types` prints and the scene generators read
  // enum names and constants from.
  Json describe_types() const;

 private:
  TypeInfo& entry(std::string name);
  int runtime_hook_ = 0;
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
  std::map<std::type_index, TypeInfo*> by_class_;
};

}  // namespace engine
