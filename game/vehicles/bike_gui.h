#pragma once
// The bike's dashboard and the bike switcher. BikeGUI sits on a player vehicle beside the bike
// kit's BikeControl (or, on the car, the car kit's CarController alone) and shows its speed, gear
// (colour-coded), a rev needle and a shift-power bar each frame; GUIManager shows one bike of a row at a time and switches with the arrow keys.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

// What the dashboard shows for one reading of the bike.
struct DashboardReading {
  std::string speed;
  std::string gear;
  engine::Color gear_colour;
  float needle_angle = 0;  // thisAngle: the needle is turned by -needle_angle about Z
  float shift_bar = 0;     // horizontal scale of the shift bar
};
DashboardReading read_dashboard(int gear, float speed, float rpm, float shift_power);

class BikeGUI : public engine::Component {
 public:
  engine::Ref<engine::Image> tachometerNeedle;
  engine::Ref<engine::Image> barShiftGUI;
  engine::Ref<engine::Text> speedText;
  engine::Ref<engine::Text> GearText;

  void update() override;
  static void reflect(engine::TypeBuilder<BikeGUI>& t);

 private:
  int gearst = 0;
  float thisAngle = -150;
};

class GUIManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> bikes;

  void start() override;
  void update() override;
  static void reflect(engine::TypeBuilder<GUIManager>& t);

 private:
  void SetBike(int bikeNo);
  int curBikeNo = 0;
};

}  // namespace game
