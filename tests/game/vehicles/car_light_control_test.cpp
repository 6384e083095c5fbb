// car_light_control: a headlamp answers to Q, an interior lamp to T, and both start off.
#include "game/vehicles/car_light_control.h"

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"

namespace {

// Puts lamps of both kinds in one runtime and drives them through key state and frames alone.
// lamp() sets the interior flag before a frame has run; tap() then sends a press, and the test
// reads the enabled state of each Light. Both lamps see the same keys, so one that answers to the
// other's key is noticed.
class LampKeys : public ::testing::Test {
 protected:
  engine::Light* lamp(bool interior) {
    engine::GameObject* o = rt.create_object(interior ? "Interior" : "Headlamp");
    auto* l = o->add_component<engine::Light>();
    o->add_component<game::car_light_control>()->interior_light_bool = interior;
    return l;
  }
  // Ends on a frame with the key up, so that the next tap of the same key counts as a new press.
  void tap(engine::Key k) {
    rt.input().set_key(k, true);
    rt.frame();
    rt.input().set_key(k, false);
    rt.frame();
  }
  engine::Runtime rt;
};

TEST_F(LampKeys, EachLampAnswersToItsOwnKeyOnly) {
  engine::Light* head = lamp(false);
  engine::Light* inside = lamp(true);
  rt.frame();
  EXPECT_FALSE(head->enabled());  // off before the first frame
  EXPECT_FALSE(inside->enabled());
  struct Step {
    engine::Key key;
    bool head_on, inside_on;
  };
  // States carry over from step to step: the second Q must turn the headlamp off while the
  // interior lamp stays on, and E belongs to neither.
  const Step steps[] = {{engine::Key::Q, true, false},
                        {engine::Key::T, true, true},
                        {engine::Key::Q, false, true},
                        {engine::Key::T, false, false},
                        {engine::Key::E, false, false}};
  for (const Step& s : steps) {
    tap(s.key);
    EXPECT_EQ(head->enabled(), s.head_on) << engine::key_name(s.key);
    EXPECT_EQ(inside->enabled(), s.inside_on) << engine::key_name(s.key);
  }
  // Held down, a key toggles once, not every frame.
  rt.input().set_key(engine::Key::Q, true);
  for (int i = 0; i < 5; ++i) rt.frame();
  EXPECT_TRUE(head->enabled());
}

}  // namespace
