/*
 * Computes the timing and shape of click effects, fills the radial gradients of the click ring and
 * the cursor highlight, and writes lens and ripple settings into effects. For a ring,
 * `ClickRingAt` turns the time since the click into radii and an opacity, which `DrawClickRing`
 * maps onto gradient stops. No state is kept between calls, so the caller passes the elapsed time
 * or progress anew for each frame.
 */
#include "graphics/URCursorEffects.h"

#include "platform/render/Brush.h"

using namespace platform::render;

ColorF ColorFromTColor(uint32_t color, float alpha) {
    return {float(color & 0xFF) / 255, float((color >> 8) & 0xFF) / 255,
            float((color >> 16) & 0xFF) / 255, alpha};
}

std::optional<float> ClickProgressAt(float elapsedMs, float duration) {
    if (duration <= 0 || elapsedMs < 0 || elapsedMs > duration)
        return std::nullopt;
    return elapsedMs / duration;
}

std::optional<TRClickRing> ClickRingAt(float elapsedMs, float size, float thickness, float duration,
                                       float opacity, float scale) {
    const std::optional<float> progress = ClickProgressAt(elapsedMs, duration);
    if (!progress)
        return std::nullopt;
    const float f = *progress;
    TRClickRing ring;
    ring.Radius = size * scale * f;
    // With size 40, thickness 4 and scale 1, halfway through: Radius 20, Width 4 / 20 / 2 = 0.1,
    // OuterRadius 28.
    ring.Width = ring.Radius > 0 ? thickness * scale / ring.Radius / 2 : 0;
    ring.OuterRadius = ring.Radius + 2 * thickness * scale;
    // The factor is 1 at f = 0.8, so the fade starts without a jump; it is 0.5 at 0.9 and 0 at 1.
    ring.Alpha = f > 0.8f ? opacity * (5 - 5 * f) : opacity;
    return ring;
}

namespace {

void FillRadial(DeviceContext& context, PointF center, float radiusX, float radiusY,
                std::vector<GradientStop> stops) {
    if (radiusX <= 0 || radiusY <= 0)
        return;
    const auto brush = RadialGradientBrush::create(
        center, {}, radiusX, radiusY, GradientStopCollection::create(std::move(stops)));
    context.fillEllipse({center, radiusX, radiusY}, *brush);
}

float LensZoom(float zoom) {
    return zoom > 0 ? zoom : 1;
}

} // namespace

void DrawClickRing(DeviceContext& context, PointF center, const TRClickRing& ring, uint32_t color) {
    const ColorF clear{0, 0, 0, 0};
    const ColorF ink = ColorFromTColor(color, ring.Alpha);
    const float w = ring.Width;
    FillRadial(context, center, ring.OuterRadius, ring.OuterRadius,
               {{1 - 4 * w, clear}, {1 - 3 * w, ink}, {1 - w, ink}, {1, clear}});
}

void DrawCursorHighlight(DeviceContext& context, PointF center, float radiusX, float radiusY,
                         uint32_t color, float opacity) {
    const ColorF ink = ColorFromTColor(color, opacity);
    FillRadial(context, center, radiusX, radiusY,
               {{0, ink}, {0.8f, ink}, {1, ColorFromTColor(color, 0)}});
}

void SetMagnifyLens(Effect& magnify, PointF center, float zoom, float radius) {
    // The effect takes the inverse of the zoom: 2 is written as 0.5.
    magnify.setValue(0, 1 / LensZoom(zoom));
    magnify.setValue(1, Vector2{center.x, center.y});
    magnify.setValue(2, radius);
}

void SetFisheyeLens(Effect& fisheye, PointF center, float zoom, float radius) {
    // A zoom of 1 gives strength 0, and 3 gives 0.5.
    fisheye.setValue(0, (LensZoom(zoom) - 1) / 4);
    fisheye.setValue(1, Vector2{center.x, center.y});
    fisheye.setValue(2, radius);
    fisheye.setValue(3, 0.f);
}

void SetRippleWave(Effect& ripple, PointF center, float progress) {
    ripple.setValue(0, 140.f);
    // As progress goes from 0 to 1, value 1 runs from 0 to -20, value 2 from 60 to 45 and value 3
    // from 0.01 to 0.11.
    ripple.setValue(1, -20 * progress);
    ripple.setValue(2, 60 - 15 * progress);
    ripple.setValue(3, progress / 10 + 0.01f);
    ripple.setValue(4, center.x);
    ripple.setValue(5, center.y);
}
