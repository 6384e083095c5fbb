#pragma once
// ShownWithLayout: HUD pieces that belong to one level layout (level 8's energy bar) but live
// in the shared HUD, under the in-play part the level controller hides for its pause and result
// panels. They are shown while the layout is active and hidden with it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace game {

class ShownWithLayout : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> shown;

  void on_enable() override;
  void on_disable() override;
  static void reflect(engine::TypeBuilder<ShownWithLayout>& t);

 private:
  void show(bool on);
};

}  // namespace game
