/*
 * Turns the text of a script value into JSON according to the field's type, and compares a field's
 * JSON with an expected one. value_from_text picks a branch by type name: simple types go through
 * the strict number parsers or fixed words, and what is left is read as JSON, with a looser number
 * list accepted for vectors. values_equal calls itself on lists and objects, so its number
 * tolerance and path rule hold at each depth.
 */
#include "app/scenario/values.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/scenario/reference.h"

namespace app::scenario {

using Json = nlohmann::json;

// strtoll skips leading blanks and stops at the first character that does not fit, so both ends
// are checked: " 5" and "5x" fail. A number too large for long long fails through errno. out may
// be overwritten even when the result is false.
bool parse_int(const std::string& text, long long& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

bool parse_float(const std::string& text, double& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan", which isfinite turns away.
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

namespace {

bool is_vector_type(const std::string& type) {
  return type == "Vec2" || type == "Vec3" || type == "Quat" || type == "Color";
}

// "1 2 3" or "1, 2, 3" for a vector, as well as JSON "[1, 2, 3]".
bool loose_numbers(const std::string& text, Json& out) {
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = ' ';
  out = Json::array();
  const char* p = s.c_str();
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // end == p means no number starts here, as at the x of "1 x"; out already holds the 1 by then,
    // so it counts only when the result is true.
    if (end == p || !std::isfinite(v)) return false;
    out.push_back(v);
    p = end;
  }
  return !out.empty();
}

}  // namespace

Json value_from_text(const std::string& type, const std::string& text) {
  if (type == "bool") {
    if (text == "true") return true;
    if (text == "false") return false;
    throw ScriptError("expected true or false, got '" + text + "'");
  }
  if (type == "int") {
    long long v = 0;
    if (!parse_int(text, v)) throw ScriptError("expected an int, got '" + text + "'");
    // Fields hold 32-bit ints; a larger number would wrap when assigned.
    if (v < INT32_MIN || v > INT32_MAX) throw ScriptError("int " + text + " is out of range");
    return v;
  }
  if (type == "float") {
    double v = 0;
    if (!parse_float(text, v)) throw ScriptError("expected a number, got '" + text + "'");
    return v;
  }
  if (type == "string") return text;
  // An enum value by name, or by number as older scene files have it; the field checks it.
  if (type == "enum") {
    long long v = 0;
    return parse_int(text, v) ? Json(v) : Json(text);
  }
  if (type == "Texture" || type == "AudioClip" || type == "Material")
    return text == "null" ? Json(nullptr) : Json(text);
  if (type == "GameObject" || type == "Component") {
    if (text == "null") return nullptr;
    if (text.empty() || text[0] != '/')
      throw ScriptError("expected an object path (/A/B) or null, got '" + text + "'");
    return Json{{"path", text}};
  }
  // The false argument turns a parse failure into a discarded value instead of an exception, so "1
  // 2 3" can go on to loose_numbers. Valid JSON is returned as parsed, its shape unchecked here.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    if (is_vector_type(type) && loose_numbers(text, j)) return j;
    throw ScriptError("expected a " + type + " value as JSON (e.g. [1, 2, 3]), got '" + text + "'");
  }
  return j;
}

bool values_equal(const Json& actual, const Json& expected) {
  // A reference read back as {"path": P} equals the path P written in a list.
  if (actual.is_object() && actual.size() == 1 && actual.contains("path") && expected.is_string())
    return actual["path"] == expected;
  if (actual.is_number() && expected.is_number()) {
    // One float side is enough for the tolerance, so 1 equals 1.00005. The extra 1e-9 lets a
    // difference of 0.0001 pass despite rounding.
    if (actual.is_number_float() || expected.is_number_float())
      return std::fabs(actual.get<double>() - expected.get<double>()) <= 0.0001 + 1e-9;
    return actual.get<long long>() == expected.get<long long>();
  }
  if (actual.is_array() && expected.is_array()) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
      if (!values_equal(actual[i], expected[i])) return false;
    return true;
  }
  if (actual.is_object() && expected.is_object()) {
    // Equal sizes, plus each key of actual found in expected, mean the same set of keys.
    if (actual.size() != expected.size()) return false;
    for (auto it = actual.begin(); it != actual.end(); ++it)
      if (!expected.contains(it.key()) || !values_equal(it.value(), expected[it.key()]))
        return false;
    return true;
  }
  return actual == expected;
}

}  // namespace app::scenario
