/*
 * Turns floating-point numbers into text by trying printf precisions from the smallest up and
 * keeping the first that strtof or strtod reads back as an equal value; parsing goes the other way
 * and demands that strtof consume the whole text.
 */
#include "engine/core/number_text.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

std::string shortest_text(float v) {
  char buf[48];
  // Nine significant digits tell any two floats apart, so only NaN, which never compares equal,
  // runs the loop out and keeps the nine-digit text.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::string shortest_scientific(double v) {
  char buf[48];
  for (int decimals = 0; decimals <= 16; ++decimals) {
    std::snprintf(buf, sizeof buf, "%.*e", decimals, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

bool parse_float(std::string_view text, float& out) {
  if (text.empty() || text.size() > 64 || text.front() == '+') return false;
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '\n' || c == 'x' || c == 'X') return false;
  const std::string copy(text);
  char* end = nullptr;
  const float v = std::strtof(copy.c_str(), &end);
  // strtof stops at the first character it cannot use, so "1.5f" ends one short and fails.
  if (end != copy.c_str() + copy.size()) return false;
  out = v;
  return true;
}

}  // namespace engine
