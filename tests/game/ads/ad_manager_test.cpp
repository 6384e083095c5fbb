// The ad object: the first one lives for the whole run and carries its flag across scene
// loads; a later copy goes with everything on its object before its controllers wake.
#include "game/ads/ad_manager.h"

#include "ads_fixture.h"

namespace {

using game::AdManager;
using game::PrimaryAdsController;
using game::VidnetAds;

class AdManagerTest : public adstest::AdsFixture {};

TEST_F(AdManagerTest, OneAdObjectSurvivesManySceneLoadsWithItsFlag) {
  rt->load_scene_now(0);
  AdManager* first = AdManager::Instance();
  ASSERT_NE(first, nullptr);
  frames(2);
  first->isAdShow = true;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("load " + std::to_string(i));
    rt->load_scene(i % 2 == 0 ? 1 : 0);
    frames(2);
    EXPECT_EQ(rt->active_scene(), i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(rt->find_objects_of_type<AdManager>(true).size(), 1u);
    EXPECT_EQ(rt->find_objects_of_type<PrimaryAdsController>(true).size(), 1u);
    EXPECT_EQ(rt->find_objects_of_type<VidnetAds>(true).size(), 1u);
    EXPECT_EQ(AdManager::Instance(), first);
    EXPECT_TRUE(first->isAdShow);
  }
  EXPECT_EQ(PrimaryAdsController::Instance()->game_object().name(), "AdManager");
  // The copies that came with the menu never started their controllers: one initialisation.
  EXPECT_EQ(sim->counted("video/initialize"), 1);
  EXPECT_EQ(log_count("Initialization complete"), 1);
  EXPECT_NE(rt->find("MenuThing"), nullptr);  // the rest of the menu loaded as usual
}

TEST_F(AdManagerTest, ALaterAdManagerIsDestroyedWithItsObjectOnCreation) {
  rt->create_object("First")->add_component<AdManager>();
  AdManager* first = AdManager::Instance();
  engine::GameObject* second = rt->create_object("Second");
  engine::Ref<engine::GameObject> second_ref = second;
  second->add_component<AdManager>();
  EXPECT_FALSE(second_ref);
  EXPECT_EQ(AdManager::Instance(), first);
}

TEST_F(AdManagerTest, EntriesWithoutControllersLogTheRequestOnce) {
  rt->create_object("Bare")->add_component<AdManager>();
  AdManager::Instance()->Interstitial_Vidnet_First();
  EXPECT_EQ(log_count("AdManager: Interstitial_Vidnet_First requested, but the ad object has no "
                      "network controllers"),
            1);
}

}  // namespace
