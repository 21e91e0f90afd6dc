#include "graphics/URCEOpacity.h"

#include "graphics/URCustomShading.h"
#include "platform/render/Blend.h"
#include "platform/render/Parallel.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

// The opacity held to 0..1; one that is not a number makes nothing.
float weight(const void* buffer) {
    const float opacity = ShaderBuffer<TCE_OPACITY_Buffer>(buffer).Opacity;
    return opacity > 0 ? std::min(opacity, 1.0f) : 0.0f;
}

// Every channel times the opacity, in whole 255ths: a few integer operations a pixel, where
// floating point unpacks and packs every channel.
void runOpacity(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto opacity = uint32_t(weight(buffer) * 255 + 0.5f);
    const int width = int(out.region.width());
    platform::render::parallelRows(int(out.region.height()), width, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const int32_t y = out.region.top + i;
            const uint32_t* src = in[0].row(y) + (out.region.left - in[0].region.left);
            uint32_t* dst = out.mutableRow(y);
            for (int x = 0; x < width; ++x)
                dst[x] = platform::render::scalePixel(src[x], opacity);
        }
    });
}

} // namespace

const TRCustomEffectInfo& TRCEOpacity::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CEOpacity,
        "Opacity",
        QUuid(0x9e99e215, 0xdce6, 0x4c77, 0xa2, 0xe4, 0x1b, 0xff, 0xce, 0x94, 0x64, 0xab),
        "CE_Opacity",
        1,
        sizeof(TCE_OPACITY_Buffer),
        {
            {"Opacity", "float", "1", offsetof(TCE_OPACITY_Buffer, Opacity), 1.0f},
        },
        {{{0, 0.5f}}, {0x80800000u, 0x80008000u, 0x80000080u, 0x80808080u}}};
    return info;
}

TRPixelShader TRCEOpacity::Shader() {
    return {runOpacity, false, weight};
}
