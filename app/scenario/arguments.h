#pragma once
// Readers for the arguments of scenario commands, shared by the commands' parse functions.
// Each throws ScriptError with the reason the line cannot run.
#include <string>

#include "app/scenario/script.h"
#include "engine/core/input.h"
#include "engine/scene/registry.h"

namespace app::scenario {

// A strict decimal int within min...max; `what` names it with its article ("a scene index").
long long int_arg(const std::string& text, long long min, long long max, const char* what);
double float_arg(const std::string& text, const char* what);
// Seconds for `seconds` and `until`: 0 to a million.
double seconds_arg(const std::string& text);
// `yes` or `no` (true|false, down|up, fill|nofill).
bool bool_arg(const std::string& text, const char* yes, const char* no);
engine::Key key_arg(const std::string& text);

// A reference that ends in a field (REF.FIELD or TYPE::FIELD).
Reference field_ref(const std::string& text, const engine::Registry& registry);
// c.text as a VALUE for the field c.ref names, checked against the field's type when the
// registry tells it (otherwise at run time); `assigning` for set-field.
void field_value(Command& c, const ParseContext& context, bool assigning);

// The type a reference names when it is a plain TYPE or TYPE@NAME.
const engine::TypeInfo* direct_type(const Reference& r, const engine::Registry& registry);
bool any_type_has_method(const engine::Registry& registry, std::string_view method);

}  // namespace app::scenario
