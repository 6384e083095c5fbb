#pragma once
// TakeSnapshot: sits on a camera and saves what it sees as a JPEG of resWidth x resHeight,
// whatever the window's size, in the data folder, then opens the picture. Space or K, or the
// TakeHiResShot button; at most one capture a frame.
//
// `space_captures` is off on the level's camera: there Space is the handbrake, and a picture
// (and a viewer opening) on every handbrake press is not what anyone wants; K and the button
// still capture.
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class TakeSnapshot : public engine::Component {
 public:
  int resWidth = 3840;
  int resHeight = 2160;
  bool space_captures = true;

  // "{data folder}/screen_{w}x{h}_{yyyy-MM-dd_HH-mm-ss}.jpg", local time now.
  static std::string ScreenShotName(int width, int height);
  static std::string ScreenShotName(const std::filesystem::path& data_dir, int width, int height,
                                    const std::tm& local_time);

  void TakeHiResShot();
  void update() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<TakeSnapshot>& t);

 private:
  void capture();
  bool takeHiResShot = false;
};

}  // namespace game
