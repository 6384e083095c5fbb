#include "game/menu/menu_links.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/assets.h"

namespace game {

MenuLinks MenuLinks::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    engine::log::infof("menu links: cannot read {}; the link buttons open nothing", file.string());
    return {};
  }
  try {
    const auto j = nlohmann::json::parse(in);
    MenuLinks links;
    links.link1 = j.at("Link1").get<int>();
    links.link2 = j.at("Link2").get<int>();
    links.link3 = j.at("Link3").get<int>();
    return links;
  } catch (const std::exception& e) {
    engine::log::infof("menu links: {} is damaged ({}); the link buttons open nothing",
                       file.string(), e.what());
    return {};
  }
}

const MenuLinks& MenuLinks::get() {
  static const MenuLinks links = load(engine::Assets::global().resolve("config/menu_links.json"));
  return links;
}

}  // namespace game
