#include "engine/core/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

bool DesktopLauncher::launch(const std::string& address) {
  // An argument vector, never a shell: the address cannot be read as a command.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log::infof("cannot open {}: xdg-open did not start", address);
    return false;
  }
  // Reap it off the main thread so that a slow desktop never stalls a frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

unsigned helper_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? cores - 1 : 0;
}

void persist_data_folder() {}

std::string data_folder_problem() { return {}; }

int run_frames(const std::function<bool()>& frame, const std::function<int()>& end) {
  while (frame()) {
  }
  return end();
}

}  // namespace engine
