#pragma once
// Field values as scripts write them: `true`/`false`, ints, floats, texts, object paths for
// references ("/Canvas/Panel" or null) and JSON for vectors, colours and lists ("[1, 2, 3]").
#include <nlohmann/json.hpp>
#include <string>

namespace app::scenario {

// VALUE read for a field of the given registry type, in the form the field's value is read
// back in (references as {"path": ...}). Throws ScriptError with the reason.
nlohmann::json value_from_text(const std::string& type, const std::string& text);

// Whether a field's value equals the expected one: numbers within 0.0001 when either is a
// float, everything else exactly.
bool values_equal(const nlohmann::json& actual, const nlohmann::json& expected);

// Strict numbers: the whole text must be the number.
bool parse_int(const std::string& text, long long& out);
bool parse_float(const std::string& text, double& out);

}  // namespace app::scenario
