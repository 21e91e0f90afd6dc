#include "graphics/URCEGrayscale.h"

#include "graphics/URCustomShading.h"
#include "platform/kitdevice/VectorClones.h"

#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

using shading::WideLanes;

// std::lerp(v, l, t) of a channel `v` and the luminance `l` in each lane, to the same bits, for t
// in [0, 1): the channel plus the step, kept on its side of the luminance. std::lerp's other
// case, ends of opposite signs or a zero, arises only where the channel is 0 and the luminance
// not less (all three channels are 0 where it is), and there gives this result too: t x l.
[[gnu::always_inline]] inline void towards(WideLanes& v, const WideLanes& l, float t) {
    const WideLanes x = v + t * (l - v);
    v = l > v ? (l > x ? x : l) : (l < x ? x : l);
}

// Each channel moved towards the luminance (0.299 r + 0.587 g + 0.114 b) by `amount` (0..1) as
// std::lerp moves it, eight pixels at once; all the way, it is the luminance.
TAVRIN_VECTOR_CLONES void grayRow(const uint32_t* src, uint32_t* dst, int count, float amount) {
    const bool grey = amount == 1;
    shading::eachEight(
        src, dst,
        count, [=](const uint32_t* from, uint32_t* to, int) __attribute__((always_inline)) {
            shading::WidePixels p;
            shading::unpackWide(from, p);
            const WideLanes l = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
            if (grey)
                p.r = p.g = p.b = l;
            else {
                towards(p.r, l, amount);
                towards(p.g, l, amount);
                towards(p.b, l, amount);
            }
            shading::packWide(p, to);
        });
}

void runGrayscale(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Grayscale_Buffer>(buffer);
    // Not a number leaves the colours as they are.
    const float amount = b.Amount > 0 ? std::min(b.Amount, 1.0f) : 0.0f;
    shading::mapRows(in[0], out,
                     [amount](const uint32_t* src, uint32_t* dst, int count, int32_t, int32_t) {
                         grayRow(src, dst, count, amount);
                     });
}

} // namespace

const TRCustomEffectInfo& TRCEGrayscale::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CEGrayscale,
        "Grayscale",
        QUuid(0x5c1fdede, 0xe291, 0x4206, 0xb6, 0x38, 0x9a, 0xbb, 0xb1, 0x77, 0x11, 0x31),
        "CE_Grayscale",
        1,
        sizeof(TCE_Grayscale_Buffer),
        {
            {"Grayscale", "float", "1", offsetof(TCE_Grayscale_Buffer, Amount), 1.0f},
        },
        {{}, {0xff4c4c4cu, 0xff969696u, 0xff1d1d1du, 0xffffffffu}}};
    return info;
}

TRPixelShader TRCEGrayscale::Shader() {
    return {runGrayscale, false};
}
