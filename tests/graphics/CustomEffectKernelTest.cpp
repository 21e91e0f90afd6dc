// The pixel programs of the custom effects on small images: identity settings, extremes and
// pixels worked out by hand or by a formula written here.
#include "graphics/URCEChromakey.h"
#include "graphics/URCECircular.h"
#include "graphics/URCEContrast.h"
#include "graphics/URCEDissolve.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEGenie.h"
#include "graphics/URCEGrayscale.h"
#include "graphics/URCEMagnify.h"
#include "graphics/URCEOpacity.h"
#include "graphics/URCEPixelate.h"
#include "graphics/URCERadialblur.h"
#include "graphics/URCERipple.h"
#include "graphics/URCESpinBlur.h"
#include "graphics/URCESwirl.h"
#include "graphics/URCustomEffects.h"
#include "graphics/URCustomShading.h"
#include "graphics/URSampleCascade.h"
#include "platform/render/Halving.h"
#include "tests/platform/render/EffectsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace effectstest;

namespace {

using Values = std::vector<std::pair<int, PropertyValue>>;

struct Probe {
    int x, y;
    uint32_t expected;
};

struct KernelCase {
    const char* what;
    QUuid id;
    BitmapPtr input;
    Values values;
    std::vector<Probe> probes;
    int tolerance = 1;
    BitmapPtr second = nullptr;
};

// A factory with the program's custom effects registered; null when they do not register.
FactoryPtr customEffectsFactory() {
    FactoryPtr f = Factory::create();
    QString tag;
    return RegisterCustomEffects(tag, true, CustomEffectRegistrations(f)) ? nullptr : f;
}

// Red, green / blue, white.
BitmapPtr quad() {
    return bitmapFrom(2, 2, [](int x, int y) {
        const uint32_t p[4] = {opaque(255, 0, 0), opaque(0, 255, 0), opaque(0, 0, 255), grey(255)};
        return p[y * 2 + x];
    });
}
BitmapPtr flat(int w, int h, uint32_t p) {
    return bitmapFrom(w, h, [p](int, int) { return p; });
}
// Red rising by 20 a pixel from 20: at continuous x (pixel centres at i + 0.5) the bilinear
// value is 20 (x - 0.5) + 20 between the first and last centre.
BitmapPtr ramp(int w) {
    return bitmapFrom(w, 1, [](int x, int) { return opaque(20 * x + 20, 0, 0); });
}
uint32_t rampAt(double x) {
    return opaque(int(std::lround(20 * (x - 0.5) + 20)), 0, 0);
}
// A 4 x 4 of distinct colours.
BitmapPtr tiles() {
    return bitmapFrom(4, 4,
                      [](int x, int y) { return opaque(60 * x, 60 * y, 200 - 30 * (x + y)); });
}

std::vector<KernelCase> cases() {
    const float pi = std::numbers::pi_v<float>;
    const uint32_t white = grey(255);
    std::vector<KernelCase> c = {
        // Opacity
        {"opacity 1", CLSID_CEOpacity, quad(), {}, {{0, 0, opaque(255, 0, 0)}, {1, 1, white}}},
        {"opacity 0", CLSID_CEOpacity, quad(), {{0, 0.0f}}, {{0, 0, 0}, {1, 1, 0}}},
        {"opacity quarter", CLSID_CEOpacity, quad(), {{0, 0.25f}}, {{1, 1, 0x40404040u}}},
        // Contrast: (c - 0.5) x (1 + contrast) + 0.5 + brightness
        {"contrast neutral", CLSID_CEContrast, flat(1, 1, grey(64)), {}, {{0, 0, grey(64)}}},
        {"contrast 1", CLSID_CEContrast, flat(1, 1, grey(64)), {{0, 1.0f}}, {{0, 0, grey(0)}}},
        {"contrast 2 (top of the range)",
         CLSID_CEContrast,
         flat(1, 1, grey(160)),
         {{0, 2.0f}},
         {{0, 0, grey(225)}}},
        {"contrast -0.25 (bottom of the range)",
         CLSID_CEContrast,
         flat(1, 1, grey(64)),
         {{0, -0.25f}},
         {{0, 0, grey(80)}}},
        {"contrast -1 flattens",
         CLSID_CEContrast,
         quad(),
         {{0, -1.0f}},
         {{0, 0, grey(128)}, {1, 1, grey(128)}}},
        {"brightness 1", CLSID_CEContrast, flat(1, 1, grey(0)), {{1, 1.0f}}, {{0, 0, white}}},
        {"brightness -0.5", CLSID_CEContrast, flat(1, 1, white), {{1, -0.5f}}, {{0, 0, grey(128)}}},
        {"brightness keeps alpha",
         CLSID_CEContrast,
         flat(1, 1, straight(128, 255, 0, 0)),
         {{1, 0.2f}},
         {{0, 0, 0x80801a1au}}},
        // Chroma-Key (0..255 scale)
        {"chroma-key initial values key all but black",
         CLSID_CEChromakey,
         quad(),
         {},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"chroma-key green",
         CLSID_CEChromakey,
         quad(),
         {{0, 10.0f}, {2, 255.0f}, {4, 0.0f}},
         {{0, 0, opaque(255, 0, 0)}, {1, 0, 0}, {1, 1, white}}},
        {"chroma-key near green",
         CLSID_CEChromakey,
         flat(1, 1, opaque(10, 250, 5)),
         {{0, 10.0f}, {2, 255.0f}, {4, 0.0f}},
         {{0, 0, 0}}},
        {"chroma-key inverted",
         CLSID_CEChromakey,
         quad(),
         {{0, 10.0f}, {2, 255.0f}, {4, 1.0f}},
         {{0, 0, 0}, {1, 0, opaque(0, 255, 0)}}},
        {"chroma-key tolerance 255",
         CLSID_CEChromakey,
         quad(),
         {{0, 255.0f}, {4, 0.0f}},
         {{0, 0, 0}, {1, 1, 0}}},
        // Pixelate on grey(16 x + 64 y)
        {"pixelate 2",
         CLSID_CEPixelate,
         bitmapFrom(4, 4, [](int x, int y) { return grey(16 * x + 64 * y); }),
         {{0, 2.0f}},
         {{0, 0, grey(40)}, {1, 1, grey(40)}, {2, 0, grey(72)}, {3, 3, grey(200)}}},
        {"pixelate 0",
         CLSID_CEPixelate,
         bitmapFrom(4, 4, [](int x, int y) { return grey(16 * x + 64 * y); }),
         {},
         {{1, 1, grey(80)}}},
        {"pixelate 3, partial last block",
         CLSID_CEPixelate,
         bitmapFrom(4, 4, [](int x, int y) { return grey(16 * x + 64 * y); }),
         {{0, 3.0f}},
         {{0, 0, grey(80)}, {3, 3, grey(240)}, {3, 0, grey(112)}}},
        {"pixelate inside MaxWidth x MaxHeight",
         CLSID_CEPixelate,
         bitmapFrom(4, 4, [](int x, int y) { return grey(16 * x + 64 * y); }),
         {{0, 2.0f}, {1, 2.0f}, {2, 2.0f}},
         {{0, 0, grey(40)}, {2, 0, grey(32)}}},
        // Magnify about (2, 0.5) on the ramp
        {"magnify twice",
         CLSID_CEMagnify,
         ramp(4),
         {{0, 0.5f}, {1, Vector2{2, 0.5f}}},
         {{0, 0, rampAt(1.25)}, {3, 0, rampAt(2.75)}}},
        {"magnify inside the lens only",
         CLSID_CEMagnify,
         ramp(4),
         {{0, 0.5f}, {1, Vector2{2, 0.5f}}, {2, 1.0f}},
         {{0, 0, rampAt(0.5)}, {1, 0, rampAt(1.75)}}},
        {"magnify unset", CLSID_CEMagnify, ramp(4), {}, {{1, 0, rampAt(1.5)}}},
        // Swirl of half a turn everywhere inside the inner radius: a point reflection
        {"swirl half turn",
         CLSID_CESwirl,
         tiles(),
         {{0, pi}, {1, Vector2{2, 2}}, {2, 100.0f}, {3, 100.0f}},
         {{0, 0, opaque(180, 180, 20)}, {3, 0, opaque(0, 180, 110)}, {1, 2, opaque(120, 60, 110)}},
         2},
        {"swirl without radius",
         CLSID_CESwirl,
         tiles(),
         {{0, pi}, {1, Vector2{2, 2}}},
         {{0, 0, opaque(0, 0, 200)}}},
        // Fisheye: d x (d / R) ^ size
        {"fisheye",
         CLSID_CEFisheyelens,
         ramp(8),
         {{0, 1.0f}, {1, Vector2{4, 0.5f}}, {2, 4.0f}},
         {{6, 0, rampAt(4 + 2.5 * (2.5 / 4))},
          {2, 0, rampAt(4 - 1.5 * (1.5 / 4))},
          {0, 0, rampAt(4 - 3.5 * (3.5 / 4))}}},
        {"fisheye strength 0",
         CLSID_CEFisheyelens,
         ramp(8),
         {{1, Vector2{4, 0.5f}}},
         {{6, 0, rampAt(6.5)}}},
        // Radial blur: the mean of the ramp over the first quarter of the way to the centre
        {"radial blur",
         CLSID_CERadialblur,
         ramp(9),
         {{0, 1.0f}, {1, Vector2{4.5f, 0.5f}}},
         {{8, 0, rampAt(8.0)}, {0, 0, rampAt(1.0)}, {4, 0, rampAt(4.5)}}},
        {"radial blur of a flat image",
         CLSID_CERadialblur,
         flat(6, 6, grey(100)),
         {{0, 1.0f}, {1, Vector2{3, 3}}},
         {{0, 0, grey(100)}, {5, 2, grey(100)}}},
        {"radial blur beyond the radius",
         CLSID_CERadialblur,
         ramp(9),
         {{0, 1.0f}, {1, Vector2{4.5f, 0.5f}}, {2, 2.0f}},
         {{8, 0, rampAt(8.5)}}},
        // Spin blur
        {"spin blur of a flat image",
         CLSID_CESpinBlur,
         flat(6, 6, grey(100)),
         {{0, pi}, {1, Vector2{3, 3}}, {3, 6.0f}, {4, 6.0f}},
         {{0, 0, grey(100)}, {5, 5, grey(100)}}},
        {"spin blur 0",
         CLSID_CESpinBlur,
         tiles(),
         {{1, Vector2{2, 2}}},
         {{3, 1, opaque(180, 60, 80)}}},
        // Grayscale (0.299, 0.587, 0.114)
        {"grayscale 0", CLSID_CEGrayscale, quad(), {{0, 0.0f}}, {{0, 0, opaque(255, 0, 0)}}},
        {"grayscale 1",
         CLSID_CEGrayscale,
         quad(),
         {},
         {{0, 0, grey(76)}, {1, 0, grey(150)}, {0, 1, grey(29)}}},
        {"grayscale half",
         CLSID_CEGrayscale,
         quad(),
         {{0, 0.5f}},
         {{0, 0, opaque(0xa6, 0x26, 0x26)}}},
        // Genie
        {"genie 0", CLSID_CEGenie, tiles(), {}, {{2, 1, opaque(120, 60, 110)}}},
        {"genie 1", CLSID_CEGenie, tiles(), {{0, 1.0f}}, {{2, 1, 0}, {2, 3, 0}}},
        {"genie half",
         CLSID_CEGenie,
         flat(4, 4, grey(255)),
         {{0, 0.5f}, {1, 0.5f}},
         {{1, 0, 0}, {1, 1, 0}, {0, 3, 0}, {1, 3, grey(255)}}},
        // Circular on an 8 x 8 white image
        {"circle",
         CLSID_CECircular,
         flat(8, 8, white),
         {{2, Vector2{4, 4}}, {3, 2.0f}},
         {{4, 4, white}, {0, 0, 0}, {6, 4, 0}}},
        {"circle inverted",
         CLSID_CECircular,
         flat(8, 8, white),
         {{2, Vector2{4, 4}}, {3, 2.0f}, {5, 1.0f}},
         {{4, 4, 0}, {0, 0, white}}},
        {"rectangle",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 1.0f}, {6, Vector4{2, 2, 6, 6}}},
         {{1, 1, 0}, {2, 2, white}, {5, 5, white}, {6, 5, 0}}},
        {"wipe, right edge moving",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 2.0f}, {6, Vector4{0, 0, 4, 8}}},
         {{3, 0, white}, {3, 5, white}, {4, 0, 0}}},
        {"wipe, left edge moving",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 3.0f}, {6, Vector4{4, 0, 8, 8}}},
         {{3, 0, 0}, {4, 7, white}}},
        {"wipe, bottom edge moving",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 4.0f}, {6, Vector4{0, 0, 8, 3}}},
         {{0, 2, white}, {0, 3, 0}}},
        // The band lies beyond the moving edge (x = 4), on the hidden side: at pixel centre
        // x + 0.5 it is 1 - (x + 0.5 - 4) / 2 of the way from the far side to the edge.
        {"alpha gradient border",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 2.0f}, {6, Vector4{0, 0, 4, 8}}, {4, 2.0f}},
         {{3, 0, white}, {4, 0, 0xbfbfbfbfu}, {5, 0, 0x40404040u}, {6, 0, 0}}},
        {"solid border",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 2.0f}, {6, Vector4{0, 0, 4, 8}}, {4, 2.0f}, {7, 1.0f}},
         {{3, 0, white}, {4, 0, opaque(255, 0, 0)}, {5, 0, opaque(255, 0, 0)}, {6, 0, 0}}},
        {"colour gradient border",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 2.0f}, {6, Vector4{0, 0, 4, 8}}, {4, 2.0f}, {7, 2.0f}, {8, 0.0f}, {10, 1.0f}},
         {{5, 0, 0xff4040ffu}, {4, 0, 0xffbfbfffu}}},
        // Inverted, the band lies outside the hidden circle of radius 2, on the visible side.
        {"inverted circle, solid border",
         CLSID_CECircular,
         flat(8, 8, white),
         {{2, Vector2{4, 4}}, {3, 2.0f}, {4, 2.0f}, {5, 1.0f}, {7, 1.0f}},
         {{4, 4, 0}, {6, 4, opaque(255, 0, 0)}, {7, 7, white}}},
        {"border never wider than the shape",
         CLSID_CECircular,
         flat(8, 8, white),
         {{0, 2.0f}, {6, Vector4{0, 0, 1, 8}}, {4, 4.0f}, {7, 1.0f}},
         {{0, 0, white}, {1, 0, opaque(255, 0, 0)}, {2, 0, 0}}},
        {"reflection band",
         CLSID_CECircular,
         flat(1, 10, white),
         {{0, 6.0f}, {4, 4.0f}, {8, 0.5f}, {9, 10.0f}},
         {{0, 9, 0x70707070u}, {0, 6, 0x10101010u}, {0, 5, 0}}},
        {"unknown type", CLSID_CECircular, flat(2, 2, white), {{0, 9.0f}}, {{1, 1, white}}},
        // Ripple: frequency 0, phase pi / 2 and spread 1 give a shift of amplitude / 10 x (1 - u)
        {"ripple without amplitude",
         CLSID_CERipple,
         tiles(),
         {{2, 0.0f}, {4, 1.0f}, {5, 1.0f}},
         {{2, 2, opaque(120, 120, 80)}}},
        {"ripple far away",
         CLSID_CERipple,
         tiles(),
         {{4, 1000.0f}, {5, 1000.0f}},
         {{1, 3, opaque(60, 180, 80)}}},
        {"ripple known shift",
         CLSID_CERipple,
         ramp(8),
         {{0, 0.0f}, {1, pi / 2}, {2, 10.0f}, {3, 1.0f}, {4, 0.5f}, {5, 0.5f}},
         {{4, 0, rampAt(4.5 - (1 - 4.0 / 192))}}},
    };
    // Dissolve: the threshold against a fixed noise of reds 0, 64, 128, 255.
    const BitmapPtr noise =
        bitmapFrom(4, 1, [](int x, int) { return opaque(std::min(64 * x, 255), 0, 0); });
    for (const auto& [threshold, visible] :
         std::vector<std::pair<float, int>>{{0, 0}, {0.3f, 2}, {0.6f, 3}, {1, 4}}) {
        KernelCase k{"dissolve", CLSID_CEDissolve, flat(4, 1, white), {{0, threshold}}, {}, 0,
                     noise};
        for (int x = 0; x < 4; ++x)
            k.probes.push_back({x, 0, x < visible ? white : 0});
        c.push_back(k);
    }
    return c;
}

} // namespace

TEST(CustomEffectKernels, CaseTable) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    for (const KernelCase& c : cases()) {
        const EffectPtr e = effectOn(f, c.id, c.input);
        ASSERT_TRUE(e) << c.what;
        if (c.second)
            e->setInput(1, c.second);
        for (const auto& [index, value] : c.values)
            ASSERT_TRUE(e->setValue(index, value)) << c.what << " property " << index;
        const ImageTile out = e->render(c.input->bounds());
        for (const Probe& p : c.probes) {
            const uint32_t got = out.pixelAt(p.x, p.y);
            EXPECT_TRUE(near(got, p.expected, c.tolerance))
                << c.what << " at (" << p.x << ", " << p.y << "): " << hex(got).toStdString()
                << ", expected " << hex(p.expected).toStdString();
        }
    }
}

TEST(CustomEffectKernels, WarpsDrawARegionAsTheWholeImageDoes) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    const BitmapPtr input = noiseBitmap(40, 30);
    struct Case {
        QUuid id;
        Values values;
    };
    const Case cases[] = {
        {CLSID_CESwirl, {{0, 3.0f}, {1, Vector2{20, 15}}, {2, 15.0f}, {4, 40.0f}, {5, 30.0f}}},
        {CLSID_CEPixelate, {{0, 7.0f}}},
        {CLSID_CESpinBlur, {{0, 2.0f}, {1, Vector2{20, 15}}}},
        {CLSID_CEGenie, {{0, 0.4f}, {1, 0.9f}}},
    };
    const RectL part{7, 5, 26, 19};
    for (const Case& c : cases) {
        const EffectPtr e = effectOn(f, c.id, input);
        for (const auto& [index, value] : c.values)
            e->setValue(index, value);
        EXPECT_TRUE(tilesNear(e->render(part), e->render(input->bounds()), part, 0));
    }
}

// Every mask the transitions make, at its ends: t = 1 shows the picture untouched and t = 0
// hides all of it, with or without a border of any type. The values are set as the circle,
// rectangle and wipe transitions set them for a picture of W x H.
TEST(CustomEffectKernels, CircularMasksAreFullyOpenAtTheEndAndClosedAtTheStart) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    constexpr float W = 9, H = 6;
    const BitmapPtr input = noiseBitmap(int(W), int(H));
    struct Mask {
        const char* what;
        std::function<Values(float t)> values;
    };
    auto circle = [&](Vector2 c, bool inv) {
        const float far = std::max({std::hypot(c.x, c.y), std::hypot(W - c.x, c.y),
                                    std::hypot(c.x, H - c.y), std::hypot(W - c.x, H - c.y)});
        return [=](float t) {
            return Values{{0, 0.0f}, {2, c}, {3, far * (inv ? 1 - t : t)}, {5, inv ? 1.0f : 0.0f}};
        };
    };
    auto rectangle = [&](Vector2 c, bool inv) {
        return [=](float t) {
            const float k = inv ? 1 - t : t;
            const float hx = std::max(std::abs(W - c.x), c.x) * k;
            const float hy = std::max(std::abs(H - c.y), c.y) * k;
            return Values{{0, 1.0f},
                          {2, c},
                          {6, Vector4{c.x - hx, c.y - hy, c.x + hx, c.y + hy}},
                          {5, inv ? 1.0f : 0.0f}};
        };
    };
    auto wipe = [](float type, std::function<Vector4(float t)> rect) {
        return [=](float t) { return Values{{0, type}, {6, rect(t)}, {5, 0.0f}}; };
    };
    const Vector2 middle{W / 2, H / 2}, upperRight{7, 1};
    const Mask masks[] = {
        {"circle open", circle(middle, false)},
        {"circle close", circle(middle, true)},
        {"circle open, upper right", circle(upperRight, false)},
        {"circle close, upper right", circle(upperRight, true)},
        {"rectangle open", rectangle(middle, false)},
        {"rectangle close", rectangle(middle, true)},
        {"rectangle open, upper right", rectangle(upperRight, false)},
        {"rectangle close, upper right", rectangle(upperRight, true)},
        {"wipe right", wipe(2,
                            [&](float t) {
                                return Vector4{0, 0, W * t, H};
                            })},
        {"wipe left", wipe(3,
                           [&](float t) {
                               return Vector4{W - W * t, 0, W, H};
                           })},
        {"wipe down", wipe(4,
                           [&](float t) {
                               return Vector4{0, 0, W, H * t};
                           })},
        {"wipe up", wipe(5,
                         [&](float t) {
                             return Vector4{0, H - H * t, W, H};
                         })},
    };
    const BitmapPtr empty = flat(int(W), int(H), 0);
    for (const Mask& m : masks)
        for (float border : {0.0f, 3.0f})
            for (float borderType : {0.0f, 1.0f, 2.0f})
                for (float t : {0.0f, 1.0f}) {
                    const EffectPtr e = effectOn(f, CLSID_CECircular, input);
                    Values values = m.values(t);
                    values.insert(values.end(),
                                  {{4, border}, {7, borderType}, {8, 0.0f}, {9, 1.0f}, {10, 0.0f}});
                    for (const auto& [index, value] : values)
                        ASSERT_TRUE(e->setValue(index, value));
                    const BitmapPtr& expected = t == 1 ? input : empty;
                    EXPECT_TRUE(tilesNear(e->render(input->bounds()),
                                          expected->render(input->bounds()), input->bounds(), 0))
                        << m.what << ", border " << border << " of type " << borderType
                        << ", t = " << t;
                }
}

namespace {

// The mean of bilinear samples of `src` (pixel centres at i + 0.5, transparent outside) at
// `points`, worked out in double precision, rounded to bytes.
uint32_t meanOfSamples(const ImageTile& src, const std::vector<std::array<double, 2>>& points) {
    std::array<double, 4> sum{};
    for (const auto& [x, y] : points) {
        const double fx = x - 0.5, fy = y - 0.5;
        const double x0 = std::floor(fx), y0 = std::floor(fy), tx = fx - x0, ty = fy - y0;
        const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
        for (int k = 0; k < 4; ++k) {
            const uint32_t p = src.pixelAt(int32_t(x0) + k % 2, int32_t(y0) + k / 2);
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += w[k] * channel(p, 8 * c);
        }
    }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= uint32_t(std::lround(sum[size_t(c)] / double(points.size()))) << (8 * c);
    return out;
}

// The samples a blur takes per pixel: one per pixel of the longest path in the picture
// (`longest` pixels), as a power of two from 2 to `most`.
int sampleCount(double longest, int most) {
    int n = 2;
    while (n < most && n < longest + 1)
        n *= 2;
    return n;
}

// How far the picture's corners lie from (cx, cy) at most, no farther than the radius when
// that is set.
double farthest(int w, int h, double cx, double cy, double radius = 0) {
    const double d = std::hypot(std::max(cx, w - cx), std::max(cy, h - cy));
    return radius > 0 ? std::min(d, radius) : d;
}

using Points = std::vector<std::array<double, 2>>;

// Spin blur on a W x H picture: n samples (one per pixel of the longest arc, 2 to 32) evenly
// over the arc of Size / 8 radians centred on the pixel, turned clockwise on screen, each
// limited to the image when asked.
Points spinSamples(double x, double y, double cx, double cy, double size, int w, int h,
                   bool limited = false, double radius = 0) {
    const double arc = size / 8, dx = x - cx, dy = y - cy;
    const int n = sampleCount(farthest(w, h, cx, cy, radius) * arc, 32);
    Points points;
    for (int k = 0; k < n; ++k) {
        const double a = -arc / 2 + arc * k / (n - 1);
        double px = cx + dx * std::cos(a) - dy * std::sin(a);
        double py = cy + dx * std::sin(a) + dy * std::cos(a);
        if (limited) {
            px = std::clamp(px, 0.5, w - 0.5);
            py = std::clamp(py, 0.5, h - 0.5);
        }
        points.push_back({px, py});
    }
    return points;
}

// Radial blur on a W x H picture: n samples (one per pixel of the longest way, 2 to 16) from
// the pixel towards the centre, at the fractions f^0 .. f^(n - 1) of its distance, the last
// being 1 - Size / 4.
Points radialSamples(double x, double y, double cx, double cy, double size, int w, int h,
                     double radius = 0) {
    const double reach = size / 4;
    const int n = sampleCount(farthest(w, h, cx, cy, radius) * reach, 16);
    Points points;
    for (int k = 0; k < n; ++k) {
        const double scale = std::pow(1 - reach, double(k) / (n - 1));
        points.push_back({cx + (x - cx) * scale, cy + (y - cy) * scale});
    }
    return points;
}

// A picture whose channels rise evenly across it: a bilinear sample of it, and so a mean of
// samples however they are taken from one another, is its value at the mean position.
BitmapPtr gradient(int w, int h) {
    return bitmapFrom(w, h, [w, h](int x, int y) {
        const double u = double(x) / (w - 1), v = double(y) / (h - 1);
        return opaque(int(std::lround(16 + 220 * u)), int(std::lround(16 + 220 * v)),
                      int(std::lround(30 + 100 * u + 100 * v)));
    });
}

// Whether every point lies `margin` pixels or more inside a W x H picture.
bool inside(const Points& points, int w, int h, double margin) {
    return std::all_of(points.begin(), points.end(), [&](const std::array<double, 2>& p) {
        return p[0] >= margin && p[0] <= w - margin && p[1] >= margin && p[1] <= h - margin;
    });
}

} // namespace

// The blurs' means on a gradient against their samples worked out directly (sines and powers per
// sample, double precision): the number of samples, their spacing (even turns; a constant ratio
// of distances towards the centre) and the arc centred on the pixel. Every pixel is checked
// whose samples lie inside the picture (all of them when limited to it); pixels beyond the
// radius keep their own. Pictures larger than the blurs' tiles, and arcs so long that each
// pass runs over the whole picture, as well; and a part of the picture renders as it does in
// the whole.
TEST(CustomEffectKernels, BlursOfAGradientAverageItAlongTheirPaths) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    struct Case {
        const char* what;
        QUuid id;
        int w, h;
        float size, cx, cy;
        bool limited = false;
        float radius = 0;
        // Each pass rounds to bytes, half of them up and half down.
        int tolerance = 1;
    };
    const Case cases[] = {
        {"radial 1", CLSID_CERadialblur, 48, 36, 1, 20.5f, 15.25f},
        // 16 samples by the ratio 0.5^(1/15): their mean lies 0.72 of the way, not 0.75
        {"radial 2", CLSID_CERadialblur, 48, 36, 2, 20.5f, 15.25f},
        {"radial 0.1 about a centre beyond a corner", CLSID_CERadialblur, 48, 36, 0.1f, -12.5f,
         -6.25f},
        {"radial 1 within a radius", CLSID_CERadialblur, 48, 36, 1, 20.5f, 15.25f, false, 12},
        {"spin 0.3", CLSID_CESpinBlur, 48, 36, 0.3f, 20.5f, 15.25f},
        {"spin 2", CLSID_CESpinBlur, 48, 36, 2, 20.5f, 15.25f},
        {"spin 6 within a radius", CLSID_CESpinBlur, 48, 36, 6, 20.5f, 15.25f, false, 14},
        {"spin 6, limited to the image", CLSID_CESpinBlur, 48, 36, 6, 30.5f, 20.25f, true, 0, 2},
        // as the transitions set them halfway, on several bands
        {"radial 0.05, several bands", CLSID_CERadialblur, 640, 300, 0.05f, 320, 150},
        {"spin 0.05, several bands, limited", CLSID_CESpinBlur, 640, 300, 0.05f, 320, 150, true},
        // arcs of up to 75 pixels
        {"spin 6, long arcs", CLSID_CESpinBlur, 160, 120, 6, 80.5f, 60.25f, false, 0, 2},
    };
    for (const Case& c : cases) {
        const BitmapPtr input = gradient(c.w, c.h);
        const ImageTile src = input->render(input->bounds());
        const EffectPtr e = effectOn(f, c.id, input);
        ASSERT_TRUE(e->setValue(0, c.size));
        ASSERT_TRUE(e->setValue(1, Vector2{c.cx, c.cy}));
        ASSERT_TRUE(e->setValue(2, c.radius));
        if (c.limited) {
            ASSERT_TRUE(e->setValue(3, float(c.w)));
            ASSERT_TRUE(e->setValue(4, float(c.h)));
        }
        const ImageTile out = e->render(input->bounds());
        int checked = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const uint32_t got = out.pixelAt(x, y);
                if (c.radius > 0 && std::hypot(px - c.cx, py - c.cy) > c.radius) {
                    ASSERT_EQ(got, src.pixelAt(x, y)) << c.what << " at " << x << ", " << y;
                    continue;
                }
                const Points points =
                    c.id == CLSID_CESpinBlur
                        ? spinSamples(px, py, c.cx, c.cy, c.size, c.w, c.h, c.limited, c.radius)
                        : radialSamples(px, py, c.cx, c.cy, c.size, c.w, c.h, c.radius);
                if (!c.limited && !inside(points, c.w, c.h, 2))
                    continue;
                ++checked;
                const uint32_t expected = meanOfSamples(src, points);
                ASSERT_TRUE(near(got, expected, c.tolerance))
                    << c.what << " at (" << x << ", " << y << "): " << hex(got).toStdString()
                    << ", expected " << hex(expected).toStdString();
            }
        EXPECT_GT(checked, c.w * c.h / 4) << c.what;
        const RectL part{c.w / 5, c.h / 3, c.w * 4 / 5, c.h * 3 / 4};
        EXPECT_TRUE(tilesNear(e->render(part), out, part, 0)) << c.what;
    }
}

// Each pass samples the one before bilinearly, which on a picture with detail is not quite the
// mean of the picture's own samples: on a picture without detail finer than a few pixels (a
// screen's content scaled, a photograph) the spin blur stays within a few levels of the samples
// taken one by one, out to the arcs capped at 32 samples. Along the edges, where arcs leave an
// unlimited picture, the passes carry its clear outside a little farther. Centres outside the
// picture and parts of it check that no pass leaves out what the next one reads.
TEST(CustomEffectKernels, LongSpinArcsStayCloseToTheirSamples) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    constexpr int W = 96, H = 72;
    const BitmapPtr input = bitmapFrom(W, H, [](int x, int y) {
        const double a = 200 + 55 * std::sin(x / 9.0 + y / 13.0);
        const double r = 0.5 + 0.45 * std::sin(x / 5.0) * std::cos(y / 7.0);
        const double b = 0.5 + 0.4 * std::sin((x + 2.0 * y) / 11.0);
        return straight(int(255 * r), int(255.0 * x / W), int(255 * b), int(a));
    });
    const ImageTile src = input->render(input->bounds());
    struct Case {
        const char* what;
        double size;
        bool limited;
        float radius;
        double cx = 40.5, cy = 33.25;
        RectL area = {0, 0, W, H};
    };
    const Case cases[] = {
        {"spin 1.5", 1.5, false, 0},
        {"spin 6, limited to the image", 6, true, 0},
        {"spin 2 within a radius of 30", 2, false, 30},
        // every pixel inside: none is left to a copy of the input
        {"spin 2 within a radius holding the picture", 2, false, 200},
        {"spin 3 about a centre left of the picture", 3, false, 0, -20.5, 30.75},
        {"spin 6 about a centre beyond a corner", 6, true, 0, 130.25, -25.5},
        {"spin 2 on a part of the picture", 2, false, 0, 40.5, 33.25, {60, 5, 90, 20}},
        {"spin 4 on a part across the centre's row", 4, false, 0, 40.5, 33.25, {3, 28, 30, 40}},
    };
    for (const Case& c : cases) {
        const EffectPtr e = effectOn(f, CLSID_CESpinBlur, input);
        e->setValue(0, float(c.size));
        e->setValue(1, Vector2{float(c.cx), float(c.cy)});
        e->setValue(2, c.radius);
        e->setValue(3, c.limited ? float(W) : 0.0f);
        e->setValue(4, c.limited ? float(H) : 0.0f);
        const ImageTile out = e->render(c.area);
        int worst = 0;
        double total = 0;
        for (int y = c.area.top; y < c.area.bottom; ++y)
            for (int x = c.area.left; x < c.area.right; ++x) {
                const bool beyond =
                    c.radius > 0 && std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy) > c.radius;
                const Points points =
                    spinSamples(x + 0.5, y + 0.5, c.cx, c.cy, c.size, W, H, c.limited, c.radius);
                const uint32_t expected = beyond ? src.pixelAt(x, y) : meanOfSamples(src, points);
                const uint32_t got = out.pixelAt(x, y);
                const bool nearEdge = !c.limited && !inside(points, W, H, 3);
                for (int shift = 0; shift < 32; shift += 8) {
                    const int d =
                        std::abs(int(channel(got, shift)) - int(channel(expected, shift)));
                    if (!nearEdge)
                        worst = std::max(worst, d);
                    total += d;
                }
            }
        EXPECT_LE(worst, 6) << c.what;
        EXPECT_LE(total / (4.0 * c.area.width() * c.area.height()), 1.25) << c.what;
    }
}

namespace {

// The spin blur over a W x H picture about (cx, cy), set up for a test.
EffectPtr spinOn(const FactoryPtr& f, const BitmapPtr& input, float size, float cx, float cy,
                 bool limited = false, float radius = 0) {
    EffectPtr e = effectOn(f, CLSID_CESpinBlur, input);
    e->setValue(0, size);
    e->setValue(1, Vector2{cx, cy});
    e->setValue(2, radius);
    const RectL b = input->bounds();
    e->setValue(3, limited ? float(b.width()) : 0.0f);
    e->setValue(4, limited ? float(b.height()) : 0.0f);
    return e;
}

} // namespace

// Where arcs are long (a picture of 512 x 512 pixels or more whose longest arc passes 36
// pixels), the spin blur takes its samples from the picture halved in both directions, handing
// over from full resolution between arcs of 8 and 12 pixels. On a picture without detail finer
// than the half grid holds,
// the pixels stay within a few levels of the samples taken one by one at full resolution
// inside, across and beyond the hand-over (5 here, where full resolution throughout keeps
// within 2): no seam, and the half grid's picture lies where the full one does. A flat picture
// stays exactly flat. Parts of the picture at odd positions, and renders on several threads at
// once, give the bytes of the whole.
TEST(CustomEffectKernels, LongSpinArcsRunOnTheHalvedPictureWithoutASeam) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    constexpr int W = 640, H = 480;
    const BitmapPtr input = bitmapFrom(W, H, [](int x, int y) {
        const double a = 200 + 55 * std::sin(x / 13.0 + y / 17.0);
        const double r = 0.5 + 0.45 * std::sin(x / 10.0) * std::cos(y / 12.0);
        const double b = 0.5 + 0.4 * std::sin((x + 2.0 * y) / 15.0);
        return straight(int(255 * r), int(255.0 * x / W), int(255 * b), int(a));
    });
    const ImageTile src = input->render(input->bounds());
    struct Case {
        const char* what;
        float size, cx, cy;
        bool limited = false;
        float radius = 0;
    };
    // Size 2: arcs of 0.25 radians, full resolution within 32 pixels of the centre, halved
    // beyond 48; the longest arc 150 pixels. The image effect's default Size, about a centre
    // beyond a corner: arcs of 14 to 45 pixels, all on the half grid.
    const Case cases[] = {
        {"spin 2", 2, 300.5f, 220.25f},
        {"spin 2, limited to the image", 2, 300.5f, 220.25f, true},
        {"spin 2 within a radius in the halved part", 2, 300.5f, 220.25f, false, 240},
        {"spin 6 about a centre beyond a corner, limited", 6, 680.25f, -60.5f, true},
        {"spin 0.314 about a centre beyond a corner", 0.314f, -300.25f, -200.5f},
    };
    for (const Case& c : cases) {
        const EffectPtr e = spinOn(f, input, c.size, c.cx, c.cy, c.limited, c.radius);
        const ImageTile out = e->render(input->bounds());
        const double arc = c.size / 8.0;
        std::array<int, 3> checked{}; // inside, across and beyond the hand-over
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double d = std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy);
                const uint32_t got = out.pixelAt(x, y);
                if (c.radius > 0 && d > c.radius) {
                    ASSERT_EQ(got, src.pixelAt(x, y)) << c.what << " at " << x << ", " << y;
                    continue;
                }
                // On the half grid, every other pixel of every other row is enough.
                const int part = d * arc < 8 ? 0 : d * arc < 12 ? 1 : 2;
                if (part == 2 && (x % 2 != 0 || y % 2 != 0))
                    continue;
                const Points points =
                    spinSamples(x + 0.5, y + 0.5, c.cx, c.cy, c.size, W, H, c.limited, c.radius);
                if (!c.limited && !inside(points, W, H, 3))
                    continue;
                const uint32_t expected = meanOfSamples(src, points);
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(
                        worst, std::abs(int(channel(got, shift)) - int(channel(expected, shift))));
                ++checked[size_t(part)];
            }
        EXPECT_LE(worst, 5) << c.what;
        if (c.cy > 0) {
            for (const int n : checked)
                EXPECT_GT(n, 500) << c.what;
        }
        for (const RectL part : {RectL{33, 17, 301, 199}, RectL{401, 3, 637, 157},
                                 RectL{281, 201, 323, 241}, RectL{-7, 469, 5, 491}})
            EXPECT_TRUE(tilesNear(e->render(part), out, part.intersected(out.region), 0))
                << c.what << " on " << part.left << ", " << part.top;
    }

    const BitmapPtr flatInput = flat(W, H, straight(180, 40, 200, 90));
    const ImageTile flatOut =
        spinOn(f, flatInput, 2, 300.5f, 220.25f, true)->render(flatInput->bounds());
    EXPECT_TRUE(tilesNear(flatOut, flatInput->render(flatInput->bounds()), flatInput->bounds(), 0));

    const RectL region{-3, -5, W + 3, H + 2};
    const ImageTile alone = spinOn(f, input, 2, 300.5f, 220.25f)->render(region);
    std::vector<EffectPtr> effects;
    for (int i = 0; i < 3; ++i)
        effects.push_back(spinOn(f, input, 2, 300.5f, 220.25f));
    for (const ImageTile& tile : renderedTogether(effects, region))
        EXPECT_TRUE(tilesNear(tile, alone, region, 0));
}

// The spin blur's cascade gives the same bytes in vectors of every width as one sample at a time,
// where the plain code weighs each sample alone: about a centre inside, with arcs on the full
// and the half grid, limited to the image, and about a centre beyond a corner, where the samples
// leave the picture.
TEST(CustomEffectKernels, SpinBlurGivesTheSameBytesInVectorsOfEveryWidth) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    const BitmapPtr input = noiseBitmap(160, 120);
    struct Case {
        const char* what;
        float size, cx, cy;
        bool limited;
    };
    const Case cases[] = {
        {"spin 2, limited", 2, 70.5f, 50.25f, true},
        {"spin 6 about a centre beyond a corner", 6, 170.25f, -20.5f, false},
    };
    for (const Case& c : cases) {
        std::vector<ImageTile> outs;
        for (const SampleVectors vectors : rendertest::sampleVectorWidths()) {
            const rendertest::SampleVectorsScope scope(vectors);
            outs.push_back(
                spinOn(f, input, c.size, c.cx, c.cy, c.limited)->render(input->bounds()));
            EXPECT_TRUE(tilesNear(outs.back(), outs.front(), input->bounds(), 0))
                << c.what << ", " << rendertest::vectorsName(vectors);
        }
    }
}

// A picture of rings about the centre is the same turned: the spin blur leaves each ring where
// it is, with what it holds. A ring whose brightness falls off evenly to nothing a pixel to
// either side of its radius holds 255 levels times a pixel along any radius; the blur keeps
// that within full resolution, across the hand-over and on the half grid, and the ring's middle
// within full resolution. The half grid keeps a ring's middle to a third of a pixel (halving
// puts what a 2 x 2 block holds at the block's middle) and softens it, which the hand-over
// brings in gradually.
TEST(CustomEffectKernels, SpinBlurKeepsRingsWhereTheyAre) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    constexpr int W = 640, H = 480;
    constexpr double cx = 320.5, cy = 240.5;
    // Size 2: full resolution within 32 pixels, the hand-over up to 48.
    const double radii[] = {20.3, 37.6, 80.2, 110.2};
    const BitmapPtr input = bitmapFrom(W, H, [&](int x, int y) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        double v = 0;
        for (const double r : radii)
            v += std::max(0.0, 1 - std::abs(d - r));
        return grey(int(std::lround(255 * v)));
    });
    const ImageTile out = spinOn(f, input, 2, float(cx), float(cy))->render(input->bounds());
    std::vector<double> spreads;
    for (const double r : radii) {
        // Along the row through the centre, to the right: the levels around the ring, their
        // middle and their spread about it (a variance, in pixels squared).
        double held = 0, moment = 0, spread = 0;
        const int from = int(cx + r) - 6, to = int(cx + r) + 6;
        for (int x = from; x <= to; ++x) {
            const int level = channel(out.pixelAt(x, int(cy)), 8);
            held += level;
            moment += level * (x + 0.5 - cx);
        }
        for (int x = from; x <= to; ++x)
            spread +=
                channel(out.pixelAt(x, int(cy)), 8) * std::pow(x + 0.5 - cx - moment / held, 2);
        EXPECT_NEAR(held, 255, 255 * 0.03) << r;
        EXPECT_NEAR(moment / held, r, r < 32 ? 0.05 : 0.35) << r;
        spreads.push_back(spread / held);
    }
    // The ring sampled as it is spreads by 1/6 of a pixel squared; the passes' bilinear samples
    // add a little at full resolution, and more on the half grid with the halving and the
    // doubling (about 3 in all). Across the hand-over the spread moves between the two.
    EXPECT_LT(spreads[0], 1);
    for (const size_t far : {2, 3})
        EXPECT_LT(spreads[far], 3.5);
    const double width = spreads[2] - spreads[0];
    EXPECT_GT(spreads[1], spreads[0] + width / 4);
    EXPECT_LT(spreads[1], spreads[2] - width / 4);
}

// The spin blur's bytes against its cascade of passes worked out directly, one pixel and one
// sample at a time: each pass over a generous frame of its own, every sample's position from its
// map as the passes place them, its bilinear weights and its rounding. Whatever order the passes
// run in, over whatever tiles or bands, the bytes must stay these.
namespace {

// Positions along a row step from the last column before them that is a multiple of this.
constexpr int kRun = 128;

// A picture over a region, transparent beyond it.
struct PassPicture {
    RectL region;
    std::vector<uint32_t> pixels;

    explicit PassPicture(const RectL& r)
        : region(r), pixels(size_t(r.width()) * size_t(r.height())) {}

    uint32_t at(int64_t x, int64_t y) const {
        if (x < region.left || x >= region.right || y < region.top || y >= region.bottom)
            return 0;
        return pixels[size_t((y - region.top) * region.width() + (x - region.left))];
    }
    uint32_t& operator()(int64_t x, int64_t y) {
        return pixels[size_t((y - region.top) * region.width() + (x - region.left))];
    }
};

PassPicture passPictureOf(const ImageTile& tile) {
    PassPicture p(tile.region);
    for (int32_t y = tile.region.top; y < tile.region.bottom; ++y)
        for (int32_t x = tile.region.left; x < tile.region.right; ++x)
            p(x, y) = tile.pixelAt(x, y);
    return p;
}

// `v` pixels in 1/2^24 pixel.
int64_t fine(double v) {
    constexpr double kFar = double(int64_t(1) << 52);
    return int64_t(std::clamp(v * double(1 << 24), -kFar, kFar));
}

// The position in 1/256 pixel, moved by half a pixel, of the sample at `map` of pixel (x, y)'s
// centre, across or `down`: stepped in 1/2^24 pixel from the start of its run, rounded down.
int64_t positionOf(const Matrix3x2& map, bool down, int64_t x, int64_t y) {
    const int64_t into = ((x % kRun) + kRun) % kRun;
    const double along = down ? map.m12 : map.m11, by = down ? map.m22 : map.m21;
    const double offset = down ? map.dy : map.dx;
    const int64_t step = fine(along);
    const int64_t start =
        fine((double(x - into) + 0.5) * along + (double(y) + 0.5) * by + offset - 0.5);
    return (start + (int64_t(1) << 15) + into * step) >> 16;
}

// Each channel's bilinear mix of the four pixels about (fx, fy) (1/256 pixel).
uint32_t bilinearAt(const PassPicture& p, int64_t fx, int64_t fy) {
    const int64_t x = fx >> 8, y = fy >> 8;
    const uint32_t wx = uint32_t(fx & 255), wy = uint32_t(fy & 255);
    const uint32_t p00 = p.at(x, y), p10 = p.at(x + 1, y), p01 = p.at(x, y + 1),
                   p11 = p.at(x + 1, y + 1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](uint32_t v) { return (v >> shift) & 255; };
        const uint32_t top = c(p00) * (256 - wx) + c(p10) * wx;
        const uint32_t bottom = c(p01) * (256 - wx) + c(p11) * wx;
        out |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
    }
    return out;
}

uint32_t meanOf(uint32_t a, uint32_t b, bool up) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 255) + ((b >> shift) & 255) + (up ? 1 : 0)) >> 1) << shift;
    return out;
}

struct Spin {
    float size, cx, cy;
    bool limited = false;
    float radius = 0;
};

// The sample at `map` of pixel (x, y) of `p`, held to the image's pixel centres when `limits`
// (width, height) are set.
uint32_t sampleOf(const PassPicture& p, const Matrix3x2& map, int64_t x, int64_t y, float width,
                  float height) {
    int64_t fx = positionOf(map, false, x, y), fy = positionOf(map, true, x, y);
    if (width > 0 && height > 0) {
        const auto high = [](float side) {
            return int64_t(std::floor((std::max(side - 0.5f, 0.5f) - 0.5) * 256 + 0.5));
        };
        fx = std::clamp<int64_t>(fx, 0, high(width));
        fy = std::clamp<int64_t>(fy, 0, high(height));
    }
    return bilinearAt(p, fx, fy);
}

// The passes of a cascade of `input` (the first limited to `width` x `height` when both are
// set) worked out over `area`, each over `area` grown by `margin` pixels: as far as the passes
// after it carry a sample.
PassPicture cascadeOf(const PassPicture& input, const std::vector<shading::CascadePass>& passes,
                      float width, float height, const RectL& area, int margin) {
    PassPicture previous = input;
    for (size_t k = 0; k < passes.size(); ++k) {
        PassPicture next(area.inflated(margin));
        const shading::CascadePass& pass = passes[k];
        const float w = k == 0 ? width : 0, h = k == 0 ? height : 0;
        for (int64_t y = next.region.top; y < next.region.bottom; ++y)
            for (int64_t x = next.region.left; x < next.region.right; ++x) {
                const uint32_t first =
                    pass.first ? sampleOf(previous, *pass.first, x, y, w, h) : previous.at(x, y);
                next(x, y) = meanOf(sampleOf(previous, pass.second, x, y, w, h), first, k % 2 == 0);
            }
        previous = std::move(next);
    }
    return previous;
}

ImageTile tileOf(const PassPicture& p) {
    ImageTile tile{
        QImage(int(p.region.width()), int(p.region.height()), QImage::Format_ARGB32_Premultiplied),
        p.region};
    for (int32_t y = p.region.top; y < p.region.bottom; ++y)
        std::copy_n(p.pixels.begin() + (y - p.region.top) * p.region.width(), p.region.width(),
                    tile.mutableRow(y));
    return tile;
}

// Each channel of `a` weighed 256 - w and of `b` w (0..256), rounded.
uint32_t mixOf(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 255) * (256 - w) + ((b >> shift) & 255) * w + 128) >> 8) << shift;
    return out;
}

// The spin blur of `input` worked out pass by pass. Where the picture holds 512 x 512 pixels or
// more and its longest arc passes 36 pixels, its samples run on the picture halved (halve(),
// doubleUp()), handing over to the full resolution's from arcs of 12 pixels in to arcs of 8.
PassPicture referenceSpin(const PassPicture& input, const Spin& s) {
    const RectL& r = input.region;
    const float arc = std::clamp(s.size, 0.0f, 2 * std::numbers::pi_v<float>) / 8;
    const PointF centre{s.cx, s.cy};
    const float longest = shading::farthestFrom(r, centre, s.radius) * arc;
    const std::vector<shading::CascadePass> passes =
        shading::turnPasses(centre, arc, shading::cascadeSamples(longest + 1, 32));
    // The passes after the first turn by less than half the arc in all, and read a pixel each.
    const auto margin =
        int(std::ceil(shading::farthestFrom(r, centre, 0) * arc / 2)) + int(passes.size()) + 1;
    const float width = s.limited ? float(r.width()) : 0,
                height = s.limited ? float(r.height()) : 0;
    const auto beyond = [&](int64_t x, int64_t y) {
        return s.radius > 0 &&
               shading::length(float(x) + 0.5f - s.cx, float(y) + 0.5f - s.cy) > s.radius;
    };
    PassPicture out(r);
    if (longest <= 36 || r.area() < 512 * 512) {
        const PassPicture full = cascadeOf(input, passes, width, height, r, margin);
        for (int64_t y = r.top; y < r.bottom; ++y)
            for (int64_t x = r.left; x < r.right; ++x)
                out(x, y) = beyond(x, y) ? input.at(x, y) : full.at(x, y);
        return out;
    }
    ImageTile halfInput =
        tileOf(PassPicture({halfOf(int32_t(r.left)), halfOf(int32_t(r.top)),
                            halfOf(int32_t(r.right - 1)) + 1, halfOf(int32_t(r.bottom - 1)) + 1}));
    halve(tileOf(input), halfInput);
    const std::vector<shading::CascadePass> halfPasses = shading::turnPasses(
        {centre.x / 2, centre.y / 2}, arc, shading::cascadeSamples(longest / 2 + 1, 32));
    const PassPicture half = cascadeOf(passPictureOf(halfInput), halfPasses, width / 2, height / 2,
                                       halvedRegion(r), margin / 2 + 1);
    ImageTile doubled = tileOf(PassPicture(r));
    doubleUp(tileOf(half), doubled);
    const float inner = 8 / arc, outer = 12 / arc;
    const RectL near = r.intersected(shading::discArea(s.cx, s.cy, outer));
    const PassPicture full = cascadeOf(input, passes, width, height, near, margin);
    for (int64_t y = r.top; y < r.bottom; ++y)
        for (int64_t x = r.left; x < r.right; ++x) {
            const float share =
                (shading::length(float(x) + 0.5f - s.cx, float(y) + 0.5f - s.cy) - inner) /
                (outer - inner);
            const uint32_t halved = doubled.pixelAt(int32_t(x), int32_t(y));
            out(x, y) = share <= 0  ? full.at(x, y)
                        : share < 1 ? mixOf(full.at(x, y), halved, uint32_t(share * 256 + 0.5f))
                                    : halved;
        }
    return out;
}

} // namespace

// Arcs of a few samples, which run in bands (the transitions' Size, the image effect's default),
// and of 32, which run pass by pass over the whole picture (its largest Size); on pictures of
// 512 x 512 pixels or more, long arcs on the half grid as well; odd sizes across the runs of 128
// columns; centres inside, beyond a corner and off a side; limited to the image and within a
// radius; and parts of the picture at odd places.
TEST(CustomEffectKernels, SpinBlurGivesTheBytesOfItsPassesWorkedOutOneSampleAtATime) {
    const FactoryPtr f = customEffectsFactory();
    ASSERT_TRUE(f);
    struct Case {
        const char* what;
        int w, h;
        Spin spin;
        RectL part = {};
    };
    const Case cases[] = {
        {"a transition's spin", 320, 181, {0.05f, 160, 90.5f, true}},
        {"the default Size, odd size", 131, 97, {0.314f, 65.5f, 48.25f}},
        {"Size 1.5 beyond a corner, limited", 259, 143, {1.5f, 270.25f, -20.5f, true}},
        {"the largest Size", 203, 151, {3.14f, 101.5f, 75.25f}},
        {"the largest Size off the left, limited", 171, 129, {3.14f, -30.5f, 60.75f, true}},
        {"Size 2 within a radius", 150, 110, {2, 70.5f, 50.25f, false, 45}},
        {"the largest Size, a part", 203, 151, {3.14f, 101.5f, 75.25f}, {37, 11, 190, 140}},
        // on the half grid where arcs are long
        {"the largest Size on the half grid", 611, 451, {3.14f, 300.5f, 220.25f, true}},
        {"Size 1 on the half grid", 611, 451, {1, 300.5f, 220.25f}},
        {"the largest Size on the half grid, a part",
         611,
         451,
         {3.14f, 300.5f, 220.25f, true},
         {33, 17, 301, 199}},
        {"the default Size on the half grid about a centre beyond a corner",
         601,
         437,
         {0.314f, -300.25f, -200.5f}},
        {"the default Size, a part across a run",
         300,
         97,
         {0.314f, 140.5f, 48.25f},
         {101, 5, 261, 90}},
    };
    for (const Case& c : cases) {
        const BitmapPtr input = noiseBitmap(c.w, c.h);
        const RectL area = c.part.isEmpty() ? input->bounds() : c.part;
        const Spin& s = c.spin;
        const ImageTile out =
            spinOn(f, input, s.size, s.cx, s.cy, s.limited, s.radius)->render(area);
        const PassPicture expected =
            referenceSpin(passPictureOf(input->render(input->bounds())), c.spin);
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                if (out.pixelAt(x, y) != expected.at(x, y))
                    FAIL() << c.what << " at " << x << ", " << y << ": "
                           << hex(out.pixelAt(x, y)).toStdString() << ", expected "
                           << hex(expected.at(x, y)).toStdString();
    }
}
