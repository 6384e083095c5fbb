#pragma once
// A line on the menu when the saved progress cannot be written (a full disk, a data folder that
// cannot hold the store): the game plays on and keeps retrying, and the player is told once in
// the session, on the first menu that finds the store failing.
namespace engine {
class Runtime;
}

namespace game {

// Called by the menu every frame; cheap while the store writes.
void show_unsaved_progress_notice_once(engine::Runtime& runtime);

}  // namespace game
