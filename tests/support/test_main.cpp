// Test entry: quiet log echo unless asked for, so failures stay readable.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/log.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("ZENTRA_TEST_LOG")) zen::log::setEcho(false);
    return RUN_ALL_TESTS();
}
