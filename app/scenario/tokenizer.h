#pragma once
// Splits one script line into arguments: blanks separate them, and an argument with blanks or
// quotes is written in double quotes with \" and \\ escapes ("Vehicle 0").
#include <string>
#include <string_view>
#include <vector>

namespace app::scenario {

struct Tokens {
  std::vector<std::string> args;
  // Non-empty when the line cannot be split: an unclosed quote, or an unknown escape in quotes
  // ("column 12: unknown escape '\q' ..."; columns count bytes from 1).
  std::string error;
};

Tokens tokenize(std::string_view line);

// Writes an argument back so that tokenize reads it as the same text (for messages).
std::string quote_if_needed(std::string_view arg);

}  // namespace app::scenario
