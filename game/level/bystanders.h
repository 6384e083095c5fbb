#pragma once
// Decorative bystanders: one walks back and forth along x, one stands idle.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Animator;
}

namespace game {

// Walks along x by 0.01 per physics step up to 70, then jumps back to 65 and walks again.
class Character_walk : public engine::Component {
 public:
  void start() override;
  void fixed_update() override;
  static void reflect(engine::TypeBuilder<Character_walk>& t);

 private:
  float x = 0;
  engine::Ref<engine::Animator> walk_Animation;
};

class Idle_character : public engine::Component {
 public:
  void update() override;
  static void reflect(engine::TypeBuilder<Idle_character>& t);

 private:
  engine::Ref<engine::Animator> Idle_Animation;
};

}  // namespace game
