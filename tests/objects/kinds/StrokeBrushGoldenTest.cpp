// Exported frames of sketches and of the project's progress bar stroked with the groups'
// brushes: golden images made once with TAVRIN_UPDATE_GOLDEN=1 and looked at, and key pixels
// worked out by hand from the box, the stroke width and the gradient's geometry.
//
// Sketches on a 200 x 100 frame: a sketch of 36 x 36 centred at (cx, cy) from the frame's
// centre has its outline from (100 + cx - 18, 50 + cy - 18); the stroke of 6 px is centred on it.
// A linear gradient at dial 0 runs from the box's top (first stop) to its bottom over the
// box's width; at dial 90 from its right edge to its left; a radial one from the centre out to
// radii of the box's width and height. Red (first stop) and blue mix as 255 (1 - t), 255 t.
#include "core/UREasing.h"
#include "core/URPropTransition.h"
#include "objects/URPropProgressBar.h"
#include "objects/URPropSketch.h"
#include "objects/kinds/URSketch.h"
#include "tests/objects/kinds/KindsTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SourcePaths.h"

#include <QPainter>

namespace {

constexpr TColor Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

QString Folder() {
    return QString::fromUtf8(kTestsSourceDir) + "/objects/kinds/golden";
}

class StrokeBrushGolden : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        project_->SetProjectSize(200, 100);
        project_->Exporting = true; // the drawing follows its timing
    }

    // A sketch of `kind` of `size` at `centre`, drawing for 1000 ms from 0 to 3000, stroke 6.
    TRPropSketch& AddSketch(const char* kind, QSizeF size, QPointF centre) {
        auto sketch = Make<TRSketch>(otSketch);
        Place(*sketch, size, centre);
        for (TRPropertyType off : {ptShadow, ptReflection})
            sketch->GetProperty(off, true)->SetChecked(false);
        sketch->TrOut()->SetChecked(false);
        auto* group = Own<TRPropSketch>(*sketch, ptSketch);
        group->FShapeName = QString::fromLatin1(kind);
        group->FRoundness = 0;
        group->FThickness = 6;
        group->FDrawTime = 1000;
        group->FColors.BeginAddColors();
        group->FColors.AddColor(Red, 0, 1);
        group->FColors.AddColor(Blue, 1, 1);
        project_->AddObject(std::move(sketch));
        return *group;
    }
};

// The pixel is red and blue mixed at t (first stop at 0), opaque.
::testing::AssertionResult Mix(const QImage& frame, int x, int y, double t) {
    const QRgb p = frame.pixel(x, y);
    const double red = 255 * (1 - t), blue = 255 * t;
    if (std::abs(qRed(p) - red) <= 6 && std::abs(qBlue(p) - blue) <= 6 && qGreen(p) <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << ", " << y << " is (" << qRed(p) << ", " << qGreen(p) << ", "
           << qBlue(p) << "), not (" << red << ", 0, " << blue << ")";
}

bool Differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) >
           24;
}

} // namespace

TEST_F(StrokeBrushGolden, SketchBrushes) {
    AddSketch("Rectangle", {36, 36}, {-75, 0}).FBrushStyle = brsGradientLinear;
    TRPropSketch& turned = AddSketch("Rectangle", {36, 36}, {-25, 0});
    turned.FBrushStyle = brsGradientLinear;
    turned.FRotation = -90; // the dial at 90
    AddSketch("Rectangle", {36, 36}, {25, 0}).FBrushStyle = brsGradientRadial;
    TRPropSketch& solid = AddSketch("Rectangle", {36, 36}, {75, 0});
    solid.FColors.SetColor(0, Green, 0, 0.5f);
    const QImage frame = PaintProjectFrame(*project_, 2000);
    ExpectGolden(frame, Folder(), "sketch_brushes.png");

    // Dial 0, box 7..43 x 32..68: top edge nearly the first stop, bottom the last, the
    // left edge's middle (row centre 50.5) at t = 18.5 / 36.
    EXPECT_TRUE(Mix(frame, 25, 32, 0.5 / 36));
    EXPECT_TRUE(Mix(frame, 25, 67, 35.5 / 36));
    EXPECT_TRUE(Mix(frame, 7, 50, 18.5 / 36));
    // Dial 90, box 57..93: the first stop at the right.
    EXPECT_TRUE(Mix(frame, 92, 50, 0.5 / 36));
    EXPECT_TRUE(Mix(frame, 57, 50, 35.5 / 36));
    // Radial about (125, 50) with radius 36: the top edge's middle at 17.5, a corner at
    // 17.5 x sqrt 2.
    EXPECT_TRUE(Mix(frame, 125, 32, 17.5 / 36));
    EXPECT_TRUE(Mix(frame, 107, 32, 17.5 * std::sqrt(2.0) / 36));
    // The solid stroke: the first stop at half opacity over the background.
    const QRgb background = frame.pixel(175, 50), half = frame.pixel(175, 32);
    EXPECT_NEAR(qGreen(half), (255 + qGreen(background)) / 2.0, 3);
    EXPECT_NEAR(qRed(half), qRed(background) / 2.0, 3);
}

TEST_F(StrokeBrushGolden, SketchFlipsBlurAndEasing) {
    // Straight lines (adjust 0.25) of 80 px: at 500 ms half of the linear one is drawn,
    // 1 - 0.5^3 = 87.5 % of the cubic-out one (round caps reach 3 px further).
    AddSketch("Line", {80, 20}, {-50, -25}).FRoundness = 0.25f;
    TRPropSketch& eased = AddSketch("Line", {80, 20}, {-50, 25});
    eased.FRoundness = 0.25f;
    eased.FEase = ecCubicOut;
    // "Top LR" at adjust 0.25 strokes the left half of its top edge, here from (110, 10) to
    // (150, 10); flipped both ways it lies on the bottom edge's right half.
    TRPropSketch& flipped = AddSketch("Top LR", {80, 40}, {50, -20});
    flipped.FRoundness = 0.25f;
    flipped.FDrawTime = 100;
    flipped.FFlipH = flipped.FFlipV = true;
    TRPropSketch& blurred = AddSketch("Line", {60, 20}, {50, 30});
    blurred.FRoundness = 0.25f;
    blurred.FDrawTime = 100;
    blurred.FBlur = 4;
    const QImage frame = PaintProjectFrame(*project_, 500);
    ExpectGolden(frame, Folder(), "sketch_flips_blur_easing.png");

    const QRgb background = frame.pixel(5, 50);
    const auto drawn = [&](int x, int y) { return Differs(frame.pixel(x, y), background); };
    EXPECT_TRUE(drawn(46, 25));
    EXPECT_FALSE(drawn(56, 25));
    EXPECT_TRUE(drawn(76, 75));
    EXPECT_FALSE(drawn(87, 75));
    EXPECT_TRUE(drawn(170, 49));
    EXPECT_FALSE(drawn(130, 49));
    EXPECT_FALSE(drawn(130, 11));
    EXPECT_FALSE(drawn(170, 11));
    // The blurred line (y 77..83) spreads beyond its stroke without keeping its full colour.
    EXPECT_TRUE(drawn(150, 86));
    EXPECT_LT(qRed(frame.pixel(150, 80)), 250);
    EXPECT_GT(qRed(frame.pixel(150, 80)), qRed(frame.pixel(150, 86)));

    // At 2000 ms both lines are whole.
    const QImage later = PaintProjectFrame(*project_, 2000);
    for (int y : {25, 75})
        EXPECT_TRUE(Differs(later.pixel(86, y), background)) << y;
}

// The bar on an 80 x 40 frame at thickness 3 (3 px inside), a linear gradient at dial 0 from
// red to blue over the canvas: its top row at t = 20.5 / 80, its bottom row at 59.5 / 80.
TEST_F(StrokeBrushGolden, ProgressBarKinds) {
    struct Point {
        int x, y;
    };
    struct Case {
        const char* kind;
        float progress;
        Point drawn, empty;
    } cases[] = {
        {"Rectangle AB", 0.25f, {76, 1}, {78, 20}}, {"Rectangle AB", 0.5f, {78, 36}, {40, 38}},
        {"Rectangle AB", 0.75f, {3, 38}, {1, 20}},  {"Rectangle LRB", 0.25f, {1, 20}, {1, 3}},
        {"Rectangle LRB", 0.5f, {78, 3}, {40, 1}},  {"Rectangle LRB", 0.75f, {10, 1}, {35, 1}},
        {"Rectangle TBB", 0.25f, {40, 1}, {5, 1}},  {"Rectangle TBB", 0.5f, {3, 1}, {1, 20}},
        {"Rectangle TBB", 0.75f, {1, 5}, {1, 17}},  {"Top LR", 0.25f, {16, 1}, {24, 1}},
        {"Top LR", 0.5f, {36, 1}, {44, 1}},         {"Top LR", 0.75f, {56, 1}, {64, 1}},
        {"Top RL", 0.25f, {64, 1}, {56, 1}},        {"Top RL", 0.5f, {44, 1}, {36, 1}},
        {"Top RL", 0.75f, {24, 1}, {16, 1}},        {"Bottom LR", 0.25f, {16, 38}, {24, 38}},
        {"Bottom LR", 0.5f, {36, 38}, {44, 38}},    {"Bottom LR", 0.75f, {56, 38}, {64, 38}},
        {"Bottom RL", 0.25f, {64, 38}, {56, 38}},   {"Bottom RL", 0.5f, {44, 38}, {36, 38}},
        {"Bottom RL", 0.75f, {24, 38}, {16, 38}},
    };
    project_->SetProjectSize(80, 40);
    auto* bar = project_->Get<TRPropProgressBar>(ptProgressBar, true);
    bar->SetChecked(true);
    bar->FThickness = 3;
    bar->FBrushStyle = brsGradientLinear;
    bar->FColors.SetColor(1, Blue, 1, 1);
    QImage sheet(7 * 84, 3 * 44, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    const QRgb background = PaintProjectFrame(*project_, 0).pixel(40, 20);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.kind << " at " << c.progress);
        bar->FShapeName = QString::fromLatin1(c.kind);
        const QImage frame = PaintProjectFrame(*project_, 0, c.progress);
        painter.drawImage(int(i / 3) * 84 + 2, int(i % 3) * 44 + 2, frame);
        EXPECT_TRUE(Differs(frame.pixel(c.drawn.x, c.drawn.y), background));
        EXPECT_FALSE(Differs(frame.pixel(c.empty.x, c.empty.y), background));
        EXPECT_FALSE(Differs(frame.pixel(40, 20), background)) << "the middle stays clear";
        EXPECT_FLOAT_EQ(bar->FRoundness, c.progress / 2);
        const QLatin1String kind(c.kind);
        if (kind == QLatin1String("Top LR")) {
            EXPECT_TRUE(Mix(frame, 2, 0, 20.5 / 80));
        } else if (kind == QLatin1String("Bottom RL")) {
            EXPECT_TRUE(Mix(frame, 78, 39, 59.5 / 80));
        }
    }
    painter.end();
    ExpectGolden(sheet, Folder(), "progress_bar_kinds.png");
}
