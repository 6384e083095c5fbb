// The garage on the real menu scene: browsing, rating bars, prices, purchases and selection.
#include <gmock/gmock.h>

#include <climits>

#include "menu_fixture.h"

namespace {

using game::Menumanager;
using menu_test::MenuFixture;

// Drives the menu scene's Menumanager through its handlers and compares what is on show with what
// the progress store holds. Every test begins with open_vehicle_panel, which quits the running
// app, empties the store and loads the scene again, so an ownership key, a changed price or a
// counter never carries over. From there the tests browse to an item, buy or confirm it, and move
// to the character panel and back with changeButton and BackToBikeSelection. Pointers taken from
// menu_ before a reinstall or relaunch must not be used after it.
class Garage : public MenuFixture {
 protected:
  // A fresh install with the given cash, on the vehicle panel.
  void open_vehicle_panel(int cash = 0) {
    reinstall();
    // The cash is stored after the scene is loaded but before its first frame, so anything the
    // menu reads during that frame already sees it.
    prefs().set_int("Cash", cash);
    frames();
    menu_->Play();
  }
  // Steps with the "next" handler until the counter matches, so n must be an index that browsing
  // reaches (0 to 3); any other value loops forever.
  void show_vehicle(int n) {
    while (menu_->vehicle_counter() != n) menu_->planeselection(1);
  }
  // Here "next" is argument 0, the reverse of planeselection, where 1 is next. The same limit
  // holds: n must be 0 to 2.
  void show_character(int n) {
    while (menu_->character_counter() != n) menu_->ChangeCharacter(0);
  }
  // Collects every active model instead of trusting the counter, so a vehicle left on show beside
  // the new one makes the comparison with a one-element list fail.
  std::vector<int> shown_vehicles() const {
    std::vector<int> out;
    for (size_t i = 0; i < menu_->planes.size(); ++i)
      if (menu_->planes[i]->active_self()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(Garage, BrowsingWrapsAroundBothWays) {
  struct Case {
    const char* name;
    bool vehicles;
    std::vector<int> presses;   // the handler's argument, in order
    std::vector<int> expected;  // index on show after each press
  };
  // With four vehicles, presses 0, 1, 1 go from 0 back to 3, forward to 0, then to 1. Arguments
  // that are neither next nor previous, such as 7 or -1, must leave the index at 0.
  const Case cases[] = {
      {"vehicles next", true, {1, 1, 1, 1}, {1, 2, 3, 0}},
      {"vehicles previous", true, {0, 0, 0, 0}, {3, 2, 1, 0}},
      {"vehicles back and forth", true, {0, 1, 1}, {3, 0, 1}},
      {"vehicles other option", true, {7, -1}, {0, 0}},
      {"characters next", false, {0, 0, 0}, {1, 2, 0}},
      {"characters previous", false, {1, 1, 1}, {2, 1, 0}},
      {"characters other value", false, {2, -1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_vehicle_panel();
    for (size_t i = 0; i < c.presses.size(); ++i) {
      if (c.vehicles) {
        menu_->planeselection(c.presses[i]);
        EXPECT_EQ(menu_->vehicle_counter(), c.expected[i]);
        EXPECT_EQ(shown_vehicles(), std::vector<int>{c.expected[i]});
      } else {
        menu_->ChangeCharacter(c.presses[i]);
        EXPECT_EQ(menu_->character_counter(), c.expected[i]);
        EXPECT_EQ(menu_->skinMesh[1]->main_texture, menu_->bodyTexture[c.expected[i]]);
        EXPECT_EQ(menu_->CharacterPrice->text(), menu_->CharacterPrices[c.expected[i]]);
      }
    }
  }
}

// A counter set to either end of int's range (by a scene file or a script) steps from the
// nearest item, without overflowing.
TEST_F(Garage, CountersAtTheEndsOfIntStepWithoutOverflow) {
  // Loading a field needs a context that resolves references. The counters are plain ints with
  // nothing to resolve, so both lookups can return null.
  struct NoReferences : engine::LoadContext {
    engine::GameObject* object(const engine::Json&) override { return nullptr; }
    std::shared_ptr<engine::Material> material(const std::string&) override { return nullptr; }
  } context;
  const engine::TypeInfo* info = engine::Registry::global().find("Menumanager");
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* field;
    int start;
    int press;  // the handler's argument
    int expected;
  };
  // The counter is first brought to the nearest valid index and then stepped. INT_MAX counts as
  // vehicle 3, so next wraps to 0 and previous gives 2; INT_MIN counts as 0, so previous wraps to
  // 3 and next gives 1. With three characters, INT_MAX counts as 2.
  const Case cases[] = {
      {"vehicleCounter", INT_MAX, 1, 0},   {"vehicleCounter", INT_MAX, 0, 2},
      {"vehicleCounter", INT_MIN, 0, 3},   {"vehicleCounter", INT_MIN, 1, 1},
      {"characterCounter", INT_MAX, 0, 0}, {"characterCounter", INT_MIN, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.field << " = " << c.start << ", press " << c.press);
    open_vehicle_panel();
    info->find_field(c.field)->load(*menu_, engine::Json(c.start), context);
    if (std::string(c.field) == "vehicleCounter") {
      menu_->planeselection(c.press);
      EXPECT_EQ(menu_->vehicle_counter(), c.expected);
      // Contains, not equality: the vehicle that was on show before the counter was overwritten
      // may still be active too.
      EXPECT_THAT(shown_vehicles(), ::testing::Contains(c.expected));
    } else {
      menu_->ChangeCharacter(c.press);
      EXPECT_EQ(menu_->character_counter(), c.expected);
    }
  }
}

TEST_F(Garage, RatingBarsComeFromTheTable) {
  struct Case {
    int vehicle;
    float speed, handling, acceleration;
  };
  const Case cases[] = {{0, 0.5f, 0.6f, 0.4f},
                        {1, 0.6f, 0.65f, 0.7f},
                        {2, 0.75f, 0.8f, 0.75f},
                        {3, 0.85f, 0.8f, 0.85f}};
  open_vehicle_panel();
  // The order matters: the loop has to end on vehicle 3, because the check after it expects that
  // vehicle's speed to be still on the bar.
  for (const Case& c : cases) {
    SCOPED_TRACE("vehicle " + std::to_string(c.vehicle));
    show_vehicle(c.vehicle);
    EXPECT_FLOAT_EQ(menu_->Speed->fill_amount, c.speed);
    EXPECT_FLOAT_EQ(menu_->Handling->fill_amount, c.handling);
    EXPECT_FLOAT_EQ(menu_->Acceleration->fill_amount, c.acceleration);
  }
  // Any other index leaves the bars as they are.
  ASSERT_TRUE(rt_->call_method(*menu_, "updateVehicleStats", 4));
  // Index 4 is one past the last vehicle, so 0.85 is the value left by vehicle 3.
  EXPECT_FLOAT_EQ(menu_->Speed->fill_amount, 0.85f);
}

TEST_F(Garage, FreshInstallOwnsOnlyTheFirstVehicle) {
  open_vehicle_panel();
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE("vehicle " + std::to_string(v));
    show_vehicle(v);
    // Nothing has been bought in the empty store, so vehicle 0 must count as owned without a
    // purchase.
    EXPECT_EQ(shown(menu_->lockImage), v != 0);
    EXPECT_EQ(shown(menu_->buyButton), v != 0);
    EXPECT_EQ(menu_->vehiclePricePlaceHolder->text(), menu_->vehiclePrices[v]);
    EXPECT_EQ(menu_->cashPlaceHolder->text(), "0");
  }
}

TEST_F(Garage, ConfirmingSelectsOnlyAnOwnedVehicle) {
  open_vehicle_panel();
  show_vehicle(2);
  // Argument 2 confirms the vehicle on show. Vehicle 2 is not owned, so the message takes the
  // lock's place and no selection is stored.
  menu_->planeselection(2);
  EXPECT_TRUE(shown(menu_->displayMessageText));
  EXPECT_FALSE(shown(menu_->lockImage));
  EXPECT_FALSE(shown(menu_->levelSelection));
  EXPECT_FALSE(prefs().has_key("SelectedVehicle"));
  // At 60 frames a second this runs 114 frames and the next wait 12 more, so the two checks fall
  // on either side of the 2 s mark, frame 120.
  run_seconds(1.9);
  EXPECT_TRUE(shown(menu_->displayMessageText));
  run_seconds(0.2);
  EXPECT_FALSE(shown(menu_->displayMessageText));
  EXPECT_TRUE(shown(menu_->lockImage));

  show_vehicle(0);
  menu_->planeselection(2);
  EXPECT_TRUE(shown(menu_->levelSelection));
  EXPECT_FALSE(shown(menu_->planeSelection));
  EXPECT_FALSE(shown(menu_->planemodel));
  // has_key is needed beside the value: a missing key also reads as 0, so get_int alone could not
  // tell that vehicle 0 was really stored.
  EXPECT_TRUE(prefs().has_key("SelectedVehicle"));
  EXPECT_EQ(prefs().get_int("SelectedVehicle"), 0);

  // Back from the vehicle panel leads to the main menu.
  menu_->BackLevel();
  menu_->Play();
  menu_->planeselection(3);
  EXPECT_TRUE(shown(menu_->mainmenu));
  EXPECT_FALSE(shown(menu_->planeSelection));
}

TEST_F(Garage, VehiclePurchaseAffordedRefusedOrBadPrice) {
  struct Case {
    const char* name;
    int cash;
    std::string price;
    bool bought;
    int cash_after;
  };
  // A price must be a whole number of 0 or more that fits an int, and the cash must cover it.
  // "6OO" is spelled with letters, and with cash at -20 even a price of 0 is refused, since -20 is
  // less than 0.
  const Case cases[] = {
      {"afforded", 1000, "600", true, 400},
      {"exact cash", 600, "600", true, 0},
      {"one short", 599, "600", false, 599},
      {"free", 0, "0", true, 0},
      {"not a number", 5000, "6OO", false, 5000},
      {"trailing text", 5000, "600 cash", false, 5000},
      {"empty", 5000, "", false, 5000},
      {"negative", 5000, "-50", false, 5000},
      {"too large", 5000, "99999999999", false, 5000},
      {"cash below zero", -20, "0", false, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_vehicle_panel(c.cash);
    menu_->vehiclePrices[1] = c.price;
    show_vehicle(1);
    menu_->buyVehicle();
    EXPECT_EQ(prefs().get_int("Vehicle 1"), c.bought ? 1 : 0);
    EXPECT_EQ(prefs().get_int("Cash"), c.cash_after);
    EXPECT_EQ(shown(menu_->displayMessageText), !c.bought);
    // The lock is hidden in both outcomes: a purchase removes it, and a refusal puts the message
    // in its place. Only the buy button tells the two apart.
    EXPECT_FALSE(shown(menu_->lockImage));
    EXPECT_EQ(shown(menu_->buyButton), !c.bought);
    EXPECT_EQ(menu_->cashPlaceHolder->text(), std::to_string(c.cash_after));
    // Buying neither selects the vehicle nor refreshes the character panel's cash.
    EXPECT_FALSE(prefs().has_key("SelectedVehicle"));
    // This label still shows the cash from before the purchase; it is brought up to date on the
    // character panel.
    EXPECT_EQ(menu_->CashAvailable->text(), std::to_string(c.cash));
  }
}

TEST_F(Garage, ABadPriceIsLoggedWithItsItem) {
  open_vehicle_panel(5000);
  menu_->vehiclePrices[3] = "12k";
  show_vehicle(3);
  menu_->buyVehicle();
  // The price is quoted in the log line, so an empty one still shows, as ''.
  EXPECT_TRUE(engine::log::was_logged(
      "Menumanager: price '12k' of vehicle 3 is not a whole number of 0 or more; "
      "purchase refused"));
  menu_->changeButton();
  menu_->CharacterPrices[2] = "";
  show_character(2);
  menu_->BuyCharacter();
  EXPECT_TRUE(engine::log::was_logged(
      "Menumanager: price '' of character 2 is not a whole number of 0 or more; "
      "purchase refused"));
  EXPECT_EQ(prefs().get_int("Cash"), 5000);
}

// The ownership key and the new cash are written in one handler, so they reach the store file
// in the same end-of-frame transaction: never one without the other.
TEST_F(Garage, APurchaseReachesTheStoreFileAsOneChange) {
  open_vehicle_panel(1500);
  // One more frame commits whatever opening the panel wrote, so the snapshot below differs from
  // the later one only by the purchase.
  frames();
  const auto before = menu_test::committed(store_file());
  ASSERT_EQ(before.at("Cash"), 1500);
  show_vehicle(1);
  menu_->buyVehicle();
  // The handler has run but the frame has not ended, so the file must still hold the old state:
  // neither the vehicle nor the reduced cash.
  EXPECT_EQ(menu_test::committed(store_file()), before);
  frames();
  auto after = menu_test::committed(store_file());
  EXPECT_EQ(after.at("Vehicle 1"), 1);
  EXPECT_EQ(after.at("Cash"), 1500 - std::stoi(menu_->vehiclePrices[1]));
}

TEST_F(Garage, RefusalMessageHidesAfterTwoSeconds) {
  open_vehicle_panel(0);
  show_vehicle(3);
  menu_->buyVehicle();
  run_seconds(1.9);
  EXPECT_TRUE(shown(menu_->displayMessageText));
  run_seconds(0.2);
  EXPECT_FALSE(shown(menu_->displayMessageText));
  EXPECT_TRUE(shown(menu_->lockImage));

  // LessCashMsg hides the message and leaves its wording for the next refusal.
  auto* wording = menu_->displayMessageText->get_component_in_children<engine::Text>(true);
  const std::string before = wording->text();
  // A second refusal brings the message back, so the direct LessCashMsg call has something to hide
  // without waiting for the delay.
  menu_->buyVehicle();
  menu_->LessCashMsg();
  EXPECT_FALSE(shown(menu_->displayMessageText));
  EXPECT_EQ(wording->text(), before);
  EXPECT_FALSE(before.empty());

  menu_->changeButton();
  show_character(1);
  menu_->BuyCharacter();
  // The character panel has its own message and lock, which follow the same rule: the message
  // replaces the lock for 2 s, then the lock returns.
  EXPECT_TRUE(shown(menu_->MessageToDisplay));
  EXPECT_FALSE(shown(menu_->CharacterLockImage));
  run_seconds(2.1);
  EXPECT_FALSE(shown(menu_->MessageToDisplay));
  EXPECT_TRUE(shown(menu_->CharacterLockImage));
}

TEST_F(Garage, CharacterPanelShowsTheRiderAndCommitsOnlyAnOwnedCharacter) {
  open_vehicle_panel(1000);
  // Stores a known selection, so that leaving with a locked character can be seen to keep it.
  prefs().set_int("Selected", 0);
  show_vehicle(2);
  menu_->changeButton();
  EXPECT_TRUE(shown(menu_->CharacterPanel));
  EXPECT_FALSE(shown(menu_->planeSelection));
  // Riders are indexed by vehicle, not by character: vehicle 2 was on show, so PlayerMesh[2]
  // appears.
  EXPECT_TRUE(shown(menu_->PlayerMesh[2]));
  // The rider on show wears the material the browsing retextures.
  engine::Transform* body = menu_->PlayerMesh[2]->transform().find("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->game_object().get_component<engine::MeshRenderer>()->shared_material(),
            menu_->skinMesh[1]);

  // Character 0 is free: a buy button, no lock, owned only once bought for 0.
  ASSERT_EQ(menu_->CharacterPrices[0], "0");
  // Being free is not the same as being owned: ownership comes from the "Character 0" key, which
  // does not exist until the purchase for 0.
  EXPECT_TRUE(shown(menu_->BuyButton));
  EXPECT_FALSE(shown(menu_->CharacterLockImage));
  menu_->BuyCharacter();
  EXPECT_EQ(prefs().get_int("Character 0"), 1);
  EXPECT_EQ(prefs().get_int("Cash"), 1000);
  EXPECT_FALSE(shown(menu_->BuyButton));

  // A locked character on show when leaving keeps the earlier selection.
  show_character(2);
  EXPECT_TRUE(shown(menu_->CharacterLockImage));
  menu_->BackToBikeSelection();
  EXPECT_EQ(prefs().get_int("Selected"), 0);
  EXPECT_TRUE(shown(menu_->planeSelection));
  EXPECT_FALSE(shown(menu_->CharacterPanel));
  // active_self reads the rider's own flag, so a hidden parent alone would not satisfy this check.
  EXPECT_FALSE(menu_->PlayerMesh[2]->active_self());

  // Bought and on show when leaving: selected.
  menu_->changeButton();
  // A fixed price makes the sum independent of the scene: 1000 - 400 leaves 600.
  menu_->CharacterPrices[1] = "400";
  show_character(1);
  menu_->BuyCharacter();
  EXPECT_EQ(prefs().get_int("Cash"), 600);
  EXPECT_EQ(menu_->CashAvailable->text(), "600");
  menu_->BackToBikeSelection();
  EXPECT_EQ(prefs().get_int("Selected"), 1);
}

TEST_F(Garage, CountersStartAtZeroOnEveryMenuLoad) {
  open_vehicle_panel(5000);
  show_vehicle(3);
  menu_->buyVehicle();
  menu_->planeselection(2);
  EXPECT_EQ(prefs().get_int("SelectedVehicle"), 3);
  // The store survives a relaunch, so the selection stays 3 while browsing starts again at 0; the
  // counters are not restored from it.
  relaunch();
  frames();
  EXPECT_EQ(menu_->vehicle_counter(), 0);
  EXPECT_EQ(menu_->character_counter(), 0);
  EXPECT_EQ(prefs().get_int("SelectedVehicle"), 3);
}

TEST_F(Garage, SceneButtonsDriveTheGarage) {
  open_vehicle_panel(0);
  // Buttons are looked up by scene path and pressed, so this covers the scene's own wiring of each
  // button to its handler and argument, which the direct calls in the other tests bypass.
  ASSERT_NE(button("/Canvas/VehiclePanel/Next"), nullptr);
  EXPECT_TRUE(button("/Canvas/VehiclePanel/Next")->press());
  EXPECT_TRUE(button("/Canvas/VehiclePanel/Next")->press());
  EXPECT_EQ(menu_->vehicle_counter(), 2);
  EXPECT_TRUE(button("/Canvas/VehiclePanel/Previous")->press());
  EXPECT_EQ(menu_->vehicle_counter(), 1);
  EXPECT_TRUE(button("/Canvas/VehiclePanel/Rider")->press());
  EXPECT_TRUE(shown(menu_->CharacterPanel));
  EXPECT_TRUE(button("/Canvas/CharacterPanel/Next")->press());
  EXPECT_EQ(menu_->character_counter(), 1);
  EXPECT_TRUE(button("/Canvas/CharacterPanel/Back")->press());
  EXPECT_TRUE(button("/Canvas/VehiclePanel/Back")->press());
  EXPECT_TRUE(shown(menu_->mainmenu));
}

}  // namespace
