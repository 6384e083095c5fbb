#pragma once
// Work that modules above the core do at the creation of every Runtime: the scene module puts
// class-wide values back to their launch values there, so a new game (or a test fixture)
// starts as a fresh process would. The hooks run in the Runtime's constructor, with the new
// runtime already current.
#include <functional>

namespace engine {

// Returns an id for remove_runtime_hook.
int add_runtime_hook(std::function<void()> hook);
void remove_runtime_hook(int id);
void run_runtime_hooks();

}  // namespace engine
