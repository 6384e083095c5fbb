#pragma once
// The game log: plain text lines at info level (errors are rare), written through spdlog to
// standard error and a rotating file in the data folder. Lines are kept in memory only where
// something reads them back: tests (a log never configured keeps them) and scenario
// expectations (`Options::keep_lines`); the game itself keeps none, so a long session does not
// hold every line it ever logged. Safe to use from any thread (the ad SDKs log from their own).
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
  bool keep_lines = false;  // keep the lines in memory for captured() and was_logged()
};
// (Re)configures the sinks. Safe to call more than once. Lines already kept stay until
// clear_captured(), whether or not the new configuration keeps more.
void configure(const Options& options);

// Lines kept since start or the last clear, without level or time decoration: every line while
// the log has never been configured or is configured with `keep_lines`.
std::vector<std::string> captured();
bool was_logged(std::string_view line);
void clear_captured();

}  // namespace engine::log
