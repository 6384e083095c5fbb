#pragma once
// A small lit scene with UI for the renderer tests: a camera looking at a red and a green cube
// on a grey ground under a shadow-casting sun, a warm point lamp, and a canvas with a title
// text, a blue square, a radial gauge and a full-screen fade image (hidden at first).
#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace engine::test {

struct TestScene {
  explicit TestScene(Runtime& rt);

  Runtime& runtime;
  Camera* camera = nullptr;
  Light* sun = nullptr;
  Light* lamp = nullptr;
  GameObject* red_cube = nullptr;
  GameObject* green_cube = nullptr;
  MeshRenderer* ground = nullptr;
  Text* title = nullptr;
  Image* square = nullptr;  // blue, 100x100 reference pixels, 20 px from the bottom-left corner
  Image* gauge = nullptr;   // white, radial fill 0.25, bottom-right corner
  Image* fade = nullptr;    // black, stretched over the whole canvas, object inactive at first
};

// Where a world point shows in a picture of w x h seen by the camera (pixels from the top-left),
// by plain pinhole arithmetic independent of the renderer's matrices.
Vec2 project(const Camera& camera, Vec3 world, int w, int h);

// Writes the picture as PNG into $PILLION_RENDER_DUMP (when set), for people to look at.
void dump_png(const Pixels& pixels, const std::string& name);

}  // namespace engine::test
