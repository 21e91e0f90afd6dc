#include "graphics/URCERadialblur.h"

#include "graphics/URCustomShading.h"
#include "graphics/URSampleCascade.h"

#include <algorithm>

using platform::render::ImageTile;
using platform::render::PointF;
using platform::render::Vector2;

namespace {

// A pixel averages samples spread over the first `reach` of its way to the centre: about one
// per pixel of the longest such way in the picture, a power of two up to kRadialSamples, as a
// cascade of zooms towards the centre (URSampleCascade.h) takes them.
constexpr int kRadialSamples = 16;

void runRadialblur(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Radialblur_Buffer>(buffer);
    const float reach = std::clamp(b.Size, 0.0f, 2.0f) / 4;
    if (!(reach > 0)) {
        shading::copy(in[0], out);
        return;
    }
    const PointF centre{b.Center.x, b.Center.y};
    const float way = shading::farthestFrom(in[0].region, centre, b.Radius) * reach;
    shading::SampleCascade cascade;
    cascade.passes =
        shading::zoomPasses(centre, 1 - reach, shading::cascadeSamples(way + 1, kRadialSamples));
    cascade.centre = centre;
    cascade.radius = b.Radius;
    shading::runCascade(cascade, in[0], out);
}

} // namespace

const TRCustomEffectInfo& TRCERadialblur::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CERadialblur,
        "Radialblur",
        QUuid(0x61ef09d8, 0x6228, 0x472c, 0x94, 0x7c, 0x84, 0xb6, 0x01, 0x84, 0xef, 0xda),
        "CE_Radialblur",
        1,
        sizeof(TCE_Radialblur_Buffer),
        {
            {"Size", "float", "1", offsetof(TCE_Radialblur_Buffer, Size),
             0.0f}, // declared "1"; Initialize sets 0, which wins
            {"Center", "vector2", "", offsetof(TCE_Radialblur_Buffer, Center), Vector2{0, 0}},
            {"Radius", "float", "1", offsetof(TCE_Radialblur_Buffer, Radius),
             0.0f}, // declared "1"; Initialize sets 0, which wins
        },
        {{}, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCERadialblur::Shader() {
    return {runRadialblur, true};
}
