/*
 * Bends the picture along circles around a centre by computing, for each output pixel, the
 * position to sample from. The constructor supplies the resolution that fixes how far the wave
 * extends, and the pixel program reads it from the buffer together with the registered properties.
 */
#include "graphics/URCERipple.h"

#include "graphics/URCustomShading.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

void runRipple(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Ripple_Buffer>(buffer);
    const float dpi = b.DPI > 0 ? b.DPI : 96;
    // The floor keeps the exponent finite: a Spread of 0 gives 1000, the default 0.01 gives 100.
    const float sharpness = 1 / std::max(b.Spread, 1e-3f);
    shading::warp(
        in[0], out,
        [&](auto x, auto y, auto& sx, auto& sy) __attribute__((always_inline)) {
            using V = decltype(x);
            const V dx = x - b.CenterX, dy = y - b.CenterY;
            const V r = shading::sqrtOf(dx * dx + dy * dy);
            const V u = r / (2 * dpi);
            V wave, unused;
            shading::sinCosOf(b.Frequency * u + b.Phase, wave, unused);
            // At 96 DPI, r = 96 gives u = 0.5; with Spread 1, Amplitude 60 and a wave of 1 the
            // shift is 0.5 x 60 / 10 = 3 pixels. With the default Spread the factor there is 0.5 ^
            // 100, so the ripple shows only near the centre.
            const V shift = wave * shading::powOf(1 - u, sharpness) * b.Amplitude / 10;
            // Off the centre and within the wave's reach, not with && (see Fisheyelens).
            const V along = r > 0 ? u : 1.0f;
            // At the centre `along` is 1, which discards the 0 / 0 of `dx / r`; from u = 1
            // outwards the power of a negative base is discarded the same way. A positive shift
            // samples nearer the centre.
            sx = along < 1 ? x - dx / r * shift : x;
            sy = along < 1 ? y - dy / r * shift : y;
        },
        shading::discArea(b.CenterX, b.CenterY, 2 * dpi)); // the wave ends 2 inches out
}

} // namespace

TRCERipple::TRCERipple(const TRShaderLibrary& shaders) : TRCustomEffectOf(shaders) {
    // DPI is missing from the property list in `Info`, so no registered default fills it.
    Fbuffer.DPI = 96;
}

const TRCustomEffectInfo& TRCERipple::Info() {
    // The sample sets property 2, Amplitude, to 0, which makes the shift 0 and leaves the pixels
    // in place.
    static const TRCustomEffectInfo info{
        CLSID_CERipple,
        "Ripple",
        QUuid(0x08534544, 0x35b6, 0x4558, 0x81, 0xc3, 0x5d, 0x32, 0xee, 0x2a, 0xa2, 0xdd),
        "CE_Ripple",
        1,
        sizeof(TCE_Ripple_Buffer),
        {
            {"Frequency", "float", "1", offsetof(TCE_Ripple_Buffer, Frequency),
             140.0f}, // declared "1"; Initialize sets 140, which wins
            {"Phase", "float", "1", offsetof(TCE_Ripple_Buffer, Phase),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Amplitude", "float", "1", offsetof(TCE_Ripple_Buffer, Amplitude),
             60.0f}, // declared "1"; Initialize sets 60, which wins
            {"Spread", "float", "1", offsetof(TCE_Ripple_Buffer, Spread),
             0.01f}, // declared "1"; Initialize sets 0.01, which wins
            {"CenterX", "float", "1", offsetof(TCE_Ripple_Buffer, CenterX),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"CenterY", "float", "1", offsetof(TCE_Ripple_Buffer, CenterY),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{{2, 0.0f}}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCERipple::Shader() {
    return {runRipple, true};
}
