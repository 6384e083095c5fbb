/*
 * Saves a camera's view to a timestamped JPEG on request. Key presses and TakeHiResShot only raise
 * a shared flag; late_update consumes it and runs the capture, so several requests before then
 * give one picture. The capture builds the file name, has the picture system render and write it,
 * and opens the result if that succeeded.
 */
#include "game/vehicles/take_snapshot.h"

#include <fmt/format.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/render/picture_capture.h"

namespace game {
namespace {
constexpr int kJpegQuality = 75;

// The folder as text without a trailing separator ("/" stays "/").
std::string folder_text(const std::filesystem::path& dir) {
  std::string s = dir.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string TakeSnapshot::ScreenShotName(const std::filesystem::path& data_dir, int width,
                                         int height, const std::tm& t) {
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01. The zero padding
  // makes names of one size sort by time.
  return fmt::format("{0}/screen_{1}x{2}_{3:04}-{4:02}-{5:02}_{6:02}-{7:02}-{8:02}.jpg",
                     folder_text(data_dir), width, height, t.tm_year + 1900, t.tm_mon + 1,
                     t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::string TakeSnapshot::ScreenShotName(int width, int height) {
  // localtime_r fills the caller's own struct, where localtime would return a buffer shared across
  // calls.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ScreenShotName(engine::Runtime::current().data_dir(), width, height, local);
}

void TakeSnapshot::TakeHiResShot() {
  takeHiResShot = true;
}

void TakeSnapshot::update() {
  if (space_captures && engine::Input::get_key_down(engine::Key::Space)) takeHiResShot = true;
}

// The flag is cleared whether or not the capture worked, so a failure is logged once and not
// retried every frame.
void TakeSnapshot::late_update() {
  if (engine::Input::get_key_down(engine::Key::K)) takeHiResShot = true;
  if (!takeHiResShot) return;
  capture();
  takeHiResShot = false;
}

void TakeSnapshot::capture() {
  auto* camera = get_component<engine::Camera>();
  if (!camera) {
    engine::log::infof("TakeSnapshot on {} has no camera to take a picture with",
                       game_object().path());
    return;
  }
  // Rendered off screen, read back, encoded and written in one go; the picture's memory goes
  // with it.
  const std::string file = ScreenShotName(resWidth, resHeight);
  auto* pictures = runtime().system<engine::PictureCapture>();
  if (!pictures) engine::log::info("No picture capture in this run");
  // A missing picture system logs its own line and then this general failure; the null test comes
  // first so the call is never made through a null pointer.
  if (!pictures || !pictures->capture_jpeg(*camera, resWidth, resHeight, file, kJpegQuality)) {
    engine::log::infof("Could not save the screenshot to: {}", file);
    return;
  }
  engine::log::infof("Took screenshot to: {}", file);
  runtime().open_url(file);
}

void TakeSnapshot::reflect(engine::TypeBuilder<TakeSnapshot>& t) {
  t.field("resWidth", &TakeSnapshot::resWidth)
      .field("resHeight", &TakeSnapshot::resHeight)
      .field("space_captures", &TakeSnapshot::space_captures)
      .field("takeHiResShot", &TakeSnapshot::takeHiResShot)
      .method("TakeHiResShot", &TakeSnapshot::TakeHiResShot);
}

}  // namespace game
