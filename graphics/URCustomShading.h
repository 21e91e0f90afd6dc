// Building blocks of the custom effects' pixel programs: warps (each output pixel sampled
// from a computed source position), the parts of the picture a program changes, and the sample
// counts of the averaging ones. Positions are in input pixels, pixel centres at i + 0.5.
#pragma once

#include "graphics/URLaneMath.h"
#include "platform/render/KernelMath.h"
#include "platform/render/Types.h"

#include <array>
#include <cmath>
#include <cstring>

namespace shading {

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;

/// Positions (x, y), four or eight at a time, limited to the image area (0, 0, width, height)
/// when both are set (> 0): the programs that receive the input size keep their samples inside
/// the picture.
template <class V>
[[gnu::always_inline]] inline void limitToImage(V& x, V& y, float width, float height) {
    if (!(width > 0 && height > 0))
        return;
    const float right = std::max(width - 0.5f, 0.5f), bottom = std::max(height - 0.5f, 0.5f);
    x = x < 0.5f ? 0.5f : (x > right ? right : x);
    y = y < 0.5f ? 0.5f : (y > bottom ? bottom : y);
}

/// platform::render::TileReader::toFixed() of four or eight positions.
template <class V> [[gnu::always_inline]] inline IntsOf<V> toFixed(V v) {
    constexpr float kFar = 4194304.0f * 256;
    V w = v * 256.0f + 0.5f;
    w = w > -kFar ? (w < kFar ? w : kFar) : -kFar;
    const IntsOf<V> t = __builtin_convertvector(w, IntsOf<V>);
    return t + (__builtin_convertvector(t, V) > w); // a true lane is -1
}

/// `v` to the nearest whole number (halves to even), or `fallback` when it is not a number or
/// lies beyond a million.
inline int wholeNumber(float v, int fallback) {
    return std::abs(v) < 1e6f ? int(std::nearbyint(v)) : fallback;
}

inline float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

/// The pixels a program changes when it changes only the disc of `radius` about (cx, cy): the
/// disc's bounding box, grown by a pixel; everything for a radius that is not a positive
/// number or for a centre far away.
inline platform::render::RectL discArea(float cx, float cy, float radius) {
    constexpr float kFar = 1e8f;
    if (!(radius > 0 && radius < kFar && std::abs(cx) < kFar && std::abs(cy) < kFar))
        return platform::render::RectL::infinite();
    return platform::render::RectL::covering({cx - radius, cy - radius, cx + radius, cy + radius})
        .inflated(1);
}

/// Copies `in` into `out` (their overlap; `in` covers `out` for the programs), rows in
/// parallel.
inline void copy(const ImageTile& in, ImageTile& out) {
    platform::render::copyPadded(in, out);
}

/// Calls `f(src, dst, i)` for every eight of the `count` pixels from `src` into `dst`, `i` being
/// the first one's index, the last few through room for eight. Always inlined, so that each
/// clone of a loop calling it (TAVRIN_VECTOR_CLONES) compiles `f` for its instruction set.
template <class F>
[[gnu::always_inline]] inline void eachEight(const uint32_t* src, uint32_t* dst, int count, F f) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        f(src + i, dst + i, i);
    if (i == count)
        return;
    std::array<uint32_t, 8> from{}, to{};
    std::memcpy(from.data(), src + i, size_t(count - i) * 4);
    f(from.data(), to.data(), i);
    std::memcpy(dst + i, to.data(), size_t(count - i) * 4);
}

/// Lets `row(src, dst, count, x, y)` compute the `count` pixels of each row of `out` from (x, y)
/// rightwards (absolute pixel coordinates) from the same pixels of `in` (which covers them);
/// rows in parallel, in bands for rows of different costs.
template <class Row> void mapRows(const ImageTile& in, ImageTile& out, Row row) {
    const platform::render::RectL& r = out.region;
    if (r.isEmpty())
        return;
    // Taken once, on this thread: the bands write from several threads.
    uint32_t* const corner = out.mutableRow(r.top);
    const ptrdiff_t stride = out.pixels.bytesPerLine() / 4;
    const int width = int(r.width());
    platform::render::parallelRows(
        int(r.height()), width,
        [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                const auto y = int32_t(r.top + i);
                row(in.row(y) + (r.left - in.region.left), corner + i * stride, width,
                    int32_t(r.left), y);
            }
        },
        platform::render::kUnevenBandsPerThread);
}

/// 0, 1, 2, ... in the lanes of `V`.
template <class V> [[gnu::always_inline]] inline V laneNumbers() {
    V v{};
    for (int i = 0; i < int(sizeof(V) / sizeof(float)); ++i)
        v[i] = float(i);
    return v;
}

/// The centres of eight (or sixteen) pixels from column `x` rightwards.
template <class V> [[gnu::always_inline]] inline void pixelCentres(int32_t x, V& centres) {
    centres = float(x) + 0.5f + laneNumbers<V>();
}

/// Lets `f(x, y)` (absolute pixel coordinates, returning a packed pixel) compute the pixels
/// of `out` inside `area` and copies the others from `in`.
template <class F>
void within(const ImageTile& in, ImageTile& out, const platform::render::RectL& area, F f) {
    if (!area.contains(out.region))
        copy(in, out);
    platform::render::generatePackedPixels(out, area, f);
}

/// within() for programs that fill runs of a row at once: `f(x, y, count, dst)` as for
/// platform::render::generatePackedRuns().
template <class F>
void runsWithin(const ImageTile& in, ImageTile& out, const platform::render::RectL& area, F f) {
    if (!area.contains(out.region))
        copy(in, out);
    platform::render::generatePackedRuns(out, area, f);
}

/// A warp's source worked out in two passes over a run of pixels: `first(x, y)` gives a value
/// for each of eight centres, and `then(x, y, value, sx, sy)` their positions from it. A long
/// chain of dependent steps per pixel (a square root, then a polynomial of its result, then
/// another) leaves the processor waiting; in two passes over the run it overlaps the steps of
/// many more pixels at once.
template <class First, class Then> struct Stages {
    First first;
    Then then;
};
template <class First, class Then> Stages(First, Then) -> Stages<First, Then>;

/// The fixed-point positions (as platform::render::TileReader::bilinearRun() takes them) of the
/// samples `source` (a function of the centres, or Stages) places for the `count` pixel centres
/// from (x, y), a lane each of `V` at a time: `fx` and `fy` have room for a multiple of its
/// lanes.
template <class V, class Source>
[[gnu::always_inline]] inline void samplePositions(const Source& source, int32_t x, int32_t y,
                                                   int count, int32_t* fx, int32_t* fy) {
    constexpr int kLanes = int(sizeof(V) / sizeof(float));
    const V py = V{} + (float(y) + 0.5f);
    const auto store = [&](int i, const V& sx, const V& sy) __attribute__((always_inline)) {
        const IntsOf<V> fixedX = toFixed(sx - 0.5f), fixedY = toFixed(sy - 0.5f);
        std::memcpy(fx + i, &fixedX, sizeof fixedX);
        std::memcpy(fy + i, &fixedY, sizeof fixedY);
    };
    if constexpr (requires { source.first; }) {
        std::array<V, platform::render::kPixelRun / kLanes + 1> values;
        for (int i = 0; i < count; i += kLanes) {
            V px;
            pixelCentres(x + i, px);
            values[size_t(i / kLanes)] = source.first(px, py);
        }
        for (int i = 0; i < count; i += kLanes) {
            V px, sx, sy;
            pixelCentres(x + i, px);
            source.then(px, py, values[size_t(i / kLanes)], sx, sy);
            store(i, sx, sy);
        }
    } else {
        for (int i = 0; i < count; i += kLanes) {
            V px, sx, sy;
            pixelCentres(x + i, px);
            source(px, py, sx, sy);
            store(i, sx, sy);
        }
    }
}

/// How warps work out their positions: in plain code, or in code for the processor's wider
/// instructions. The steps and their order are the same, so all give the same positions but
/// for the roundings fused multiply-adds skip.
enum class PositionCode {
    Plain,
    /// AVX2 with fused multiply-adds: twice the lanes in one instruction, and the polynomials'
    /// steps in half the instructions and half the time. A fused step skips the rounding
    /// between its product and its sum, so positions may differ from the plain code's in
    /// their last bits (far below the 1/256 pixel they are sampled at).
    Fused,
    /// Fused, sixteen lanes at a time with AVX-512: the same positions as Fused.
    Broad,
};

#if defined(__x86_64__)
template <class Source>
__attribute__((target("avx2,fma"))) void samplePositionsFused(const Source& source, int32_t x,
                                                              int32_t y, int count, int32_t* fx,
                                                              int32_t* fy) {
    samplePositions<WideLanes>(source, x, y, count, fx, fy);
}

template <class Source>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma"))) void
samplePositionsBroad(const Source& source, int32_t x, int32_t y, int count, int32_t* fx,
                     int32_t* fy) {
    samplePositions<BroadLanes>(source, x, y, count, fx, fy);
}
#endif

/// The position code warps use: at first, the widest the processor has. Tests switch to the
/// others to check them too.
inline PositionCode& positionCode() {
#if defined(__x86_64__)
    static PositionCode code = [] {
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
            return PositionCode::Plain;
        const bool broad = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
        return broad ? PositionCode::Broad : PositionCode::Fused;
    }();
#else
    static PositionCode code = PositionCode::Plain;
#endif
    return code;
}

/// Samples input `in` at the positions `source(x, y, sx, sy)` (or Stages) gives for the centres
/// (x, y) of the output pixels inside `area`, a group of lanes at a time (`source` is inlined,
/// into code for the processor's widest instructions as positionCode() tells); the others are
/// copied. The positions of a run of pixels are worked out before its samples are taken.
template <class Source>
void warp(const ImageTile& in, ImageTile& out, Source source,
          const platform::render::RectL& area = platform::render::RectL::infinite()) {
    const platform::render::TileReader src(in);
    const PositionCode code = positionCode();
    runsWithin(in, out, area, [&](int32_t x, int32_t y, int count, uint32_t* dst) {
        // Room for the last sixteen positions of a run that is no multiple of sixteen.
        std::array<int32_t, platform::render::kPixelRun + 16> fx, fy;
        switch (code) {
#if defined(__x86_64__)
        case PositionCode::Broad:
            samplePositionsBroad(source, x, y, count, fx.data(), fy.data());
            break;
        case PositionCode::Fused:
            samplePositionsFused(source, x, y, count, fx.data(), fy.data());
            break;
#endif
        default:
            samplePositions<WideLanes>(source, x, y, count, fx.data(), fy.data());
        }
        src.bilinearRun(fx.data(), fy.data(), count, dst);
    });
}

/// `want` samples rounded up, at least 2 and at most `most` (2 when `want` is not a number).
inline int sampleCount(float want, int most) {
    const float n = std::ceil(want);
    return n >= float(most) ? most : n > 2 ? int(n) : 2;
}

} // namespace shading
