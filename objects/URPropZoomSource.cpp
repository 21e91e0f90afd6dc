#include "objects/URPropZoomSource.h"

#include "objects/URColorStops.h"

#include <cfloat>

TRPropZoomSource::TRPropZoomSource() : TRPropBase(ptZoomSource, false, true, false) {}

void TRPropZoomSource::VisitFields(TRPropFields& fields) {
    // A zoom below 1 (from a file; the frame offers 1 and up) is kept as read: the zoom area
    // shows more than its own size, 0 counting as 1.
    fields.FloatIn("Zoom", FZoom, -FLT_MAX, 5);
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
