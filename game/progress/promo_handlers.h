#pragma once
// The numbered promotion handlers `OpenPromoTitle1` ... `OpenPromoTitle22`, one per title of
// the catalogue: handler n opens the store page of title n, with no sound and nothing else.
// The level controller and the menu register them with this one loop.
#include <string>

#include "engine/scene/registry.h"
#include "game/progress/game_links.h"

namespace game {

template <class T>
void add_promo_title_handlers(engine::TypeBuilder<T>& t) {
  for (int n = 1; n <= kPromoTitleCount; ++n)
    t.method("OpenPromoTitle" + std::to_string(n), [n](T& c) { open_promo_title(c.runtime(), n); });
}

}  // namespace game
