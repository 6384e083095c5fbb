/*
 * Reads JSON files through a chain of checks: the raw text is read in chunks against a byte limit,
 * its bracket depth is scanned without recursion, and only then does the parser build a tree.
 * Read, nesting and parse failures are thrown as std::runtime_error starting with the file name.
 * Separately, a value already built can be measured for depth or quoted in shortened form for
 * messages.
 */
#include "engine/scene/json_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace engine {

std::string check_json_nesting(std::string_view text, int max_depth) {
  int depth = 0;
  int line = 1;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With max_depth 1, "[[1]]" fails at the second bracket, where depth becomes 2, while "[1]"
      // passes.
      if (++depth > max_depth)
        return "JSON nested more than " + std::to_string(max_depth) + " levels deep (line " +
               std::to_string(line) + ")";
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;  // unbalanced text is the parser's to report
    }
  }
  return {};
}

bool nests_deeper_than(const nlohmann::json& value, int max_depth) {
  if (!value.is_structured()) return false;
  // A container reached with no levels left is already too deep: [[1]] with max_depth 1 recurses
  // into [1] with 0 and gives true, while [1] only meets a scalar there.
  if (max_depth <= 0) return true;
  for (const auto& e : value)
    if (nests_deeper_than(e, max_depth - 1)) return true;
  return false;
}

namespace {

// Appends at most `room` characters; returns false once the room ran out.
bool append_brief(const nlohmann::json& v, std::string& out, size_t limit, int depth) {
  if (out.size() >= limit) return false;
  if (!v.is_structured()) {
    out += v.dump();
    return out.size() < limit;
  }
  // The value passed in is depth 0, so containers at depths 0 to 32 are opened and one at 33
  // becomes a stub, which bounds this recursion.
  if (depth > 32) {
    out += v.is_array() ? "[...]" : "{...}";
    return out.size() < limit;
  }
  out += v.is_array() ? '[' : '{';
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (v.is_object()) out += nlohmann::json(it.key()).dump() + ": ";
    if (!append_brief(it.value(), out, limit, depth + 1)) return false;
  }
  out += v.is_array() ? ']' : '}';
  return out.size() < limit;
}

}  // namespace

std::string brief(const nlohmann::json& value, size_t max_chars) {
  std::string out;
  if (!append_brief(value, out, max_chars, 0) || out.size() > max_chars) {
    // The last piece appended may overshoot the limit, so the text is cut back here; the mark
    // comes on top, giving at most max_chars + 3 characters.
    out.resize(std::min(out.size(), max_chars));
    out += "...";
  }
  return out;
}

namespace {

// The file's text, checked for size and nesting before any parser sees it.
std::string read_checked_text(const std::filesystem::path& file, const char* what) {
  auto fail = [&](const std::string& reason) {
    return std::runtime_error(file.string() + ": " + reason);
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(std::string("cannot read the ") + what + ": " + std::strerror(errno));
  std::string text;
  std::vector<char> buf(1 << 16);
  while (true) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the read's error is saved first.
      int err = errno;
      ::close(fd);
      throw fail(std::string("cannot read the ") + what + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf.data(), static_cast<size_t>(n));
    // Checked after each chunk, so an oversized or endless file is stopped at most one 64 KiB
    // buffer past the limit.
    if (text.size() > kMaxSceneFileBytes) {
      ::close(fd);
      throw fail(std::string("the ") + what + " is larger than " +
                 std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
    }
  }
  ::close(fd);
  if (std::string deep = check_json_nesting(text); !deep.empty()) throw fail(deep);
  return text;
}

template <class J>
J parse_checked(const std::filesystem::path& file, const std::string& text) {
  try {
    return J::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Parse errors and numbers out of range ("number overflow parsing '1e400'") alike.
    std::string reason = e.what();
    // The parser's message can quote the text it read last, so a long bad token would otherwise
    // fill the error.
    if (reason.size() > kMaxQuotedChars) reason = reason.substr(0, kMaxQuotedChars) + "...";
    throw std::runtime_error(file.string() + ": not valid JSON: " + reason);
  }
}

}  // namespace

nlohmann::json read_json_file_checked(const std::filesystem::path& file, const char* what) {
  return parse_checked<nlohmann::json>(file, read_checked_text(file, what));
}

nlohmann::ordered_json read_ordered_json_file_checked(const std::filesystem::path& file,
                                                      const char* what) {
  return parse_checked<nlohmann::ordered_json>(file, read_checked_text(file, what));
}

}  // namespace engine
