/*
 * Builds a fresh headless world for each ads test and tears it down again. The constructor writes
 * two scene files into a private directory, then hands the scene system and the ad simulation the
 * one runtime they share. Tests either load those scenes or have an ad object built in code, step
 * frames, and read the outcome back through the captured log, the registry and the simulated
 * screen. Process-wide state (registry, log capture, the app-open guard) outlives a fixture, so it
 * is registered once or reset here.
 */
#include "ads_fixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "engine/scene/assets.h"
#include "game/ads/register.h"

namespace adstest {
namespace {

// The process id separates parallel test runs and the counter separates fixtures within one;
// clearing first drops leftovers from an earlier process that had the same id.
std::filesystem::path make_temp_dir() {
  static std::atomic<int> n{0};
  auto d = std::filesystem::temp_directory_path() /
           ("pillion_ads_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

constexpr const char* kMenuScene = R"({"name": "menu", "objects": [
  {"id": 1, "name": "AdManager", "components": [
    {"type": "AdManager"},
    {"type": "PrimaryAdsController", "fields": {"debug": true, "useAppOpenAd": true,
      "interstitialId": "unit/interstitial", "rewardedId": "unit/rewarded",
      "rewardedInterstitialId": "unit/rewarded-interstitial", "appOpenId": "unit/app-open",
      "bannerId": "unit/banner"}},
    {"type": "VidnetAds", "fields": {"debug": true, "appId": "5507788"}}]},
  {"id": 2, "name": "MenuThing", "components": []}]})";

}  // namespace

AdsFixture::AdsFixture() {
  // The registry is global while a fixture is constructed per test, so the types are registered by
  // the first one only.
  static bool registered = false;
  if (!registered) {
    registered = true;
    engine::register_scene_types(engine::Registry::global());
    game::register_ads_types(engine::Registry::global());
  }
  engine::Assets::global().set_root(PILLION_ASSETS_DIR);
  dir = make_temp_dir();
  engine::RuntimeOptions options;
  options.data_dir = dir;
  rt = std::make_unique<engine::Runtime>(options);
  std::ofstream(dir / "menu.json") << kMenuScene;
  std::ofstream(dir / "level.json") << R"({"name": "level", "objects": [
    {"id": 1, "name": "LevelThing", "components": []}]})";
  // List position is the build index: load_scene(0) gives the menu, load_scene(1) the level.
  scenes = std::make_unique<engine::SceneSystem>(
      *rt, std::vector<std::filesystem::path>{dir / "menu.json", dir / "level.json"});
  sim = std::make_unique<ads_sdk::AdSimulation>(*rt, ads_sdk::AdSettings{},
                                                ads_sdk::SdkClock::Mode::Frame);
  rt->add_system(sim.get());
  // A static member, so a value left by the previous test would otherwise carry over.
  game::PrimaryAdsController::isShowingAppOpenAd = false;
  engine::log::clear_captured();
}

AdsFixture::~AdsFixture() {
  // Iterates over a copy, since destroying roots changes the runtime's own list. Objects go first,
  // while the simulation still exists; the runtime goes last because both others were built on it.
  std::vector<engine::GameObject*> roots = rt->roots();
  for (engine::GameObject* r : roots) rt->destroy_immediate(r);
  rt->remove_system(sim.get());
  sim.reset();
  scenes.reset();
  rt.reset();
  std::filesystem::remove_all(dir);
}

AdObject AdsFixture::make_ads(const AdConfig& config) {
  AdObject a;
  a.object = rt->create_object("AdManager");
  a.manager = a.object->add_component<game::AdManager>();
  a.primary = a.object->add_component<game::PrimaryAdsController>();
  a.primary->debug = config.debug;
  a.primary->test = config.test;
  a.primary->useAppOpenAd = config.use_app_open;
  if (config.with_unit_ids) {
    a.primary->set_bannerId("unit/banner");
    a.primary->set_interstitialId("unit/interstitial");
    a.primary->set_rewardedId("unit/rewarded");
    a.primary->set_rewardedInterstitialId("unit/rewarded-interstitial");
    a.primary->set_appOpenId("unit/app-open");
  }
  a.video = a.object->add_component<game::VidnetAds>();
  a.video->debug = config.debug;
  a.video->appId = config.app_id;
  return a;
}

AdObject AdsFixture::ready_ads(const AdConfig& config) {
  AdObject a = make_ads(config);
  seconds(1);  // start, initialisation, its hand-off, 0.5 s loads, their delivery
  return a;
}

int AdsFixture::log_count(const std::string& line) const {
  int n = 0;
  // Adds 1 per exact match of the whole line; a line that merely contains the text is not counted.
  for (const std::string& l : engine::log::captured()) n += l == line;
  return n;
}

engine::Json AdsFixture::field(const engine::Component& c, const std::string& type,
                               const std::string& name) {
  // Saving a field needs a context for references: objects become their path, null becomes JSON
  // null, and materials an empty string.
  struct NoRefs : engine::SaveContext {
    engine::Json object_id(const engine::GameObject* o) override {
      return o ? engine::Json(o->path()) : engine::Json(nullptr);
    }
    std::string material_name(const std::shared_ptr<engine::Material>&) override { return ""; }
  } context;
  const engine::FieldInfo* f = engine::Registry::global().find(type)->find_field(name);
  // An unknown field name yields a string that shows up in the failed comparison; the type itself
  // must be registered.
  return f ? f->save(c, context) : engine::Json("no such field");
}

std::string AdsFixture::on_screen() const {
  auto s = sim->screen().showing();
  return s ? s->first + "/" + s->second : "";
}

}  // namespace adstest
