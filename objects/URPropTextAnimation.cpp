#include "objects/URPropTextAnimation.h"

#include "core/UREasing.h"

#include <algorithm>
#include <cmath>

using namespace platform::render;

namespace {

// Geometries are cut with the same flattening as everywhere else the letters are combined.
constexpr float CutTolerance = 1.0f;

bool IsOneOf(const QString& name, std::initializer_list<const char*> kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&name](const char* kind) { return name == QLatin1String(kind); });
}

// Where the moving edge of a reveal is at progress t (1: the whole box). Codes outside 1..5
// leave the box whole.
RectF RevealBox(RectF box, std::int32_t direction, float t) {
    const float w = box.width(), h = box.height();
    switch (direction) {
    case 1:
        box.left = box.right - w * t;
        break;
    case 4:
        box.right = box.left + w * t;
        break;
    case 2:
        box.bottom = box.top + h * t;
        break;
    case 3:
        box.top = box.bottom - h * t;
        break;
    case 5: {
        const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        box = {cx - w * t / 2, cy - h * t / 2, cx + w * t / 2, cy + h * t / 2};
        break;
    }
    default:
        break;
    }
    return box;
}

} // namespace

TRPropTextAnimation::TRPropTextAnimation() : TRPropBase(ptTextAnimation) {}

void TRPropTextAnimation::VisitFields(TRPropFields& fields) {
    fields.Text("Name", FName);
    // A duration of 0 (from a file; the frame offers 100 and up) shows each letter whole at
    // its start time.
    fields.IntIn("Duration", FDuration, 0, 2000);
    // The easing and both directions are kept as read: an easing outside the table plays
    // Linear, a direction outside the table shows the letter whole or leaves it in place.
    fields.IntIn("Ease", FEase, INT32_MIN, INT32_MAX);
    fields.IntIn("Interval", FInterval, 0, 2000);
    fields.IntIn("Direction", FDirection, INT32_MIN, INT32_MAX);
    fields.IntIn("Outline", FOutline, 0, 2);
    fields.IntIn("MoveDirection", FMoveDirection, INT32_MIN, INT32_MAX);
    fields.FloatIn("Scale", FScale, 0, 5);
    fields.Bool("Fade", FFade);
    fields.Bool("Spin", FSpin);
}

bool TRPropTextAnimation::IsTransitionIn() const {
    return !IsOneOf(FName, {"Custom Out", "Wipe", "Slide Out", "Line Custom Out"});
}

bool TRPropTextAnimation::IsLineKind() const {
    return IsOneOf(FName, {"Line Custom In", "Line Custom Out"});
}

void TRPropTextAnimation::EaseTo(float /*pos*/, const TRPropBase* to,
                                 TRPropBase* destination) const {
    auto* result = dynamic_cast<TRPropTextAnimation*>(destination);
    if (!to || !result)
        return;
    result->FName = FName;
    result->FEase = FEase;
    result->FInterval = FInterval;
    result->FDuration = FDuration;
    result->FScale = FScale;
    result->FFade = FFade;
    result->FSpin = FSpin;
    result->FMoveDirection = FMoveDirection;
    result->FDirection = FDirection;
    result->FOutline = FOutline;
}

bool TRPropTextAnimation::AnimationTiming(TRTextAnimationTiming& timing) const {
    if (!Checked())
        return false;
    timing.Interval = FInterval;
    timing.Duration = FDuration;
    timing.PerLine = IsLineKind();
    timing.Entry = IsTransitionIn();
    return true;
}

std::int32_t TRPropTextAnimation::InDirection(std::int32_t code) const {
    if (IsTransitionIn())
        return code;
    switch (code) {
    case 1:
        return 4;
    case 4:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return code;
    }
}

void TRPropTextAnimation::ComputeParams(float pos, float x, float y, float width, float height,
                                        float projW, float projH,
                                        TRTextAnimationFrame& frame) const {
    frame.Transform = Matrix3x2::identity();
    frame.Opacity = 1;
    frame.OutlineMode = 0;
    auto t = static_cast<float>(Ease(pos, FEase, 0, 1));
    if (!IsTransitionIn())
        t = 1 - t;
    if (IsOneOf(FName, {"Custom In", "Custom Out", "Line Custom In", "Line Custom Out"}))
        ComputeCustom(t, x, y, width, height, projW, projH, frame);
    else if (IsOneOf(FName, {"Reveal", "Wipe"}))
        ComputeReveal(t, frame);
    else if (IsOneOf(FName, {"Slide In", "Slide Out"}))
        ComputeSlide(t, frame);
}

void TRPropTextAnimation::ComputeCustom(float t, float x, float y, float width, float height,
                                        float projW, float projH,
                                        TRTextAnimationFrame& frame) const {
    const PointF anchor{x, y};
    const float s = (1 - t) * (FScale - 1) + 1;
    const Matrix3x2 scale = Matrix3x2::scale(s, s, anchor);
    const Matrix3x2 rotation = Matrix3x2::rotation(FSpin ? (1 - t) * -360 : 0, anchor);
    float dx = 0, dy = 0;
    switch (FMoveDirection > 0 ? InDirection(FMoveDirection) : 0) {
    case 1:
        dx = projW + width + x;
        break;
    case 2:
        dy = -(projH + height + y);
        break;
    case 3:
        // Minus the anchor, where the other directions carry it with the offset's sign.
        dy = projH + height - y;
        break;
    case 4:
        dx = -(projW + width + x);
        break;
    case 5:
        dx = projW / 2 - x;
        dy = projH / 2 - y;
        break;
    default:
        break;
    }
    frame.Transform = rotation * scale * Matrix3x2::translation((1 - t) * dx, (1 - t) * dy);
    frame.Opacity = FFade ? t : 1;
}

void TRPropTextAnimation::ComputeReveal(float t, TRTextAnimationFrame& frame) const {
    frame.OutlineMode = FOutline;
    const GeometryPtr letter = frame.Geometry;
    const std::int32_t direction = InDirection(FDirection);
    // A direction beyond the circle (only from a damaged file) shows the whole letter.
    if (!letter || direction > 6)
        return;
    const RectF box = letter->bounds();
    GeometryPtr clip;
    if (direction == 6) {
        const float radius = std::hypot(box.width(), box.height()) / 2 * t;
        clip = Geometry::ellipse(
            {{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, radius, radius});
    } else {
        clip = Geometry::rectangle(RevealBox(box, direction, t));
    }
    frame.Geometry = letter->combined(*clip, CombineMode::Intersect, {}, CutTolerance);
}

void TRPropTextAnimation::ComputeSlide(float t, TRTextAnimationFrame& frame) const {
    frame.OutlineMode = FOutline;
    const GeometryPtr letter = frame.Geometry;
    if (!letter)
        return;
    const RectF box = letter->bounds();
    const float w = box.width(), h = box.height();
    Matrix3x2 shift;
    switch (InDirection(FDirection)) {
    case 1:
        shift = Matrix3x2::translation(w * (1 - t), 0);
        break;
    case 4:
        shift = Matrix3x2::translation(w * (t - 1), 0);
        break;
    case 2:
        shift = Matrix3x2::translation(0, h * (t - 1));
        break;
    case 3:
        shift = Matrix3x2::translation(0, h * (1 - t));
        break;
    default:
        break;
    }
    frame.Geometry =
        Geometry::rectangle(box)->combined(*letter, CombineMode::Intersect, shift, CutTolerance);
}
