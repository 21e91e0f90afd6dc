// The palette made from a GIF frame's pixels: colours that fit come back exactly, entries are
// the averages of their pixels, a few bright pixels keep an entry of their own, a grey ramp takes
// the entries worked out by hand, masked pixels take the transparent entry and never a colour of
// their own.
#include "platform/media/GifPalette.h"

#include <gtest/gtest.h>
#include <set>

using namespace platform::media;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

// A picture of `width` × `height` pixels, row after row, quantised: the colour each pixel got.
struct Quantised {
    GifQuantised result;
    std::vector<uint8_t> indexes;
    Rgb colourAt(size_t i) const {
        const uint8_t* c = &result.palette[size_t(indexes[i]) * 3];
        return Rgb{c[0], c[1], c[2]};
    }
    size_t entries() const { return result.palette.size() / 3; }
};

Quantised quantise(const std::vector<Rgb>& pixels, int width, int colours,
                   const std::vector<uint8_t>& mask = {}) {
    std::vector<uint8_t> bgra;
    for (const Rgb& p : pixels)
        bgra.insert(bgra.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), 0xFF});
    const int height = int(pixels.size()) / width;
    Quantised q;
    q.indexes.assign(pixels.size(), 0xEE);
    q.result = gifQuantise(GifPaletteSource{width, height, bgra.data(), width * 4,
                                            mask.empty() ? nullptr : mask.data(), width},
                           colours, q.indexes.data());
    return q;
}

// Four colours far apart, in runs and alone, on rows of a picture: with room for them all, or
// for exactly them, each pixel gets its own colour back.
TEST(GifPalette, FewColoursComeBackExactly) {
    const Rgb red{230, 20, 10}, green{10, 200, 30}, blue{0, 0, 255}, grey{128, 128, 128};
    const std::vector<Rgb> pixels{red,  red,   red,  green, blue,  grey, grey, red,
                                  blue, green, grey, grey,  green, red,  blue, blue};
    for (const int colours : {4, 8, 256}) {
        const Quantised q = quantise(pixels, 8, colours);
        EXPECT_EQ(q.entries(), 4u) << colours;
        EXPECT_EQ(q.result.transparentIndex, -1);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(q.colourAt(i), pixels[i]) << colours << " colours, pixel " << i;
    }
}

// Colours of one cell (the same top five bits) share an entry, the exact average of the pixels:
// (3 × 100 + 103) / 4 = 100.75, 101 of red.
TEST(GifPalette, AnEntryIsTheAverageOfItsPixels) {
    const Rgb a{100, 60, 200}, b{103, 60, 200};
    const Quantised q = quantise({a, a, b, a}, 4, 16);
    ASSERT_EQ(q.entries(), 1u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(q.colourAt(i), (Rgb{101, 60, 200}));
}

// A desktop of flat grey with a few bright green pixels (a click ring) and a small red block,
// in two entries: the green spreads farthest from the grey, along green, so it gets an entry of
// its own, exactly its colour; the grey and the red share the other, their average
// (48 × 4080 + 192 × 4) / 4084 = 48.1 of red and (48 × 4080 + 32 × 4) / 4084 = 48.0 of the rest.
// Cut along red, where the red block lies farthest out, the green would fade into the grey.
TEST(GifPalette, AFewBrightPixelsFarFromAFlatAreaKeepTheirColourInTwoEntries) {
    const Rgb grey{48, 48, 48}, ring{13, 245, 13}, block{192, 32, 32};
    std::vector<Rgb> pixels(64 * 64, grey);
    for (size_t i = 0; i < 12; ++i)
        pixels[size_t(20 * 64 + 20) + i] = ring;
    for (const size_t i : {40 * 64 + 40, 40 * 64 + 41, 41 * 64 + 40, 41 * 64 + 41})
        pixels[i] = block;
    const Quantised q = quantise(pixels, 64, 2);
    ASSERT_EQ(q.entries(), 2u);
    EXPECT_EQ(q.colourAt(20 * 64 + 25), ring);
    EXPECT_EQ(q.colourAt(0), grey);
    EXPECT_EQ(q.colourAt(40 * 64 + 40), grey);
}

// A grey ramp 0..255 and room for its 32 cells: each cell k (greys 8k..8k+7) gets an entry of
// its own, the average 8k + 3.5 rounded to 8k + 4. A pixel keeps the entry before it while
// within 8 a grey level (3 × 8² of squared distance): grey 0..12 stay at 4, 13 (cell 1) takes
// 12 and keeps it up to 20, 21 (cell 2) takes 20, and so on in steps of 8: 236 up to grey 244,
// 244 up to 252, 252 from 253 to 255. No pixel is ever more than 8 off.
TEST(GifPalette, GreyRampTakesTheEntriesWorkedOutByHand) {
    std::vector<Rgb> ramp;
    for (int y = 0; y < 2; ++y)
        for (int grey = 0; grey < 256; ++grey)
            ramp.push_back(Rgb{grey, grey, grey});
    const Quantised q = quantise(ramp, 256, 32);
    EXPECT_EQ(q.entries(), 32u);
    std::set<Rgb> palette;
    for (size_t e = 0; e < q.entries(); ++e)
        palette.insert(
            Rgb{q.result.palette[e * 3], q.result.palette[e * 3 + 1], q.result.palette[e * 3 + 2]});
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(palette.count(Rgb{8 * k + 4, 8 * k + 4, 8 * k + 4}), 1u) << "cell " << k;
    const std::vector<std::pair<int, int>> expected{{0, 4},   {12, 4},    {13, 12},   {20, 12},
                                                    {21, 20}, {244, 236}, {245, 244}, {255, 252}};
    for (const int row : {0, 1})
        for (const auto& [grey, got] : expected)
            EXPECT_EQ(q.colourAt(size_t(row * 256 + grey)), (Rgb{got, got, got}))
                << "grey " << grey;
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_LE(std::abs(q.colourAt(i).g - ramp[i].g), 8) << "grey " << ramp[i].g;
}

// Masked pixels take the last entry, black, whatever their colour; their colour takes no part
// in the palette, which keeps one entry for them within the asked count.
TEST(GifPalette, MaskedPixelsTakeTheTransparentEntryOnly) {
    const Rgb red{230, 20, 10}, green{10, 200, 30}, pink{255, 0, 255};
    const std::vector<Rgb> pixels{red, pink, green, pink, red, red};
    const std::vector<uint8_t> mask{0, 1, 0, 7, 0, 0};
    const Quantised q = quantise(pixels, 3, 3, mask);
    ASSERT_EQ(q.entries(), 3u);
    EXPECT_EQ(q.result.transparentIndex, 2);
    EXPECT_EQ(std::vector<uint8_t>(q.result.palette.begin() + 6, q.result.palette.end()),
              (std::vector<uint8_t>{0, 0, 0}));
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (mask[i])
            EXPECT_EQ(q.indexes[i], 2) << i;
        else
            EXPECT_EQ(q.colourAt(i), pixels[i]) << i;
    }
    // Nothing unmasked: one black entry besides the transparent one.
    const Quantised none = quantise({pink, pink}, 2, 16, {1, 1});
    EXPECT_EQ(none.result.palette, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(none.result.transparentIndex, 1);
    EXPECT_EQ(none.indexes, (std::vector<uint8_t>{1, 1}));
}

// More colours than entries: the palette stays within the asked count at every size.
TEST(GifPalette, ManyColoursStayWithinTheAskedCount) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back(Rgb{x * 4, y * 5, (x + y) * 2});
    for (const int colours : {2, 3, 32, 166, 256}) {
        const Quantised q = quantise(pixels, 64, colours);
        EXPECT_GE(q.entries(), 1u);
        EXPECT_LE(q.entries(), size_t(colours));
        for (const uint8_t index : q.indexes)
            ASSERT_LT(index, q.entries()) << colours;
    }
}

} // namespace
