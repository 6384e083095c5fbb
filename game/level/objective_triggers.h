#pragma once
// The small trigger zones of the level layouts. Finish zones complete the level, game-over
// zones and water fail it: they only raise a flag on the level controller, which ends the level
// in its per-frame check. A container opens its doors, a tunnel turns the car camera, and the
// energy bar fails the level on its own when it drains empty.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace engine {
class AudioSource;
class Animator;
class Slider;
}  // namespace engine

namespace game {

// Completes the level when the player's vehicle enters.
class LevelFinish : public engine::Component {
 public:
  void start() override;
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<LevelFinish>& t);

 private:
  engine::Ref<engine::AudioSource> levelComplete;
};

// Completes the level when any body enters, then removes itself 2 s later.
class Finishpoint : public engine::Component {
 public:
  void start() override;
  void on_trigger_enter(engine::Collider& other) override;
  void destroyfinishpoint();
  static void reflect(engine::TypeBuilder<Finishpoint>& t);

 private:
  engine::Ref<engine::AudioSource> playsound;
};

// Fails the level when the player's vehicle enters.
class GameOver : public engine::Component {
 public:
  void start() override;
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<GameOver>& t);

 private:
  engine::Ref<engine::AudioSource> levelFail;
};

// Fails the level when any body falls in. All water triggers share one splash sound: the one
// of the trigger that started last.
class Water_collision : public engine::Component {
 public:
  static engine::Ref<engine::AudioSource> playsound;
  void start() override;
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<Water_collision>& t);
};

// Opens a container's doors and lift when the player drives in.
class OpenContainer : public engine::Component {
 public:
  engine::Ref<engine::Animator> leftDoor;
  engine::Ref<engine::Animator> rightDoor;
  engine::Ref<engine::Animator> upLift;
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<OpenContainer>& t);
};

// Changes the car camera's view each time something passes through.
class Tunnel_camera : public engine::Component {
 public:
  void on_trigger_enter(engine::Collider& other) override;
  static void reflect(engine::TypeBuilder<Tunnel_camera>& t);
};

// A bar that drains over time and fails the level when it is empty, unless the objective has
// been reached. It fails the level once: stopping time again on later frames would undo the
// failure panel's retry, which sets the time scale back to 1 in the same frame it reloads.
class Energy_Bar : public engine::Component {
 public:
  engine::Ref<engine::Slider> energybar;
  engine::Ref<engine::GameObject> levelfailed;
  engine::Ref<engine::GameObject> gameplay;
  engine::Ref<engine::GameObject> vkit_canvas;
  // Seconds for a full bar to empty, shared by all bars.
  static float energybartimer;
  // The editor's setting for energybartimer, applied at start-up when above 0.
  float full_bar_seconds = 0;

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<Energy_Bar>& t);

 private:
  bool emptied_ = false;  // the bar has failed the level
};

}  // namespace game
