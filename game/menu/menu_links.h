#pragma once
// Which promoted titles (numbers in the catalogue of assets/config/links.json, from 1) the
// menu's three link buttons open. Configuration: assets/config/menu_links.json.
#include <filesystem>

namespace game {

struct MenuLinks {
  int link1 = 0;  // 0 = none: the button opens nothing (the refusal is logged)
  int link2 = 0;
  int link3 = 0;

  // Loaded the first time; a missing or damaged file is logged and leaves the buttons empty.
  static const MenuLinks& get();
  static MenuLinks load(const std::filesystem::path& file);
};

}  // namespace game
