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

using shading::WideLaneBits;
using shading::WideLaneInts;
using shading::WideLanes;
using shading::WidePixels;

// std::lerp(v, l, t) of a channel `v` and the luminance `l` in each lane, to the same bits, for t
// in [0, 1): the channel plus the step, kept on its side of the luminance. std::lerp's other
// case, ends of opposite signs or a zero, arises only where the channel is 0 and the luminance
// not less (all three channels are 0 where it is), and there gives this result too: t x l. Up to
// halfway the step cannot pass the luminance however it rounds, and nothing is kept.
template <bool UpToHalfway>
[[gnu::always_inline]] inline void towards(WideLanes& v, const WideLanes& l, float t) {
    const WideLanes x = v + t * (l - v);
    if constexpr (UpToHalfway)
        v = x;
    else
        v = l > v ? (l > x ? x : l) : (l < x ? x : l);
}

// shading::packWide() of pixels whose alpha is their input's `alpha` bits, to the same bytes: a
// byte's alpha over 255 is within 0..1 and comes back as that byte.
[[gnu::always_inline]] inline void packColours(WidePixels& p, const WideLaneBits& alpha,
                                               uint32_t* dst) {
    shading::channelBytes(p.r, p.a);
    shading::channelBytes(p.g, p.a);
    shading::channelBytes(p.b, p.a);
    const WideLaneBits packed = (alpha & 0xff000000u) |
                                WideLaneBits(__builtin_convertvector(p.r, WideLaneInts)) << 16 |
                                WideLaneBits(__builtin_convertvector(p.g, WideLaneInts)) << 8 |
                                WideLaneBits(__builtin_convertvector(p.b, WideLaneInts));
    std::memcpy(dst, &packed, sizeof packed);
}

// Each channel moved towards the luminance (0.299 r + 0.587 g + 0.114 b) by `amount` (0..1) as
// std::lerp moves it, eight pixels at once; all the way, it is the luminance.
template <class Move>
[[gnu::always_inline]] inline void grayPixels(const uint32_t* src, uint32_t* dst, int count,
                                              Move move) {
    shading::eachEight(
        src, dst,
        count, [=](const uint32_t* from, uint32_t* to, int) __attribute__((always_inline)) {
            WidePixels p;
            shading::unpackWide(from, p);
            WideLaneBits bits;
            std::memcpy(&bits, from, sizeof bits);
            const WideLanes l = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
            move(p, l);
            packColours(p, bits, to);
        });
}

// Moves the three channels by towards().
template <bool UpToHalfway> auto towardsLuminance(float amount) {
    return [amount](WidePixels & p, const WideLanes& l) __attribute__((always_inline)) {
        towards<UpToHalfway>(p.r, l, amount);
        towards<UpToHalfway>(p.g, l, amount);
        towards<UpToHalfway>(p.b, l, amount);
    };
}

TAVRIN_VECTOR_CLONES void grayRow(const uint32_t* src, uint32_t* dst, int count, float amount) {
    if (amount == 1)
        grayPixels(
            src, dst, count, [](WidePixels & p, const WideLanes& l) __attribute__((always_inline)) {
                p.r = p.g = p.b = l;
            });
    else if (amount <= 0.5f)
        grayPixels(src, dst, count, towardsLuminance<true>(amount));
    else
        grayPixels(src, dst, count, towardsLuminance<false>(amount));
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
