// The emblem the page's icons are drawn from: every size the icons use is a whole square picture with the
// Z solid in its middle; a badge leaves its corners see-through, a full icon fills them for launchers that
// cut their own shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/branding/emblem.hpp"

using zen::emblem::Shape;

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba at(const std::vector<uint8_t>& px, int size, int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(Emblem, EverySizeIsASquareWithTheZInItsMiddle) {
    for (Shape shape : {Shape::Badge, Shape::Full}) {
        for (int size : {16, 48, 180, 192, 512}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << (shape == Shape::Badge ? " badge" : " full"));
            const auto px = zen::emblem::draw(size, shape);
            ASSERT_EQ(px.size(), static_cast<size_t>(size) * size * 4);
            // The middle is the Z's diagonal: opaque and orange, far brighter in red than in blue.
            const Rgba centre = at(px, size, size / 2, size / 2);
            EXPECT_EQ(centre.a, 255);
            EXPECT_GT(centre.r, 200);
            EXPECT_LT(centre.b, 120);
            for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
                const Rgba corner = at(px, size, x, y);
                EXPECT_EQ(corner.a, shape == Shape::Badge ? 0 : 255) << "corner " << x << "," << y;
            }
            // Half-way along an edge a badge is already its dark ground.
            const Rgba edge = at(px, size, size / 2, 1);
            EXPECT_EQ(edge.a, 255);
            EXPECT_LT(edge.r + edge.g + edge.b, 3 * 110);
        }
    }
}

TEST(Emblem, SizesOutsideTheRangeAreClamped) {
    EXPECT_EQ(zen::emblem::draw(0, Shape::Badge).size(), size_t{16 * 16 * 4});
    EXPECT_EQ(zen::emblem::draw(-5, Shape::Full).size(), size_t{16 * 16 * 4});
    EXPECT_EQ(zen::emblem::draw(100000, Shape::Full).size(), size_t{1024 * 1024 * 4});
}
