// GIF palettes made by the median cut, on pictures small enough to follow each cut by hand:
// colours keep their five-bit levels apart, a box splits along its widest spread where half
// its pixels lie, and each entry is the exact mean of its pixels.
#include "platform/media/GifQuantiser.h"

#include <gtest/gtest.h>

using namespace platform::media;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct Case {
    const char* name;
    std::vector<Rgb> pixels; // one row
    std::vector<uint8_t> mask;
    int colours;
    std::vector<uint8_t> palette; // R G B per entry, as worked out by hand
    std::vector<uint8_t> indices;
    int transparentIndex;
};

GifQuantised quantise(const Case& c) {
    std::vector<uint8_t> bgra;
    for (const Rgb& p : c.pixels)
        bgra.insert(bgra.end(), {p.b, p.g, p.r, 0xFF});
    GifFramePicture picture;
    picture.width = int(c.pixels.size());
    picture.height = 1;
    picture.bgra = bgra.data();
    picture.pitch = picture.width * 4;
    picture.colours = c.colours;
    if (!c.mask.empty()) {
        picture.transparent = c.mask.data();
        picture.transparentPitch = picture.width;
    }
    return gifQuantise(picture);
}

TEST(GifQuantiser, PalettesFollowTheMedianCutWorkedOutByHand) {
    const std::vector<Case> cases{
        // Fewer colours than entries: every colour keeps an entry of its own, exactly.
        {"few colours",
         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {10, 20, 30}},
         {},
         8,
         {},
         {},
         -1},
        // Both pixels lie in the five-bit bucket (1, 1, 1): one entry, their mean (8 + 15) / 2
        // rounded to 12.
        {"one bucket", {{8, 8, 8}, {15, 15, 15}}, {}, 4, {12, 12, 12}, {0, 0}, -1},
        // Levels 0, 16, 31 on every axis: the cut goes along red (the first of the equal
        // spreads) after the grey, where half of the four pixels lie; black and grey average to
        // (0 + 128) / 2 = 64.
        {"half the pixels",
         {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {255, 255, 255}},
         {},
         2,
         {64, 64, 64, 255, 255, 255},
         {0, 0, 1, 1},
         -1},
        // Red levels 0, 8, 16, 31: the first cut leaves {0, 64} (spread 8) and {128, 255}
        // (spread 15); the second cuts the wider one. 0 and 64 average to 32.
        {"widest spread next",
         {{0, 0, 0}, {64, 0, 0}, {128, 0, 0}, {255, 0, 0}},
         {},
         3,
         {32, 0, 0, 128, 0, 0, 255, 0, 0},
         {0, 0, 1, 2},
         -1},
        // The masked red pixel takes no part: black (twice) and white share the two opaque
        // entries, the transparent one comes last.
        {"transparent pixel",
         {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 0}},
         {0, 0, 1, 0},
         3,
         {0, 0, 0, 255, 255, 255, 0, 0, 0},
         {0, 1, 2, 0},
         2},
        // Nothing opaque: one unused entry keeps the palette valid.
        {"all transparent", {{9, 9, 9}, {200, 1, 1}}, {1, 1}, 2, {0, 0, 0, 0, 0, 0}, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        const GifQuantised q = quantise(c);
        EXPECT_EQ(q.transparentIndex, c.transparentIndex) << c.name;
        if (!c.palette.empty()) {
            EXPECT_EQ(q.palette, c.palette) << c.name;
            EXPECT_EQ(q.indices, c.indices) << c.name;
            continue;
        }
        // Exact colours: each pixel's entry is its own colour.
        ASSERT_EQ(q.indices.size(), c.pixels.size()) << c.name;
        EXPECT_EQ(q.palette.size(), 4u * 3) << c.name;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            const size_t entry = size_t(q.indices[i]) * 3;
            ASSERT_LT(entry + 2, q.palette.size()) << c.name;
            EXPECT_EQ(q.palette[entry], c.pixels[i].r) << c.name << " pixel " << i;
            EXPECT_EQ(q.palette[entry + 1], c.pixels[i].g) << c.name << " pixel " << i;
            EXPECT_EQ(q.palette[entry + 2], c.pixels[i].b) << c.name << " pixel " << i;
        }
    }
}

// Many colours in few entries: never more entries than asked, every index names one.
TEST(GifQuantiser, ManyColoursStayWithinTheAskedEntries) {
    for (const int colours : {2, 3, 17, 166, 256}) {
        std::vector<Rgb> pixels;
        for (int i = 0; i < 4096; ++i)
            pixels.push_back(Rgb{uint8_t(i * 7), uint8_t(i / 16), uint8_t(i * 13 + 5)});
        const GifQuantised q = quantise(Case{"gradient", pixels, {}, colours, {}, {}, -1});
        const size_t entries = q.palette.size() / 3;
        EXPECT_EQ(entries, size_t(colours));
        for (const uint8_t index : q.indices)
            EXPECT_LT(index, entries);
    }
}

} // namespace
