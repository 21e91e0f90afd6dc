#include "graphics/URCEFisheyelens.h"

#include "graphics/URCustomShading.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

void runFisheyelens(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Fisheyelens_Buffer>(buffer);
    const float outer = b.RadiusOut, inner = std::clamp(b.RadiusIn, 0.0f, std::max(outer, 0.0f));
    const float strength = std::max(b.Size, 0.0f);
    if (!(outer > 0) || strength == 0) {
        shading::copy(in[0], out);
        return;
    }
    // (max(d, inner) / outer) ^ strength taken from the squares, which spares a square root
    // and a division per pixel.
    const float innerSquared = inner * inner, perOuterSquared = 1 / (outer * outer);
    const float outerSquared = outer * outer, halfStrength = strength / 2;
    const float cx = b.Center.x, cy = b.Center.y;
    shading::warp(
        in[0], out,
        shading::Stages{
            // The power's logarithm, or not a number for the pixels that stay.
            [=](auto x, auto y) __attribute__((always_inline)) {
                using V = decltype(x);
                const V dx = x - cx, dy = y - cy;
                const V squared = dx * dx + dy * dy;
                const V base = (squared > innerSquared ? squared : innerSquared) * perOuterSquared;
                // Inside the lens and off its centre, in two choices with different
                // alternatives: GCC joins the comparisons of choices with one alternative, and
                // then works lane by lane in code for AVX-512.
                const V inside = squared < outerSquared ? squared : 0.0f;
                return inside > 0 ? shading::log2Of(base) * halfStrength : NAN;
}
, [=](auto x, auto y, auto power, auto& sx, auto& sy) __attribute__((always_inline)) {
    using V = decltype(x);
    const V f = shading::exp2Of(power);
    const auto moved = power == power;
    sx = moved ? cx + (x - cx) * f : x;
    sy = moved ? cy + (y - cy) * f : y;
}
} // namespace
,
        shading::discArea(b.Center.x, b.Center.y, outer));
}

} // namespace

const TRCustomEffectInfo& TRCEFisheyelens::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CEFisheyelens,
        "Fisheyelens",
        QUuid(0xba96fcee, 0x66c4, 0x4d62, 0xb2, 0xdf, 0x9e, 0xfe, 0xe2, 0xd8, 0x9e, 0xb2),
        "CE_Fisheyelens",
        1,
        sizeof(TCE_Fisheyelens_Buffer),
        {
            {"Size", "float", "1", offsetof(TCE_Fisheyelens_Buffer, Size),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Center", "vector2", "", offsetof(TCE_Fisheyelens_Buffer, Center), Vector2{0, 0}},
            {"RadiusOut", "float", "1", offsetof(TCE_Fisheyelens_Buffer, RadiusOut),
             100.0f}, // declared "1"; Initialize sets 100, which wins
            {"RadiusIn", "float", "1", offsetof(TCE_Fisheyelens_Buffer, RadiusIn),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCEFisheyelens::Shader() {
    return {runFisheyelens, true};
}
