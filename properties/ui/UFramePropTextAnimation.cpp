/*
 * Edits the settings that control how a text object's lines or letters are animated. Picking a
 * kind decides through LayoutKind which rows are visible, and user edits go through
 * PropertyChanged. LoadOthers copies the property group into the controls and SaveOthers copies
 * the controls back, so the two have to stay in step field by field. The easing code is kept in
 * FEaseValue between a menu choice and the save. The play button works out the time span of one
 * run and passes it to PlayTimelineSpan, which the transition frame also provides for its own
 * kinds.
 */
#include "properties/ui/UFramePropTextAnimation.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/ui/UREaseMenu.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropText.h"
#include "objects/URPropTextAnimation.h"
#include "properties/ui/UFramePropFlipOpacity.h"
#include "properties/ui/UFramePropTransition.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <span>

namespace {

// The interval and the duration are whole milliseconds: the frame loads and saves them itself.
const TREditorRow IntervalRow = {
    "edInterval", "Interval", 0, 2000, "ms", 33, 5, {0, 33, 66, 100, 200, 500, 1000, 1500, 2000}, 1,
    nullptr};
// The first string is the key by which LoadOthers and SaveOthers fetch this editor through
// Editor(), so a rename has to be made in all three places.
const TREditorRow DurationRow = {
    "edDuration", "Duration", 100, 2000, "ms", 300, 5, {100, 200, 300, 500, 1000, 1500, 2000}, 1,
    nullptr};
// This row names its field, so neither LoadOthers nor SaveOthers mentions the scale.
const TREditorRow AnimationScaleRow = {
    "edScale", "Scale",
    0,         500,
    "%",       100,
    5,         {0, 50, 80, 100, 200, 300, 400, 500},
    100,       FieldOf<TRPropTextAnimation, &TRPropTextAnimation::FScale>};

// The rows each family of kinds uses.
enum class Family { Custom, Reveal, Slide };

// Any name that is not one of the four tested here counts as custom, including the empty text of a
// list without a selection.
Family FamilyOf(const QString& kind) {
    if (kind == QLatin1String("Reveal") || kind == QLatin1String("Wipe"))
        return Family::Reveal;
    if (kind == QLatin1String("Slide In") || kind == QLatin1String("Slide Out"))
        return Family::Slide;
    return Family::Custom;
}

// Qt applies auto-exclusivity among buttons with the same parent, so the direction buttons have to
// share one row widget to act as a single choice.
QToolButton* Radio(const char* name, char16_t glyph, const QString& hint) {
    QToolButton* button = MakeToggle(name, QString(QChar(glyph)), hint);
    button->setAutoExclusive(true);
    return button;
}

// Releases every button of an exclusive group, so that a stored code no button stands for is
// kept by the next change.
void ReleaseAll(std::span<QAbstractButton* const> buttons) {
    for (QAbstractButton* button : buttons) {
        // Qt refuses to uncheck the pressed button of an exclusive group, so exclusivity is lifted
        // around the call and then put back as it was.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(exclusive);
    }
}

// The code of the pressed button of a row (1 for the first), or `none`.
int PressedCode(std::span<QAbstractButton* const> buttons, int none) {
    // Codes are positions counted from one: with only the third button pressed the loop passes 1
    // and 2 and returns 3. If several were pressed, the first would win.
    int code = 1;
    for (QAbstractButton* button : buttons) {
        if (button->isChecked())
            return code;
        ++code;
    }
    return none;
}

} // namespace

TFramePropTextAnimation::TFramePropTextAnimation(QWidget* parent)
    : TFramePropRows(undoTextAnimation, "TFramePropTextAnimation", "panelTextAnimation",
                     "Text Animation", parent),
      FName(new QComboBox), FPlay(MakeToggle("btnPlay", QString(QChar(0x25B6)), "Play")),
      FEase(MakeToggle("btnEase", "Ease", "Easing function")),
      FEaseMenu(new QMenu(this)), FDirections{Radio("btnLeft", 0x25C0, "Left"),
                                              Radio("btnDown", 0x25BC, "Down"),
                                              Radio("btnUp", 0x25B2, "Up"),
                                              Radio("btnRight", 0x25B6, "Right"),
                                              Radio("btnCenter", 0x25A3, "Center"),
                                              Radio("btnCenterC", 0x25C9, "Center (circle)")},
      FMovements{MakeToggle("btnMoveLeft", QString(QChar(0x25C0)), "Left"),
                 MakeToggle("btnMoveDown", QString(QChar(0x25BC)), "Down"),
                 MakeToggle("btnMoveUp", QString(QChar(0x25B2)), "Up"),
                 MakeToggle("btnMoveRight", QString(QChar(0x25B6)), "Right"),
                 MakeToggle("btnMoveCenter", QString(QChar(0x25CF)), "Center")},
      FFade(new QCheckBox("Fade")), FSpin(new QCheckBox("Spin")), FOutline(new QComboBox) {
    FName->setObjectName("cbName");
    FName->setMinimumWidth(Scaled(160, this));
    for (const char* kind : TextAnimationKinds)
        FName->addItem(kind);
    // Play and Ease are actions rather than states, so they must not stay pressed after a click.
    FPlay->setCheckable(false);
    FEase->setCheckable(false);
    FEase->setMenu(FEaseMenu);
    FEase->setPopupMode(QToolButton::InstantPopup);
    FEaseMenu->setObjectName("pmEase");
    FFade->setObjectName("edfade");
    FSpin->setObjectName("edspin");
    FOutline->setObjectName("cboutline");
    // The position in this list is the stored outline mode (0, 1 or 2), so reordering the items
    // would change the meaning of saved values.
    FOutline->addItems({"Draw before animation", "Draw in animation", "Draw after animation"});
    AddRow("Name", {FName, FPlay, FEase})->setObjectName("pName");
    AddEditor(IntervalRow);
    AddEditor(DurationRow);
    // The position of a button plus one is its direction code, for example Down at index 1 is code
    // 2. LoadOthers, SaveOthers and DirectionButton all rely on this order.
    FDirectionRow = AddRow("Direction", {FDirections[0], FDirections[1], FDirections[2],
                                         FDirections[3], FDirections[4], FDirections[5]});
    FMovementRow = AddRow(
        "Movement", {FMovements[0], FMovements[1], FMovements[2], FMovements[3], FMovements[4]});
    AddEditor(AnimationScaleRow);
    FFadeRow = AddRow("Effects", {FFade, FSpin});
    FOutlineRow = AddRow("Outline", {FOutline});
    FDirectionRow->setObjectName("pDirection");
    FMovementRow->setObjectName("pMovement");
    FFadeRow->setObjectName("pfade");
    FOutlineRow->setObjectName("poutline");
    // The chosen direction and movement stand out as the check boxes' marks do.
    for (QWidget* row : {FDirectionRow, FMovementRow})
        row->setStyleSheet(QStringLiteral("QToolButton:checked { background: #%1; color: #%2; "
                                          "border: 1px solid #%1; border-radius: 3px; }")
                               .arg(TRStyleColors::Highlight, 6, 16, QLatin1Char('0'))
                               .arg(TRStyleColors::HighlightText, 6, 16, QLatin1Char('0')));

    FillEaseMenu(*FEaseMenu, [this](int ease) { EaseClick(ease); });

    // The signals used here (activated and clicked) come from the user alone. Values that
    // LoadOthers sets from code therefore do not come back through these connections as edits.
    connect(FName, &QComboBox::activated, this, &TFramePropTextAnimation::NameChange);
    connect(FPlay, &QToolButton::clicked, this, &TFramePropTextAnimation::PlayClick);
    for (QAbstractButton* button : FDirections)
        connect(button, &QAbstractButton::clicked, this, &TFramePropTextAnimation::PropertyChanged);
    for (QAbstractButton* button : FMovements)
        connect(button, &QAbstractButton::clicked, this, [this, button] { MovementClick(button); });
    for (QCheckBox* box : {FFade, FSpin})
        connect(box, &QCheckBox::clicked, this, &TFramePropTextAnimation::PropertyChanged);
    connect(FOutline, &QComboBox::activated, this, &TFramePropTextAnimation::PropertyChanged);
}

// Gives the exclusive direction row a pressed button from the start and matches the rows to the
// kind first in the list; loading an object replaces both.
void TFramePropTextAnimation::Init() {
    FDirections[0]->setChecked(true);
    LayoutKind();
    TFramePropRows::Init();
}

// Looks among the value editors first and then among the container's direct children by object
// name. A widget nested inside a row is not found this way, and an unknown name gives null.
QWidget* TFramePropTextAnimation::Row(const char* name) const {
    if (TRGPEditEx* editor = Editor(name))
        return editor;
    return Container()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// The cast is unchecked: FProperty has to be set and be a text animation group. EaseClick and
// PlayClick test for null before they get this far.
TRPropTextAnimation& TFramePropTextAnimation::Group() const {
    return static_cast<TRPropTextAnimation&>(*FProperty);
}

void TFramePropTextAnimation::LayoutKind() {
    // The kind is read from the list and not from the group, so a new choice changes the rows
    // before it has been saved. "Reveal" shows all six directions, "Slide In" the first four, and
    // a custom kind shows movement, scale and effects instead.
    const Family family = FamilyOf(FName->currentText());
    const bool custom = family == Family::Custom;
    FMovementRow->setHidden(!custom);
    Editor("edScale")->setHidden(!custom);
    FFadeRow->setHidden(!custom);
    FDirectionRow->setHidden(custom);
    FOutlineRow->setHidden(custom);
    // The custom kinds leave the centre buttons as they were: their row is hidden anyway.
    if (!custom)
        for (QAbstractButton* centre : {FDirections[4], FDirections[5]})
            centre->setHidden(family == Family::Slide);
    LayoutRows();
}

void TFramePropTextAnimation::NameChange() {
    LayoutKind();
    PropertyChanged();
}

void TFramePropTextAnimation::MovementClick(QAbstractButton* button) {
    // One choice at most, and pressing the chosen one again leaves none.
    for (QAbstractButton* other : FMovements)
        if (other != button)
            other->setChecked(false);
    // Qt has already toggled the clicked button when this runs. Pressing the chosen one again
    // therefore leaves no button checked, and SaveOthers stores 0 for no movement.
    PropertyChanged();
}

void TFramePropTextAnimation::EaseClick(int ease) {
    if (Loading() || !ActiveProject() || !FProperty || !FObject)
        return;
    // Has to be set before PropertyChanged, because SaveOthers takes the curve from this member
    // and not from the menu.
    FEaseValue = ease;
    CheckEaseMenu(*FEaseMenu, ease);
    // The curve is an edit like any other: it is undone, marks the project modified and shows.
    PropertyChanged();
}

// Disabling also closes the panel, while enabling leaves it closed or open as it was. The resize
// follows so that the frame height matches the new state.
void TFramePropTextAnimation::UpdateEnabled(bool enabled) {
    Panel()->setEnabled(enabled);
    if (!enabled)
        Panel()->SetExpanded(false);
    PanelResize();
}

void TFramePropTextAnimation::PlayClick() {
    if (Loading() || !ActiveProject() || !FProperty || !FObject)
        return;
    // While the timeline is playing the button acts as a stop button, whatever started the
    // playback.
    if (EditorServices().Playing()) {
        EditorServices().Stop();
        return;
    }
    // The length of a run depends on the text, which belongs to another property of the same
    // object; without a text property there is nothing to time.
    const auto* text = dynamic_cast<const TRPropText*>(FObject->GetProperty(ptText));
    if (!text)
        return;
    const TRPropTextAnimation& group = Group();
    // The line kinds play three lines' worth; the letter kinds one step per UTF-16 unit.
    const std::int64_t steps = group.IsLineKind() ? 3 : text->FText.size();
    // With an interval of 33 and a duration of 300, ten letters end 10 * 33 + 300 = 630 ms after
    // the start, and a line kind ends after 3 * 33 + 300 = 399 ms. The sum is made in 64 bits
    // because a long text with a long interval can exceed 32.
    const std::int32_t start = FObject->GetCurrentTransfTimeStart();
    const std::int64_t end = start + steps * group.FInterval + group.FDuration;
    // The span is cut at the object's end before it is narrowed to 32 bits.
    PlayTimelineSpan(start,
                     static_cast<std::int32_t>(std::min<std::int64_t>(end, FObject->TimeEnd())));
}

void TFramePropTextAnimation::LoadOthers() {
    const TRPropTextAnimation& group = Group();
    // findText gives -1 for a kind the list does not hold, and the list then shows its first item.
    FName->setCurrentIndex(std::max(0, FName->findText(group.FName)));
    Editor("edInterval")->SetValue(group.FInterval);
    Editor("edDuration")->SetValue(group.FDuration);
    if (group.FDirection >= 1 && group.FDirection <= 6)
        FDirections[group.FDirection - 1]->setChecked(true);
    else
        ReleaseAll(FDirections);
    // Index -1 leaves the list without a selection, which SaveOthers recognises as a mode to leave
    // alone.
    FOutline->setCurrentIndex(group.FOutline >= 0 && group.FOutline <= 2 ? group.FOutline : -1);
    FFade->setChecked(group.FFade);
    FSpin->setChecked(group.FSpin);
    for (int i = 0; i < 5; ++i)
        FMovements[i]->setChecked(group.FMoveDirection == i + 1);
    FEaseValue = group.FEase;
    CheckEaseMenu(*FEaseMenu, group.FEase);
    // Comes after the name has been set, since the rows are chosen from the list's current text.
    LayoutKind();
    UpdateEnabled(Panel()->isEnabled());
}

void TFramePropTextAnimation::SaveOthers() {
    TRPropTextAnimation& group = Group();
    group.FName = FName->currentText();
    // Any fraction in the editor is dropped, so 33.7 is stored as 33.
    group.FInterval = static_cast<std::int32_t>(std::trunc(Editor("edInterval")->Value()));
    group.FDuration = static_cast<std::int32_t>(std::trunc(Editor("edDuration")->Value()));
    // The current direction is passed as the fallback, so a code without a button survives the
    // save. Movement falls back to 0 instead, because no button pressed is a real choice there.
    group.FDirection = PressedCode(FDirections, group.FDirection);
    group.FMoveDirection = PressedCode(FMovements, 0);
    // An outline mode no item stands for (only from a file) stays.
    if (FOutline->currentIndex() >= 0)
        group.FOutline = FOutline->currentIndex();
    group.FFade = FFade->isChecked();
    group.FSpin = FSpin->isChecked();
    group.FEase = FEaseValue;
}
