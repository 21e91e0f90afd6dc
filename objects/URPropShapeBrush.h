#pragma once
// A shape group stroked with a brush of colour stops: the common part of the sketch-animation
// and progress-bar groups. The stops are written after the group's own attributes.

#include "objects/URColorStops.h"
#include "objects/URPropShape.h"

class TRPropShapeBrush : public TRPropWithStops<TRPropShape>,
                         public TRBrushSource,
                         public TRStrokeSource {
public:
    float Thickness() const override { return FThickness; }
    // The stops' gradient for the two gradient styles; any other style (a file may hold one)
    // strokes solid in the first stop's colour at its opacity times the group's.
    platform::render::BrushPtr Brush(float width, float height, bool translate) const override;
    QColor FirstColor() const override { return StopColor(FColors.GetColor(0)); }
    TRBrushStyle FBrushStyle = brsSolid;
    float FRotation = 0;
    float FOpacity = 1;
    float FThickness = 5;

    // The shape's morph, then style, angle, opacity, thickness and the first two stops of this
    // group (the keyframe being left), taken over unchanged.
    void EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const override;
    // The shape's attributes, then "Style", "Rotation", "Opacity" and "Thickness".
    void VisitFields(TRPropFields& fields) override;
    // The stops are read as they stand: a single "Color" child gives a single stop.
    void ReadXml(const TRXmlNode& element, bool paste) override;

protected:
    explicit TRPropShapeBrush(TRPropertyType type);
};
