#include "app/autopilot/guide_follower.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/input.h"
#include "engine/ui/ui.h"
#include "game/level/g_manager.h"
#include "game/level/guide_hud.h"
#include "game/level/route_guide.h"
#include "game/vehicles/bike_gui.h"

namespace app::autopilot {

namespace {
constexpr float kKmh = 3.6f;
constexpr float kMaxSteerDegrees = 30;  // a full "Horizontal" at low speed
constexpr float kSteerGain = 1.0f / 25.0f;
constexpr float kComfortBrake = 2.5f;    // m/s² it plans its stops with
constexpr float kStopWithin = 1.0f;      // m shown: on the parking spot
constexpr float kSlowestTurn = 3.5f;     // m/s round the sharpest turn
constexpr double kStuckAfter = 1.5;      // s of wanting to go without moving
constexpr double kBackFor = 1.4;         // s of backing away
constexpr float kBehind = 110.0f;        // degrees: the pointer points back

// The leading whole number of a text ("120 m", "38"); 0 when there is none.
float leading_number(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const char* at = text.data();
  while (at < end && *at == ' ') ++at;
  std::from_chars(at, end, value);
  return static_cast<float>(value);
}

bool is_parking(const std::string& objective) {
  return objective == game::kPickUpPassenger || objective == game::kTakePassengerToDropOff;
}
}  // namespace

HudReading read_hud(engine::Runtime& runtime) {
  HudReading r;
  // The guide's widgets, as drawn: the pointer's turn, the distance and the objective line.
  game::GuideHud* hud = nullptr;
  for (game::GuideHud* h : runtime.components<game::GuideHud>()) hud = h;
  if (!hud || !hud->readout || !hud->readout->active_in_hierarchy()) return r;
  if (hud->pointer) r.bearing = -hud->pointer->transform().local_rotation().euler_angles().z;
  if (r.bearing > 180) r.bearing -= 360;
  if (r.bearing < -180) r.bearing += 360;
  if (hud->distanceText) r.metres = leading_number(hud->distanceText->text());
  if (hud->objectiveText) r.objective = hud->objectiveText->text();
  // The dashboard of the bike being ridden.
  for (game::BikeGUI* dash : runtime.components<game::BikeGUI>()) {
    if (!dash->speedText) continue;
    r.speed = leading_number(dash->speedText->text()) / kKmh;
    if (dash->GearText && dash->GearText->text() == "R") r.speed = -r.speed;
  }
  r.shown = !r.objective.empty();
  return r;
}

GuideFollower::GuideFollower(engine::Runtime& runtime, Settings settings)
    : runtime_(runtime), settings_(settings) {}

Outcome GuideFollower::outcome() const {
  return level_outcome();
}

double GuideFollower::play_time() const {
  return start_time_ < 0 ? 0 : runtime_.time().time - start_time_;
}

void GuideFollower::drive(float steer, float throttle, bool handbrake) {
  engine::Input& in = runtime_.input();
  in.set_axis_override("Horizontal", std::clamp(steer, -1.0f, 1.0f));
  in.set_axis_override("Vertical", std::clamp(throttle, -1.0f, 1.0f));
  in.set_button("Jump", handbrake);
}

void GuideFollower::before_frame() {
  game::G_manager* gm = game::G_manager::Instance();
  if (gm && gm->isgame && start_time_ < 0) start_time_ = runtime_.time().time;
  const HudReading hud = read_hud(runtime_);
  if (!hud.shown || outcome() != Outcome::Playing) {
    drive(0, 0, true);
    return;
  }
  const double now = runtime_.time().time;
  const bool park = is_parking(hud.objective);
  const float speed = hud.speed;

  if (now < reverse_until_) {
    drive(reverse_steer_, -1.0f, false);
    return;
  }

  // On a parking spot: stand still until the passenger has boarded (the objective changes).
  if (park && hud.metres <= kStopWithin) {
    drive(0, std::abs(speed) > 0.3f ? -speed : 0.0f, std::abs(speed) < 0.3f);
    return;
  }
  // A parking spot just passed: back into it, steering the other way.
  if (park && hud.metres < 8 && std::abs(hud.bearing) > kBehind) {
    const float want = -std::min(2.0f, std::sqrt(2 * kComfortBrake * hud.metres));
    const float steer =
        -std::clamp((180.0f - std::abs(hud.bearing)) / kMaxSteerDegrees, 0.0f, 1.0f) *
        (hud.bearing > 0 ? -1.0f : 1.0f);
    drive(steer, (want - speed) * 0.8f, false);
    return;
  }

  // Toward the pointer; slower the further it swings (a turn is coming), and for a parking
  // objective slow enough to stop on it.
  const float steer = hud.bearing * kSteerGain;
  const float swing = std::min(std::abs(hud.bearing), 90.0f) / 90.0f;
  float want = std::max(kSlowestTurn, settings_.cruise_kmh / kKmh * (1.0f - swing));
  if (std::abs(hud.bearing) > kBehind) want = kSlowestTurn;  // turning round
  if (park) want = std::min(want, std::sqrt(2 * kComfortBrake * std::max(0.0f, hud.metres - 0.5f)));

  // Not moving while it wants to: something is in the way. Back off a little, turning away.
  if (want > 1.0f && std::abs(speed) < 0.5f) {
    if (stuck_since_ < 0) stuck_since_ = now;
    if (now - stuck_since_ > kStuckAfter) {
      reverse_until_ = now + kBackFor;
      reverse_steer_ = steer > 0 ? -1.0f : 1.0f;
      stuck_since_ = -1;
    }
  } else {
    stuck_since_ = -1;
  }

  float throttle = (want - speed) * 0.6f;
  if (throttle < 0 && speed > 0) throttle = std::max(throttle, -0.8f);
  drive(steer, throttle, false);
}

std::string GuideFollower::progress_line() const {
  const HudReading hud = read_hud(runtime_);
  if (!hud.shown) return fmt::format("autopilot: {:5.1f} s", play_time());
  return fmt::format("autopilot: {:5.1f} s  {:4.0f} m  {:+4.0f} deg  {:3.0f} km/h  {}",
                     play_time(), hud.metres, hud.bearing, hud.speed * kKmh, hud.objective);
}

}  // namespace app::autopilot
