#pragma once
// References in scenario scripts: what a script names in the loaded scenes.
//   TYPE           the first active component of that type, in hierarchy order
//   TYPE@NAME      the component of that type on the object named NAME (active or not)
//   TYPE::FIELD    a class-wide value
//   /A/B/C         an object by its path of names from a scene root
// followed by any number of .FIELD or .FIELD[I] steps; a step through a field that holds an
// object or component reference continues on that object or component, and a step from an
// object reads the first of its components that has the field.
//
// Parsing checks everything the registry can tell before the run (types, fields, statics);
// what needs the live scene (a missing object, the type behind a reference) is found when the
// reference is resolved, and the run reports it as a failed expectation.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/scene/registry.h"

namespace app::scenario {

// A line that cannot run; the parser adds FILE:LINE.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Reference {
  enum class Kind { Component, Named, Static, Path };
  struct Step {
    std::string field;
    std::optional<size_t> index;
  };
  Kind kind = Kind::Component;
  std::string type;         // Component, Named, Static
  std::string name;         // Named: the object's name; Path: the path
  std::string static_name;  // Static
  std::vector<Step> steps;
  std::string text;  // as written, for messages

  bool ends_in_field() const { return !steps.empty() || kind == Kind::Static; }
};

// Throws ScriptError with the reason.
Reference parse_reference(std::string_view text, const engine::Registry& registry);

// The registry type of the value a reference ends in, when the registry alone tells it
// ("float", "int", "bool", "string", "Vec3", "GameObject", "list<int>", ...).
std::optional<std::string> static_value_type(const Reference& ref,
                                             const engine::Registry& registry);
// The component field a reference ends in, when the registry alone tells it (TYPE.FIELD).
const engine::FieldInfo* known_field(const Reference& ref, const engine::Registry& registry);

// What a reference names at one moment of the run.
struct Target {
  engine::GameObject* object = nullptr;    // the object named, or the named component's object
  engine::Component* component = nullptr;  // the component named, if it names one
  // When the reference ends in a field (or a class-wide value):
  bool is_field = false;
  bool is_reference = false;  // the field holds an object or component reference
  nlohmann::json value;       // its value as the dump shows it (references as {"path": ...})
  std::string type;           // its registry type
  // Where the value lives, for set-field.
  engine::Component* owner = nullptr;
  const engine::FieldInfo* field = nullptr;
  const engine::StaticFieldInfo* static_field = nullptr;
  bool element = false;  // the last step took a list element
};

class Resolver {
 public:
  Resolver(engine::Runtime& runtime, const engine::Registry& registry)
      : runtime_(runtime), registry_(registry) {}
  // Null with the reason in `error` when the scene holds nothing of the kind.
  std::optional<Target> resolve(const Reference& ref, std::string& error) const;
  // The live components of a type (any object, active or not).
  int count(const std::string& type) const;

 private:
  bool step(Target& t, const Reference::Step& s, const std::string& so_far,
            std::string& error) const;
  engine::Runtime& runtime_;
  const engine::Registry& registry_;
};

// How a field value is named in messages: an object reference by its path, "null", or the
// value as JSON.
std::string describe_value(const nlohmann::json& value);

}  // namespace app::scenario
