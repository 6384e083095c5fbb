#pragma once
// Shared assets that components refer to: textures, audio clips and materials. The data side
// only knows names and values; the render and audio modules attach GPU textures and sound
// buffers to the same objects when they exist.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Texture {
  std::string path;  // relative to the assets folder, e.g. "textures/rider_0.png"
  int width = 0, height = 0;
  // A picture made by code rather than read from a file (no path): width x height RGBA
  // pixels, rows bottom first. Fixed once the texture is in use; make a new one to change it.
  std::shared_ptr<const std::vector<unsigned char>> pixels;
  std::shared_ptr<void> gpu;  // owned by the renderer when it has uploaded the texture
};

struct AudioClip {
  std::string path;  // relative to the assets folder, e.g. "sounds/click.wav"
  float length = 0;  // seconds, known once decoded
  std::shared_ptr<void> buffer;  // owned by the audio module
};

// Colour, main texture and emission. Renderers share a material unless they ask for their own
// instance (MeshRenderer::material() makes one, shared_material() does not).
struct Material {
  std::string name;
  Color color = Color::white();
  std::shared_ptr<Texture> main_texture;
  Color emission = Color::black();
  bool transparent = false;
};

// Textures and clips by path, loaded once per run; materials are defined by scene files.
class Assets {
 public:
  static Assets& global();
  void set_root(std::filesystem::path root) { root_ = std::move(root); }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path resolve(const std::string& relative) const { return root_ / relative; }
  std::shared_ptr<Texture> texture(const std::string& path);
  std::shared_ptr<AudioClip> clip(const std::string& path);
  // How many are held (the soak checks the counts come back to the same after each play).
  size_t texture_count();
  size_t clip_count();

 private:
  std::mutex mutex_;
  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
};

}  // namespace engine
