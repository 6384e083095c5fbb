// Each layout's hour: showing it sets the sun, the sky of every camera, and the street lamps.
#include "game/level/daylight.h"

#include "engine/render/components.h"
#include "level_fixture.h"

namespace {

class DaylightTest : public leveltest::LevelFixture {};

TEST_F(DaylightTest, ShowingALayoutSetsItsHour) {
  engine::GameObject* sun_obj = rt->create_object("Directional Light");
  // Created before the layouts, because each Daylight below is handed this same light and writes
  // its own intensity to it.
  auto* sun = sun_obj->add_component<engine::Light>();
  sun->type = engine::LightType::Directional;
  auto* follow = rt->create_object("Vkit_Camera")->add_component<engine::Camera>();
  engine::GameObject* off_cam = rt->create_object("Vkit_MainCamera");
  auto* idle = off_cam->add_component<engine::Camera>();
  idle->set_enabled(false);  // a camera switched off meanwhile still gets the sky
  engine::GameObject* city = rt->create_object("City");
  std::vector<engine::Light*> lamps;
  // The lamps are children of City, and Daylight is given only that parent, so it has to find them
  // beneath it.
  for (int i = 0; i < 3; ++i)
    lamps.push_back(rt->create_object("Light", &city->transform())->add_component<engine::Light>());

  struct Hour {
    const char* layout;
    engine::Color sky;
    float strength;
    bool lamps_on;
  };
  const Hour hours[] = {{"Level1", {0.64f, 0.75f, 0.88f, 1}, 1.15f, false},
                        {"Level9", {0.36f, 0.34f, 0.5f, 1}, 0.55f, true}};
  std::vector<engine::GameObject*> layouts;
  for (const Hour& h : hours) {
    engine::GameObject* layout = rt->create_object(h.layout);
    // Hidden before Daylight is added, so the later set_active(true) is the moment that applies
    // the hour, with the fields already filled in.
    layout->set_active(false);
    auto* d = layout->add_component<game::Daylight>();
    d->sun = sun;
    d->sky = h.sky;
    d->sun_intensity = h.strength;
    d->street_lights = city;
    d->lamps_on = h.lamps_on;
    layouts.push_back(layout);
  }
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(hours[i].layout);
    // Both layouts write to the same sun, cameras and lamps. Level9 therefore has to replace what
    // Level1 left: intensity 1.15 becomes 0.55 and the lamps go from off to on, so leftover values
    // cannot satisfy the second pass.
    layouts[i]->set_active(true);
    EXPECT_EQ(follow->background, hours[i].sky);
    EXPECT_EQ(idle->background, hours[i].sky);
    EXPECT_FLOAT_EQ(sun->intensity, hours[i].strength);
    for (engine::Light* l : lamps) EXPECT_EQ(l->enabled(), hours[i].lamps_on);
    layouts[i]->set_active(false);
  }
}

}  // namespace
