/*
 * Three filters that change each pixel's colour on its own: a pixel function run through
 * IKMapPixels, and a class that fetches the shared kernel and renders it over the input's extent.
 * Constants travel by name: BindInputs reads the property and sets it in the program, and the
 * pixel function reads it at the offset in the kernel table. Property name, table entry and offset
 * therefore have to agree.
 */
#include "imagekit/IKFilterColorAdjustment.h"

#include "imagekit/IKKernelFilter.h"
#include "imagekit/IKTypes.h"
#include "platform/kitdevice/VectorClones.h"

#include <algorithm>
#include <cmath>

using platform::kitdevice::Color4;
using platform::kitdevice::PixelSpan;

namespace {

TAVRIN_VECTOR_CLONES void ClampPixels(const PixelSpan& span, Color4* out) {
    const auto lo = span.constant<Color4>(0);
    const auto hi = span.constant<Color4>(16);
    // The upper bound is applied last and wins when the bounds cross: with a = 0.8 and b = 0.2
    // every value becomes 0.2.
    const auto clamp = [](float v, float a, float b) { return std::min(std::max(v, a), b); };
    IKMapPixels(span, out, [&](const Color4& c) {
        return Color4{clamp(c.r, lo.r, hi.r), clamp(c.g, lo.g, hi.g), clamp(c.b, lo.b, hi.b),
                      clamp(c.a, lo.a, hi.a)};
    });
}

void GammaPixels(const PixelSpan& span, Color4* out) {
    const auto power = span.constant<float>(0);
    // Computes v to the given power: 0.25 with power 0.5 goes through log2 = -2 and -1 to 0.5.
    // Zero stays zero for a positive power, as log2 gives minus infinity and exp2 turns that back
    // into 0.
    const auto gamma = [power](float v) { return std::exp2(power * std::log2(v)); };
    IKMapPixels(span, out, [&](const Color4& c) {
        return Color4{gamma(c.r), gamma(c.g), gamma(c.b), c.a};
    });
}

// The colour with its hue turned by `turn` of a full circle; chroma and lightness kept.
Color4 TurnHue(const Color4& c, float turn) {
    struct Four {
        float x, y, z, w;
    };
    // The two choices sort the components so that q.x is the largest, and carry along the hue
    // offset that belongs to it. Pure green gives q = (1, 0, -1/3, 0), so chroma 1 and hue 1/3.
    const Four p = c.g < c.b ? Four{c.b, c.g, -1, 2 / 3.0f} : Four{c.g, c.b, 0, -1 / 3.0f};
    const Four q = c.r < p.x ? Four{p.x, p.y, p.w, c.r} : Four{c.r, p.y, p.z, p.x};
    const float chroma = q.x - std::min(q.w, q.y);
    // The tiny term avoids dividing zero by zero for greys; their chroma of 0 cancels the hue at
    // the end, so they come out unchanged.
    const float hue = std::fabs((q.w - q.y) / (6 * chroma + 1e-10f) + q.z);
    const float lightness = q.x - chroma / 2;
    // Whole circles are dropped: 0.9 + 0.5 gives 0.4. Green turned by 1/3 lands on 2/3, where r
    // and g are 0 and b is 1, which is blue.
    const float h = Fraction(hue + turn);
    const float r = IKSat(std::fabs(6 * h - 3) - 1);
    const float g = IKSat(2 - std::fabs(6 * h - 2));
    const float b = IKSat(2 - std::fabs(6 * h - 4));
    // Spreads the pure hue around the lightness by half the chroma each way, which restores the
    // old largest and smallest values.
    return {(r - 0.5f) * chroma + lightness, (g - 0.5f) * chroma + lightness,
            (b - 0.5f) * chroma + lightness, c.a};
}

TAVRIN_VECTOR_CLONES void HuePixels(const PixelSpan& span, Color4* out) {
    // Degrees become a share of the circle: 180 gives 0.5.
    const float turn = span.constant<float>(0) / 360;
    IKMapPixels(span, out, [turn](const Color4& c) { return TurnHue(c, turn); });
}

} // namespace

TIKColorClampFilter::TIKColorClampFilter()
    : FKernel(&Kernel("TIKColorClampFilter", [] {
          return IKBuildKernel("TIKColorClampFilter", ClampPixels, 32,
                               {{"InputMinColor", 0, 16}, {"InputMaxColor", 16, 16}});
      })) {
    Defaults();
}

void TIKColorClampFilter::Defaults() {
    FInputImage = EmptyImage();
    // These bounds leave components already between 0 and 1 as they are.
    FInputMinColor = QColor::fromRgbF(0, 0, 0, 0);
    FInputMaxColor = QColor::fromRgbF(1, 1, 1, 1);
}

TIKImage* TIKColorClampFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputMinColor", "InputMaxColor"});
}

TIKGammaAdjustFilter::TIKGammaAdjustFilter()
    : FKernel(&Kernel("TIKGammaAdjustFilter", [] {
          return IKBuildKernel("TIKGammaAdjustFilter", GammaPixels, 16, {{"InputPower", 0, 4}});
      })) {
    Defaults();
}

void TIKGammaAdjustFilter::Defaults() {
    FInputImage = EmptyImage();
    FInputPowerMin = 0.25f;
    FInputPowerMax = 4;
    // A power below 1 lifts middle values: 0.25 becomes about 0.35.
    FInputPower = 0.75f;
}

void TIKGammaAdjustFilter::SetInputPower(float value) {
    FInputPower = IKRangeValue(value, FInputPowerMin, FInputPowerMax);
}

TIKImage* TIKGammaAdjustFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputPower"});
}

TIKHueAdjustFilter::TIKHueAdjustFilter()
    : FKernel(&Kernel("TIKHueAdjustFilter", [] {
          return IKBuildKernel("TIKHueAdjustFilter", HuePixels, 16, {{"InputAngle", 0, 4}});
      })) {
    Defaults();
}

void TIKHueAdjustFilter::Defaults() {
    FInputImage = EmptyImage();
    FInputAngleMin = -180;
    FInputAngleMax = 180;
    FInputAngle = 0;
}

void TIKHueAdjustFilter::SetInputAngle(float value) {
    FInputAngle = IKRangeValue(value, FInputAngleMin, FInputAngleMax);
}

TIKImage* TIKHueAdjustFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputAngle"});
}

void IKRegisterColorAdjustmentFilters() {
    TIKFilter::RegisterFilter<TIKColorClampFilter>("ColorClamp");
    TIKFilter::RegisterFilter<TIKGammaAdjustFilter>("GammaAdjust");
    TIKFilter::RegisterFilter<TIKHueAdjustFilter>("HueAdjust");
}
