// The text animation group: which kinds enter or leave, the timing it gives the text renderer,
// what each kind makes of one letter part-way through (transform, opacity, outline mode and the
// cut-down letter), and the hold between keyframes.
#include "objects/URPropTextAnimation.h"

#include <QDomDocument>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform::render;

namespace {

TEST(TextAnimation, KindsGiveTheirTiming) {
    struct Case {
        const char* kind;
        bool entry, perLine;
    } cases[] = {
        {"Custom In", true, false},     {"Reveal", true, false},
        {"Slide In", true, false},      {"Custom Out", false, false},
        {"Wipe", false, false},         {"Slide Out", false, false},
        {"Line Custom In", true, true}, {"Line Custom Out", false, true},
        {"custom out", true, false}, // names compare exactly: an unknown name enters
        {"Fly Away", true, false},
    };
    TRPropTextAnimation group;
    group.SetChecked(true);
    group.FInterval = 100;
    group.FDuration = 50;
    for (const Case& c : cases) {
        group.FName = QString::fromLatin1(c.kind);
        EXPECT_EQ(group.IsTransitionIn(), c.entry) << c.kind;
        TRTextAnimationTiming timing;
        ASSERT_TRUE(group.AnimationTiming(timing)) << c.kind;
        EXPECT_EQ(timing.Entry, c.entry) << c.kind;
        EXPECT_EQ(timing.PerLine, c.perLine) << c.kind;
        EXPECT_EQ(timing.Interval, 100);
        EXPECT_EQ(timing.Duration, 50);
    }
    group.SetChecked(false);
    TRTextAnimationTiming timing;
    EXPECT_FALSE(group.AnimationTiming(timing));
}

// The renderer's arguments for every case: anchor (10, 20), letter 12 wide and 30 high, in a
// destination of 400 x 300.
constexpr float X = 10, Y = 20, W = 12, H = 30, PW = 400, PH = 300;

TRTextAnimationFrame Compute(const TRPropTextAnimation& group, float pos,
                             GeometryPtr letter = Geometry::rectangle({0, -20, 10, 0})) {
    TRTextAnimationFrame frame;
    frame.Geometry = std::move(letter);
    group.ComputeParams(pos, X, Y, W, H, PW, PH, frame);
    return frame;
}

void ExpectPoint(PointF actual, PointF expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// A letter of a custom kind is rotated, then scaled about its anchor, then moved; with
// Linear easing its progress is the position itself.
TEST(TextAnimation, CustomKindsTurnScaleAndFade) {
    TRPropTextAnimation group;
    group.FEase = 0;
    group.FScale = 2;
    group.FFade = true;
    group.FSpin = true;
    group.FOutline = 1; // the custom kinds always draw the whole outline
    struct Case {
        const char* kind;
        float pos;
        PointF right; // where the point one to the right of the anchor goes
        float opacity;
    } cases[] = {
        // t = 0: scale 2, opacity 0, a full turn back (-360 degrees) is no turn at all.
        {"Custom In", 0, {X + 2, Y}, 0},
        // t = 0.25: scale 1.75, -270 degrees turns (1, 0) clockwise onto (0, 1).
        {"Custom In", 0.25f, {X, Y + 1.75f}, 0.25f},
        // t = 0.5: scale 1.5, half a turn.
        {"Custom In", 0.5f, {X - 1.5f, Y}, 0.5f},
        {"Custom In", 1, {X + 1, Y}, 1},
        {"Line Custom In", 0.5f, {X - 1.5f, Y}, 0.5f},
        // The out kinds run the same values backwards.
        {"Custom Out", 0, {X + 1, Y}, 1},
        {"Custom Out", 0.75f, {X, Y + 1.75f}, 0.25f},
        {"Custom Out", 1, {X + 2, Y}, 0},
        {"Line Custom Out", 0.5f, {X - 1.5f, Y}, 0.5f},
    };
    for (const Case& c : cases) {
        group.FName = QString::fromLatin1(c.kind);
        const TRTextAnimationFrame frame = Compute(group, c.pos);
        const std::string what = std::string(c.kind) + " at " + std::to_string(c.pos);
        ExpectPoint(frame.Transform.transformPoint({X, Y}), {X, Y}, what.c_str());
        ExpectPoint(frame.Transform.transformPoint({X + 1, Y}), c.right, what.c_str());
        EXPECT_NEAR(frame.Opacity, c.opacity, 1e-5) << what;
        EXPECT_EQ(frame.OutlineMode, 0) << what;
    }
}

// A scale of 0 starts an entering letter (and ends a leaving one) at no size.
TEST(TextAnimation, ScaleZeroShrinksToTheAnchor) {
    TRPropTextAnimation group;
    group.FEase = 0;
    group.FScale = 0;
    for (const char* kind : {"Custom In", "Custom Out"}) {
        group.FName = kind;
        const float pos = group.IsTransitionIn() ? 0 : 1;
        const TRTextAnimationFrame frame = Compute(group, pos);
        ExpectPoint(frame.Transform.transformPoint({X + 5, Y - 7}), {X, Y}, kind);
    }
}

// The movement table: where the letter is at progress 0.5 of an entering custom kind, and
// the leaving kinds travel the way the button names (left and right, up and down exchanged).
TEST(TextAnimation, CustomMovementOffsets) {
    TRPropTextAnimation group;
    group.FEase = 0;
    struct Case {
        const char* kind;
        int code;
        float pos;
        PointF offset;
    } cases[] = {
        {"Custom In", 1, 0.5f, {(PW + W + X) / 2, 0}},
        {"Custom In", 2, 0.5f, {0, -(PH + H + Y) / 2}},
        {"Custom In", 3, 0.5f, {0, (PH + H - Y) / 2}},
        {"Custom In", 4, 0.5f, {-(PW + W + X) / 2, 0}},
        {"Custom In", 5, 0.5f, {(PW / 2 - X) / 2, (PH / 2 - Y) / 2}},
        {"Custom In", 6, 0.5f, {0, 0}},
        {"Custom In", 1, 0, {PW + W + X, 0}},
        {"Custom In", 1, 1, {0, 0}},
        // Leaving towards the left: the offset grows from 0 to -(AProjW + AWidth + APosX).
        {"Custom Out", 1, 0, {0, 0}},
        {"Custom Out", 1, 0.25f, {-(PW + W + X) / 4, 0}},
        {"Custom Out", 1, 1, {-(PW + W + X), 0}},
        {"Custom Out", 4, 1, {PW + W + X, 0}},
        {"Custom Out", 2, 1, {0, PH + H - Y}},
        {"Line Custom Out", 3, 1, {0, -(PH + H + Y)}},
        {"Custom Out", 5, 1, {PW / 2 - X, PH / 2 - Y}},
    };
    for (const Case& c : cases) {
        group.FName = QString::fromLatin1(c.kind);
        group.FMoveDirection = c.code;
        const TRTextAnimationFrame frame = Compute(group, c.pos);
        const std::string what = std::string(c.kind) + " code " + std::to_string(c.code) + " at " +
                                 std::to_string(c.pos);
        ExpectPoint(frame.Transform.transformPoint({X, Y}), {X + c.offset.x, Y + c.offset.y},
                    what.c_str());
    }
}

// The reveal and slide kinds leave the letter in place and cut it; the cases use a letter
// 10 wide and 20 high standing on its baseline.
TEST(TextAnimation, RevealAndSlideCutTheLetter) {
    TRPropTextAnimation group;
    group.FEase = 0;
    group.FOutline = 1;
    const RectF whole{0, -20, 10, 0};
    const float circle = std::hypot(10.f, 20.f) / 4; // at t = 0.5
    struct Case {
        const char* kind;
        int direction;
        float pos;
        RectF bounds; // empty: nothing of the letter is left
    } cases[] = {
        {"Reveal", 1, 0, {}},
        {"Reveal", 1, 0.5f, {5, -20, 10, 0}},
        {"Reveal", 1, 1, whole},
        {"Reveal", 4, 0.5f, {0, -20, 5, 0}},
        {"Reveal", 2, 0.5f, {0, -20, 10, -10}},
        {"Reveal", 3, 0.5f, {0, -10, 10, 0}},
        {"Reveal", 5, 0.5f, {2.5f, -15, 7.5f, -5}},
        {"Reveal", 6, 0.5f, {0, -10 - circle, 10, -10 + circle}},
        {"Reveal", 6, 0, {}},
        {"Reveal", 0, 0.5f, whole},
        {"Reveal", 7, 0.5f, whole}, // no shape for it: the whole letter
        // Wipe "left": whole at its start, then shrinking towards the left edge.
        {"Wipe", 1, 0, whole},
        {"Wipe", 1, 0.5f, {0, -20, 5, 0}},
        {"Wipe", 1, 1, {}},
        {"Wipe", 2, 0.5f, {0, -10, 10, 0}},
        {"Wipe", 5, 0.5f, {2.5f, -15, 7.5f, -5}},
        {"Slide In", 1, 0, {}},
        {"Slide In", 1, 0.5f, {5, -20, 10, 0}},
        {"Slide In", 1, 1, whole},
        {"Slide In", 2, 0.5f, {0, -20, 10, -10}},
        {"Slide In", 3, 0.5f, {0, -10, 10, 0}},
        {"Slide Out", 1, 0, whole},
        {"Slide Out", 1, 0.5f, {0, -20, 5, 0}},
        {"Slide Out", 2, 0.5f, {0, -10, 10, 0}},
        {"Slide Out", 5, 0.5f, whole}, // not offered for slides: the letter stays whole
        {"Slide In", 6, 0.5f, whole},
    };
    for (const Case& c : cases) {
        group.FName = QString::fromLatin1(c.kind);
        group.FDirection = c.direction;
        const TRTextAnimationFrame frame = Compute(group, c.pos);
        const std::string what = std::string(c.kind) + " direction " + std::to_string(c.direction) +
                                 " at " + std::to_string(c.pos);
        ASSERT_TRUE(frame.Geometry) << what;
        EXPECT_TRUE(frame.Transform.isIdentity()) << what;
        EXPECT_EQ(frame.Opacity, 1) << what;
        EXPECT_EQ(frame.OutlineMode, 1) << what;
        const RectF b = frame.Geometry->bounds();
        if (c.bounds.isEmpty()) {
            EXPECT_TRUE(b.isEmpty()) << what;
            continue;
        }
        EXPECT_NEAR(b.left, c.bounds.left, 0.05) << what;
        EXPECT_NEAR(b.top, c.bounds.top, 0.05) << what;
        EXPECT_NEAR(b.right, c.bounds.right, 0.05) << what;
        EXPECT_NEAR(b.bottom, c.bounds.bottom, 0.05) << what;
    }
}

// The circle of "Reveal" half-way has a quarter of the box's diagonal as its radius.
TEST(TextAnimation, RevealCircleHalfWay) {
    TRPropTextAnimation group;
    group.FName = "Reveal";
    group.FEase = 0;
    group.FDirection = 6;
    const TRTextAnimationFrame frame = Compute(group, 0.5f, Geometry::rectangle({0, 0, 40, 40}));
    const float r = std::hypot(40.f, 40.f) / 4; // 14.14
    EXPECT_TRUE(frame.Geometry->fillContainsPoint({20 + r - 1, 20}, {}, 0));
    EXPECT_FALSE(frame.Geometry->fillContainsPoint({20 + r + 1, 20}, {}, 0));
    EXPECT_TRUE(frame.Geometry->fillContainsPoint({20, 20 - r + 1}, {}, 0));
    EXPECT_FALSE(frame.Geometry->fillContainsPoint({2, 2}, {}, 0));
}

// The easing curve shapes each letter's progress: Quad Out (18) half-way is 1 - 0.5^2; an
// index outside the curves is Linear.
TEST(TextAnimation, EasingShapesTheProgress) {
    TRPropTextAnimation group;
    group.FFade = true;
    const struct {
        int ease;
        float opacity;
    } cases[] = {{18, 0.75f}, {0, 0.5f}, {29, 0.5f}, {-1, 0.5f}};
    for (const auto& c : cases) {
        group.FEase = c.ease;
        EXPECT_NEAR(Compute(group, 0.5f).Opacity, c.opacity, 1e-5) << c.ease;
    }
}

// A name that is none of the kinds leaves the letter as it is.
TEST(TextAnimation, UnknownKindLeavesTheLetter) {
    TRPropTextAnimation group;
    group.FName = "Fly Away";
    group.FScale = 3;
    group.FFade = true;
    group.FOutline = 1;
    const GeometryPtr letter = Geometry::rectangle({0, -20, 10, 0});
    TRTextAnimationFrame frame;
    frame.Transform = Matrix3x2::translation(5, 5);
    frame.Opacity = 0.5f;
    frame.OutlineMode = 2;
    frame.Geometry = letter;
    group.ComputeParams(0.3f, X, Y, W, H, PW, PH, frame);
    EXPECT_TRUE(frame.Transform.isIdentity());
    EXPECT_EQ(frame.Opacity, 1);
    EXPECT_EQ(frame.OutlineMode, 0);
    EXPECT_EQ(frame.Geometry, letter);
}

// Between keyframes the earlier keyframe's animation holds whole; without a next keyframe
// nothing is written.
TEST(TextAnimation, EaseToHoldsAllFields) {
    TRPropTextAnimation from, to, result;
    from.FName = "Wipe";
    from.FEase = 3;
    from.FInterval = 70;
    from.FDuration = 900;
    from.FScale = 2.5f;
    from.FFade = true;
    from.FSpin = true;
    from.FMoveDirection = 5;
    from.FDirection = 6;
    from.FOutline = 0;
    to.FName = "Reveal";
    to.FScale = 9;
    from.EaseTo(0.9f, &to, &result);
    EXPECT_EQ(result.FName, "Wipe");
    EXPECT_EQ(result.FEase, 3);
    EXPECT_EQ(result.FInterval, 70);
    EXPECT_EQ(result.FDuration, 900);
    EXPECT_EQ(result.FScale, 2.5f);
    EXPECT_TRUE(result.FFade);
    EXPECT_TRUE(result.FSpin);
    EXPECT_EQ(result.FMoveDirection, 5);
    EXPECT_EQ(result.FDirection, 6);
    EXPECT_EQ(result.FOutline, 0);

    TRPropTextAnimation untouched;
    from.EaseTo(0.5f, nullptr, &untouched);
    EXPECT_EQ(untouched.FName, "Custom In");
    EXPECT_EQ(untouched.FDuration, 500);
}

} // namespace

namespace {

// The group's attributes are read when present; a missing or unconvertible one keeps the
// field's current value.
TEST(TextAnimation, ReadsItsAttributesKeepingWhatDoesNotConvert) {
    QDomDocument document;
    QDomElement element = document.createElement("Property");
    element.setAttribute("Type", 25);
    element.setAttribute("Name", "Slide Out");
    element.setAttribute("Duration", "abc");
    element.setAttribute("Ease", "7");
    element.setAttribute("Interval", "12.5x");
    element.setAttribute("Direction", "3");
    element.setAttribute("Scale", "1.5");
    element.setAttribute("Fade", "maybe");
    element.setAttribute("Spin", "True");
    TRPropTextAnimation group;
    group.FFade = true;
    group.OpenFromXML(element, false);
    EXPECT_EQ(group.FName, "Slide Out");
    EXPECT_EQ(group.FDuration, 500);
    EXPECT_EQ(group.FEase, 7);
    EXPECT_EQ(group.FInterval, 50);
    EXPECT_EQ(group.FDirection, 3);
    EXPECT_EQ(group.FOutline, 2);
    EXPECT_EQ(group.FMoveDirection, 0);
    EXPECT_FLOAT_EQ(group.FScale, 1.5f);
    EXPECT_TRUE(group.FFade);
    EXPECT_TRUE(group.FSpin);
}

} // namespace
