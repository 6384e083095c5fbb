#pragma once
// The editor's undo history: every change the editor makes is one step holding the way back
// and the way forward. Steps name their objects by file id (never by pointer or list
// position), so they still apply after Play/Stop or after an undone delete built the objects
// anew. A step pushed while an interaction goes on (a handle or a number being dragged) with
// the same merge key as the step before it joins that step: one drag, one undo.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct EditStep {
  std::string label;      // "Move /City/Car", shown in the status line on undo and redo
  std::string merge_key;  // steps of one interaction share it; empty: never merged
  std::function<void()> undo, redo;
};

class History {
 public:
  // Adds a step after the current one (dropping any undone steps). With merge set and the
  // same merge key as the step before, the two become one: its undo, this redo.
  void push(EditStep step, bool merge = false);
  // The step undone or redone, or null when there is none.
  const EditStep* undo();
  const EditStep* redo();
  bool can_undo() const { return position_ > 0; }
  bool can_redo() const { return position_ < steps_.size(); }
  // Whether the scene is as it was at the last save (or at opening).
  bool at_saved() const { return saved_ == position_; }
  void mark_saved() { saved_ = position_; }
  size_t position() const { return position_; }
  size_t size() const { return steps_.size(); }
  void clear();

 private:
  std::vector<EditStep> steps_;
  size_t position_ = 0;
  std::optional<size_t> saved_ = 0;  // none once the saved step was dropped
};

}  // namespace engine
