#include "app/scenario/tokenizer.h"

namespace app::scenario {
namespace {
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}
}  // namespace

Tokens tokenize(std::string_view line) {
  Tokens out;
  size_t i = 0;
  while (true) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    // Quoted and plain parts may touch ("Text@"Vehicle 0 is one argument), as in a shell.
    while (i < line.size() && !is_blank(line[i])) {
      if (line[i] != '"') {
        arg += line[i++];
        continue;
      }
      ++i;  // opening quote
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          // Only \" and \\ are escapes; anything else after a backslash is a mistake that
          // would otherwise pass as text the script did not mean.
          if (line[i] != '"' && line[i] != '\\') {
            out.error = "column " + std::to_string(i) + ": unknown escape '\\" +
                        std::string(1, line[i]) + "' (in quotes only \\\" and \\\\ are escapes)";
            return out;
          }
          arg += line[i++];
          continue;
        }
        arg += c;
      }
      if (!closed) {
        out.error = "unclosed quote";
        return out;
      }
    }
    out.args.push_back(std::move(arg));
  }
  return out;
}

std::string quote_if_needed(std::string_view arg) {
  // An empty argument has to be written as "", because tokenize skips bare blanks and would lose
  // it.
  bool plain = !arg.empty();
  for (char c : arg)
    if (is_blank(c) || c == '"' || c == '\\') plain = false;
  if (plain) return std::string(arg);
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace app::scenario
