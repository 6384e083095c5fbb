#pragma once
// The autopilot: plays a level the way a player does. Before each frame it looks at the level
// (where the vehicle is, which objective is next), plans a route over the navigation mesh and
// sets the same inputs a player has — the "Vertical" and "Horizontal" axes and the "Jump"
// handbrake. It never moves the vehicle by hand, so a completed level proves a player can do it.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace app::autopilot {

struct Settings {
  float cruise_kmh = 40.0f;  // a fair city speed; slower in corners and when parking
};

// What the level asks for next.
struct Objective {
  engine::Vec3 position;
  bool park = false;  // stop in it (a parking zone) rather than drive through (a finish zone)
  std::string name;   // "the finish", "the pickup", "the drop-off"
};

enum class Outcome { Playing, Completed, Failed };

// What plays a level for `pillion autopilot`: before each frame it looks and sets the inputs.
class Driver {
 public:
  virtual ~Driver() = default;
  // Reads the level and sets the inputs of the coming frame.
  virtual void before_frame() = 0;
  virtual Outcome outcome() const = 0;
  // Seconds of play since the level's start (scaled time, as the level's clock runs).
  virtual double play_time() const = 0;
  virtual std::string progress_line() const = 0;
};

// The result panels say how the level ended, as they tell the player.
Outcome level_outcome();

// The planning autopilot: it knows the level's objectives and plans its own route.
class Pilot : public Driver {
 public:
  Pilot(engine::Runtime& runtime, Settings settings);
  void before_frame() override;
  Outcome outcome() const override;
  std::optional<Objective> objective() const;
  double play_time() const override;
  std::string progress_line() const override;

 private:
  engine::GameObject* vehicle() const;
  void plan(engine::Vec3 from, const Objective& goal);
  std::vector<engine::Vec3> lane_route(engine::Vec3 from, engine::Vec3 goal) const;
  engine::Vec3 look_ahead_point(engine::Vec3 at, float distance) const;
  float corner_speed_limit(engine::Vec3 at, float speed) const;
  bool obstacle_ahead(engine::GameObject& car, float speed) const;
  void drive(float steer, float throttle, bool handbrake);

  engine::Runtime& runtime_;
  Settings settings_;
  std::vector<engine::Vec3> route_;
  engine::Vec3 planned_for_;
  double planned_at_ = -1;
  double start_time_ = -1;
  double stuck_since_ = -1;
  double reverse_until_ = -1;
  float reverse_steer_ = 0;
};

struct Run {
  int level = 1;
  bool headless = true;
  // Drive by the HUD's route guide alone (GuideFollower) instead of planning.
  bool follow_guide = false;
  std::optional<std::string> data_dir;  // none: a fresh temporary folder
  Settings settings;
  // Where the run's recording goes. Without it a run records anyway and keeps the file only
  // when the level is not completed (named in the output), so the failure can be replayed.
  std::optional<std::filesystem::path> record;
};

// The driver a run asks for.
std::unique_ptr<Driver> make_driver(engine::Runtime& runtime, const Run& run);

// The `pillion autopilot` command: prints progress and the result; 0 completed, 1 failed,
// 2 when the game cannot start.
int run_headless(const Run& run, std::ostream& out, std::ostream& err);

}  // namespace app::autopilot
