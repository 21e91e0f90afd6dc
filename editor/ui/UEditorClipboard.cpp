// The clipboard, delete and history commands. The clipboard is the program's own record of
// copied objects and properties, so objects can go from one open project into another.

#include "core/URProject.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URScene.h"
#include "properties/ui/URPropertiesPages.h"

#include <QLabel>

// Fills the program-wide clipboard from the selection. The old contents are dropped first, so a
// copy replaces them and never adds to them. Cutting removes nothing here: it only sets IsCut.
void TEditor::CopyCommand(bool cut) {
    if (Recording() || !ActiveProject)
        return;
    TRPropertiesClipboard& clip = PropertiesClipboard;
    clip.Objects.clear();
    clip.IsCut = cut ? 1 : 0;
    clip.SourceProject = ActiveProject;
    if (TRObject* object = SelectedTimelineObject()) {
        clip.Objects.append(object);
        // With a single object, the earliest start of the copied set is simply that object's own
        // start.
        clip.EarliestStart = object->TimeStart();
    } else {
        ActiveProject->CopyMultiSelect();
    }
}

void TEditor::PasteCommand() {
    if (Recording())
        return;
    Stop();
    if (!ActiveProject)
        return;
    try {
        if (TRObject* first = ActiveProject->PasteObjectsFromClipboard())
            SetSelectedObject(first, true);
    } catch (const std::exception&) {
        // A copy that cannot be made ends the paste; what was pasted stays.
    }
    // Reached after a failed paste too, since objects pasted before the exception stay and have to
    // be shown.
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}

// Deletes the single selected object or, failing that, the multi-selection. Nothing is changed
// before the user confirms, and declining leaves the project as it was.
void TEditor::DeleteCommand(bool ripple) {
    if (!ActiveProject || Recording())
        return;
    const QString verb = ripple ? "Ripple Delete" : "Delete";
    if (TRObject* object = SelectedTimelineObject()) {
        if (!ConfirmObjectCommand(this, verb, object->ObjectName(), cmDelete))
            return;
        ltime->setFocus();
        // A ripple delete records its own group with the objects it moves.
        if (!ripple)
            ActiveProject->History_AddInsertDelete(object, undoDelete, undoIncrement);
        // The plain delete's undo record has to be made before this call, while the object is
        // still in place to be recorded.
        ActiveProject->DeleteObject(object, ripple);
        // The pointer may refer to an object that has just gone, so it is reset before the repaint
        // below.
        ActiveProject->MouseOverObject = nullptr;
    } else if (ActiveProject->HasMultiSelect()) {
        if (!ConfirmCommand(this,
                            QString("Are you sure you want to %1 the selected objects?").arg(verb),
                            cmDelete))
            return;
        ActiveProject->DeleteMultiSelect(ripple);
        ActiveProject->MouseOverObject = nullptr;
        FInspector->ShowObjectProperties();
    } else {
        return;
    }
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}

void TEditor::CopyPropertiesCommand() {
    if (TRObject* object = SelectedTimelineObject())
        object->CopyCurrentPropertiesToClipBoard();
}

// Applies the copied properties to one object or to the multi-selection. The dialog works on
// props, which selects the groups to take over; cancelling it returns before any object is
// touched.
void TEditor::PastePropertiesCommand() {
    if (!ActiveProject || !PropertiesClipboard.PropList)
        return;
    TRPropertiesChecked props{};
    try {
        if (TRObject* object = SelectedTimelineObject()) {
            if (!EditorDialogs().PasteProperties(this, object->ObjectType(), props))
                return;
            object->PastePropertiesFromClipboard(props);
            // Resetting the index to -1 makes the inspector load the pasted values instead of
            // keeping those it already shows.
            object->LastIndexShowProperties = -1;
            FInspector->ShowObjectProperties();
            // Unlike a delete, a modification is recorded after the change.
            ActiveProject->History_AddModify(object, undoPasteProperties, undoIncrement);
        } else if (ActiveProject->HasMultiSelect()) {
            ActiveProject->ComputeMultiSelectProperties(props);
            // A multi-selection can mix object types, so otProject is passed in place of one
            // object's type.
            if (!EditorDialogs().PasteProperties(this, otProject, props))
                return;
            ActiveProject->MultiSelectPastePropertiesFromClipboard(props);
        }
    } catch (const std::exception&) {
        // A group that cannot be taken over ends the paste.
    }
    pTimeline->update();
    Scene->update();
}

void TEditor::HistoryCommand(bool redo) {
    if (!ActiveProject || Recording())
        return;
    // Checked before Stop, so an undo or redo with nothing to do does not interrupt playback.
    if (!(redo ? ActiveProject->History_CanRedo() : ActiveProject->History_CanUndo()))
        return;
    Stop();
    // A false result does not cut the command short: the views are refreshed first, and the
    // warning comes last.
    const bool done = redo ? ActiveProject->History_Redo() : ActiveProject->History_Undo();
    ActiveProject->MouseOverObject = nullptr;
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
    // The undone object read its groups anew, the project's own (size, background) as well:
    // the inspector shows them again rather than the ones it held.
    TRObject* shown = ActiveProject->SelectedObject;
    (shown ? shown : ActiveProject)->LastIndexShowProperties = -1;
    FInspector->ShowObjectProperties();
    if (!done)
        Ask(QStringLiteral("An object could not be given back its earlier state: its stored state "
                           "is damaged. It was left as it is."),
            TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
}

// Sets one end of the timeline selection to the playhead. An end still at -1 is unset and gets the
// timeline's limit: with the playhead at 120 and no selection, setting the end gives 0 to 120, and
// setting the start gives 120 to TimeEnd. The ends are not sorted here, so the start may lie after
// the end.
void TEditor::SetSelectionEnd(bool end) {
    if (!ActiveProject)
        return;
    if (end) {
        Timeline.SelectionEnd = Timeline.PlayHead;
        if (Timeline.SelectionStart == -1)
            Timeline.SelectionStart = 0;
    } else {
        Timeline.SelectionStart = Timeline.PlayHead;
        if (Timeline.SelectionEnd == -1)
            Timeline.SelectionEnd = ActiveProject->TimeEnd();
    }
    pTimeline->update();
}

void TEditor::DeleteSelectionCommand(bool ripple) {
    if (!ActiveProject || Recording())
        return;
    Stop();
    const std::int32_t a = Timeline.SelectionStart, b = Timeline.SelectionEnd;
    // Either end below zero means there is no complete range, and the command leaves without
    // asking.
    if (a < 0 || b < 0 ||
        !ConfirmCommand(this,
                        QString("Are you sure you want to %1 the Timeline Selection?")
                            .arg(ripple ? "Ripple Delete" : "Delete"),
                        cmDelete))
        return;
    // The ends may be crossed, so they are ordered here: a start of 300 and an end of 120 delete
    // 120 to 300.
    ActiveProject->DeleteSelection(std::min(a, b), std::max(a, b), ripple);
    FInspector->UpdateNameProperties();
    Timeline.ClearSelection();
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}
