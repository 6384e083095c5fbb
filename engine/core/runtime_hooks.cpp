/*
 * Keeps one process-wide table of callbacks under rising ids and runs them in order of adding,
 * with a mutex guarding the table.
 */
#include "engine/core/runtime_hooks.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Hooks {
  std::mutex mutex;
  int next_id = 1;
  std::map<int, std::function<void()>> by_id;  // in order of adding
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

int add_runtime_hook(std::function<void()> hook) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  int id = h.next_id++;
  h.by_id.emplace(id, std::move(hook));
  return id;
}

void remove_runtime_hook(int id) {
  Hooks& h = hooks();
  std::lock_guard lock(h.mutex);
  h.by_id.erase(id);
}

void run_runtime_hooks() {
  Hooks& h = hooks();
  std::map<int, std::function<void()>> copy;
  {
    std::lock_guard lock(h.mutex);
    // Hooks run from this copy with the lock released, so one may add or remove hooks without
    // deadlock; the change counts from the next run.
    copy = h.by_id;
  }
  for (auto& [id, hook] : copy) hook();
}

}  // namespace engine
