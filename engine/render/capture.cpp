#include "engine/render/capture.h"

#include <turbojpeg.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/whole_file.h"
#include "engine/render/components.h"
#include "engine/render/window.h"

namespace engine {

std::vector<unsigned char> encode_jpeg(const Pixels& pixels, int quality) {
  // The buffer must be exactly four bytes a pixel, so 2x2 needs 16. The cast comes first so that
  // the product is computed in size_t and not in int.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<size_t>(pixels.width) * pixels.height * 4)
    throw std::runtime_error("no picture to encode");
  tjhandle tj = tjInitCompress();
  if (!tj) throw std::runtime_error("the JPEG encoder cannot start");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. With `out` null, TurboJPEG allocates the buffer
  // itself, so it must be released with tjFree.
  int rc = tjCompress2(tj, pixels.rgba.data(), pixels.width, 0, pixels.height, TJPF_RGBA, &out,
                       &size, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_FASTDCT);
  // The message is copied out while the handle still exists, and the throw waits until buffer and
  // handle are released.
  std::string error = rc != 0 ? tjGetErrorStr2(tj) : "";
  std::vector<unsigned char> bytes;
  if (rc == 0) bytes.assign(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("JPEG encoding failed: " + error);
  return bytes;
}

namespace {
// The hidden context of headless captures, for one runtime at a time.
struct HeadlessCapture {
  Runtime* runtime = nullptr;
  std::unique_ptr<OffscreenContext> context;
  bool failed = false;
};
HeadlessCapture& headless() {
  static HeadlessCapture h;
  return h;
}
}  // namespace

Renderer* capture_renderer(Runtime& runtime) {
  if (Renderer* r = runtime.system<Renderer>()) return r;
  HeadlessCapture& h = headless();
  // The kept context serves only the runtime it was made for. It is made current again because
  // another context may have been current since.
  if (h.context && h.runtime == &runtime) {
    h.context->make_current();
    return &h.context->renderer();
  }
  // The old context goes before the new one is built. If building throws, h.context stays null, so
  // the next capture tries again.
  h.context.reset();
  h.runtime = &runtime;
  try {
    h.context = std::make_unique<OffscreenContext>(runtime);
  } catch (const std::exception& e) {
    log::infof("No GL context for captures: {}", e.what());
    return nullptr;
  }
  return &h.context->renderer();
}

std::optional<Pixels> capture_pixels(Runtime& runtime, const Camera& camera, int w, int h) {
  if (w <= 0 || h <= 0) {
    log::infof("Capture size {}x{} is not a picture", w, h);
    return std::nullopt;
  }
  Renderer* r = capture_renderer(runtime);
  if (!r) return std::nullopt;
  // Captures draw one sample a pixel. A picture this size needs no edge smoothing, and 4x
  // multisampling at 3840x2160 would hold a 265 MB target and, on the software renderer, take
  // more than twice as long (about 500 ms against 200 ms for the whole capture).
  // The window's cheaper picture on a software rasteriser (use_software_settings: shadows over
  // the nearest 40 m, a smaller map) is for its frames; a capture keeps the full picture.
  struct CaptureQuality {
    Renderer::Settings& s;
    Renderer::Settings saved = s;
    explicit CaptureQuality(Renderer::Settings& settings) : s(settings) {
      const Renderer::Settings full;
      s.msaa_samples = 1;
      s.shadow_map_size = full.shadow_map_size;
      s.shadow_distance = full.shadow_distance;
      s.opaque_front_to_back = full.opaque_front_to_back;
    }
    ~CaptureQuality() { s = saved; }
  } capture_quality(r->settings());
  try {
    return r->render_pixels(camera, w, h, false);
  } catch (const std::exception& e) {
    log::infof("Capture failed: {}", e.what());
    return std::nullopt;
  }
}

bool capture_jpeg(Runtime& runtime, const Camera& camera, int w, int h,
                  const std::filesystem::path& file, int quality) {
  std::optional<Pixels> px = capture_pixels(runtime, camera, w, h);
  if (!px) return false;
  try {
    std::vector<unsigned char> jpeg = encode_jpeg(*px, quality);
    WriteResult r = write_whole_file(
        file, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
    if (!r) throw std::runtime_error(r.error);
  } catch (const std::exception& e) {
    log::infof("Capture to {} failed: {}", file.string(), e.what());
    return false;
  }
  return true;
}

}  // namespace engine
