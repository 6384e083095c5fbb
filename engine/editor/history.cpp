/*
 * Keeps a linear undo list where position_ counts the applied steps: undo steps back from it, redo
 * runs forward.
 */
#include "engine/editor/history.h"

namespace engine {

void History::push(EditStep step, bool merge) {
  if (merge && position_ == steps_.size() && position_ > 0 && !step.merge_key.empty() &&
      steps_.back().merge_key == step.merge_key && saved_ != position_) {
    steps_.back().redo = std::move(step.redo);
    return;
  }
  // A save among the undone steps dropped next can no longer be reached, so at_saved must stop
  // matching it.
  if (saved_ && *saved_ > position_) saved_.reset();
  steps_.resize(position_);
  steps_.push_back(std::move(step));
  ++position_;
}

const EditStep* History::undo() {
  if (!can_undo()) return nullptr;
  const EditStep& s = steps_[--position_];
  s.undo();
  return &s;
}

const EditStep* History::redo() {
  if (!can_redo()) return nullptr;
  const EditStep& s = steps_[position_++];
  s.redo();
  return &s;
}

void History::clear() {
  steps_.clear();
  position_ = 0;
  saved_ = 0;
}

}  // namespace engine
