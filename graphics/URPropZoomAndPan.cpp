/*
 * Enlarges a picture about a movable centre, then shifts it when its size differs from the area
 * shown. The two pan settings, each from -1 to 1, steer both the zoom centre and the shift. Draw
 * reports the values it used through its place argument, and EaseTo blends the settings between
 * keyframes.
 */
#include "graphics/URPropZoomAndPan.h"

#include "graphics/UREffectGroup.h"
#include "platform/render/BuiltinEffects.h"
#include "platform/render/StandardEffects.h"

#include <cmath>

using namespace platform::render;

TRPropZoomAndPan::TRPropZoomAndPan() : TRPropBase(ptZoomAndPan) {}

void TRPropZoomAndPan::VisitFields(TRPropFields& fields) {
    fields.FloatIn("Zoom", FZoom, 0.5f, 5);
    fields.FloatIn("ZoomLeft", FZoomLeft, -1, 1);
    fields.FloatIn("ZoomTop", FZoomTop, -1, 1);
}

void TRPropZoomAndPan::EaseTo(float pos, const TRPropBase* to, TRPropBase* destination) const {
    const auto* next = dynamic_cast<const TRPropZoomAndPan*>(to);
    auto* result = dynamic_cast<TRPropZoomAndPan*>(destination);
    if (!next || !result)
        return;
    const TREaseCase ease = EaseCaseOf(*this, *next);
    if (ease == TREaseCase::Neither)
        return;
    // Zoom is eased with 1 as its reference value, the zoom at which Draw skips scaling.
    result->FZoom = EaseToward(ease, FZoom, next->FZoom, pos, 1);
    result->FZoomLeft = EaseBlend(ease, FZoomLeft, next->FZoomLeft, pos);
    result->FZoomTop = EaseBlend(ease, FZoomTop, next->FZoomTop, pos);
}

ImagePtr TRPropZoomAndPan::Draw(const ImagePtr& input, float width, float height, float bitmapWidth,
                                float bitmapHeight, TRZoomAndPanPlace& place) const {
    // Cleared first so that an early return or a skipped step reports zeros rather than values
    // from an earlier call.
    place = {};
    const EffectPtr& scale = SceneEffect(FScaleEffect, effects::Scale);
    if (!scale || !input)
        return input;
    ImagePtr result = input;
    if (FZoom != 1) {
        // With both widths 400, a pan of -1, 0 or 1 puts the centre at 0, 200 or 400: the left
        // edge, the middle or the right edge.
        place.cx = width / 2 + bitmapWidth / 2 * FZoomLeft;
        place.cy = height / 2 + bitmapHeight / 2 * FZoomTop;
        scale->setInput(0, result);
        scale->setValue(effects::ScaleAmount, Vector2{FZoom, FZoom});
        scale->setValue(effects::ScaleCenterPoint, Vector2{place.cx, place.cy});
        scale->setValue(effects::ScaleInterpolation, uint32_t(Interpolation::Cubic));
        result = scale->output();
    }
    const EffectPtr& move = SceneEffect(FAffineTransform, effects::AffineTransform2D);
    // The shift follows the zoom, so its distance is not enlarged. If this effect is missing, the
    // zoomed picture is returned unshifted.
    if (move && (width != bitmapWidth || height != bitmapHeight)) {
        // Truncating keeps the shift to whole pixels, so it does not resample the picture: width
        // 400, bitmap width 601 and pan 1 give -100.5, which becomes -100.
        place.dx = std::trunc((width - bitmapWidth) / 2 * FZoomLeft);
        place.dy = std::trunc((height - bitmapHeight) / 2 * FZoomTop);
        move->setInput(0, result);
        move->setValue(effects::AffineMatrix, Matrix3x2::translation(place.dx, place.dy));
        result = move->output();
    }
    return result;
}
