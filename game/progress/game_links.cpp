/*
 * Loads the outside addresses from a JSON file and builds store pages out of them. A promoted
 * title's number passes from open_promo_title() through the shared links to promo_page() and
 * store_page(), and the result goes to the runtime. An unreadable or damaged file yields an empty
 * set, while a doubtful share address or title count is only logged.
 */
#include "game/progress/game_links.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/assets.h"

namespace game {

// Replaces the first "{0}" only; a pattern without one comes back unchanged.
std::string GameLinks::store_page(const std::string& bundle) const {
  std::string out = store_page_pattern;
  auto at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, bundle);
  return out;
}

std::string GameLinks::promo_page(int n) const {
  // Checked against the titles actually loaded, not kPromoTitleCount: with 20 loaded, 21 gives an
  // empty address.
  if (n < 1 || n > static_cast<int>(promo_titles.size())) return {};
  return store_page(promo_titles[static_cast<size_t>(n - 1)].bundle_id);
}

GameLinks GameLinks::load(const std::filesystem::path& file) {
  GameLinks links;
  std::ifstream in(file);
  if (!in) {
    engine::log::infof("links: cannot read {}; outside addresses are off", file.string());
    return links;
  }
  // at() throws on a missing key and get() on a wrong type, so both end in the handler below.
  try {
    auto j = nlohmann::json::parse(in);
    links.store_page_pattern = j.at("store_page_pattern").get<std::string>();
    links.bundle_id = j.at("bundleID").get<std::string>();
    links.share_address = j.at("share").get<std::string>();
    const std::string end = "id=";
    // The size test comes first because the unsigned subtraction would wrap around for an address
    // shorter than "id=".
    if (links.share_address.size() < end.size() ||
        links.share_address.compare(links.share_address.size() - end.size(), end.size(), end) != 0)
      engine::log::infof("links: the share address in {} should end at \"id=\" (the game's "
                         "bundle id is appended to it)",
                         file.string());
    links.privacy_address = j.at("privacy").get<std::string>();
    links.developer_page = j.at("developer_page").get<std::string>();
    for (const auto& t : j.at("promo_titles"))
      links.promo_titles.push_back({t.at("name").get<std::string>(), t.at("bundleID").get<std::string>()});
  } catch (const std::exception& e) {
    engine::log::infof("links: {} is damaged ({}); outside addresses are off", file.string(),
                       e.what());
    // A new object, since `links` may already be partly filled.
    return GameLinks{};
  }
  // Handlers past the end open nothing (the empty address is refused and logged).
  if (links.promo_titles.size() != static_cast<size_t>(kPromoTitleCount))
    engine::log::infof("links: {} lists {} promoted titles; the handlers are for {}",
                       file.string(), links.promo_titles.size(), kPromoTitleCount);
  return links;
}

void open_promo_title(engine::Runtime& runtime, int n) {
  runtime.open_url(GameLinks::get().promo_page(n));
}

const GameLinks& GameLinks::get() {
  // Initialised on the first call only, so later edits to the file show up on the next run.
  static const GameLinks links = load(engine::Assets::global().resolve("config/links.json"));
  return links;
}

}  // namespace game
