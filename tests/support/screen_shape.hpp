#pragma once
// A screen the game is laid out for in a test: its size in pixels and the device's safe-area insets.
#include <ostream>

#include "engine/math/math.hpp"
#include "engine/platform/services.hpp"

namespace zen::test {

struct ScreenShape {
    const char* name;
    ivec2 size;
    SafeInsets insets;
};

inline void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name; }

}  // namespace zen::test
