#include "objects/URPropZoomSource.h"

#include "objects/URColorStops.h"

TRPropZoomSource::TRPropZoomSource() : TRPropBase(ptZoomSource, false, true, false) {}

void TRPropZoomSource::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Zoom", FZoom, 1, 5);
    fields.FloatIn("CenterX", FCenterX, -1, 1);
    fields.FloatIn("CenterY", FCenterY, -1, 1);
    fields.FloatIn("Rotation", FRotation, -180, 180);
}

void TRPropZoomSource::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* target = dynamic_cast<const TRPropZoomSource*>(to);
    auto* result = dynamic_cast<TRPropZoomSource*>(destination);
    if (!target || !result)
        return;
    result->FZoom = EaseFloat(FZoom, target->FZoom, pos);
    result->FCenterX = EaseFloat(FCenterX, target->FCenterX, pos);
    result->FCenterY = EaseFloat(FCenterY, target->FCenterY, pos);
    result->FRotation = EaseFloat(FRotation, target->FRotation, pos);
}
