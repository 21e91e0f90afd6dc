// Building blocks of the custom effects' pixel programs: warps (each output pixel sampled
// from a computed source position), the parts of the picture a program changes, and the sample
// counts of the averaging ones. Positions are in input pixels, pixel centres at i + 0.5.
#pragma once

#include "graphics/URLaneMath.h"
#include "platform/render/KernelMath.h"
#include "platform/render/Types.h"

#include <array>
#include <cmath>

namespace shading {

using platform::render::ImageTile;
using platform::render::PixelF;
using platform::render::PointF;

/// Positions (x, y), four at a time, limited to the image area (0, 0, width, height) when both
/// are set (> 0): the programs that receive the input size keep their samples inside the
/// picture.
inline void limitToImage(Lanes& x, Lanes& y, float width, float height) {
    if (!(width > 0 && height > 0))
        return;
    const float right = std::max(width - 0.5f, 0.5f), bottom = std::max(height - 0.5f, 0.5f);
    x = x < 0.5f ? 0.5f : (x > right ? right : x);
    y = y < 0.5f ? 0.5f : (y > bottom ? bottom : y);
}

/// platform::render::TileReader::toFixed() of four positions.
inline LaneInts toFixed(Lanes v) {
    constexpr float kFar = 4194304.0f * 256;
    Lanes w = v * 256.0f + 0.5f;
    w = w > -kFar ? (w < kFar ? w : kFar) : -kFar;
    const LaneInts t = __builtin_convertvector(w, LaneInts);
    return t + (__builtin_convertvector(t, Lanes) > w); // a true lane is -1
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

/// Samples input `in` at the positions `source(x, y, sx, sy)` gives for the centres (x, y) of
/// the output pixels inside `area`, four at a time (Lanes); the others are copied. The
/// positions of a run of pixels are worked out before its samples are taken.
template <class Source>
void warp(const ImageTile& in, ImageTile& out, Source source,
          const platform::render::RectL& area = platform::render::RectL::infinite()) {
    const platform::render::TileReader src(in);
    runsWithin(in, out, area, [&](int32_t x, int32_t y, int count, uint32_t* dst) {
        // Room for the last four positions of a run that is no multiple of four.
        std::array<LaneInts, platform::render::kPixelRun / 4 + 1> fx, fy;
        const Lanes py = Lanes{} + (float(y) + 0.5f);
        for (int i = 0; i < count; i += 4) {
            const float first = float(x + i) + 0.5f;
            Lanes sx, sy;
            source(Lanes{first, first + 1, first + 2, first + 3}, py, sx, sy);
            fx[size_t(i / 4)] = toFixed(sx - 0.5f);
            fy[size_t(i / 4)] = toFixed(sy - 0.5f);
        }
        src.bilinearRun(reinterpret_cast<const int32_t*>(fx.data()),
                        reinterpret_cast<const int32_t*>(fy.data()), count, dst);
    });
}

/// `want` samples rounded up, at least 2 and at most `most` (2 when `want` is not a number).
inline int sampleCount(float want, int most) {
    const float n = std::ceil(want);
    return n >= float(most) ? most : n > 2 ? int(n) : 2;
}

} // namespace shading
