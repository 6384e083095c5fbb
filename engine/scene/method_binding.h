#pragma once
// A handler bound by name in a scene file: "on click: call Menumanager.levelselection with 4".
// The method is checked against the registry when the scene loads, so a misspelt name is a load
// error, never a silent no-op.
#include <optional>
#include <string>

#include "engine/scene/registry.h"

namespace engine {

struct MethodBinding {
  Ref<Component> target;
  std::string method;
  std::optional<int> arg;

  // Calls the handler; logs and does nothing when the target is gone.
  void call() const;
};

// {"target": {"ref": ID, "type": "Menumanager"}, "method": "levelselection", "arg": 4}
template <>
struct FieldCodec<MethodBinding> {
  static constexpr FieldKind kind = FieldKind::Binding;
  static const char* type() { return "MethodBinding"; }
  static Json save(const MethodBinding& b, SaveContext& s);
  static void load(MethodBinding& b, const Json& j, LoadContext& l);
  // What save and load give: the target's registered type on the mapped owner, the method
  // checked; a binding with no target keeps only its method name.
  static void copy(const MethodBinding& from, MethodBinding& to, CopyContext& c);
};

}  // namespace engine
