/*
 * Measures the time between presented frames and, at the first frame that completes a period, logs
 * the average rate with the shortest and longest frame, then starts counting afresh.
 */
#include "app/frame_rate_log.h"

#include <algorithm>

#include "engine/core/log.h"

namespace app {

void FrameRateLog::frame(double now) {
  // The first call only sets the starting point, as a frame time needs two moments.
  if (start_ < 0) {
    start_ = last_ = now;
    return;
  }
  const double dt = now - last_;
  last_ = now;
  shortest_ = frames_ == 0 ? dt : std::min(shortest_, dt);
  longest_ = frames_ == 0 ? dt : std::max(longest_, dt);
  ++frames_;
  const double span = now - start_;
  if (span < period_) return;
  engine::log::infof("Frame rate: {:.1f} fps (frames {:.1f} to {:.1f} ms)", frames_ / span,
                     shortest_ * 1000.0, longest_ * 1000.0);
  ++lines_;
  start_ = now;
  frames_ = 0;
}

}  // namespace app
