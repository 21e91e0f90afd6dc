#include "graphics/URCERadialblur.h"

#include "graphics/URCustomShading.h"

#include <array>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// each costs two additions before its look-up.
constexpr int kSamples = 16;

// The settings of one run: the centre, the share of its way to the centre a pixel averages,
// and the radius beyond which pixels stay (when positive).
struct Blur {
    float cx, cy, reach, radius;

    Way wayOf(int32_t px, int32_t py) const {
        const float x = float(px) + 0.5f, y = float(py) + 0.5f;
        const float d = shading::length(cx - x, cy - y);
        if (radius > 0 && d > radius)
            return {0, 0, 0};
        const int n = shading::sampleCount(d * reach + 1, kSamples);
        return {n, toFine((cx - x) * reach / float(n - 1)),
                toFine((cy - y) * reach / float(n - 1))};
    }

    // The ways of the `count` pixels from (px, py) rightwards. They are all worked out before
    // any of their samples is taken, so that their divisions overlap instead of waiting in
    // turn, four at a time where the processor can, with the very same operations as wayOf().
    void waysOf(int32_t px, int32_t py, int count, Way* ways) const {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4)
            fourWays(px + i, py, ways + i);
#endif
        for (; i < count; ++i)
            ways[i] = wayOf(px + i, py);
    }

#if defined(__SSE2__)
    void fourWays(int32_t px, int32_t py, Way* ways) const {
        const __m128 x = _mm_add_ps(
            _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(px), _mm_setr_epi32(0, 1, 2, 3))),
            _mm_set1_ps(0.5f));
        const float dy = cy - (float(py) + 0.5f);
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(cx), x);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy * dy)));
        // sampleCount(): the wanted count limited to 2 .. kSamples (NaN to 2), rounded up.
        const __m128 want =
            _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(reach)), _mm_set1_ps(1.0f)),
                                  _mm_set1_ps(2.0f)),
                       _mm_set1_ps(float(kSamples)));
        const __m128i whole = _mm_cvttps_epi32(want);
        const __m128i n =
            _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(whole), want)));
        const __m128 gaps = _mm_cvtepi32_ps(_mm_sub_epi32(n, _mm_set1_epi32(1)));
        std::array<int32_t, 4> counts;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts.data()), n);
        const int beyond = radius > 0 ? _mm_movemask_ps(_mm_cmpgt_ps(d, _mm_set1_ps(radius))) : 0;
        const std::array<int64_t, 4> stepX =
            fourFine(_mm_div_ps(_mm_mul_ps(dx, _mm_set1_ps(reach)), gaps));
        const std::array<int64_t, 4> stepY = fourFine(_mm_div_ps(_mm_set1_ps(dy * reach), gaps));
        for (size_t k = 0; k < 4; ++k)
            ways[k] = (beyond >> k) & 1 ? Way{0, 0, 0} : Way{counts[k], stepX[k], stepY[k]};
    }

    // toFine() of four values.
    static std::array<int64_t, 4> fourFine(__m128 v) {
        std::array<float, 4> values;
        _mm_storeu_ps(values.data(), v);
        std::array<int64_t, 4> fine;
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
        if (_mm_movemask_ps(_mm_cmpnlt_ps(magnitude, _mm_set1_ps(68719476736.0f))) != 0) {
            for (size_t k = 0; k < 4; ++k)
                fine[k] = toFine(values[k]);
            return fine;
        }
        const __m128d scale = _mm_set1_pd(65536), sign = _mm_set1_pd(-0.0), half = _mm_set1_pd(0.5);
        auto rounded = [&](__m128 two) {
            const __m128d f = _mm_mul_pd(_mm_cvtps_pd(two), scale);
            return _mm_add_pd(f, _mm_or_pd(_mm_and_pd(f, sign), half));
        };
        const __m128d low = rounded(v), high = rounded(_mm_movehl_ps(v, v));
        fine = {_mm_cvttsd_si64(low), _mm_cvttsd_si64(_mm_unpackhi_pd(low, low)),
                _mm_cvttsd_si64(high), _mm_cvttsd_si64(_mm_unpackhi_pd(high, high))};
        return fine;
    }
#endif
};

void run(const void* buffer, std::span<const ImageTile> in, ImageTile& out) {
    const auto& b = ShaderBuffer<TCE_Radialblur_Buffer>(buffer);
    const Blur blur{b.Center.x, b.Center.y, std::clamp(b.Size, 0.0f, 2.0f) / 4, b.Radius};
    if (!(blur.reach > 0)) {
        shading::copy(in[0], out);
        return;
    }
    const platform::render::TileReader src(in[0]);
    shading::runsWithin(
        in[0], out, shading::discArea(blur.cx, blur.cy, blur.radius),
        [&](int32_t x, int32_t y, int count, uint32_t* dst) {
            std::array<Way, platform::render::kPixelRun> ways;
            blur.waysOf(x, y, count, ways.data());
            for (int i = 0; i < count; ++i) {
                const Way& w = ways[size_t(i)];
                if (w.n == 0) {
                    dst[i] = src.packedAt(x + i, y);
                    continue;
                }
                // The first sample is the pixel's centre: the pixel itself. The
                // others follow along the way, from the pixel's corner as the
                // look-up wants.
                platform::render::PixelSum sum;
                sum.addPixel(src.packedAt(x + i, y));
                src.addBilinearLine((int64_t(x + i) << 16) + w.stepX, (int64_t(y) << 16) + w.stepY,
                                    w.stepX, w.stepY, w.n - 1, sum);
                dst[i] = sum.mean(platform::render::kBilinearWeight * uint64_t(w.n));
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
