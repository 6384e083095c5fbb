#include "game/menu/menumanager.h"

namespace game {

bool Menumanager::next = false;
bool Menumanager::main = false;

void Menumanager::reflect(engine::TypeBuilder<Menumanager>& t) {
  t.static_field("next", &Menumanager::next).static_field("main", &Menumanager::main);
}

}  // namespace game
