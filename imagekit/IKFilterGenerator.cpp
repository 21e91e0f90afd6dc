#include "imagekit/IKFilterGenerator.h"

#include "imagekit/IKKernelFilter.h"
#include "imagekit/IKTextures.h"
#include "imagekit/IKTypes.h"
#include "platform/kitdevice/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kd = platform::kitdevice;

namespace {

// The texture coordinate of pixel k of the span.
float U(const kd::PixelSpan& span, int k) {
    return span.u + span.du * float(k);
}

float V(const kd::PixelSpan& span, int k) {
    return span.v + span.dv * float(k);
}

// The board's square sides in texture coordinates.
struct TIKSquareSides {
    float U;
    float V;
};

TIKSquareSides SquareSides(const kd::PixelSpan& span) {
    const auto width = span.constant<float>(32);
    const auto extent = span.constant<TIKVector3D>(48);
    return {width / extent.Z, width / extent.W};
}

// 1 when pixel k of the span shows the second colour, else 0. Inside the output the square
// indices stay below the largest target side: 32 bits hold them, and vectors convert 32-bit
// integers in one instruction.
std::uint32_t SecondColour(const kd::PixelSpan& span, TIKSquareSides sides, int k) {
    const auto i = std::int32_t(std::floor(U(span, k) / sides.U));
    const auto j = std::int32_t(std::floor(V(span, k) / sides.V));
    return std::uint32_t((i + j) & 1);
}

TAVRIN_VECTOR_CLONES void CheckerboardSquares(const kd::PixelSpan& span, bool* second) {
    const TIKSquareSides sides = SquareSides(span);
    for (int k = 0; k < span.count; ++k)
        second[k] = SecondColour(span, sides, k) != 0;
}

void CheckerboardPixels(const kd::PixelSpan& span, kd::Color4* out) {
    const auto color1 = span.constant<kd::Color4>(0);
    const auto color2 = span.constant<kd::Color4>(16);
    bool second[256];
    CheckerboardSquares(span, second);
    for (int k = 0; k < span.count; ++k)
        out[k] = second[k] ? color2 : color1;
}

using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));

// floor() of each lane as an integer, for values inside the integer range: truncated, then one
// less where truncating went up. (Through references: wide vectors passed by value would change
// the calling convention with the instruction set.)
void FloorToInt(const Floats8& x, Ints8& out) {
    const Ints8 t = __builtin_convertvector(x, Ints8);
    out = t + (__builtin_convertvector(t, Floats8) > x);
}

// The board straight as bytes, eight pixels at a time on vectors (the compiler leaves the plain
// loop scalar), each lane with the arithmetic of SecondColour(); the square picks one of the two
// pixels without a branch.
TAVRIN_VECTOR_CLONES void CheckerboardBytes(const kd::PixelSpan& span, std::uint32_t first,
                                            std::uint32_t second, std::uint32_t* out) {
    const TIKSquareSides sides = SquareSides(span);
    const auto flip = std::int32_t(first ^ second);
    int k = 0;
    for (; k + 8 <= span.count; k += 8) {
        // Whole numbers far below 2^24 add exactly: the same floats as float(k + lane).
        const Floats8 at = Floats8{0, 1, 2, 3, 4, 5, 6, 7} + float(k);
        Ints8 i;
        Ints8 j;
        FloorToInt((span.u + span.du * at) / sides.U, i);
        FloorToInt((span.v + span.dv * at) / sides.V, j);
        const Ints8 pixels = std::int32_t(first) ^ (flip & -((i + j) & 1));
        std::memcpy(out + k, &pixels, sizeof pixels);
    }
    for (; k < span.count; ++k)
        out[k] = first ^ (std::uint32_t(flip) & (0u - SecondColour(span, sides, k)));
}

bool CheckerboardRow(const kd::PixelSpan& span, std::uint8_t* dst, kd::BlendMode blend) {
    const auto color1 = span.constant<kd::Color4>(0);
    const auto color2 = span.constant<kd::Color4>(16);
    if (!IKStoresAsBytes({color1, color2}, dst, span.count, blend))
        return false;
    CheckerboardBytes(span, IKPixelBytes(color1), IKPixelBytes(color2),
                      reinterpret_cast<std::uint32_t*>(dst));
    return true;
}

void ColorPixels(const kd::PixelSpan& span, kd::Color4* out) {
    const auto color = span.constant<kd::Color4>(0);
    for (int k = 0; k < span.count; ++k)
        out[k] = color;
}

TAVRIN_VECTOR_CLONES void RandomPixels(const kd::PixelSpan& span, kd::Color4* out) {
    for (int k = 0; k < span.count; ++k) {
        const float t = std::sin(12.9898f * U(span, k) + 78.233f * V(span, k));
        out[k] = {Fraction(t * 43758.547f), Fraction(t * 65445.855f), Fraction(t * 12432.345f), 1};
    }
}

} // namespace

TIKGeneratorBase::TIKGeneratorBase(TIKProgram* kernel, QStringList inputNames)
    : FKernel(kernel), FInputNames(std::move(inputNames)) {
    TIKGeneratorBase::Defaults();
}

void TIKGeneratorBase::Defaults() {
    FInputRect = {0, 0, 100, 100};
}

TIKImage* TIKGeneratorBase::GetOutputImage() {
    const TIKRect extent = IKRectOf(FInputRect);
    return RenderKernel(*FKernel, IKRenderInfo(extent, IKOriginRect(extent)), FInputNames);
}

TIKCheckerboardGeneratorFilter::TIKCheckerboardGeneratorFilter()
    : TIKGeneratorBase(&Kernel("TIKCheckerboardGeneratorFilter",
                               [] {
                                   return IKBuildKernel(
                                       "TIKCheckerboardGeneratorFilter",
                                       {kd::flipVertex, CheckerboardPixels, CheckerboardRow},
                                       ptPixel, 64,
                                       {{"InputColor1", 0, 16},
                                        {"InputColor2", 16, 16},
                                        {"InputWidth", 32, 4},
                                        {"OutputExtent", 48, 16}});
                               }),
                       {"InputColor1", "InputColor2", "InputWidth", "OutputExtent"}) {
    TIKCheckerboardGeneratorFilter::Defaults();
}

void TIKCheckerboardGeneratorFilter::Defaults() {
    TIKGeneratorBase::Defaults();
    FInputColor1 = IKQColor(IKWhiteColor);
    FInputColor2 = IKQColor(IKBlackColor);
    FInputWidth = 10;
    FInputWidthMin = 1;
    FInputWidthMax = 1000;
}

void TIKCheckerboardGeneratorFilter::SetInputWidth(float value) {
    FInputWidth = IKRangeValue(value, FInputWidthMin, FInputWidthMax);
}

TIKColorGeneratorFilter::TIKColorGeneratorFilter()
    : TIKGeneratorBase(&Kernel("TIKColorGeneratorFilter",
                               [] {
                                   return IKBuildKernel("TIKColorGeneratorFilter", ColorPixels, 16,
                                                        {{"InputColor", 0, 16}});
                               }),
                       {"InputColor"}) {
    TIKColorGeneratorFilter::Defaults();
}

void TIKColorGeneratorFilter::Defaults() {
    TIKGeneratorBase::Defaults();
    FInputColor = IKQColor(IKWhiteColor);
}

void TIKColorGeneratorFilter::Draw(TIKProgram&, const TIKRenderInfo&) {
    OutputRender().Clear(GetValue("InputColor").AsColor());
}

TIKRandomGeneratorFilter::TIKRandomGeneratorFilter()
    : TIKGeneratorBase(
          &Kernel("TIKRandomGeneratorFilter",
                  [] { return IKBuildKernel("TIKRandomGeneratorFilter", RandomPixels, 0, {}); }),
          {}) {}

void IKRegisterGeneratorFilters() {
    TIKFilter::RegisterFilter<TIKCheckerboardGeneratorFilter>("CheckerboardGenerator");
    TIKFilter::RegisterFilter<TIKColorGeneratorFilter>("ColorGenerator");
    TIKFilter::RegisterFilter<TIKRandomGeneratorFilter>("RandomGenerator");
}
