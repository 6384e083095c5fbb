#pragma once
// The few things the level asks of the vehicle kits, in one place: the bike kit's follow camera
// and engine sound, the car kit's vehicle controller and camera, and freezing a vehicle's body.
// The level code stays free of the kits' headers.
namespace engine {
class GameObject;
}

namespace game::kit {

// Enables or disables the follow camera component on the object that follows the vehicle the
// player drives (G_manager::car): the bike kit's on a bike; on the car, which has no bike kit
// bike, the car kit's camera on the same object. The other one is switched off.
void set_bike_camera_enabled(engine::GameObject& camera, bool on);
// Enables that follow camera on the object of the bike kit's current follow camera (the last
// one created).
void enable_current_bike_camera();
// Silences the engine of the vehicle the player drives (disables the audio source on its
// object): the bike kit's current bike, or the car.
void silence_current_bike();
// Enables or disables the car kit's vehicle controller on the vehicle: the player's driving.
void set_car_controller_enabled(engine::GameObject& vehicle, bool on);
// Enables or disables the car kit's camera component on the object.
void set_car_camera_enabled(engine::GameObject& camera, bool on);
// Asks the car kit's cameras in the scene to change their view.
void change_car_camera_view();
// Freezes the vehicle's rigid body on every axis, position and rotation.
void freeze_body(engine::GameObject& vehicle);

}  // namespace game::kit
