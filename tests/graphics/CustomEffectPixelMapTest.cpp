// The custom effects that compute each pixel from its own place (Grayscale, the Circular masks,
// Genie's narrowed rows) work on eight pixels at once. They must give the very bytes of the
// formulas taken one pixel at a time in single precision, as written out here: std::lerp towards
// the luminance, the masks' distances and bands, the bilinear samples of TileReader::bilinear(),
// each packed by packPixel(). The warps (Swirl, Fisheyelens) must sample within a stated few
// levels of where their formulas, worked out exactly, place each pixel, on every position code
// the processor runs. The inputs hold every byte value, pixels whose colour exceeds their
// alpha among them, sharp edges, and rows whose length is no multiple of eight; parts of the
// picture start at odd places.
#include "graphics/URCECircular.h"
#include "graphics/URCEFisheyelens.h"
#include "graphics/URCEGenie.h"
#include "graphics/URCEGrayscale.h"
#include "graphics/URCESwirl.h"
#include "graphics/URCustomEffects.h"
#include "graphics/URCustomShading.h"
#include "platform/render/KernelMath.h"
#include "tests/platform/render/EffectsTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace effectstest;

namespace {

using Values = std::vector<std::pair<int, PropertyValue>>;
// The expected pixel at (x, y) of the output.
using Formula = std::function<uint32_t(int32_t x, int32_t y)>;

constexpr int kWidth = 45, kHeight = 23;

FactoryPtr pixelMapFactory() {
    FactoryPtr f = Factory::create();
    QString tag;
    return RegisterCustomEffects(tag, true, CustomEffectRegistrations(f)) ? nullptr : f;
}

// Any 32 bits a pixel: colours above their alpha too, which packing holds to the alpha.
BitmapPtr anyBits() {
    return bitmapFrom(kWidth, kHeight, [](int x, int y) {
        uint32_t v = uint32_t(x + 1) * 2654435761u ^ uint32_t(y + 7) * 40503u;
        v ^= v >> 15;
        v *= 0x2c1b3c6du;
        return v ^ (v >> 12);
    });
}

// Renders `part` (and the whole picture) of the effect on `input` and checks every pixel
// against `expected`.
void expectFormula(const char* what, const QUuid& id, const BitmapPtr& input, const Values& values,
                   const Formula& expected) {
    const FactoryPtr f = pixelMapFactory();
    ASSERT_TRUE(f);
    const EffectPtr e = effectOn(f, id, input);
    for (const auto& [index, value] : values)
        ASSERT_TRUE(e->setValue(index, value)) << what;
    for (const RectL& part : {input->bounds(), RectL{3, 2, 38, 21}}) {
        const ImageTile out = e->render(part);
        for (int32_t y = part.top; y < part.bottom; ++y)
            for (int32_t x = part.left; x < part.right; ++x)
                ASSERT_EQ(hex(out.pixelAt(x, y)), hex(expected(x, y)))
                    << what << " at (" << x << ", " << y << ") of a part from (" << part.left
                    << ", " << part.top << ")";
    }
}

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// An amount that is not a number counts as 0.
uint32_t grayscale(const TileReader& in, float amount, int32_t x, int32_t y) {
    const PixelF p = in.at(x, y);
    const float t = std::isnan(amount) ? 0 : std::clamp(amount, 0.0f, 1.0f);
    const float l = luminance(p);
    return packPixel({std::lerp(p.r, l, t), std::lerp(p.g, l, t), std::lerp(p.b, l, t), p.a});
}

TEST(CustomEffectPixelMaps, GrayscaleMovesEachChannelTowardsTheLuminanceByLerp) {
    const BitmapPtr input = anyBits();
    const TileReader in(input->render(input->bounds()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float amount : {0.0f, 0.1f, 0.37f, 0.5f, 0.999f, 1.0f, -1.0f, 2.0f, nan})
        expectFormula(("grayscale " + std::to_string(amount)).c_str(), CLSID_CEGrayscale, input,
                      {{0, amount}},
                      [&](int32_t x, int32_t y) { return grayscale(in, amount, x, y); });
}

// The masks one pixel at a time: the signed distance inside the shape, the band along its edge
// and the anti-aliased edges.
struct CircularFormula {
    TCE_Circular_Buffer b{};

    float extent(int type) const {
        const TD2D_VECTOR_4F& r = b.Rectangle;
        switch (type) {
        case 0:
            return std::max(b.Radius, 0.0f);
        case 1:
            return std::max(std::min(r.z - r.x, r.w - r.y) / 2, 0.0f);
        case 2:
        case 3:
            return std::max(r.z - r.x, 0.0f);
        default:
            return std::max(r.w - r.y, 0.0f);
        }
    }

    float inside(int type, float x, float y) const {
        const TD2D_VECTOR_4F& r = b.Rectangle;
        switch (type) {
        case 0:
            return b.Radius - std::sqrt((x - b.Center.x) * (x - b.Center.x) +
                                        (y - b.Center.y) * (y - b.Center.y));
        case 1:
            return std::min({x - r.x, r.z - x, y - r.y, r.w - y});
        case 2:
            return r.z - x;
        case 3:
            return x - r.x;
        case 4:
            return r.w - y;
        default:
            return y - r.y;
        }
    }

    uint32_t operator()(const TileReader& in, int32_t px, int32_t py) const {
        const PixelF p = in.at(px, py);
        const float x = float(px) + 0.5f, y = float(py) + 0.5f;
        const int type = int(std::nearbyint(b.WType));
        if (type == 6) {
            if (!(b.BorderWidh > 0))
                return 0;
            return packPixel(
                p * std::clamp((y - (b.Green - b.BorderWidh)) / b.BorderWidh * b.Red, 0.0f, 1.0f));
        }
        const float e = extent(type);
        const float band = std::isfinite(b.BorderWidh) ? std::clamp(b.BorderWidh, 0.0f, e) : 0;
        const float d = e > 0 ? inside(type, x, y) : -std::numeric_limits<float>::infinity();
        const float a = b.Invert >= 0.5f ? -d : d + band;
        const float covered = std::clamp(a + 0.5f, 0.0f, 1.0f);
        if (!(band > 0))
            return packPixel(p * covered);
        const float u = std::clamp(a / band, 0.0f, 1.0f);
        const PixelF colored = PixelF{b.Red, b.Green, b.Blue, 1} * p.a;
        const int borderType = int(std::nearbyint(finiteOr(b.BorderType, 0)));
        const PixelF shaded = borderType == 0   ? p * u
                              : borderType == 1 ? colored
                                                : mix(colored, p, u);
        return packPixel(mix(shaded, p, std::clamp(a - band + 0.5f, 0.0f, 1.0f)) * covered);
    }
};

TEST(CustomEffectPixelMaps, CircularMasksMatchTheirFormulasPixelForPixel) {
    const BitmapPtr input = anyBits();
    const TileReader in(input->render(input->bounds()));
    struct Case {
        const char* what;
        float type, invert, border, borderType;
        TD2D_VECTOR_2F centre;
        float radius;
        TD2D_VECTOR_4F rectangle;
        float red = 1, green = 0, blue = 0;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TD2D_VECTOR_4F box{6.5f, 4.25f, 38, 19.75f};
    const Case cases[] = {
        {"circle", 0, 0, 0, 0, {22.3f, 11.6f}, 9.4f, {}},
        {"circle, alpha band", 0, 0, 4, 0, {22.3f, 11.6f}, 9.4f, {}},
        {"circle closing, colour band", 0, 1, 3.5f, 1, {20, 12}, 7, {}, 0.2f, 0.8f, 0.4f},
        {"circle, colour gradient band", 0, 0, 6, 2, {-3, 30}, 30, {}, 1, 1, 1},
        {"circle, band wider than it", 0, 0, 50, 2, {22, 11}, 5, {}},
        {"empty circle", 0, 0, 4, 0, {22, 11}, 0, {}},
        {"rectangle", 1, 0, 2.5f, 0, {22, 12}, 0, box},
        {"rectangle closing, colour band", 1, 1, 2, 1, {22, 12}, 0, box, 0, 0.5f, 1},
        {"wipe right", 2, 0, 10, 0, {}, 0, {0, 0, 27.3f, kHeight}},
        {"wipe left, colour gradient", 3, 0, 5, 2, {}, 0, {17.7f, 0, kWidth, kHeight}},
        {"wipe down", 4, 0, 3, 1, {}, 0, {0, 0, kWidth, 9.5f}},
        {"wipe up", 5, 0, 3, 0, {}, 0, {0, 13.2f, kWidth, kHeight}},
        {"reflection", 6, 0, 15, 0, {}, 0, {}, 0.6f, 20},
        {"reflection without a band", 6, 0, 0, 0, {}, 0, {}, 0.6f, 20},
        {"band not a number", 0, 0, nan, 1, {22, 11}, 8, {}},
        {"border type not a number", 0, 0, 4, nan, {22, 11}, 8, {}},
    };
    for (const Case& c : cases) {
        CircularFormula formula;
        TCE_Circular_Buffer& b = formula.b;
        b.WType = c.type;
        b.Invert = c.invert;
        b.BorderWidh = c.border;
        b.BorderType = c.borderType;
        b.Center = c.centre;
        b.Radius = c.radius;
        b.Rectangle = c.rectangle;
        b.Red = c.red, b.Green = c.green, b.Blue = c.blue;
        const auto [l, t, r, bottom] = c.rectangle;
        expectFormula(c.what, CLSID_CECircular, input,
                      {{0, c.type},
                       {2, Vector2{c.centre.x, c.centre.y}},
                       {3, c.radius},
                       {4, c.border},
                       {5, c.invert},
                       {6, Vector4{l, t, r, bottom}},
                       {7, c.borderType},
                       {8, c.red},
                       {9, c.green},
                       {10, c.blue}},
                      [&](int32_t x, int32_t y) { return formula(in, x, y); });
    }
}

// Genie one pixel at a time: rows below Progress x height, each narrowed towards the column at
// Position the lower it lies, sampled bilinearly.
uint32_t genie(const TileReader& in, const RectL& area, float progress, float position, int32_t x,
               int32_t y) {
    const float w = float(area.width()), h = float(area.height());
    const float v = (float(y) + 0.5f - float(area.top)) / h;
    if (progress >= 1 || v < progress)
        return 0;
    const float target = float(area.left) + std::clamp(position, 0.0f, 1.0f) * w;
    const float narrowing = 1 - progress * v * v * (3 - 2 * v);
    const float sourceX = (float(x) + 0.5f - target) / narrowing + target;
    if (sourceX < float(area.left) || sourceX >= float(area.right))
        return 0;
    return packPixel(in.bilinear(sourceX, float(area.top) + (v - progress) / (1 - progress) * h));
}

TEST(CustomEffectPixelMaps, GenieSamplesItsNarrowedRowsAsBilinearSamplesOneByOne) {
    const BitmapPtr input = anyBits();
    const TileReader in(input->render(input->bounds()));
    for (const float progress : {0.05f, 0.4f, 0.73f, 0.99f, 1.0f})
        for (const float position : {0.0f, 0.31f, 0.9f, 1.0f, 1.5f})
            expectFormula(
                ("genie " + std::to_string(progress) + " " + std::to_string(position)).c_str(),
                CLSID_CEGenie, input, {{0, progress}, {1, position}}, [&](int32_t x, int32_t y) {
                    return genie(in, input->bounds(), progress, position, x, y);
                });
}

// The bilinear sample at a position of a warp (pixel centres at i + 0.5), as the warps fix it
// to 1/256 pixel.
uint32_t warpSample(const TileReader& in, double x, double y) {
    PixelSum sum;
    in.addBilinearFixed(TileReader::toFixed(float(x) - 0.5f), TileReader::toFixed(float(y) - 0.5f),
                        sum);
    return sum.mean(kBilinearWeight);
}

// A picture of sharp edges and noise: one-pixel lines, a checkerboard of blocks and any bits
// between them, so that a sample a little off its place shows as much as it can.
BitmapPtr edgesAndNoise(int width, int height) {
    return bitmapFrom(width, height, [](int x, int y) {
        if (x % 7 == 0 || y % 5 == 0)
            return 0xffffffffu;
        if ((x / 3 + y / 3) % 2 == 0)
            return 0xff000000u;
        uint32_t v = uint32_t(x + 3) * 2654435761u ^ uint32_t(y + 1) * 40503u;
        v ^= v >> 13;
        return v * 0x2c1b3c6du;
    });
}

// Switches the warps to another position code for a scope: the codes for narrower instructions
// are what other processors run.
class PositionCodeScope {
public:
    explicit PositionCodeScope(shading::PositionCode code) : was_(shading::positionCode()) {
        shading::positionCode() = code;
    }
    ~PositionCodeScope() { shading::positionCode() = was_; }
    PositionCodeScope(const PositionCodeScope&) = delete;
    PositionCodeScope& operator=(const PositionCodeScope&) = delete;

private:
    shading::PositionCode was_;
};

// The position codes this processor runs: the widest it has and every narrower one.
std::vector<shading::PositionCode> positionCodes() {
    using shading::PositionCode;
    std::vector<PositionCode> codes;
    for (const PositionCode code : {PositionCode::Plain, PositionCode::Fused, PositionCode::Broad})
        if (code <= shading::positionCode())
            codes.push_back(code);
    return codes;
}

const char* codeName(shading::PositionCode code) {
    using shading::PositionCode;
    return code == PositionCode::Plain ? "plain" : code == PositionCode::Fused ? "fused" : "broad";
}

// Where the warps place each pixel's sample, worked out exactly (in double precision).
struct Swirl {
    float size;
    Vector2 centre;
    float outer, inner, width, height;

    // The twist fades from the inner radius to nothing at the outer one; the sample is held
    // inside the picture when its size is given.
    void place(double x, double y, double& sx, double& sy) const {
        const double dx = x - centre.x, dy = y - centre.y, d = std::hypot(dx, dy);
        sx = x, sy = y;
        if (!(d < outer))
            return;
        const double fade = d <= inner ? 1 : (outer - d) / (double(outer) - inner);
        const double angle = size * fade * fade;
        sx = centre.x + dx * std::cos(angle) - dy * std::sin(angle);
        sy = centre.y + dx * std::sin(angle) + dy * std::cos(angle);
        if (width > 0 && height > 0) {
            sx = std::clamp(sx, 0.5, width - 0.5);
            sy = std::clamp(sy, 0.5, height - 0.5);
        }
    }
    Values values() const {
        return {{0, size}, {1, centre}, {2, outer}, {3, inner}, {4, width}, {5, height}};
    }
};

struct Lens {
    float size;
    Vector2 centre;
    float outer, inner;

    // Each distance d from the centre becomes d (max(d, inner) / outer) ^ size.
    void place(double x, double y, double& sx, double& sy) const {
        const double dx = x - centre.x, dy = y - centre.y, d = std::hypot(dx, dy);
        sx = x, sy = y;
        if (!(d < outer && d > 0))
            return;
        const double f = std::pow(std::max(d, double(inner)) / outer, double(size));
        sx = centre.x + dx * f, sy = centre.y + dy * f;
    }
    Values values() const { return {{0, size}, {1, centre}, {2, outer}, {3, inner}}; }
};

// The warps work out their positions in single precision, sine, cosine and powers from short
// polynomials, with fused multiply-adds where the processor has them: within 1e-6 of the exact
// position per pixel of distance from the centre, far below the 1/256 pixel a sample is fixed
// to. A position may still fall on the other side of a 1/256 step in each direction; the step
// moves a bilinear sample by less than one level per direction between neighbours of any
// colours, so a pixel lies within two levels of the exact one in every channel and most are
// equal.
constexpr int kWarpLevels = 2;

// Renders `part` (and the whole picture) of the effect on `input` with every position code the
// processor runs and checks every channel against the sample at the exact position `place`
// gives: within kWarpLevels, and all but a few hundredths of the pixels equal. The fused code
// in sixteen lanes gives the very pixels of the fused code in eight.
template <class Warp>
void expectNearExact(const char* what, const QUuid& id, const BitmapPtr& input, const Warp& warp) {
    const FactoryPtr f = pixelMapFactory();
    ASSERT_TRUE(f);
    const TileReader in(input->render(input->bounds()));
    std::vector<std::vector<uint32_t>> fused; // of each part
    for (const shading::PositionCode code : positionCodes()) {
        const PositionCodeScope scope(code);
        const EffectPtr e = effectOn(f, id, input);
        for (const auto& [index, value] : warp.values())
            ASSERT_TRUE(e->setValue(index, value)) << what;
        const RectL& whole = input->bounds();
        const RectL odd{3, 2, whole.right - 7, whole.bottom - 2};
        for (const RectL& part : {whole, odd}) {
            const ImageTile out = e->render(part);
            std::vector<uint32_t> pixels;
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x)
                    pixels.push_back(out.pixelAt(x, y));
            if (code == shading::PositionCode::Fused)
                fused.push_back(pixels);
            if (code == shading::PositionCode::Broad) {
                EXPECT_EQ(pixels, fused.at(part == whole ? 0 : 1)) << what;
            }
            int differing = 0;
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x) {
                    double sx, sy;
                    warp.place(x + 0.5, y + 0.5, sx, sy);
                    const uint32_t got = out.pixelAt(x, y), want = warpSample(in, sx, sy);
                    differing += got != want;
                    for (int shift = 0; shift < 32; shift += 8)
                        ASSERT_LE(std::abs(int(got >> shift & 255) - int(want >> shift & 255)),
                                  kWarpLevels)
                            << what << ", " << codeName(code) << " at (" << x << ", " << y
                            << "): " << hex(got).toStdString() << " for "
                            << hex(want).toStdString();
                }
            EXPECT_LE(differing, part.width() * part.height() / 50)
                << what << ", " << codeName(code);
        }
    }
}

TEST(CustomEffectPixelMaps, WarpsSampleNearWhereTheirFormulasPlaceEachPixel) {
    const BitmapPtr small = anyBits(), large = edgesAndNoise(640, 360);
    for (const Swirl& c : {Swirl{2.4f, {22.5f, 11.5f}, 25.7f, 0, 0, 0},
                           Swirl{-6, {10.2f, 18.9f}, 30, 6.5f, kWidth, kHeight},
                           Swirl{24, {40, 3}, 60, 0, kWidth, kHeight}})
        expectNearExact("swirl", CLSID_CESwirl, small, c);
    // As a transition halfway, and as the image effect at its default and its largest size.
    for (const Swirl& c :
         {Swirl{1, {320, 180}, 640, 0, 640, 360}, Swirl{2.4f, {320, 180}, 367, 0, 0, 0},
          Swirl{24, {320, 180}, 367, 0, 0, 0}, Swirl{7, {100, 300}, 500, 80, 0, 0}})
        expectNearExact("large swirl", CLSID_CESwirl, large, c);
    for (const Lens& c : {Lens{0.5f, {22.5f, 11.5f}, 25.7f, 0}, Lens{1, {5.3f, 20.1f}, 40, 9.5f},
                          Lens{0.05f, {30, 9}, 14, 0}})
        expectNearExact("fisheye lens", CLSID_CEFisheyelens, small, c);
    for (const Lens& c : {Lens{0.05f, {320, 180}, 640, 0}, Lens{0.1f, {320, 180}, 367, 0},
                          Lens{1, {320, 180}, 367, 0}, Lens{0.7f, {500, 40}, 300, 120}})
        expectNearExact("large fisheye lens", CLSID_CEFisheyelens, large, c);
}

} // namespace
