#include "graphics/URCECircular.h"

#include "graphics/URCustomShading.h"
#include "platform/kitdevice/VectorClones.h"

#include <cmath>
#include <limits>
#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

// The size of the shape of `type`: how far its inside reaches from its edge (the radius, half
// the smaller side of the rectangle, the width or height of a wipe). 0 for an empty shape.
float shapeExtent(const TCE_Circular_Buffer& b, int type) {
    const TD2D_VECTOR_4F& r = b.Rectangle;
    switch (type) {
    case 0:
        return std::max(b.Radius, 0.0f);
    case 1:
        return std::max(std::min(r.z - r.x, r.w - r.y) / 2, 0.0f);
    case 2:
    case 3:
        return std::max(r.z - r.x, 0.0f);
    default:
        return std::max(r.w - r.y, 0.0f);
    }
}

using shading::WideLanes;
using shading::WidePixels;

// The signed distances inside the shape of `type` (0 circle, 1 rectangle, 2..5 the wipes, whose
// only edge is the moving one: right, left, bottom, top) of eight pixel centres `x` of row `y`.
[[gnu::always_inline]] inline void insideDistances(const TCE_Circular_Buffer& b, int type,
                                                   const WideLanes& x, float y, WideLanes& inside) {
    const TD2D_VECTOR_4F& r = b.Rectangle;
    switch (type) {
    case 0: {
        const WideLanes dx = x - b.Center.x;
        const float dy = y - b.Center.y;
        inside = b.Radius - shading::sqrtOf(dx * dx + dy * dy);
        return;
    }
    case 1: { // the first of the least, as std::min of a list takes it
        inside = x - r.x;
        const WideLanes right = r.z - x;
        inside = right < inside ? right : inside;
        const float top = y - r.y, bottom = r.w - y;
        inside = top < inside ? top : inside;
        inside = bottom < inside ? bottom : inside;
        return;
    }
    case 2:
        inside = r.z - x;
        return;
    case 3:
        inside = x - r.x;
        return;
    case 4:
        inside = WideLanes{} + (r.w - y);
        return;
    default:
        inside = WideLanes{} + (y - r.y);
        return;
    }
}

// The masks. The border band always lies outside the shape, so a shape that covers the picture
// (the end of an opening transition, the start of a closing one) leaves all of it open or all
// of it closed: with Invert 0 the band is on the hidden side, with Invert 1 on the visible one.
// The band is never wider than the shape, so an empty shape draws no band either.
struct Mask {
    const TCE_Circular_Buffer& b;
    int type;
    float extent;
    bool invert;
    float band;     // the band's width in pixels, 0 for none
    int borderType; // 0 alpha gradient, 1 colour, 2 colour gradient

    Mask(const TCE_Circular_Buffer& buffer, int shapeType)
        : b(buffer), type(shapeType), extent(shapeExtent(buffer, shapeType)),
          invert(buffer.Invert >= 0.5f),
          band(std::isfinite(buffer.BorderWidh) ? std::clamp(buffer.BorderWidh, 0.0f, extent)
                                                : 0.0f),
          borderType(shading::wholeNumber(buffer.BorderType, 0)) {}

    // Eight pixels `p` at the centres `x` of row `y`.
    [[gnu::always_inline]] void apply(WidePixels& p, const WideLanes& x, float y) const {
        WideLanes inside = WideLanes{} - std::numeric_limits<float>::infinity();
        if (extent > 0)
            insideDistances(b, type, x, y, inside);
        // a: how far (x, y) lies past the hidden area's edge; past a - band the picture shows.
        const WideLanes a = invert ? -inside : inside + band;
        WideLanes covered = a + 0.5f;
        shading::clampWide(covered, 0, 1);
        if (!(band > 0)) {
            shading::scaleWide(p, covered);
            return;
        }
        WideLanes u = a / band; // 0 on the hidden side, 1 on the other
        shading::clampWide(u, 0, 1);
        WidePixels shaded = p;
        if (borderType == 0)
            shading::scaleWide(shaded, u);
        else {
            shaded = {b.Red * p.a, b.Green * p.a, b.Blue * p.a, p.a};
            if (borderType != 1)
                shading::mixWide(shaded, p, u);
        }
        WideLanes open = a - band + 0.5f;
        shading::clampWide(open, 0, 1);
        shading::mixWide(shaded, p, open);
        shading::scaleWide(shaded, covered);
        p = shaded;
    }
};

// The reflection: the band of BorderWidth rows above row Green, fading upwards; eight pixels
// `p` of row `y`.
[[gnu::always_inline]] inline void reflect(const TCE_Circular_Buffer& b, WidePixels& p, float y) {
    const float k =
        b.BorderWidh > 0
            ? std::clamp((y - (b.Green - b.BorderWidh)) / b.BorderWidh * b.Red, 0.0f, 1.0f)
            : 0.0f;
    shading::scaleWide(p, WideLanes{} + k);
}

TAVRIN_VECTOR_CLONES void maskRow(const Mask& mask, const uint32_t* src, uint32_t* dst, int count,
                                  int32_t left, int32_t row) {
    const float y = float(row) + 0.5f;
    shading::eachEight(
        src, dst,
        count, [&](const uint32_t* from, uint32_t* to, int i) __attribute__((always_inline)) {
            WidePixels p;
            shading::unpackWide(from, p);
            if (mask.type == 6)
                reflect(mask.b, p, y);
            else {
                WideLanes x;
                shading::pixelCentres(left + i, x);
                mask.apply(p, x, y);
            }
            shading::packWide(p, to);
        });
}

void runCircular(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Circular_Buffer>(buffer);
    const int type = shading::wholeNumber(b.WType, -1);
    if (type < 0 || type > 6) {
        shading::copy(in[0], out);
        return;
    }
    const Mask mask(b, type);
    shading::mapRows(in[0], out,
                     [&](const uint32_t* src, uint32_t* dst, int count, int32_t x, int32_t y) {
                         maskRow(mask, src, dst, count, x, y);
                     });
}

} // namespace

const TRCustomEffectInfo& TRCECircular::Info() {
    static const TRCustomEffectInfo info{
        CLSID_CECircular,
        "Circular",
        QUuid(0xe612a9a5, 0x5961, 0x4a66, 0xb0, 0x4d, 0x8e, 0x33, 0x92, 0xbd, 0x3c, 0xb4),
        "CE_Circular",
        1,
        sizeof(TCE_Circular_Buffer),
        {
            {"Type", "float", "", offsetof(TCE_Circular_Buffer, WType), 0.0f},
            {"Size", "vector2", "", offsetof(TCE_Circular_Buffer, Size), Vector2{0, 0}},
            {"Center", "vector2", "", offsetof(TCE_Circular_Buffer, Center), Vector2{0, 0}},
            {"Radius", "float", "", offsetof(TCE_Circular_Buffer, Radius), 0.0f},
            {"BorderWidth", "float", "", offsetof(TCE_Circular_Buffer, BorderWidh), 0.0f},
            {"Invert", "float", "", offsetof(TCE_Circular_Buffer, Invert), 0.0f},
            {"Rectangle", "vector4", "", offsetof(TCE_Circular_Buffer, Rectangle),
             Vector4{0, 0, 0, 0}},
            {"BorderType", "float", "", offsetof(TCE_Circular_Buffer, BorderType), 0.0f},
            {"Red", "float", "", offsetof(TCE_Circular_Buffer, Red), 1.0f},
            {"Green", "float", "", offsetof(TCE_Circular_Buffer, Green), 0.0f},
            {"Blue", "float", "", offsetof(TCE_Circular_Buffer, Blue), 0.0f},
        },
        {{{0, 1.0f}, {6, Vector4{0, 0, 1, 2}}}, {0xffff0000u, 0u, 0xff0000ffu, 0u}}};
    return info;
}

TRPixelShader TRCECircular::Shader() {
    return {runCircular, false};
}
