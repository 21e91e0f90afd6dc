// Values only a file can hold keep the meaning their groups give them, and are kept as read:
// an easing beyond the 29 curves plays Linear, a drawing speed of 0 draws at 100 %, a text
// animation's movement beyond the table leaves the letter in place, its duration of 0 and a
// zoom area's zoom below 1 are kept, and the text path's kind, bend, offset and margins are
// taken as they stand.
#include "core/URPropBase.h"
#include "core/URPropTransition.h"
#include "core/URXmlTree.h"
#include "core/URXmlValues.h"
#include "graphics/URTextAnimator.h"
#include "objects/URDrawTools.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropDrawing.h"
#include "objects/URPropSketch.h"
#include "objects/URPropTextAnimation.h"
#include "objects/URPropTextPath.h"
#include "objects/URPropZoomSource.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace platform::render;

namespace {

// `group` read from a "Property" element with the given attributes.
void Read(TRPropBase& group, const QByteArray& attributes) {
    TRXmlTree tree;
    ASSERT_TRUE(tree.Parse("<Property " + attributes + "/>"));
    group.ReadXml(tree.Root(), false);
}

// The easing above the table is stored as it came, by every group that eases.
TEST(FileOnlyValues, AnEasingAboveTheTableIsKept) {
    RegisterEngineKinds();
    for (TRPropertyType type : {ptTrIn, ptTextAnimation, ptSketch, ptDrawing}) {
        SCOPED_TRACE(PropertyCaption(type).toStdString());
        const std::unique_ptr<TRPropBase> group = CreatePropertyGroup(type);
        ASSERT_NE(group, nullptr);
        Read(*group, "Ease='29'");
        TRXmlTree written = XmlWrittenCopy([&](TRXmlOut& out) { group->WriteXml(out); });
        std::int32_t ease = 0;
        EXPECT_TRUE(XmlReadInt(written.Root(), QLatin1String("Ease"), ease));
        EXPECT_EQ(ease, 29);
    }
}

// Curve 29 plays Linear where curve 28 (Sine InOut) would not: at a quarter of its time a
// drawing's stroke is a quarter drawn, and an entering letter that fades is a quarter opaque.
TEST(FileOnlyValues, AnEasingAboveTheTablePlaysLinear) {
    TRPropDrawing drawing;
    Read(drawing, "Ease='29'");
    std::int32_t budget = 25;
    EXPECT_DOUBLE_EQ(SpendToolBudget(budget, 100, drawing.Pace()).Drawn, 0.25);
    budget = 25;
    drawing.FEase = 28;
    EXPECT_NEAR(SpendToolBudget(budget, 100, drawing.Pace()).Drawn, 0.5 * (1 - std::sqrt(0.5)),
                1e-6);

    TRPropTextAnimation animation;
    Read(animation, "Name='Custom In' Ease='29' Fade='true' MoveDirection='0' Scale='1'");
    ASSERT_EQ(animation.FEase, 29);
    TRTextAnimationFrame frame;
    animation.ComputeParams(0.25f, 10, 20, 30, 40, 640, 480, frame);
    EXPECT_FLOAT_EQ(frame.Opacity, 0.25f);
}

// A speed of 0 or below draws as 100 %: 100 px take 100 ms.
TEST(FileOnlyValues, ADrawingSpeedOfZeroDrawsAtOneHundred) {
    for (const char* speed : {"0", "-5"}) {
        SCOPED_TRACE(speed);
        TRPropDrawing drawing;
        Read(drawing, QByteArray("Speed='") + speed + "'");
        EXPECT_EQ(drawing.FSpeed, std::atoi(speed));
        drawing.FTools = {{dtLine, {{0, 0}, {100, 0}}, 0, 1, 1}};
        EXPECT_EQ(drawing.DrawDuration(), 100);
    }
    // A speed the frame offers is kept; one above its range is held to the fastest.
    TRPropDrawing fast;
    Read(fast, "Speed='400'");
    EXPECT_EQ(fast.FSpeed, 400);
    Read(fast, "Speed='100000'");
    EXPECT_EQ(fast.FSpeed, TRPropDrawing::MaxDrawingSpeed);
}

// A movement code above 5 is kept and moves nothing: at the start of an entering custom kind
// the letter already stands in its place.
TEST(FileOnlyValues, AMovementAboveTheTableDoesNotMove) {
    for (const char* code : {"6", "2147483647"}) {
        SCOPED_TRACE(code);
        TRPropTextAnimation animation;
        Read(animation,
             QByteArray("Name='Custom In' Ease='0' Scale='1' MoveDirection='") + code + "'");
        EXPECT_EQ(animation.FMoveDirection, std::atoi(code));
        TRTextAnimationFrame frame;
        animation.ComputeParams(0, 10, 20, 30, 40, 640, 480, frame);
        const PointF at = frame.Transform.transformPoint({10, 20});
        EXPECT_FLOAT_EQ(at.x, 10);
        EXPECT_FLOAT_EQ(at.y, 20);
    }
    // The reveal's circle, the frame's sixth direction, is kept too.
    TRPropTextAnimation reveal;
    Read(reveal, "Name='Reveal' Direction='6'");
    EXPECT_EQ(reveal.FDirection, 6);
}

// A text animation's duration of 0 and a zoom area's zoom below 1 are kept as read and
// written back so.
TEST(FileOnlyValues, ADurationOfZeroAndAZoomBelowOneAreKept) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TRPropBase>()> make;
        const char* name;
        const char* value;
    };
    const auto animation = [] { return std::make_unique<TRPropTextAnimation>(); };
    const auto source = [] { return std::make_unique<TRPropZoomSource>(); };
    const Case cases[] = {
        {"no time per letter", animation, "Duration", "0"},
        {"half the area's size", source, "Zoom", "0.5"},
        {"zoom 0", source, "Zoom", "0"},
        {"a mirrored zoom", source, "Zoom", "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TRPropBase> group = c.make();
        Read(*group, QByteArray(c.name) + "='" + c.value + "'");
        TRXmlTree written = XmlWrittenCopy([&](TRXmlOut& out) { group->WriteXml(out); });
        float value = 1;
        EXPECT_TRUE(XmlReadFloat(written.Root(), QLatin1String(c.name), value));
        EXPECT_EQ(value, float(std::atof(c.value)));
    }
}

// The text path takes every value as read.
TEST(FileOnlyValues, TheTextPathTakesItsValuesAsRead) {
    TRPropTextPath path;
    Read(path, "PathType='6' Offset='-3.5' Adjust='2.25' MLeft='300' MTop='-1000' MRight='250.5' "
               "MBottom='-201'");
    EXPECT_EQ(path.FPathType, 6);
    EXPECT_EQ(path.FOffset, -3.5f);
    EXPECT_EQ(path.FAdjust, 2.25f);
    EXPECT_EQ(path.FMLeft, 300.0f);
    EXPECT_EQ(path.FMTop, -1000.0f);
    EXPECT_EQ(path.FMRight, 250.5f);
    EXPECT_EQ(path.FMBottom, -201.0f);
}

} // namespace
