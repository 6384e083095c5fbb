/*
 * Each frame a vehicle's gear, speed, engine revs and shift power are turned into one plain
 * reading, which is then copied to whichever widgets are set. Separately, a row of bikes is
 * stepped through with the arrow keys, and one index, kept within the row by wrapping, decides
 * which is active.
 */
#include "game/vehicles/bike_gui.h"

#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/ui.h"
#include "kits/bike_kit/bike_control.h"
#include "kits/vehicle_kit/car_controller.h"

namespace game {

DashboardReading read_dashboard(int gear, float speed, float rpm, float shift_power) {
  DashboardReading d;
  d.speed = std::to_string(static_cast<long long>(std::trunc(speed)));
  // Speed is tested as well as gear: at 1 or below, negative speeds included, the result is N even
  // with a gear engaged, and above 1 a gear of 0 or less reads as R.
  if (gear > 0 && speed > 1) {
    d.gear = std::to_string(gear);
    d.gear_colour = engine::Color(0, 1, 0, 1);
  } else if (speed > 1) {
    d.gear = "R";
    d.gear_colour = engine::Color(1, 0, 0, 1);
  } else {
    d.gear = "N";
    d.gear_colour = engine::Color::white();
  }
  // 0 rpm gives -175, 3500 gives 0, and from 5300 up the needle stays at 90.
  d.needle_angle = std::clamp(rpm / 20.0f - 175.0f, -180.0f, 90.0f);
  d.shift_bar = shift_power / 100.0f;
  return d;
}

void BikeGUI::update() {
  // A bike's own gearbox, else the car kit's controller (the car has no bike on it).
  DashboardReading d;
  if (auto* bike = get_component<kits::BikeControl>()) {
    gearst = bike->current_gear();
    d = read_dashboard(gearst, bike->speed(), bike->engine_rpm(), bike->shift_power());
  } else if (auto* car = get_component<kits::CarController>()) {
    gearst = car->current_gear();
    d = read_dashboard(gearst, car->dashboard_speed(), car->engine_rpm(), car->shift_power());
  } else {
    // With neither controller present the widgets keep what they last showed.
    return;
  }
  thisAngle = d.needle_angle;
  if (speedText) speedText->set_text(d.speed);
  if (GearText) {
    GearText->color = d.gear_colour;
    GearText->set_text(d.gear);
  }
  if (tachometerNeedle)
    tachometerNeedle->transform().set_local_rotation(engine::Quat::euler(0, 0, -thisAngle));
  if (barShiftGUI) barShiftGUI->transform().set_local_scale({d.shift_bar, 1, 1});
}

void BikeGUI::reflect(engine::TypeBuilder<BikeGUI>& t) {
  t.field("tachometerNeedle", &BikeGUI::tachometerNeedle)
      .field("barShiftGUI", &BikeGUI::barShiftGUI)
      .field("speedText", &BikeGUI::speedText)
      .field("GearText", &BikeGUI::GearText)
      .field("gearst", &BikeGUI::gearst)
      .field("thisAngle", &BikeGUI::thisAngle);
}

void GUIManager::start() {
  SetBike(curBikeNo);
}

// Everything is hidden before one is shown, so an index out of range or an empty slot leaves no
// bike active.
void GUIManager::SetBike(int bikeNo) {
  for (auto& bike : bikes)
    if (bike) bike->set_active(false);
  if (bikeNo >= 0 && bikeNo < static_cast<int>(bikes.size()) && bikes[bikeNo])
    bikes[bikeNo]->set_active(true);
}

void GUIManager::update() {
  const int count = static_cast<int>(bikes.size());
  if (count == 0) return;  // nothing to switch (and no index to wrap to)
  if (engine::Input::get_key_down(engine::Key::Right)) {
    // With three bikes, stepping right from 2 gives 0; empty slots still count as a step.
    if (++curBikeNo >= count) curBikeNo = 0;
    SetBike(curBikeNo);
  }
  if (engine::Input::get_key_down(engine::Key::Left)) {
    if (--curBikeNo < 0) curBikeNo = count - 1;
    SetBike(curBikeNo);
  }
}

void GUIManager::reflect(engine::TypeBuilder<GUIManager>& t) {
  t.field("bikes", &GUIManager::bikes).field("curBikeNo", &GUIManager::curBikeNo);
}

}  // namespace game
