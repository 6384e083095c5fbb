/*
 * Writes a json value as text by walking it recursively, with a space after each comma and colon,
 * which the library's own compact dump leaves out. Strings and keys are left to that dump for
 * their escaping, and floats go through format_number.
 */
#include "app/scenario/json_line.h"

#include <fmt/format.h>

#include <cmath>

namespace app::scenario {
namespace {

template <class J>
void write(const J& v, std::string& out) {
  switch (v.type()) {
    case J::value_t::null:
    case J::value_t::discarded:
      out += "null";
      break;
    case J::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      break;
    case J::value_t::number_integer:
      out += std::to_string(v.template get<int64_t>());
      break;
    case J::value_t::number_unsigned:
      out += std::to_string(v.template get<uint64_t>());
      break;
    case J::value_t::number_float:
      out += format_number(v.template get<double>());
      break;
    case J::value_t::string:
      // The replace handler puts U+FFFD in place of bytes that are not UTF-8; the default handler
      // would throw and lose the whole line.
      out += v.dump(-1, ' ', false, J::error_handler_t::replace);
      break;
    case J::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ", ";
        first = false;
        write(e, out);
      }
      out += ']';
      break;
    }
    case J::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        out += J(it.key()).dump(-1, ' ', false, J::error_handler_t::replace);
        out += ": ";
        write(it.value(), out);
      }
      out += '}';
      break;
    }
    case J::value_t::binary:
      out += "null";
      break;
  }
}

}  // namespace

std::string format_number(double value) {
  if (!std::isfinite(value)) return "null";  // JSON has no NaN or infinity
  if (value == 0) return "0";                // no "-0"
  // A field's 0.1f arrives widened to 0.10000000149011612; the trip through float leaves it
  // unchanged, so it prints as 0.1. A double 0.1 is changed by that trip and is printed as a
  // double, also as 0.1.
  float f = static_cast<float>(value);
  if (static_cast<double>(f) == value) return fmt::format("{}", f);
  return fmt::format("{}", value);
}

std::string json_line(const nlohmann::json& value) {
  std::string out;
  write(value, out);
  return out;
}

}  // namespace app::scenario
