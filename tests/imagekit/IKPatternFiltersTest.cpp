// Generators, stylize and sharpen on small pictures, against values worked from their
// formulas: defaults, ranges clamped through SetValue, and known pixels.
#include "imagekit/IKFilterGenerator.h"
#include "imagekit/IKFilterSharpen.h"
#include "imagekit/IKFilterStylize.h"
#include "tests/imagekit/IKFilterPictures.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace ikfilters;

namespace {

// Opaque, so premultiplied and straight values are the same. Channels stay within a byte up to x
// or y = 12 (10 + 20 x 12 = 250); larger pictures would wrap round.
QRgb Tiles(int x, int y) {
    return qRgba(10 + 20 * x, 10 + 20 * y, 100 + 5 * (x + y), 255);
}

// One row per filter and value: `set` goes in through `SetValue` and `stored` must come out.
// `make` builds a new filter for each row, since `initial` can be checked only before anything was
// set.
struct Range {
    std::function<std::unique_ptr<TIKFilter>()> make;
    const char* input;
    double min, max, initial, set, stored;
};

TEST(IKPatternFilters, RangesAndDefaults) {
    const Range ranges[] = {
        {[] { return std::make_unique<TIKCheckerboardGeneratorFilter>(); }, "InputWidth", 1, 1000,
         10, 0, 1},
        {[] { return std::make_unique<TIKCheckerboardGeneratorFilter>(); }, "InputWidth", 1, 1000,
         10, 5000, 1000},
        {[] { return std::make_unique<TIKPixellateFilter>(); }, "InputScale", 1, 100, 8, 0, 1},
        {[] { return std::make_unique<TIKPixellateFilter>(); }, "InputScale", 1, 100, 8, 500, 100},
        {[] { return std::make_unique<TIKSharpenFilter>(); }, "InputAmount", 0, 2, 1, 3, 2},
    };
    for (const Range& r : ranges) {
        auto filter = r.make();
        const QString input = QString::fromLatin1(r.input);
        EXPECT_EQ(filter->GetValue(input + "_Min").AsFloat(), r.min) << r.input;
        EXPECT_EQ(filter->GetValue(input + "_Max").AsFloat(), r.max) << r.input;
        EXPECT_EQ(filter->GetValue(input).AsFloat(), r.initial) << r.input;
        filter->SetValue(input, TIKValue(r.set));
        EXPECT_EQ(filter->GetValue(input).AsFloat(), r.stored) << r.input << " " << r.set;
    }
    EXPECT_EQ(TIKCheckerboardGeneratorFilter().PropertyNames(),
              QStringList({"InputRect", "InputColor1", "InputColor2", "InputWidth",
                           "InputWidth_Min", "InputWidth_Max"}));
    EXPECT_EQ(TIKConvolution3X3Filter().PropertyNames(),
              QStringList({"InputWeights", "InputBias", "InputImage"}));
    EXPECT_EQ(TIKSharpenFilter().PropertyNames(),
              QStringList({"InputAmount_Min", "InputAmount_Max", "InputAmount", "InputImage"}));
}

TEST(IKPatternFilters, Generators) {
    TIKColorGeneratorFilter color;
    TIKCheckerboardGeneratorFilter board;
    TIKRandomGeneratorFilter random;
    for (TIKFilter* f : std::initializer_list<TIKFilter*>{&color, &board, &random}) {
        EXPECT_EQ(Rendered(*f).size(), QSize(100, 100));
        EXPECT_TRUE(SameRect(f->OutputImage()->Extent(), {0, 0, 100, 100}));
    }
    EXPECT_EQ(Rendered(color).pixel(57, 3), kWhite);
    // The colour is used as given: premultiplied, half covered.
    color.SetValue("InputColor", TIKValue(TIKColorF{0.5f, 0, 0, 0.5f}));
    // 0.5 x 255 = 127.5 becomes 128. Multiplying the colour by its alpha once more would give 64.
    EXPECT_EQ(Rendered(color).pixel(57, 3), qRgba(128, 0, 0, 128));
    // Every pixel of a rectangle away from the origin, corners and edges included.
    color.SetValue("InputRect", TIKValue(TIKRect{50, 40, 31, 7}));
    QImage filled(31, 7, QImage::Format_ARGB32_Premultiplied);
    filled.fill(qRgba(128, 0, 0, 128));
    EXPECT_EQ(Rendered(color), filled);

    struct Square {
        int x, y;
        QRgb expected;
    };
    // Squares are 10 wide by default and white where column plus row is even: (15, 15) is 1 + 1,
    // white; (95, 85) is 9 + 8, black. The second rectangle starts 5 squares further in both
    // directions, an even shift, so the same table holds.
    const Square squares[] = {{0, 0, kWhite},  {9, 9, kWhite},   {10, 0, kBlack},
                              {0, 19, kBlack}, {15, 15, kWhite}, {95, 85, kBlack}};
    for (const TIKRect& rect : {TIKRect{0, 0, 100, 100}, TIKRect{50, 50, 100, 100}}) {
        board.SetValue("InputRect", TIKValue(rect));
        const QImage out = Rendered(board);
        EXPECT_TRUE(SameRect(board.OutputImage()->Extent(), rect));
        for (const Square& s : squares)
            EXPECT_EQ(out.pixel(s.x, s.y), s.expected) << s.x << "," << s.y;
    }
    board.SetValue("InputWidth", TIKValue(100.0));
    EXPECT_EQ(Rendered(board).pixel(99, 99), kWhite);

    // The noise of the formula at pixel centres, the same for every generator of that size.
    const QImage noise = Rendered(random);
    TIKRandomGeneratorFilter other;
    EXPECT_EQ(Rendered(other), noise);
    // Stays within 0 to 1 for negative values too: -0.25 gives 0.75.
    const auto frac = [](float v) { return v - std::floor(v); };
    for (const auto& [x, y] : {std::pair{3, 7}, {64, 12}, {99, 99}}) {
        // The position is the pixel centre as a share of the side: (3, 7) gives 0.035 and 0.075.
        // The three channels use the same `t` with a factor of their own. These factors are large,
        // so one float step in `t`, about 6e-8, can move a channel by about one level; hence the
        // tolerance of 2.
        const float t = std::sin(12.9898f * ((x + 0.5f) / 100) + 78.233f * ((y + 0.5f) / 100));
        const QRgb p = noise.pixel(x, y);
        EXPECT_NEAR(qRed(p), std::lround(frac(t * 43758.547f) * 255), 2) << x << "," << y;
        EXPECT_NEAR(qGreen(p), std::lround(frac(t * 65445.855f) * 255), 2) << x << "," << y;
        EXPECT_NEAR(qBlue(p), std::lround(frac(t * 12432.345f) * 255), 2) << x << "," << y;
        EXPECT_EQ(qAlpha(p), 255);
    }
    random.SetValue("InputRect", TIKValue(TIKRect{5, 5, 0, 20}));
    EXPECT_TRUE(Rendered(random).isNull());
}

TEST(IKPatternFilters, Convolution) {
    auto input = Picture(6, 5, Tiles);
    const QImage original = input->Bitmap();
    TIKConvolution3X3Filter convolution;
    convolution.SetValue("InputImage", ImageValue(input.get()));
    EXPECT_EQ(Rendered(convolution), original);

    convolution.SetValue("InputBias", TIKValue(1.0));
    // A bias of 1 adds a full 255 to the colour channels, and the sum is cut off at white.
    EXPECT_EQ(Rendered(convolution).pixel(2, 3), kWhite);

    // A 3 x 3 box blur: the inside keeps a flat colour, a corner keeps 4/9 of it.
    auto flat = Picture(6, 5, [](int, int) { return qRgba(90, 180, 45, 255); });
    convolution.SetValue("InputImage", ImageValue(flat.get()));
    convolution.SetValue("InputBias", TIKValue(0.0));
    TIKMatrix box;
    box.M.fill(1.0f / 9);
    convolution.SetValue("InputWeights", TIKValue(box));
    const QImage out = Rendered(convolution);
    EXPECT_EQ(out.pixel(2, 2), qRgba(90, 180, 45, 255));
    // Only 4 of the 9 pixels under the box lie inside the picture here, and the rest count as
    // transparent: 90 x 4 / 9 = 40, 180 gives 80, 45 gives 20 and alpha 255 gives 113.3, stored as
    // 113.
    EXPECT_EQ(out.pixel(0, 0), qRgba(40, 80, 20, 113));

    // One weight picks one neighbour: m13 is the upper-right one.
    TIKMatrix upperRight{};
    // Weights are stored row by row, and `{}` leaves the others at zero. The output at (2, 3) is
    // then the input one to the right and one up, at (3, 2).
    upperRight.M[2] = 1;
    convolution.SetValue("InputImage", ImageValue(input.get()));
    convolution.SetValue("InputWeights", TIKValue(upperRight));
    EXPECT_EQ(Rendered(convolution).pixel(2, 3), Tiles(3, 2));
}

TEST(IKPatternFilters, Pixellate) {
    auto input = Picture(12, 12, Tiles);
    TIKPixellateFilter pixellate;
    pixellate.SetValue("InputImage", ImageValue(input.get()));
    pixellate.SetValue("InputScale", TIKValue(1.0));
    EXPECT_EQ(Rendered(pixellate), input->Bitmap());
    // Blocks of three show the colour at their centre, the middle pixel.
    pixellate.SetValue("InputScale", TIKValue(3.0));
    QImage out = Rendered(pixellate);
    EXPECT_EQ(out.pixel(0, 0), Tiles(1, 1));
    EXPECT_EQ(out.pixel(2, 1), Tiles(1, 1));
    // Pixel (5, 3) lies in the block of columns and rows 3 to 5, with its middle at (4, 4); (11,
    // 6) lies in columns 9 to 11 and rows 6 to 8, with its middle at (10, 7).
    EXPECT_EQ(out.pixel(5, 3), Tiles(4, 4));
    EXPECT_EQ(out.pixel(11, 6), Tiles(10, 7));
    pixellate.SetValue("InputScale", TIKValue(8.0));
    out = Rendered(pixellate);
    // The centre of an 8-pixel block falls between pixels, so its colour is a mixture; the test
    // only compares two corners of one block and the first column of the next.
    EXPECT_EQ(out.pixel(0, 0), out.pixel(7, 7));
    EXPECT_NE(out.pixel(7, 7), out.pixel(8, 7));
}

// The bilinear sample at (x, y) in texels of the speckled picture, transparent outside it.
std::array<double, 4> SpeckledSample(double x, double y, int width, int height) {
    const auto texel = [&](int tx, int ty) {
        return tx < 0 || ty < 0 || tx >= width || ty >= height ? std::array<int, 4>{}
                                                               : Channels(Speckled(tx, ty));
    };
    // `floor` and not a plain cast: at -0.5 the left texel is -1, outside the picture, where a
    // cast would give 0 and a negative weight.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    std::array<double, 4> mixed{};
    for (std::size_t c = 0; c < 4; ++c) {
        const double top = texel(x0, y0)[c] * (1 - fx) + texel(x0 + 1, y0)[c] * fx;
        const double bottom = texel(x0, y0 + 1)[c] * (1 - fx) + texel(x0 + 1, y0 + 1)[c] * fx;
        mixed[c] = top * (1 - fy) + bottom * fy;
    }
    return mixed;
}

// Every pixel against the formula: the sample at the centre of its block, for scales that do not
// divide the sides, blocks larger than the picture and transparent pixels.
TEST(IKPatternFilters, PixellateTakesEveryBlockFromItsCentre) {
    struct Case {
        int width;
        int height;
        float scale;
    };
    // 5 x 3 at scale 8 puts the block centre at 3.5, below the last row, so every expected pixel
    // is transparent. 11 x 9 at 2.6 gives blocks whose edges fall inside pixels.
    const Case cases[] = {{13, 7, 3}, {5, 3, 8}, {16, 16, 4}, {11, 9, 2.6f}, {1, 1, 1}, {19, 4, 5}};
    for (const Case& c : cases) {
        auto input = Picture(c.width, c.height, Speckled);
        TIKPixellateFilter pixellate;
        pixellate.SetValue("InputImage", ImageValue(input.get()));
        pixellate.SetValue("InputScale", TIKValue(double(c.scale)));
        const QImage out = Rendered(pixellate);
        ASSERT_EQ(out.size(), QSize(c.width, c.height));
        // The centre of the block that holds pixel i, in texel numbers. For scale 3 and i = 5:
        // floor(5.5 / 3) = 1, then 3 + 1.5 - 0.5 = 4. The 0.5 is taken off because texel numbers
        // count from pixel centres, not edges.
        const auto centre = [&c](int i) {
            return std::floor((i + 0.5) / c.scale) * c.scale + c.scale / 2 - 0.5;
        };
        // Rounding to whole levels can be off by 0.5; the extra 1e-3 leaves room for float
        // arithmetic.
        ExpectPixels(
            out,
            [&](int x, int y) { return SpeckledSample(centre(x), centre(y), c.width, c.height); },
            0.5 + 1e-3,
            std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                std::to_string(c.scale));
    }
}

// Light above-left of a diagonal edge, dark below-right: the pixels within reach of it gain
// Amount x (light - dark).
TEST(IKPatternFilters, Sharpen) {
    auto edge = Picture(12, 12, [](int x, int y) {
        return x + y < 10 ? qRgba(128, 128, 128, 255) : qRgba(64, 64, 64, 255);
    });
    TIKSharpenFilter sharpen;
    sharpen.SetValue("InputImage", ImageValue(edge.get()));
    sharpen.SetValue("InputAmount", TIKValue(0.0));
    EXPECT_EQ(Rendered(sharpen), edge->Bitmap());
    sharpen.SetValue("InputAmount", TIKValue(0.5));
    const QImage out = Rendered(sharpen);
    // (4, 5) is on the light side, (5, 6) on the dark, and both gain 0.5 x (128 - 64) = 32: 128
    // becomes 160 and 64 becomes 96. Alpha stays 255.
    EXPECT_EQ(out.pixel(4, 5), qRgba(160, 160, 160, 255));
    EXPECT_EQ(out.pixel(5, 6), qRgba(96, 96, 96, 255));
    // Flat areas stay as they are.
    EXPECT_EQ(out.pixel(1, 1), qRgba(128, 128, 128, 255));
    EXPECT_EQ(out.pixel(8, 8), qRgba(64, 64, 64, 255));
}

} // namespace
