/*
 * Shows and edits a shape kind with its roundness, or with an angle dial in place of the roundness
 * bar. Init fills the gallery for one object type, LoadControls copies the bound group into the
 * controls, and SaveControls writes them back. Both changes reported by the kind controls go to
 * PropertyChanged.
 */
#include "properties/ui/UFramePropShape.h"

#include "core/ui/URDial.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropShape.h"
#include "properties/ui/URShapeImageLists.h"

#include <QLabel>
#include <QSlider>

TFramePropShape::TFramePropShape(QWidget* parent)
    : TFramePropBase(undoShape, parent), FTypeLabel(new QLabel("Type", Container())),
      FKind(new TRShapeKindControls(Container(), this)) {
    setObjectName("TFramePropShape");
    resize(Scaled(451, this), Scaled(60, this));
    Panel()->setObjectName("panelShape");
    Panel()->SetCaption("Shape");
    Panel()->SetUseCheckBox(false);
    Panel()->SetHeightCompact(Scaled(25, this));
    Panel()->SetHeightExpanded(Scaled(60, this));
    FTypeLabel->setObjectName("lbtype");
    FKind->Angle()->setObjectName("edAngle");
    connect(FKind, &TRShapeKindControls::Changed, this, &TFramePropShape::PropertyChanged);
    connect(FKind, &TRShapeKindControls::AdjustChanged, this, &TFramePropShape::PropertyChanged);
}

void TFramePropShape::Init() {
    Init(otShape);
}

void TFramePropShape::Init(TRObjectType type) {
    const TRShapeImageLists& lists = ShapeImageLists();
    FKind->Fill(type, &lists.ShapeIconLargeList, &lists.ShapeIconImageList);
    SetContainerHeight(Scaled(35, this));
    // The qualified call matters: a plain Init() would reach the override above, which calls this
    // overload again without end.
    TFramePropBase::Init();
    Panel()->SetExpanded(false);
    PanelResize();
    LayoutControls();
}

TRPropShape* TFramePropShape::Group() const {
    // Gives null for a null property or one of another class; loading and saving then do nothing.
    return dynamic_cast<TRPropShape*>(FProperty);
}

void TFramePropShape::LoadControls() {
    const TRPropShape* group = Group();
    if (!group)
        return;
    FKind->Select(group->FShapeName);
    // The bar works in whole hundredths: a roundness of 0.25 shows as 25.
    FKind->Adjust()->setValue(int(group->FRoundness * 100));
    FKind->ShowAngle(group->FRoundness);
}

void TFramePropShape::SaveControls() {
    TRPropShape* group = Group();
    const QString kind = FKind->SelectedKind();
    // With no kind selected the group stays untouched, roundness included.
    if (!group || kind.isEmpty())
        return;
    group->FShapeName = kind;
    group->FRoundness = FKind->Roundness(group->FRoundness);
}

void TFramePropShape::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropShape::LayoutControls() {
    const int left = Scaled(20, this);
    const int row = Scaled(24, this);
    const int top = Scaled(4, this);
    const int labelWidth = Scaled(70, this);
    // The container takes the new width first; its height stays as Init set it.
    Container()->resize(width(), Container()->height());
    FTypeLabel->setGeometry(left, top, labelWidth, row);
    FKind->Layout(left + labelWidth, top, width() - left, row);
    PanelResize();
}
