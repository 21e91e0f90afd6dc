// Gaussian, directional and shadow blurs against the sampled Gaussian, their borders and
// their region-limited evaluation.
#include "platform/render/Brush.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/KernelMath.h"
#include "platform/render/StandardEffects.h"
#include "tests/platform/render/EffectsTestSupport.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace effectstest;
namespace fx = platform::render::effects;

namespace {

// The normalised sampled Gaussian weight of offset k (reach 3 sigma), independent of the
// engine's filter code.
double gaussianWeight(int k, double sigma) {
    const int reach = int(std::ceil(3 * sigma));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += std::exp(-double(i * i) / (2 * sigma * sigma));
    return std::abs(k) > reach ? 0 : std::exp(-double(k * k) / (2 * sigma * sigma)) / sum;
}

// Standard normal distribution function.
double phi(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

EffectPtr blur(const FactoryPtr& f, ImagePtr input, float sigma, uint32_t border = fx::BorderSoft) {
    EffectPtr e = effectOn(f, fx::GaussianBlur, std::move(input));
    e->setValue(fx::GaussianBlurStandardDeviation, sigma);
    e->setValue(fx::GaussianBlurBorderMode, border);
    return e;
}

// One opaque white pixel in the middle of a transparent 21 x 21 image.
BitmapPtr impulse() {
    return bitmapFrom(21, 21, [](int x, int y) { return x == 10 && y == 10 ? grey(255) : 0u; });
}

// The direct convolution of `input` with the sampled Gaussian of `sigma` in both directions,
// over `area`, row after row: each pixel's four channels 0..255 in the order of a packed pixel's
// bytes, alpha last. Beyond the picture it is transparent, or with `hard` mirrored back into it
// (the edge pixel repeated).
std::vector<std::array<double, 4>> sampledBlur(const BitmapPtr& input, double sigma, bool hard,
                                               const RectL& area) {
    const RectL b = input->bounds();
    const ImageTile pixels = input->render(b);
    auto source = [hard](int32_t i, int32_t lo, int32_t hi) {
        if (!hard || (i >= lo && i < hi))
            return i;
        const int32_t n = hi - lo, m = ((i - lo) % (2 * n) + 2 * n) % (2 * n);
        return lo + (m < n ? m : 2 * n - 1 - m);
    };
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> weights;
    for (int k = -reach; k <= reach; ++k)
        weights.push_back(gaussianWeight(k, sigma));
    const int w = int(area.width()), h = int(area.height()), rows = h + 2 * reach;
    std::vector<std::array<double, 4>> across(size_t(w) * size_t(rows)), out(size_t(w) * size_t(h));
    for (int j = 0; j < rows; ++j) {
        const int32_t y = source(area.top - reach + j, b.top, b.bottom);
        for (int i = 0; i < w; ++i)
            for (int k = -reach; k <= reach; ++k) {
                const uint32_t p = pixels.pixelAt(source(area.left + i + k, b.left, b.right), y);
                for (int c = 0; c < 4; ++c)
                    across[size_t(j * w + i)][size_t(c)] +=
                        weights[size_t(k + reach)] * channel(p, 8 * c);
            }
    }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            for (int k = -reach; k <= reach; ++k)
                for (int c = 0; c < 4; ++c)
                    out[size_t(j * w + i)][size_t(c)] +=
                        weights[size_t(k + reach)] *
                        across[size_t((j + reach + k) * w + i)][size_t(c)];
    return out;
}

// The packed pixel of the reference channels `v`, or for a shadow, of `shade` times their alpha.
uint32_t packedReference(std::array<double, 4> v, const PixelF* shade) {
    if (shade)
        v = {shade->b * v[3], shade->g * v[3], shade->r * v[3], shade->a * v[3]};
    uint32_t packed = 0;
    for (int k = 0; k < 4; ++k)
        packed |= uint32_t(std::lround(v[size_t(k)])) << (8 * k);
    return packed;
}

} // namespace

TEST(EffectsBlur, ClassesCarryTheDocumentedDefaults) {
    const FactoryPtr f = Factory::create();
    struct Case {
        QUuid id;
        int index;
        PropertyValue initial;
    };
    const Case cases[] = {
        {fx::GaussianBlur, fx::GaussianBlurStandardDeviation, 3.0f},
        {fx::GaussianBlur, fx::GaussianBlurBorderMode, uint32_t(fx::BorderSoft)},
        {fx::DirectionalBlur, fx::DirectionalBlurAngle, 0.0f},
        {fx::DirectionalBlur, fx::DirectionalBlurBorderMode, uint32_t(fx::BorderSoft)},
        {fx::Shadow, fx::ShadowColor, Vector4{0, 0, 0, 1}},
        {fx::Shadow, fx::ShadowBlurStandardDeviation, 3.0f},
    };
    for (const Case& c : cases) {
        const EffectPtr e = f->createEffect(c.id);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->value(c.index));
        EXPECT_EQ(*e->value(c.index), c.initial) << c.index;
    }
}

TEST(EffectsBlur, GaussianImpulseFollowsTheSampledGaussian) {
    const FactoryPtr f = Factory::create();
    for (const float sigma : {0.5f, 1.0f, 2.5f}) {
        const EffectPtr e = blur(f, impulse(), sigma);
        const ImageTile out = e->render({0, 0, 21, 21});
        for (const auto& [dx, dy] :
             std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 2}, {2, 3}, {-3, 1}}) {
            const double expected = 255 * gaussianWeight(dx, sigma) * gaussianWeight(dy, sigma);
            const uint32_t p = out.pixelAt(10 + dx, 10 + dy);
            EXPECT_NEAR(channel(p, 24), expected, 1.0) << sigma << " " << dx << "," << dy;
            EXPECT_NEAR(channel(p, 16), expected, 1.0) << sigma << " " << dx << "," << dy;
        }
    }
}

TEST(EffectsBlur, WideGaussianStepMatchesTheErrorFunction) {
    // A hard-bordered vertical step, black to white: the blurred profile is the Gaussian
    // distribution function across the edge; the box passes approximate it closely.
    const FactoryPtr f = Factory::create();
    const int w = 200;
    const float sigma = 12;
    const EffectPtr e =
        blur(f, bitmapFrom(w, 4, [](int x, int) { return grey(x < 100 ? 0 : 255); }), sigma,
             fx::BorderHard);
    EXPECT_EQ(e->bounds(), (RectL{0, 0, w, 4}));
    const ImageTile out = e->render({0, 0, w, 4});
    for (int x = 60; x < 140; x += 5) {
        const double expected = 255 * phi((x + 0.5 - 100) / sigma);
        EXPECT_NEAR(channel(out.pixelAt(x, 2), 0), expected, 3.0) << x;
        EXPECT_EQ(channel(out.pixelAt(x, 2), 24), 255) << x;
    }
}

TEST(EffectsBlur, WideSoftBlursOfAStepFollowTheErrorFunction) {
    // A black-to-white step across a picture tall enough that its soft top and bottom borders
    // do not reach the middle row: each pixel there is the Gaussian distribution function of
    // its distance from the step, whatever the way the wide blurs are computed.
    const FactoryPtr f = Factory::create();
    for (const float sigma : {4.0f, 6.5f, 10.0f, 25.0f}) {
        const int w = int(16 * sigma) + 1, h = int(10 * sigma);
        const int step = w / 2; // odd or even with the width
        const EffectPtr e = blur(
            f, bitmapFrom(w, h, [step](int x, int) { return grey(x < step ? 0 : 255); }), sigma);
        const int y = h / 2;
        const ImageTile out = e->render({0, y, w, y + 1});
        for (const double d : {-2.5, -1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.5}) {
            const int x = step + int(std::floor(d * sigma));
            const double expected = 255 * phi((x + 0.5 - step) / sigma);
            EXPECT_NEAR(channel(out.pixelAt(x, y), 0), expected, 3.0) << sigma << " " << x;
            EXPECT_EQ(channel(out.pixelAt(x, y), 24), 255) << sigma << " " << x;
        }
    }
}

TEST(EffectsBlur, WideBlursAndShadowsOfASquareKeepItsEnergyAndCentre) {
    // A 16 x 16 opaque square at an odd place in a transparent picture. Blurred, its alpha
    // still sums to the square's (256 x 255, to the roundings of the many faint pixels), its
    // centre is 255 x erf(8 / (sigma sqrt 2))^2, and it falls off alike on both sides. The
    // shadow is the same alpha, times its colour's. The three box passes of the widest
    // deviation fall a few levels short of the Gaussian's peak (its top is flatter).
    const FactoryPtr f = Factory::create();
    constexpr int left = 37, top = 29, side = 16;
    const struct {
        float sigma;
        double centreTolerance;
    } cases[] = {{4, 2}, {8, 2}, {15, 5}};
    for (const auto [sigma, centreTolerance] : cases)
        for (const bool shadow : {false, true}) {
            const int size = 2 * left + side + 1;
            const BitmapPtr square = bitmapFrom(size, size, [](int x, int y) {
                return x >= left && x < left + side && y >= top && y < top + side ? grey(255) : 0u;
            });
            EffectPtr e = shadow ? effectOn(f, fx::Shadow, square) : blur(f, square, sigma);
            const double strength = shadow ? 0.5 : 1;
            if (shadow) {
                e->setValue(fx::ShadowBlurStandardDeviation, sigma);
                e->setValue(fx::ShadowColor, Vector4{0, 0, 0, float(strength)});
            }
            const RectL all = e->bounds();
            const ImageTile out = e->render(all);
            double energy = 0;
            for (int32_t y = all.top; y < all.bottom; ++y)
                for (int32_t x = all.left; x < all.right; ++x)
                    energy += channel(out.pixelAt(x, y), 24);
            const std::string at = std::to_string(sigma) + (shadow ? " shadow" : "");
            EXPECT_NEAR(energy, strength * side * side * 255, 0.01 * side * side * 255) << at;
            const double edge = std::erf(side / 2 / (sigma * std::sqrt(2.0)));
            const int cx = left + side / 2, cy = top + side / 2;
            EXPECT_NEAR(channel(out.pixelAt(cx, cy), 24), strength * 255 * edge * edge,
                        centreTolerance)
                << at;
            for (const int d : {3, 9, 20})
                EXPECT_NEAR(channel(out.pixelAt(cx + d, cy), 24),
                            channel(out.pixelAt(cx - 1 - d, cy), 24), 1)
                    << at << " " << d;
        }
}

TEST(EffectsBlur, BlursRenderedAtOnceFromSeveralThreadsGiveTheSameBytes) {
    // The blurs keep their working memory per thread and split rows among the helpers: renders
    // running side by side, each taking what helpers it finds, must give the bytes of a render
    // alone. (Of a size whose working memory, idle once the threads end, is never taken for
    // the frames of the memory pool's own tests.)
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(900, 800);
    const RectL region{-5, -7, 905, 808};
    for (const float sigma : {2.0f, 9.0f}) {
        const ImageTile alone = blur(f, input, sigma)->render(region);
        std::vector<EffectPtr> effects;
        for (int i = 0; i < 3; ++i)
            effects.push_back(blur(f, input, sigma));
        for (const ImageTile& tile : renderedTogether(effects, region))
            EXPECT_TRUE(tilesNear(tile, alone, alone.region, 0)) << sigma;
    }
}

// A picture far taller than it is wide, whose blurs work on a few of its columns at a time:
// every pixel, at the seams between those columns, beside the mirrored borders and in a part
// that starts inside the picture, is the direct convolution with the sampled Gaussian. (Compared
// in bands of rows, at the top, in the middle and at the bottom, to keep the reference quick.)
TEST(EffectsBlur, TallPicturesBlurLikeTheDirectConvolutionInEveryColumn) {
    const BitmapPtr input = noiseBitmap(75, 1200);
    const FactoryPtr f = Factory::create();
    const Vector4 colour{0.2f, 0.4f, 0.8f, 0.7f};
    const PixelF shade = premultiplied({colour.x, colour.y, colour.z, colour.w});
    struct Case {
        QUuid id;
        uint32_t border;
    };
    for (const float sigma : {1.3f, 3.5f})
        for (const Case c : {Case{fx::GaussianBlur, fx::BorderSoft},
                             Case{fx::GaussianBlur, fx::BorderHard}, Case{fx::Shadow, 0}}) {
            const EffectPtr e = effectOn(f, c.id, input);
            if (c.id == fx::Shadow) {
                e->setValue(fx::ShadowBlurStandardDeviation, sigma);
                e->setValue(fx::ShadowColor, colour);
            } else {
                e->setValue(fx::GaussianBlurStandardDeviation, sigma);
                e->setValue(fx::GaussianBlurBorderMode, c.border);
            }
            const RectL whole = e->bounds();
            const RectL part{13, 300, whole.right - 2, 1000};
            const ImageTile outputs[] = {e->render(whole), e->render(part)};
            for (const int32_t top : {whole.top, 600, whole.bottom - 30}) {
                const RectL band{whole.left, top, whole.right, top + 30};
                const auto expected = sampledBlur(input, sigma, c.border == fx::BorderHard, band);
                for (const ImageTile& out : outputs) {
                    const RectL area = band.intersected(out.region);
                    for (int32_t y = area.top; y < area.bottom; ++y)
                        for (int32_t x = area.left; x < area.right; ++x) {
                            const uint32_t want = packedReference(
                                expected[size_t((y - top) * band.width() + x - whole.left)],
                                c.id == fx::Shadow ? &shade : nullptr);
                            ASSERT_TRUE(near(out.pixelAt(x, y), want, 1))
                                << "sigma " << sigma << (c.id == fx::Shadow ? " shadow" : "")
                                << ", border " << c.border << " at (" << x << ", " << y
                                << "): " << hex(out.pixelAt(x, y)).toStdString() << " vs "
                                << hex(want).toStdString();
                        }
                }
            }
        }
}

// The smallest and thinnest pictures, translucent and opaque, where every line of either pass
// reaches beyond the picture: each pixel of the whole output is the direct convolution with the
// sampled Gaussian.
TEST(EffectsBlur, SmallAndThinPicturesBlurLikeTheDirectConvolution) {
    const FactoryPtr f = Factory::create();
    const Vector4 colour{0.9f, 0.3f, 0.1f, 0.8f};
    const PixelF shade = premultiplied({colour.x, colour.y, colour.z, colour.w});
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 13}, {13, 1}, {5, 3}, {70, 2}, {3, 71}};
    for (const auto& [w, h] : sizes)
        for (const bool opaquePicture : {false, true}) {
            const BitmapPtr noisy = noiseBitmap(w, h);
            const ImageTile noise = noisy->render(noisy->bounds());
            const BitmapPtr input = bitmapFrom(w, h, [&](int x, int y) {
                const uint32_t p = noise.pixelAt(x, y);
                return opaquePicture ? opaque(channel(p, 16), channel(p, 8), channel(p, 0)) : p;
            });
            for (const float sigma : {0.7f, 2.5f, 3.9f})
                for (const uint32_t mode :
                     {uint32_t(fx::BorderSoft), uint32_t(fx::BorderHard), 2u}) {
                    const bool shadow = mode == 2;
                    const EffectPtr e =
                        shadow ? effectOn(f, fx::Shadow, input) : blur(f, input, sigma, mode);
                    if (shadow) {
                        e->setValue(fx::ShadowBlurStandardDeviation, sigma);
                        e->setValue(fx::ShadowColor, colour);
                    }
                    const RectL area = e->bounds();
                    const ImageTile out = e->render(area);
                    const auto expected = sampledBlur(input, sigma, mode == fx::BorderHard, area);
                    for (int32_t y = area.top; y < area.bottom; ++y)
                        for (int32_t x = area.left; x < area.right; ++x) {
                            const uint32_t want = packedReference(
                                expected[size_t((y - area.top) * area.width() + x - area.left)],
                                shadow ? &shade : nullptr);
                            ASSERT_TRUE(near(out.pixelAt(x, y), want, 1))
                                << w << " x " << h << (opaquePicture ? " opaque" : "") << ", sigma "
                                << sigma << ", mode " << mode << " at (" << x << ", " << y
                                << "): " << hex(out.pixelAt(x, y)).toStdString() << " vs "
                                << hex(want).toStdString();
                        }
                }
        }
}

// A directional blur along the columns runs down the rows pass's results, one along the rows
// filters each row: a picture blurred down its columns must give, byte for byte, its transpose
// blurred along the rows, transposed. Pictures thin and wide (wider than the columns the
// columns pass takes at a time), of odd sizes, translucent and with runs of equal rows, at
// deviations of the sampled kernel and of the box passes, soft and hard.
TEST(EffectsBlur, BlursDownTheColumnsGiveTheBytesOfBlursAlongTheRows) {
    const FactoryPtr f = Factory::create();
    struct Picture {
        const char* name;
        int w, h;
        std::function<uint32_t(int, int)> pixel;
    };
    const BitmapPtr noisy = noiseBitmap(301, 301);
    const ImageTile noise = noisy->render(noisy->bounds());
    auto noisePixel = [&noise](int x, int y) { return noise.pixelAt(x, y); };
    const Picture pictures[] = {
        {"wide noise", 301, 37, noisePixel},
        {"tall noise", 37, 301, noisePixel},
        {"one row", 71, 1, noisePixel},
        {"one column", 1, 71, noisePixel},
        // Equal rows in runs, and a translucent frame.
        {"framed block", 203, 97,
         [](int x, int y) {
             const bool inner = x >= 37 && x < 181 && y >= 29 && y < 71;
             return inner ? opaque(240, 200, 40) : straight(200, 30, 140, 220);
         }},
    };
    auto along = [&f](const BitmapPtr& input, float sigma, uint32_t border, float angle) {
        const EffectPtr e = effectOn(f, fx::DirectionalBlur, input);
        e->setValue(fx::DirectionalBlurStandardDeviation, sigma);
        e->setValue(fx::DirectionalBlurAngle, angle);
        e->setValue(fx::DirectionalBlurBorderMode, border);
        return e->render(e->bounds());
    };
    for (const Picture& p : pictures) {
        const BitmapPtr picture = bitmapFrom(p.w, p.h, p.pixel);
        const BitmapPtr transposed =
            bitmapFrom(p.h, p.w, [&p](int x, int y) { return p.pixel(y, x); });
        for (const float sigma : {1.5f, 3.5f, 5.0f, 11.0f})
            for (const uint32_t border : {uint32_t(fx::BorderSoft), uint32_t(fx::BorderHard)}) {
                const ImageTile down = along(picture, sigma, border, 90);
                const ImageTile across = along(transposed, sigma, border, 0);
                ASSERT_EQ(down.region.width(), across.region.height());
                ASSERT_EQ(down.region.height(), across.region.width());
                for (int32_t y = down.region.top; y < down.region.bottom; ++y)
                    for (int32_t x = down.region.left; x < down.region.right; ++x)
                        ASSERT_EQ(down.pixelAt(x, y), across.pixelAt(y, x))
                            << p.name << ", sigma " << sigma << ", border " << border << " at ("
                            << x << ", " << y << ")";
            }
    }
}

// A shadow blurs the alpha alone, four rows or columns of it to a line; a blur, each pixel's
// four channels. White, the shadow of a picture must be, byte for byte, the blur of the picture
// whose four channels are its alpha: at every deviation, sampled, halved and box, over pictures
// of odd sizes (lines that stand for fewer than four rows or columns), opaque or translucent.
TEST(EffectsBlur, AWhiteShadowIsTheBlurOfTheAlphaInEveryChannel) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr noisy = noiseBitmap(283, 131);
    const ImageTile noise = noisy->render(noisy->bounds());
    const std::pair<int, int> sizes[] = {{283, 131}, {7, 5}, {1, 43}, {43, 1}};
    for (const auto& [w, h] : sizes)
        for (const bool block : {false, true}) {
            // Noise, or an opaque block in a translucent frame (runs of equal rows).
            auto alpha = [&, w = w, h = h](int x, int y) {
                if (!block)
                    return channel(noise.pixelAt(x, y), 24);
                return x > w / 5 && x < w - w / 5 && y > h / 4 && y < h - h / 4 ? 255 : 90;
            };
            const BitmapPtr picture =
                bitmapFrom(w, h, [&](int x, int y) { return straight(alpha(x, y), 20, 200, 90); });
            const BitmapPtr alphas = bitmapFrom(w, h, [&](int x, int y) {
                const uint32_t a = uint32_t(alpha(x, y));
                return a << 24 | a << 16 | a << 8 | a;
            });
            for (const float sigma : {1.0f, 3.0f, 6.0f, 12.0f}) {
                const EffectPtr shadow = effectOn(f, fx::Shadow, picture);
                shadow->setValue(fx::ShadowBlurStandardDeviation, sigma);
                shadow->setValue(fx::ShadowColor, Vector4{1, 1, 1, 1});
                const EffectPtr blurred = blur(f, alphas, sigma);
                const RectL area = shadow->bounds();
                ASSERT_EQ(area, blurred->bounds());
                EXPECT_TRUE(tilesNear(shadow->render(area), blurred->render(area), area, 0))
                    << w << " x " << h << (block ? " block" : " noise") << ", sigma " << sigma;
            }
        }
}

TEST(EffectsBlur, ZeroDeviationLeavesTheImage) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(9, 7);
    for (const QUuid id : {fx::GaussianBlur, fx::DirectionalBlur}) {
        const EffectPtr e = effectOn(f, id, input);
        e->setValue(0, 0.0f);
        EXPECT_EQ(e->bounds(), input->bounds());
        EXPECT_TRUE(tilesNear(e->render(input->bounds()), input->render(input->bounds()),
                              input->bounds(), 0));
    }
}

TEST(EffectsBlur, SoftBorderFadesAndGrowsHardBorderKeepsTheEdge) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr red = bitmapFrom(8, 8, [](int, int) { return opaque(255, 0, 0); });
    const EffectPtr soft = blur(f, red, 2);
    EXPECT_EQ(soft->bounds(), (RectL{-6, -6, 14, 14}));
    EXPECT_LT(channel(soft->render({0, 0, 8, 8}).pixelAt(0, 0), 24), 200);
    EXPECT_GT(channel(soft->render({-3, 4, -2, 5}).pixelAt(-3, 4), 24), 0);

    const EffectPtr hard = blur(f, red, 2, fx::BorderHard);
    EXPECT_EQ(hard->bounds(), (RectL{0, 0, 8, 8}));
    const ImageTile out = hard->render({0, 0, 8, 8});
    EXPECT_TRUE(near(out.pixelAt(0, 0), opaque(255, 0, 0), 1))
        << hex(out.pixelAt(0, 0)).toStdString();
    EXPECT_TRUE(near(out.pixelAt(7, 3), opaque(255, 0, 0), 1));
}

TEST(EffectsBlur, SubRegionEqualsTheSameRegionOfTheWholeImage) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(48, 40);
    // Inside the picture, across its top left edge into the soft rim, and in the bottom right
    // rim alone, where most of what the blur reads lies beyond the picture.
    const RectL parts[] = {{5, 7, 23, 19}, {-8, -3, 6, 10}, {45, 37, 60, 52}};
    for (const float sigma : {1.5f, 5.0f, 12.0f, 30.0f})
        for (const uint32_t border : {uint32_t(fx::BorderSoft), uint32_t(fx::BorderHard)}) {
            const EffectPtr e = blur(f, input, sigma, border);
            const ImageTile whole = e->render(e->bounds());
            for (const RectL& part : parts)
                EXPECT_TRUE(tilesNear(e->render(part), whole, part, 1))
                    << sigma << " " << border << " " << part.left << "," << part.top;
        }
}

TEST(EffectsBlur, OnlyTheRegionGrownByTheReachIsRead) {
    const FactoryPtr f = Factory::create();
    const auto counting = std::make_shared<CountingImage>(noiseBitmap(400, 300));
    const EffectPtr e = blur(f, counting, 2);
    e->render({100, 100, 110, 104});
    ASSERT_EQ(counting->requested.size(), 1u);
    EXPECT_EQ(counting->requested[0], (RectL{94, 94, 116, 110}));
}

TEST(EffectsBlur, DirectionalBlurSpreadsAlongItsAngleOnly) {
    const FactoryPtr f = Factory::create();
    struct Case {
        float angle;
        std::pair<int, int> along, across;
    };
    const Case cases[] = {{0, {2, 0}, {0, 2}}, {90, {0, 2}, {2, 0}}, {45, {2, -2}, {2, 2}}};
    for (const Case& c : cases) {
        const EffectPtr e = effectOn(f, fx::DirectionalBlur, impulse());
        e->setValue(fx::DirectionalBlurStandardDeviation, 2.0f);
        e->setValue(fx::DirectionalBlurAngle, c.angle);
        const ImageTile out = e->render({0, 0, 21, 21});
        EXPECT_GT(channel(out.pixelAt(10 + c.along.first, 10 + c.along.second), 24), 5) << c.angle;
        EXPECT_LE(channel(out.pixelAt(10 + c.across.first, 10 + c.across.second), 24), 1)
            << c.angle;
    }
    // Axis-aligned: exactly the one-dimensional sampled Gaussian.
    const EffectPtr e = effectOn(f, fx::DirectionalBlur, impulse());
    e->setValue(fx::DirectionalBlurStandardDeviation, 2.0f);
    const ImageTile out = e->render({0, 0, 21, 21});
    EXPECT_NEAR(channel(out.pixelAt(12, 10), 24), 255 * gaussianWeight(2, 2), 1.0);
    EXPECT_EQ(e->bounds(), (RectL{-6, 0, 27, 21}));
}

TEST(EffectsBlur, SlantedDirectionalBlurOfAnEdge) {
    // A horizontal edge blurred along 30 degrees spreads over sigma x sin 30 rows: the
    // profile across it is the Gaussian distribution function of that deviation.
    const FactoryPtr f = Factory::create();
    const BitmapPtr edge = bitmapFrom(100, 100, [](int, int y) { return grey(y < 50 ? 0 : 255); });
    const EffectPtr e = effectOn(f, fx::DirectionalBlur, edge);
    e->setValue(fx::DirectionalBlurStandardDeviation, 8.0f);
    e->setValue(fx::DirectionalBlurAngle, 30.0f);
    e->setValue(fx::DirectionalBlurBorderMode, uint32_t(fx::BorderHard));
    const ImageTile out = e->render({0, 0, 100, 100});
    for (int y = 40; y < 60; ++y) {
        const double expected = 255 * phi((y + 0.5 - 50) / 4.0);
        EXPECT_NEAR(channel(out.pixelAt(50, y), 0), expected, 6.0) << y;
    }
    // Drawing a part gives the same pixels as drawing the whole.
    const RectL part{31, 22, 57, 61};
    EXPECT_TRUE(tilesNear(e->render(part), out, part, 1));
    e->setValue(fx::DirectionalBlurAngle, 120.0f);
    e->setValue(fx::DirectionalBlurBorderMode, uint32_t(fx::BorderSoft));
    EXPECT_TRUE(tilesNear(e->render(part), e->render(e->bounds()), part, 1));
}

TEST(EffectsBlur, ShadowColoursTheAlphaAndBlursIt) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input =
        bitmapFrom(4, 4, [](int x, int) { return x < 2 ? grey(200) : straight(128, 0, 0, 255); });
    const EffectPtr e = effectOn(f, fx::Shadow, input);
    e->setValue(fx::ShadowBlurStandardDeviation, 0.0f);
    e->setValue(fx::ShadowColor, Vector4{1, 0, 0, 0.5f});
    const ImageTile sharp = e->render({0, 0, 4, 4});
    EXPECT_TRUE(near(sharp.pixelAt(0, 0), 0x80800000u, 1))
        << hex(sharp.pixelAt(0, 0)).toStdString();
    EXPECT_TRUE(near(sharp.pixelAt(3, 0), 0x40400000u, 1))
        << hex(sharp.pixelAt(3, 0)).toStdString();

    e->setValue(fx::ShadowBlurStandardDeviation, 1.0f);
    EXPECT_EQ(e->bounds(), (RectL{-3, -3, 7, 7}));
    EXPECT_GT(channel(e->render({-1, 0, 0, 1}).pixelAt(-1, 0), 24), 0);
}

// A blur keeps its last output and hands it out again only while nothing it was computed from
// has changed: each change below, made between two renders of one effect, must give exactly
// what a new effect computes from the changed state.
TEST(EffectsBlur, AKeptOutputServesOnlyWhileItsPropertiesInputAndRegionStay) {
    const FactoryPtr f = Factory::create();
    struct Case {
        const char* change;
        QUuid id;
        std::function<void(Effect&, Bitmap& input, RectL& region)> apply;
    };
    const auto repaint = [](Bitmap& input, uint32_t argb) { input.image().setPixel(6, 5, argb); };
    const Case cases[] = {
        {"a pixel of the same bitmap redrawn", fx::GaussianBlur,
         [&](Effect&, Bitmap& in, RectL&) { repaint(in, grey(255)); }},
        {"the deviation", fx::GaussianBlur,
         [](Effect& e, Bitmap&, RectL&) { e.setValue(fx::GaussianBlurStandardDeviation, 4.0f); }},
        {"the border mode", fx::GaussianBlur,
         [](Effect& e, Bitmap&, RectL&) {
             e.setValue(fx::GaussianBlurBorderMode, uint32_t(fx::BorderHard));
         }},
        {"the region drawn", fx::GaussianBlur,
         [](Effect&, Bitmap&, RectL& region) { region = region.translated(1, 0); }},
        {"the shadow's colour", fx::Shadow,
         [](Effect& e, Bitmap&, RectL&) {
             e.setValue(fx::ShadowColor, Vector4{0, 0, 1, 1});
         }},
        {"the alpha under the shadow", fx::Shadow,
         [&](Effect&, Bitmap& in, RectL&) { repaint(in, 0); }},
        {"the angle", fx::DirectionalBlur,
         [](Effect& e, Bitmap&, RectL&) { e.setValue(fx::DirectionalBlurAngle, 90.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const BitmapPtr input = noiseBitmap(24, 20);
        RectL region{-2, 1, 20, 18}; // inside every output's bounds
        const EffectPtr kept = effectOn(f, c.id, input);
        const ImageTile before = kept->render(region);
        // Unchanged: the very same pixels again.
        EXPECT_EQ(kept->render(region).pixels.constBits(), before.pixels.constBits());
        const QImage unchanged = before.pixels.copy();
        c.apply(*kept, *input, region);
        const ImageTile after = kept->render(region);
        const EffectPtr fresh = effectOn(f, c.id, Bitmap::fromImage(input->image()));
        for (int i = 0; i < int(kept->effectClass().properties.size()); ++i)
            fresh->setValue(i, *kept->value(i));
        const ImageTile want = fresh->render(region);
        EXPECT_EQ(after.region, want.region);
        EXPECT_EQ(after.pixels, want.pixels);
        EXPECT_NE(after.pixels, unchanged) << "the change must show";
    }
}

// A video played into one bitmap: the kept output follows every frame, wherever the frames
// differ (the kept copy of the input is brought up to date in bands of rows, each compared up
// to its first difference and copied from there on), and serves again only for a frame that
// did not change.
TEST(EffectsBlur, AKeptOutputFollowsFramesDrawnIntoOneBitmap) {
    const FactoryPtr f = Factory::create();
    constexpr int W = 320, H = 240; // enough pixels to be split into bands of rows
    const BitmapPtr input = noiseBitmap(W, H);
    const uint32_t bottomPixel = input->image().pixel(7, H - 1);
    struct Step {
        const char* frame;
        int row; // where one pixel changes; -1 for an unchanged frame
        uint32_t argb;
    };
    const Step steps[] = {
        {"the top row changes", 0, grey(255)},
        {"then only the bottom row", H - 1, grey(255)},
        {"nothing changes", -1, 0},
        {"the bottom row changes back", H - 1, bottomPixel},
        {"a row below the first changed one, in its band", 5, grey(0)},
        {"a row in the middle", H / 2, grey(128)},
    };
    const RectL region{0, 0, W, H};
    const EffectPtr kept = blur(f, input, 1.5f);
    ImageTile last = kept->render(region);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        if (s.row >= 0)
            input->image().setPixel(7, s.row, s.argb);
        const ImageTile now = kept->render(region);
        const ImageTile want = blur(f, Bitmap::fromImage(input->image()), 1.5f)->render(region);
        EXPECT_EQ(now.pixels, want.pixels);
        EXPECT_EQ(now.pixels.constBits() == last.pixels.constBits(), s.row < 0)
            << "the kept output serves exactly when the frame is unchanged";
        last = now;
    }
}

// A transition's blur of a played video, under its shadow: the blur's deviation moves from frame
// to frame and so do the frame's pixels, then the deviation stands. What each renders must be
// what new effects compute from the same state, and a single changed pixel must show, however it
// was written: through the pixels themselves or by a context drawing into the bitmap. The kept
// outputs serve while nothing under them changed, also when the same pixels were written again,
// except right after a moving deviation: no copy of the frame is kept while it could not serve,
// and without one, pixels written again count as changed.
TEST(EffectsBlur, KeptOutputsOfAChainFollowEveryChangedPixelWhileTheDeviationMoves) {
    const FactoryPtr f = Factory::create();
    constexpr int W = 64, H = 48;
    const BitmapPtr frame = Bitmap::create({W, H}, {.options = BitmapOptions::Target});
    frame->copyFromBitmap({0, 0}, *noiseBitmap(W, H));
    const auto context = DeviceContext::create(f);
    enum class Write { None, Pixel, DrawnPixel, SamePixels };
    enum class Serves { No, Yes, Either };
    struct Step {
        const char* frame;
        float sigma;
        Write write;
        int x, y;
        Serves serves;
    };
    const Step steps[] = {
        {"the deviation moves, the frame stays", 1.5f, Write::None, 0, 0, Serves::No},
        {"both move", 2.0f, Write::Pixel, 5, 7, Serves::No},
        {"both move again", 2.5f, Write::Pixel, W - 1, H - 1, Serves::No},
        {"the deviation stands, one pixel changes", 2.5f, Write::Pixel, 30, 20, Serves::No},
        {"nothing changes", 2.5f, Write::None, 0, 0, Serves::Yes},
        {"a context draws one pixel", 2.5f, Write::DrawnPixel, 3, H - 2, Serves::No},
        {"nothing changes after the drawing", 2.5f, Write::None, 0, 0, Serves::Yes},
        {"the same pixels written again", 2.5f, Write::SamePixels, 0, 0, Serves::Yes},
        {"the deviation moves and one pixel with it", 3.0f, Write::Pixel, 40, 1, Serves::No},
        {"the deviation stands, one pixel drawn", 3.0f, Write::DrawnPixel, 12, 12, Serves::No},
        {"the deviation moves, a pixel is drawn", 2.0f, Write::DrawnPixel, 50, 30, Serves::No},
        {"the deviation stands, the same pixels written again", 2.0f, Write::SamePixels, 0, 0,
         Serves::Either},
        {"the bottom right pixel changes", 2.0f, Write::Pixel, W - 1, H - 1, Serves::No},
    };
    const EffectPtr kept = blur(f, frame, 1.0f);
    const EffectPtr shadow = effectOn(f, fx::Shadow, kept);
    shadow->setValue(fx::ShadowBlurStandardDeviation, 2.0f);
    ImageTile lastBlur = kept->render(kept->bounds()),
              lastShadow = shadow->render(shadow->bounds());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        const QImage& pixels = std::as_const(*frame).image(); // read without a new stamp
        const QImage before = pixels.copy();
        if (s.write == Write::Pixel)
            frame->image().setPixel(s.x, s.y, before.pixel(s.x, s.y) ^ 0x00010101u);
        if (s.write == Write::DrawnPixel) {
            context->setTarget(frame);
            context->beginDraw();
            context->fillRectangle(RectF{float(s.x), float(s.y), float(s.x + 1), float(s.y + 1)},
                                   *SolidColorBrush::create({1, 1, 1, 1}));
            context->endDraw();
        }
        if (s.write == Write::SamePixels)
            frame->copyFromBitmap({0, 0}, *Bitmap::fromImage(before));
        ASSERT_EQ(pixels != before, s.write == Write::Pixel || s.write == Write::DrawnPixel);
        kept->setValue(fx::GaussianBlurStandardDeviation, s.sigma);
        // Each asked for all of it, as the shadow asks the blur.
        const RectL inner = kept->bounds(), region = shadow->bounds();
        const ImageTile blurred = kept->render(inner), shadowed = shadow->render(region);
        const EffectPtr freshBlur = blur(f, Bitmap::fromImage(pixels), s.sigma);
        const EffectPtr freshShadow = effectOn(f, fx::Shadow, freshBlur);
        freshShadow->setValue(fx::ShadowBlurStandardDeviation, 2.0f);
        EXPECT_EQ(blurred.pixels, freshBlur->render(inner).pixels);
        EXPECT_EQ(shadowed.pixels, freshShadow->render(region).pixels);
        if (s.serves != Serves::Either) {
            const bool serves = s.serves == Serves::Yes;
            EXPECT_EQ(blurred.pixels.constBits() == lastBlur.pixels.constBits(), serves);
            EXPECT_EQ(shadowed.pixels.constBits() == lastShadow.pixels.constBits(), serves);
        }
        lastBlur = blurred;
        lastShadow = shadowed;
    }
}

// A shadow reads only the alpha under it: while only the colours change (a video's next frame),
// its kept output stands, and it is what a new shadow of the recoloured picture computes.
TEST(EffectsBlur, AShadowKeepsItsOutputWhileOnlyTheColoursUnderItChange) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(24, 20);
    const RectL region{-2, 1, 20, 18};
    const EffectPtr kept = effectOn(f, fx::Shadow, input);
    kept->setValue(fx::ShadowBlurStandardDeviation, 2.0f);
    const ImageTile before = kept->render(region);
    QImage& pixels = input->image();
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) // premultiplied: colours stay within the alpha
            row[x] = qRgba(qAlpha(row[x]) - qRed(row[x]), qGreen(row[x]), 0, qAlpha(row[x]));
    }
    const ImageTile after = kept->render(region);
    EXPECT_EQ(after.pixels.constBits(), before.pixels.constBits());
    const EffectPtr fresh = effectOn(f, fx::Shadow, Bitmap::fromImage(pixels));
    fresh->setValue(fx::ShadowBlurStandardDeviation, 2.0f);
    EXPECT_EQ(fresh->render(region).pixels, after.pixels);
}

// A picture drawn with its shadow asks its blur for all of it and then for the part inside the
// target: the part is cut from the kept output while the inputs under it stay, and the kept
// output still serves the whole afterwards; a changed input under the part is computed afresh.
TEST(EffectsBlur, APartOfTheKeptOutputIsCutFromItWhileItsInputsStay) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(24, 20);
    const EffectPtr kept = blur(f, input, 1.5f);
    const RectL whole = kept->bounds(), part{2, 3, 15, 12};
    const auto fresh = [&](const RectL& region) {
        return blur(f, Bitmap::fromImage(input->image()), 1.5f)->render(region).pixels;
    };
    const ImageTile all = kept->render(whole);
    EXPECT_EQ(kept->render(part).pixels, fresh(part));
    EXPECT_EQ(kept->render(whole).pixels.constBits(), all.pixels.constBits())
        << "asking for the part must leave the whole kept";
    input->image().setPixel(8, 7, grey(255));
    EXPECT_EQ(kept->render(part).pixels, fresh(part));
    EXPECT_EQ(kept->render(whole).pixels, fresh(whole));
}

// The part handed out of the kept output is a view of it, not a copy: it must keep its pixels
// while the blur computes afresh for new values and new pixels, into memory of its own.
TEST(EffectsBlur, APartOfTheKeptOutputStaysWhileTheBlurComputesAfresh) {
    const FactoryPtr f = Factory::create();
    const BitmapPtr input = noiseBitmap(24, 20);
    const EffectPtr kept = blur(f, input, 1.5f);
    const RectL whole = kept->bounds(), part{2, 3, 15, 12};
    ImageTile held;
    {
        const ImageTile all = kept->render(whole);
        held = kept->render(part);
        EXPECT_EQ(held.pixels.constBits(),
                  all.pixels.constScanLine(part.top - whole.top) + (part.left - whole.left) * 4)
            << "the part is read where the kept output lies";
    } // only the part holds the kept output now
    const QImage want = blur(f, Bitmap::fromImage(input->image()), 1.5f)->render(part).pixels;
    kept->setValue(fx::GaussianBlurStandardDeviation, 2.5f);
    input->image().fill(grey(255));
    const ImageTile white = kept->render(whole);
    EXPECT_EQ(white.pixelAt(12, 10), grey(255)) << "far from the border a white picture stays";
    EXPECT_EQ(held.pixels, want);
}

// Pictures with runs of equal rows or columns, where the blurs filter a repeated line once: the
// bytes must be those of the full path. The reference is the same picture with its last two
// columns and rows replaced by markers whose alpha differs from row to row and from column to
// column, so that none of its lines repeats another; the filters run left to right and top to
// bottom, so the markers leave the output away from them as the picture's own. The two are
// compared there, over the whole output and over a part that starts inside the picture.
TEST(EffectsBlur, RepeatedLinesGiveTheBytesOfTheFullPath) {
    constexpr int w = 281, h = 213; // odd, so that the half grid's lines fall both ways
    struct Picture {
        const char* name;
        std::function<uint32_t(int, int)> pixel;
    };
    const Picture pictures[] = {
        // An opaque block in a translucent frame: runs of equal rows and of equal columns.
        {"framed block",
         [](int x, int y) {
             const bool inner = x >= 37 && x < 231 && y >= 29 && y < 171;
             return inner ? opaque(240, 200, 40) : straight(200, 30, 140, 220);
         }},
        // Opaque rows of changing colours (a video): equal alphas but no equal rows.
        {"coloured rows", [](int, int y) { return opaque(y % 256, (y * 7) % 256, 90); }},
        // Stripes four pixels wide each way: a shadow's lines (four rows or columns each)
        // repeat, single rows and columns do not.
        {"stripes",
         [](int x, int y) { return straight(60 + 45 * (x % 4) + 10 * (y % 4), 200, 100, 50); }},
        // Transparent above and below a band of varied pixels (a line of text).
        {"band of text",
         [](int x, int y) {
             const bool ink = y >= 81 && y < 125 && (x * 13 + y * 7) % 11 < 4;
             return ink ? straight(128 + (x % 128), 255, 255, 255) : 0u;
         }},
    };
    auto marked = [](const Picture& p) {
        return bitmapFrom(w, h, [&p](int x, int y) {
            if (x >= w - 2)
                return straight(20 + y, 0, 0, 0);
            if (y >= h - 2)
                return straight(20 + x % 230, 0, 0, 0);
            return p.pixel(x, y);
        });
    };
    struct Blur {
        QUuid id;
        float sigma;
        uint32_t border;
    };
    const Blur blurs[] = {{fx::GaussianBlur, 1.5f, fx::BorderSoft},
                          {fx::GaussianBlur, 3.5f, fx::BorderSoft},
                          {fx::GaussianBlur, 6, fx::BorderSoft},
                          {fx::GaussianBlur, 12, fx::BorderSoft},
                          {fx::GaussianBlur, 2, fx::BorderHard},
                          {fx::GaussianBlur, 9, fx::BorderHard},
                          {fx::Shadow, 1, 0},
                          {fx::Shadow, 2, 0},
                          {fx::Shadow, 6, 0},
                          {fx::Shadow, 12, 0}};
    const FactoryPtr f = Factory::create();
    auto blurred = [&f](const Blur& b, const BitmapPtr& input) {
        const EffectPtr e = effectOn(f, b.id, input);
        if (b.id == fx::Shadow) {
            e->setValue(fx::ShadowBlurStandardDeviation, b.sigma);
            e->setValue(fx::ShadowColor, Vector4{0.2f, 0.4f, 0.8f, 0.7f});
        } else {
            e->setValue(fx::GaussianBlurStandardDeviation, b.sigma);
            e->setValue(fx::GaussianBlurBorderMode, b.border);
        }
        return e;
    };
    for (const Picture& p : pictures) {
        const BitmapPtr plain = bitmapFrom(w, h, p.pixel), reference = marked(p);
        for (const Blur& b : blurs) {
            const RectL bounds = blurred(b, plain)->bounds();
            const int margin = int(6 * b.sigma) + 12;
            const RectL unmarked{bounds.left, bounds.top, w - 2 - margin, h - 2 - margin};
            // New effects for each region: a kept output would hand out a part of the whole.
            for (const RectL& region : {bounds, RectL{43, 17, w - 31, h - 5}}) {
                const ImageTile expected = blurred(b, reference)->render(region);
                EXPECT_TRUE(tilesNear(blurred(b, plain)->render(region), expected,
                                      region.intersected(unmarked), 0))
                    << p.name << ", sigma " << b.sigma << (b.id == fx::Shadow ? " shadow" : "")
                    << ", border " << b.border << ", region from " << region.left;
            }
        }
    }
}
