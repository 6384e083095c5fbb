// The store's key names are what old saves hold: a misspelt key silently loses progress.
#include "game/progress/progress_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressKeys, LevelMarkersAreSpelledAsStored) {
  const char* expected[] = {
      "oneFirstTime",   "secondFirstTime",  "thirdFirstTime", "forthFirstTime", "fifthFirstTime",
      "sixthFirstTime", "seventhFirstTime", "eightFirstTime", "ninthFirstTime", "tenthFirstTime"};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(game::keys::level_marker_key(n), expected[n - 1]);
  for (int n : {0, 11, -1}) EXPECT_TRUE(game::keys::level_marker_key(n).empty()) << n;
}

TEST(ProgressKeys, FamiliesHaveTheSpaceAfterThePrefix) {
  EXPECT_EQ(game::keys::vehicle_key(0), "Vehicle 0");
  EXPECT_EQ(game::keys::vehicle_key(3), "Vehicle 3");
  EXPECT_EQ(game::keys::character_key(2), "Character 2");
  // "FirstTime" (set-up done) and "firsttime" (rated) are different keys.
  EXPECT_NE(game::keys::kFirstTime, game::keys::kRated);
}

}  // namespace
