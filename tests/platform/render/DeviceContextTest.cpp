#include "PixelTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

using namespace platform::render;
using namespace rendertest;

namespace {

constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kBlue = 0xff0000ff;
constexpr uint32_t kNone = 0;

BrushPtr red() {
    return SolidColorBrush::create({1, 0, 0, 1});
}

GradientStopsPtr blackToWhite() {
    return GradientStopCollection::create({{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}});
}

BitmapPtr solidBitmap(uint32_t w, uint32_t h, uint32_t argb, BitmapProperties props = {}) {
    std::vector<uint32_t> pixels(size_t(w) * h, argb);
    return Bitmap::create({w, h}, props, pixels.data(), int(w * 4));
}

struct DrawCase {
    const char* name;
    std::function<void(DeviceContext&)> draw;
    std::vector<Probe> probes;
    int tolerance = 0;
};

const std::vector<DrawCase>& drawCases() {
    static const std::vector<DrawCase> cases = {
        {"FillRectangle",
         [](DeviceContext& c) {
             c.fillRectangle({2, 2, 6, 6}, *red());
         },
         {{2, 2, kRed}, {5, 5, kRed}, {6, 6, kNone}, {1, 1, kNone}}},
        {"BrushOpacity",
         [](DeviceContext& c) {
             c.fillRectangle({0, 0, 16, 16}, *SolidColorBrush::create({1, 0, 0, 1}, 0.5f));
         },
         {{8, 8, 0x80800000}},
         1},
        {"DrawRectangleStrokesTheEdges",
         [](DeviceContext& c) {
             c.drawRectangle({4, 4, 12, 12}, *red(), 2);
         },
         {{3, 8, kRed}, {4, 8, kRed}, {8, 8, kNone}, {2, 8, kNone}}},
        {"RoundedRectangleCutsCorners",
         [](DeviceContext& c) {
             c.fillRoundedRectangle({{0, 0, 16, 16}, 5, 5}, *red());
         },
         {{0, 0, kNone}, {8, 8, kRed}, {8, 0, kRed}}},
        {"DrawRoundedRectangle",
         [](DeviceContext& c) {
             c.drawRoundedRectangle({{2, 2, 14, 14}, 3, 3}, *red(), 2);
         },
         {{8, 2, kRed}, {8, 8, kNone}}},
        {"FillEllipse",
         [](DeviceContext& c) {
             c.fillEllipse({{8, 8}, 4, 4}, *red());
         },
         {{8, 8, kRed}, {1, 1, kNone}, {14, 8, kNone}}},
        {"DrawEllipse",
         [](DeviceContext& c) {
             c.drawEllipse({{8, 8}, 6, 6}, *red(), 2);
         },
         {{8, 2, kRed}, {8, 8, kNone}}},
        {"DrawLine",
         [](DeviceContext& c) {
             c.drawLine({0, 8}, {16, 8}, *red(), 2);
         },
         {{5, 7, kRed}, {5, 8, kRed}, {5, 5, kNone}, {5, 10, kNone}}},
        {"FillGeometryTriangle",
         [](DeviceContext& c) {
             PathBuilder b;
             b.beginFigure({0, 0});
             b.addLine({16, 0});
             b.addLine({0, 16});
             b.endFigure(FigureEnd::Closed);
             c.fillGeometry(*b.close(), *red());
         },
         {{2, 2, kRed}, {13, 13, kNone}}},
        {"TranslatedFill",
         [](DeviceContext& c) {
             c.setTransform(Matrix3x2::translation(4, 4));
             c.fillRectangle({0, 0, 4, 4}, *red());
         },
         {{5, 5, kRed}, {1, 1, kNone}, {8, 8, kNone}}},
        {"RotatedFill",
         [](DeviceContext& c) {
             c.setTransform(Matrix3x2::rotation(90, {8, 8}));
             c.fillRectangle({8, 6, 16, 10}, *red()); // the band right of the centre goes below it
         },
         {{8, 12, kRed}, {12, 8, kNone}}},
        {"HighDpiScalesDips",
         [](DeviceContext& c) {
             c.setDpi(192, 192);
             c.fillRectangle({0, 0, 4, 4}, *red());
         },
         {{7, 7, kRed}, {8, 8, kNone}}},
        {"AxisAlignedClip",
         [](DeviceContext& c) {
             c.pushAxisAlignedClip({0, 0, 8, 16});
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.popAxisAlignedClip();
         },
         {{4, 4, kRed}, {7, 15, kRed}, {8, 4, kNone}}},
        {"ClearHonoursTheClipNotTheTransform",
         [](DeviceContext& c) {
             c.setTransform(Matrix3x2::scale(0.5f, 0.5f));
             c.pushAxisAlignedClip({0, 0, 16, 16}); // 8x8 pixels after the transform
             c.clear({0, 0, 1, 1});
             c.popAxisAlignedClip();
         },
         {{7, 7, kBlue}, {8, 8, kNone}}},
        {"LinearGradient",
         [](DeviceContext& c) {
             c.fillRectangle({0, 0, 16, 16},
                             *LinearGradientBrush::create({0, 0}, {16, 0}, blackToWhite()));
         },
         {{0, 0, 0xff040404}, {8, 8, 0xff808080}, {15, 0, 0xfff8f8f8}},
         12},
        {"RadialGradient",
         [](DeviceContext& c) {
             auto brush = RadialGradientBrush::create(
                 {8, 8}, {}, 8, 8,
                 GradientStopCollection::create({{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 1}}}));
             c.fillRectangle({0, 0, 16, 16}, *brush);
         },
         {{8, 8, 0xfff0f0f0}, {0, 8, 0xff000000}},
         16},
        {"GradientStopOpacity",
         [](DeviceContext& c) {
             auto stops = GradientStopCollection::create({{0, {1, 0, 0, 0}}, {1, {1, 0, 0, 0}}});
             c.fillRectangle({0, 0, 16, 16}, *LinearGradientBrush::create({0, 0}, {16, 0}, stops));
         },
         {{8, 8, kNone}}},
        {"BitmapBrushTiles",
         [](DeviceContext& c) {
             const uint32_t checker[4] = {kRed, kBlue, kBlue, kRed};
             auto tile = Bitmap::create({2, 2}, {}, checker, 8);
             c.fillRectangle({0, 0, 16, 16}, *BitmapBrush::create(tile));
         },
         {{0, 0, kRed}, {1, 0, kBlue}, {2, 2, kRed}, {3, 2, kBlue}}},
        {"BrushTransformMovesTheGradient",
         [](DeviceContext& c) {
             auto brush = LinearGradientBrush::create({0, 0}, {8, 0}, blackToWhite());
             brush->setTransform(Matrix3x2::translation(8, 0));
             c.fillRectangle({0, 0, 16, 16}, *brush);
         },
         {{4, 0, 0xff000000}, {15, 0, 0xffffffff}},
         24},
        {"DrawBitmapScaledNearest",
         [](DeviceContext& c) {
             c.drawBitmap(*solidBitmap(4, 4, kBlue), RectF{4, 4, 12, 12}, 1,
                          Interpolation::Nearest);
         },
         {{4, 4, kBlue}, {11, 11, kBlue}, {12, 12, kNone}, {3, 3, kNone}}},
        {"DrawBitmapOpacity",
         [](DeviceContext& c) { c.drawBitmap(*solidBitmap(16, 16, kBlue), {}, 0.5f); },
         {{8, 8, 0x80000080}},
         1},
        {"DrawBitmapHonoursItsDpi",
         [](DeviceContext& c) {
             c.drawBitmap(*solidBitmap(8, 8, kBlue, {AlphaMode::Premultiplied, 192, 192}));
         },
         {{3, 3, kBlue}, {5, 5, kNone}}},
        {"DrawImageAtOffset",
         [](DeviceContext& c) {
             c.drawImage(*solidBitmap(4, 4, kBlue), {10, 10});
         },
         {{10, 10, kBlue}, {13, 13, kBlue}, {9, 9, kNone}, {14, 14, kNone}}},
        // A quarter of opaque blue over opaque red: 64 of blue, 255 - 64 of the red, opaque.
        // Drawing at no opacity (or at one that is not a number) leaves the red.
        {"DrawImageWeighedByItsOpacity",
         [](DeviceContext& c) {
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.drawImage(*solidBitmap(4, 4, kBlue), {2, 2}, {}, Interpolation::Cubic, 0.25f);
             c.drawImage(*solidBitmap(4, 4, kBlue), {8, 8}, {}, Interpolation::Cubic, 0.0f);
             c.drawImage(*solidBitmap(4, 4, kBlue), {8, 2}, {}, Interpolation::Cubic,
                         std::numeric_limits<float>::quiet_NaN());
         },
         {{3, 3, 0xffbf0040}, {1, 1, 0xffff0000}, {9, 9, 0xffff0000}, {9, 3, 0xffff0000}},
         1},
        {"LayerWithGeometricMask",
         [](DeviceContext& c) {
             LayerParameters p;
             p.geometricMask = Geometry::rectangle({0, 0, 8, 16});
             p.maskAntialiasMode = AntialiasMode::Aliased;
             c.pushLayer(p);
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.popLayer();
         },
         {{4, 4, kRed}, {12, 4, kNone}}},
        {"LayerOpacityAndMaskTransform",
         [](DeviceContext& c) {
             LayerParameters p;
             p.geometricMask = Geometry::rectangle({0, 0, 8, 8});
             p.maskTransform = Matrix3x2::translation(8, 8);
             p.opacity = 0.5f;
             c.pushLayer(p);
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.popLayer();
         },
         {{12, 12, 0x80800000}, {4, 4, kNone}},
         1},
        {"NestedLayers",
         [](DeviceContext& c) {
             LayerParameters left;
             left.geometricMask = Geometry::rectangle({0, 0, 8, 16});
             LayerParameters top;
             top.geometricMask = Geometry::rectangle({0, 0, 16, 8});
             c.pushLayer(left);
             c.pushLayer(top);
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.popLayer();
             c.popLayer();
         },
         {{4, 4, kRed}, {12, 4, kNone}, {4, 12, kNone}}},
        {"DashedLine",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.dashStyle = DashStyle::Custom;
             c.drawLine({0, 8.5f}, {16, 8.5f}, *red(), 1, StrokeStyle::create(p, {2, 2}).get());
         },
         {{0, 8, kRed}, {1, 8, kRed}, {2, 8, kNone}, {3, 8, kNone}, {4, 8, kRed}}},
        {"DashOffsetShiftsThePattern",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.dashStyle = DashStyle::Custom;
             p.dashOffset = 2;
             c.drawLine({0, 8.5f}, {16, 8.5f}, *red(), 1, StrokeStyle::create(p, {2, 2}).get());
         },
         {{0, 8, kNone}, {2, 8, kRed}}},
        {"ZeroLengthDashWithSquareCapIsADot",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.dashStyle = DashStyle::Custom;
             p.dashCap = CapStyle::Square;
             c.drawLine({4, 8}, {16, 8}, *red(), 2, StrokeStyle::create(p, {0, 4}).get());
         },
         // dash lengths are in stroke widths: the next dot is 8 DIPs on
         {{4, 8, kRed}, {3, 8, kRed}, {6, 8, kNone}, {8, 8, kNone}, {12, 8, kRed}},
         2},
        {"TriangleEndCapOnceWithATranslucentBrush",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.endCap = CapStyle::Triangle;
             c.drawLine({4, 8}, {12, 8}, *SolidColorBrush::create({1, 0, 0, 1}, 0.5f), 4,
                        StrokeStyle::create(p).get());
         },
         {{3, 8, kNone},
          {11, 8, 0x80800000},
          {12, 8, 0x80800000},
          {12, 7, 0x80800000},
          {13, 6, kNone}},
         1},
        {"DifferentStartAndEndCaps",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.startCap = CapStyle::Square;
             c.drawLine({4, 8}, {12, 8}, *red(), 4, StrokeStyle::create(p).get());
         },
         {{2, 8, kRed}, {1, 8, kNone}, {12, 8, kNone}}},
        {"FixedStrokeKeepsItsPixelWidthUnderScale",
         [](DeviceContext& c) {
             StrokeStyleProperties p;
             p.transformType = StrokeTransformType::Fixed;
             c.setTransform(Matrix3x2::scale(4, 4));
             c.drawLine({0, 2}, {4, 2}, *red(), 2, StrokeStyle::create(p).get());
         },
         {{8, 7, kRed}, {8, 8, kRed}, {8, 5, kNone}, {8, 10, kNone}}},
        {"NormalStrokeScales",
         [](DeviceContext& c) {
             c.setTransform(Matrix3x2::scale(4, 4));
             c.drawLine({0, 2}, {4, 2}, *red(), 2);
         },
         {{8, 5, kRed}, {8, 10, kRed}, {8, 3, kNone}}},
        {"DrawImageScaledNearest",
         [](DeviceContext& c) {
             const uint32_t two[2] = {kRed, kBlue};
             c.setTransform(Matrix3x2::scale(4, 4));
             c.drawImage(*Bitmap::create({2, 1}, {}, two, 8), {}, {}, Interpolation::Nearest);
         },
         {{3, 3, kRed}, {4, 0, kBlue}, {7, 3, kBlue}, {8, 0, kNone}, {0, 4, kNone}}},
        {"AliasedMode",
         [](DeviceContext& c) {
             c.setAntialiasMode(AntialiasMode::Aliased);
             c.fillRectangle({0.6f, 0.6f, 4.4f, 4.4f}, *red());
         },
         {{1, 1, kRed}, {0, 0, kNone}}},
    };
    return cases;
}

class DrawCases : public testing::TestWithParam<size_t> {};

TEST_P(DrawCases, ProducesTheExpectedPixels) {
    const DrawCase& c = drawCases()[GetParam()];
    Canvas canvas;
    canvas.context->beginDraw();
    c.draw(*canvas.context);
    EXPECT_TRUE(canvas.context->endDraw());
    for (const Probe& p : c.probes) {
        const uint32_t got = pixel(*canvas.target, p.x, p.y);
        EXPECT_TRUE(near(got, p.expected, c.tolerance))
            << c.name << " at (" << p.x << "," << p.y << "): got " << hex(got).toStdString()
            << ", expected " << hex(p.expected).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Primitives, DrawCases, testing::Range<size_t>(0, drawCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(drawCases()[info.param].name);
                         });

// Dash lengths are stroke widths at every width and zoom, also for strokes no wider than a
// device pixel: dashes {8, 8} with an offset of 8 put the first dash at 8 widths and the
// second at 24, so a stroke w DIPs wide at zoom z shows them from 8 w z and from 24 w z.
TEST(DeviceContext, DashesAreMeasuredInStrokeWidthsEvenWhenThin) {
    struct Case {
        float width, zoom;
        StrokeTransformType type;
    } cases[] = {
        {0.5f, 1, StrokeTransformType::Normal},  {1, 0.5f, StrokeTransformType::Normal},
        {0.25f, 2, StrokeTransformType::Normal}, {2, 0.25f, StrokeTransformType::Normal},
        {1, 1, StrokeTransformType::Normal},     {3, 1, StrokeTransformType::Normal},
        {0.5f, 4, StrokeTransformType::Fixed}, // half a pixel at any zoom
    };
    for (const Case& c : cases) {
        Canvas canvas(256, 8);
        canvas.context->beginDraw();
        canvas.context->setTransform(Matrix3x2::scale(c.zoom, c.zoom));
        StrokeStyleProperties p;
        p.dashStyle = DashStyle::Custom;
        p.dashOffset = 8;
        p.transformType = c.type;
        const float y = 4 / c.zoom;
        canvas.context->drawLine({0, y}, {256 / c.zoom, y}, *red(), c.width,
                                 StrokeStyle::create(p, {8, 8}).get());
        ASSERT_TRUE(canvas.context->endDraw());
        const float unit = c.width * (c.type == StrokeTransformType::Fixed ? 1 : c.zoom);
        auto inked = [&](int x) {
            return (pixel(*canvas.target, x, 3) >> 24) + (pixel(*canvas.target, x, 4) >> 24) > 0;
        };
        std::vector<int> starts;
        for (int x = 0; x < 256; ++x)
            if (inked(x) && (x == 0 || !inked(x - 1)))
                starts.push_back(x);
        ASSERT_GE(starts.size(), 2u) << c.width << " at zoom " << c.zoom;
        EXPECT_NEAR(starts[0], 8 * unit, 1) << c.width << " at zoom " << c.zoom;
        EXPECT_NEAR(starts[1], 24 * unit, 1) << c.width << " at zoom " << c.zoom;
    }
}

// Dashing costs bounded work for any width and any path: a pattern finer than the bound on
// dashes allows draws what the solid stroke draws, a path with a point that is not finite, a
// width or transform that is not finite draws nothing, and a pattern that is not finite is
// refused. A dasher that took such strokes as given would join dashes without end.
TEST(DeviceContext, DashingTakesBoundedWorkForAnyWidthOrPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    StrokeStyleProperties dashed;
    dashed.dashStyle = DashStyle::Custom;
    for (const float d : {nan, inf, -1.f}) {
        EXPECT_EQ(StrokeStyle::create(dashed, {1, d}), nullptr) << d;
        EXPECT_EQ(StrokeStyle::create(dashed, {d, 1}), nullptr) << d;
    }
    QPainterPath line(QPointF(0, 4));
    line.lineTo(64, 4);
    QPainterPath broken = line;
    broken.setElementPositionAt(1, double(nan), 4);
    const auto draw = [](const QPainterPath& path, float width, const StrokeStyle* style,
                         const Matrix3x2& transform) {
        Canvas canvas(64, 8);
        canvas.context->beginDraw();
        canvas.context->setTransform(transform);
        canvas.context->drawGeometry(*Geometry::fromPath(path), *red(), width, style);
        EXPECT_TRUE(canvas.context->endDraw());
        return canvas.target->image();
    };
    const StrokeStylePtr solid = StrokeStyle::create({});
    struct Case {
        const char* name;
        QPainterPath path;
        float width;
        std::vector<float> dashes;
        Matrix3x2 transform;
        bool drawsSolid; // else nothing
    } cases[] = {
        {"a denormal width", line, 1e-45f, {2, 2}, {}, true},
        {"a width of a billionth", line, 1e-9f, {2, 2}, {}, true},
        {"dashes of 1e-30 widths", line, 3, {1e-30f, 1e-30f}, {}, true},
        {"dashes of 1e-30 widths, zoomed out",
         line,
         3,
         {1e-30f, 1e-30f},
         Matrix3x2::scale(0.5f, 1),
         true},
        {"the sketch's dash near the float limit", line, 1e-45f, {1e38f, 1e38f}, {}, true},
        {"a NaN point", broken, 3, {2, 2}, {}, false},
        {"a NaN width", line, nan, {2, 2}, {}, false},
        {"an infinite width", line, inf, {2, 2}, {}, false},
        {"a NaN transform", line, 3, {2, 2}, Matrix3x2::translation(nan, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StrokeStylePtr style = StrokeStyle::create(dashed, c.dashes);
        ASSERT_NE(style, nullptr);
        const QImage drawn = draw(c.path, c.width, style.get(), c.transform);
        QImage nothing(drawn.size(), drawn.format());
        nothing.fill(0);
        EXPECT_EQ(drawn, c.drawsSolid ? draw(c.path, c.width, solid.get(), c.transform) : nothing);
    }
    // What a solid stroke of 3 along the line draws is its whole length.
    EXPECT_EQ(qAlpha(draw(line, 3, solid.get(), {}).pixel(40, 3)), 255);
}

TEST(DeviceContext, AlphaIgnoringTargetClearsToOpaqueBlack) {
    Canvas canvas(4, 4, {AlphaMode::Ignore});
    canvas.context->beginDraw();
    canvas.context->clear({0, 0, 0, 0});
    EXPECT_TRUE(canvas.context->endDraw());
    EXPECT_EQ(pixel(*canvas.target, 2, 2), 0xff000000u);
}

TEST(DeviceContext, SetTargetTakesTheBitmapDpi) {
    Canvas canvas;
    auto hi = Bitmap::create({8, 8}, {AlphaMode::Premultiplied, 144, 144, BitmapOptions::Target});
    canvas.context->setTarget(hi);
    EXPECT_FLOAT_EQ(canvas.context->dpiX(), 144);
    EXPECT_FLOAT_EQ(canvas.context->pixelsPerDip(), 1.5f);
    EXPECT_NEAR(canvas.context->size().width, 8 / 1.5, 1e-4);
}

TEST(DeviceContext, PassesNestAroundAnotherTarget) {
    Canvas canvas;
    DeviceContext& c = *canvas.context;
    auto other =
        Bitmap::create({16, 16}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    c.beginDraw();
    c.setTransform(Matrix3x2::translation(2, 2));
    const BitmapPtr saved = c.target();
    const Matrix3x2 savedTransform = c.transform();
    EXPECT_TRUE(c.endDraw());
    c.setTarget(other);
    c.beginDraw();
    c.setTransform({});
    c.fillRectangle({0, 0, 4, 4}, *red());
    EXPECT_TRUE(c.endDraw());
    c.setTarget(saved);
    c.beginDraw();
    c.setTransform(savedTransform);
    c.drawBitmap(*other);
    EXPECT_TRUE(c.endDraw());
    EXPECT_EQ(pixel(*canvas.target, 2, 2), kRed);
    EXPECT_EQ(pixel(*canvas.target, 1, 1), kNone);
    EXPECT_EQ(pixel(*other, 0, 0), kRed);
}

// Layers of one size drawn frame after frame share their pixels' memory: each must still
// start empty, whatever the one before held.
TEST(DeviceContext, ALayerStartsEmptyAfterOneOfItsSizeWasPopped) {
    Canvas canvas;
    DeviceContext& c = *canvas.context;
    LayerParameters left;
    left.geometricMask = Geometry::rectangle({0, 0, 8, 16});
    left.maskAntialiasMode = AntialiasMode::Aliased;
    c.beginDraw();
    c.pushLayer(left);
    c.fillRectangle({0, 0, 16, 16}, *red());
    c.popLayer();
    c.clear({0, 0, 0, 0});
    c.pushLayer(left);
    c.fillRectangle({0, 8, 16, 16}, *SolidColorBrush::create({0, 0, 1, 1}));
    c.popLayer();
    EXPECT_TRUE(c.endDraw());
    EXPECT_EQ(pixel(*canvas.target, 4, 4), kNone);
    EXPECT_EQ(pixel(*canvas.target, 4, 12), kBlue);
    EXPECT_EQ(pixel(*canvas.target, 12, 12), kNone);
}

TEST(DeviceContext, MisuseDrawsNothingAndFailsTheNextEndDraw) {
    struct Case {
        const char* name;
        std::function<void(DeviceContext&, const BitmapPtr&)> misuse;
    };
    const Case cases[] = {
        {"draw outside a pass",
         [](DeviceContext& c, const BitmapPtr&) {
             c.endDraw();
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.beginDraw();
             c.fillRectangle({0, 0, 0, 0}, *red());
             c.endDraw();
             c.fillRectangle({0, 0, 16, 16}, *red());
         }},
        {"draw without a target",
         [](DeviceContext& c, const BitmapPtr& t) {
             c.setTarget(nullptr);
             c.fillRectangle({0, 0, 16, 16}, *red());
             c.setTarget(t);
         }},
        {"layer left open", [](DeviceContext& c, const BitmapPtr&) { c.pushLayer({}); }},
        {"pop without push", [](DeviceContext& c, const BitmapPtr&) { c.popLayer(); }},
        {"clip popped as layer",
         [](DeviceContext& c, const BitmapPtr&) {
             c.pushAxisAlignedClip({0, 0, 4, 4});
             c.popLayer();
         }},
        {"cannot-draw bitmap",
         [](DeviceContext& c, const BitmapPtr&) {
             auto b = Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96,
                                              BitmapOptions::CpuRead | BitmapOptions::CannotDraw});
             c.drawBitmap(*b);
         }},
        {"target drawn into itself",
         [](DeviceContext& c, const BitmapPtr& t) { c.drawBitmap(*t); }},
    };
    for (const Case& test : cases) {
        Canvas canvas;
        canvas.context->beginDraw();
        test.misuse(*canvas.context, canvas.target);
        EXPECT_FALSE(canvas.context->endDraw()) << test.name;
        EXPECT_EQ(pixel(*canvas.target, 8, 8), kNone) << test.name;
    }
}

// Paints through the context and with one QPainter on the whole of a `w` x `h` picture: a
// pattern turned by `m`, a half-transparent green `ellipse` over it (also under `m`) and, when
// given, a quarter-transparent blue `rect` without a transform. Returns how many pixels differ
// by more than `tolerance` in a channel.
int MismatchesAgainstOnePainter(int w, int h, const Matrix3x2& m, const Ellipse& ellipse,
                                std::optional<RectF> rect, int tolerance) {
    Canvas canvas{uint32_t(w), uint32_t(h)};
    auto source = Bitmap::create({uint32_t(w), uint32_t(h)});
    QImage pattern(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pattern.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    source->copyFromMemory(pattern.constBits(), int(pattern.bytesPerLine()));
    const ColorF green{0, 1, 0, 0.5f}, blue{0, 0, 1, 0.25f};
    canvas.context->beginDraw();
    canvas.context->setTransform(m);
    canvas.context->drawBitmap(*source);
    canvas.context->fillEllipse(ellipse, *SolidColorBrush::create(green));
    canvas.context->setTransform({});
    if (rect)
        canvas.context->fillRectangle(*rect, *SolidColorBrush::create(blue));
    EXPECT_TRUE(canvas.context->endDraw());

    QImage expected(w, h, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter p(&expected);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(m.toQTransform());
    p.drawImage(QRectF(0, 0, w, h), pattern, QRectF(0, 0, w, h));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(green.r, green.g, green.b, green.a));
    p.drawEllipse(QPointF(ellipse.center.x, ellipse.center.y), ellipse.radiusX, ellipse.radiusY);
    p.resetTransform();
    if (rect)
        p.fillRect(rect->toQRectF(), QColor::fromRgbF(blue.r, blue.g, blue.b, blue.a));
    p.end();
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatches +=
                !near(pixel(*canvas.target, x, y),
                      reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x], tolerance);
    return mismatches;
}

TEST(DeviceContext, BandedPaintingMatchesOnePainter) {
    // Large primitives are painted in bands on several threads; the seams must not show. Qt's
    // edge coverage of transformed images depends slightly on the painted device's extent, and
    // it works out a turned picture's sampling positions from each band's own origin: now and
    // then one rounds to the neighbouring step, which at the pattern's jumps from 255 to 0 moves
    // a channel by up to 7/255 (seen on a pixel or two, for some numbers of threads). Allow
    // 8/255, far below a visible seam.
    const Matrix3x2 m =
        Matrix3x2::rotation(17, {512, 512}) * Matrix3x2::scale(0.9f, 0.9f, {512, 512});
    EXPECT_EQ(MismatchesAgainstOnePainter(1024, 1024, m, {{512, 512}, 300, 200}, {}, 8), 0);
}

TEST(DeviceContext, ATallPaintInPassesGivesThePixelsOfOnePainter) {
    // Too few pixels to share among threads, but many rows: painted in passes of fewer rows
    // than Qt hands to its own threads. The passes' seams must not show in any byte: a turned
    // picture, a soft-edged ellipse and a fill crossing every seam.
    const Matrix3x2 m =
        Matrix3x2::rotation(11, {48, 300}) * Matrix3x2::scale(0.8f, 0.9f, {48, 300});
    EXPECT_EQ(MismatchesAgainstOnePainter(96, 600, m, {{48, 300}, 40, 250},
                                          RectF{10.5f, 20.25f, 70.75f, 580.5f}, 0),
              0);
}

// A free-hand stroke of `points` steps of up to 3 pixels over a square of `side` pixels, crossing
// itself everywhere.
QPainterPath scribble(int points, int side) {
    QPainterPath path(QPointF(side / 2, side / 2));
    std::uint32_t seed = 1;
    QPointF at(side / 2, side / 2);
    for (int i = 0; i < points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        at += QPointF(int(seed >> 28) % 7 - 3, int(seed >> 24 & 15) % 7 - 3);
        at = QPointF(std::clamp(at.x(), 0.0, double(side)), std::clamp(at.y(), 0.0, double(side)));
        path.lineTo(at);
    }
    return path;
}

StrokeStylePtr roundStyle(DashStyle dashes = DashStyle::Solid, std::vector<float> pattern = {}) {
    StrokeStyleProperties round;
    round.startCap = round.endCap = round.dashCap = CapStyle::Round;
    round.lineJoin = LineJoin::Round;
    round.dashStyle = dashes;
    return StrokeStyle::create(round, std::move(pattern));
}

// A stroke of many points, painted in one pass rather than in bands (each band would stroke the
// whole path again), gives exactly the pixels a painter gives in strips of any height, as bands
// painted it: a free-hand stroke that crosses itself everywhere, half transparent so that an
// overlap painted twice would show. Its caps are square: a round stroke is covered otherwise.
TEST(DeviceContext, ALongStrokeGivesThePixelsOfBands) {
    const int side = 300;
    const QPainterPath path = scribble(6000, side);
    StrokeStyleProperties round;
    round.startCap = round.endCap = CapStyle::Square;
    round.lineJoin = LineJoin::Round;
    const StrokeStylePtr style = StrokeStyle::create(round);
    const BrushPtr brush = SolidColorBrush::create({1, 0, 0, 1}, 0.6f);
    Canvas canvas(side, side);
    canvas.context->beginDraw();
    canvas.context->drawGeometry(*Geometry::fromPath(path), *brush, 5, style.get());
    EXPECT_TRUE(canvas.context->endDraw());
    for (const int strip : {16, 37, side}) {
        SCOPED_TRACE(strip);
        QImage expected(side, side, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        for (int top = 0; top < side; top += strip) {
            const int rows = std::min(strip, side - top);
            QImage band(expected.scanLine(top), side, rows, expected.bytesPerLine(),
                        QImage::Format_ARGB32_Premultiplied);
            QPainter p(&band);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(QTransform::fromTranslate(0, -top));
            p.setOpacity(0.6);
            p.strokePath(path, style->toQPen(QBrush(Qt::red), 5, 1));
        }
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                mismatches += pixel(*canvas.target, x, y) !=
                              reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x];
        EXPECT_EQ(mismatches, 0);
    }
}

// A round stroke of many points (a free-hand line) is covered segment by segment. Worked by
// hand: a line 5 wide along a row 50 from x = 10 to 290, as 5000 points, covers rows 48 to 51
// whole and half of rows 47 and 52 (127.5 of 255); along the diagonal y = x its edge 2.5 * sqrt(2)
// above the line leaves a corner triangle of legs 0.4645 out of the pixel (10, 13): 0.892 of it
// (227.5), and of the pixel (10, 14) a triangle of legs 0.5355 (36.6). Dashed to a first dash of 20
// widths, it ends in a round cap 2.5 beyond x = 110.
TEST(DeviceContext, ALongRoundStrokeCoversItsPixels) {
    const auto line = [](QPointF from, QPointF to) {
        QPainterPath path(from);
        for (int i = 1; i <= 5000; ++i)
            path.lineTo(from + (to - from) * (i / 5000.0));
        return path;
    };
    const QPainterPath row = line({10, 50}, {290, 50});
    struct Case {
        const char* name;
        QPainterPath path;
        StrokeStylePtr style;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"Row",
         row,
         roundStyle(),
         {{100, 48, kRed},
          {100, 51, kRed},
          {100, 47, 0x80800000},
          {100, 52, 0x80800000},
          {100, 46, kNone},
          {100, 53, kNone},
          {8, 49, kRed},
          {293, 50, kNone}}},
        {"Diagonal",
         line({0, 0}, {200, 200}),
         roundStyle(),
         {{100, 100, kRed},
          {10, 13, 0xe4e40000},
          {13, 10, 0xe4e40000},
          {10, 14, 0x25250000},
          {10, 15, kNone}}},
        {"FirstDash",
         row,
         roundStyle(DashStyle::Custom, {20, 1000}),
         {{105, 50, kRed}, {111, 50, kRed}, {113, 50, kNone}, {150, 50, kNone}, {10, 50, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(300, 300);
        canvas.context->beginDraw();
        canvas.context->drawGeometry(*Geometry::fromPath(c.path), *red(), 5, c.style.get());
        EXPECT_TRUE(canvas.context->endDraw());
        for (const Probe& p : c.probes)
            EXPECT_PRED3(near, pixel(*canvas.target, p.x, p.y), p.expected, 1)
                << p.x << "," << p.y << ": " << hex(pixel(*canvas.target, p.x, p.y)).toStdString();
    }
}

// A round stroke of many points within a thousandth of a pixel of one place is a dot; a dashed
// one so thin that its dashes measure nothing on the device draws nothing. Both end.
TEST(DeviceContext, ALongRoundStrokeInOnePlaceEnds) {
    QPainterPath path(QPointF(8, 8));
    for (int i = 0; i < 5000; ++i)
        path.lineTo(8 + (i % 2) * 1e-3, 8);
    struct Case {
        float width;
        StrokeStylePtr style;
        uint32_t expected;
    };
    for (const Case& c : {Case{5, roundStyle(), kRed},
                          Case{1e-45f, roundStyle(DashStyle::Custom, {1, 1}), kNone}}) {
        SCOPED_TRACE(c.width);
        Canvas canvas;
        canvas.context->beginDraw();
        canvas.context->drawGeometry(*Geometry::fromPath(path), *red(), c.width, c.style.get());
        EXPECT_TRUE(canvas.context->endDraw());
        EXPECT_EQ(hex(pixel(*canvas.target, 8, 8)), hex(c.expected));
        EXPECT_EQ(hex(pixel(*canvas.target, 14, 8)), hex(kNone));
    }
}

// The share of pixel (x, y) within `radius` of the polyline `points`, counted on a grid of
// 24 x 24 points (a grid the covering does not use).
double shareWithin(const QPolygonF& points, double radius, int x, int y) {
    std::vector<QLineF> near;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QRectF box = QRectF(points[i - 1], points[i]).normalized();
        if (box.adjusted(-radius, -radius, radius, radius).intersects(QRectF(x, y, 1, 1)))
            near.emplace_back(points[i - 1], points[i]);
    }
    const int n = 24;
    int inside = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const QPointF p(x + (i + 0.5) / n, y + (j + 0.5) / n);
            inside += std::any_of(near.begin(), near.end(), [&](const QLineF& s) {
                const QPointF d = s.p2() - s.p1();
                const double length2 = QPointF::dotProduct(d, d);
                const double t =
                    length2 > 0 ? std::clamp(QPointF::dotProduct(p - s.p1(), d) / length2, 0.0, 1.0)
                                : 0;
                const QPointF e = p - s.p1() - d * t;
                return QPointF::dotProduct(e, e) <= radius * radius;
            });
        }
    return double(inside) / (n * n);
}

// The covering against the painter's stroker and rasteriser on a free-hand stroke that crosses
// itself everywhere. Along its sides both give the exact area within a few levels (the covering
// counts a grid of 16 x 16 samples). Where the stroke turns back on itself the painter's outline
// also fills creases that lie farther than half the width from the path, by up to half a pixel:
// there the covering is held to the points within half the width, counted here by hand. A
// transform that does not keep angles is left to the painter and gives its pixels exactly.
TEST(DeviceContext, ALongRoundStrokeCoversThePointsWithinHalfItsWidth) {
    const int side = 300;
    const QPainterPath path = scribble(6000, side);
    struct Case {
        const char* name;
        Matrix3x2 transform;
        float opacity;
        int painterLevels; // how far from the painter any pixel may be, then from the count
        int countLevels;
    };
    const std::vector<Case> cases = {
        {"Opaque", {}, 1, 6, 6},
        {"SeeThrough", {}, 0.6f, 4, 4},
        {"Turned", Matrix3x2::rotation(30, {150, 150}), 1, 6, 6},
        {"Stretched", Matrix3x2::scale(1, 0.5f), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(side, side);
        canvas.context->beginDraw();
        canvas.context->setTransform(c.transform);
        canvas.context->drawGeometry(*Geometry::fromPath(path),
                                     *SolidColorBrush::create({1, 0, 0, 1}, c.opacity), 5,
                                     roundStyle().get());
        EXPECT_TRUE(canvas.context->endDraw());
        QImage expected(side, side, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(c.transform.toQTransform());
        p.setOpacity(c.opacity);
        p.strokePath(path, roundStyle()->toQPen(QBrush(Qt::red), 5, 1));
        p.end();
        QPolygonF device;
        for (int i = 0; i < path.elementCount(); ++i)
            device << c.transform.toQTransform().map(QPointF(path.elementAt(i)));
        int stroke = 0, creases = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t got = pixel(*canvas.target, x, y);
                const uint32_t want =
                    reinterpret_cast<const uint32_t*>(expected.constScanLine(y))[x];
                stroke += got != 0;
                if (near(got, want, c.painterLevels))
                    continue;
                ++creases;
                const double share = shareWithin(device, 2.5, x, y) * c.opacity;
                EXPECT_NEAR(int(got >> 24), share * 255, c.countLevels) << x << "," << y;
            }
        EXPECT_GT(stroke, 2500);
        EXPECT_LT(creases, stroke / 5);
    }
}

TEST(DeviceContext, CopyFromTargetTakesThePixelsDrawnSoFar) {
    Canvas canvas;
    canvas.context->beginDraw();
    canvas.context->fillRectangle({4, 4, 8, 8}, *red());
    auto copy = Bitmap::create({4, 4}, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    EXPECT_TRUE(canvas.context->copyFromTarget(*copy, {0, 0}, {4, 4, 8, 8}));
    EXPECT_TRUE(canvas.context->endDraw());
    EXPECT_EQ(pixel(*copy, 0, 0), kRed);
    EXPECT_EQ(pixel(*copy, 3, 3), kRed);
}

} // namespace
