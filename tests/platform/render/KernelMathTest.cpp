// The fixed-point bilinear sums of the effect kernels against values worked out by hand and
// against the bilinear weights applied directly.
#include "platform/render/KernelMath.h"

#include "tests/platform/render/PixelTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace platform::render;
using rendertest::SampleVectorsScope;
using rendertest::sampleVectorWidths;
using rendertest::vectorsName;

namespace {

// The premultiplied pixel of one channel value `v` in every channel with alpha `a`.
constexpr uint32_t grey(uint32_t v, uint32_t a = 255) {
    return a << 24 | v << 16 | v << 8 | v;
}

// The mean of the bilinear samples given as (p00, p10, p01, p11, wx, wy), channel by
// channel in double precision, rounded halves up.
uint32_t directMean(const std::vector<std::array<uint32_t, 6>>& samples) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double sum = 0;
        for (const auto& [p00, p10, p01, p11, wx, wy] : samples) {
            auto c = [shift](uint32_t p) { return double((p >> shift) & 0xff); };
            const double tx = wx / 256.0, ty = wy / 256.0;
            sum += (1 - tx) * (1 - ty) * c(p00) + tx * (1 - ty) * c(p10) + (1 - tx) * ty * c(p01) +
                   tx * ty * c(p11);
        }
        out |= uint32_t(std::floor(sum / double(samples.size()) + 0.5)) << shift;
    }
    return out;
}

// Each byte's sum of a and b halved, rounded up or down.
uint32_t halfSums(uint32_t a, uint32_t b, bool up) {
    uint32_t mean = 0;
    for (int shift = 0; shift < 32; shift += 8)
        mean |= (((a >> shift) & 255) + ((b >> shift) & 255) + (up ? 1 : 0)) / 2 << shift;
    return mean;
}

// Pixels to take the means of samples with: each byte's sum with the samples' odd and even.
std::vector<uint32_t> otherPixels(int n) {
    std::vector<uint32_t> with;
    for (int i = 0; i < n; ++i)
        with.push_back(0x01ff00feu ^ uint32_t(i * 0x01030507));
    return with;
}

uint32_t engineMean(const std::vector<std::array<uint32_t, 6>>& samples) {
    PixelSum sum;
    for (const auto& [p00, p10, p01, p11, wx, wy] : samples)
        sum.addBilinear(p00, p10, p01, p11, wx, wy);
    return sum.mean(kBilinearWeight * samples.size());
}

} // namespace

TEST(KernelMath, BilinearMeansOfWorkedExamples) {
    struct Case {
        const char* what;
        std::vector<std::array<uint32_t, 6>> samples;
        uint32_t expected;
    };
    const Case cases[] = {
        // 127.5 rounds up.
        {"halfway from red to blue", {{0xffff0000u, 0xff0000ffu, 0, 0, 128, 0}}, 0xff800080u},
        // 255 x 3 / 4 = 191.25.
        {"a quarter down from white to clear", {{grey(255), 0, 0, 0, 0, 64}}, grey(191, 191)},
        // (0 + 100 + 200 + 255) / 4 = 138.75.
        {"the middle of four greys",
         {{grey(0), grey(100), grey(200), grey(255), 128, 128}},
         grey(139)},
        // 255 x 255 x 255 / 65536 = 253.0.
        {"the far corner's weight at its largest",
         {{0, 0, 0, grey(255), 255, 255}},
         grey(253, 253)},
        {"two samples: white and clear",
         {{grey(255), 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
         grey(128, 128)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engineMean(c.samples), c.expected) << c.what;
        EXPECT_EQ(directMean(c.samples), c.expected) << c.what << " (the direct computation)";
    }
}

// Every weight step against the direct computation, on pixels with all channels different,
// one sample and several at a time: the sums are exact, so nothing may differ.
TEST(KernelMath, BilinearMeansEqualTheDirectComputation) {
    const std::array<uint32_t, 4> quad{0xff102030u, 0x80406000u, 0xfffefdfcu, 0x40010203u};
    std::vector<std::array<uint32_t, 6>> several;
    for (uint32_t wx = 0; wx < 256; wx += 5)
        for (uint32_t wy = 0; wy < 256; wy += 3) {
            const std::array<uint32_t, 6> one{quad[0], quad[1], quad[2], quad[3], wx, wy};
            ASSERT_EQ(engineMean({one}), directMean({one})) << wx << ", " << wy;
            if (several.size() < 200)
                several.push_back(
                    {quad[(wx + wy) % 4], quad[wx % 4], quad[wy % 4], quad[(wx / 5) % 4], wx, wy});
        }
    EXPECT_EQ(engineMean(several), directMean(several));
}

// A pixel added whole is a sample at its centre: all the weight on the first of its four.
TEST(KernelMath, PixelsAddedWholeEqualSamplesAtTheirCentres) {
    PixelSum whole, sampled;
    for (uint32_t p : {0u, 0xff102030u, 0x80406000u, 0xfffefdfcu, grey(255)}) {
        whole.addPixel(p);
        sampled.addBilinear(p, grey(9), grey(77), grey(200), 0, 0);
        EXPECT_EQ(whole.channels(), sampled.channels()) << std::hex << p;
    }
    EXPECT_EQ(whole.mean(kBilinearWeight * 5), directMean({{0xff102030u, 0, 0, 0, 0, 0},
                                                           {0x80406000u, 0, 0, 0, 0, 0},
                                                           {0xfffefdfcu, 0, 0, 0, 0, 0},
                                                           {grey(255), 0, 0, 0, 0, 0},
                                                           {0, 0, 0, 0, 0, 0}}));
}

// The quarter turns are rounded to the nearest whole one: just short of and just past every
// half-way point, on both sides of zero and thousands of radians out, the sine and cosine stay
// within 4e-7 of the library's (a few steps of a float next to 0.7).
TEST(KernelMath, FastSineAndCosineOnEitherSideOfTheQuarterTurns) {
    constexpr double kQuarter = std::numbers::pi / 2;
    for (int turn = -3001; turn <= 3001; turn += 13)
        for (double past : {-0.5001, -0.4999, -0.25, 0.0, 0.1, 0.4999, 0.5001}) {
            const auto angle = float((turn + past) * kQuarter);
            float sine, cosine;
            fastSinCos(angle, sine, cosine);
            ASSERT_NEAR(sine, std::sin(double(angle)), 4e-7) << angle;
            ASSERT_NEAR(cosine, std::cos(double(angle)), 4e-7) << angle;
        }
}

// The sums of many samples go past 2^31 in a channel: 200 and 256 white samples still give
// white, and 255 samples of 255 with one of 0 give 254.0 (rounded from 254.004).
TEST(KernelMath, MeansOfSumsPastHalfTheLaneRange) {
    struct Case {
        int whites, clears;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{200, 0, grey(255)}, Case{256, 0, grey(255)}, Case{255, 1, grey(254, 254)}}) {
        PixelSum sum;
        for (int i = 0; i < c.whites; ++i)
            sum.addBilinear(grey(255), 0, 0, 0, 0, 0);
        for (int i = 0; i < c.clears; ++i)
            sum.addBilinear(0, 0, 0, 0, 0, 0);
        EXPECT_EQ(sum.mean(kBilinearWeight * uint64_t(c.whites + c.clears)), c.expected)
            << c.whites << " whites, " << c.clears << " clear";
    }
}

// A line of samples in 1/65536 pixel is the sum of its samples rounded to 1/256 pixel (halves
// up), each taken alone, whether the line stays inside the tile (the direct reads) or not.
TEST(KernelMath, BilinearLinesEqualTheirSamplesTakenAlone) {
    // A tile of 7 x 5 distinct pixels placed at (-2, 3), so that offsets matter.
    ImageTile tile{QImage(7, 5, QImage::Format_ARGB32_Premultiplied), {-2, 3, 5, 8}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            reinterpret_cast<uint32_t*>(tile.pixels.scanLine(y))[x] =
                grey(uint32_t(30 * x + 7 * y), 250) ^ uint32_t(x * 0x0304 + y * 0x10);
    const TileReader reader(tile);
    struct Case {
        const char* what;
        int64_t x, y, stepX, stepY;
        int n;
    };
    constexpr int64_t px = 65536;
    const Case cases[] = {
        {"inside, to the upper left", 3 * px, 6 * px + 200, -px / 3, -px / 5 - 7, 6},
        {"inside, halves of 1/256 pixel", -px, 4 * px + 128, 257, -128, 9},
        {"leaving past the right edge", px, 5 * px, px * 3 / 4, 1000, 8},
        {"coming in from above the top", 0, px, 100, px / 2, 10},
        {"wholly outside", -10 * px, -10 * px, px, px, 3},
    };
    for (const Case& c : cases) {
        PixelSum line, alone;
        reader.addBilinearLine(c.x, c.y, c.stepX, c.stepY, c.n, line);
        for (int k = 0; k < c.n; ++k)
            reader.addBilinearFixed(int32_t((c.x + k * c.stepX + 128) >> 8),
                                    int32_t((c.y + k * c.stepY + 128) >> 8), alone);
        EXPECT_EQ(line.channels(), alone.channels()) << c.what;
    }
}

// Samples at evenly stepped positions, worked out as they are taken, give what bilinearRun()
// gives at the same positions worked out in 64 bits, up to the first sixteen with a sample
// outside the tile (the last few past a multiple of sixteen count as one sixteen): along a row a
// little less than a pixel apart (a small turn's steps), crossing into the row below or above, held
// to bounds they stay within, up to the tile's last pixels with neighbours, whole groups and a few
// more, and read pair by pair where they do not lie on neighbouring columns
// of one row or two: held at a bound (every sample on one column), with a column taken twice (a
// zoom's steps), down a diagonal; and their means with other pixels, rounded up and down, as a
// cascade of means takes them; in vectors of sixteen and of eight, which stop at the same
// samples here. One at a time, none are taken this way.
TEST(KernelMath, BilinearStepsEqualRunsAtTheirPositions) {
    ImageTile tile{QImage(64, 24, QImage::Format_ARGB32_Premultiplied), {-7, 3, 57, 27}};
    constexpr std::array<uint32_t, 4> kEnds{0xffffffffu, 0x00000000u, 0xff00ff00u, 0x00ff00ffu};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<uint32_t*>(tile.pixels.scanLine(y))[x] =
                kEnds[size_t((x + 3 * y + x * y) % 4)] ^ uint32_t(x * 0x010101);
    const TileReader reader(tile);
    constexpr int64_t kPixel = int64_t(256) << 16; // in 1/2^24 pixel
    struct Case {
        const char* what;
        int64_t x, stepX, y, stepY; // in 1/2^24 pixel
        int n;
        int done; // in vectors
        int32_t low = 0, high = 0;
        bool limited = false;
    };
    const Case cases[] = {
        {"a small turn along a row", -6 * kPixel + 30 * 65536, kPixel - 19661,
         5 * kPixel + 200 * 65536, 50000, 40, 40},
        {"down into the next row", -6 * kPixel + 30 * 65536, kPixel - 19661,
         5 * kPixel + 245 * 65536, 50000, 40, 40},
        {"up into the row above", -6 * kPixel + 30 * 65536, kPixel - 19661, 9 * kPixel + 5 * 65536,
         -50000, 40, 40},
        {"held to bounds they stay within", -6 * kPixel + 30 * 65536, kPixel - 19661, 9 * kPixel,
         50000, 40, 40, -7 * 256, 56 * 256, true},
        {"held at a bound", -20 * kPixel, kPixel, 9 * kPixel, 0, 32, 32, -7 * 256, 56 * 256, true},
        {"a column taken twice in the third sixteen", -6 * kPixel + 255 * 65536, 250 * 65536,
         8 * kPixel, 0, 48, 48},
        {"down a diagonal", -6 * kPixel + 30 * 65536, kPixel, 3 * kPixel + 7 * 65536, kPixel, 20,
         20},
        {"leaving the tile in the second sixteen", 36 * kPixel, kPixel, 8 * kPixel, 3000, 32, 16},
        {"leaving the tile in the last few", 40 * kPixel, kPixel, 8 * kPixel, 3000, 20, 16},
        {"the last few alone", 10 * kPixel + 99 * 65536, kPixel - 19661, 8 * kPixel, 50000, 5, 5},
        {"a row of whole groups and the last few", -6 * kPixel + 30 * 65536, kPixel - 19661,
         5 * kPixel + 245 * 65536, 50000, 43, 43},
        {"up to the last column and row with neighbours", 16 * kPixel + 30 * 65536, kPixel - 19661,
         25 * kPixel + 10 * 65536, -50000, 40, 40},
    };
    for (const SampleVectors vectors : sampleVectorWidths()) {
        const SampleVectorsScope scope(vectors);
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", " + vectorsName(vectors);
            const LaneSteps across{c.x, c.stepX, c.low, c.high, c.limited};
            const LaneSteps down{c.y, c.stepY, c.low, c.high, c.limited};
            std::vector<int32_t> xs, ys;
            for (int64_t i = 0; i < c.n; ++i) {
                auto at = [&c, i](int64_t start, int64_t step) {
                    const auto v = int32_t((start + i * step) >> 16);
                    return c.limited ? std::clamp(v, c.low, c.high) : v;
                };
                xs.push_back(at(c.x, c.stepX));
                ys.push_back(at(c.y, c.stepY));
            }
            std::vector<uint32_t> run(size_t(c.n)), steps(size_t(c.n));
            reader.bilinearRun(xs.data(), ys.data(), c.n, run.data());
            const int done = reader.bilinearSteps(across, down, c.n, steps.data());
            EXPECT_EQ(done, vectors == SampleVectors::One ? 0 : c.done) << what;
            steps.resize(size_t(done));
            run.resize(size_t(done));
            EXPECT_EQ(steps, run) << what;
            // Their means with other pixels, rounded up and down.
            const std::vector<uint32_t> with = otherPixels(c.n);
            for (const bool up : {true, false}) {
                std::vector<uint32_t> meaned(size_t(c.n)), expected;
                EXPECT_EQ(reader.bilinearSteps(across, down, c.n, meaned.data(), with.data(), up),
                          done)
                    << what;
                for (size_t i = 0; i < size_t(done); ++i)
                    expected.push_back(halfSums(run[i], with[i], up));
                meaned.resize(size_t(done));
                EXPECT_EQ(meaned, expected) << what << (up ? ", rounded up" : ", rounded down");
            }
        }
    }
}

// Samples that share their row (under a map without turn or shear), taken as the mixes across of
// the two rows they lie between and one mix down, give what each gives taken alone: a little
// less than a pixel apart (a zoom out), a pixel apart, farther apart or leftwards, entering or
// leaving the tile across an edge or lying far beyond it, on its rows and between its last row
// or first one and the transparent ones beyond, at weights across and down from 0 to 255, with
// neighbours at opposite ends of every channel; and their means with other pixels, rounded up and
// down, as a cascade of means takes them.
TEST(KernelMath, BilinearRowHalvesEqualTheirSamplesTakenAlone) {
    // The tile lies inside opaque white pixels, which a sample must not take in.
    std::vector<uint32_t> around(size_t(40 * 40), 0xffffffffu);
    ImageTile tile{QImage(reinterpret_cast<uchar*>(around.data() + 8 * 40 + 8), 20, 16, 40 * 4,
                          QImage::Format_ARGB32_Premultiplied),
                   {3, -9, 23, 7}};
    constexpr std::array<uint32_t, 4> kEnds{0xffffffffu, 0x00000000u, 0xff00ff00u, 0x00ff00ffu};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint32_t*>(tile.pixels.scanLine(y))[x] =
                kEnds[size_t((x + 2 * y + x * y) % 4)];
    const TileReader reader(tile);
    struct Case {
        const char* what;
        int32_t x, step; // in 1/256 pixel
        int n;
    };
    const Case cases[] = {
        {"a little less than a pixel apart", 3 * 256 + 7, 251, 21},
        {"a pixel apart, entering past the left edge", 256 + 100, 256, 19},
        {"leaving past the right edge", 15 * 256 + 3, 250, 17},
        {"farther than a pixel apart", 3 * 256, 300, 16},
        {"leftwards", 20 * 256, -250, 16},
        {"wholly outside", -40 * 256, 256, 9},
        {"from far out to far out across the tile", -(1 << 29), 1 << 26, 16},
    };
    for (const Case& c : cases)
        for (int32_t shift = 0; shift < 256; shift += 23)
            for (const int32_t row : {-10, -9, -3, 5, 6})
                for (uint32_t wy = 0; wy < 256; wy += 5) {
                    std::vector<int32_t> xs;
                    std::vector<uint32_t> alone;
                    for (int k = 0; k < c.n; ++k) {
                        xs.push_back(c.x + shift + k * c.step);
                        PixelSum sum;
                        reader.addBilinearFixed(xs.back(), row * 256 + int32_t(wy), sum);
                        alone.push_back(sum.mean(kBilinearWeight));
                    }
                    const auto n = size_t(c.n);
                    std::vector<uint32_t> rbTop(n), gaTop(n), rbBottom(n), gaBottom(n), run(n);
                    reader.bilinearAcross(xs.data(), c.n, row, rbTop.data(), gaTop.data());
                    reader.bilinearAcross(xs.data(), c.n, row + 1, rbBottom.data(),
                                          gaBottom.data());
                    bilinearDown(rbTop.data(), gaTop.data(), rbBottom.data(), gaBottom.data(), c.n,
                                 wy, run.data());
                    ASSERT_EQ(run, alone)
                        << c.what << ", " << shift << ", row " << row << ", " << wy;
                    // Their means with other pixels, rounded up and down.
                    const std::vector<uint32_t> with = otherPixels(c.n);
                    for (const bool up : {true, false}) {
                        std::vector<uint32_t> meaned(n), expected;
                        bilinearDown(rbTop.data(), gaTop.data(), rbBottom.data(), gaBottom.data(),
                                     c.n, wy, meaned.data(), with.data(), up);
                        for (size_t i = 0; i < n; ++i)
                            expected.push_back(halfSums(alone[i], with[i], up));
                        ASSERT_EQ(meaned, expected) << c.what << ", " << shift << ", row " << row
                                                    << ", " << wy << (up ? ", up" : ", down");
                    }
                }
}

// Runs of samples, taken several at a time where the processor can (eight or sixteen), give what
// each sample gives taken alone: inside the tile, at half-way weights, with samples leaving it
// across each edge or lying far beyond it in the middle of a group, in runs that are no multiple
// of the group, and on neighbouring columns of one row or two, which are read row by row, or of
// up to three rows with a column taken twice (a turned row), read row by row too where the sixteen
// columns from the leftmost lie in the tile; in vectors of every width.
TEST(KernelMath, BilinearRunsEqualTheirSamplesTakenAlone) {
    for (const SampleVectors vectors : sampleVectorWidths()) {
        const SampleVectorsScope scope(vectors);
        SCOPED_TRACE(vectorsName(vectors));
        // The tile's pixels lie inside opaque white ones: a sample reading past its edges would
        // take them in rather than the transparent pixels outside.
        std::vector<uint32_t> around(size_t(60 * 50), 0xffffffffu);
        ImageTile tile{QImage(reinterpret_cast<uchar*>(around.data() + 10 * 60 + 10), 40, 30,
                              60 * 4, QImage::Format_ARGB32_Premultiplied),
                       {-5, 7, 35, 37}};
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                reinterpret_cast<uint32_t*>(tile.pixels.scanLine(y))[x] =
                    grey(uint32_t(6 * x + 2 * y) % 256, 255 - uint32_t(x)) ^ uint32_t(x * 0x0101);
        const TileReader reader(tile);
        struct Case {
            const char* what;
            int32_t x, y, stepX, stepY; // in 1/256 pixel
            int n;
        };
        const Case cases[] = {
            {"inside, rightwards", -4 * 256 + 3, 8 * 256 + 200, 255, 7, 24},
            {"inside, halves", 0, 10 * 256 + 128, 128, 128, 13},
            {"leaving past the right edge mid-group", 28 * 256, 20 * 256, 256 + 77, -31, 19},
            {"from above the top", 5 * 256, 2 * 256, 9, 256, 21},
            {"the last column, whose right neighbour is missing", 34 * 256, 12 * 256, 0, 256, 9},
            {"wholly outside", -50 * 256, -50 * 256, 256, 256, 8},
            {"a group wholly left of the tile, then groups entering it", -14 * 256 + 9,
             12 * 256 + 5, 256, 3, 24},
            {"the column left of the tile, whose right neighbours lie in it", -6 * 256 + 200,
             9 * 256 + 3, 0, 256, 8},
            {"the last row, whose lower neighbours are missing", 256 + 7, 36 * 256 + 77, 256, 0, 8},
            {"entering past the left edge", -8 * 256 + 13, 15 * 256 + 40, 256 + 31, 3, 16},
            {"leaving past the bottom edge", 10 * 256 + 5, 33 * 256 + 77, 17, 256 + 9, 16},
            {"from far out to far out across the tile", -(1 << 29), -(1 << 28), 1 << 27, 1 << 26,
             8},
            {"one sample", 3 * 256 + 1, 9 * 256 + 2, 0, 0, 1},
            // Neighbouring columns, as a small turn or zoom puts them along a row.
            {"along a row, a pixel apart", -4 * 256 + 40, 10 * 256 + 77, 256, 0, 27},
            {"a pixel apart, down into the next row mid-group", -5 * 256 + 3, 12 * 256 + 200, 256,
             21, 33},
            {"a pixel apart, up into the row above mid-group", -5 * 256 + 250, 20 * 256 + 30, 256,
             -19, 33},
            {"a little less than a pixel apart: a column taken twice", -5 * 256 + 9, 9 * 256 + 5,
             251, 3, 35},
            {"a pixel apart, two rows down in a group", -5 * 256, 8 * 256, 256, 70, 30},
            // A turned row: three rows and a column taken twice in a group, read row by row.
            {"a turn of a tenth", -5 * 256 + 100, 9 * 256 + 240, 255, 26, 32},
            {"a turn of a tenth upwards", -5 * 256 + 100, 20 * 256 + 10, 255, -26, 32},
            {"a turn of a tenth ending at the last columns", 19 * 256 + 10, 9 * 256 + 240, 255, 26,
             16},
            {"a steep turn: six rows in a group", -5 * 256 + 3, 8 * 256 + 9, 250, 100, 16},
        };
        for (const Case& c : cases) {
            std::vector<int32_t> xs, ys;
            std::vector<uint32_t> alone;
            for (int k = 0; k < c.n; ++k) {
                xs.push_back(c.x + k * c.stepX);
                ys.push_back(c.y + k * c.stepY);
                PixelSum sum;
                reader.addBilinearFixed(xs.back(), ys.back(), sum);
                alone.push_back(sum.mean(kBilinearWeight));
            }
            std::vector<uint32_t> run(size_t(c.n));
            reader.bilinearRun(xs.data(), ys.data(), c.n, run.data());
            EXPECT_EQ(run, alone) << c.what;
        }

        // Neighbours at opposite ends of every channel, at every weight from 0 to 255 across and
        // down, in groups of eight scattered over the tile: the sums' extremes.
        ImageTile extremes{QImage(24, 16, QImage::Format_ARGB32_Premultiplied), {3, -9, 27, 7}};
        constexpr std::array<uint32_t, 4> kEnds{0xffffffffu, 0x00000000u, 0xff00ff00u, 0x00ff00ffu};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                reinterpret_cast<uint32_t*>(extremes.pixels.scanLine(y))[x] =
                    kEnds[size_t((x + 2 * y) % 4)];
        const TileReader extremeReader(extremes);
        std::vector<int32_t> xs, ys;
        std::vector<uint32_t> alone;
        uint32_t scatter = 12345;
        for (int k = 0; k < 256 * 3; ++k) {
            scatter = scatter * 1103515245u + 12345u;
            xs.push_back((3 + int32_t(scatter >> 16) % 15) * 256 + k % 256);
            ys.push_back((-9 + int32_t(scatter >> 8) % 15) * 256 + (k * 7 + k / 256) % 256);
            PixelSum sum;
            extremeReader.addBilinearFixed(xs.back(), ys.back(), sum);
            alone.push_back(sum.mean(kBilinearWeight));
        }
        std::vector<uint32_t> run(alone.size());
        extremeReader.bilinearRun(xs.data(), ys.data(), int(run.size()), run.data());
        EXPECT_EQ(run, alone);

        // The same along rows, a pixel apart, level or crossing into the row below or above, in
        // groups of sixteen and of eight.
        for (const int32_t stepY : {0, 17, -17})
            for (int32_t weight = 0; weight < 256; weight += 5) {
                xs.clear(), ys.clear(), alone.clear();
                for (int32_t k = 0; k < 20; ++k) {
                    xs.push_back((3 + k) * 256 + weight);
                    ys.push_back((-8 + weight % 12) * 256 + (weight * 3) % 256 + k * stepY);
                    PixelSum sum;
                    extremeReader.addBilinearFixed(xs.back(), ys.back(), sum);
                    alone.push_back(sum.mean(kBilinearWeight));
                }
                run.resize(alone.size());
                extremeReader.bilinearRun(xs.data(), ys.data(), int(run.size()), run.data());
                EXPECT_EQ(run, alone) << weight << ", " << stepY;
            }
    }
}
