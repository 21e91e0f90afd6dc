// The palette made from a GIF frame's pixels: colours that fit come back exactly, however near
// each other, gradients spread over the whole palette, entries are the averages of their pixels,
// a few bright pixels keep an entry of their own, a grey ramp takes the entries worked out by
// hand, masked pixels take the transparent entry and never a colour of their own.
#include "platform/media/GifPalette.h"

#include <algorithm>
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

// Two near colours and a far one in two entries: the far one (spread farthest along blue) keeps
// its own, the near ones share the other, the exact average of their pixels: (3 × 100 + 103) / 4
// = 100.75, 101 of red.
TEST(GifPalette, AnEntryIsTheAverageOfItsPixels) {
    const Rgb a{100, 60, 200}, b{103, 60, 200}, far{10, 200, 30};
    const Quantised q = quantise({a, a, b, a, far}, 5, 2);
    ASSERT_EQ(q.entries(), 2u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(q.colourAt(i), (Rgb{101, 60, 200}));
    EXPECT_EQ(q.colourAt(4), far);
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

// A grey ramp 0..255 in 32 entries: the median cut halves the greys evenly, so each run k of
// greys 8k..8k+7 gets an entry of its own, the average 8k + 3.5 rounded to 8k + 4. A pixel keeps
// the entry before it only when that is as near: grey 8k, 4 from both 8k - 4 and 8k + 4, keeps
// the entry below, the rest of the run takes its own. So grey 0..8 show 4, 9..16 show 12, and so
// on up to 249..255 at 252; no pixel is ever more than 4 off.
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
    const std::vector<std::pair<int, int>> expected{{0, 4},     {7, 4},    {8, 4},     {9, 12},
                                                    {16, 12},   {17, 20},  {247, 244}, {248, 244},
                                                    {249, 252}, {255, 252}};
    for (const int row : {0, 1})
        for (const auto& [grey, got] : expected)
            EXPECT_EQ(q.colourAt(size_t(row * 256 + grey)), (Rgb{got, got, got}))
                << "grey " << grey;
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_LE(std::abs(q.colourAt(i).g - ramp[i].g), 4) << "grey " << ramp[i].g;
}

// Pictures of no more colours than entries come back exactly, however near their colours lie
// (neighbouring grey levels, colours one step apart on one primary); with a mask, the one entry it
// takes is counted. A gradient of more colours than entries spreads over every entry: 1024
// colours, red 0..255 on four green levels (0, 85, 170, 255), halve evenly into runs of four reds
// on one green, whose average x + 1.5 rounds to x + 2: no pixel is more than 2 off.
TEST(GifPalette, SmoothGradientsUseThePaletteAndFewColoursComeBackExactly) {
    const auto ramp = [](int levels, Rgb (*colourOf)(int)) {
        std::vector<Rgb> pixels;
        for (int i = 0; i < levels; ++i)
            pixels.push_back(colourOf(i));
        return pixels;
    };
    const std::vector<Rgb> greys = ramp(256, [](int i) { return Rgb{i, i, i}; });
    const std::vector<Rgb> dark = ramp(64, [](int i) { return Rgb{i / 2, i / 3, i}; });
    const std::vector<Rgb> pinks = ramp(166, [](int i) { return Rgb{i + 40, i, i}; });
    const std::vector<Rgb> reds = ramp(1024, [](int i) { return Rgb{i % 256, 85 * (i / 256), 0}; });
    std::vector<Rgb> close = ramp(128, [](int i) { return Rgb{100 + i % 2, 50 + i / 2, 7}; });
    for (int i = 0; i < 127; ++i)
        close.push_back(Rgb{200, 3, 4 + i});
    const struct {
        const char* name;
        std::vector<Rgb> pixels;
        int colours;
        bool masked;
        size_t entries;
        int maxError;
    } cases[] = {
        {"256 grey levels", greys, 256, false, 256, 0},
        {"a 64-level dark gradient", dark, 256, false, 64, 0},
        {"255 colours one step apart", close, 256, false, 255, 0},
        {"255 grey levels and a mask", {greys.begin(), greys.end() - 1}, 256, true, 256, 0},
        {"166 colours in 166 entries", pinks, 166, false, 166, 0},
        {"1024 colours in 256 entries", reds, 256, false, 256, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = int(c.pixels.size());
        std::vector<Rgb> pixels = c.pixels;
        std::vector<uint8_t> mask;
        if (c.masked) {
            // A second row, masked but for its first pixel.
            pixels.insert(pixels.end(), c.pixels.begin(), c.pixels.end());
            mask.assign(pixels.size(), 0);
            std::fill(mask.begin() + width + 1, mask.end(), 1);
        }
        const Quantised q = quantise(pixels, width, c.colours, mask);
        EXPECT_EQ(q.entries(), c.entries);
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!mask.empty() && mask[i])
                continue;
            const Rgb got = q.colourAt(i), want = pixels[i];
            worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g),
                              std::abs(got.b - want.b)});
        }
        EXPECT_EQ(worst, c.maxError);
    }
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

// A picture of tens of thousands of colours (red by column, green by row, blue by both: 49,152
// of them, 768 cells of red and green alone) is counted in cells from where its colours pass
// what is counted one by one: the palette is still shared out over every entry.
TEST(GifPalette, APictureOfTensOfThousandsOfColoursStillFillsThePalette) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            pixels.push_back(Rgb{x, y, (x + y) / 2});
    const Quantised q = quantise(pixels, 256, 256);
    EXPECT_EQ(q.entries(), 256u);
    for (const uint8_t index : q.indexes)
        ASSERT_LT(index, q.entries());
}

// A frame of 32,768 colours, as many as are counted one by one, 16 pixels each, chosen so that
// a hash of a colour times the golden-ratio constant would put them all in a few neighbouring
// slots of a table: the palette still fills, every pixel takes one of its entries, and the
// palette depends on how many pixels each colour has, not on where they are.
// (That such colours take no longer than any is a speed: the palette bench measures both.)
TEST(GifPalette, ColoursChosenToCollideInAHashFillThePaletteWhereverTheyStand) {
    std::vector<Rgb> colours;
    for (uint32_t c = 0; colours.size() < 32768; ++c)
        if ((c * 0x9E3779B1u) >> 16 < 128)
            colours.push_back(Rgb{int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)});
    const int width = 1024, height = 512;
    std::vector<Rgb> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = colours[i * 7919 % colours.size()];
    const Quantised q = quantise(pixels, width, 256);
    EXPECT_EQ(q.entries(), 256u);
    for (const uint8_t index : q.indexes)
        ASSERT_LT(index, q.entries());
    std::reverse(pixels.begin(), pixels.end());
    EXPECT_EQ(quantise(pixels, width, 256).result.palette, q.result.palette);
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
