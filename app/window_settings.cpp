/*
 * Turns a small JSON file into window settings and back. Loading starts from the defaults and
 * overwrites each field that passes its own check, so the caller gets usable settings whatever the
 * file holds. Problems are logged, and a document of the wrong shape is renamed out of the way so
 * that a later save cannot overwrite it.
 */
#include "app/window_settings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/whole_file.h"

namespace app {

namespace {

using Json = nlohmann::json;

void move_aside(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".damaged";
  std::error_code ec;
  // The error_code form reports a failed rename through ec instead of throwing, so loading still
  // returns its defaults.
  std::filesystem::rename(file, aside, ec);
  if (ec)
    engine::log::infof("{}: cannot be moved aside: {}", file.string(), ec.message());
  else
    engine::log::infof("{}: kept as {}", file.string(), aside.string());
}

// Reads one whole number of the "window" object into `value` when it is there and in range.
void read_side(const Json& window, const char* name, int low, int& value,
               const std::filesystem::path& file) {
  if (!window.contains(name)) return;
  const Json& v = window[name];
  // The type test comes first because get throws on a string or an object. 1280.0 is refused too,
  // since it parses as a floating-point number.
  if (!v.is_number_integer() || v.get<long long>() < low ||
      v.get<long long>() > WindowSettings::kMaxSide) {
    engine::log::infof("{}: window.{}: {} is not a whole number from {} to {}; using {}",
                       file.string(), name, v.dump(), low, WindowSettings::kMaxSide, value);
    return;
  }
  value = v.get<int>();
}

}  // namespace

WindowSettings load_window_settings(const std::filesystem::path& file) {
  WindowSettings settings;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return settings;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Json doc = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  // An empty file ends up here, as it parses to a discarded value. The object test must precede
  // the key lookups, which need an object.
  if (doc.is_discarded() || !doc.is_object() ||
      (doc.contains("window") && !doc["window"].is_object())) {
    engine::log::infof("{}: damaged (not a settings object); the window opens at {}x{}",
                       file.string(), settings.width, settings.height);
    move_aside(file);
    return settings;
  }
  if (!doc.contains("window")) return settings;
  const Json& window = doc["window"];
  // Each side is judged alone: width 1600 with height 200 gives 1600x720.
  read_side(window, "width", WindowSettings::kMinWidth, settings.width, file);
  read_side(window, "height", WindowSettings::kMinHeight, settings.height, file);
  if (window.contains("fullscreen")) {
    if (window["fullscreen"].is_boolean())
      settings.fullscreen = window["fullscreen"].get<bool>();
    else
      engine::log::infof("{}: window.fullscreen: {} is not true or false; using false",
                         file.string(), window["fullscreen"].dump());
  }
  return settings;
}

bool save_window_settings(const std::filesystem::path& file, const WindowSettings& settings) {
  // The document is built from scratch, so other keys in an existing file are dropped.
  Json doc = {{"window",
               {{"width", settings.width},
                {"height", settings.height},
                {"fullscreen", settings.fullscreen}}}};
  if (engine::WriteResult r = engine::write_whole_file(file, doc.dump(1) + "\n"); !r) {
    engine::log::infof("The window settings cannot be written ({}); they are not remembered",
                       r.error);
    return false;
  }
  return true;
}

}  // namespace app
