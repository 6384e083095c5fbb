#pragma once
// Pictures of what a camera sees, for game code that links no GL: a runtime system that also
// implements this interface takes them (engine::GlPictureCapture, engine/render/capture.h, which
// the program adds; it draws with the window's renderer, or headless with a hidden GL context).
// Game code finds it with runtime.system<engine::PictureCapture>(); a runtime without one takes
// no pictures.
#include <filesystem>

namespace engine {

class Camera;

class PictureCapture {
 public:
  virtual ~PictureCapture() = default;
  // Renders the camera's view at w x h (no UI), encodes it as a JPEG of quality 1...100 and
  // writes the file whole (never half a picture). False, with a logged reason, on failure.
  virtual bool capture_jpeg(const Camera& camera, int w, int h,
                            const std::filesystem::path& file, int quality) = 0;
};

}  // namespace engine
