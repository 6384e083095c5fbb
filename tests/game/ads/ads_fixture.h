#pragma once
// A headless runtime with the ad simulation on the frame clock (as scenario runs have it), the
// scene module with a two-scene build list (scene 0 holds the ad object, scene 1 nothing), and
// helpers to build an ad object in code with both controllers configured.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_system.h"
#include "game/ads/ad_manager.h"
#include "game/ads/primary_ads_controller.h"
#include "game/ads/vidnet_ads.h"
#include "kits/ads_sdk/simulation.h"

namespace adstest {

struct AdObject {
  engine::GameObject* object = nullptr;
  game::AdManager* manager = nullptr;
  game::PrimaryAdsController* primary = nullptr;
  game::VidnetAds* video = nullptr;
};

struct AdConfig {
  bool debug = true;
  bool test = false;
  bool use_app_open = true;
  bool with_unit_ids = true;
  std::string app_id = "5507788";
};

class AdsFixture : public testing::Test {
 public:
  AdsFixture();
  ~AdsFixture() override;

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame();
  }
  void seconds(double s) { frames(static_cast<int>(std::ceil(s * 60.0 - 1e-6))); }
  // Builds the ad object in code; its controllers start (and initialise the SDKs) in the next
  // frame.
  AdObject make_ads(const AdConfig& config = {});
  // Builds it and runs until both networks have initialised and loaded every format.
  AdObject ready_ads(const AdConfig& config = {});
  int log_count(const std::string& line) const;
  bool logged(const std::string& line) const { return engine::log::was_logged(line); }
  // A field of a component read through the registry (private fields included).
  static engine::Json field(const engine::Component& c, const std::string& type,
                            const std::string& name);
  // What has the screen now: "Primary network/Interstitial", or "" for nothing.
  std::string on_screen() const;

  std::filesystem::path dir;
  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<engine::SceneSystem> scenes;
  std::unique_ptr<ads_sdk::AdSimulation> sim;
};

}  // namespace adstest
