// Test entry: quiet log echo unless asked for, so failures stay readable; the game binary and the
// offscreen drivers are set up for tests that run it or draw.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/input/actions.hpp"
#include "engine/platform/log.hpp"

#ifdef ZENTRA_GL_LEAK_REPORT_OFF
// A process that opened a GL context ends with a 240-byte leak report whose stack holds only the sanitizer
// runtime and an unnamed driver module, nothing of ours. The picture tests therefore run without leak
// detection; every other test binary keeps it, and address and undefined-behaviour checks stay on here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("ZENTRA_BINARY", ZENTRA_TEST_BINARY, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("ZENTRA_TEST_LOG")) zen::log::setEcho(false);
    // Tests build worlds without the game's start-up: the devices get the game's binding table here.
    zen::content::useInputActions();
    return RUN_ALL_TESTS();
}
