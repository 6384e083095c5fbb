// The cross-promotion panel: one entry shown at a time, the cancel button hidden for 0.01 s of
// game time after each swap, and the promotion buttons opening the catalogue's store pages.
#include "game/ads/local_ad_manager.h"

#include "ads_fixture.h"
#include "engine/core/time.h"
#include "game/progress/game_links.h"

namespace {

using game::LocalAdManager;

// Builds a panel of plain child objects with only the first one active, then drives it by calling
// CloseAd and stepping frames. The tests read the outcome from adCounter, from the entries' active
// flags and from the cancel button, which the fixture keeps a pointer to.
class LocalAdManagerTest : public adstest::AdsFixture {
 protected:
  LocalAdManager* make_panel(int entries) {
    engine::GameObject* panel = rt->create_object("Promo");
    cancel = rt->create_object("Cancel", &panel->transform());
    auto* promo = panel->add_component<LocalAdManager>();
    promo->cancelBtn = cancel;
    for (int i = 0; i < entries; ++i) {
      engine::GameObject* e = rt->create_object("Entry" + std::to_string(i), &panel->transform());
      e->set_active(i == 0);
      promo->ads.push_back(e);
    }
    promo->adCounter = 7;  // set-up puts it back to 0
    // The counter is reset during this frame, not in add_component, so the fields above must be
    // filled in before it runs.
    frames(1);
    return promo;
  }
  int shown(const LocalAdManager& promo) const {
    int n = 0;
    // Each active flag adds 0 or 1, so two entries left on together count as 2 and fail a check
    // for exactly one.
    for (const auto& e : promo.ads) n += e->active_self();
    return n;
  }
  engine::GameObject* cancel = nullptr;
};

TEST_F(LocalAdManagerTest, ASingleEntryStaysShownAndTheCancelButtonComesBack) {
  LocalAdManager* promo = make_panel(1);
  EXPECT_EQ(promo->adCounter, 0);
  promo->CloseAd();
  EXPECT_EQ(promo->adCounter, 0);
  EXPECT_TRUE(promo->ads[0]->active_self());
  EXPECT_FALSE(cancel->active_self());
  frames(1);  // 1/60 s > 0.01 s
  EXPECT_TRUE(cancel->active_self());
}

TEST_F(LocalAdManagerTest, ExactlyOneEntryIsShownAfterEverySwap) {
  LocalAdManager* promo = make_panel(5);
  std::set<int> drawn;
  // If picks were uniform and independent, 60 swaps would miss a given one of five entries with
  // probability 0.8^60, about 1.5 in a million.
  for (int i = 0; i < 60; ++i) {
    promo->CloseAd();
    drawn.insert(promo->adCounter);
    EXPECT_EQ(shown(*promo), 1);
    EXPECT_TRUE(promo->ads[static_cast<size_t>(promo->adCounter)]->active_self());
  }
  EXPECT_EQ(drawn.size(), 5u);  // every entry comes up, none outside the list
  EXPECT_EQ(*drawn.rbegin(), 4);
}

TEST_F(LocalAdManagerTest, TheCancelButtonWaitsWhileGameTimeStands) {
  LocalAdManager* promo = make_panel(2);
  engine::Time::set_time_scale(0);
  promo->CloseAd();
  // Thirty frames are half a second at 1/60 s each, so a wait measured in unscaled time would
  // already have ended here.
  frames(30);
  EXPECT_FALSE(cancel->active_self());
  engine::Time::set_time_scale(1);
  frames(1);
  EXPECT_TRUE(cancel->active_self());
}

TEST_F(LocalAdManagerTest, PromotionButtonsOpenTheirTitlesStorePages) {
  LocalAdManager* promo = make_panel(1);
  const game::GameLinks& links = game::GameLinks::get();
  ASSERT_EQ(links.promo_titles.size(), 22u);
  const std::pair<void (LocalAdManager::*)(), int> buttons[] = {
      {&LocalAdManager::OpenPromoTitle1, 1},
      {&LocalAdManager::OpenPromoTitle5, 5},
      {&LocalAdManager::OpenPromoTitle6, 6},
      {&LocalAdManager::OpenPromoTitle22, 22},
  };
  for (const auto& [handler, n] : buttons) {
    (promo->*handler)();
    ASSERT_FALSE(rt->addresses().opened().empty());
    EXPECT_EQ(rt->addresses().opened().back(), links.promo_page(n)) << "title " << n;
  }
  // The loop compares only the last address; the total shows that no press opened a second page.
  EXPECT_EQ(rt->addresses().opened().size(), 4u);
}

}  // namespace
