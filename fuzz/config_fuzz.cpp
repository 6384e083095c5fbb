// Configuration files: the bytes are given to each reader in turn as its file — the outside
// addresses (links.json), the menu's link titles (menu_links.json) and the window settings
// (settings.json). Each logs a damaged file and falls back on its defaults; none may throw.
#include <cstddef>
#include <cstdint>

#include "app/window_settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/json_mutator.h"
#include "game/menu/menu_links.h"
#include "game/progress/game_links.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  return fuzz::mutate_json(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz::scratch_dir();
  const auto links = dir / "links.json";
  fuzz::write_file(links, data, size);
  game::GameLinks read = game::GameLinks::load(links);
  (void)read.promo_page(1);
  (void)read.rating_page();

  const auto menu_links = dir / "menu_links.json";
  fuzz::write_file(menu_links, data, size);
  (void)game::MenuLinks::load(menu_links);

  // A damaged settings file is moved aside, so it is written afresh each time.
  const auto settings = dir / "settings.json";
  fuzz::write_file(settings, data, size);
  app::WindowSettings window = app::load_window_settings(settings);
  (void)app::save_window_settings(settings, window);
  return 0;
}
