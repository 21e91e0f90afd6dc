#include "objects/URPropShapeBrush.h"

#include "objects/URPropBrush.h"

TRPropShapeBrush::TRPropShapeBrush(TRPropertyType type) : TRPropWithStops<TRPropShape>(type) {
    FColors = {{0xFFFFFF, 0, 1}, {0x000000, 1, 1}};
}

void TRPropShapeBrush::VisitFields(TRPropFields& fields) {
    TRPropShape::VisitFields(fields);
    VisitBrushFields(fields, FBrushStyle, FRotation, FOpacity);
    fields.FloatIn("Thickness", FThickness, 0, 20);
}

void TRPropShapeBrush::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    TRPropShape::EaseTo(pos, to, destination);
    auto* result = dynamic_cast<TRPropShapeBrush*>(destination);
    if (!to || !result)
        return;
    result->FBrushStyle = FBrushStyle;
    result->FRotation = FRotation;
    result->FOpacity = FOpacity;
    result->FThickness = FThickness;
    result->FColors.CopyFirstTwo(FColors);
}

void TRPropShapeBrush::ReadXml(const TRXmlNode& element, bool paste) {
    TRPropShape::ReadXml(element, paste);
    FColors.ReadXml(element, false);
}

platform::render::BrushPtr TRPropShapeBrush::Brush(float width, float height,
                                                   bool translate) const {
    if (FBrushStyle == brsGradientLinear || FBrushStyle == brsGradientRadial)
        return ColorStopsBrush(FColors, FBrushStyle, FRotation, FOpacity, width, height, translate);
    const float alpha = static_cast<float>(double(FColors.GetColor(0).Opacity) * FOpacity);
    return ColorStopsBrush(FColors, brsSolid, FRotation, alpha, width, height, translate);
}
