// Arithmetic on four or eight floats at once for the custom effects' pixel programs: the
// distances, angles, rotations and powers of pixels' positions, without a library call per
// pixel, and the channels of eight pixels for the programs that work on colours.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace shading {

/// Four floats at once: the positions of four samples, or four pixels' distances or angles.
using Lanes = float __attribute__((vector_size(16)));
using LaneInts = int32_t __attribute__((vector_size(16)));
/// Eight floats at once: the same for eight pixels, or one channel of eight pixels. The
/// functions below take either; the loops using eight lanes are compiled once per instruction
/// set (TAVRIN_VECTOR_CLONES, or a function of their own for AVX2) and inline them.
using WideLanes = float __attribute__((vector_size(32)));
using WideLaneInts = int32_t __attribute__((vector_size(32)));
using WideLaneBits = uint32_t __attribute__((vector_size(32)));
/// Sixteen floats at once, for the loops compiled for AVX-512 (a function of their own).
using BroadLanes = float __attribute__((vector_size(64)));

/// The whole-number lanes of a comparison of lanes `V`.
template <class V> using IntsOf = decltype(V{} < V{});

template <class V> [[gnu::always_inline]] inline V absOf(V v) {
    return V(IntsOf<V>(v) & 0x7fffffff);
}

template <class V> [[gnu::always_inline]] inline V sqrtOf(V v) {
    if constexpr (sizeof(V) > sizeof(WideLanes)) { // in halves
        const WideLanes low =
            sqrtOf(WideLanes(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7)));
        const WideLanes high =
            sqrtOf(WideLanes(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15)));
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                       15);
    } else if constexpr (sizeof(V) > sizeof(Lanes)) { // in halves
        const Lanes low = sqrtOf(Lanes(__builtin_shufflevector(v, v, 0, 1, 2, 3)));
        const Lanes high = sqrtOf(Lanes(__builtin_shufflevector(v, v, 4, 5, 6, 7)));
        return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
#if defined(__SSE2__)
        return Lanes(_mm_sqrt_ps(__m128(v)));
#else
        return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
    }
}

/// Each lane rounded to the nearest whole number (halves to even), for magnitudes below 2^22.
template <class V> [[gnu::always_inline]] inline V roundedOf(V v) {
    constexpr float kWhole = 12582912.0f; // 1.5 x 2^23: adding it leaves no fraction
    return (v + kWhole) - kWhole;
}

/// The angles of (x, y) in [0, 2 pi), to within 2e-6 radians.
template <class V> [[gnu::always_inline]] inline V anglesOf(V y, V x) {
    constexpr float pi = std::numbers::pi_v<float>;
    const V ax = absOf(x), ay = absOf(y);
    const V hi = ax < ay ? ay : ax;
    const V z = (ay < ax ? ay : ax) / hi, z2 = z * z;
    V a =
        z *
        (0.99997726f +
         z2 * (-0.33262347f +
               z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
    a = ay > ax ? pi / 2 - a : a;
    a = x < 0 ? pi - a : a;
    a = y < 0 ? 2 * pi - a : a;
    return hi > 0 ? a : V{};
}

/// sin and cos of `angle` (radians), to within 1e-6 for angles up to a few thousand radians
/// (as platform::render::fastSinCos() computes them); lanes that are not a number give not a
/// number.
template <class V> [[gnu::always_inline]] inline void sinCosOf(V angle, V& sine, V& cosine) {
    using Ints = IntsOf<V>;
    // The nearest quarter turn q and what is left of the angle, |r| <= pi / 4, the quarter
    // taken away in three parts so that the rest stays exact.
    const V q = roundedOf(angle * float(2 / std::numbers::pi));
    const V r =
        ((angle - q * 1.5703125f) - q * 4.837512969970703125e-4f) - q * 7.549789954891882e-8f;
    const V r2 = r * r;
    const V s = r * (1 + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040))));
    const V c = 1 + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
    // Lanes that are no number or beyond any angle the effects use give no number anyway; their
    // turns are taken as 0 so that converting them stays defined.
    const Ints turns = __builtin_convertvector(absOf(q) < 16777216.0f ? q : 0.0f, Ints);
    const Ints odd = (turns & 1) != 0;
    const V sinPart = odd ? c : s, cosPart = odd ? s : c;
    sine = (turns & 2) != 0 ? -sinPart : sinPart;
    cosine = ((turns + 1) & 2) != 0 ? -cosPart : cosPart;
}

/// log2 of positive lanes, to within 2e-7 (not a number or minus infinity for the others).
template <class V> [[gnu::always_inline]] inline V log2Of(V v) {
    using Ints = IntsOf<V>;
    // v = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1).
    const Ints bits = Ints(v);
    Ints e = ((bits >> 23) & 0xff) - 127;
    V m = V((bits & 0x7fffff) | 0x3f800000);
    const Ints high = m > float(std::numbers::sqrt2);
    m = high ? m * 0.5f : m;
    e = e - high; // a true lane is -1
    const V s = (m - 1) / (m + 1), s2 = s * s;
    const V ln = 2 * s * (1 + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 / 9))));
    const V result = __builtin_convertvector(e, V) + ln * float(std::numbers::log2e);
    return v > 0 ? result : (v == 0 ? -INFINITY : NAN);
}

/// 2 to the power of each lane, to within 2e-7 relative; 0 below -126, infinity above 127.
template <class V> [[gnu::always_inline]] inline V exp2Of(V v) {
    const V held = v < -126.0f ? -126.0f : (v > 127.0f ? 127.0f : v);
    const V n = roundedOf(held), f = held - n; // |f| <= 1/2
    // 2^f = e^(f ln 2), its series to the term that no longer shows in single precision.
    const V x = f * float(std::numbers::ln2);
    const V p =
        1 + x * (1 + x * (0.5f + x * (1.0f / 6 + x * (1.0f / 24 + x * (1.0f / 120 + x / 720)))));
    const V scale = V((__builtin_convertvector(n, IntsOf<V>) + 127) << 23);
    const V result = p * scale;
    // The overflow asked first: GCC would join an outer choice of 0 (powOf()) with this one's
    // into one choice of two comparisons, which it works lane by lane in code for AVX-512.
    return v > 127.0f ? INFINITY : (v < -126.0f ? 0.0f : result);
}

/// `base` (positive lanes; 0 gives 0) to the power `exponent` (positive).
template <class V> [[gnu::always_inline]] inline V powOf(V base, float exponent) {
    return base > 0 ? exp2Of(log2Of(base) * exponent) : V{};
}

/// The premultiplied channels of eight pixels, 0..1.
struct WidePixels {
    WideLanes r, g, b, a;
};

/// The pixels each platform::render::unpackPixel() makes of eight packed ones.
[[gnu::always_inline]] inline void unpackWide(const uint32_t* src, WidePixels& p) {
    WideLaneBits v;
    std::memcpy(&v, src, sizeof v);
    constexpr float k = 1.0f / 255.0f;
    p.r = __builtin_convertvector(WideLaneInts((v >> 16) & 0xff), WideLanes) * k;
    p.g = __builtin_convertvector(WideLaneInts((v >> 8) & 0xff), WideLanes) * k;
    p.b = __builtin_convertvector(WideLaneInts(v & 0xff), WideLanes) * k;
    p.a = __builtin_convertvector(WideLaneInts(v >> 24), WideLanes) * k;
}

/// Each lane of `v` to a byte as platform::render::packPixel() packs a colour channel under
/// `alpha` (already held to 0..1): held to 0..alpha, not-a-number as 0, rounded.
[[gnu::always_inline]] inline void channelBytes(WideLanes& v, const WideLanes& alpha) {
    const WideLanes held = v > 0 ? (alpha < v ? alpha : v) : WideLanes{};
    v = held * 255.0f + 0.5f;
}

/// platform::render::packPixel() of eight pixels, to the same bytes.
[[gnu::always_inline]] inline void packWide(const WidePixels& p, uint32_t* dst) {
    const WideLanes one = WideLanes{} + 1.0f;
    const WideLanes alpha = p.a > 0 ? (one < p.a ? one : p.a) : WideLanes{};
    WideLanes r = p.r, g = p.g, b = p.b, a = alpha * 255.0f + 0.5f;
    channelBytes(r, alpha);
    channelBytes(g, alpha);
    channelBytes(b, alpha);
    const WideLaneBits packed = WideLaneBits(__builtin_convertvector(a, WideLaneInts)) << 24 |
                                WideLaneBits(__builtin_convertvector(r, WideLaneInts)) << 16 |
                                WideLaneBits(__builtin_convertvector(g, WideLaneInts)) << 8 |
                                WideLaneBits(__builtin_convertvector(b, WideLaneInts));
    std::memcpy(dst, &packed, sizeof packed);
}

/// std::clamp(v, low, high) in each lane (not a number stays so).
[[gnu::always_inline]] inline void clampWide(WideLanes& v, float low, float high) {
    v = v < low ? low : (high < v ? high : v);
}

/// Each pixel's channels times its lane of `k`.
[[gnu::always_inline]] inline void scaleWide(WidePixels& p, const WideLanes& k) {
    p.r *= k, p.g *= k, p.b *= k, p.a *= k;
}

/// platform::render::mix(from, to, t) of each pixel, into `from`.
[[gnu::always_inline]] inline void mixWide(WidePixels& from, const WidePixels& to,
                                           const WideLanes& t) {
    const WideLanes keep = 1 - t;
    from.r = from.r * keep + to.r * t;
    from.g = from.g * keep + to.g * t;
    from.b = from.b * keep + to.b * t;
    from.a = from.a * keep + to.a * t;
}

} // namespace shading
