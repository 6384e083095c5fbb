#pragma once
// Services of the host platform behind small interfaces with a desktop and a test form:
// opening an outside address, the data folder and quitting.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Starts the program that shows an address. The desktop form runs xdg-open with an argument
// vector (never a shell); the test form only records.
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

// The user's data folder: $XDG_DATA_HOME/pillion, or ~/.local/share/pillion.
std::filesystem::path default_data_dir();

}  // namespace engine
