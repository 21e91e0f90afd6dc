// The Gaussian blurs, their passes and the box blur: extents, tap spacing, limits, and pixels
// worked out from the Gaussian weights and the box blur's sixteen samples.
#include "imagekit/IKFilterBlur.h"
#include "imagekit/IKFilterCore.h"
#include "imagekit/IKSymmetricTaps.h"
#include "tests/imagekit/IKFilterPictures.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace ikfilters;

namespace {

int Byte(double unit) {
    return int(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
}

TEST(IKBlurFilters, Extents) {
    struct Case {
        bool clamp;
        double radius;
        TIKRect extent;
    };
    const Case cases[] = {
        {false, 5, {-15, -15, 130, 130}},     {true, 5, {0, 0, 100, 100}},
        {false, 0, {0, 0, 100, 100}},         {false, 1e-5, {0, 0, 100, 100}},
        {false, 19.99, {-60, -60, 220, 220}}, {false, -2, {6, 6, 88, 88}},
    };
    auto input = Solid(100, 100, kWhite);
    for (const Case& c : cases) {
        std::unique_ptr<TIKGaussianBlurBase> blur;
        if (c.clamp)
            blur = std::make_unique<TIKGaussianBlurClampFilter>();
        else
            blur = std::make_unique<TIKGaussianBlurFilter>();
        blur->SetValue("InputImage", ImageValue(input.get()));
        blur->SetValue("InputRadius", TIKValue(c.radius));
        const QImage out = Rendered(*blur);
        EXPECT_TRUE(SameRect(blur->OutputImage()->Extent(), c.extent))
            << c.radius << " " << Text(blur->OutputImage()->Extent());
        EXPECT_EQ(out.size(), QSize(int(c.extent.Width), int(c.extent.Height))) << c.radius;
    }
    // A negative radius larger than a third of the picture leaves no area: nothing renders.
    TIKGaussianBlurFilter blur;
    blur.SetValue("InputImage", ImageValue(input.get()));
    blur.SetValue("InputRadius", TIKValue(-20.0));
    EXPECT_TRUE(Rendered(blur).isNull());
}

TEST(IKBlurFilters, RadiusZeroCopiesTheInput) {
    auto input = Picture(5, 4, [](int x, int y) { return qRgba(40 * x, 50 * y, 7, 255); });
    const QImage original = input->Bitmap();
    for (const double radius : {0.0, 1e-5}) {
        TIKGaussianBlurFilter blur;
        blur.SetValue("InputImage", ImageValue(input.get()));
        blur.SetValue("InputRadius", TIKValue(radius));
        EXPECT_EQ(Rendered(blur), original) << radius;
    }
    TIKBoxBlurFilter box;
    box.SetValue("InputImage", ImageValue(input.get()));
    box.SetValue("InputRadius", TIKValue(0.0));
    EXPECT_EQ(Rendered(box), original);
}

// A white pixel through one horizontal pass shows the weights: taps lie q pixels apart, with
// q = 1 below radius 20, 2 below 50 and 3 from there on, and the weights those of radius / q.
TEST(IKBlurFilters, TapsLieQualityPixelsApart) {
    const int width = 41;
    auto dot = Picture(width, 1, [](int x, int) { return x == width / 2 ? kWhite : kClear; });
    for (const auto& [radius, q] : {std::pair{19.99f, 1}, {20.0f, 2}, {50.0f, 3}}) {
        TIKGaussianHFilter pass;
        pass.Assign(dot.get(), radius);
        const QImage out = Rendered(pass);
        const int margin = int(std::ceil(radius * 3));
        ASSERT_EQ(out.width(), width + 2 * margin);
        TIKGaussianKernel kernel;
        IKGaussianKernel(kernel, radius / float(q));
        const int centre = margin + width / 2;
        for (int d = 0; d <= 3; ++d) {
            const int expected = d % q == 0 ? Byte(kernel.Weight(d / q)) : 0;
            EXPECT_NEAR(qAlpha(out.pixel(centre + d, 0)), expected, 1) << radius << " at " << d;
            EXPECT_NEAR(qAlpha(out.pixel(centre - d, 0)), expected, 1) << radius << " at " << -d;
        }
    }
}

// A flat opaque picture stays opaque inside and fades at its edges: the corner keeps the
// share S = w0 + w1 + ... + wn of each pass.
TEST(IKBlurFilters, FlatPicturesFadeAtTheirEdges) {
    auto input = Solid(30, 30, kWhite);
    TIKGaussianKernel kernel;
    IKGaussianKernel(kernel, 2);
    double share = 0;
    for (int i = 0; i <= kernel.Radius; ++i)
        share += kernel.Weight(i);
    const int edge = Byte(share);
    for (const bool clamp : {false, true}) {
        std::unique_ptr<TIKGaussianBlurBase> blur;
        if (clamp)
            blur = std::make_unique<TIKGaussianBlurClampFilter>();
        else
            blur = std::make_unique<TIKGaussianBlurFilter>();
        blur->SetValue("InputImage", ImageValue(input.get()));
        blur->SetValue("InputRadius", TIKValue(2.0));
        const QImage out = Rendered(*blur);
        const int margin = clamp ? 0 : 6;
        EXPECT_EQ(qAlpha(out.pixel(margin + 15, margin + 15)), 255);
        EXPECT_NEAR(qAlpha(out.pixel(margin + 15, margin)), edge, 1);
        EXPECT_NEAR(qAlpha(out.pixel(margin, margin)), Byte(edge / 255.0 * share), 1);
        if (!clamp) {
            EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
        }
    }
}

// One pass worked out from its formula: Weights[0] times the pixel plus Weights[i] times the
// two pixels i x Quality away along the pass, transparent outside the picture, the picture
// sitting `margin` pixels into the output. Radius 0 copies the picture.
QRgb PassPixel(int x, int y, bool vertical, float radius, int margin, int width, int height) {
    const auto at = [&](int d) {
        const int ix = vertical ? x : x - margin + d;
        const int iy = vertical ? y - margin + d : y;
        return ix < 0 || iy < 0 || ix >= width || iy >= height ? std::array<int, 4>{}
                                                               : Channels(Speckled(ix, iy));
    };
    if (radius == 0) {
        const auto copy = at(0);
        return qRgba(copy[0], copy[1], copy[2], copy[3]);
    }
    const int q = radius < 20 ? 1 : (radius < 50 ? 2 : 3);
    TIKGaussianKernel kernel;
    IKGaussianKernel(kernel, radius / float(q));
    std::array<double, 4> sum{};
    for (int i = -kernel.Radius; i <= kernel.Radius; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            sum[c] += kernel.Weight(std::abs(i)) * at(i * q)[c];
    return qRgba(Byte(sum[0] / 255), Byte(sum[1] / 255), Byte(sum[2] / 255), Byte(sum[3] / 255));
}

// Each pass against its formula, on pictures narrower than the kernel, of odd sizes and of
// widths that fill no whole vector.
TEST(IKBlurFilters, PassesSumTheWeightedPixelsOfTheirFormula) {
    struct Case {
        int width;
        int height;
        float radius;
    };
    const Case cases[] = {{1, 1, 2}, {3, 2, 5}, {37, 5, 5}, {9, 23, 1.5f}, {70, 3, 20}, {5, 4, 0}};
    for (const Case& c : cases) {
        auto input = Picture(c.width, c.height, Speckled);
        for (const bool vertical : {false, true}) {
            std::unique_ptr<TIKCustomGaussionFilter> pass;
            if (vertical)
                pass = std::make_unique<TIKGaussianVFilter>();
            else
                pass = std::make_unique<TIKGaussianHFilter>();
            pass->Assign(input.get(), c.radius);
            const QImage out = Rendered(*pass);
            const int margin = c.radius == 0 ? 0 : int(std::ceil(c.radius * 3));
            ASSERT_EQ(out.size(), QSize(c.width + (vertical ? 0 : 2 * margin),
                                        c.height + (vertical ? 2 * margin : 0)));
            const auto expected = [&](int x, int y) {
                const auto pixel =
                    Channels(PassPixel(x, y, vertical, c.radius, margin, c.width, c.height));
                return std::array<double, 4>{double(pixel[0]), double(pixel[1]), double(pixel[2]),
                                             double(pixel[3])};
            };
            ExpectPixels(out, expected, 1,
                         std::to_string(c.width) + "x" + std::to_string(c.height) + " radius " +
                             std::to_string(c.radius) + (vertical ? " vertical" : " horizontal"));
        }
    }
}

// The vectorised sums against the formula, for runs of every length up to past two whole
// blocks and for 0 to 15 taps, reading bytes and reading their values as floats.
TEST(IKBlurFilters, SymmetricTapSumsFollowTheFormula) {
    constexpr int kChannels = 76;
    constexpr int kTaps = 15;
    // Row r of the source is tap r - kTaps: behind, centre, ahead.
    std::vector<std::uint8_t> bytes((2 * kTaps + 1) * kChannels);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 89 % 256);
    std::vector<float> values(bytes.size());
    IKChannelValues(bytes.data(), int(bytes.size()), values.data());
    const auto row = [](auto& source, int tap) {
        return source.data() + (tap + kTaps) * kChannels;
    };
    std::array<float, kTaps + 1> scaled{};
    for (int i = 0; i <= kTaps; ++i)
        scaled[std::size_t(i)] = float(kTaps + 1 - i) / float(2 * (kTaps + 1) * (kTaps + 1)) / 255;
    for (const int taps : {0, 1, 4, kTaps})
        for (int channels = 0; channels <= kChannels; ++channels) {
            std::array<const std::uint8_t*, kTaps> aheadBytes{};
            std::array<const std::uint8_t*, kTaps> behindBytes{};
            std::array<const float*, kTaps> aheadValues{};
            std::array<const float*, kTaps> behindValues{};
            for (int i = 1; i <= taps; ++i) {
                aheadBytes[std::size_t(i - 1)] = row(bytes, i);
                behindBytes[std::size_t(i - 1)] = row(bytes, -i);
                aheadValues[std::size_t(i - 1)] = row(values, i);
                behindValues[std::size_t(i - 1)] = row(values, -i);
            }
            std::vector<std::uint8_t> fromBytes(std::size_t(channels) + 1, 77);
            std::vector<std::uint8_t> fromValues(std::size_t(channels) + 1, 77);
            IKSumSymmetricTaps(TIKSymmetricTaps<std::uint8_t>{row(bytes, 0), aheadBytes.data(),
                                                              behindBytes.data(), scaled.data(),
                                                              taps},
                               channels, fromBytes.data());
            IKSumSymmetricTaps(TIKSymmetricTaps<float>{row(values, 0), aheadValues.data(),
                                                       behindValues.data(), scaled.data(), taps},
                               channels, fromValues.data());
            for (int c = 0; c < channels; ++c) {
                double sum = double(scaled[0]) * row(bytes, 0)[c];
                for (int i = 1; i <= taps; ++i)
                    sum += double(scaled[std::size_t(i)]) * (row(bytes, i)[c] + row(bytes, -i)[c]);
                ASSERT_NEAR(fromBytes[std::size_t(c)], Byte(sum), 1)
                    << taps << " taps, " << channels << " channels, channel " << c;
                ASSERT_EQ(fromValues[std::size_t(c)], fromBytes[std::size_t(c)]) << c;
            }
            // Nothing past the run is written.
            EXPECT_EQ(fromBytes[std::size_t(channels)], 77);
            EXPECT_EQ(fromValues[std::size_t(channels)], 77);
        }
}

TEST(IKBlurFilters, OnlyTheGrowingBlurFailsPastTheLargestTexture) {
    auto wide = Solid(8180, 1, kWhite);
    TIKGaussianBlurFilter blur;
    blur.SetValue("InputImage", ImageValue(wide.get()));
    EXPECT_EQ(ErrorOf([&] { Rendered(blur); }), "Invalid output extent size");
    TIKGaussianBlurClampFilter clamp;
    clamp.SetValue("InputImage", ImageValue(wide.get()));
    EXPECT_EQ(Rendered(clamp).width(), 8180);
}

TEST(IKBlurFilters, DefaultsRangesAndSetters) {
    TIKGaussianBlurFilter gaussian;
    EXPECT_EQ(gaussian.PropertyNames(),
              QStringList({"InputImage", "InputRadius", "InputRadius_Min", "InputRadius_Max"}));
    EXPECT_EQ(TIKGaussianBlurClampFilter().PropertyNames(), gaussian.PropertyNames());
    EXPECT_EQ(gaussian.GetValue("InputRadius").AsFloat(), 5);
    EXPECT_EQ(gaussian.GetValue("InputRadius_Max").AsFloat(), 100);
    // The Gaussian blur does not clamp its radius.
    gaussian.SetValue("InputRadius", TIKValue(150.0));
    EXPECT_EQ(gaussian.GetValue("InputRadius").AsFloat(), 150);

    TIKBoxBlurFilter box;
    EXPECT_EQ(box.PropertyNames(),
              QStringList({"InputRadius_Min", "InputRadius_Max", "InputRadius", "InputImage"}));
    EXPECT_EQ(box.GetValue("InputRadius").AsFloat(), 10);
    for (const auto& [set, stored] : {std::pair{150.0, 100.0}, {-3.0, 0.0}, {7.5, 7.5}}) {
        box.SetValue("InputRadius", TIKValue(set));
        EXPECT_EQ(box.GetValue("InputRadius").AsFloat(), stored) << set;
    }
}

// The box blur's sixteen samples around a white pixel: the pixel itself four times, then one
// sample at each of 1, 2 and 3 radii to either side and above and below.
TEST(IKBlurFilters, BoxBlurAveragesSixteenSamples) {
    auto dot = Picture(21, 21, [](int x, int y) { return x == 10 && y == 10 ? kWhite : kClear; });
    TIKBoxBlurFilter box;
    box.SetValue("InputImage", ImageValue(dot.get()));
    box.SetValue("InputRadius", TIKValue(2.0));
    const QImage out = Rendered(box);
    EXPECT_EQ(qAlpha(out.pixel(10, 10)), 64);
    for (const int d : {2, 4, 6}) {
        EXPECT_EQ(qAlpha(out.pixel(10 + d, 10)), 16) << d;
        EXPECT_EQ(qAlpha(out.pixel(10, 10 - d)), 16) << d;
    }
    for (const int d : {1, 3, 8})
        EXPECT_EQ(qAlpha(out.pixel(10 + d, 10)), 0) << d;
    EXPECT_EQ(qAlpha(out.pixel(12, 12)), 0);
}

} // namespace
