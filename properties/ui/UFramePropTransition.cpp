/*
 * Edits an object's transition, with one frame class serving the in, out and whole-object sides.
 * SetSide picks the side, fills the list with the kinds it offers and sets the captions;
 * LayoutKind then shows the rows the chosen kind needs, taken from the KindLayouts table.
 * LoadOthers and SaveOthers carry the values between group and controls, and RecordChange files
 * the undo step under the side being edited. Playback goes through a callback that has to be
 * installed first, and the text animation frame shares it through PlayTimelineSpan.
 */
#include "properties/ui/UFramePropTransition.h"

#include "core/UREditorServices.h"
#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/ui/URColorButton.h"
#include "core/ui/UREaseMenu.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "properties/ui/UFramePropFlipOpacity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace {

// One editor serves as border, blur size, strength, zoom and so on. LayoutKind replaces this
// caption and unit to suit the kind, while the value stays in FBorderSize throughout.
const TREditorRow BorderSizeRow = {"edBorderSize",
                                   "Border",
                                   0,
                                   100,
                                   "px",
                                   10,
                                   2,
                                   {0, 10, 20, 30},
                                   1,
                                   FieldOf<TRPropTransition, &TRPropTransition::FBorderSize>};
const TREditorRow TransitionScaleRow = {
    "edScale", "Scale",
    0,         500,
    "%",       100,
    5,         {0, 50, 80, 100, 200, 300, 400, 500},
    100,       FieldOf<TRPropTransition, &TRPropTransition::FScale>};

// The rows a kind shows and the caption and unit of its parameter (no caption: hidden).
struct KindLayout {
    // Places not filled in the table are null, and LayoutOf skips them.
    const char* Names[4];
    bool Direction, Movement, Center, Border;
    const char* Caption;
    const char* Unit;
};

// The custom entry has to stay first, because LayoutKind recognises the custom kinds by the
// address of element 0. A new kind needs a name in this table, or its direction, centre and border
// rows stay hidden.
const KindLayout KindLayouts[] = {
    {{"Custom", "Custom In", "Custom Out"}, false, true, false, false, "Blur Size", "px"},
    {{"Circle Open", "Circle Close", "Rectangle Open", "Rectangle Close"},
     false,
     false,
     true,
     true,
     "Border",
     "px"},
    {{"Reveal", "Wipe"}, true, false, false, true, "Border", "px"},
    {{"Slide", "Flip"}, true, false, false, false, "Blur Size", "px"},
    {{"Pixelate"}, false, false, false, false, "Size", "px"},
    {{"Genie"}, false, false, false, false, "Position", "%"},
    {{"Magnify"}, false, false, true, false, "Zoom", "%"},
    {{"Swirl", "Radial Blur", "Spin Blur", "Fisheye Lens"},
     false,
     false,
     true,
     false,
     "Strength",
     ""},
    {{"Dissolve"}, false, false, false, false, "Strength", ""},
    {{"Zoom In", "Zoom Out"}, false, false, false, false, nullptr, ""},
};

// Matches the whole name exactly. The result points into the static table, so it stays valid; null
// means the name has no entry, and the caller has to allow for that.
const KindLayout* LayoutOf(const QString& name) {
    for (const KindLayout& layout : KindLayouts)
        for (const char* kind : layout.Names)
            if (kind && name == QLatin1String(kind))
                return &layout;
    return nullptr;
}

QToolButton* Radio(const char* name, const QString& caption, const QString& hint) {
    QToolButton* button = MakeToggle(name, caption, hint);
    button->setAutoExclusive(true);
    return button;
}

QSlider* CenterTrack(const char* name) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    // Hundredths of the stored centre, so the ends stand for -1 and 1.
    slider->setRange(-100, 100);
    return slider;
}

TRTransitionPlay& TransitionPlay() {
    // Being local to the function, the callback is constructed on first use and is ready even if
    // it is installed while other static objects are still being set up.
    static TRTransitionPlay play;
    return play;
}

} // namespace

// Replaces the callback installed before. An empty one turns playback off, since both users test
// it before calling.
void InstallTransitionPlay(TRTransitionPlay play) {
    TransitionPlay() = std::move(play);
}

// Does nothing until a callback has been installed.
void PlayTimelineSpan(std::int32_t start, std::int32_t end) {
    if (TransitionPlay())
        TransitionPlay()(start, end);
}

TFramePropTransition::TFramePropTransition(QWidget* parent)
    : TFramePropRows(undoTransitionIn, "TransitionIn", "panelTransition", "Transition In", parent),
      FName(new QComboBox), FEase(MakeToggle("btnEase", "Ease", "Easing function")),
      FPlay(MakeToggle("btnPlay", QString(QChar(0x25B6)), "Play")),
      FEaseMenu(new QMenu(this)), FDirections{Radio("btnLeft", QString(QChar(0x25C0)), "Left"),
                                              Radio("btnDown", QString(QChar(0x25BC)), "Down"),
                                              Radio("btnUp", QString(QChar(0x25B2)), "Up"),
                                              Radio("btnRight", QString(QChar(0x25B6)), "Right")},
      FMovements{MakeToggle("btnMoveLeft", QString(QChar(0x25C0)), "Left"),
                 MakeToggle("btnMoveDown", QString(QChar(0x25BC)), "Down"),
                 MakeToggle("btnMoveUp", QString(QChar(0x25B2)), "Up"),
                 MakeToggle("btnMoveRight", QString(QChar(0x25B6)), "Right"),
                 MakeToggle("btnMoveCenter", QString(QChar(0x25CF)), "Center")},
      FCenter(MakeToggle("btnCenter", QString(QChar(0x25CE)), "Center")),
      FCenterX(CenterTrack("trackCenterX")), FCenterY(CenterTrack("trackCenterY")),
      FBorderType(new QComboBox), FColor(new TRColorButton), FFade(new QCheckBox),
      FSpin(new QCheckBox("Spin")), FType(new QComboBox), FIncludeBack(new QCheckBox("Back")) {
    FName->setObjectName("cbName");
    FName->setMinimumWidth(Scaled(160, this));
    FEase->setCheckable(false);
    FEase->setMenu(FEaseMenu);
    FEase->setPopupMode(QToolButton::InstantPopup);
    FPlay->setCheckable(false);
    FCenter->setCheckable(false);
    FBorderType->setObjectName("cbBorderType");
    // The first style uses no colour, so the colour button is visible from position 1 on. The
    // position itself is saved as FBorderType.
    FBorderType->addItems({"Alpha Gradient", "Solid Color", "Color Gradient"});
    FColor->setObjectName("btnColor");
    FFade->setObjectName("edfade");
    FSpin->setObjectName("edspin");
    FType->setObjectName("cbType");
    // The list position is the stored FType, so the order of these items must be kept.
    FType->addItems({"First / Last", "First / Current", "Current / Last", "Current / Current"});
    FIncludeBack->setObjectName("edincludeback");
    FIncludeBack->setToolTip("Include Background");
    AddRow("Name", {FName, FEase, FPlay})->setObjectName("pName");
    // As with the movements below, the position plus one is the stored code: Left is 1 and Right
    // is 4.
    FDirectionRow =
        AddRow("Direction", {FDirections[0], FDirections[1], FDirections[2], FDirections[3]});
    FMovementRow = AddRow(
        "Movement", {FMovements[0], FMovements[1], FMovements[2], FMovements[3], FMovements[4]});
    FCenterRow = AddRow("Center X,Y", {FCenter, FCenterX, FCenterY});
    AddEditor(BorderSizeRow);
    AddEditor(TransitionScaleRow);
    FBorderRow = AddRow("Style", {FBorderType, FColor});
    FFadeRow = AddRow("Fade", {FFade, FSpin});
    FTypeRow = AddRow("Images", {FType, FIncludeBack});
    FDirectionRow->setObjectName("pDirection");
    FMovementRow->setObjectName("pMovement");
    FCenterRow->setObjectName("pCenter");
    FBorderRow->setObjectName("pborder");
    FFadeRow->setObjectName("pfade");
    FTypeRow->setObjectName("pType");

    FillEaseMenu(*FEaseMenu, [this](int ease) { EaseClick(ease); });

    connect(FName, &QComboBox::activated, this, &TFramePropTransition::NameChange);
    connect(FPlay, &QToolButton::clicked, this, &TFramePropTransition::PlayClick);
    // Nothing is saved here directly: each slider that actually moves emits valueChanged, which
    // reports the edit. A slider already at 0 stays silent.
    connect(FCenter, &QToolButton::clicked, this, [this] {
        FCenterX->setValue(0);
        FCenterY->setValue(0);
    });
    for (QAbstractButton* button : FDirections)
        connect(button, &QAbstractButton::clicked, this, &TFramePropTransition::PropertyChanged);
    for (QAbstractButton* button : FMovements)
        connect(button, &QAbstractButton::clicked, this, [this, button] { MovementClick(button); });
    // These two signals also fire when code moves the sliders, so loading an object passes through
    // PropertyChanged as well; the same holds for the toggled signals of the check boxes below.
    connect(FCenterX, &QSlider::valueChanged, this, &TFramePropTransition::PropertyChanged);
    connect(FCenterY, &QSlider::valueChanged, this, &TFramePropTransition::PropertyChanged);
    // The colour button is updated before the edit is reported, as LayoutKind is not run for a
    // change of style.
    connect(FBorderType, &QComboBox::activated, this, [this] {
        FColor->setVisible(FBorderType->currentIndex() > 0);
        PropertyChanged();
    });
    connect(FColor, &TRColorButton::Changed, this, &TFramePropTransition::PropertyChanged);
    for (QCheckBox* box : {FFade, FSpin, FIncludeBack})
        connect(box, &QCheckBox::toggled, this, &TFramePropTransition::PropertyChanged);
    connect(FType, &QComboBox::activated, this, &TFramePropTransition::PropertyChanged);
}

// The side is applied first, so the list of kinds is filled before the base class sets up the
// frame.
void TFramePropTransition::Init() {
    SetSide(FSide, FObjectType);
    TFramePropRows::Init();
}

void TFramePropTransition::SetSide(TRPropertyType side, TRObjectType objectType) {
    FSide = side;
    FObjectType = objectType;
    // Every side other than in and out is treated as the whole object. That form has no check box
    // in its header and is the one that shows the Images row.
    const bool object = side != ptTrIn && side != ptTrOut;
    setObjectName(side == ptTrIn    ? "TransitionIn"
                  : side == ptTrOut ? "TransitionOut"
                                    : "TransitionObj");
    Panel()->SetCaption(side == ptTrIn    ? "Transition In"
                        : side == ptTrOut ? "Transition Out"
                                          : "Transition");
    Panel()->SetUseCheckBox(!object);
    FTypeRow->setHidden(!object);
    // The list is rebuilt from nothing, so the selection is lost and the held kind has to be
    // loaded again afterwards.
    FName->clear();
    for (const TRTransitionKind& kind : TransitionKinds) {
        const bool offered = side == ptTrIn    ? kind.ForIn
                             : side == ptTrOut ? kind.ForOut
                                               : kind.ForObject;
        // Zoom In on the in side and Zoom Out on the out side are offered to zoom areas alone; for
        // a picture the same loop leaves them out.
        const bool zoom = (side == ptTrIn && qstrcmp(kind.Name, "Zoom In") == 0) ||
                          (side == ptTrOut && qstrcmp(kind.Name, "Zoom Out") == 0);
        if (offered && (!zoom || objectType == otZoomArea))
            FName->addItem(kind.Name);
    }
    // Counts the kinds this side offers. LoadOthers passes it to SelectHeldKind, so it has to be
    // taken right after the fill, while the list holds nothing else.
    FListed = FName->count();
    LayoutKind();
}

// Value editors are found by their key, other rows by the object name given in the constructor;
// null if neither matches.
QWidget* TFramePropTransition::Row(const char* name) const {
    if (TRGPEditEx* editor = Editor(name))
        return editor;
    return Container()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

void TFramePropTransition::LayoutKind() {
    const KindLayout* layout = LayoutOf(FName->currentText());
    // Both tests have to hold: the name is a custom one and it is the first item of the list. A
    // custom kind at a later position shows no movement, scale or fade rows.
    const bool custom = FName->currentIndex() == 0 && layout == &KindLayouts[0];
    FDirectionRow->setHidden(!layout || !layout->Direction);
    FMovementRow->setHidden(!custom);
    FCenterRow->setHidden(!layout || !layout->Center);
    FBorderRow->setHidden(!layout || !layout->Border);
    FFadeRow->setHidden(!custom);
    Editor("edScale")->setHidden(!custom);
    TRGPEditEx* parameter = Editor("edBorderSize");
    // Hidden only for kinds listed without a caption, which are the two zooms. A name missing from
    // the table keeps the editor visible with the caption and unit it had last; "Genie" relabels
    // it "Position" in %.
    parameter->setHidden(layout && !layout->Caption);
    if (layout && layout->Caption) {
        parameter->SetCaption(layout->Caption);
        parameter->SetUM(layout->Unit);
    }
    FColor->setVisible(FBorderType->currentIndex() > 0);
    LayoutRows();
}

// Unchecked cast: the callers need FProperty to be set and to be a transition.
TRPropTransition& TFramePropTransition::Group() const {
    return static_cast<TRPropTransition&>(*FProperty);
}

// The rows are switched before the edit is reported, so the frame already shows the new kind's
// controls when the change is handled.
void TFramePropTransition::NameChange() {
    LayoutKind();
    PropertyChanged();
}

// Releases the other buttons by hand, because an auto-exclusive row could not be left empty. With
// none pressed, SaveOthers stores movement 0.
void TFramePropTransition::MovementClick(QAbstractButton* button) {
    for (QAbstractButton* other : FMovements)
        if (other != button)
            other->setChecked(false);
    PropertyChanged();
}

void TFramePropTransition::EaseClick(int ease) {
    if (Loading() || !ActiveProject() || !FProperty || !FObject)
        return;
    // SaveOthers reads this member, so it is set before the edit is reported; the tick in the menu
    // is for display.
    FEaseValue = ease;
    SetCheckMenuItem(ease);
    // Unlike a bare menu choice, the curve is an edit like any other: it is undone and it
    // marks the project modified.
    PropertyChanged();
}

void TFramePropTransition::SetCheckMenuItem(int ease) {
    CheckEaseMenu(*FEaseMenu, ease);
}

int TFramePropTransition::CheckedEase() const {
    // The leading :: is needed because this method hides the free function of the same name.
    return ::CheckedEase(*FEaseMenu);
}

void TFramePropTransition::PlayClick() {
    if (Loading() || !ActiveProject() || !FProperty || !FObject || !TransitionPlay())
        return;
    const TRPropTransition& group = Group();
    // An object from 1000 to 6000 with a duration of 500 plays 1000 to 1500 for its in side, 5500
    // to 6000 for its out side, and the whole 1000 to 6000 otherwise.
    std::int32_t start = FObject->TimeStart();
    std::int32_t end = FObject->TimeEnd();
    if (FSide == ptTrIn)
        end = start + group.FDuration;
    else if (FSide == ptTrOut)
        start = end - group.FDuration;
    TransitionPlay()(start, end);
}

void TFramePropTransition::LoadOthers() {
    const TRPropTransition& group = Group();
    // An index outside the list is brought to the nearest item, so a stored 7 shows as the last
    // one, 3.
    FType->setCurrentIndex(qBound(0, group.FType, FType->count() - 1));
    // The object holds its kind whether or not its side offers it (a zoom area's kinds pasted
    // onto a picture, which plays neither of them).
    SelectHeldKind(*FName, FListed, group.FName);
    // A stored 0.25 becomes 25 on the slider; the conversion cuts toward zero.
    FCenterX->setValue(int(group.FCenterX * 100));
    FCenterY->setValue(int(group.FCenterY * 100));
    FBorderType->setCurrentIndex(qBound(0, group.FBorderType, FBorderType->count() - 1));
    FColor->SetColor(ToQColor(group.FColor));
    if (group.FDirection >= 1 && group.FDirection <= 4)
        FDirections[group.FDirection - 1]->setChecked(true);
    FFade->setChecked(group.FFade);
    FSpin->setChecked(group.FSpin);
    FIncludeBack->setChecked(group.FIncludeBack);
    for (int i = 0; i < 5; ++i)
        FMovements[i]->setChecked(group.FMoveDirection == i + 1);
    FEaseValue = group.FEase;
    SetCheckMenuItem(group.FEase);
    // Has to follow the name and the border style, since the visible rows and the colour button
    // are worked out from both.
    LayoutKind();
}

void TFramePropTransition::SaveOthers() {
    TRPropTransition& group = Group();
    group.FType = FType->currentIndex();
    group.FName = FName->currentText();
    group.FCenterX = float(FCenterX->value()) / 100;
    group.FCenterY = float(FCenterY->value()) / 100;
    group.FBorderType = FBorderType->currentIndex();
    group.FColor = ToTColor(FColor->Color());
    // With no button pressed, the stored direction is left as it is.
    for (int i = 0; i < 4; ++i)
        if (FDirections[i]->isChecked())
            group.FDirection = i + 1;
    // Cleared first, because no movement pressed is a valid choice and must replace the earlier
    // code.
    group.FMoveDirection = 0;
    for (int i = 0; i < 5; ++i)
        if (FMovements[i]->isChecked())
            group.FMoveDirection = i + 1;
    group.FFade = FFade->isChecked();
    group.FSpin = FSpin->isChecked();
    group.FIncludeBack = FIncludeBack->isChecked();
    group.FEase = FEaseValue;
    // The clip draws its transitions' ramps: switched on or off, they come and go with it.
    EditorServices().RepaintTimeline();
}

// The constructor gives the base class the undo type of the in side, but SetSide can change the
// side later. The type is therefore chosen from FSide at the moment of the change, so that an edit
// to an out transition is recorded as one.
void TFramePropTransition::RecordChange(TRProject& project) {
    const TUndoType type = FSide == ptTrIn    ? undoTransitionIn
                           : FSide == ptTrOut ? undoTransitionOut
                                              : undoTransitionObj;
    project.History_AddModify(FObject, type, undoIncrement);
}
