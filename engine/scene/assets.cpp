/*
 * Hands out one shared record per asset path, made on the first request and kept in a map, with
 * lookups and counts under one mutex.
 */
#include "engine/scene/assets.h"

namespace engine {

Assets& Assets::global() {
  static Assets a;
  return a;
}

std::shared_ptr<Texture> Assets::texture(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& t = textures_[path];
  if (!t) {
    t = std::make_shared<Texture>();
    // Only the path is set here; size, pixels and GPU handle keep their defaults.
    t->path = path;
  }
  return t;
}

std::shared_ptr<AudioClip> Assets::clip(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& c = clips_[path];
  if (!c) {
    c = std::make_shared<AudioClip>();
    c->path = path;
  }
  return c;
}

size_t Assets::texture_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return textures_.size();
}

size_t Assets::clip_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clips_.size();
}

}  // namespace engine
