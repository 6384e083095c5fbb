#pragma once
// CrashSound: the bang when the player's vehicle hits something. Physics reports no contacts
// to the game, so it listens to the body instead: a speed change in one physics step far
// beyond what brakes can do (10 m/s² is 0.2 m/s a step) is a hit, and it plays the clip there,
// louder for a harder hit, and shakes the follow camera (as hard) when it follows this vehicle.
#include <memory>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
struct AudioClip;
class Rigidbody;
}  // namespace engine

namespace game {

class CrashSound : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> clip;
  float min_speed_change = 3.0f;  // m/s lost or gained in one step that counts as a hit
  float full_volume_at = 10.0f;   // m/s of change that plays the clip at full volume
  float volume = 1.0f;
  float min_interval = 0.5f;      // s between two bangs (a scrape is one sound, not fifty)

  void on_enable() override;
  void fixed_update() override;
  // How many hits it has heard.
  int hits() const { return hits_; }
  static void reflect(engine::TypeBuilder<CrashSound>& t);

 private:
  engine::Rigidbody* body_ = nullptr;
  engine::Vec3 last_velocity_;
  bool has_last_ = false;
  double last_hit_ = -1e9;
  int hits_ = 0;
};

}  // namespace game
