#pragma once
// Floating-point numbers as text and back, the shortest text that reads back as the same
// number, with printf and strtod: not every standard library has floating-point to_chars and
// from_chars yet (the web build's libc++ 13 has not). The game never changes the C locale, so
// the decimal point is always '.'.
#include <string>
#include <string_view>

namespace engine {

// The shortest %g text that reads back as `v` (0.8f gives "0.8").
std::string shortest_text(float v);

// The shortest %e text that reads back as `v` (6.0798006 gives "6.0798006e+00"); `v` finite.
std::string shortest_scientific(double v);

// The whole of `text` read as a float, as from_chars does: no spaces, no '+', no hex; false
// (and `out` unchanged) when it is not one number.
bool parse_float(std::string_view text, float& out);

}  // namespace engine
