#pragma once
// Pictures of what a camera sees, at any size and independent of the window: rendered into an
// off-screen target, read back and encoded as JPEG with libjpeg-turbo. With a window the
// window's renderer does it; headless runs make a hidden GL context on the first capture.
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/render/picture_capture.h"
#include "engine/render/renderer.h"

namespace engine {

// JPEG bytes of a picture; quality 1...100. Throws std::runtime_error when encoding fails.
std::vector<unsigned char> encode_jpeg(const Pixels& pixels, int quality);

// The camera's view at w x h (no UI), or nullopt with a logged reason.
std::optional<Pixels> capture_pixels(Runtime& runtime, const Camera& camera, int w, int h);

// Renders, encodes and writes the file (replacing it; written beside it first and renamed, so a
// failed capture never leaves half a picture). False, with a logged reason, on failure.
bool capture_jpeg(Runtime& runtime, const Camera& camera, int w, int h,
                  const std::filesystem::path& file, int quality = 75);

// The renderer captures use: the runtime's (a window's) when it has one, else the hidden
// context's, made on first use. Null when no GL context can be made here.
Renderer* capture_renderer(Runtime& runtime);

// The picture capture of a runtime, as a system: capture_jpeg above, for game code that reaches
// it through the PictureCapture interface.
class GlPictureCapture : public System, public PictureCapture {
 public:
  explicit GlPictureCapture(Runtime& runtime) : runtime_(runtime) {}
  bool capture_jpeg(const Camera& camera, int w, int h, const std::filesystem::path& file,
                    int quality) override {
    return engine::capture_jpeg(runtime_, camera, w, h, file, quality);
  }

 private:
  Runtime& runtime_;
};

}  // namespace engine
