/*
 * Copies the guide's objective, bearing and distance onto the HUD's widgets, and works out nothing
 * itself but how long the banner stays. start hides the banner, and late_update shows it once the
 * objective differs from the one last announced. An unset widget is skipped.
 */
#include "game/level/guide_hud.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/level/route_guide.h"

namespace game {

std::string GuideHud::distance_text(float metres) {
  return fmt::format("{} m", static_cast<long>(std::lround(std::max(0.0f, metres))));
}

void GuideHud::start() {
  if (banner) banner->set_active(false);
}

void GuideHud::late_update() {
  RouteGuide* g = guide.get();
  const std::string objective = g ? g->objective : std::string();
  if (readout) readout->set_active(!objective.empty());
  // A missing guide reads as an empty objective, so past this line g is not null.
  if (objective.empty()) return;

  if (pointer) pointer->transform().set_local_rotation(engine::Quat::euler(0, 0, -g->bearing));
  if (distanceText) distanceText->set_text(distance_text(g->distance));
  if (objectiveText) objectiveText->set_text(objective);

  // A new objective is announced; the banner then stays for its seconds of play.
  if (objective != announced_) {
    announced_ = objective;
    // The frame that announces takes nothing off, so the count starts from the full bannerSeconds.
    banner_left_ = bannerSeconds;
    if (bannerText) bannerText->set_text(objective);
  } else {
    banner_left_ -= static_cast<float>(runtime().time().delta_time);
  }
  if (banner) banner->set_active(banner_left_ > 0);
}

void GuideHud::reflect(engine::TypeBuilder<GuideHud>& t) {
  t.field("guide", &GuideHud::guide)
      .field("readout", &GuideHud::readout)
      .field("pointer", &GuideHud::pointer)
      .field("distanceText", &GuideHud::distanceText)
      .field("objectiveText", &GuideHud::objectiveText)
      .field("banner", &GuideHud::banner)
      .field("bannerText", &GuideHud::bannerText)
      .field("bannerSeconds", &GuideHud::bannerSeconds)
      .field("announced_", &GuideHud::announced_)
      .field("banner_left_", &GuideHud::banner_left_);
}

}  // namespace game
