/*
 * Sends text lines through one shared spdlog logger to memory, standard error and a rotating file.
 * Every line fetches the logger under a lock; if configure has not run, the first line creates a
 * default one that captures and prints. configure builds a new logger and swaps it in, while the
 * capture sink lives in the shared state and so keeps its lines across swaps.
 */
#include "engine/core/log.h"

#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {

// Keeps every line in memory for tests and scenario expectations (only while it is one of the
// logger's sinks).
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines() {
    // The same mutex base_sink holds while it calls sink_it_, so readers and logging threads don't
    // meet in lines_.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Matches a whole line exactly, not a part of one.
  bool contains(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_)
      if (l == line) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // The payload is only a view valid during this call, so the text is copied. It holds the bare
    // message, without level or time.
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

struct State {
  // Guards the logger pointer; the capture sink has its own lock.
  std::mutex mutex;
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::logger> logger;
};

State& state() {
  static State s;
  return s;
}

// A counted reference: a line logged on one thread (the ad SDKs log from their own) keeps the
// logger alive while configure() replaces it on another.
std::shared_ptr<spdlog::logger> logger() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.logger) {
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    err->set_pattern("%v");
    s.logger = std::make_shared<spdlog::logger>("pillion", spdlog::sinks_init_list{s.capture, err});
    s.logger->set_level(spdlog::level::info);
  }
  return s.logger;
}

}  // namespace

// The line is passed as an argument, not as the format, so braces in it are printed as they are.
void info(std::string_view line) { logger()->info("{}", line); }
void error(std::string_view line) { logger()->error("{}", line); }

void configure(const Options& options) {
  State& s = state();
  std::vector<spdlog::sink_ptr> sinks;
  if (options.keep_lines) sinks.push_back(s.capture);
  if (options.to_stderr) {
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    err->set_pattern("%v");
    sinks.push_back(err);
  }
  if (!options.file_dir.empty()) {
    // A file that can't be opened costs only the file sink; the other sinks are still set up.
    try {
      auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          (options.file_dir / "pillion.log").string(), options.max_file_bytes, options.max_files);
      file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
      sinks.push_back(file);
    } catch (const spdlog::spdlog_ex& e) {
      fmt::print(stderr, "cannot write the log file in {}: {}\n", options.file_dir.string(),
                 e.what());
    }
  }
  auto logger = std::make_shared<spdlog::logger>("pillion", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  // Flushes after every line at info or above, so the file is current even if the process dies.
  logger->flush_on(spdlog::level::info);
  // Locks only for the swap, after the sinks are built. A thread still logging through the old
  // logger holds its own reference.
  std::lock_guard<std::mutex> lock(s.mutex);
  s.logger = logger;
}

std::vector<std::string> captured() { return state().capture->lines(); }
bool was_logged(std::string_view line) { return state().capture->contains(line); }
void clear_captured() { state().capture->clear(); }

}  // namespace engine::log
