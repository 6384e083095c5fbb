#pragma once
// Outside addresses the game opens: the rating page, the share dialog, the privacy page, the
// maker's developer page and the catalogue of promoted titles. They are configuration
// (assets/config/links.json), read once per run.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}  // namespace engine

namespace game {

// The catalogue's size: the cross-promotion panel's handlers OpenPromoTitle1 ... 22 are made
// from it. The level controller and the menu offer its first five titles.
inline constexpr int kPromoTitleCount = 22;
inline constexpr int kControllerPromoTitles = 5;

struct PromoTitle {
  std::string name;
  std::string bundle_id;
};

struct GameLinks {
  std::string store_page_pattern;  // "{0}" is replaced by a bundle id
  std::string bundle_id;           // the game's own
  std::string share_address;      // ends at "id=": the bundle id is appended
  std::string privacy_address;
  std::string developer_page;
  std::vector<PromoTitle> promo_titles;  // kPromoTitleCount titles, index 0 = title 1

  std::string rating_page() const { return store_page(bundle_id); }
  std::string share_page(const std::string& bundle) const { return share_address + bundle; }
  std::string store_page(const std::string& bundle) const;
  // Store page of promoted title n (1-based); empty when n is out of range.
  std::string promo_page(int n) const;

  // Loaded from assets/config/links.json the first time; a missing or broken file is logged
  // and leaves every address empty (opening an empty address is refused and logged).
  static const GameLinks& get();
  static GameLinks load(const std::filesystem::path& file);
};

// Opens the store page of promoted title n (1-based), the same from the menu and the level; an
// n out of range asks for an empty address, which the open-address service refuses and logs.
void open_promo_title(engine::Runtime& runtime, int n);

}  // namespace game
