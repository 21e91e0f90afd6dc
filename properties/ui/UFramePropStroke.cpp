/*
 * Provides the Type, Fill and Thickness rows for frames that edit a TRPropShapeBrush. The
 * thickness travels through its table row, while derived frames call InitKinds once the object
 * type is known and LoadStroke and SaveStroke from their own load and save steps. Changes of kind
 * or brush go to PropertyChanged.
 */
#include "properties/ui/UFramePropStroke.h"

#include "core/ui/URDial.h"
#include "core/ui/URStyle.h"
#include "objects/URPropShapeBrush.h"
#include "properties/ui/URBrushControls.h"
#include "properties/ui/URShapeImageLists.h"
#include "properties/ui/URShapeKindControls.h"

#include <QSlider>
#include <QToolButton>

namespace {

// Returns a reference so that the editor row can both read and write the field; the group must
// really be a TRPropShapeBrush, as the cast does not check.
float& Thickness(TRPropBase& group) {
    return static_cast<TRPropShapeBrush&>(group).FThickness;
}

const TREditorRow ThicknessRow = {"edBackgroundBorderThickness",
                                  "Thickness",
                                  0,
                                  20,
                                  "px",
                                  1,
                                  1,
                                  {1, 5, 10, 15, 20},
                                  1,
                                  Thickness};

} // namespace

TFramePropStroke::TFramePropStroke(TUndoType undoType, const char* frameName, const char* panelName,
                                   const QString& caption, bool adjustable, QWidget* parent)
    : TFramePropRows(undoType, frameName, panelName, caption, parent),
      FKind(new TRShapeKindControls(Container(), this)) {
    FKind->SetAdjustable(adjustable);
    FKind->Adjust()->setMinimumWidth(Scaled(180, this));
    AddRow("Type", {FKind->Button(), FKind->Adjust(), FKind->Angle()});
    auto* fill = new QWidget;
    // The brush controls are placed by their own Layout call and not by the row, so the holder
    // needs a fixed size. Its width of 300 matches the one InitKinds passes to Layout.
    fill->setFixedSize(Scaled(300, this), Scaled(24, this));
    FBrush = new TRBrushControls(fill, {brsSolid, brsGradientLinear, brsGradientRadial});
    AddRow("Fill", {fill});
    AddEditor(ThicknessRow);
    connect(FKind, &TRShapeKindControls::Changed, this, &TFramePropStroke::PropertyChanged);
    connect(FBrush, &TRBrushControls::Changed, this, &TFramePropStroke::PropertyChanged);
}

void TFramePropStroke::InitKinds(TRObjectType type) {
    const TRShapeImageLists& lists = ShapeImageLists();
    FKind->Fill(type, &lists.ShapeSketchLargeList, &lists.ShapeSketchImageList);
    FKind->Select(QString());
    FBrush->SetStyle(brsSolid);
    FBrush->Layout(0, 0, Scaled(300, this));
}

void TFramePropStroke::LoadStroke(const TRPropShapeBrush& group) {
    FBrush->SetStyle(group.FBrushStyle);
    FBrush->UpdateInterface();
    FBrush->Load(group.FRotation, group.FColors);
    FKind->Select(group.FShapeName);
}

void TFramePropStroke::SaveStroke(TRPropShapeBrush& group) {
    group.FBrushStyle = FBrush->Style();
    group.FRotation = FBrush->Rotation();
    FBrush->Save(group.FColors);
    // No selected kind gives an empty string, which must not overwrite the stored shape name.
    const QString kind = FKind->SelectedKind();
    if (!kind.isEmpty())
        group.FShapeName = kind;
}
