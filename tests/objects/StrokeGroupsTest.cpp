// The sketch-animation, progress-bar and zoom-source groups between keyframes and in
// project.xml: what a keyframe in between takes over or interpolates, how stops are read from
// "Color" children, and the alpha of the solid stroke brush.

#include "core/URSettings.h"
#include "core/URXmlValues.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropProgressBar.h"
#include "objects/URPropSketch.h"
#include "objects/URPropZoomSource.h"
#include "platform/render/Brush.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with freshly reset settings and the engine's kinds registered. The settings
// live in the shared SettingsRecord, so without the reset a value changed by one test could show
// up as a default in the next.
class StrokeGroups : public testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
    }
};

// Replaces the group's stops with the list: stops are added only between the Begin and End calls,
// and a new group's two default stops do not survive. A list of one therefore leaves exactly one
// stop.
void SetStops(TRColorStops& stops, std::initializer_list<TRColor> list) {
    stops.BeginAddColors();
    for (const TRColor& c : list)
        stops.AddColor(c.Color, c.Position, c.Opacity);
    stops.EndAddColors();
}

// A stop is written as colour, position, opacity throughout these tests. The colour must match
// exactly, while the two floats may differ by rounding.
void ExpectStop(const TRColorStops& stops, int index, TRColor want) {
    const TRColor got = stops.GetColor(index);
    EXPECT_EQ(got.Color, want.Color) << "stop " << index;
    EXPECT_FLOAT_EQ(got.Position, want.Position) << "stop " << index;
    EXPECT_FLOAT_EQ(got.Opacity, want.Opacity) << "stop " << index;
}

// Parses the text and loads its root element into a new group, so whatever the XML does not set
// shows the group's own default. A parse error is recorded but does not stop the test.
template <class Group> std::unique_ptr<Group> Read(const QString& xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    auto group = std::make_unique<Group>();
    group->OpenFromXML(document.documentElement(), false);
    return group;
}

} // namespace

// Almost every field of the earlier keyframe is set away from the defaults and from the later
// keyframe's value, so a field that was left alone, interpolated or taken from the wrong side
// gives a different number.
TEST_F(StrokeGroups, SketchBetweenKeyframesKeepsTheEarlierDrawingRules) {
    TRPropSketch from, to, between;
    from.FShapeName = "Rectangle";
    from.FRoundness = 0.1f;
    from.FBrushStyle = brsGradientLinear;
    from.FRotation = -90;
    from.FOpacity = 0.5f;
    from.FThickness = 4;
    from.FBlur = 2;
    from.FFlipH = true;
    from.FDrawTime = 800;
    from.FParallel = true;
    from.FLoop = true;
    from.FRevert = true;
    from.FEase = 10;
    from.FPauseTime = 300;
    SetStops(from.FColors, {{0x0000FF, 0.2f, 0.4f}, {0x00FF00, 0.7f, 0.9f}});
    to.FShapeName = "Ellipse";
    to.FRoundness = 0.3f;
    to.FThickness = 20;
    to.FBlur = 8;
    to.FDrawTime = 3000;
    to.FEase = 3;

    from.EaseTo(0.5f, &to, &between);
    // The shape morphs; nothing else is interpolated.
    EXPECT_EQ(between.FShapeName, "Animation");
    // Roundness goes with the shape and so is interpolated: 0.1 + 0.5 * (0.3 - 0.1) = 0.2.
    EXPECT_FLOAT_EQ(between.FRoundness, 0.2f);
    EXPECT_EQ(between.FBrushStyle, brsGradientLinear);
    EXPECT_EQ(between.FRotation, -90);
    EXPECT_EQ(between.FOpacity, 0.5f);
    EXPECT_EQ(between.FThickness, 4) << "the earlier thickness, not 12";
    // Halfway between 2 and 8 would be 5.
    EXPECT_EQ(between.FBlur, 2);
    EXPECT_TRUE(between.FFlipH);
    EXPECT_FALSE(between.FFlipV);
    EXPECT_EQ(between.FDrawTime, 800);
    EXPECT_TRUE(between.FParallel && between.FLoop && between.FRevert);
    EXPECT_EQ(between.FEase, 10);
    EXPECT_EQ(between.FPauseTime, 300);
    ExpectStop(between.FColors, 0, {0x0000FF, 0.2f, 0.4f});
    ExpectStop(between.FColors, 1, {0x00FF00, 0.7f, 0.9f});

    // Without a keyframe to go to, only the shape's own rule could apply: nothing is copied.
    TRPropSketch untouched;
    from.EaseTo(0.5f, nullptr, &untouched);
    // Thickness 5 and the shape "Check" are what a new group starts with; the source holds 4 and
    // "Rectangle".
    EXPECT_EQ(untouched.FThickness, 5);
    EXPECT_EQ(untouched.FShapeName, "Check");
}

// Stops are copied by index and the destination's count never changes. One stop into two
// overwrites stop 0 and leaves stop 1 black; two stops into one drop the second.
TEST_F(StrokeGroups, OneStopGroupsCopyOnlyTheStopsBothHold) {
    // The initializer lists do not own their stops. The arrays behind them live as long as `cases`
    // only because the structs are initialized directly with braces; giving Case a constructor
    // would leave the lists dangling.
    struct Case {
        const char* what;
        std::initializer_list<TRColor> from, destination;
        int count;             // stops the destination ends with
        TRColor first, second; // what it then holds
    } cases[] = {
        {"one stop into two",
         {{0x0000FF, 0.3f, 0.5f}},
         {{0xFFFFFF, 0, 1}, {0x000000, 1, 1}},
         2,
         {0x0000FF, 0.3f, 0.5f},
         {0x000000, 1, 1}},
        {"two stops into one",
         {{0x0000FF, 0.3f, 0.5f}, {0x00FF00, 0.6f, 0.7f}},
         {{0xFFFFFF, 0, 1}},
         1,
         {0x0000FF, 0.3f, 0.5f},
         {}},
        {"three stops: the third stays",
         {{1, 0, 1}, {2, 0.5f, 1}, {3, 1, 1}},
         {{7, 0, 0}, {8, 0, 0}, {9, 0.9f, 0.2f}},
         3,
         {1, 0, 1},
         {2, 0.5f, 1}},
        {"no stops at all", {}, {{0xFFFFFF, 0, 1}, {0, 1, 1}}, 2, {0xFFFFFF, 0, 1}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sketch and progress bar must follow the same rule, so both run through their common base
        // type.
        for (bool bar : {false, true}) {
            std::unique_ptr<TRPropShapeBrush> from, to, destination;
            if (bar) {
                from = std::make_unique<TRPropProgressBar>();
                to = std::make_unique<TRPropProgressBar>();
                destination = std::make_unique<TRPropProgressBar>();
            } else {
                from = std::make_unique<TRPropSketch>();
                to = std::make_unique<TRPropSketch>();
                destination = std::make_unique<TRPropSketch>();
            }
            SetStops(from->FColors, c.from);
            SetStops(destination->FColors, c.destination);
            // The later keyframe keeps its default stops; it has to be there, but its stops must
            // not reach the result.
            from->EaseTo(0.5f, to.get(), destination.get());
            // The count is asserted before any stop is read, so a wrong count ends the test
            // instead of indexing past the end.
            ASSERT_EQ(destination->FColors.GetNrColors(), c.count);
            ExpectStop(destination->FColors, 0, c.first);
            if (c.count > 1)
                ExpectStop(destination->FColors, 1, c.second);
        }
    }
}

// At 0.75 an interpolated thickness would be 9 + 0.75 * (1 - 9) = 3 and an interpolated opacity
// 0.8125; the earlier 9 and 0.25 must come out instead.
TEST_F(StrokeGroups, ProgressBarTakesTheEarlierBrushAndThickness) {
    TRPropProgressBar from, to, between;
    from.FShapeName = "Top RL";
    from.FBrushStyle = brsGradientRadial;
    from.FRotation = 30;
    from.FOpacity = 0.25f;
    from.FThickness = 9;
    SetStops(from.FColors, {{0x112233, 0.1f, 0.2f}, {0x445566, 0.8f, 0.6f}});
    to.FThickness = 1;
    to.FOpacity = 1;
    from.EaseTo(0.75f, &to, &between);
    EXPECT_EQ(between.FBrushStyle, brsGradientRadial);
    EXPECT_EQ(between.FRotation, 30);
    EXPECT_EQ(between.FOpacity, 0.25f);
    EXPECT_EQ(between.FThickness, 9);
    ExpectStop(between.FColors, 0, {0x112233, 0.1f, 0.2f});
    ExpectStop(between.FColors, 1, {0x445566, 0.8f, 0.6f});
}

// Each value runs linearly from a new group's defaults (zoom 2, centre 0, 0, rotation 0) to the
// later keyframe. At 0.25 the zoom is 2 + 0.25 * (4 - 2) = 2.5 and the rotation 22.5, whichever of
// the two groups is checked.
TEST_F(StrokeGroups, ZoomSourceGlidesWhateverTheCheckStates) {
    struct Case {
        float pos;
        bool checkedFrom, checkedTo;
        float zoom, x, y, rotation;
    } cases[] = {
        {0.5f, true, true, 3, 0.5f, -0.25f, 45},
        {0.25f, false, true, 2.5f, 0.25f, -0.125f, 22.5f},
        {0.5f, false, false, 3, 0.5f, -0.25f, 45},
        {1, true, false, 4, 1, -0.5f, 90},
    };
    for (const Case& c : cases) {
        TRPropZoomSource from, to, between;
        to.FZoom = 4;
        to.FCenterX = 1;
        to.FCenterY = -0.5f;
        to.FRotation = 90;
        // The pairs hold pointers so that the setters reach `from` and `to` themselves and not
        // copies.
        for (auto [group, on] : {std::pair{&from, c.checkedFrom}, std::pair{&to, c.checkedTo}}) {
            group->SetUseCheckBox(true);
            group->SetChecked(on);
        }
        from.EaseTo(c.pos, &to, &between);
        EXPECT_FLOAT_EQ(between.FZoom, c.zoom) << c.pos;
        EXPECT_FLOAT_EQ(between.FCenterX, c.x) << c.pos;
        EXPECT_FLOAT_EQ(between.FCenterY, c.y) << c.pos;
        EXPECT_FLOAT_EQ(between.FRotation, c.rotation) << c.pos;
    }
    TRPropZoomSource from, untouched;
    from.FZoom = 5;
    from.EaseTo(0.5f, nullptr, &untouched);
    // 2 is the default zoom; the source's 5 must not arrive.
    EXPECT_EQ(untouched.FZoom, 2);
}

// Each child element makes one stop, starting from the previous stop's values, or from colour 0,
// position 0, opacity 1 for the first. So <x/> after a stop of colour 1 repeats {1, 0, 1}, and
// <Other Position="1"/> then changes only the position. Text between elements makes no stop.
TEST_F(StrokeGroups, StopsReadFromAnyChildRepeatingMissingValues) {
    struct Case {
        const char* what;
        const char* children;
        std::vector<TRColor> stops;
    } cases[] = {
        {"one child, one stop",
         R"(<Color Color="255" Position="0.5" Opacity="0.25"/>)",
         {{255, 0.5f, 0.25f}}},
        {"no children: the defaults", "", {{0xFFFFFF, 0, 1}, {0x000000, 1, 1}}},
        {"children of any name",
         R"(<Stop Color="1"/><x/>text<Other Position="1"/>)",
         {{1, 0, 1}, {1, 0, 1}, {1, 1, 1}}},
        {"missing values repeat",
         R"(<Color Color="16711680" Position="0.2" Opacity="0.5"/><Color Position="0.9"/>)",
         {{0xFF0000, 0.2f, 0.5f}, {0xFF0000, 0.9f, 0.5f}}},
        {"a first child without values", "<Color/>", {{0, 0, 1}}},
        {"a value that does not convert repeats the previous",
         R"(<Color Color="9" Opacity="0.5"/><Color Color="red" Opacity="half"/>)",
         {{9, 0, 0.5f}, {9, 0, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The children go in with the last arg() call, so a percent sign in them could not be
        // taken for a placeholder.
        const QString xml = QStringLiteral(R"(<Property Type="%1">%2</Property>)");
        const auto sketch = Read<TRPropSketch>(xml.arg(int(ptSketch)).arg(c.children));
        const auto bar = Read<TRPropProgressBar>(xml.arg(int(ptProgressBar)).arg(c.children));
        // The casts give both list entries one type; without them the loop's braced list would not
        // compile.
        for (const TRPropShapeBrush* group : {static_cast<const TRPropShapeBrush*>(sketch.get()),
                                              static_cast<const TRPropShapeBrush*>(bar.get())}) {
            ASSERT_EQ(group->FColors.GetNrColors(), int(c.stops.size()));
            for (std::size_t i = 0; i < c.stops.size(); ++i)
                ExpectStop(group->FColors, int(i), c.stops[i]);
        }
    }
}

// Thickness and Ease hold text that is no number, so they stay at the defaults 5 and 0, while the
// valid attributes beside them are still read.
TEST_F(StrokeGroups, SketchAttributesKeepTheirValueWhenMissingOrUnconvertible) {
    const auto sketch = Read<TRPropSketch>(
        R"(<Property Type="20" ShapeName="Cross" Thickness="thick" Blur="3" DrawTime="" )"
        R"(Loop="true" Ease="x" PauseTime="250" Style="2"/>)");
    EXPECT_EQ(sketch->FShapeName, "Cross");
    EXPECT_EQ(sketch->FThickness, 5);
    EXPECT_EQ(sketch->FBlur, 3);
    // Compared with the settings and not a fixed number, because the default draw time comes from
    // there.
    EXPECT_EQ(sketch->FDrawTime, float(SettingsRecord.DefaultAnimationDuration));
    EXPECT_TRUE(sketch->FLoop);
    EXPECT_EQ(sketch->FEase, 0);
    EXPECT_EQ(sketch->FPauseTime, 250);
    EXPECT_EQ(sketch->FBrushStyle, brsGradientRadial);
}

// The alpha is the product of both opacities, as in 0.5 * 0.6 = 0.3. Only the first stop counts:
// 65280 is 0x00FF00, pure green, and the second stop must not mix in.
TEST_F(StrokeGroups, SolidStrokeTakesTheFirstStopsOpacityTimesTheGroups) {
    using platform::render::SolidColorBrush;
    struct Case {
        const char* what;
        int style; // as read from "Style"
        float stopOpacity, opacity, alpha;
    } cases[] = {
        {"solid", 0, 0.5f, 0.6f, 0.3f},
        {"solid, opaque stop", 0, 1, 0.25f, 0.25f},
        {"a stored style 3 draws solid", 3, 0.5f, 1, 0.5f},
        {"a stored style 4 draws solid", 4, 0.8f, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        const QString xml =
            QStringLiteral(R"(<Property Type="20" Style="%1" Opacity="%2">)"
                           R"(<Color Color="65280" Opacity="%3"/><Color Color="255"/></Property>)")
                .arg(c.style)
                .arg(double(c.opacity))
                .arg(double(c.stopOpacity));
        // A solid colour has no position, so both values of the flag must give the same brush.
        for (bool translate : {false, true}) {
            const auto sketch = Read<TRPropSketch>(xml);
            EXPECT_EQ(int(sketch->FBrushStyle), c.style) << c.what << ": the file's value stays";
            const auto brush = sketch->Brush(100, 50, translate);
            // The cast gives null for a gradient brush, and the assertion then stops the test
            // before the pointer is used.
            const auto* solid = dynamic_cast<const SolidColorBrush*>(brush.get());
            ASSERT_TRUE(solid) << c.what;
            EXPECT_FLOAT_EQ(solid->color().g, 1) << c.what;
            EXPECT_FLOAT_EQ(solid->color().r, 0) << c.what;
            // The opacities pass through decimal text and a multiplication, hence the small
            // tolerance.
            EXPECT_NEAR(solid->color().a, c.alpha, 1e-6) << c.what;
            // If the brush also carried the group's opacity, it would be applied twice: 0.3 * 0.6
            // = 0.18 in the first case.
            EXPECT_EQ(solid->opacity(), 1) << c.what << ": the alpha carries the opacity";
        }
    }
}
