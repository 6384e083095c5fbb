#pragma once
// At the end of a run, progress still waiting to be written (a full disk, a store kept in memory
// only) is an error: the run tries once more, and when that fails too, the caller reports the
// returned reason and exits non-zero.
#include <fmt/format.h>

#include <optional>
#include <string>

#include "engine/core/prefs.h"

namespace app {

inline std::optional<std::string> unsaved_progress(engine::Prefs& prefs) {
  if (!prefs.pending() || prefs.flush()) return std::nullopt;
  return fmt::format("progress not saved: the changes could not be written to {}: {}",
                     prefs.file().string(), prefs.last_error());
}

}  // namespace app
