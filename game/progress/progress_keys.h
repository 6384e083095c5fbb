#pragma once
// Every key the game keeps in the saved progress store, in one place. Keys are case-sensitive:
// "FirstTime" (first-launch set-up done) and "firsttime" (the player pressed a rate button) are
// two different keys. Every value is an int; an absent key reads 0.
#include <string>
#include <string_view>

namespace game::keys {

inline constexpr std::string_view kFirstTime = "FirstTime";  // presence: set-up done
inline constexpr std::string_view kMusic = "Music";          // 0 = on, 1 = off; all audio
inline constexpr std::string_view kSound = "Sound";          // 0 = on, 1 = off; background music
inline constexpr std::string_view kSfx = "SFX";              // sound player: 1 = on
inline constexpr std::string_view kBackgroundSound = "BackgroundSound";  // sound player: 1 = on
inline constexpr std::string_view kCash = "Cash";
inline constexpr std::string_view kClaimCar = "claimcar";   // one-time cash gift claimed
inline constexpr std::string_view kGetClaim = "get_claim";  // written with "claimcar", unread
inline constexpr std::string_view kSelectedVehicle = "SelectedVehicle";  // 0...3
inline constexpr std::string_view kSelected = "Selected";                // rider 0...2
inline constexpr std::string_view kLevelLoad = "LevelLoad";              // level to play, 1...10
inline constexpr std::string_view kLockLevel = "LockLevel";              // highest level completed
inline constexpr std::string_view kRated = "firsttime";      // presence: a rate button pressed
inline constexpr std::string_view kNoDisplay = "NoDisplay";  // 1 = never offer the rate prompt
inline constexpr std::string_view kScore = "Score";          // written 0 at level start, unread

inline constexpr int kVehicleCount = 4;
inline constexpr int kCharacterCount = 3;
inline constexpr int kLevelCount = 10;

// "Vehicle " + n (note the space): 1 = the player owns vehicle n.
std::string vehicle_key(int n);
// "Character " + n: 1 = the player owns rider character n.
std::string character_key(int n);
// The completion marker of level n (1...10), spelled as the game has always stored it
// ("forthFirstTime", "eightFirstTime"); empty for any other n.
std::string_view level_marker_key(int n);

}  // namespace game::keys
