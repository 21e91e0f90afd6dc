// Pixel arithmetic in floating point for effect kernels: premultiplied pixels as four floats,
// bilinear sampling of tiles, and row-parallel loops over output tiles. Everything here is
// inline so kernels' inner loops compile to straight code (no per-pixel indirect calls).
#pragma once

#include "platform/render/Image.h"
#include "platform/render/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::render {

/// A premultiplied colour, channels 0..1.
struct PixelF {
    float r = 0, g = 0, b = 0, a = 0;

    PixelF operator+(const PixelF& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    PixelF operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    PixelF& operator+=(const PixelF& o) { return *this = *this + o; }
};

inline PixelF unpackPixel(uint32_t p) {
    constexpr float k = 1.0f / 255.0f;
    return {float((p >> 16) & 0xff) * k, float((p >> 8) & 0xff) * k, float(p & 0xff) * k,
            float(p >> 24) * k};
}

/// Packs a premultiplied colour: alpha clamped to 0..1, each colour channel to 0..alpha.
/// NaN channels become 0.
inline uint32_t packPixel(const PixelF& c) {
    const float a = c.a > 0 ? std::min(c.a, 1.0f) : 0.0f;
    auto byte = [a](float v) { return uint32_t((v > 0 ? std::min(v, a) : 0.0f) * 255.0f + 0.5f); };
    return (uint32_t(a * 255.0f + 0.5f) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

/// The straight (not premultiplied) colour of `p`; transparent stays all zero.
inline PixelF unpremultiplied(const PixelF& p) {
    if (p.a <= 0)
        return {};
    const float k = 1.0f / p.a;
    return {p.r * k, p.g * k, p.b * k, p.a};
}

inline PixelF premultiplied(const PixelF& s) {
    return {s.r * s.a, s.g * s.a, s.b * s.a, s.a};
}

inline float luminance(const PixelF& p) {
    return 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
}

inline PixelF mix(const PixelF& a, const PixelF& b, float t) {
    return a * (1 - t) + b * t;
}

/// Positions stepping evenly along a run of samples, in the 1/256 pixel of
/// TileReader::addBilinearFixed() (`start` and `step` in 1/2^24 pixel): (start + i step) / 2^16
/// rounded down for i = 0, 1, ..., held to low .. high when `limited`. The start is held within
/// 2^21 pixels of the origin and the step below 2^4 pixels, and each lane works in 32 bits with
/// the whole and fractional parts apart (parts()): exactly as in 64 bits within those bounds,
/// and far beyond them.
struct LaneSteps {
    int64_t start = 0, step = 0;
    int32_t low = 0, high = 0;
    bool limited = false;

    /// The held start and step, whole (above 1/2^16 of their unit) and fractional apart: lane i
    /// lies at whole + i stepWhole + ((part + i stepPart) >> 16).
    struct Parts {
        int32_t whole, part, stepWhole, stepPart;
    };
    Parts parts() const {
        constexpr int64_t kFar = int64_t(1) << 45, kLongest = int64_t(1) << 28;
        const int64_t first = std::clamp(start, -kFar, kFar);
        const int64_t by = std::clamp(step, -kLongest, kLongest);
        return {int32_t(first >> 16), int32_t(first & 0xffff), int32_t(by >> 16),
                int32_t(by & 0xffff)};
    }
};

/// The widest vectors the bilinear samplers work in, a sample to a lane: at first, the widest
/// the processor has. The halving and doubling take eight pixels at a time from Eight on. Tests
/// narrow them to check the narrower code too.
enum class SampleVectors { One, Eight, Sixteen };
SampleVectors& sampleVectors();

/// Direct read access to a tile's pixels for inner loops: the row pointers are taken once,
/// so reads cost no calls. Make one per kernel run, outside the per-pixel code.
class TileReader {
public:
    explicit TileReader(const ImageTile& tile)
        : bits_(tile.pixels.isNull() ? nullptr
                                     : reinterpret_cast<const uint32_t*>(tile.pixels.constBits())),
          stride_(tile.pixels.isNull() ? 0 : tile.pixels.bytesPerLine() / 4), region_(tile.region),
          innerWidth_(uint32_t(std::max<int64_t>(region_.width() - 1, 0))),
          innerHeight_(uint32_t(std::max<int64_t>(region_.height() - 1, 0))),
          origin_(-(ptrdiff_t(region_.top) * stride_ + region_.left)),
          lineLeft_(std::max<int64_t>(region_.left, -kLineReach)),
          lineRight_(bits_ ? std::min<int64_t>(region_.left + int64_t(innerWidth_), kLineReach)
                           : 0),
          lineTop_(std::max<int64_t>(region_.top, -kLineReach)),
          lineBottom_(bits_ ? std::min<int64_t>(region_.top + int64_t(innerHeight_), kLineReach)
                            : 0) {}

    /// The packed pixel at whole coordinates, transparent outside the tile.
    uint32_t packedAt(int32_t x, int32_t y) const {
        if (!bits_ || x < region_.left || x >= region_.right || y < region_.top ||
            y >= region_.bottom)
            return 0;
        return bits_[ptrdiff_t(y - region_.top) * stride_ + (x - region_.left)];
    }
    PixelF at(int32_t x, int32_t y) const { return unpackPixel(packedAt(x, y)); }

    /// Nearest-pixel sample at continuous coordinates (pixel i covers [i, i + 1)).
    PixelF nearest(float x, float y) const {
        if (!(std::abs(x) < 1e9f && std::abs(y) < 1e9f))
            return {};
        return at(int32_t(std::floor(x)), int32_t(std::floor(y)));
    }

    /// Bilinear sample at continuous coordinates, pixel centres at i + 0.5; transparent
    /// outside.
    PixelF bilinear(float x, float y) const {
        if (!(std::abs(x) < 1e9f && std::abs(y) < 1e9f))
            return {};
        const float fx = x - 0.5f, fy = y - 0.5f;
        const float x0f = std::floor(fx), y0f = std::floor(fy);
        const float tx = fx - x0f, ty = fy - y0f;
        const auto x0 = int32_t(x0f), y0 = int32_t(y0f);
        const PixelF top = mix(at(x0, y0), at(x0 + 1, y0), tx);
        const PixelF bottom = mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
        return mix(top, bottom, ty);
    }

    /// Adds the bilinear sample at (x, y) to `sum` in fixed point (positions to 1/256 pixel),
    /// which is much cheaper than bilinear(): no float conversions, and no bounds checks away
    /// from the tile's edges.
    template <class Sum> void addBilinear(float x, float y, Sum& sum) const {
        addBilinearFixed(toFixed(x - 0.5f), toFixed(y - 0.5f), sum);
    }

    /// `v` in 1/256 pixel, rounded (halves up); positions beyond 2^22 pixels (and NaN) land
    /// far outside any tile.
    static int32_t toFixed(float v) {
        constexpr float kFar = 4194304.0f; // 2^22 pixels, 2^30 in fixed point
        const float w = v * 256.0f + 0.5f;
        const float c = w > -kFar * 256 ? (w < kFar * 256 ? w : kFar * 256) : -kFar * 256;
        const auto t = int32_t(c);        // towards zero
        return t - int32_t(float(t) > c); // down
    }

    /// addBilinear() at fixed-point coordinates (see toFixed()) already moved by half a
    /// pixel, so that the sample lies between pixel x >> 8 and the next.
    template <class Sum> void addBilinearFixed(int32_t x, int32_t y, Sum& sum) const {
        const int32_t x0 = x >> 8, y0 = y >> 8;
        const auto wx = uint32_t(x & 255), wy = uint32_t(y & 255);
        uint32_t p00, p10, p01, p11;
        if (bits_ && uint32_t(x0 - region_.left) < innerWidth_ &&
            uint32_t(y0 - region_.top) < innerHeight_) {
            const uint32_t* top =
                bits_ + ptrdiff_t(y0 - region_.top) * stride_ + (x0 - region_.left);
            p00 = top[0];
            p10 = top[1];
            p01 = top[stride_];
            p11 = top[stride_ + 1];
        } else {
            p00 = packedAt(x0, y0);
            p10 = packedAt(x0 + 1, y0);
            p01 = packedAt(x0, y0 + 1);
            p11 = packedAt(x0 + 1, y0 + 1);
        }
        sum.addBilinear(p00, p10, p01, p11, wx, wy);
    }

    /// Adds the `n` bilinear samples at (x + k stepX, y + k stepY), k = 0 .. n - 1, given in
    /// 1/65536 pixel and already moved by half a pixel as for addBilinearFixed(): each is
    /// rounded (halves up) to that function's 1/256 pixel, no further than 2^22 pixels out. A
    /// line that stays inside the tile, as nearly every one does, costs no bounds checks.
    template <class Sum>
    void addBilinearLine(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int n,
                         Sum& sum) const {
        // With half of 1/256 pixel added, dropping the lower bits rounds.
        x += 128, y += 128;
        if (!lineInside(x, y) || !lineInside(x + stepX * (n - 1), y + stepY * (n - 1))) {
            for (int k = 0; k < n; ++k, x += stepX, y += stepY)
                addBilinearFixed(toLineFixed(x), toLineFixed(y), sum);
            return;
        }
        for (int k = 0; k < n; ++k, x += stepX, y += stepY)
            sum.addBilinearPairs(bits_ + ((y >> 16) * stride_ + (x >> 16) + origin_), stride_,
                                 uint32_t(x >> 8) & 255, uint32_t(y >> 8) & 255);
    }

    /// The packed bilinear samples at the `n` fixed-point positions (x[i], y[i]) as
    /// addBilinearFixed() takes them, each as one sample's mean: the same pixels as adding each
    /// to its own PixelSum, several at a time where the processor can.
    void bilinearRun(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const;

    /// bilinearRun() at the stepped positions `x` and `y`, worked out as it goes, sixteen at a
    /// time where the processor has AVX-512 (eight where it has AVX2), up to the first group with
    /// a sample outside the tile, the last few past a whole group taken as one; returns how many
    /// it did (none without AVX2). With `with`, writes each sample's meanPixels() with with[i]
    /// instead, rounded up when `up`: the mean costs no pass of its own.
    int bilinearSteps(const LaneSteps& x, const LaneSteps& y, int n, uint32_t* dst,
                      const uint32_t* with = nullptr, bool up = true) const;

    /// The first half of bilinearRun() for samples that share their row, as under a map
    /// without turn or shear, whose rows' halves serve every sample between the same two rows:
    /// for the `n` column positions x[i] (fixed point as addBilinearFixed() takes them), pixel
    /// x[i] >> 8 of `row` and the next weighed by 256 - (x[i] & 255) and x[i] & 255, each
    /// channel in 16 bits (0 .. 255 x 256): blue and red in `rb`, green and alpha in `ga`.
    /// Pixels outside the tile are transparent.
    void bilinearAcross(const int32_t* x, int n, int32_t row, uint32_t* rb, uint32_t* ga) const;

private:
    // bilinearRun() eight at a time, and then four whose pixels all lie in the tile; returns
    // how many it did (a multiple of four, up to the first group of four with a sample outside).
    int bilinearAvx2(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const;
    // bilinearRun() sixteen at a time, groups with samples outside the tile as bilinearAvx2()
    // takes them (but for a tile without two columns and rows); returns how many it did.
    int bilinearAvx512(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const;
    // bilinearSteps() eight at a time, and sixteen at a time.
    int bilinearStepsAvx2(const LaneSteps& x, const LaneSteps& y, int n, uint32_t* dst,
                          const uint32_t* with, bool up) const;
    int bilinearStepsAvx512(const LaneSteps& x, const LaneSteps& y, int n, uint32_t* dst,
                            const uint32_t* with, bool up) const;
    // bilinearAcross() eight at a time where the eight read neighbouring pixels of the tile,
    // and one at a time elsewhere; returns how many it did (a multiple of eight).
    int bilinearAcrossAvx2(const int32_t* x, int n, int32_t row, uint32_t* rb, uint32_t* ga) const;
    // The same sixteen at a time.
    int bilinearAcrossAvx512(const int32_t* x, int n, int32_t row, uint32_t* rb,
                             uint32_t* ga) const;
    // bilinearAcross() of sample i alone.
    void acrossOne(const int32_t* x, int i, int32_t row, uint32_t* rb, uint32_t* ga) const {
        const int32_t column = x[i] >> 8;
        const uint32_t w = uint32_t(x[i]) & 255, left = packedAt(column, row),
                       right = packedAt(column + 1, row);
        // Each channel's sum stays within 255 x 256, below the next one's bits.
        rb[i] = (left & 0xff00ffu) * (256 - w) + (right & 0xff00ffu) * w;
        ga[i] = ((left >> 8) & 0xff00ffu) * (256 - w) + ((right >> 8) & 0xff00ffu) * w;
    }

    // Lines reach no further than this many pixels from the origin; beyond, they stop there.
    static constexpr int64_t kLineReach = int64_t(1) << 22;

    // A line position (1/65536 pixel, rounding half added) in the 1/256 pixel of
    // addBilinearFixed(), as far out as kLineReach.
    static int32_t toLineFixed(int64_t v) {
        constexpr int64_t kFar = kLineReach << 8;
        return int32_t(std::clamp(v >> 8, -kFar, kFar));
    }

    // Whether the sample at line position (x, y) reads only pixels of the tile.
    bool lineInside(int64_t x, int64_t y) const {
        const int64_t x0 = x >> 16, y0 = y >> 16;
        return x0 >= lineLeft_ && x0 < lineRight_ && y0 >= lineTop_ && y0 < lineBottom_;
    }

    const uint32_t* bits_;
    ptrdiff_t stride_;
    RectL region_;
    // The pixels with a right (lower) neighbour in the tile: the fast path's bounds.
    uint32_t innerWidth_, innerHeight_;
    // The offset of pixel (0, 0) from bits_, and the first pixels (x0, y0) beyond which line
    // samples are no longer read directly.
    ptrdiff_t origin_;
    int64_t lineLeft_, lineRight_, lineTop_, lineBottom_;
};

/// A sum of bilinear samples of packed pixels in fixed point, exact: each sample weighs 65536
/// and up to 256 samples may be added.
class PixelSum {
public:
    /// Adds the four pixels around a sample with the bilinear weights of its position `wx`,
    /// `wy` (0..256) past the first.
    void addBilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx,
                     uint32_t wy) {
#if defined(__SSE2__)
        // In integers, exactly: each column's two pixels weighed by (256 - wy) and wy stay
        // within 255 x 256, which 16 bits hold; the columns weighed by (256 - wx) and wx are
        // summed in 32 bits.
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p10))), zero);
        const __m128i bottom = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p01)), _mm_cvtsi32_si128(int(p11))), zero);
        addColumns(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - wy))),
                                 _mm_mullo_epi16(bottom, _mm_set1_epi16(short(wy)))),
                   wx);
#else
        add(p00, (256 - wx) * (256 - wy));
        add(p10, wx * (256 - wy));
        add(p01, (256 - wx) * wy);
        add(p11, wx * wy);
#endif
    }

    /// Adds pixel `p` as a sample at its centre, the whole weight on it.
    void addPixel(uint32_t p) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero);
        lanes_ = _mm_add_epi32(lanes_, _mm_slli_epi32(_mm_unpacklo_epi16(bytes, zero), 16));
#else
        add(p, 65536);
#endif
    }

    /// addBilinear() of the pixels `top[0]`, `top[1]` and the two `stride` pixels below them.
    void addBilinearPairs(const uint32_t* top, ptrdiff_t stride, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
        // Each pair in one load; the columns as 256 x top + wy x (bottom - top), which is
        // exact in 16 bits (wrapping on the way) and needs one multiplication fewer.
        const __m128i zero = _mm_setzero_si128();
        const __m128i upper =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
        const __m128i lower = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + stride)), zero);
        const __m128i down = weights(wy);
        addColumns(_mm_add_epi16(_mm_slli_epi16(upper, 8),
                                 _mm_mullo_epi16(_mm_sub_epi16(lower, upper),
                                                 _mm_unpackhi_epi64(down, down))),
                   wx);
#else
        addBilinear(top[0], top[1], top[stride], top[stride + 1], wx, wy);
#endif
    }

    /// The sum divided by `total` (the weights added), rounded, packed.
    uint32_t mean(uint64_t total) const {
#if defined(__SSE2__)
        if (total == 65536) // one sample: a rounding shift
            return packLanes(_mm_srli_epi32(_mm_add_epi32(lanes_, _mm_set1_epi32(32768)), 16));
        // The same double arithmetic as below, two lanes at a time. The sums are unsigned:
        // flipped to signed for the conversion, and back in double, exactly.
        const __m128d k = _mm_set1_pd(1.0 / double(total)), half = _mm_set1_pd(0.5);
        const __m128d flip = _mm_set1_pd(2147483648.0);
        const __m128i flipped = _mm_xor_si128(lanes_, _mm_set1_epi32(INT32_MIN));
        auto scaled = [&](__m128i two) {
            return _mm_cvttpd_epi32(
                _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(two), flip), k), half));
        };
        return packLanes(
            _mm_unpacklo_epi64(scaled(flipped), scaled(_mm_unpackhi_epi64(flipped, flipped))));
#else
        const double k = 1.0 / double(total); // one division, not four
        auto lane = [k](uint32_t v) { return uint32_t(double(v) * k + 0.5); };
        const std::array<uint32_t, 4> v = channels();
        return lane(v[3]) << 24 | lane(v[2]) << 16 | lane(v[1]) << 8 | lane(v[0]);
#endif
    }

    /// The sums of blue, green, red and alpha (each sample weighing 65536).
    std::array<uint32_t, 4> channels() const {
#if defined(__SSE2__)
        std::array<uint32_t, 4> v;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v.data()), lanes_);
        return v;
#else
        return {uint32_t(rb_), uint32_t(ag_), uint32_t(rb_ >> 32), uint32_t(ag_ >> 32)};
#endif
    }

private:
#if defined(__SSE2__)
    // Adds the left and right columns of a sample, each four channels weighed by the vertical
    // weights (below 65536), with the horizontal weights (256 - wx) and wx, in 32 bits.
    void addColumns(__m128i columns, uint32_t wx) {
        const __m128i across = weights(wx);
        const __m128i low = _mm_mullo_epi16(columns, across),
                      high = _mm_mulhi_epu16(columns, across);
        lanes_ = _mm_add_epi32(
            lanes_, _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)));
    }

    // Four 32-bit lanes of 0..255 packed into bytes.
    static uint32_t packLanes(__m128i v) {
        const __m128i words = _mm_packs_epi32(v, v);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }

    // (256 - w) four times, then w four times: one load, where building it takes six steps.
    static __m128i weights(uint32_t w) {
        static constexpr auto table = [] {
            std::array<std::array<uint16_t, 8>, 257> t{};
            for (uint16_t i = 0; i <= 256; ++i)
                t[i] = {uint16_t(256 - i),
                        uint16_t(256 - i),
                        uint16_t(256 - i),
                        uint16_t(256 - i),
                        i,
                        i,
                        i,
                        i};
            return t;
        }();
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table[w].data()));
    }

    __m128i lanes_ = _mm_setzero_si128(); // blue, green, red, alpha
#else
    void add(uint32_t p, uint32_t weight) {
        rb_ += spread(p) * weight;
        ag_ += spread(p >> 8) * weight;
    }
    // Bytes 0 and 2 of `p` into the low bits of the two 32-bit halves.
    static uint64_t spread(uint32_t p) {
        return uint64_t(p & 0xff) | uint64_t(p & 0xff0000) << 16;
    }
    uint64_t rb_ = 0, ag_ = 0;
#endif
};

/// The weight PixelSum gives one bilinear sample.
constexpr uint64_t kBilinearWeight = 65536;

/// The mean of two packed pixels, each byte's half sum rounded up or down.
inline uint32_t meanPixels(uint32_t a, uint32_t b, bool up) {
    const uint32_t half = ((a ^ b) >> 1) & 0x7f7f7f7fu;
    return up ? (a | b) - half : (a & b) + half;
}

/// The second half of TileReader::bilinearRun() after bilinearAcross(): the `n` samples between
/// the rows whose halves are `top` (rbTop, gaTop) and `bottom`, weighed down by 256 - wy and wy
/// (0..255): exactly the pixels bilinearRun() gives. With `with`, writes each sample's
/// meanPixels() with with[i] instead, rounded up when `up`: the mean costs no pass of its own.
void bilinearDown(const uint32_t* rbTop, const uint32_t* gaTop, const uint32_t* rbBottom,
                  const uint32_t* gaBottom, int n, uint32_t wy, uint32_t* dst,
                  const uint32_t* with = nullptr, bool up = true);

/// sin and cos of `angle` (radians) to within 4e-7 for angles up to a few thousand radians:
/// far cheaper than std::sin and std::cos, for per-pixel rotations.
inline void fastSinCos(float angle, float& sine, float& cosine) {
    if (!(std::abs(angle) < 1e6f)) { // huge or not a number: the library's own reduction
        sine = std::sin(angle);
        cosine = std::cos(angle);
        return;
    }
    constexpr double kHalfPi = 1.57079632679489661923;
    // std::nearbyint() without its library call: below 2^52, adding 2^52 to the magnitude
    // rounds it to a whole number just as that function does, and taking it away is exact.
    constexpr double kWhole = 4503599627370496.0; // 2^52
    const double quarter = double(angle) / kHalfPi;
    const double turns = std::copysign((std::abs(quarter) + kWhole) - kWhole, quarter);
    const auto r = float(double(angle) - turns * kHalfPi); // |r| <= pi / 4
    const float r2 = r * r;
    const float s = r * (1 + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040))));
    const float c = 1 + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
    switch (int64_t(turns) & 3) {
    case 0:
        sine = s, cosine = c;
        break;
    case 1:
        sine = c, cosine = -s;
        break;
    case 2:
        sine = -s, cosine = -c;
        break;
    default:
        sine = -c, cosine = s;
        break;
    }
}

/// The most pixels generatePackedRuns() hands out at once.
constexpr int kPixelRun = 128;

/// What computing one pixel costs in copied pixels, about (a bilinear sample at least): the
/// helper threads pay off for areas this much smaller than for a copy, such as a lens's disc.
constexpr int64_t kComputedPixelCost = 8;

/// Calls `f(x, y, count, dst)` to fill `dst` with the packed premultiplied colours of the
/// `count` (at most kPixelRun) pixels from (x, y) (absolute pixel coordinates) rightwards, over
/// every pixel of `out` inside `area`; rows run in parallel.
template <class F> void generatePackedRuns(ImageTile& out, const RectL& area, F f) {
    const RectL r = out.region.intersected(area);
    if (r.isEmpty())
        return;
    const int width = int(r.width());
    // Each band goes in column strips, every strip down all the band's rows: a kernel that
    // samples far from its pixel (along arcs, towards a centre) then finds the source rows of
    // the row above still in cache.
    const auto cost = int(std::min<int64_t>(width * kComputedPixelCost, INT32_MAX));
    // Taken once, on this thread: the bands write from several threads.
    uint32_t* const corner = out.mutableRow(r.top) + (r.left - out.region.left);
    const ptrdiff_t stride = out.pixels.bytesPerLine() / 4;
    const auto band = [&](int first, int last) {
        for (int left = 0; left < width; left += kPixelRun) {
            const int count = std::min(width - left, kPixelRun);
            for (int i = first; i < last; ++i)
                f(r.left + left, r.top + i, count, corner + i * stride + left);
        }
    };
    parallelRows(int(r.height()), cost, band, kUnevenBandsPerThread);
}

/// Calls `f(x, y)` (absolute pixel coordinates) for every pixel of `out` inside `area` and
/// stores the packed premultiplied colour it returns; rows run in parallel.
template <class F> void generatePackedPixels(ImageTile& out, const RectL& area, F f) {
    generatePackedRuns(out, area, [&](int32_t x, int32_t y, int count, uint32_t* dst) {
        for (int i = 0; i < count; ++i)
            dst[i] = f(x + i, y);
    });
}

/// Calls `f(x, y)` (absolute pixel coordinates) for every pixel of `out` and stores the
/// premultiplied colour it returns; rows run in parallel.
template <class F> void generatePixels(ImageTile& out, F f) {
    generatePackedPixels(out, out.region, [&](int32_t x, int32_t y) { return packPixel(f(x, y)); });
}

/// Pixels to their channels, a run at a time: unpackPixel() of each, in loops the compiler
/// turns into vector code.
inline void unpackRun(const uint32_t* src, int n, float* r, float* g, float* b, float* a) {
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < n; ++i) {
        const uint32_t p = src[i];
        r[i] = float(int32_t((p >> 16) & 0xff)) * k;
        g[i] = float(int32_t((p >> 8) & 0xff)) * k;
        b[i] = float(int32_t(p & 0xff)) * k;
        a[i] = float(int32_t(p >> 24)) * k;
    }
}

/// packPixel() of a run of channels, without branches, so that it vectorises.
inline void packRun(const float* r, const float* g, const float* b, const float* a, int n,
                    uint32_t* dst) {
    for (int i = 0; i < n; ++i) {
        const float alpha = a[i] > 0 ? std::min(a[i], 1.0f) : 0.0f;
        auto byte = [alpha](float v) {
            return uint32_t(int32_t((v > 0 ? std::min(v, alpha) : 0.0f) * 255.0f + 0.5f));
        };
        dst[i] = uint32_t(int32_t(alpha * 255.0f + 0.5f)) << 24 | byte(r[i]) << 16 |
                 byte(g[i]) << 8 | byte(b[i]);
    }
}

/// Calls `op(pixel)` for every pixel of `in` at the positions of `out` (which `in` must
/// cover) and stores the result. The pixels go through in runs, unpacked into one array per
/// channel and packed from them, so that the three steps each vectorise (a simple `op` too).
template <class Op> void mapPixels(const ImageTile& in, ImageTile& out, Op op) {
    const int width = int(out.region.width());
    parallelRows(int(out.region.height()), width, [&](int first, int last) {
        constexpr int kRun = 64;
        alignas(64) float r[kRun], g[kRun], b[kRun], a[kRun];
        for (int i = first; i < last; ++i) {
            const int32_t y = out.region.top + i;
            const uint32_t* src = in.row(y) + (out.region.left - in.region.left);
            uint32_t* dst = out.mutableRow(y);
            for (int x = 0; x < width; x += kRun) {
                const int n = std::min(kRun, width - x);
                unpackRun(src + x, n, r, g, b, a);
                for (int k = 0; k < n; ++k) {
                    const PixelF p = op(PixelF{r[k], g[k], b[k], a[k]});
                    r[k] = p.r, g[k] = p.g, b[k] = p.b, a[k] = p.a;
                }
                packRun(r, g, b, a, n, dst + x);
            }
        }
    });
}

/// A 3x3 matrix applied to the colour channels, alpha kept. Linear, so it works on
/// premultiplied colours directly.
struct ColorMatrix {
    float m[3][3];

    PixelF apply(const PixelF& p) const {
        return {m[0][0] * p.r + m[0][1] * p.g + m[0][2] * p.b,
                m[1][0] * p.r + m[1][1] * p.g + m[1][2] * p.b,
                m[2][0] * p.r + m[2][1] * p.g + m[2][2] * p.b, p.a};
    }
};

} // namespace platform::render
