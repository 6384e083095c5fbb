// The objective triggers on real physics: which bodies each zone reacts to and the flag it
// raises on the level controller, the finish point removing itself, the container doors, and
// the energy bar draining to a failure.
#include "game/level/objective_triggers.h"

#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "engine/core/time.h"
#include "level_fixture.h"

namespace {

using engine::Vec3;
using leveltest::build_level;
using leveltest::LevelRig;
using leveltest::make_body;

// Zones built here span y 0 to 2 and z 97 to 103, since the box is centred on the object, so a
// body 30 m further along z is well outside.
constexpr Vec3 kZoneAt{0, 1, 100};

class ObjectiveTriggers : public leveltest::LevelFixture {
 public:
  ObjectiveTriggers() {
    engine::Assets::global().set_root(PILLION_ASSETS_DIR);
    // The second argument is the controller's set_time. The frame after it lets the rig start
    // before a test adds its own zones.
    level = build_level(*scenes, 500);
    frames(1);
  }
  // A 6 x 2 x 6 m trigger zone with an audio source, then the component under test.
  template <class T>
  T* zone(const std::string& name, Vec3 at = kZoneAt) {
    // The zone is created through the runtime and not under level.root, so destroying the rig
    // leaves it standing. A test that builds several zones at one spot has to destroy each itself.
    engine::GameObject* z = rt->create_object(name);
    z->transform().set_position(at);
    auto* box = z->add_component<engine::BoxCollider>();
    box->is_trigger = true;
    box->size = {6, 2, 6};
    z->add_component<engine::AudioSource>()->clip =
        engine::Assets::global().clip("sounds/level_complete.wav");
    // Added last, so the collider and the audio source are already on the object when T is
    // created.
    return z->add_component<T>();
  }
  bool sound_playing(engine::Component* c) {
    // The component's object must have an AudioSource, as the result is used without a check;
    // zone() adds one.
    return c->get_component<engine::AudioSource>()->is_playing();
  }
  // Holds raw pointers into the scene. They dangle once level.root is destroyed, so a test that
  // does so assigns a newly built rig before it uses them again.
  LevelRig level;
};

TEST_F(ObjectiveTriggers, EachZoneReactsToItsBodiesOnly) {
  struct Case {
    const char* name;
    // Takes the fixture as an argument, so each case builds its own trigger when its turn comes
    // instead of all of them standing at the same spot.
    std::function<engine::Component*(ObjectiveTriggers&)> make;
    const char* tag;
    bool complete, failed;
  };
  auto finish = [](ObjectiveTriggers& t) { return t.zone<game::LevelFinish>("Finish"); };
  auto point = [](ObjectiveTriggers& t) { return t.zone<game::Finishpoint>("FinishPoint"); };
  auto over = [](ObjectiveTriggers& t) { return t.zone<game::GameOver>("GameOverZone"); };
  auto water = [](ObjectiveTriggers& t) { return t.zone<game::Water_collision>("Water"); };
  // The finish zone and the game-over zone filter by the Player tag; the finish point and the
  // water react to whatever body enters, even an untagged one.
  const Case cases[] = {
      {"finish zone, player", finish, "Player", true, false},
      {"finish zone, traffic", finish, "Traffic_Car", false, false},
      {"finish point, player", point, "Player", true, false},
      {"finish point, traffic", point, "Traffic_Car", true, false},
      {"finish point, untagged", point, "Untagged", true, false},
      {"game over, player", over, "Player", false, true},
      {"game over, traffic", over, "Traffic_Car", false, false},
      {"water, player", water, "Player", false, true},
      {"water, traffic", water, "Traffic_Car", false, true},
  };
  // The flags as the triggers leave them: the controller's own reaction is tested elsewhere.
  level.gm->set_enabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Component* trigger = c.make(*this);
    // Starts outside the zone and is moved in two frames later, so the flags come from an entry
    // and not from being created inside.
    engine::GameObject* body = make_body(*rt, "Body", c.tag, kZoneAt + Vec3{0, 0, 30});
    frames(2);
    body->transform().set_position(kZoneAt);
    frames(3);
    EXPECT_EQ(level.gm->isComplete, c.complete);
    EXPECT_EQ(level.gm->isLevelFailed, c.failed);
    EXPECT_EQ(sound_playing(trigger), c.complete || c.failed);
    // With the controller disabled nothing else clears the flags, and a leftover one would show up
    // in the next case.
    level.gm->isComplete = false;
    level.gm->isLevelFailed = false;
    // A case lasts five frames, far less than the two seconds after which a finish point removes
    // itself, so this pointer is still valid here.
    rt->destroy_immediate(&trigger->game_object());
    rt->destroy_immediate(body);
  }
}

TEST_F(ObjectiveTriggers, FinishAndGameOverSilenceTheBikeAtOnce) {
  for (bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "finish" : "game over");
    // Saved before the rig is rebuilt, so the new level starts with the first bike, which the
    // check on BikeControl::current() below confirms.
    store().set_int("SelectedVehicle", 0);
    rt->destroy_immediate(level.root);
    level = build_level(*scenes, 500);
    frames(1);
    engine::GameObject* bike = level.bikes[0];
    ASSERT_EQ(kits::BikeControl::current(), bike->get_component<kits::BikeControl>());
    auto* engine_sound = bike->get_component<engine::AudioSource>();
    ASSERT_TRUE(engine_sound->enabled());
    // The cast gives both branches of the conditional a common type; pointers to two unrelated
    // component classes would not compile.
    engine::Component* zone_c = finish
                                    ? static_cast<engine::Component*>(zone<game::LevelFinish>("F"))
                                    : zone<game::GameOver>("G");
    frames(1);
    bike->transform().set_position(kZoneAt);
    frames(3);
    EXPECT_FALSE(engine_sound->enabled());
    // Here the controller is running and takes up the flags itself, so its own state is read:
    // objective_reached() for the finish, and for a failure the one-time check, which has dropped
    // to false.
    EXPECT_TRUE(finish ? level.gm->objective_reached() : !level.gm->islevelfailed_OneTimeCheck);
    // Without this the finish zone would still be there in the second pass, and the bike would
    // enter both.
    rt->destroy_immediate(&zone_c->game_object());
  }
}

TEST_F(ObjectiveTriggers, TunnelChangesTheCarCameraViewOnEachPassage) {
  zone<game::Tunnel_camera>("TunnelEntry");
  auto* camera = rt->create_object("Vkit_MainCamera")->add_component<kits::CarCamera>();
  engine::GameObject* body = make_body(*rt, "TrafficCar", "Traffic_Car", kZoneAt + Vec3{0, 0, 30});
  frames(2);
  for (int passage = 1; passage <= 2; ++passage) {
    body->transform().set_position(kZoneAt);
    frames(3);
    body->transform().set_position(kZoneAt + Vec3{0, 0, 30});
    frames(3);
    // The view moves on once per passage, not once on entry and again on exit, and wraps round:
    // with three views, two passages give 1 and then 2; with two views, 1 and then 0.
    EXPECT_EQ(camera->view, passage % camera->view_count());
  }
}

TEST_F(ObjectiveTriggers, FinishPointRemovesItselfTwoSecondsAfterTheFirstEntry) {
  auto* point = zone<game::Finishpoint>("FinishPoint");
  engine::GameObject* body = make_body(*rt, "TrafficCar", "Traffic_Car", kZoneAt);
  frames(3);
  ASSERT_TRUE(level.gm->isComplete);
  // The Ref turns false when the object is destroyed, whereas the raw point pointer would dangle.
  engine::Ref<engine::GameObject> obj = &point->game_object();
  // Together with the three frames above this is 1.85 s; the next wait brings it to 2.15 s, so the
  // removal at two seconds falls between the two checks.
  seconds(1.8);
  EXPECT_TRUE(obj);
  seconds(0.3);
  EXPECT_FALSE(obj);
  (void)body;
}

TEST_F(ObjectiveTriggers, AnyBodyFallingIntoWaterFailsTheLevel) {
  // At y = -1 with a height of 2 m the top of the water is at y = 0, so the crate dropped from y =
  // 8 is still in the air after half a second.
  auto* water = zone<game::Water_collision>("Water", {0, -1, 100});
  auto* other = zone<game::Water_collision>("Pond", {0, -1, 300});
  frames(1);
  // The shared splash is the one of the water that started last.
  EXPECT_EQ(game::Water_collision::playsound.get(), other->get_component<engine::AudioSource>());
  make_body(*rt, "Crate", "Untagged", {0, 8, 100}, /*gravity=*/true);
  seconds(0.5);
  EXPECT_FALSE(level.failed->active_self());
  seconds(1.5);  // about 1.1 s of falling, then the failure panel 1 s after the check
  EXPECT_TRUE(level.gm->islevelfailed_OneTimeCheck == false);
  // The crate fell into the first water, yet the sound comes from the second, because playsound is
  // shared by all waters.
  EXPECT_TRUE(other->get_component<engine::AudioSource>()->is_playing());
  EXPECT_FALSE(water->get_component<engine::AudioSource>()->is_playing());
  seconds(1.2);
  EXPECT_TRUE(level.failed->active_self());
}

TEST_F(ObjectiveTriggers, ContainerOpensForThePlayerOnly) {
  auto* container = zone<game::OpenContainer>("ContainerTrigger");
  std::array<engine::Animator*, 3> doors{};
  for (auto*& d : doors) {
    d = rt->create_object("Door")->add_component<engine::Animator>();
    // The animators start disabled, so finding them enabled later shows that the trigger opened
    // the doors.
    d->set_enabled(false);
  }
  container->leftDoor = doors[0];
  container->rightDoor = doors[1];
  container->upLift = doors[2];
  engine::GameObject* traffic = make_body(*rt, "TrafficCar", "Traffic_Car", kZoneAt);
  frames(3);
  // Has to be checked before the player's body is made, as the same text is expected in the log
  // afterwards.
  EXPECT_FALSE(engine::log::was_logged("Open"));
  for (auto* d : doors) EXPECT_FALSE(d->enabled());
  traffic->transform().set_position(kZoneAt + Vec3{0, 0, 40});
  // Two metres off centre is still inside, as the zone reaches 3 m to each side.
  make_body(*rt, "Player", "Player", kZoneAt + Vec3{2, 0, 0});
  frames(3);
  EXPECT_TRUE(engine::log::was_logged("Open"));
  for (auto* d : doors) EXPECT_TRUE(d->enabled());
}

class EnergyBarTest : public ObjectiveTriggers {
 public:
  EnergyBarTest() {
    engine::GameObject* canvas = rt->create_object("EnergyCanvas");
    canvas->add_component<engine::Canvas>();
    vkit_canvas = rt->create_object("VkitCanvas");
    vkit_canvas->add_component<engine::Canvas>();
    // The bar's references and drain time are filled in between begin_building and end_building,
    // so it does not start with them unset.
    rt->begin_building();
    engine::GameObject* obj = rt->create_object("EnergyBar", &canvas->transform());
    slider = obj->add_component<engine::Slider>();
    slider->set_value(1);
    bar = obj->add_component<game::Energy_Bar>();
    bar->energybar = slider;
    // These two point into the rig and must be set again whenever the level is rebuilt;
    // vkit_canvas is the fixture's own object and stays valid.
    bar->levelfailed = level.failed;
    bar->gameplay = level.gameplay;
    bar->vkit_canvas = vkit_canvas;
    // A full bar loses half its value per second.
    bar->full_bar_seconds = 2;
    rt->end_building({obj});
  }
  bool failed_shown() const {
    // Both are required: the panel is up and game time stands still.
    return level.failed->active_self() && engine::Time::time_scale() == 0.0f;
  }
  engine::Slider* slider = nullptr;
  game::Energy_Bar* bar = nullptr;
  engine::GameObject* vkit_canvas = nullptr;
};

TEST_F(EnergyBarTest, DrainsInItsSetTimeAndFailsOnlyWhenExactlyEmpty) {
  seconds(1);
  // The tolerance of 0.02 is 0.04 s of draining, a little over two frames.
  EXPECT_NEAR(slider->value(), 0.5f, 0.02f);
  EXPECT_EQ(game::Energy_Bar::energybartimer, 2.0f);
  // Now 1.9 s in, with about 0.05 left; the 0.2 s below carries it past empty.
  seconds(0.9);
  EXPECT_GT(slider->value(), 0.0f);
  EXPECT_FALSE(level.failed->active_self());
  seconds(0.2);
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_TRUE(failed_shown());
  EXPECT_FALSE(level.gameplay->active_self());
  EXPECT_FALSE(vkit_canvas->active_self());
  // The countdown stops with the time scale; no interstitial is asked for.
  EXPECT_EQ(log_count("Interstitial_Vidnet_First"), 0);
  std::string shown = level.timer->text();
  // Frames are counted in unscaled time, so 120 of them still run with the time scale at 0.
  seconds(2);
  EXPECT_EQ(level.timer->text(), shown);
}

// Presses a handler inside a frame, before the later objects' updates, as a button does.
struct PressOnUpdate : engine::Component {
  std::function<void()> press;
  void update() override {
    // The handler is taken out of press before it is called, so it runs once, and the member is
    // already empty if the call leads to this component's removal.
    if (press) std::exchange(press, nullptr)();
  }
};

TEST_F(EnergyBarTest, RetryAfterItEmptiedRunsTheReloadedLevelAtFullSpeed) {
  auto* button = level.root->add_component<PressOnUpdate>();  // updates before the bar
  seconds(2.1);
  ASSERT_TRUE(failed_shown());
  // The retry sets the time scale back to 1 and the level reloads after the frame; the emptied
  // bar must not stop time again later in that frame, or the new level starts frozen.
  button->press = [&] { level.gm->GamePlay_Restart(); };
  // The first frame presses the button and reloads at its end; the second runs the new scene. The
  // rig's pointers are not used after this, only the runtime's state.
  frames(2);
  EXPECT_EQ(rt->active_scene(), 1);
  EXPECT_EQ(engine::Time::time_scale(), 1.0f);
}

TEST_F(EnergyBarTest, NeverFailsOnceTheObjectiveIsReached) {
  struct Case {
    const char* name;
    double objective_at;  // seconds after start
  };
  // While the objective flag is up, and after the results have cleared it again.
  const Case cases[] = {{"flag up as the bar empties", 1.95}, {"results shown before", 1.0}};
  // In the first case the flag goes up three frames before the bar is empty at 2 s; in the second
  // a full second before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is static and outlives a rebuilt level, so each case sets it back.
    game::G_manager::levelcount = 0;
    seconds(c.objective_at);
    level.gm->isComplete = true;
    seconds(3);
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_FALSE(level.failed->active_self());
    EXPECT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_TRUE(level.complete->active_self());
    // A fresh level for the next case.
    rt->destroy_immediate(level.root);
    level = build_level(*scenes, 500);
    // The bar is not under level.root and survives the rebuild, so it is pointed at the new panels
    // and refilled to drain again.
    bar->levelfailed = level.failed;
    bar->gameplay = level.gameplay;
    slider->set_value(1);
    frames(1);
  }
}

}  // namespace
