#pragma once
// The part the sketch and progress-bar frames share: the shape-kind row, the brush row (style,
// gradient angle, the two stops on a two-thumb track, the solid colour) and the thickness.

#include "properties/ui/UFramePropRows.h"

class TRBrushControls;
class TRPropShapeBrush;
class TRShapeKindControls;

class TFramePropStroke : public TFramePropRows {
    Q_OBJECT
public:
    TRShapeKindControls* Kind() const { return FKind; }
    TRBrushControls* Brush() const { return FBrush; }

protected:
    // The Type, Fill and Thickness rows; `adjustable` offers the kind's adjust value.
    TFramePropStroke(TUndoType undoType, const char* frameName, const char* panelName,
                     const QString& caption, bool adjustable, QWidget* parent);
    // The gallery of the kinds `type` offers, with the outlined icons.
    void InitKinds(TRObjectType type);
    // Style, angle and stops, then the kind, from the group.
    void LoadStroke(const TRPropShapeBrush& group);
    // Style, angle, the two stops and the kind into the group (a list of another length is
    // replaced by two stops).
    void SaveStroke(TRPropShapeBrush& group);

private:
    TRShapeKindControls* FKind;
    TRBrushControls* FBrush;
};
