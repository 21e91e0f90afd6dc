/*
 * Connects a brush group to the brush controls and an opacity editor, and serves as the base for
 * frames that add more rows. The protected constructor takes what differs between such frames:
 * undo kind, caption and body height. Init then sets ranges and heights, after which loading and
 * saving copy values between the group and the controls. Layout is virtual, so a resize also
 * places the rows of a derived frame.
 */
#include "properties/ui/UFramePropBackgroundFill.h"

#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropBrush.h"
#include "properties/ui/URBrushControls.h"

#include <QLabel>

// Delegates to the shared constructor and adds only the object names, which a derived frame sets
// for itself.
TFramePropBackgroundFill::TFramePropBackgroundFill(QWidget* parent)
    : TFramePropBackgroundFill(undoBackgroundFill, "Background", 60, parent) {
    setObjectName("TFramePropBackgroundFill");
    Panel()->setObjectName("panelBackgroundFill");
}

TFramePropBackgroundFill::TFramePropBackgroundFill(TUndoType undoType, const QString& caption,
                                                   int bodyHeight, QWidget* parent)
    : TFramePropBase(undoType, parent),
      FBrush(new TRBrushControls(Container(), {brsSolid, brsGradientLinear, brsGradientRadial})),
      FOpacity(new TRGPEditEx(Container())), FBodyHeight(bodyHeight) {
    // Opening, closing or switching the group from its header then does not write the brush
    // controls back.
    UseHeaderHandler();
    resize(Scaled(451, this), Scaled(25 + bodyHeight, this));
    Panel()->SetCaption(caption);
    auto* label = new QLabel("Fill", Container());
    label->setObjectName("lbcolor");
    label->move(Scaled(20, this), Scaled(6, this));
    FOpacity->setObjectName("edBackgroundOpacity");
    FOpacity->SetCaption("Opacity");
    connect(FBrush, &TRBrushControls::Changed, this, &TFramePropBackgroundFill::PropertyChanged);
    connect(FOpacity, &TRGPEditEx::Changed, this, &TFramePropBackgroundFill::PropertyChanged);
}

void TFramePropBackgroundFill::Init() {
    FOpacity->SetMinMaxValues(0, 100);
    FOpacity->SetUM("%");
    FOpacity->SetDefaultValue(100);
    FOpacity->SetSnapValues({0, 25, 50, 75, 100});
    FOpacity->SetSnapDelta(5);
    FBrush->SetStyle(brsSolid);
    // The expanded height has to be known before the base Init opens the panel.
    SetContainerHeight(Scaled(FBodyHeight, this));
    TFramePropBase::Init();
    // The base Init leaves the panel expanded, so collapsing it must come afterwards.
    Panel()->SetExpanded(false);
    PanelResize();
    LayoutControls();
}

// Gives null for no group as well as for a group that is not a brush, and loading and saving then
// do nothing.
TRPropBrush* TFramePropBackgroundFill::Group() const {
    return dynamic_cast<TRPropBrush*>(FProperty);
}

void TFramePropBackgroundFill::LoadControls() {
    const TRPropBrush* group = Group();
    if (!group)
        return;
    FBrush->SetStyle(group->FBrushStyle);
    FBrush->UpdateInterface();
    FBrush->Load(group->FRotation, group->FColors);
    // The group stores opacity as a fraction and the editor shows percent: 0.25 loads as 25, and
    // saving divides by 100 again.
    FOpacity->SetValue(double(group->FOpacity) * 100);
}

void TFramePropBackgroundFill::SaveControls() {
    TRPropBrush* group = Group();
    if (!group)
        return;
    group->FBrushStyle = FBrush->Style();
    group->FRotation = FBrush->Rotation();
    group->FOpacity = static_cast<float>(FOpacity->Value() / 100);
    FBrush->Save(group->FColors);
}

int TFramePropBackgroundFill::Left() const {
    return Scaled(20, this);
}

int TFramePropBackgroundFill::RowWidth() const {
    return width() - 2 * Left();
}

int TFramePropBackgroundFill::RowHeight() const {
    return Scaled(26, this);
}

void TFramePropBackgroundFill::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropBackgroundFill::LayoutControls() {
    Container()->resize(width(), Container()->height());
    FBrush->Layout(Left() + Scaled(70, this), Scaled(4, this), width() - Left());
    // The second row starts at 4 + 26 = 30 and ends at 54 at a scale of 1, which fits the plain
    // fill frame's body of 60.
    FOpacity->setGeometry(Left(), Scaled(4, this) + RowHeight(), RowWidth(), Scaled(24, this));
    PanelResize();
}
