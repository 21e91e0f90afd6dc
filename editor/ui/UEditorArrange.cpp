// The commands that place objects on the canvas: align to the frame's edges and centre lines (or
// a multi-selection's bounds), nudge by one pixel, change the paint order, and select everything
// under the playhead. A command that leaves every object where it was records nothing, so Undo
// never has to step over changes the user cannot see.

#include "core/URProject.h"
#include "core/URScenePaint.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/URScene.h"
#include "editor/ui/URSelectionTool.h"
#include "properties/ui/URPropertiesPages.h"

#include <QAction>
#include <QGuiApplication>
#include <QTimer>
#include <optional>

namespace {

// The placement position of the object's current keyframe; none without a placement.
std::optional<QPointF> PositionOf(TRObject& object) {
    auto* placement = dynamic_cast<TRPlacementSource*>(object.GetProperty(ptPlacement));
    if (!placement)
        return std::nullopt;
    return placement->Position();
}

// Where one object aligns to in the frame: the edge's or centre line's coordinate. Halves of
// odd sizes stay halves.
float AlignTarget(std::uint8_t kind, std::int32_t width, std::int32_t height) {
    switch (kind) {
    case 1:
        return float(-width / 2.0);
    case 3:
        return float(width / 2.0);
    case 4:
        return float(-height / 2.0);
    case 6:
        return float(height / 2.0);
    default:
        return 0.0f;
    }
}

} // namespace

void TEditor::AlignCommand(std::uint8_t kind) {
    if (!ActiveProject)
        return;
    if (!SelectedTimelineObject()) {
        ActiveProject->AlignMultiSelect(kind, Action("actAlignToSelection")->isChecked());
        Scene->update();
        return;
    }
    TRObject* object = ActiveProject->SelectedObject;
    std::int32_t width = 0, height = 0;
    ActiveProject->GetProjectSize(width, height);
    const std::optional<QPointF> before = PositionOf(*object);
    object->Align(kind, AlignTarget(kind, width, height));
    if (!before || PositionOf(*object) == before)
        return;
    FInspector->UpdatePlacementProperties();
    SetSelectedObject(object, true);
    ActiveProject->History_AddModify(object, undoPlacement, undoIncrement);
    Scene->update();
}

void TEditor::MoveCommand(int tag) {
    static constexpr int Steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    if (!ActiveProject || Recording() || tag < 0 || tag > 3)
        return;
    const float dx = float(Steps[tag][0]), dy = float(Steps[tag][1]);
    if (!SelectedTimelineObject()) {
        ActiveProject->MoveMultiSelect(dx, dy);
        Scene->update();
        return;
    }
    TRObject* object = ActiveProject->SelectedObject;
    const std::optional<QPointF> before = PositionOf(*object);
    object->Move(dx, dy);
    if (!before || PositionOf(*object) == before)
        return;
    if (!FTimerMove) {
        // The guides stay while the user keeps nudging and go once Ctrl is let go: the timer
        // keeps ticking while Ctrl is held, and the first tick after its release ends it.
        FTimerMove = new QTimer(this);
        FTimerMove->setInterval(2000);
        connect(FTimerMove, &QTimer::timeout, this, &TEditor::TimerMoveTimer);
    }
    FTimerMove->stop();
    Scene->ClearHelperLines();
    Scene->ComputeHelperLines();
    FInspector->UpdatePlacementProperties();
    Scene->SelectionTool().UpdateHandles();
    ActiveProject->History_AddModify(object, undoPlacement, undoIncrement);
    Scene->update();
    FTimerMove->start();
}

void TEditor::TimerMoveTimer() {
    // The keys as they are now: the last key event may still report the Ctrl just let go.
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    FTimerMove->stop();
    if (ActiveProject && Scene->ClearHelperLines())
        Scene->update();
}

void TEditor::ArrangeCommand(int kind) {
    if (!ActiveProject)
        return;
    ActiveProject->Arrange(kind);
    Scene->update();
}

void TEditor::SelectAllCommand() {
    if (!ActiveProject || Recording())
        return;
    Stop();
    ActiveProject->SelectAll();
    Scene->update();
    FInspector->ShowObjectProperties();
    pTimeline->update();
}
