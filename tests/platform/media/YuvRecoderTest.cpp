// Re-encoding 4:2:0 pictures from one colour matrix and range to another.
#include "platform/media/YuvRecoder.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform::media;

namespace {

struct Yuv {
    int y, u, v;
};

struct RecodeCase {
    const char* name;
    ColourEncoding from, to;
    Yuv left, right;             // the two 2 x 2 blocks of the picture
    Yuv leftWanted, rightWanted; // hand-computed from the matrices' weights
};

constexpr ColourEncoding Limited601{ColourMatrix::Bt601, ColourRange::Limited};
constexpr ColourEncoding Limited709{ColourMatrix::Bt709, ColourRange::Limited};
constexpr ColourEncoding Full601{ColourMatrix::Bt601, ColourRange::Full};

// A picture of 4 x 2 pixels: its left 2 x 2 block in `left`, its right one in `right`; each
// block shares its chroma sample, as 4:2:0 pictures do.
TEST(YuvRecoder, KeepsTheColoursEachBlockShows) {
    const RecodeCase cases[] = {
        // Red is Y 81, U 90, V 240 in BT.601 and Y 63, U 102, V 240 in BT.709; grey keeps its
        // codes whatever the matrix.
        {"BT.601 to BT.709",
         Limited601,
         Limited709,
         {81, 90, 240},
         {126, 128, 128},
         {63, 102, 240},
         {126, 128, 128}},
        // Blue: Y 32, U 240, V 118 in BT.709; Y 41, U 240, V 110 in BT.601.
        {"BT.709 to BT.601",
         Limited709,
         Limited601,
         {32, 240, 118},
         {235, 128, 128},
         {41, 240, 110},
         {235, 128, 128}},
        // White and black move from 255 and 0 to 235 and 16; chroma keeps its middle.
        {"full range to limited",
         Full601,
         Limited601,
         {255, 128, 128},
         {0, 128, 128},
         {235, 128, 128},
         {16, 128, 128}},
        {"the same encoding",
         Limited709,
         Limited709,
         {90, 60, 200},
         {16, 240, 16},
         {90, 60, 200},
         {16, 240, 16}},
    };
    for (const RecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t luma[8] = {uint8_t(c.left.y),  uint8_t(c.left.y), uint8_t(c.right.y),
                                 uint8_t(c.right.y), uint8_t(c.left.y), uint8_t(c.left.y),
                                 uint8_t(c.right.y), uint8_t(c.right.y)};
        const uint8_t cb[2] = {uint8_t(c.left.u), uint8_t(c.right.u)};
        const uint8_t cr[2] = {uint8_t(c.left.v), uint8_t(c.right.v)};
        const PictureView source{PixelFormat::I420, 4, 2, {luma, cb, cr}, {4, 2, 2}};
        // Output rows wider than the picture: the bytes past each row stay untouched.
        std::vector<uint8_t> y(16, 7), u(4, 7), v(4, 7);
        uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
        const int pitches[3] = {8, 4, 4};
        YuvRecoder(c.from, c.to).recode(source, planes, pitches);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 4; ++x)
                EXPECT_NEAR(y[size_t(row * 8 + x)], (x < 2 ? c.leftWanted : c.rightWanted).y, 1)
                    << row << ',' << x;
        EXPECT_NEAR(u[0], c.leftWanted.u, 1);
        EXPECT_NEAR(v[0], c.leftWanted.v, 1);
        EXPECT_NEAR(u[1], c.rightWanted.u, 1);
        EXPECT_NEAR(v[1], c.rightWanted.v, 1);
        EXPECT_EQ(y[4], 7);
        EXPECT_EQ(u[2], 7);
        EXPECT_EQ(v[2], 7);
    }
}

} // namespace
