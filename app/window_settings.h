#pragma once
// The window's size and full-screen choice, remembered between runs in a small file of the
// data folder (settings.json), apart from the saved progress store: it is the desktop's own
// business, and a damaged settings file must never touch the player's progress.
//
//   {"window": {"width": 1280, "height": 720, "fullscreen": false}}
#include <filesystem>

namespace app {

struct WindowSettings {
  static constexpr int kMinWidth = 640, kMinHeight = 360, kMaxSide = 16384;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
};

inline bool operator==(const WindowSettings& a, const WindowSettings& b) {
  return a.width == b.width && a.height == b.height && a.fullscreen == b.fullscreen;
}

// The settings in the file. A missing file gives the defaults quietly. A damaged one (not
// JSON, a value of the wrong kind or out of range) is logged with the file and what is wrong;
// an unreadable file is moved aside as settings.json.damaged and the defaults are used, a
// single bad value falls back to its default and the rest is kept.
WindowSettings load_window_settings(const std::filesystem::path& file);

// Writes the settings beside the file and renames it into place, so a crash leaves the old
// file or the new one. False, with a logged reason, when it cannot be written.
bool save_window_settings(const std::filesystem::path& file, const WindowSettings& settings);

}  // namespace app
