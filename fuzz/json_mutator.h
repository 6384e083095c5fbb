#pragma once
// Mutations that know JSON, mixed into libFuzzer's own byte mutations by the targets that read
// JSON files. Byte mutations keep a file's brackets balanced only by luck and never turn a 0
// into 1e30, so two faults of outside files are out of their reach:
// - deep nesting: a value S that holds a value T (S = P T Q) becomes P P ... P T Q ... Q Q,
//   the same structure k levels deeper, still valid JSON when S was;
// - extreme numbers: a number becomes one far beyond anything a scene holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace fuzz {

struct Span {
  size_t begin, end;  // [begin, end)
};

// Calls visit(i) at each byte outside strings (quotes and escapes skipped); visit may move
// i forward past what it has read, to the last byte it took.
template <typename Visit>
inline void scan_outside_strings(const uint8_t* d, size_t n, Visit visit) {
  bool in_string = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = d[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else {
      visit(i);
    }
  }
}

// Every bracketed value (outside strings), from its opening bracket to past its closing one.
inline std::vector<Span> bracket_spans(const uint8_t* d, size_t n) {
  std::vector<Span> spans;
  std::vector<size_t> open;
  scan_outside_strings(d, n, [&](size_t& i) {
    uint8_t c = d[i];
    if (c == '[' || c == '{') {
      open.push_back(i);
    } else if ((c == ']' || c == '}') && !open.empty()) {
      spans.push_back({open.back(), i + 1});
      open.pop_back();
    }
  });
  return spans;
}

// Every number (outside strings).
inline std::vector<Span> number_spans(const uint8_t* d, size_t n) {
  std::vector<Span> numbers;
  scan_outside_strings(d, n, [&](size_t& i) {
    uint8_t c = d[i];
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t b = i;
      while (i < n && std::strchr("+-.eE0123456789", d[i]) && d[i] != 0) ++i;
      numbers.push_back({b, i});
      --i;
    }
  });
  return numbers;
}

inline size_t replace(uint8_t* d, size_t n, size_t max, Span at, const std::string& with) {
  size_t out = n - (at.end - at.begin) + with.size();
  if (out > max) return 0;
  std::string text(reinterpret_cast<const char*>(d), n);
  text.replace(at.begin, at.end - at.begin, with);
  std::memcpy(d, text.data(), out);
  return out;
}

inline size_t nest_deeper(uint8_t* d, size_t n, size_t max, std::minstd_rand& rng) {
  std::vector<Span> spans = bracket_spans(d, n);
  if (spans.size() < 2) return 0;
  const Span outer = spans[rng() % spans.size()];
  std::vector<Span> inner;
  for (const Span& s : spans)
    if (s.begin > outer.begin && s.end < outer.end) inner.push_back(s);
  if (inner.empty()) return 0;
  const Span in = inner[rng() % inner.size()];
  const std::string text(reinterpret_cast<const char*>(d), n);
  const std::string before = text.substr(outer.begin, in.begin - outer.begin);
  const std::string after = text.substr(in.end, outer.end - in.end);
  size_t room = max > n ? (max - n) / (before.size() + after.size()) : 0;
  // As deep as the room allows half the time (thousands of levels), otherwise 1 ... 4096.
  size_t times = rng() % 2 ? room : std::min<size_t>(size_t{1} << (rng() % 13), room);
  if (times == 0) return 0;
  std::string deeper;
  for (size_t i = 0; i < times; ++i) deeper += before;
  deeper += text.substr(in.begin, in.end - in.begin);
  for (size_t i = 0; i < times; ++i) deeper += after;
  return replace(d, n, max, in, deeper);
}

inline size_t extreme_number(uint8_t* d, size_t n, size_t max, std::minstd_rand& rng) {
  static const char* const kValues[] = {"1e30", "-1e30", "1e5", "-1e5", "3.4e38", "1e39",
                                        "1e-30", "1e400", "2147483648", "-9223372036854775809"};
  std::vector<Span> numbers = number_spans(d, n);
  if (numbers.empty()) return 0;
  return replace(d, n, max, numbers[rng() % numbers.size()],
                 kValues[rng() % (sizeof kValues / sizeof *kValues)]);
}

// For LLVMFuzzerCustomMutator: one JSON mutation in four tries, libFuzzer's own otherwise.
inline size_t mutate_json(uint8_t* d, size_t n, size_t max, unsigned seed) {
  std::minstd_rand rng(seed);
  size_t out = 0;
  switch (rng() % 8) {
    case 0: out = nest_deeper(d, n, max, rng); break;
    case 1: out = extreme_number(d, n, max, rng); break;
    default: break;
  }
  return out ? out : LLVMFuzzerMutate(d, n, max);
}

}  // namespace fuzz
