/*
 * Loads the project's width and height into two spin boxes, finds the matching row of the preset
 * list, and writes the fields back to the group only in ApplyClick. Choosing a row (PresetsChange)
 * and typing a number (SizeEdited) alter just the spin boxes, so the group keeps the size in force
 * until then. FFollowing and Loading() stop the signals raised by such changes from setting off
 * further ones. The end of the code is separate: it maps property types to the functions that
 * create their frames.
 */
#include "properties/ui/UFramePropProjectSize.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"
#include "properties/ui/UFramePropBackgroundBorder.h"
#include "properties/ui/UFramePropMediaSpeed.h"
#include "properties/ui/UFramePropPlacement.h"
#include "properties/ui/UFramePropShape.h"
#include "properties/ui/UFramePropText.h"
#include "properties/ui/UFramePropTextAnimation.h"
#include "properties/ui/UFramePropTextPath.h"
#include "properties/ui/UFramesEffectGroups.h"
#include "properties/ui/UFramesObjectGroups.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace {

QSpinBox* SizeEdit(const char* name, const char* hint, int maximum, QWidget* parent) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    // QSpinBox clamps setValue to this range, so sizes set by code are bounded in the same way as
    // typed ones.
    edit->setRange(100, maximum);
    edit->setSingleStep(1);
    edit->setSuffix(" px");
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

} // namespace

TFramePropProjectSize::TFramePropProjectSize(QWidget* parent)
    : TFramePropBase(undoProjectSize, parent), FPresetsLabel(new QLabel("Presets", Container())),
      FPresets(new QComboBox(Container())), FSizeLabel(new QLabel("Size", Container())),
      FWidth(SizeEdit("edProjWidth", "Width", 3840, Container())),
      FHeight(SizeEdit("edProjHeight", "Height", 2160, Container())),
      FAspectLock(new TRGlyphButton(GlyphLink, Container())),
      FApply(new QPushButton("Apply", Container())) {
    setObjectName("TFramePropProjectSize");
    resize(Scaled(451, this), Scaled(110, this));
    Panel()->setObjectName("panelProjectsize");
    Panel()->SetCaption("Project Size");
    Panel()->SetUseCheckBox(false);
    Panel()->SetHeightExpanded(Scaled(110, this));
    FPresets->setObjectName("cbpresets");
    FAspectLock->setObjectName("btnAspectLock");
    FAspectLock->setToolTip("Keep Aspect Ratio");
    FApply->setObjectName("btnAplly");
    FApply->setCursor(Qt::PointingHandCursor);
    connect(FPresets, &QComboBox::currentIndexChanged, this, &TFramePropProjectSize::PresetsChange);
    connect(FApply, &QPushButton::clicked, this, &TFramePropProjectSize::ApplyClick);
    connect(FWidth, &QSpinBox::valueChanged, this, [this] { SizeEdited(true); });
    connect(FHeight, &QSpinBox::valueChanged, this, [this] { SizeEdited(false); });
}

// The order of the items is a contract: row 0 is the custom size, row 1 the original size, and the
// presets follow in table order. RowOf and PresetsChange convert between rows and table indexes on
// that basis, so a new fixed row must also change the row constants. Both fields start disabled
// and open only when the custom row is current.
void TFramePropProjectSize::Init() {
    FPresets->addItem("Custom Size");
    FPresets->addItem("Original Size");
    for (const TRProjectSizePreset& preset : ProjectSizePresets)
        FPresets->addItem(QString("%1 x %2  %3")
                              .arg(preset.Width)
                              .arg(preset.Height)
                              .arg(QString::fromUtf8(preset.Name)));
    FWidth->setEnabled(false);
    FHeight->setEnabled(false);
    SetContainerHeight(Scaled(80, this));
    TFramePropBase::Init();
    LayoutControls();
}

TRPropProjectSize* TFramePropProjectSize::Group() const {
    return dynamic_cast<TRPropProjectSize*>(FProperty);
}

void TFramePropProjectSize::LoadControls() {
    const TRPropProjectSize* group = Group();
    if (!group)
        return;
    FWidth->setValue(group->Width);
    FHeight->setValue(group->Height);
    // The row is sought from the fields' values, after any clamping, so the list agrees with the
    // numbers on display.
    FPresets->setCurrentIndex(RowOf(FWidth->value(), FHeight->value(), *group));
    // The explicit call is needed because QComboBox emits no signal when the index stays the same,
    // and the enabled states must still be brought up to date.
    PresetsChange();
}

// The size the project was created with first, then the preset of that size: the list reads
// the same after an undo or a redo as after the Apply that made the size.
int TFramePropProjectSize::RowOf(int width, int height, const TRPropProjectSize& group) {
    // Tested first, so a preset with the same dimensions as the original size never hides the
    // original row.
    if (width == group.OriginalWidth && height == group.OriginalHeight)
        return OriginalSizeRow;
    // Presets start one row after the original size: table index 0 is row 2, index 3 is row 5.
    for (int i = 0; i < ProjectSizePresetCount; ++i)
        if (ProjectSizePresets[i].Width == width && ProjectSizePresets[i].Height == height)
            return OriginalSizeRow + 1 + i;
    return CustomSizeRow;
}

// Enabling comes before the Loading() test because a load needs it too; the values themselves must
// then be left as loaded.
void TFramePropProjectSize::PresetsChange() {
    const TRPropProjectSize* group = Group();
    if (!group)
        return;
    const int row = FPresets->currentIndex();
    FWidth->setEnabled(row == CustomSizeRow);
    FHeight->setEnabled(row == CustomSizeRow);
    FAspectLock->setEnabled(row == CustomSizeRow);
    if (Loading())
        return;
    // Without the flag a pressed aspect lock would distort the pair as it is set. With an original
    // of 1920 x 1080 and a choice of 1080 x 1920, width 1080 would pull the height to 608, then
    // height 1920 would pull the width to 3413.
    FFollowing = true;
    // Returning to the custom row drops a previewed preset and starts from the size the group
    // still holds.
    if (row == CustomSizeRow) {
        FWidth->setValue(group->Width);
        FHeight->setValue(group->Height);
    } else if (row == OriginalSizeRow) {
        FWidth->setValue(group->OriginalWidth);
        FHeight->setValue(group->OriginalHeight);
    } else if (row > OriginalSizeRow && row - OriginalSizeRow - 1 < ProjectSizePresetCount) {
        FWidth->setValue(ProjectSizePresets[row - OriginalSizeRow - 1].Width);
        FHeight->setValue(ProjectSizePresets[row - OriginalSizeRow - 1].Height);
    }
    FFollowing = false;
}

// Runs for each value change of either field; `widthChanged` names the field that leads, and the
// other is computed from it.
void TFramePropProjectSize::SizeEdited(bool widthChanged) {
    const TRPropProjectSize* group = Group();
    if (Loading() || FFollowing || !group || !FAspectLock->isChecked())
        return;
    // The lock keeps the proportions the project was created with; a project without an
    // original size has none to keep.
    if (group->OriginalWidth <= 0 || group->OriginalHeight <= 0)
        return;
    // The ratio comes from the original size and not from the current fields, so rounding does not
    // build up over repeated edits. For 1920 x 1080 it is 0.5625: a width of 1000 gives 562.5,
    // rounded to a height of 563, and a height of 720 gives a width of 1280.
    const double ratio = double(group->OriginalHeight) / group->OriginalWidth;
    // The setValue below emits valueChanged for the other field, which would come back here and
    // recompute the one being typed in.
    FFollowing = true;
    if (widthChanged)
        FHeight->setValue(static_cast<int>(std::lround(FWidth->value() * ratio)));
    else
        FWidth->setValue(static_cast<int>(std::lround(FHeight->value() / ratio)));
    FFollowing = false;
}

// The one place where the size reaches the group. The header's checked and expanded states are
// stored along with it, and the project is marked modified and repainted even when the size is the
// same.
void TFramePropProjectSize::ApplyClick() {
    TRProject* project = ActiveProject();
    TRPropProjectSize* group = Group();
    if (Loading() || !project || !group || !FObject)
        return;
    group->SetChecked(Panel()->Checked());
    group->SetExpanded(Panel()->Expanded());
    // Must be worked out before the assignments below, after which the group and the fields are
    // equal.
    const bool changed = group->Width != FWidth->value() || group->Height != FHeight->value();
    group->Width = FWidth->value();
    group->Height = FHeight->value();
    project->SetModified(true);
    EditorServices().RepaintScene();
    // A size is applied, not dragged: each Apply that changes it is an undo step of its own.
    if (changed)
        project->History_AddInsertDelete(FObject, undoProjectSize, undoIncrement);
}

void TFramePropProjectSize::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

// Places two lines of controls by hand, so it runs from Init and again on each resize. At scale 1
// and a width of 451, the fields start at 90 and share 451 - 90 - 20 = 341 pixels; the minimum of
// 200 keeps them usable in a narrow panel.
void TFramePropProjectSize::LayoutControls() {
    const int left = Scaled(20, this);
    const int labelWidth = Scaled(70, this);
    const int row = Scaled(24, this);
    const int gap = Scaled(8, this);
    const int fieldLeft = left + labelWidth;
    const int fieldsWidth = qMax(Scaled(200, this), width() - fieldLeft - left);
    Container()->resize(width(), Container()->height());
    FPresetsLabel->setGeometry(left, gap, labelWidth, row);
    FPresets->setGeometry(fieldLeft, gap, fieldsWidth, row);
    const int top = gap * 2 + row;
    const int lock = FAspectLock->width();
    const int applyWidth = Scaled(70, this);
    // What remains after the lock button, Apply and three gaps is halved between the two edits.
    // With 341 pixels and a lock 27 wide, each gets (341 - 27 - 70 - 24) / 2 = 110.
    const int edit = (fieldsWidth - lock - applyWidth - gap * 3) / 2;
    FSizeLabel->setGeometry(left, top, labelWidth, row);
    FWidth->setGeometry(fieldLeft, top, edit, row);
    // QRect::right() is the last pixel inside the rectangle, left + width - 1, so the extra 1
    // makes the gap exact.
    FAspectLock->move(FWidth->geometry().right() + gap + 1, top);
    FHeight->setGeometry(FAspectLock->geometry().right() + gap + 1, top, edit, row);
    FApply->setGeometry(fieldLeft + fieldsWidth - applyWidth, top, applyWidth, row);
    PanelResize();
}

namespace {

// Gives each frame class a plain creating function that can be passed to RegisterPropertyFrame;
// the new frame belongs to `parent`.
template <class Frame> TFramePropBase* NewFrame(QWidget* parent) {
    return new Frame(parent);
}

} // namespace

void RegisterPropertyFrames() {
    RegisterEffectGroupFrames();
    RegisterObjectGroupFrames();
    RegisterPropertyFrame(ptProjectSize, [](QWidget* parent) -> TFramePropBase* {
        return new TFramePropProjectSize(parent);
    });
    // Shapes and masks are edited by the same frame class, registered once under each type.
    for (TRPropertyType type : {ptShape, ptMask})
        RegisterPropertyFrame(type, NewFrame<TFramePropShape>);
    RegisterPropertyFrame(ptBackgroundFill, NewFrame<TFramePropBackgroundFill>);
    RegisterPropertyFrame(ptBackgroundBorder, NewFrame<TFramePropBackgroundBorder>);
    RegisterPropertyFrame(ptText, NewFrame<TFramePropText>);
    RegisterPropertyFrame(ptTextPath, NewFrame<TFramePropTextPath>);
    RegisterPropertyFrame(ptTextAnimation, NewFrame<TFramePropTextAnimation>);
    RegisterPropertyFrame(ptMediaSpeed, NewFrame<TFramePropMediaSpeed>);
    RegisterPropertyFrame(ptPlacement, NewFrame<TFramePropPlacement>);
}
