/*
 * Adds blur, flips, timing and a preview button to the shared stroke rows of a sketch. The table
 * rows carry their own field accessors, while LoadOthers and SaveOthers copy the toggles, easing,
 * roundness and stroke. Loading a group slides the adjust bar to its value, and FSliding marks
 * that movement so that it is not reported as an edit.
 */
#include "properties/ui/UFramePropSketch.h"

#include "core/IKAnimation.h"
#include "core/URObject.h"
#include "core/ui/URDial.h"
#include "core/ui/UREaseMenu.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropSketch.h"
#include "properties/ui/UFramePropFlipOpacity.h"
#include "properties/ui/UFramePropTransition.h"
#include "properties/ui/URBrushControls.h"
#include "properties/ui/URShapeImageLists.h"
#include "properties/ui/URShapeKindControls.h"

#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace {

const TREditorRow SketchRows[] = {
    {"edBlur",
     "Blur Size",
     0,
     20,
     "px",
     0,
     1,
     {0, 2, 4, 6, 10, 20},
     1,
     FieldOf<TRPropSketch, &TRPropSketch::FBlur>},
    {"edDrawTime",
     "Draw",
     100,
     5000,
     "ms",
     1000,
     10,
     {100, 500, 1000, 1500, 2000, 3000, 4000, 5000},
     1,
     FieldOf<TRPropSketch, &TRPropSketch::FDrawTime>},
    {"edPauseTime",
     "Pause",
     0,
     5000,
     "ms",
     1000,
     10,
     {0, 100, 500, 1000, 1500, 2000, 3000, 4000, 5000},
     1,
     FieldOf<TRPropSketch, &TRPropSketch::FPauseTime>},
};

// Reuses the toggle's set-up, then clears the checkable state: these buttons act on a click and
// hold no value to load or save.
QToolButton* MakeButton(const char* name, const QString& caption, const QString& hint) {
    QToolButton* button = MakeToggle(name, caption, hint);
    button->setCheckable(false);
    return button;
}

} // namespace

TFramePropSketch::TFramePropSketch(QWidget* parent)
    : TFramePropStroke(undoSketch, "TFramePropSketch", "panelBackgroundBorder", "Sketch Animation",
                       true, parent),
      FFlipH(MakeToggle("btnFlipH", "H", "Flip Horizontally")),
      FFlipV(MakeToggle("btnFlipV", "V", "Flip Vertically")),
      FParallel(MakeToggle("btnParallel", "Parallel", "Draw in parallel")),
      FLoop(MakeToggle("btnLoop", "Loop", "Loop")),
      FRevert(MakeToggle("btnRevert", "Alternate", "Alternate direction")),
      FEase(MakeButton("btnEase", "Ease", "Easing function")),
      FPlay(MakeButton("btnPlay", QString(QChar(0x25B6)), "Play")), FEaseMenu(new QMenu(this)) {
    Panel()->SetUseCheckBox(false);
    // The table's entries are added by index instead of in a loop because the flip and toggle rows
    // go between them.
    AddEditor(SketchRows[0]);
    AddRow("Flip", {FFlipH, FFlipV});
    AddEditor(SketchRows[1]);
    AddRow("", {FParallel, FLoop, FRevert, FEase, FPlay});
    AddEditor(SketchRows[2]);
    FEaseMenu->setObjectName("pmEase");
    // SaveOthers reads the easing back from the menu's check mark, so the mark has to move before
    // the change is reported.
    FillEaseMenu(*FEaseMenu, [this](int ease) {
        CheckEaseMenu(*FEaseMenu, ease);
        PropertyChanged();
    });
    FEase->setMenu(FEaseMenu);
    FEase->setPopupMode(QToolButton::InstantPopup);
    FAnimation = std::make_unique<TIKPropertyAnimation>(Kind()->Adjust(), "value", TIKValue(0));
    // The unique_ptr owns the animation and restarts it for later loads, so it must not free
    // itself when a slide ends.
    FAnimation->FreeOnFinished = false;
    FAnimation->Duration = 0.3;
    FAnimation->TimingFunction = IKTimingEaseIn;
    FAnimation->OnFinish = [this](TIKAnimation*) { FSliding = false; };
    // The header keeps only its expanded state: no undo step, no repaint.
    disconnect(Panel(), &TRGPPanelEx::Changed, this, nullptr);
    connect(Panel(), &TRGPPanelEx::Changed, this, &TFramePropSketch::ExpandedChanged);
    // The animation moves the same bar the user drags; without the flag its steps would be
    // reported as edits.
    connect(Kind(), &TRShapeKindControls::AdjustChanged, this, [this] {
        if (!FSliding)
            PropertyChanged();
    });
    // FLoop is left out because LoopClick reports the change itself, after updating the pause
    // editor.
    for (QToolButton* toggle : {FFlipH, FFlipV, FParallel, FRevert})
        connect(toggle, &QToolButton::toggled, this, &TFramePropSketch::PropertyChanged);
    connect(FLoop, &QToolButton::toggled, this, &TFramePropSketch::LoopClick);
    connect(FPlay, &QToolButton::clicked, this, &TFramePropSketch::PlayClick);
}

TFramePropSketch::~TFramePropSketch() {
    // The callback writes to this object, so it is detached before Stop can run it during
    // destruction.
    FAnimation->OnFinish = nullptr;
    FAnimation->Stop();
}

void TFramePropSketch::Init() {
    InitKinds(otSketch);
    TFramePropRows::Init();
}

QToolButton* TFramePropSketch::Toggle(const char* name) const {
    return findChild<QToolButton*>(name);
}

TRPropSketch* TFramePropSketch::Group() const {
    return dynamic_cast<TRPropSketch*>(FProperty);
}

void TFramePropSketch::ExpandedChanged() {
    if (!Loading() && ActiveProject() && FProperty && FObject)
        FProperty->SetExpanded(Panel()->Expanded());
}

void TFramePropSketch::LoadOthers() {
    const TRPropSketch* group = Group();
    if (!group)
        return;
    LoadStroke(*group);
    FParallel->setChecked(group->FParallel);
    FLoop->setChecked(group->FLoop);
    // Set here as well as in LoopClick, since toggled is not emitted when the loaded state equals
    // the current one.
    Editor("edPauseTime")->setEnabled(group->FLoop);
    FRevert->setChecked(group->FRevert);
    FFlipH->setChecked(group->FFlipH);
    FFlipV->setChecked(group->FFlipV);
    // isHidden tests for an explicit hide, so the value is still loaded when the bar is merely out
    // of view inside a parent that is not shown.
    if (!Kind()->Adjust()->isHidden())
        SlideAdjust(group->FRoundness);
    Kind()->ShowAngle(group->FRoundness);
    CheckEaseMenu(*FEaseMenu, group->FEase);
    UpdateParallel();
}

void TFramePropSketch::SlideAdjust(float roundness) {
    FSliding = true;
    // Detached while an earlier slide is stopped, so that its end cannot clear the flag just set
    // for the new one.
    FAnimation->OnFinish = nullptr;
    FAnimation->Stop();
    FAnimation->OnFinish = [this](TIKAnimation*) { FSliding = false; };
    // Slider positions are whole numbers: a roundness of 0.255 gives 25.
    FAnimation->ToValue = TIKValue(std::trunc(double(roundness) * 100));
    FAnimation->Start();
}

void TFramePropSketch::SaveOthers() {
    TRPropSketch* group = Group();
    if (!group)
        return;
    SaveStroke(*group);
    group->FParallel = FParallel->isChecked();
    group->FLoop = FLoop->isChecked();
    group->FRevert = FRevert->isChecked();
    group->FFlipH = FFlipH->isChecked();
    group->FFlipV = FFlipV->isChecked();
    group->FEase = CheckedEase(*FEaseMenu);
    group->FRoundness = Kind()->Roundness(group->FRoundness);
    // Runs after SaveStroke has stored the kind, so the segment count is asked of the updated
    // group.
    UpdateParallel();
}

void TFramePropSketch::UpdateParallel() {
    const TRPropSketch* group = Group();
    // Without a group the button is disabled. Disabling leaves its checked state alone, so
    // SaveOthers still stores the same value.
    FParallel->setEnabled(group && group->GetNrSegments() > 1);
}

void TFramePropSketch::LoopClick() {
    Editor("edPauseTime")->setEnabled(FLoop->isChecked());
    PropertyChanged();
}

void TFramePropSketch::PlayClick() {
    if (Loading() || !ActiveProject() || !FProperty || !FObject)
        return;
    const std::int32_t start = FObject->TimeStart();
    // With a start of 2000 and a draw time of 1000 the preview ends at 3000, or at 2500 if the
    // object ends there. Looping or alternating plays to the object's end whatever the draw time.
    std::int32_t end = start + std::int32_t(std::trunc(Editor("edDrawTime")->Value()));
    if (FLoop->isChecked() || FRevert->isChecked() || end > FObject->TimeEnd())
        end = FObject->TimeEnd();
    PlayTimelineSpan(start, end);
}
