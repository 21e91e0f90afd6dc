/*
 * Computes five per-pixel colour effects on the CPU and wraps each in a filter. A constructor
 * hands Kernel a builder that ties a pixel function to the byte layout of its constants, then
 * calls Defaults. GetOutputImage passes that kernel, the input image and the names of the inputs
 * to RenderOverInput. The pixel functions read their settings from the span by byte offset, so
 * those offsets must agree with the layout given to IKBuildKernel. Monochrome also has a row
 * function that works directly on bytes.
 */
#include "imagekit/IKFilterColorEffect.h"

#include "imagekit/IKKernelFilter.h"
#include "platform/kitdevice/VectorClones.h"

#include <cmath>

using platform::kitdevice::BlendMode;
using platform::kitdevice::Color4;
using platform::kitdevice::PixelSpan;

namespace {

// Inverts inside the premultiplied range: with colour = alpha x plain colour, alpha - colour
// equals alpha x (1 - plain colour). Half-transparent red (0.5, 0, 0, 0.5) becomes (0, 0.5, 0.5,
// 0.5), cyan at the same alpha. Subtracting from 1 instead would give clear pixels a colour.
TAVRIN_VECTOR_CLONES void InvertPixels(const PixelSpan& span, Color4* out) {
    IKMapPixels(span, out, [](const Color4& c) {
        return Color4{c.a - c.r, c.a - c.g, c.a - c.b, c.a};
    });
}

// The BT.709 luma of `c` times the intensity, tinted with `color`; the alpha stays.
inline Color4 Monochrome(const Color4& c, const Color4& color, float intensity) {
    // The weights add up to 1, so at intensity 1 an opaque white pixel takes exactly the tint.
    // Pure green (0, 1, 0, 1) gives y = 0.7152. The tint's own alpha is not used.
    const float y = (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) * intensity;
    return Color4{y * color.r, y * color.g, y * color.b, c.a};
}

TAVRIN_VECTOR_CLONES void MonochromePixels(const PixelSpan& span, Color4* out) {
    const auto color = span.constant<Color4>(0);
    // The colour fills bytes 0 to 15 as four floats, so the intensity starts at 16.
    const auto intensity = span.constant<float>(16);
    IKMapPixels(span, out, [&](const Color4& c) { return Monochrome(c, color, intensity); });
}

// The pixel function and the store of its colours in one pass over the texels (BGRA), which
// reads them as the sampler does.
TAVRIN_VECTOR_CLONES void MonochromeTexels(const std::uint8_t* __restrict texels, int count,
                                           Color4 color, float intensity,
                                           std::uint8_t* __restrict dst) {
    using platform::kitdevice::quantize;
    using platform::kitdevice::unitValue;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = texels + 4 * i;
        // Texel bytes run blue, green, red, alpha, so red comes from p[2] and blue from p[0]; the
        // stores below put them back in the same order. Because of __restrict the source and
        // target runs must not overlap.
        const Color4 c{unitValue(float(p[2])), unitValue(float(p[1])), unitValue(float(p[0])),
                       unitValue(float(p[3]))};
        const Color4 m = Monochrome(c, color, intensity);
        dst[4 * i] = quantize(m.b);
        dst[4 * i + 1] = quantize(m.g);
        dst[4 * i + 2] = quantize(m.r);
        dst[4 * i + 3] = quantize(m.a);
    }
}

// The shortcut for runs whose texels can be read directly. Returning false leaves the run to
// MonochromePixels, and dst has not been touched by then. Both ways go through Monochrome, so a
// change to the formula reaches both.
bool MonochromeRow(const PixelSpan& span, std::uint8_t* dst, BlendMode blend) {
    const std::uint8_t* texels = span.texels(0);
    // The bytes are stored outright and the old content of dst is not read, which is right only
    // when blending is disabled.
    if (!texels || blend != BlendMode::Disable)
        return false;
    MonochromeTexels(texels, span.count, span.constant<Color4>(0), span.constant<float>(16), dst);
    return true;
}

TAVRIN_VECTOR_CLONES void PosterizePixels(const PixelSpan& span, Color4* out) {
    const auto levels = span.constant<float>(0);
    // Rounds down to a multiple of 1 / levels: with 10 levels 0.57 becomes floor(5.7) / 10 = 0.5.
    // A fractional count moves the top as well: with 2.5 levels, 1 becomes 2 / 2.5 = 0.8.
    const auto step = [levels](float v) { return std::floor(v * levels) / levels; };
    IKMapPixels(span, out, [&](const Color4& c) {
        return Color4{step(c.r), step(c.g), step(c.b), c.a};
    });
}

// Red alone decides the result; the input's green, blue and alpha are ignored. A red of 0.4 gives
// (0.4, 0.4, 0.4, 0.4), which is premultiplied white at 40 percent.
TAVRIN_VECTOR_CLONES void MaskToAlphaPixels(const PixelSpan& span, Color4* out) {
    IKMapPixels(span, out, [](const Color4& c) { return Color4{c.r, c.r, c.r, c.r}; });
}

TAVRIN_VECTOR_CLONES void SepiaPixels(const PixelSpan& span, Color4* out) {
    const auto intensity = span.constant<float>(0);
    IKMapPixels(span, out, [intensity](const Color4& c) {
        // The red weights add up to 1.351 and the green ones to 1.203, so bright pixels pass 1
        // before IKSat. For blue the sum is 0.937, which gives white its warm tone.
        const float r = IKSat(0.393f * c.r + 0.769f * c.g + 0.189f * c.b);
        const float g = IKSat(0.349f * c.r + 0.686f * c.g + 0.168f * c.b);
        const float b = IKSat(0.272f * c.r + 0.534f * c.g + 0.131f * c.b);
        // Intensity scales alpha along with the colour, so it fades the sepia picture out instead
        // of mixing it with the input: 0.5 turns an opaque pixel half transparent.
        return Color4{r * intensity, g * intensity, b * intensity, c.a * intensity};
    });
}

} // namespace

TIKColorInvertFilter::TIKColorInvertFilter()
    : FKernel(&Kernel("TIKColorInvertFilter",
                      [] { return IKBuildKernel("TIKColorInvertFilter", InvertPixels, 0, {}); })) {
    Defaults();
}

void TIKColorInvertFilter::Defaults() {
    FInputImage = EmptyImage();
}

TIKImage* TIKColorInvertFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage"});
}

TIKColorMonochromeFilter::TIKColorMonochromeFilter()
    : FKernel(&Kernel("TIKColorMonochromeFilter", [] {
          return IKBuildKernel("TIKColorMonochromeFilter",
                               {platform::kitdevice::flipVertex, MonochromePixels, MonochromeRow},
                               ptPixel, 32, {{"InputColor", 0, 16}, {"InputIntensity", 16, 4}});
      })) {
    Defaults();
}

void TIKColorMonochromeFilter::Defaults() {
    FInputImage = EmptyImage();
    FInputColor = QColor::fromRgbF(1, 1, 1, 1);
    FInputIntensityMin = 0;
    FInputIntensityMax = 4;
    FInputIntensity = 1;
}

void TIKColorMonochromeFilter::SetInputIntensity(float value) {
    FInputIntensity = IKRangeValue(value, FInputIntensityMin, FInputIntensityMax);
}

void TIKColorMonochromeFilter::Assign(TIKImage* image, const QColor& color) {
    FInputImage = image;
    FInputColor = color;
}

TIKImage* TIKColorMonochromeFilter::GetOutputImage() {
    // These names are spelt as in the Q_PROPERTY lines and in the kernel's constant layout, so a
    // rename has to cover all three.
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputColor", "InputIntensity"});
}

TIKColorPosterizeFilter::TIKColorPosterizeFilter()
    : FKernel(&Kernel("TIKColorPosterizeFilter", [] {
          return IKBuildKernel("TIKColorPosterizeFilter", PosterizePixels, 16,
                               {{"InputLevels", 0, 4}});
      })) {
    Defaults();
}

void TIKColorPosterizeFilter::Defaults() {
    FInputImage = EmptyImage();
    // PosterizePixels divides by the level count, so the lower limit must stay above 0.
    FInputLevelsMin = 1;
    FInputLevelsMax = 100;
    FInputLevels = 10;
}

void TIKColorPosterizeFilter::SetInputLevels(float value) {
    FInputLevels = IKRangeValue(value, FInputLevelsMin, FInputLevelsMax);
}

TIKImage* TIKColorPosterizeFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputLevels"});
}

TIKMaskToAlphaFilter::TIKMaskToAlphaFilter()
    : FKernel(&Kernel("TIKMaskToAlphaFilter", [] {
          return IKBuildKernel("TIKMaskToAlphaFilter", MaskToAlphaPixels, 0, {});
      })) {
    Defaults();
}

void TIKMaskToAlphaFilter::Defaults() {
    FInputImage = EmptyImage();
}

TIKImage* TIKMaskToAlphaFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage"});
}

TIKSepiaToneFilter::TIKSepiaToneFilter()
    : FKernel(&Kernel("TIKSepiaToneFilter", [] {
          return IKBuildKernel("TIKSepiaToneFilter", SepiaPixels, 16, {{"InputIntensity", 0, 4}});
      })) {
    Defaults();
}

void TIKSepiaToneFilter::Defaults() {
    FInputImage = EmptyImage();
    FInputIntensityMin = 0;
    FInputIntensityMax = 1;
    FInputIntensity = 1;
}

void TIKSepiaToneFilter::SetInputIntensity(float value) {
    FInputIntensity = IKRangeValue(value, FInputIntensityMin, FInputIntensityMax);
}

TIKImage* TIKSepiaToneFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputIntensity"});
}

// Each filter is registered under its class name without TIK and Filter, whereas the kernels carry
// the full class name.
void IKRegisterColorEffectFilters() {
    TIKFilter::RegisterFilter<TIKColorInvertFilter>("ColorInvert");
    TIKFilter::RegisterFilter<TIKColorMonochromeFilter>("ColorMonochrome");
    TIKFilter::RegisterFilter<TIKColorPosterizeFilter>("ColorPosterize");
    TIKFilter::RegisterFilter<TIKMaskToAlphaFilter>("MaskToAlpha");
    TIKFilter::RegisterFilter<TIKSepiaToneFilter>("SepiaTone");
}
