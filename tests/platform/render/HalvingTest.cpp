// Halving and doubling back against the means and mixes they stand for, pixel by pixel, at both
// parities of a tile's edges, at widths that end in every tail of the wide steps, in every width
// of vector the processor has.
#include "platform/render/Halving.h"

#include "tests/platform/render/PixelTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace platform::render;
using namespace rendertest;

namespace {

// Channel `shift` of the full pixel (x, y) mixed from the four half pixels around its centre:
// 3/4 of the nearer and 1/4 of the other in each direction, rounded.
uint32_t mixedChannel(const ImageTile& half, int32_t x, int32_t y, int shift) {
    const int32_t above = halfOf(y - 1), left = halfOf(x - 1);
    const uint32_t upperWeight = (y & 1) ? 3 : 1, leftWeight = (x & 1) ? 3 : 1;
    const auto channel = [&](int32_t hx, int32_t hy) {
        return (half.pixelAt(hx, hy) >> shift) & 0xff;
    };
    const auto column = [&](int32_t hx) {
        return upperWeight * channel(hx, above) + (4 - upperWeight) * channel(hx, above + 1);
    };
    return (leftWeight * column(left) + (4 - leftWeight) * column(left + 1) + 8) >> 4;
}

// A tile of `region` filled with varied pixels.
ImageTile noise(const RectL& region, uint32_t& seed) {
    ImageTile tile = ImageTile::transparent(region);
    for (int32_t y = region.top; y < region.bottom; ++y)
        for (int32_t x = 0; x < region.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            tile.mutableRow(y)[x] = seed;
        }
    return tile;
}

// Calls `check(left, width)` for lefts of both parities and widths ending in every tail of the
// wide steps, in each width of vector the processor has.
void forEachAlignment(const std::function<void(int32_t left, int width)>& check) {
    for (const SampleVectors vectors : sampleVectorWidths())
        for (const int32_t left : {-7, 0, 3})
            for (const int width : {1, 3, 4, 7, 8, 9, 12, 17, 31, 64, 69}) {
                const SampleVectorsScope scope(vectors);
                SCOPED_TRACE(testing::Message() << vectorsName(vectors) << ", from column " << left
                                                << ", " << width << " wide");
                check(left, width);
            }
}

// Every half pixel of `half` (halved from `in`) is the rounded mean of its 2 x 2 full pixels,
// those beyond `in` transparent.
void expectMeans(const ImageTile& in, const ImageTile& half) {
    const RectL& h = half.region;
    for (int32_t y = h.top; y < h.bottom; ++y)
        for (int32_t x = h.left; x < h.right; ++x) {
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                    sum += (in.pixelAt(2 * x + dx, 2 * y + dy) >> shift) & 0xff;
                expected |= (sum >> 2) << shift;
            }
            ASSERT_EQ(half.pixelAt(x, y), expected) << "at (" << x << ", " << y << ")";
        }
}

TEST(Halving, HalvingTakesTheRoundedMeanOfEachTwoByTwoPixels) {
    uint32_t seed = 777;
    forEachAlignment([&](int32_t left, int width) {
        const RectL halfRegion{left, -2, left + width, 2};
        const ImageTile in = noise({2 * left, -4, 2 * (left + width), 4}, seed);
        ImageTile half = ImageTile::transparent(halfRegion);
        halve(in, half);
        expectMeans(in, half);
    });
}

// A soft blur halves its picture onto a half grid reaching past it on every side: the half
// pixels straddling its edges mix it with transparency, those beyond it are transparent, at
// either parity of each edge and for a picture of one row or one column.
TEST(Halving, HalvingAPictureInsideAWiderGridFadesItsEdgesIntoTransparency) {
    uint32_t seed = 4242;
    const RectL halfRegion{-9, -5, 11, 7};
    const std::vector<RectL> pictures = {
        {-6, -4, 10, 8}, {-5, -3, 11, 9}, {-6, -3, 11, 8},  {-5, -4, 10, 9},
        {3, -7, 4, 9},   {-11, 2, 14, 3}, {-30, -4, 30, 8}, {5, 5, 5, 5},
    };
    for (const SampleVectors vectors : sampleVectorWidths())
        for (const RectL& picture : pictures) {
            const SampleVectorsScope scope(vectors);
            SCOPED_TRACE(testing::Message()
                         << vectorsName(vectors) << ", picture " << picture.left << ","
                         << picture.top << " to " << picture.right << "," << picture.bottom);
            const ImageTile in = noise(picture, seed);
            ImageTile half = ImageTile::transparent(halfRegion);
            half.pixels.fill(0xdeadbeef); // what an earlier frame left
            halve(in, half);
            expectMeans(in, half);
        }
}

TEST(Halving, DoublingUpMixesTheFourHalfPixelsAroundEachPixel) {
    uint32_t seed = 12345;
    forEachAlignment([&](int32_t left, int width) {
        const RectL region{left, 5, left + width, 9};
        const ImageTile half = noise(halvedRegion(region), seed);
        ImageTile out = ImageTile::transparent(region);
        doubleUp(half, out);
        for (int32_t y = region.top; y < region.bottom; ++y)
            for (int32_t x = region.left; x < region.right; ++x) {
                uint32_t expected = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    expected |= mixedChannel(half, x, y, shift) << shift;
                ASSERT_EQ(out.pixelAt(x, y), expected) << "at (" << x << ", " << y << ")";
            }
    });
}

} // namespace
