#pragma once
// The inspector frame of the Shape group and of the Mask group of picture objects: a type
// button opening a gallery of the kinds the object type offers, an adjust track bar, and an
// angle dial in its place for the speech balloons (whose adjust value is the tail's position
// round the rectangle). A change records one undoShape step.

#include "core/URPropBase.h"
#include "properties/ui/UFramePropBase.h"
#include "properties/ui/URShapeKindControls.h"

class QLabel;
class TRPropShape;

class TFramePropShape : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropShape(QWidget* parent = nullptr);

    // Set-up for the shape frame of a shape object.
    void Init() override;
    // Set-up for the frame of object type `type`: the gallery offers the kinds allowed for it.
    void Init(TRObjectType type);

    QToolButton* ShapeButton() const { return FKind->Button(); }
    TRGalleryMenu* Gallery() const { return FKind->Gallery(); }
    QSlider* Roundness() const { return FKind->Adjust(); }
    TRDial* Angle() const { return FKind->Angle(); }
    QMenu* AdjustMenu() const { return FKind->AdjustMenu(); }

protected:
    void LoadControls() override;
    void SaveControls() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TRPropShape* Group() const;
    void LayoutControls();

    QLabel* FTypeLabel;
    TRShapeKindControls* FKind;
};
