// The main of every unit test program: headless defaults for SDL and OpenAL (a test run needs
// no X server and no sound card), unless the caller chose otherwise, then Google Test.
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
