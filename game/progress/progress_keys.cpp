/*
 * Builds the numbered progress keys: two kinds by appending the number to a prefix, the level
 * markers from a fixed table.
 */
#include "game/progress/progress_keys.h"

#include <array>

namespace game::keys {

std::string vehicle_key(int n) {
  return "Vehicle " + std::to_string(n);
}

std::string character_key(int n) {
  return "Character " + std::to_string(n);
}

std::string_view level_marker_key(int n) {
  static constexpr std::array<std::string_view, kLevelCount> kMarkers = {
      "oneFirstTime",   "secondFirstTime",  "thirdFirstTime", "forthFirstTime", "fifthFirstTime",
      "sixthFirstTime", "seventhFirstTime", "eightFirstTime", "ninthFirstTime", "tenthFirstTime"};
  // Level 1 reads index 0 and level 10 index 9; 0 and 11 give an empty view.
  if (n < 1 || n > kLevelCount) return {};
  return kMarkers[static_cast<size_t>(n - 1)];
}

}  // namespace game::keys
