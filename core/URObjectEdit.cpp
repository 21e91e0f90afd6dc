// Editing one object: the split and trim tests, the cut itself, the speed change, the drags of
// transition zones and keyframe animations on the timeline, and moving, resizing and aligning
// the placement on the canvas. The caller records the undo step and repaints.

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Shortest piece, in ms, that a split or trim may leave of an object.
constexpr std::int32_t MinPiece = 500;
// Shortest transition zone or keyframe animation, in ms; the speed change raises shorter ones to
// it and the drags refuse them.
constexpr std::int32_t MinZone = 100;
// A dragged keyframe animation must stay more than this many ms away from its neighbours.
constexpr std::int32_t KeyframeGap = 30;

// Rounds to the nearest whole number, halves to even, then onto the frame grid.
std::int32_t ScaleToFrame(std::int32_t value, float factor) {
    // The product is taken in double, since a float holds whole numbers exactly only up to 2^24,
    // less than five hours in ms.
    return SnapToFrame(static_cast<std::int32_t>(std::nearbyint(double(value) * factor)));
}

// A media length played at `speed` per mille over `position` ms of project time.
std::int32_t MediaSpan(std::int32_t position, std::int32_t speed) {
    // The product needs 64 bits: 600000 ms at 4000 per mille is 2.4 billion, past the 32-bit
    // limit. At 1500 per mille, 2000 ms of project time use 3000 ms of media.
    return static_cast<std::int32_t>(std::int64_t{position} * speed / 1000);
}

} // namespace

// ---- split and trim tests ----

bool TRObject::CanSplitAtPlayhead() const {
    const std::int32_t t = FTimePosition;
    // Both pieces need MinPiece: an object from 0 to 1200 can be split from 500 to 700, and one
    // shorter than 1000 nowhere.
    return FTimeStart <= t && t <= FTimeEnd && !FInAnimation && FCanSplit &&
           t - FTimeStart >= MinPiece && FTimeEnd - t >= MinPiece;
}

bool TRObject::CanTrimEnd() const {
    const std::int32_t t = FTimePosition;
    // Only the front piece stays, so only its length is tested; the playhead on the end itself is
    // refused because nothing would be cut.
    return FTimeStart <= t && t < FTimeEnd && !FInAnimation && FCanSplit &&
           t - FTimeStart >= MinPiece;
}

bool TRObject::CanTrimFront() const {
    const std::int32_t t = FTimePosition;
    return FTimeStart < t && t <= FTimeEnd && !FInAnimation && FCanSplit &&
           FTimeEnd - t >= MinPiece;
}

bool TRObject::CanSplitAll(bool) const {
    return SplittableAt(FTimePosition);
}

bool TRObject::SplittableAt(std::int32_t t) const {
    // An object that the cut does not cross has no say in cutting all objects, so it answers true
    // and does not block the others.
    if (t <= FTimeStart || t >= FTimeEnd)
        return true;
    // The animation test asks about t itself, because t need not be the playhead that FInAnimation
    // describes.
    return !InAnimationAt(t) && FCanSplit && t - FTimeStart >= MinPiece && FTimeEnd - t >= MinPiece;
}

bool TRObject::CanTrimEndAll() const {
    const std::int32_t t = FTimePosition;
    if (t <= FTimeStart || t >= FTimeEnd)
        return true;
    return !FInAnimation && FCanSplit && t - FTimeStart >= MinPiece;
}

bool TRObject::CanTrimFrontAll() const {
    const std::int32_t t = FTimePosition;
    if (t <= FTimeStart || t > FTimeEnd)
        return true;
    // With the playhead exactly on the end, 0 ms would be left, so this test answers false.
    return !FInAnimation && FCanSplit && FTimeEnd - t >= MinPiece;
}

void TRObject::SplitObject(TRObject*, bool) {}

void TRObject::TrimObject(TRObject*, bool) {}

// ---- the cut ----

void TRObject::TrimWithDeleteObject(std::int32_t position, bool atEnd) {
    // `position` is counted from FTimeStart, in ms of project time, for both kinds of cut.
    const std::int32_t speed = FMediaSpeed->Speed();
    if (atEnd) {
        FTimeEnd = FTimeStart + position;
        FTrOut->SetChecked(false);
        // Keeps the keyframes up to and including the current one. The index is used as it stands,
        // so the object must already be set to the cut time; a negative index counts as 0, which
        // leaves at least the first keyframe.
        const auto keep = static_cast<std::size_t>(std::max(FTransformationsIndex, 0)) + 1;
        if (FTransformations.size() > keep)
            FTransformations.resize(keep);
        // The media end may only move back, and never before the media start. With a media start
        // of 1000, a position of 2000 and a speed of 1500 the cut asks for 4000; a clip whose
        // media ended at 3500 keeps 3500.
        FMediaEnd =
            std::max(std::min(FMediaStart + MediaSpan(position, speed), FMediaEnd), FMediaStart);
        return;
    }
    // Must come before FTimeStart moves, while the position still refers to the old start; the
    // keyframe index is read only afterwards.
    SetTimePosition(FTimeStart + position);
    const auto k = static_cast<std::size_t>(std::max(FTransformationsIndex, 0));
    FTimeStart += position;
    FTrIn->SetChecked(false);
    // Keyframe k becomes the first one and has no earlier keyframe left to animate from.
    FTransformations[k].AnimateDuration = 0;
    FTransformations.erase(FTransformations.begin(),
                           FTransformations.begin() + static_cast<std::ptrdiff_t>(k));
    // Keyframe times count from FTimeStart, which has just moved. A keyframe at 5000 becomes 3000
    // after a cut at 2000 and so keeps its moment in the project.
    for (TRTransformation& keyframe : FTransformations)
        keyframe.Time -= position;
    // The keyframe in force at the cut may lie before it: one at 1500 with a cut at 2000 would
    // stand at -500.
    FTransformations.front().Time = 0;
    FTransformationsIndex = 0;
    // FMediaOffset is project time that passes before the media begins, and the cut uses it up
    // first. With an offset of 800, a cut at 300 leaves 500 and the media start untouched; a cut
    // at 2000 moves the media start by the span of the remaining 1200 ms.
    if (FMediaOffset > 0 && position < FMediaOffset) {
        FMediaOffset -= position;
    } else {
        FMediaStart = std::min(FMediaStart + MediaSpan(position - FMediaOffset, speed), FMediaEnd);
        FMediaOffset = 0;
    }
}

// ---- speed ----

void TRObject::ChangeSpeedFromProperties(std::int32_t newSpeed) {
    // Zero would divide by zero below, and a negative speed would turn the length negative.
    if (newSpeed <= 0)
        return;
    // A project whose end followed its objects keeps following them when this clip gets
    // shorter; an end the user dragged further out stays where it is.
    const bool endFollows =
        FProject && FProject != this && FProject->TimeEnd() == FProject->GetMaxMediaTime() - 1;
    // The old speed over the new one: going from 1000 to 2000 gives 0.5, so 6000 ms become 3000.
    // FMediaSpeed is only read here and must still hold the old speed. The project's end was
    // compared above because the next step changes this clip's end.
    const auto factor = static_cast<float>(double(FMediaSpeed->Speed()) / newSpeed);
    FTimeEnd = FTimeStart + ScaleToFrame(FTimeEnd - FTimeStart, factor);
    for (TRPropTransition* zone : {static_cast<TRPropTransition*>(FTrIn.get()),
                                   static_cast<TRPropTransition*>(FTrOut.get())})
        if (zone->Checked())
            zone->FDuration = std::max(ScaleToFrame(zone->FDuration, factor), MinZone);
    // Starts at 1 because the first keyframe stands at the object's start, where scaling changes
    // nothing.
    for (std::size_t i = 1; i < FTransformations.size(); ++i) {
        TRTransformation& keyframe = FTransformations[i];
        keyframe.Time = ScaleToFrame(keyframe.Time, factor);
        keyframe.AnimateDuration =
            std::max(ScaleToFrame(keyframe.AnimateDuration, factor), MinZone);
    }
    // The project is an object whose FProject is itself; it has no outer end to adjust.
    if (!FProject || FProject == this)
        return;
    // UpdateTimeEnd only lengthens the project and ShrinkTimeEnd only shortens it, so a slower
    // clip needs the first and a faster one the second.
    FProject->UpdateTimeEnd();
    if (endFollows)
        FProject->ShrinkTimeEnd();
}

// ---- transition zones ----

bool TRObject::TestAndSetTrInEndTime(std::int32_t endTime) {
    // A refused drag returns false and leaves the zone as it was.
    if (!FTrIn->Checked() || endTime - FTimeStart < MinZone || endTime > FTimeEnd)
        return false;
    // The two zones may not even touch: on an object from 0 to 5000 with an out zone of 1000, the
    // in zone must end before 4000.
    if (FTrOut->Checked() && endTime >= FTimeEnd - FTrOut->FDuration)
        return false;
    FTrIn->FDuration = endTime - FTimeStart;
    return true;
}

bool TRObject::TestAndSetTrOutStartTime(std::int32_t startTime) {
    if (!FTrOut->Checked() || FTimeEnd - startTime < MinZone || startTime < FTimeStart)
        return false;
    // The same rule seen from the other side: the out zone must start after the in zone's end.
    if (FTrIn->Checked() && startTime <= FTimeStart + FTrIn->FDuration)
        return false;
    FTrOut->FDuration = FTimeEnd - startTime;
    return true;
}

// ---- keyframe drags ----

bool TRObject::TestAndMoveTransf(std::int32_t offsetTime) {
    const std::int32_t k = hitTransfIndex;
    const auto count = static_cast<std::int32_t>(FTransformations.size());
    // The index may point at nothing, or past a list that has become shorter.
    if (k < 0 || k >= count)
        return false;
    const auto at = [this](std::int32_t j) { return FTimeStart + FTransformations[j].Time; };
    const auto anim = [this](std::int32_t j) { return FTransformations[j].AnimateDuration; };
    const std::int32_t n = at(k) + offsetTime;
    // A keyframe's Time is the end of its animation, so the animation fills the span from Time -
    // AnimateDuration to Time.
    const std::int32_t animStart = n - anim(k);
    if (animStart <= FTimeStart + KeyframeGap || n >= FTimeEnd - KeyframeGap)
        return false;
    // With the previous keyframe at 1000 and an animation of 500, the dragged keyframe must land
    // after 1530.
    if (k >= 1 && animStart <= at(k - 1) + KeyframeGap)
        return false;
    if (k + 1 < count && n >= at(k + 1) - anim(k + 1) - KeyframeGap)
        return false;
    // Only Time changes, so the whole animation slides with its length kept.
    FTransformations[k].Time += offsetTime;
    return true;
}

bool TRObject::TestAndSetTransfLeft(std::int32_t leftTime) {
    const std::int32_t k = hitTransfIndex;
    if (k < 0 || k >= static_cast<std::int32_t>(FTransformations.size()))
        return false;
    // The animation's end stays where it is; dragging its left edge only changes the length.
    const std::int32_t d = FTimeStart + FTransformations[k].Time - leftTime;
    if (d < MinZone || leftTime <= FTimeStart)
        return false;
    if (k >= 1 && leftTime <= FTimeStart + FTransformations[k - 1].Time + KeyframeGap)
        return false;
    FTransformations[k].AnimateDuration = d;
    return true;
}

bool TRObject::TestAndSetTransfRight(std::int32_t rightTime) {
    const std::int32_t k = hitTransfIndex;
    const auto count = static_cast<std::int32_t>(FTransformations.size());
    if (k < 0 || k >= count)
        return false;
    TRTransformation& keyframe = FTransformations[k];
    // Here the animation's start stays, so Time and AnimateDuration change together. For Time 2000
    // and duration 500, dragging the edge to 2300 gives Time 2300 and duration 800, still starting
    // at 1500.
    const std::int32_t d = rightTime - (FTimeStart + keyframe.Time - keyframe.AnimateDuration);
    if (d < MinZone || rightTime >= FTimeEnd)
        return false;
    if (k + 1 < count) {
        const TRTransformation& next = FTransformations[k + 1];
        if (rightTime >= FTimeStart + next.Time - next.AnimateDuration - KeyframeGap)
            return false;
    }
    keyframe.Time = rightTime - FTimeStart;
    keyframe.AnimateDuration = d;
    return true;
}

// ---- the placement ----

void TRObject::Move(float dx, float dy) {
    if (FInAnimation || !FHasPlacement)
        return;
    // The cast gives null for a missing property as well as for one that is no placement, so the
    // next test covers both.
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!placement || placement->Locked())
        return;
    const QPointF p = placement->Position();
    placement->SetPosition(QPointF(double(float(p.x() + dx)), double(float(p.y() + dy))));
}

namespace {

// How one handle changes the size: the signs of dx and dy in width and height (0: that side
// stays). Without Ctrl the centre follows by half the change on the axes the handle moves.
struct TRHandle {
    int WidthSign, HeightSign;
};
// Clockwise from the top left corner: 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5
// bottom, 6 bottom left, 7 left. A left or top handle has -1 because moving it towards negative
// coordinates enlarges the object.
constexpr TRHandle Handles[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                 {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

} // namespace

void TRObject::Resize(std::uint8_t type, float dx, float dy, bool ctrl) {
    // A larger type would read past Handles, and an empty list would make size() - 1 wrap around.
    if (type > 7 || FTransformations.empty())
        return;
    TRPropBase* group = FTransformations[std::clamp<std::size_t>(FTransformationsIndex, 0,
                                                                 FTransformations.size() - 1)]
                            .Properties->GetProperty(ptPlacement);
    auto* placement = dynamic_cast<TRPlacementSource*>(group);
    if (!placement)
        return;
    const TRHandle handle = Handles[type];
    // With Ctrl the centre stays and both opposite sides move, so the pointer's move counts twice.
    const double grow = ctrl ? 2.0 : 1.0;
    // The handles sit on the turned outline: the pointer's move counts along the object's own
    // axes, and the centre's shift turns back into the frame's.
    const double turn = double(placement->RotationZ()) * M_PI / 180;
    const double cosTurn = std::cos(turn), sinTurn = std::sin(turn);
    // On an object turned by 90 degrees, a pointer move of (0, 10) gives 10 along the width and 0
    // along the height.
    const double alongWidth = cosTurn * dx + sinTurn * dy;
    const double alongHeight = cosTurn * dy - sinTurn * dx;
    const QPointF oldPos = placement->Position();
    QSizeF size = placement->ScaledSize();
    QPointF shift;
    if (handle.WidthSign != 0) {
        // Dragging the right handle by 20 takes a width of 200 to 220 and shifts the centre by 10,
        // which holds the left side still. With Ctrl the width becomes 240 and the centre stays.
        size.setWidth(size.width() + handle.WidthSign * grow * alongWidth);
        if (!ctrl)
            shift.rx() = alongWidth / 2.0;
    }
    if (handle.HeightSign != 0) {
        size.setHeight(size.height() + handle.HeightSign * grow * alongHeight);
        if (!ctrl)
            shift.ry() = alongHeight / 2.0;
    }
    const QPointF pos = oldPos + QPointF(cosTurn * shift.x() - sinTurn * shift.y(),
                                         sinTurn * shift.x() + cosTurn * shift.y());
    // Only the plain left and right handles derive the height here: an original of 1600 x 900 at a
    // width of 320 gives 180.
    const QSizeF original = placement->OriginalSize();
    // A picture without an original size keeps its height instead of dividing by zero.
    if (handle.HeightSign == 0 && placement->KeepsAspectRatio() && original.width() != 0)
        size.setHeight(size.width() * original.height() / original.width());
    // The zoom area's source region follows the area (the kind does it).
    if (FObjectType == otZoomArea)
        MoveZoomSource(static_cast<float>(pos.x() - oldPos.x()),
                       static_cast<float>(pos.y() - oldPos.y()));
    placement->SetPosition(pos);
    placement->SetScaledSizeTo(size);
}

namespace {

// The edge of the outline that Align measures, and the far side of its search range.
struct TRAlignAxis {
    bool Vertical;
    bool Low; // left or top: every corner must lie at or beyond the target
};

double EdgeOf(const TRTransformedPoints& points, const TRAlignAxis& axis) {
    double edge = axis.Low ? 1e30 : -1e30;
    // The corners have the indexes 1 to 4. On a turned object any of them can be the outermost, so
    // all are compared.
    for (int i = 1; i <= 4; ++i) {
        const double v = axis.Vertical ? points[i].y() : points[i].x();
        edge = axis.Low ? std::min(edge, v) : std::max(edge, v);
    }
    return edge;
}

} // namespace

void TRObject::Align(std::uint8_t type, float target) {
    if (!FHasPlacement || type < 1 || type > 6)
        return;
    auto* placement = dynamic_cast<TRPlacementSource*>(GetProperty(ptPlacement));
    if (!placement || placement->Locked())
        return;
    QPointF pos = placement->Position();
    // Types 2 and 5 align the centre, which is what Position holds, so no search is needed.
    if (type == 2 || type == 5) {
        (type == 2 ? pos.rx() : pos.ry()) = target;
        placement->SetPosition(pos);
        return;
    }
    // Types 1 and 3 align the left and right edges, 4 and 6 the top and bottom.
    const TRAlignAxis axis{type == 4 || type == 6, type == 1 || type == 4};
    std::int32_t w = 0, h = 0;
    if (FProject)
        FProject->GetProjectSize(w, h);
    const double extent = 10.0 * (axis.Vertical ? h : w);
    double lo = target;
    double hi = axis.Low ? extent : -extent;
    // Bisects over whole positions: `lo` is the side where the edge lies beyond the target, `hi`
    // the side where it lies within. For an unturned object 200 wide, left target -640, the search
    // ends at -540, where the edge meets the target.
    for (int step = 0; step < 51; ++step) {
        const double mid = std::trunc((lo + hi) / 2);
        (axis.Vertical ? pos.ry() : pos.rx()) = mid;
        // Each trial is written to the placement because the edge is measured on the resulting
        // outline; the last trial is therefore the result.
        placement->SetPosition(pos);
        const double edge = EdgeOf(GetTransformedPoints(), axis);
        const bool inside = axis.Low ? edge >= target : edge <= target;
        if (!inside) {
            lo = axis.Low ? mid + 1 : mid - 1;
            continue;
        }
        if (std::abs(edge - target) < 1)
            return;
        hi = axis.Low ? mid - 1 : mid + 1;
    }
}
