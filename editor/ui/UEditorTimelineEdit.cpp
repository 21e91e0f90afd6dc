// The timeline's editing commands: cutting the selected object or every object at the playhead,
// trimming one object or the whole project there, separating a video's sound into its own clip,
// and adding or deleting a keyframe animation. Each asks first where the user may lose content,
// records one undo step and shows the result on the canvas, the timeline and the inspector.

#include "core/URProject.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/URScene.h"
#include "properties/ui/URPropertiesPages.h"

namespace {

bool IsVideo(const TRObject& object) {
    return object.ObjectType() == otVideo || object.ObjectType() == otScreenRecorder;
}

bool HasSeparableSound(const TRObject& object) {
    return IsVideo(object) && !object.AudioName().trimmed().isEmpty();
}

// A keyframe is only useful where the object shows.
bool PlayHeadInside(const TRObject& object) {
    return object.TimeStart() <= object.TimePosition() && object.TimePosition() <= object.TimeEnd();
}

} // namespace

void TEditor::CreateTimelineEditRules() {
    const auto idle = [] { return !Recording(); };
    Rule({"ActSplit"}, [=, this] { return SplittableSelection(false) && idle(); });
    Rule({"actSplitAndFreeze"}, [=, this] { return SplittableSelection(true) && idle(); });
    Rule({"actSplitAll"}, [this] { return ActiveProject && ActiveProject->CanSplitAll(false); });
    Rule({"actTrimFront"}, [=, this] {
        const TRObject* object = SelectedTimelineObject();
        return object && object->CanTrimFront() && idle();
    });
    Rule({"actTrimEnd"}, [=, this] {
        const TRObject* object = SelectedTimelineObject();
        return object && object->CanTrimEnd() && idle();
    });
    Rule({"actTrimFrontProject"},
         [this] { return ActiveProject && ActiveProject->CanTrimFrontAll(); });
    Rule({"actTrimEndProject"}, [this] { return ActiveProject && ActiveProject->CanTrimEndAll(); });
    Rule({"actAddAnimation"}, [this] { return AnimationCanBeAdded(); });
    Rule({"actDeleteAnimation"}, [this] {
        const TRObject* object = SelectedTimelineObject();
        return object && object->InAnimation();
    });
    Rule({"actSeparate"}, [=, this] {
        const TRObject* object = SelectedTimelineObject();
        return object && HasSeparableSound(*object) && idle();
    });
}

bool TEditor::SplittableSelection(bool freeze) const {
    const TRObject* object = SelectedTimelineObject();
    return object && object->CanSplitAtPlayhead() && (!freeze || IsVideo(*object));
}

bool TEditor::AnimationCanBeAdded() const {
    const TRObject* object = SelectedTimelineObject();
    return object && PlayHeadInside(*object) && object->CanAddTransformation();
}

void TEditor::ShowTimeEdit() {
    ActiveProject->UpdateTimeEnd();
    UpdateMAXTimelineHScrollbar();
    FInspector->UpdateNameProperties();
    Scene->update();
    pTimeline->update();
}

void TEditor::SplitCommand(bool freeze) {
    if (Recording())
        return;
    Stop();
    // A shortcut reaches the command without the menu's rule: the cut is tested again.
    if (!SplittableSelection(freeze))
        return;
    TRObject* object = SelectedTimelineObject();
    if (!ConfirmObjectCommand(this, freeze ? "Split (& Freeze)" : "Split", object->ObjectName(),
                              cmSplit))
        return;
    ActiveProject->History_Increment();
    ActiveProject->SplitObject(object, freeze);
    ShowTimeEdit();
}

void TEditor::SplitAllCommand() {
    Stop();
    if (!ActiveProject || !ActiveProject->CanSplitAll(false) ||
        !ConfirmCommand(this, "Are you sure you want to Split multiple objects?", cmSplit))
        return;
    ActiveProject->History_Increment();
    ActiveProject->SplitAllObjects();
    ShowTimeEdit();
}

void TEditor::TrimCommand(bool atEnd) {
    if (Recording())
        return;
    Stop();
    TRObject* object = SelectedTimelineObject();
    if (!object || !(atEnd ? object->CanTrimEnd() : object->CanTrimFront()))
        return;
    if (!ConfirmObjectCommand(this, atEnd ? "Trim End" : "Trim Front", object->ObjectName(),
                              cmTrim))
        return;
    ActiveProject->TrimObject(object, atEnd);
    ShowTimeEdit();
}

void TEditor::TrimProjectCommand(bool atEnd) {
    Stop();
    if (!ActiveProject ||
        !(atEnd ? ActiveProject->CanTrimEndAll() : ActiveProject->CanTrimFrontAll()))
        return;
    if (!ConfirmCommand(this,
                        QString("Are you sure you want to %1 the project?")
                            .arg(atEnd ? "Trim End" : "Trim Front"),
                        cmTrim))
        return;
    // The trim opens its own group for all it changes and deletes.
    ActiveProject->TrimProject(atEnd);
    ShowTimeEdit();
    if (!atEnd)
        PlayerProcedure(0);
}

void TEditor::AddAnimationCommand() {
    Stop();
    // Tested again: a keyframe where one already is, or inside an animation, breaks the timing.
    if (!AnimationCanBeAdded())
        return;
    TRObject* object = SelectedTimelineObject();
    object->AddNewTransformation(Timeline.PlayHead - object->TimeStart());
    ActiveProject->History_AddInsertDelete(object, undoAddAnimation, undoIncrement);
    // The same time again finds the new keyframe for the canvas, the timeline and the inspector.
    object->LastIndexShowProperties = -1;
    SetPlayHead(Timeline.PlayHead);
}

void TEditor::DeleteAnimationCommand() {
    TRObject* object = SelectedTimelineObject();
    if (!object || !object->InAnimation() ||
        !ConfirmCommand(this, "Are you sure you want to Delete the animation?", cmDelete))
        return;
    object->DeleteCurrentTransformation();
    object->LastIndexShowProperties = -1;
    FInspector->ShowObjectProperties();
    ShowTimeEdit();
    ActiveProject->History_AddInsertDelete(object, undoDeleteAnimation, undoIncrement);
}

void TEditor::SeparateCommand() {
    TRObject* object = SelectedTimelineObject();
    if (!object || !HasSeparableSound(*object) || Recording())
        return;
    // The new clip takes the sound over: a running playback would go on without it.
    Stop();
    ActiveProject->SeparateAudioVideo();
    ShowTimeEdit();
}
