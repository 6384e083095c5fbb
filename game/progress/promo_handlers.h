#pragma once
// The numbered promotion handlers `OpenPromoTitle1` ... `OpenPromoTitleN`: handler n opens the
// store page of title n of the catalogue, with no sound and nothing else. The level controller
// and the menu register the first five with this one loop, the cross-promotion panel all 22.
#include <string>

#include "engine/scene/registry.h"
#include "game/progress/game_links.h"

namespace game {

template <class T>
void add_promo_title_handlers(engine::TypeBuilder<T>& t, int count) {
  for (int n = 1; n <= count; ++n)
    t.method("OpenPromoTitle" + std::to_string(n), [n](T& c) { open_promo_title(c.runtime(), n); });
}

}  // namespace game
