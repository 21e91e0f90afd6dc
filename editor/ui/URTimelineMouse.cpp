// The timeline's hit test and mouse editing: playhead, End, insert-time handle, time selection,
// clip moves and trims, transition zones, keyframe animations, selection by click, Ctrl+click
// and rubber band, and the hover cursors and hint.

#include "core/URProject.h"
#include "core/URUtils.h"
#include "editor/ui/URTimeline.h"

#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Edges included; an empty rectangle (a part not painted) holds no point.
bool Inside(const QRectF& r, double x, double y) {
    return r.width() > 0 && r.height() > 0 && r.left() <= x && x <= r.right() && r.top() <= y &&
           y <= r.bottom();
}

// Horizontally with the edges, vertically strictly inside.
bool InsideBand(const QRectF& r, double x, double y) {
    // The strict vertical test also makes an unpainted, empty band hold no point. Without it, a
    // band at the origin would answer for a click at (0, 0).
    return r.left() <= x && x <= r.right() && r.top() < y && y < r.bottom();
}

// An edge takes 3 pixels on both sides, so one at x = 200 reaches from 197 to 203. HitTest and
// Hover ask InsideBand first, and that already includes the edges, so in practice only the outer
// side of the band grabs an edge and the inner side moves the band.
bool NearEdge(const QRectF& r, double edge, double x, double y) {
    return std::abs(x - edge) <= 3 && r.top() < y && y < r.bottom();
}

// Depends on the declaration order of TRHitTimeline: whatever is declared between these two values
// counts as part of a clip. mousePressEvent uses hitObject for such hits, so a value without a
// clip must not be placed in this range.
bool OnClip(TRHitTimeline hit) {
    return hit >= htObjectLeft && hit <= htObjTransfRight;
}

} // namespace

void TRTimeline::HelperLine(std::int32_t time) {
    FProject->ComputeTimeLineHelperLines(time);
}

// The order of the tests is the priority: handles and ruler first, then the selection band, then
// clips, and the playhead's line last. hitTime and hitTrack are set even when nothing is hit,
// because the drags measure their distance from them.
void TRTimeline::HitTest(Qt::KeyboardModifiers, double x, double y) {
    hit = htNone;
    hitObject = nullptr;
    hitTime = TimeAt(x);
    hitTrack = TrackAt(y);
    if (!FProject)
        return;
    const QRectF& band = rectHitSelection;
    if (Inside(rectHitPlayhead, x, y))
        hit = htPlayhead;
    else if (Inside(rectHitEnd, x, y))
        hit = htEnd;
    else if (Inside(rectHitPlusMinus, x, y))
        hit = htPlusMinus;
    else if (LeftSpace <= x && x <= width() && 0 <= y && y <= TopSpace)
        hit = htRuler;
    else if (InsideBand(band, x, y))
        hit = htSelection;
    else if (NearEdge(band, band.left(), x, y))
        hit = htSelectionStart;
    else if (NearEdge(band, band.right(), x, y))
        hit = htSelectionEnd;
    // A handle or the band wins over a clip beneath it, and hitObject stays null in that case.
    if (hit != htNone)
        return;
    const auto& objects = FProject->Objects();
    // Searched from the back of the list, so where two clips answer for the same point the later
    // one is taken.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
        const TRHitTimeline answer = (*object)->TestHitOnTimeline(int(x), int(y));
        if (answer != htNone) {
            hit = answer;
            hitObject = object->get();
            return;
        }
    }
    // The line counts only where no clip answered and no time selection exists. With a selection
    // present, a press here ends as htNone and clears it.
    if (InsideBand(rectHitLinePlayhead, x, y) && SelectionStart < 0 && SelectionEnd < 0)
        hit = htLinePlayhead;
}

// ---- mouse down ----

void TRTimeline::mousePressEvent(QMouseEvent* event) {
    if (!FProject || !FHost)
        return;
    const double x = event->position().x(), y = event->position().y();
    const Qt::KeyboardModifiers shift = event->modifiers();
    // The hit is refreshed for each button, but only the left one goes on to start a drag.
    HitTest(shift, x, y);
    if (event->button() != Qt::LeftButton)
        return;
    drag = true;
    // A new press must begin with a closed group. Otherwise the first change of this drag would
    // join the undo step of the previous one.
    FDragGroupOpen = false;
    ClearHelperLines();
    const std::int32_t t = TimeAt(x);
    // A press on the ruler beyond the project's end leaves the playhead where it is. The next
    // branch collapses the selection onto the playhead, and the drag then pulls its end away: with
    // the playhead at 2000, dragging to 3000 selects 2000 to 3000.
    if (hit == htRuler && t <= ProjectEnd())
        FHost->SetPlayHead(t);
    else if ((hit == htPlayhead && CtrlHeld(shift)) || hit == htLinePlayhead)
        SelectionStart = SelectionEnd = PlayHead;
    else if (OnClip(hit) || hit == htSelectionStart || hit == htSelectionEnd)
        FHost->SetPlayHead(t);
    else if (hit == htSelection && SelectionStart >= 0)
        FHost->SetPlayHead(SelectionStart);
    if (!CtrlHeld(shift)) {
        if (OnClip(hit)) {
            // Pressing a member of the multi-selection keeps the selection and drags the whole
            // group. Selecting the clip alone here would lose the group before the first move.
            if (FProject->HasMultiSelect() && hitObject->MultiSelect()) {
                drag = false;
                dragms = true;
            } else {
                FHost->SetSelectedObject(hitObject, true);
            }
        } else if (hit == htNone) {
            // A press on empty space drops both the selected object and the time selection, then
            // starts a rubber band of zero size. drag stays set as well, which is why
            // mouseMoveEvent asks for dragmscreate first.
            FHost->SetSelectedObject(nullptr, true);
            ClearSelection();
            dragmscreate = true;
            MultiSelectStart = MultiSelectEnd = QPointF(x, y);
            update();
        }
    } else if (hit == htObject) {
        // Ctrl+click on a clip's body only toggles its membership. Ending the drag at once keeps a
        // small hand movement from shifting the clip.
        hitObject->SetMultiSelect(!hitObject->MultiSelect());
        FProject->UpdateMultiSelect();
        drag = false;
        update();
    }
}

// ---- mouse move ----

void TRTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (!FProject || !FHost)
        return;
    const double x = event->position().x(), y = event->position().y();
    // Each move starts from the arrow. Hover relies on this: an arrow still in place later tells
    // it that no handle or clip has claimed the pointer.
    setCursor(Qt::ArrowCursor);
    // Snap lines live for one move. The drag step below adds those that fit the new position.
    if (ClearHelperLines())
        update();
    // A clip that went away (undo, delete) since the press is no longer dragged.
    if (hitObject && FProject->IndexOfObject(hitObject) < 0) {
        hitObject = nullptr;
        drag = dragms = false;
    }
    if (dragmscreate) {
        MultiSelectEnd = QPointF(x, y);
        FProject->ComputeMultiSelectOnTimeline(GetRectMultiSelect());
        update();
    } else if (dragms) {
        const std::int32_t t = TimeAt(x), k = TrackAt(y);
        // The reference time and track advance only when the group really moved, so a refused
        // distance is not lost. With a press at 1000 and a refusal at 1500, a pointer at 2000 asks
        // for the full 1000 ms.
        if ((t != hitTime || k != hitTrack) &&
            FProject->MoveMultiSelectOnTimeLine(t - hitTime, k - hitTrack,
                                                FDragGroupOpen ? undoCurrent : undoIncrement)) {
            FDragGroupOpen = true;
            hitTime = t;
            hitTrack = k;
            FHost->SetPlayHead(t);
            update();
        }
    } else if (drag) {
        DragStep(event->modifiers(), x, y);
    } else {
        Hover(x, y);
    }
}

// Chooses by the hit of the press, not by what lies under the pointer now, so a drag keeps its
// part when the mouse runs ahead of it.
void TRTimeline::DragStep(Qt::KeyboardModifiers shift, double x, double y) {
    const std::int32_t t = TimeAt(x);
    switch (hit) {
    case htPlayhead:
        DragPlayhead(shift, t);
        break;
    case htPlusMinus:
        DragPlusMinus(t);
        break;
    case htEnd:
        DragEnd(t);
        break;
    case htSelection:
    case htSelectionStart:
    case htSelectionEnd:
    // Dragging the playhead's line has no branch of its own in DragSelection. It falls into the
    // last one there and moves SelectionEnd.
    case htLinePlayhead:
        DragSelection(t);
        break;
    case htObject:
        DragClip(y, t);
        break;
    case htObjectLeft:
    case htObjectRight:
        DragClipEdge(t);
        break;
    case htTrIn:
    case htTrOut:
    case htObjTransfLeft:
    case htObjTransf:
    case htObjTransfRight:
        DragClipZone(t);
        break;
    default:
        break;
    }
}

void TRTimeline::DragPlayhead(Qt::KeyboardModifiers shift, std::int32_t t) {
    // The project's end is applied last and therefore wins when the view is scrolled past it: with
    // StartTime 5000 and an end of 4000, the result is 4000.
    t = std::min(std::max(t, StartTime), ProjectEnd());
    HelperLine(t);
    FHost->SetPlayHead(t);
    if (CtrlHeld(shift)) {
        // Covers Ctrl pressed in the middle of a drag. When Ctrl was held at the press, the start
        // is already set and only the end follows.
        if (SelectionStart == -1)
            SelectionStart = t;
        SelectionEnd = t;
    }
}

void TRTimeline::DragPlusMinus(std::int32_t t) {
    const std::int32_t wanted = t - hitTime;
    if (t < StartTime || wanted == 0)
        return;
    // The whole drag is one undo group: its first step opens it, the others join. The clips
    // stop where the last of them reaches the latest time a project keeps.
    const std::int32_t difference =
        FProject->InsertTime(PlayHead, wanted, FDragGroupOpen ? undoCurrent : undoIncrement);
    FDragGroupOpen = true;
    // InsertTime may grant less than was asked, so everything below works with the granted part.
    // If the drag from 2000 to 2500 gets only 300 ms, playhead and hitTime go to 2300 and the next
    // move asks for the rest.
    t = hitTime + difference;
    FHost->SetPlayHead(t);
    if (difference < 0) {
        // Removing time can push clips into each other, and resolving that may change tracks. The
        // tracks are noted beforehand and compared by index, which requires that
        // CheckAndResolveOverlap keeps the number and order of the objects.
        std::vector<std::int32_t> tracks;
        for (const auto& object : FProject->Objects())
            tracks.push_back(object->Track());
        if (FProject->CheckAndResolveOverlap()) {
            // The clip sent to another track belongs to the same undo group.
            for (std::size_t i = 0; i < tracks.size(); ++i)
                if (FProject->Objects()[i]->Track() != tracks[i])
                    FProject->History_AddModify(FProject->Objects()[i].get(), undoInsertTime,
                                                undoCurrent);
            update();
        }
    }
    hitTime = t;
    FHost->UpdateMAXTimelineHScrollbar();
}

void TRTimeline::DragEnd(std::int32_t t) {
    if (t < StartTime)
        return;
    t = std::min(t, MaxStoredTimeMs);
    FProject->SetModified(true);
    const std::int32_t last = FProject->GetMaxMediaTime();
    if (t < last) {
        t = last - 1;
        HelperLine(last);
    }
    FProject->SetTimeEnd(t);
    FHost->UpdateMAXTimelineHScrollbar();
    // The playhead may not stay behind the new end. SetPlayHead brings the views up to date
    // itself, so a repaint is requested only in the other case.
    if (FProject->TimeEnd() < PlayHead)
        FHost->SetPlayHead(FProject->TimeEnd());
    else
        update();
    FHost->UpdateObjectTimes();
    FHost->UpdateLabelTime();
}

void TRTimeline::DragSelection(std::int32_t t) {
    const std::int32_t end = ProjectEnd();
    const auto clamp = [this, end](std::int32_t v) {
        return std::min(std::max(v, StartTime), end);
    };
    if (hit == htSelection) {
        // Both ends shift by one distance, so the band keeps its length at the limits. A selection
        // of 1000 to 3000 in a project ending at 3500, dragged by 1000, moves by 500 to 1500 to
        // 3500.
        std::int32_t d = t - hitTime;
        if (SelectionEnd + d > end)
            d = end - SelectionEnd;
        if (SelectionStart + d < 0)
            d = -SelectionStart;
        SelectionStart = SnapToFrame(SelectionStart + d);
        SelectionEnd = SnapToFrame(SelectionEnd + d);
        hitTime = t;
        FHost->SetPlayHead(SelectionStart);
    } else if (hit == htSelectionStart) {
        // The two ends are not kept in order: either may be dragged across the other. Code that
        // reads them as a span has to sort them, as Hover does for its hint.
        SelectionStart = clamp(t);
        FHost->SetPlayHead(SelectionStart);
    } else {
        SelectionEnd = clamp(t);
        FHost->SetPlayHead(SelectionEnd);
    }
}

// The clip drags call this only after their test has accepted a change, so a drag refused
// throughout leaves no empty undo step. Their History_AddModify calls pass undoCurrent and need
// the step opened here.
void TRTimeline::OpenDragStep() {
    if (FDragGroupOpen)
        return;
    FProject->History_Increment();
    FDragGroupOpen = true;
}

void TRTimeline::DragClip(double y, std::int32_t t) {
    TRObject* clip = hitObject;
    const std::int32_t k = TrackAt(y);
    // Track and time are tested and applied separately, so a clip can change track while its time
    // shift is refused, and the reverse. The track goes first, so the time test already sees the
    // clip on its new track.
    if (k >= 0 && k < NrTracks && k != clip->Track() && FProject->TestChangeObjectTrack(clip, k)) {
        OpenDragStep();
        clip->SetTrack(k);
        FProject->History_AddModify(clip, undohtObject, undoCurrent);
        update();
    }
    // A clip dragged past the latest time a project keeps stops with its end there.
    const std::int32_t offset = std::int32_t(
        std::min<std::int64_t>(t - hitTime, std::int64_t(MaxStoredTimeMs) - clip->TimeEnd()));
    if (FProject->TestMoveObjectTimeline(clip, offset)) {
        OpenDragStep();
        clip->OffsetTime(offset);
        // hitTime advances by the distance the clip really moved. If the limit allows 500 of 800
        // ms, the remaining 300 stay as a difference, and the clip leaves the limit only after the
        // pointer has come back that far.
        hitTime = offset == t - hitTime ? t : hitTime + offset;
        FProject->History_AddModify(clip, undohtObject, undoCurrent);
        HelperLine(clip->TimeStart());
        HelperLine(clip->TimeEnd());
        update();
    }
    FHost->SetPlayHead(t);
    FHost->UpdateObjectTimes();
}

void TRTimeline::DragClipEdge(std::int32_t t) {
    TRObject* clip = hitObject;
    if (hit != htObjectLeft)
        t = std::min(t, MaxStoredTimeMs);
    const std::int32_t offset = t - hitTime;
    if (hit == htObjectLeft) {
        // A refused step returns before hitTime changes, so the next move is again measured from
        // the last accepted position.
        if (!FProject->TestExtendLeftObjectTimeline(clip, offset))
            return;
        OpenDragStep();
        clip->SetTimeStart(t);
        HelperLine(t);
    } else {
        if (!FProject->TestExtendRightObjectTimeline(clip, offset))
            return;
        OpenDragStep();
        clip->SetTimeEnd(t);
        // Lengthening the last clip takes the project's end along, and the scrollbar range with
        // it. The end is never shortened here when the edge moves back.
        if (ProjectEnd() < t) {
            FProject->SetTimeEnd(t);
            FHost->UpdateMAXTimelineHScrollbar();
        }
        HelperLine(t);
    }
    hitTime = t;
    FHost->SetPlayHead(t);
    FHost->UpdateObjectTimes();
    FHost->UpdateObjectSound();
    FProject->History_AddModify(clip, hit == htObjectLeft ? undohtObjectLeft : undohtObjectRight,
                                undoCurrent);
}

void TRTimeline::DragClipZone(std::int32_t t) {
    TRObject* clip = hitObject;
    bool done = false;
    TUndoType kind = undohtTrIn;
    switch (hit) {
    case htTrIn:
        done = clip->TestAndSetTrInEndTime(t);
        break;
    case htTrOut:
        done = clip->TestAndSetTrOutStartTime(t);
        kind = undohtTrOut;
        break;
    case htObjTransfLeft:
        done = clip->TestAndSetTransfLeft(t);
        kind = undohtObjTransfLeft;
        break;
    case htObjTransfRight:
        done = clip->TestAndSetTransfRight(t);
        kind = undohtObjTransfRight;
        break;
    default:
        // DragStep sends five hits here, so this branch is htObjTransf. It moves by a distance,
        // while the other four take the time under the pointer.
        done = clip->TestAndMoveTransf(t - hitTime);
        kind = undohtObjTransf;
        break;
    }
    if (!done)
        return;
    hitTime = t;
    // The index is checked against the list before use. Key times count from the clip's start, and
    // the animation runs up to its key: a clip starting at 2000 with a key at 1500 and a duration
    // of 400 gets lines at 3500 and 3100.
    if (hit == htObjTransf && clip->hitTransfIndex >= 0 &&
        std::size_t(clip->hitTransfIndex) < clip->Transformations().size()) {
        const TRTransformation& key = clip->Transformations()[std::size_t(clip->hitTransfIndex)];
        HelperLine(clip->TimeStart() + key.Time);
        HelperLine(clip->TimeStart() + key.Time - key.AnimateDuration);
    } else {
        HelperLine(t);
    }
    FHost->SetPlayHead(t);
    if (hit != htTrIn && hit != htTrOut)
        FHost->UpdateObjectTimes();
    update();
    OpenDragStep();
    FProject->History_AddModify(clip, kind, undoCurrent);
}

// ---- hover ----

void TRTimeline::Hover(double x, double y) {
    if (Inside(rectHitPlayhead, x, y) || Inside(rectHitEnd, x, y) || Inside(rectHitPlusMinus, x, y))
        setCursor(Qt::PointingHandCursor);
    TRObject* candidate = nullptr;
    const auto& objects = FProject->Objects();
    // Searches in the same order as HitTest, so the clip shown under the pointer is the one a
    // press would take.
    for (auto object = objects.rbegin(); object != objects.rend() && !candidate; ++object) {
        const TRHitTimeline answer = (*object)->TestHitOnTimeline(int(x), int(y));
        if (answer == htNone)
            continue;
        candidate = object->get();
        // The hand marks parts that move as a whole, the horizontal arrows those that are trimmed.
        // While a multi-selection exists, each part of a clip shows the hand.
        const bool hand = FProject->HasMultiSelect() || answer == htObject || answer == htObjTransf;
        setCursor(hand ? Qt::PointingHandCursor : Qt::SizeHorCursor);
    }
    bool selectionHint = false;
    const QRectF& band = rectHitSelection;
    // The band lies above the clips in HitTest too, so it takes over the cursor and withdraws the
    // clip found before.
    if (InsideBand(band, x, y)) {
        setCursor(Qt::PointingHandCursor);
        candidate = nullptr;
        selectionHint = true;
    } else if (NearEdge(band, band.left(), x, y) || NearEdge(band, band.right(), x, y)) {
        setCursor(Qt::SizeHorCursor);
        candidate = nullptr;
        selectionHint = true;
    } else if (InsideBand(rectHitLinePlayhead, x, y) && cursor().shape() == Qt::ArrowCursor) {
        setCursor(Qt::SizeHorCursor);
        candidate = nullptr;
        selectionHint = true;
    }
    FHost->SetMouseOverObject(candidate);
    const QPoint at = mapToGlobal(QPoint(int(x), int(y)));
    if (candidate)
        ShowHint(candidate->HintTimeline(), at);
    else if (selectionHint && SelectionStart != SelectionEnd)
        ShowHint("Timeline Selection\n\r" +
                     FormatTimeFrames(std::min(SelectionStart, SelectionEnd)) + " - " +
                     FormatTimeFrames(std::max(SelectionStart, SelectionEnd)),
                 at);
    else
        ShowHint(QString(), at);
}

// An unchanged text returns early, so the tooltip is not requested again on each move. FHint keeps
// the text as given; the carriage return is removed only from the copy that is displayed.
void TRTimeline::ShowHint(const QString& text, const QPoint& at) {
    if (text == FHint)
        return;
    FHint = text;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(at, QString(text).remove('\r'), this);
}

// ---- mouse up ----

void TRTimeline::mouseReleaseEvent(QMouseEvent*) {
    if (!FProject || !FHost)
        return;
    // Noted before the flags are cleared, since the answer depends on drag.
    const bool wasPlayhead = drag && hit == htPlayhead;
    drag = dragmscreate = dragms = false;
    if (ClearRectMultiSelect() || ClearHelperLines())
        update();
    // The clip may have been deleted during the drag, so its place in the project is checked
    // before it is touched.
    if (hitObject && FProject->IndexOfObject(hitObject) >= 0 && hitObject->hitTransfIndex != -1) {
        hitObject->hitTransfIndex = -1;
        update();
    }
    // Repeats the playhead's position now that drag is off, so MovingPlayhead() is already false
    // while the host handles this call.
    if (wasPlayhead)
        FHost->SetPlayHead(PlayHead);
    FHost->Stop();
}
