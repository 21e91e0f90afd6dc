/*
 * Sharpens by adding to each pixel's colour a scaled difference between two diagonal neighbours.
 * GetOutputImage() renders the kernel over the input, handing it the image and the amount by
 * property name, and SharpenPixels() works out the colours a span at a time.
 */
#include "imagekit/IKFilterSharpen.h"

#include "imagekit/IKKernelFilter.h"

namespace kd = platform::kitdevice;

namespace {

// rgb = c + InputAmount (upper-left - lower-right); alpha = c's. The 8-bit target clamps.
void SharpenPixels(const kd::PixelSpan& span, kd::Color4* out) {
    const auto amount = span.constant<float>(0);
    kd::ColorScratch<256> above;
    kd::ColorScratch<256> below;
    kd::Color4* up = above.data();
    kd::Color4* down = below.data();
    IKSampleShifted(span, 0, 0, 0, out);
    IKSampleShifted(span, 0, -1, -1, up);
    IKSampleShifted(span, 0, 1, 1, down);
    for (int k = 0; k < span.count; ++k) {
        // Equal neighbours cancel, so flat areas keep their colour; with amount 1, up 0.6 and down
        // 0.4, a centre of 0.5 becomes 0.7.
        out[k].r += amount * (up[k].r - down[k].r);
        out[k].g += amount * (up[k].g - down[k].g);
        out[k].b += amount * (up[k].b - down[k].b);
    }
}

} // namespace

TIKSharpenFilter::TIKSharpenFilter()
    : FKernel(&Kernel("TIKSharpenFilter", [] {
          // InputAmount's offset 0 must match the constant SharpenPixels() reads.
          return IKBuildKernel("TIKSharpenFilter", SharpenPixels, 16, {{"InputAmount", 0, 4}});
      })) {
    Defaults();
}

void TIKSharpenFilter::Defaults() {
    FInputAmountMin = 0;
    FInputAmountMax = 2;
    FInputAmount = 1;
    FInputImage = EmptyImage();
}

void TIKSharpenFilter::SetInputAmount(float value) {
    FInputAmount = IKRangeValue(value, FInputAmountMin, FInputAmountMax);
}

TIKImage* TIKSharpenFilter::GetOutputImage() {
    return RenderOverInput(*FKernel, FInputImage, {"InputImage", "InputAmount"});
}

void IKRegisterSharpenFilters() {
    TIKFilter::RegisterFilter<TIKSharpenFilter>("Sharpen");
}
