#pragma once
// Limits that keep a hostile or broken scene file from exhausting the stack or flooding the
// log: nlohmann's parser, destructor and dump recurse once per nesting level, so the nesting
// is measured on the raw text before a tree is built, and error messages quote values briefly.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Deepest nesting of [ and { a scene file may have at all (objects 256 deep with values 256
// deep inside them fit well within it).
constexpr int kMaxJsonTextDepth = 1024;
// Deepest nesting of objects under "children", and of arrays and objects inside one value.
constexpr int kMaxObjectDepth = 256;
constexpr int kMaxValueDepth = 256;
// Largest scene file read.
constexpr std::uintmax_t kMaxSceneFileBytes = 256u << 20;
// Longest quote of a value inside an error message.
constexpr size_t kMaxQuotedChars = 200;

// Empty when the text's brackets nest at most max_depth deep; otherwise where they went past.
std::string check_json_nesting(std::string_view text, int max_depth = kMaxJsonTextDepth);

// True when the value nests deeper than max_depth (a scalar has depth 0).
bool nests_deeper_than(const nlohmann::json& value, int max_depth);

// The value as JSON text, cut to about kMaxQuotedChars with "..." at the cut.
std::string brief(const nlohmann::json& value, size_t max_chars = kMaxQuotedChars);

// Reads and parses a JSON file: nesting is checked before parsing, and every failure (a folder,
// an unreadable or oversized file, bad JSON, a number out of range) is a std::runtime_error
// whose text starts with the file's name.
nlohmann::json read_json_file_checked(const std::filesystem::path& file, const char* what);
// The same, keeping each object's keys in the file's order (for writing the file back).
nlohmann::ordered_json read_ordered_json_file_checked(const std::filesystem::path& file,
                                                      const char* what);

}  // namespace engine
