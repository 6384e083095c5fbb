#pragma once
// The game log: plain text lines at info level (errors are rare), written through spdlog to
// standard error and a rotating file in the data folder, and kept in memory for tests and
// scenario expectations. Safe to use from any thread (the ad SDKs log from their own).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine::log {

void info(std::string_view line);
void error(std::string_view line);
template <class... Args>
void infof(fmt::format_string<Args...> f, Args&&... args) {
  info(fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void errorf(fmt::format_string<Args...> f, Args&&... args) {
  error(fmt::format(f, std::forward<Args>(args)...));
}

struct Options {
  bool to_stderr = true;
  std::filesystem::path file_dir;  // empty: no file
  size_t max_file_bytes = 1 << 20;
  size_t max_files = 3;
};
// (Re)configures the sinks. Safe to call more than once.
void configure(const Options& options);

// Lines logged since start or the last clear, without level or time decoration.
std::vector<std::string> captured();
bool was_logged(std::string_view line);
void clear_captured();

}  // namespace engine::log
