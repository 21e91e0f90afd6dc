// Arithmetic on four floats at once for the custom effects' pixel programs: the distances,
// angles, rotations and powers of four pixels' positions, without a library call per pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace shading {

/// Four floats at once: the positions of four samples, or four pixels' distances or angles.
using Lanes = float __attribute__((vector_size(16)));
using LaneInts = int32_t __attribute__((vector_size(16)));

inline Lanes absOf(Lanes v) {
    return Lanes(LaneInts(v) & 0x7fffffff);
}

inline Lanes sqrtOf(Lanes v) {
#if defined(__SSE2__)
    return Lanes(_mm_sqrt_ps(__m128(v)));
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/// Each lane rounded to the nearest whole number (halves to even), for magnitudes below 2^22.
inline Lanes roundedOf(Lanes v) {
    constexpr float kWhole = 12582912.0f; // 1.5 x 2^23: adding it leaves no fraction
    return (v + kWhole) - kWhole;
}

/// The angles of (x, y) in [0, 2 pi), to within 2e-6 radians.
inline Lanes anglesOf(Lanes y, Lanes x) {
    constexpr float pi = std::numbers::pi_v<float>;
    const Lanes ax = absOf(x), ay = absOf(y);
    const Lanes hi = ax < ay ? ay : ax;
    const Lanes z = (ay < ax ? ay : ax) / hi, z2 = z * z;
    Lanes a =
        z *
        (0.99997726f +
         z2 * (-0.33262347f +
               z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
    a = ay > ax ? pi / 2 - a : a;
    a = x < 0 ? pi - a : a;
    a = y < 0 ? 2 * pi - a : a;
    return hi > 0 ? a : Lanes{};
}

/// sin and cos of `angle` (radians), to within 1e-6 for angles up to a few thousand radians
/// (as platform::render::fastSinCos() computes them); lanes that are not a number give not a
/// number.
inline void sinCosOf(Lanes angle, Lanes& sine, Lanes& cosine) {
    // The nearest quarter turn q and what is left of the angle, |r| <= pi / 4, the quarter
    // taken away in three parts so that the rest stays exact.
    const Lanes q = roundedOf(angle * float(2 / std::numbers::pi));
    const Lanes r =
        ((angle - q * 1.5703125f) - q * 4.837512969970703125e-4f) - q * 7.549789954891882e-8f;
    const Lanes r2 = r * r;
    const Lanes s = r * (1 + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040))));
    const Lanes c = 1 + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
    // Lanes that are no number or beyond any angle the effects use give no number anyway; their
    // turns are taken as 0 so that converting them stays defined.
    const LaneInts turns = __builtin_convertvector(absOf(q) < 16777216.0f ? q : 0.0f, LaneInts);
    const LaneInts odd = (turns & 1) != 0;
    const Lanes sinPart = odd ? c : s, cosPart = odd ? s : c;
    sine = (turns & 2) != 0 ? -sinPart : sinPart;
    cosine = ((turns + 1) & 2) != 0 ? -cosPart : cosPart;
}

/// log2 of positive lanes, to within 2e-7 (not a number or minus infinity for the others).
inline Lanes log2Of(Lanes v) {
    // v = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1).
    const LaneInts bits = LaneInts(v);
    LaneInts e = ((bits >> 23) & 0xff) - 127;
    Lanes m = Lanes((bits & 0x7fffff) | 0x3f800000);
    const LaneInts high = m > float(std::numbers::sqrt2);
    m = high ? m * 0.5f : m;
    e = e - high; // a true lane is -1
    const Lanes s = (m - 1) / (m + 1), s2 = s * s;
    const Lanes ln = 2 * s * (1 + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 / 9))));
    const Lanes result = __builtin_convertvector(e, Lanes) + ln * float(std::numbers::log2e);
    return v > 0 ? result : (v == 0 ? -INFINITY : NAN);
}

/// 2 to the power of each lane, to within 2e-7 relative; 0 below -126, infinity above 127.
inline Lanes exp2Of(Lanes v) {
    const Lanes held = v < -126.0f ? -126.0f : (v > 127.0f ? 127.0f : v);
    const Lanes n = roundedOf(held), f = held - n; // |f| <= 1/2
    // 2^f = e^(f ln 2), its series to the term that no longer shows in single precision.
    const Lanes x = f * float(std::numbers::ln2);
    const Lanes p =
        1 + x * (1 + x * (0.5f + x * (1.0f / 6 + x * (1.0f / 24 + x * (1.0f / 120 + x / 720)))));
    const Lanes scale = Lanes((__builtin_convertvector(n, LaneInts) + 127) << 23);
    const Lanes result = p * scale;
    return v < -126.0f ? 0.0f : (v > 127.0f ? INFINITY : result);
}

/// `base` (positive lanes; 0 gives 0) to the power `exponent` (positive).
inline Lanes powOf(Lanes base, float exponent) {
    return base > 0 ? exp2Of(log2Of(base) * exponent) : Lanes{};
}

} // namespace shading
