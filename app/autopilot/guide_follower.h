#pragma once
// The guide follower: an autopilot that knows only what the HUD shows a player — the route
// guide's pointer (its bearing), the distance and the objective's words, and the dashboard's
// speed and gear. It has no map and plans nothing: it steers toward the pointer, slows as the
// pointer swings and as a parking objective comes near, stops on it, and backs off when it
// stops moving. If it wins a level inside the clock, the guide is enough to find the way.
#include <string>

#include "app/autopilot/autopilot.h"

namespace app::autopilot {

// What the follower reads off the HUD this frame.
struct HudReading {
  bool shown = false;     // a guide and a dashboard are on screen
  std::string objective;  // the guide's objective line
  float bearing = 0;      // degrees, + right, as the pointer turns
  float metres = 0;       // the distance as shown: whole metres
  float speed = 0;        // m/s from the dashboard, negative in reverse ("R")
};

HudReading read_hud(engine::Runtime& runtime);

class GuideFollower : public Driver {
 public:
  GuideFollower(engine::Runtime& runtime, Settings settings);
  void before_frame() override;
  Outcome outcome() const override;
  double play_time() const override;
  std::string progress_line() const override;

 private:
  void drive(float steer, float throttle, bool handbrake);

  engine::Runtime& runtime_;
  Settings settings_;
  double start_time_ = -1;
  double stuck_since_ = -1;
  double reverse_until_ = -1;
  float reverse_steer_ = 0;
};

}  // namespace app::autopilot
