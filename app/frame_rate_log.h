#pragma once
// Writes the frame rate to the log every few seconds while the game plays in a window, so a
// player's log shows how the game ran. Headless runs never use it: their log stays the same
// from run to run.
#include <chrono>

namespace app {

class FrameRateLog {
 public:
  explicit FrameRateLog(double period_seconds = 5.0) : period_(period_seconds) {}
  // One presented frame at `now` seconds of a steady clock. Logs
  // "Frame rate: 59.8 fps (frames 15.9 to 18.3 ms)" once a period has passed.
  void frame(double now);
  int lines_written() const { return lines_; }

 private:
  double period_;
  double start_ = -1, last_ = -1;
  int frames_ = 0, lines_ = 0;
  double shortest_ = 0, longest_ = 0;
};

}  // namespace app
