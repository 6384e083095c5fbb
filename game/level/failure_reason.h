#pragma once
// FailureReason: the line under the failure panel's title that says why the level was lost.
// The components that fail a level report their reason as they raise the failure (the first
// one reported before the controller handles the failure counts); a failure with none reported
// is the clock's. It sits on the line's Text, which it fills whenever the panel shows.
#include <string_view>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class FailureReason : public engine::Component {
 public:
  enum class Why { None, OutOfTime, Water, Roadworks, Energy, LeftCity };

  // Called by what fails the level, as it asks for the failure. Ignored once the controller
  // has handled a failure (a splash after the clock ran out does not change the reason).
  static void report(Why why);
  // The line shown for a reason ("" for None).
  static std::string_view text_of(Why why);

  Why why() const { return why_; }
  std::string_view reason() const { return text_of(shown()); }

  void on_enable() override;
  void update() override;
  static void reflect(engine::TypeBuilder<FailureReason>& t);

 private:
  Why shown() const { return why_ == Why::None ? Why::OutOfTime : why_; }
  void show();
  Why why_ = Why::None;
};

}  // namespace game
