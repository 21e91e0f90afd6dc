/*
 * Twists the picture around a centre, fully within an inner radius and fading to nothing at an
 * outer one. The work is split in two stages: the first derives an angle from the pixel's
 * distance, the second turns the pixel's position by it to find where to sample. Not-a-number
 * serves as the signal between them that a pixel is not to be moved.
 */
#include "graphics/URCESwirl.h"

#include "graphics/URCustomShading.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

void runSwirl(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Swirl_Buffer>(buffer);
    // Capping the inner radius keeps `outer - inner` from going negative.
    const float outer = b.Radiusout, inner = std::min(b.Radiusin, outer);
    // Written as a negation so that a radius that is not a number also ends in a plain copy.
    if (!(outer > 0)) {
        shading::copy(in[0], out);
        return;
    }
    // A product rather than a quotient per pixel: the division's wait is much the longest step.
    const float perRadius = 1 / (outer - inner);
    const float cx = b.Center.x, cy = b.Center.y, size = b.Size;
    const float width = b.MaxWidth, height = b.MaxHeight;
    shading::warp(
        in[0], out,
        shading::Stages{
            [=](auto x, auto y) __attribute__((always_inline)) {
                using V = decltype(x);
                const V dx = x - cx, dy = y - cy;
                const V d = shading::sqrtOf(dx * dx + dy * dy);
                // With radii 20 and 100, a distance of 60 gives a fade of 0.5 and so a quarter of
                // the full angle. When the radii are equal `perRadius` is infinite, but each pixel
                // inside the outer radius then takes the 1.
                const V fade = d <= inner ? 1.0f : (outer - d) * perRadius;
                return d < outer ? size * fade * fade : NAN;
}
, [=](auto x, auto y, auto angle, auto& sx, auto& sy) __attribute__((always_inline)) {
    using V = decltype(x);
    const V dx = x - cx, dy = y - cy;
    V s, c;
    shading::sinCosOf(angle, s, c);
    // An angle of a quarter turn makes the pixel 10 to the right of the centre sample the point at
    // cy + 10.
    V px = cx + (dx * c - dy * s), py = cy + (dx * s + dy * c);
    shading::limitToImage(px, py, width, height);
    // False only for not-a-number, so compiling with options that assume such values never occur
    // would break this test.
    const auto turned = angle == angle;
    // Unturned pixels take their own position, without the image limit applied to the turned one.
    sx = turned ? px : x;
    sy = turned ? py : y;
}
} // namespace
,
        shading::discArea(b.Center.x, b.Center.y, outer));
}

} // namespace

const TRCustomEffectInfo& TRCESwirl::Info() {
    // The property named "Radius" fills `Radiusout`. The sample sets no property, so the outer
    // radius stays 0 and the program copies its input.
    static const TRCustomEffectInfo info{
        CLSID_CESwirl,
        "Swirl",
        QUuid(0x001a9b82, 0x27e4, 0x49f0, 0xbf, 0x49, 0x02, 0xa0, 0xb9, 0xae, 0x97, 0xb9),
        "CE_Swirl",
        1,
        sizeof(TCE_Swirl_Buffer),
        {
            {"Size", "float", "1", offsetof(TCE_Swirl_Buffer, Size),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Center", "vector2", "", offsetof(TCE_Swirl_Buffer, Center), Vector2{0, 0}},
            {"Radius", "float", "1", offsetof(TCE_Swirl_Buffer, Radiusout),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Radiusin", "float", "1", offsetof(TCE_Swirl_Buffer, Radiusin),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxWidth", "float", "1", offsetof(TCE_Swirl_Buffer, MaxWidth),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"MaxHeight", "float", "1", offsetof(TCE_Swirl_Buffer, MaxHeight),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCESwirl::Shader() {
    return {runSwirl, true};
}
