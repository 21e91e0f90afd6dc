#include "objects/URPropZoomSource.h"

#include "objects/URColorStops.h"

TRPropZoomSource::TRPropZoomSource() : TRPropBase(ptZoomSource, false, true, false) {}

void TRPropZoomSource::VisitFields(TRPropFields& fields) {
    fields.Float("Zoom", FZoom);
    fields.Float("CenterX", FCenterX);
    fields.Float("CenterY", FCenterY);
    fields.Float("Rotation", FRotation);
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
