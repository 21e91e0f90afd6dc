#include "graphics/URCERadialblur.h"

#include "graphics/URCustomShading.h"

#include <array>
#include <numbers>

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;
using platform::render::RectL;
using platform::render::Vector2;
using platform::render::Vector4;

namespace {

// Positions in 1/65536 pixel, as far as 2^36 pixels (beyond, and for NaN, as far as that),
// rounded halves away from zero. Within that reach `v` x 65536 and that plus a half are exact
// in double precision, so truncating the sum rounds without a library call.
int64_t toFine(float v) {
    constexpr float kFar = 68719476736.0f; // 2^36
    if (!(std::abs(v) < kFar))
        return v > 0 ? int64_t(1) << 52 : -(int64_t(1) << 52);
    const double fine = double(v) * 65536;
    return int64_t(fine + std::copysign(0.5, fine));
}

// A pixel's samples: how many (0 for a pixel beyond the radius, which stays) and their steps
// in 1/65536 pixel.
struct Way {
    int n;
    int64_t stepX, stepY;
};

// A pixel averages samples spread evenly over the first `reach` of its way to the centre: one
// per pixel of that way, 2 to kSamples. The samples step along the way in 1/65536 pixel, so
// each costs two additions before its look-up. The ways of a run of pixels are worked out
// before any of their samples, so that their divisions overlap instead of waiting in turn.
void run(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Radialblur_Buffer>(buffer);
    constexpr int kSamples = 16;
    const float reach = std::clamp(b.Size, 0.0f, 2.0f) / 4;
    if (!(reach > 0)) {
        shading::copy(in[0], out);
        return;
    }
    const float cx = b.Center.x, cy = b.Center.y;
    const platform::render::TileReader src(in[0]);
    const auto way = [&](int32_t px, int32_t py) -> Way {
        const float x = float(px) + 0.5f, y = float(py) + 0.5f;
        const float d = shading::length(cx - x, cy - y);
        if (b.Radius > 0 && d > b.Radius)
            return {0, 0, 0};
        const int n = shading::sampleCount(d * reach + 1, kSamples);
        return {n, toFine((cx - x) * reach / float(n - 1)),
                toFine((cy - y) * reach / float(n - 1))};
    };
    shading::runsWithin(in[0], out, shading::discArea(cx, cy, b.Radius),
                        [&](int32_t x, int32_t y, int count, uint32_t* dst) {
                            std::array<Way, platform::render::kPixelRun> ways;
                            for (int i = 0; i < count; ++i)
                                ways[size_t(i)] = way(x + i, y);
                            for (int i = 0; i < count; ++i) {
                                const Way& w = ways[size_t(i)];
                                if (w.n == 0) {
                                    dst[i] = src.packedAt(x + i, y);
                                    continue;
                                }
                                // The first sample is the pixel's centre, moved by half a pixel as
                                // the look-up wants.
                                platform::render::PixelSum sum;
                                src.addBilinearLine(int64_t(x + i) << 16, int64_t(y) << 16, w.stepX,
                                                    w.stepY, w.n, sum);
                                dst[i] =
                                    sum.mean(platform::render::kBilinearWeight * uint64_t(w.n));
                            }
                        });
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
    return {run, true};
}
