// The playback, navigation and zoom commands of the Playback and View menus and the player bar.
// Shift turns the playhead commands from frames and the project's ends to objects.

#include "core/URProject.h"
#include "core/ui/URGPEditEx.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

namespace {

bool ShiftHeld() {
    return QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

// Shared start of a selection run and a replay. It stores the bounds in the project, which is
// where ReplayCommand finds them again; Stop later moves StopPlay to the play head, so a run from
// 2000 to 5000 stopped at 3500 replays 2000 to 3500.
void TEditor::PlayRange(std::int32_t start, std::int32_t end) {
    if (PlaysSound())
        ActiveProject->PrepareAudioToPlay(start);
    ShowPlaying(true);
    ActiveProject->StartPlay = start;
    ActiveProject->StopPlay = end;
    Player->Play(start, end, Timeline.PlayHead, false, Timeline.FramePS, FPlaybackSpeed);
}

void TEditor::PlayCommand() {
    if (!ActiveProject || Recording() || Timeline.PlayHead >= ActiveProject->TimeEnd())
        return;
    // With Shift but no usable selection the command falls through to the plain play and stop
    // toggle below.
    if (ShiftHeld() && Timeline.SelectionStart >= 0 && Timeline.SelectionEnd > 0) {
        PlaySelectionCommand();
        return;
    }
    // A focused button would take the next Space as its own click.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->inherits("QAbstractButton"))
        ltime->setFocus();
    Player->Running() ? Stop() : Play();
}

void TEditor::PlaySelectionCommand() {
    const std::int32_t a = Timeline.SelectionStart, b = Timeline.SelectionEnd;
    if (!ActiveProject || Recording() || Player->Running() || a < 0 || b < 0)
        return;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->inherits("QAbstractButton"))
        ltime->setFocus();
    // The selection's two ends may come in either order: a start of 4000 and an end of 1500 play
    // 1500 to 4000.
    PlayRange(std::min(a, b), std::max(a, b));
}

void TEditor::ReplayCommand() {
    if (!ActiveProject || Recording() || Player->Running() ||
        ActiveProject->StartPlay >= ActiveProject->StopPlay)
        return;
    PlayRange(ActiveProject->StartPlay, ActiveProject->StopPlay);
}

void TEditor::SkipCommand(bool toEnd) {
    // Stopping comes before the jump because Stop stores the play head as StopPlay; after the jump
    // it would store the target instead.
    Stop();
    if (Recording() || !ActiveProject)
        return;
    if (!ShiftHeld()) {
        PlayerProcedure(toEnd ? ActiveProject->TimeEnd() : 0);
        return;
    }
    // With Shift and nothing selected the run has stopped but the play head stays where it is.
    if (TRObject* object = SelectedTimelineObject())
        PlayerProcedure(toEnd ? object->TimeEnd() : object->TimeStart());
}

// Unlike SkipCommand, this goes to the project's end whether or not Shift is held.
void TEditor::EndButtonClick() {
    Stop();
    if (ActiveProject)
        PlayerProcedure(ActiveProject->TimeEnd());
}

void TEditor::FrameStepCommand(int direction) {
    Stop();
    if (!ActiveProject)
        return;
    if (ShiftHeld()) {
        TRObject* object =
            direction > 0 ? ActiveProject->GetNextObject() : ActiveProject->GetPreviousObject();
        if (!object)
            return;
        SetActiveProject(ActiveProject);
        PlayerProcedure(object->TimeStart());
        return;
    }
    // One frame in whole milliseconds, rounded down: 30 frames per second give 33, so thirty steps
    // cover 990. FramePS must not be zero.
    const std::int32_t step = 1000 / Timeline.FramePS;
    if (direction > 0 && Timeline.PlayHead < ActiveProject->TimeEnd())
        PlayerProcedure(Timeline.PlayHead + step);
    else if (direction < 0 && Timeline.PlayHead > 0)
        PlayerProcedure(Timeline.PlayHead - step);
}

void TEditor::CanvasZoomCommand(int direction) {
    if (!ActiveProject || Recording())
        return;
    // The zoom is cut down to a multiple of ten before the step: from 87, zooming in gives 90 and
    // zooming out 70. Direction 0 returns to 100.
    const int tens = static_cast<int>(EdZoomCanvas->Value() / 10) * 10;
    EdZoomCanvas->SetValue(direction == 0 ? 100 : tens + 10 * direction);
    EdZoomCanvasChange();
}

void TEditor::TimelineZoomCommand(int direction) {
    if (ActiveProject && !Recording())
        edZoomTimeline->setValue(edZoomTimeline->value() + direction);
}
