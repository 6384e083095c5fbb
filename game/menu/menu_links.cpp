/*
 * Reads the title numbers of three link buttons from a JSON file. get() runs load() once and keeps
 * the result; load() passes each value through title_number(), which throws on an unsuitable one,
 * and a bad file ends as a log line and empty links.
 */
#include "game/menu/menu_links.h"

#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/assets.h"

namespace game {

namespace {

// A title number as written: a whole number that fits an int. nlohmann's get<int>() would
// convert 2.5 to 2 and 1e30 to anything.
int title_number(const nlohmann::json& j, const char* name) {
  const nlohmann::json& v = j.at(name);
  // The type test runs first, so a string or 2.5 is refused before any conversion; 3000000000 is
  // an integer but too large for an int.
  if (!v.is_number_integer() || v.get<long long>() < std::numeric_limits<int>::min() ||
      v.get<long long>() > std::numeric_limits<int>::max())
    throw std::invalid_argument(std::string(name) + " is not a title number: " + v.dump());
  return v.get<int>();
}

}  // namespace

MenuLinks MenuLinks::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    engine::log::infof("menu links: cannot read {}; the link buttons open nothing", file.string());
    return {};
  }
  // One bad entry discards all three: if Link3 is missing, at() throws and the two numbers already
  // read are lost with the local object.
  try {
    const auto j = nlohmann::json::parse(in);
    MenuLinks links;
    links.link1 = title_number(j, "Link1");
    links.link2 = title_number(j, "Link2");
    links.link3 = title_number(j, "Link3");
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
