#pragma once
// Services of the host platform behind small interfaces with a desktop and a test form:
// opening an outside address, the data folder, the frame loop and quitting. The desktop's
// forms are in platform_desktop.cpp, the browser's (the web build) in platform_web.cpp; the
// build picks one, so no other source needs to know which platform it runs on.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Starts the program that shows an address. The desktop form runs xdg-open with an argument
// vector (never a shell), the browser's opens a new tab (window.open, no opener); the test form
// only records.
class AddressLauncher {
 public:
  virtual ~AddressLauncher() = default;
  virtual bool launch(const std::string& address) = 0;
};

class DesktopLauncher : public AddressLauncher {
 public:
  bool launch(const std::string& address) override;
};

class RecordingLauncher : public AddressLauncher {
 public:
  bool launch(const std::string& address) override {
    launched.push_back(address);
    return true;
  }
  std::vector<std::string> launched;
};

// Opens http and https addresses and files inside the game's data folder; refuses (and logs)
// everything else, so a bad address from configuration can never run a program or open an
// arbitrary local file.
class AddressOpener {
 public:
  AddressOpener(AddressLauncher& launcher, std::filesystem::path data_dir)
      : launcher_(launcher), data_dir_(std::move(data_dir)) {}
  bool open(std::string_view address);
  bool allowed(std::string_view address) const;
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  AddressLauncher& launcher_;
  std::filesystem::path data_dir_;
  std::vector<std::string> opened_;
};

// The text with control characters written as \xNN, safe to put in one log line.
std::string printable(std::string_view s);

// The user's data folder: $XDG_DATA_HOME/pillion, or ~/.local/share/pillion. In the browser
// that folder is kept in the site's IndexedDB (the page mounts it before the game starts).
std::filesystem::path default_data_dir();

// Makes the data folder's latest writes outlast the program. The desktop has nothing to do
// (the store syncs its own files); in the browser the folder lives in memory and this starts
// copying it to IndexedDB (at most one copy at a time; a request made meanwhile runs after it).
void persist_data_folder();

// Why the data folder could not be kept where it should (the browser refused IndexedDB, e.g. in
// private mode, or its copy was damaged and set aside); empty when all is well.
std::string data_folder_problem();

// How many helper threads one parallel job (the models' preloading) may start beside the
// calling thread. The desktop's is one less than the cores; the browser's threads come from a
// pool the page fills before the game starts, and a join on its main thread must never wait for
// a thread the pool has not got, so there it is what the pool keeps spare for them.
unsigned helper_threads();

// Runs `frame` once per displayed frame until it returns false, then `end`, and returns what
// `end` returns. The desktop runs a plain loop; the browser must get its main thread back
// between frames, so there the page calls `frame` at each display refresh and this call never
// returns: once the last frame is done, what `frame` and `end` hold is freed and the page is
// told `end`'s status (Module.gameStatus).
int run_frames(const std::function<bool()>& frame, const std::function<int()>& end);

}  // namespace engine
