#include "platform/render/KernelMath.h"

#include <array>
#include <cstdlib>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::render {

SampleVectors& sampleVectors() {
#if defined(__x86_64__)
    static SampleVectors widest = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
            return SampleVectors::Sixteen;
        return __builtin_cpu_supports("avx2") ? SampleVectors::Eight : SampleVectors::One;
    }();
#else
    static SampleVectors widest = SampleVectors::One;
#endif
    return widest;
}

namespace {

bool hasAvx2() {
    return sampleVectors() != SampleVectors::One;
}

bool hasAvx512() {
    return sampleVectors() == SampleVectors::Sixteen;
}

} // namespace

void TileReader::bilinearRun(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const {
    const bool wide = hasAvx512() && bits_, vectors = hasAvx2() && bits_;
    int done = 0;
    while (done < n) {
        if (wide)
            done += bilinearAvx512(x + done, y + done, n - done, dst + done);
        // What the wide path leaves, sixteen at a time.
        const int group = wide ? std::min(n - done, 16) : n - done;
        const int did = vectors ? bilinearAvx2(x + done, y + done, group, dst + done) : 0;
        done += did;
        if (did == group)
            continue;
        // The last few, with a sample outside the tile among them, one at a time.
        const int until = hasAvx2() ? std::min(n, done + 4) : n;
        for (; done < until; ++done) {
            PixelSum sum;
            addBilinearFixed(x[done], y[done], sum);
            dst[done] = sum.mean(kBilinearWeight);
        }
    }
}

int TileReader::bilinearSteps(const LaneSteps& x, const LaneSteps& y, int n, uint32_t* dst,
                              const uint32_t* with, bool up) const {
    if (!bits_)
        return 0;
    if (hasAvx512())
        return bilinearStepsAvx512(x, y, n, dst, with, up);
    return hasAvx2() ? bilinearStepsAvx2(x, y, n, dst, with, up) : 0;
}

void TileReader::bilinearAcross(const int32_t* x, int n, int32_t row, uint32_t* rb,
                                uint32_t* ga) const {
    int done = hasAvx512() && bits_ ? bilinearAcrossAvx512(x, n, row, rb, ga) : 0;
    if (hasAvx2() && bits_)
        done += bilinearAcrossAvx2(x + done, n - done, row, rb + done, ga + done);
    for (; done < n; ++done)
        acrossOne(x, done, row, rb, ga);
}

namespace {

int bilinearDownAvx2(const uint32_t* rbTop, const uint32_t* gaTop, const uint32_t* rbBottom,
                     const uint32_t* gaBottom, int n, uint32_t wy, uint32_t* dst,
                     const uint32_t* with, bool up);
int bilinearDownAvx512(const uint32_t* rbTop, const uint32_t* gaTop, const uint32_t* rbBottom,
                       const uint32_t* gaBottom, int n, uint32_t wy, uint32_t* dst,
                       const uint32_t* with, bool up);

// (top (256 - wy) + bottom wy) / 65536 of two 16-bit channels, rounded.
uint32_t downOne(uint32_t top, uint32_t bottom, uint32_t wy) {
    return (top * (256 - wy) + bottom * wy + 32768) >> 16;
}

} // namespace

void bilinearDown(const uint32_t* rbTop, const uint32_t* gaTop, const uint32_t* rbBottom,
                  const uint32_t* gaBottom, int n, uint32_t wy, uint32_t* dst, const uint32_t* with,
                  bool up) {
    int i = hasAvx512() ? bilinearDownAvx512(rbTop, gaTop, rbBottom, gaBottom, n, wy, dst, with, up)
                        : 0;
    if (hasAvx2())
        i += bilinearDownAvx2(rbTop + i, gaTop + i, rbBottom + i, gaBottom + i, n - i, wy, dst + i,
                              with ? with + i : nullptr, up);
    for (; i < n; ++i) {
        auto channels = [wy](uint32_t top, uint32_t bottom) {
            return downOne(top & 0xffff, bottom & 0xffff, wy) | downOne(top >> 16, bottom >> 16, wy)
                                                                    << 16;
        };
        const uint32_t sample = channels(rbTop[i], rbBottom[i]) | channels(gaTop[i], gaBottom[i])
                                                                      << 8;
        dst[i] = with ? meanPixels(with[i], sample, up) : sample;
    }
}

#if defined(__x86_64__)
// On the functions themselves rather than by pragma, so that clang (the fuzz build) compiles
// them for AVX2 as GCC does. The helpers are always inlined: called, they would pass their
// registers through memory, a group of samples at a time.
#define TAVRIN_AVX2 __attribute__((target("avx2")))
#define TAVRIN_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define TAVRIN_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))

namespace {

// Weights for _mm256_madd_epi16 of a pixel pair's channels, each channel's two values side by
// side: (256 - w, w) four times.
const std::array<std::array<int16_t, 8>, 257>& pairWeights() {
    static const auto table = [] {
        std::array<std::array<int16_t, 8>, 257> t{};
        for (int16_t w = 0; w <= 256; ++w)
            for (size_t k = 0; k < 8; k += 2)
                t[size_t(w)][k] = int16_t(256 - w), t[size_t(w)][k + 1] = w;
        return t;
    }();
    return table;
}

// Pixel pairs from `first` and `second` in the low and high eight bytes.
__m128i twoPairs(const uint32_t* first, const uint32_t* second) {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first))),
                     reinterpret_cast<const double*>(second)));
}

// Two samples, one in each 128-bit half: their four channels in 32 bits, 0..255. `top` points at
// a sample's top left pixel, the one `stride` pixels below it under; weighed as PixelSum does in
// exact integers, across by (256 - wx) and wx, down by (256 - wy) and wy, rounded from 1/65536.
TAVRIN_AVX2_INLINE __m256i twoSamples(const uint32_t* topA, int32_t wxA, int32_t wyA,
                                      const uint32_t* topB, int32_t wxB, int32_t wyB,
                                      ptrdiff_t stride) {
    // A sample's top pair in the low eight bytes of its half, its bottom pair in the high ones.
    const __m256i both =
        _mm256_setr_m128i(twoPairs(topA, topA + stride), twoPairs(topB, topB + stride));
    // Each channel of the left and the right pixel side by side, in 16 bits.
    const __m256i upperRow = _mm256_shuffle_epi8(
        both, _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1,
                               1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1));
    const __m256i lowerRow = _mm256_shuffle_epi8(
        both, _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1,
                               12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1));
    const auto& table = pairWeights();
    const __m256i across =
        _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table[wxA].data())),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(table[wxB].data())));
    const __m256i down = _mm256_setr_m128i(_mm_set1_epi32(wyA), _mm_set1_epi32(wyB));
    // 256 a + (b - a) w is a (256 - w) + b w.
    const __m256i upper = _mm256_madd_epi16(upperRow, across);
    const __m256i lower = _mm256_madd_epi16(lowerRow, across);
    const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(upper, 8),
                                         _mm256_mullo_epi32(_mm256_sub_epi32(lower, upper), down));
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
}

// One row's pixel pairs of four samples from their left pixels: samples a and b in the low
// 128-bit half, c and d in the high one.
TAVRIN_AVX2_INLINE __m256i fourPairs(const uint32_t* a, const uint32_t* b, const uint32_t* c,
                                     const uint32_t* d) {
    return _mm256_setr_m128i(twoPairs(a, b), twoPairs(c, d));
}

// The even (left) and odd (right) pixels of the pairs of `a` and then `b` in each 128-bit half.
TAVRIN_AVX2_INLINE __m256i evenPixels(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}
TAVRIN_AVX2_INLINE __m256i oddPixels(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xdd));
}

// 256 l + w (r - l) of 16-bit channels, which wraps on the way and ends as l (256 - w) + r w,
// within 255 x 256.
TAVRIN_AVX2_INLINE __m256i mixAcross(__m256i l, __m256i r, __m256i w) {
    return _mm256_add_epi16(_mm256_slli_epi16(l, 8), _mm256_mullo_epi16(_mm256_sub_epi16(r, l), w));
}

// The blue and red channels of eight pixels in 16 bits each, and their green and alpha ones.
TAVRIN_AVX2_INLINE __m256i blueRed(__m256i p) {
    return _mm256_and_si256(p, _mm256_set1_epi32(0x00ff00ff));
}
TAVRIN_AVX2_INLINE __m256i greenAlpha(__m256i p) {
    return _mm256_srli_epi16(p, 8);
}

// The bilinear mix across a row of eight samples' `left` and `right` pixels by `w` (0..255 in
// both 16-bit halves of each sample's lane), each channel in 16 bits: blue and red in `rb`, green
// and alpha in `ga`.
TAVRIN_AVX2_INLINE void across(__m256i left, __m256i right, __m256i w, __m256i& rb, __m256i& ga) {
    rb = mixAcross(blueRed(left), blueRed(right), w);
    ga = mixAcross(greenAlpha(left), greenAlpha(right), w);
}

// mixAcross() of a row of eight samples' `left` and `right` pixels by `w` (as across() takes
// it), each channel's top bit flipped (less 32768, signed) as flippedDown() takes it: blue and
// red in `rb`, green and alpha in `ga`. Adding 32768 flips the top bit however the sum wraps, so
// it is flipped in 256 l, whose top bits are l's.
TAVRIN_AVX2_INLINE void flippedAcross(__m256i left, __m256i right, __m256i w, __m256i& rb,
                                      __m256i& ga) {
    const __m256i flipped = _mm256_xor_si256(left, _mm256_set1_epi8(INT8_MIN));
    rb = _mm256_add_epi16(_mm256_slli_epi16(flipped, 8),
                          _mm256_mullo_epi16(_mm256_sub_epi16(blueRed(right), blueRed(left)), w));
    ga = _mm256_add_epi16(
        _mm256_and_si256(flipped, _mm256_set1_epi32(int32_t(0xff00ff00))),
        _mm256_mullo_epi16(_mm256_sub_epi16(greenAlpha(right), greenAlpha(left)), w));
}

// Pairs of a top and a bottom channel, signed (less 32768), weighed by (256 - wy, wy), with
// 32768 x 256 added back and half of 65536 to round: the channel, 0..255, in bits 16 to 23.
TAVRIN_AVX2_INLINE __m256i downSums(__m256i pairs, __m256i weights) {
    return _mm256_add_epi32(_mm256_madd_epi16(pairs, weights),
                            _mm256_set1_epi32(32768 * 256 + 32768));
}

// The mixes down of eight samples' channels: the lower two samples of each 128-bit half in
// `low`, the upper two in `high`, each channel in a lane of its own.
struct DownSums {
    __m256i low, high;
};

// The mix down of the rows' channels `top` and `bottom` (16 bits each, flipped as
// flippedAcross() leaves them) by the weights of the lower two samples of each 128-bit half in
// `low` and of the upper two in `high`.
TAVRIN_AVX2_INLINE DownSums flippedDown(__m256i top, __m256i bottom, __m256i low, __m256i high) {
    return {downSums(_mm256_unpacklo_epi16(top, bottom), low),
            downSums(_mm256_unpackhi_epi16(top, bottom), high)};
}

// The packed pixels of eight samples in their order from the mixes down of their blue and red
// channels and of their green and alpha ones: blue beside green and red beside alpha in 16 bits
// each, then all four in bytes.
TAVRIN_AVX2_INLINE __m256i packedPixels(const DownSums& rb, const DownSums& ga) {
    const __m256i low = _mm256_blend_epi16(_mm256_srli_epi32(rb.low, 16), ga.low, 0xaa);
    const __m256i high = _mm256_blend_epi16(_mm256_srli_epi32(rb.high, 16), ga.high, 0xaa);
    return _mm256_packus_epi16(low, high);
}

// The four pixels of eight samples, each register in the samples' order.
struct EightCorners {
    __m256i upperLeft, upperRight, lowerLeft, lowerRight;
};

// The corners of eight samples whose top left pixels lie `at` pixels from `bits`, each row
// `stride` pixels below the one before, gathered pair by pair.
TAVRIN_AVX2_INLINE EightCorners gatheredCorners(const uint32_t* bits, ptrdiff_t stride,
                                                const std::array<int32_t, 8>& at) {
    // Pairs of samples 0, 1, 4, 5 and of 2, 3, 6, 7, so that their left and right pixels apart
    // come out in the samples' order.
    const uint32_t* const upper = bits;
    const uint32_t* const lower = bits + stride;
    const __m256i upperA = fourPairs(upper + at[0], upper + at[1], upper + at[4], upper + at[5]);
    const __m256i upperB = fourPairs(upper + at[2], upper + at[3], upper + at[6], upper + at[7]);
    const __m256i lowerA = fourPairs(lower + at[0], lower + at[1], lower + at[4], lower + at[5]);
    const __m256i lowerB = fourPairs(lower + at[2], lower + at[3], lower + at[6], lower + at[7]);
    return {evenPixels(upperA, upperB), oddPixels(upperA, upperB), evenPixels(lowerA, lowerB),
            oddPixels(lowerA, lowerB)};
}

// Eight pixels from `p`.
TAVRIN_AVX2_INLINE __m256i load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The corners of eight samples on neighbouring columns from `first`, in the row `first` lies in:
// a sample's pixels are whole rows' neighbours, read in a few loads instead of pair by pair.
TAVRIN_AVX2_INLINE EightCorners rowCorners(const uint32_t* first, ptrdiff_t stride) {
    return {load(first), load(first + 1), load(first + stride), load(first + stride + 1)};
}

// The same where `above` is set, the rest a row lower. Samples along a row of a small turn or
// zoom lie so.
TAVRIN_AVX2_INLINE EightCorners rowCorners(const uint32_t* first, ptrdiff_t stride, __m256i above) {
    const EightCorners c = rowCorners(first, stride);
    if (_mm256_testc_si256(above, _mm256_set1_epi32(-1)))
        return c;
    const uint32_t* const third = first + 2 * stride;
    return {_mm256_blendv_epi8(c.lowerLeft, c.upperLeft, above),
            _mm256_blendv_epi8(c.lowerRight, c.upperRight, above),
            _mm256_blendv_epi8(load(third), c.lowerLeft, above),
            _mm256_blendv_epi8(load(third + 1), c.lowerRight, above)};
}

// Eight samples weighed across by `wx` (0..255 in both 16-bit halves of each sample's lane) and
// down by `wy` (the same): packed, exactly as twoSamples() weighs.
TAVRIN_AVX2_INLINE __m256i weighedSamples(const EightCorners& corners, __m256i wx, __m256i wy) {
    // Each sample's (256 - wy, wy), for both of its channels in a pair of lanes.
    const __m256i down =
        _mm256_add_epi16(_mm256_sign_epi16(wy, _mm256_set1_epi32(0x1ffff)), // (-1, 1)
                         _mm256_set1_epi32(256));
    const __m256i low = _mm256_unpacklo_epi32(down, down), high = _mm256_unpackhi_epi32(down, down);
    __m256i upperRb, upperGa, lowerRb, lowerGa;
    flippedAcross(corners.upperLeft, corners.upperRight, wx, upperRb, upperGa);
    flippedAcross(corners.lowerLeft, corners.lowerRight, wx, lowerRb, lowerGa);
    return packedPixels(flippedDown(upperRb, lowerRb, low, high),
                        flippedDown(upperGa, lowerGa, low, high));
}

// Byte `k` of each lane of `v` in both of its 16-bit halves.
template <int k> TAVRIN_AVX2_INLINE __m256i spreadByte(__m256i v) {
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(k, -1, k, -1, k + 4, -1, k + 4, -1, k + 8, -1,
                                                   k + 8, -1, k + 12, -1, k + 12, -1, k, -1, k, -1,
                                                   k + 4, -1, k + 4, -1, k + 8, -1, k + 8, -1,
                                                   k + 12, -1, k + 12, -1));
}

// Eight samples at fixed-point positions (fx, fy) from their corners: weighed by the positions'
// fractions, their low bytes.
TAVRIN_AVX2_INLINE __m256i eightSamples(const EightCorners& corners, __m256i fx, __m256i fy) {
    return weighedSamples(corners, spreadByte<0>(fx), spreadByte<0>(fy));
}

// What the eight-sample loops know of a tile: its pixels, and in every lane its first column
// and row, its inner width and height (TileReader's, flipped as allInside() takes them) and its
// stride.
struct NarrowTile {
    const uint32_t* bits;
    ptrdiff_t stride;
    uint32_t innerWidth;
    __m256i left, top, width, height, strides;
};

// The lane of `v` that lies first, and the one that lies last.
TAVRIN_AVX2_INLINE int32_t firstLane(__m256i v) {
    return _mm256_cvtsi256_si32(v);
}
TAVRIN_AVX2_INLINE int32_t lastLane(__m256i v) {
    return _mm256_extract_epi32(v, 7);
}

// The pixels at `place` (0..7) from p in each lane.
TAVRIN_AVX2_INLINE __m256i permuted(__m256i place, const uint32_t* p) {
    return _mm256_permutevar8x32_epi32(load(p), place);
}

// Which lanes of `v` are at most `most`, compared unsigned.
TAVRIN_AVX2_INLINE __m256i atMost(__m256i v, int32_t most) {
    return _mm256_cmpeq_epi32(_mm256_min_epu32(v, _mm256_set1_epi32(most)), v);
}

// The corners of eight samples whose top left pixels lie at `col` and `row` (from the tile's
// first, all inside) in `c` when they lie on eight neighbouring columns and at most three
// neighbouring rows, as the samples along a turned row do: each row's eight pixels from the
// leftmost column read at once, and every lane's taken out of them, far cheaper than reading
// them pair by pair. Returns whether they did.
TAVRIN_AVX2_INLINE bool cornersFromRows(const NarrowTile& t, __m256i col, __m256i row,
                                        EightCorners& c) {
    constexpr int32_t kMostRows = 3;
    // Along a straight line the ends hold the least and the most; the lanes are checked below.
    const int32_t left = std::min(firstLane(col), lastLane(col));
    const int32_t top = std::min(firstLane(row), lastLane(row));
    const int32_t rows = std::abs(lastLane(row) - firstLane(row)) + 1;
    if (rows > kMostRows || int64_t(left) + 8 > int64_t(t.innerWidth))
        return false;
    const __m256i place = _mm256_sub_epi32(col, _mm256_set1_epi32(left));
    const __m256i down = _mm256_sub_epi32(row, _mm256_set1_epi32(top));
    if (_mm256_movemask_epi8(_mm256_and_si256(atMost(place, 7), atMost(down, rows - 1))) != -1)
        return false;
    const uint32_t* const first = t.bits + (ptrdiff_t(top) * t.stride + left);
    c = {permuted(place, first), permuted(place, first + 1), permuted(place, first + t.stride),
         permuted(place, first + t.stride + 1)};
    // Row k's pixels, for the lanes whose top row it is.
    __m256i rowLeft = c.lowerLeft, rowRight = c.lowerRight;
    for (int k = 1; k < rows; ++k) {
        const __m256i on = _mm256_cmpeq_epi32(down, _mm256_set1_epi32(k));
        const uint32_t* const next = first + (k + 1) * t.stride;
        const __m256i nextLeft = permuted(place, next), nextRight = permuted(place, next + 1);
        c.upperLeft = _mm256_blendv_epi8(c.upperLeft, rowLeft, on);
        c.upperRight = _mm256_blendv_epi8(c.upperRight, rowRight, on);
        c.lowerLeft = _mm256_blendv_epi8(c.lowerLeft, nextLeft, on);
        c.lowerRight = _mm256_blendv_epi8(c.lowerRight, nextRight, on);
        rowLeft = nextLeft;
        rowRight = nextRight;
    }
    return true;
}

// The corners of eight samples whose top left pixels lie at `col` and `row` from the tile's
// first (all inside), `offsets` pixels from it: from whole rows where they lie on neighbouring
// pixels of one row, or of two rows one below the other, or on eight columns of a few rows, else
// pair by pair. Every pixel read lies between two that the samples read, or in the tile's rows
// the samples read.
TAVRIN_AVX2_INLINE EightCorners corners(const NarrowTile& t, __m256i col, __m256i row,
                                        __m256i offsets) {
    // How far each lies from where it would lie on the first one's row: none, or a row.
    const __m256i first = _mm256_permutevar8x32_epi32(offsets, _mm256_setzero_si256());
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i apart = _mm256_sub_epi32(offsets, _mm256_add_epi32(first, lanes));
    // When some lie a row above the first, the rows go from that one.
    const __m256i none = _mm256_setzero_si256();
    const bool rising = _mm256_movemask_epi8(_mm256_cmpgt_epi32(none, apart)) != 0;
    const int32_t top = _mm256_cvtsi256_si32(first) - (rising ? int32_t(t.stride) : 0);
    if (rising)
        apart = _mm256_add_epi32(apart, t.strides);
    const __m256i above = _mm256_cmpeq_epi32(apart, none);
    if (_mm256_movemask_epi8(_mm256_or_si256(above, _mm256_cmpeq_epi32(apart, t.strides))) == -1)
        return rowCorners(t.bits + top, t.stride, above);
    EightCorners c;
    if (cornersFromRows(t, col, row, c))
        return c;
    alignas(32) std::array<int32_t, 8> at;
    _mm256_store_si256(reinterpret_cast<__m256i*>(at.data()), offsets);
    return gatheredCorners(t.bits, t.stride, at);
}

// The offsets from the tile's first pixel of the lanes' `col` and `row`.
TAVRIN_AVX2_INLINE std::array<int32_t, 8> offsets(__m256i col, __m256i row, __m256i stride) {
    alignas(32) std::array<int32_t, 8> at;
    _mm256_store_si256(reinterpret_cast<__m256i*>(at.data()),
                       _mm256_add_epi32(_mm256_mullo_epi32(row, stride), col));
    return at;
}

// How many samples ahead of those being taken bilinearAvx2() asks the cache for the pixels of
// samples scattered over many rows: far enough for the pixels to arrive in time, near enough for
// them to stay.
constexpr int kFetchAhead = 32;

// Asks the cache for both rows of pixels of the eight samples at fixed-point positions (x, y),
// whose columns and rows lie `left` and `top` beyond those of the tile's first pixel at `bits`.
// A fetch never faults, so samples outside the tile fetch nothing of use and do no harm.
TAVRIN_AVX2_INLINE void fetchSamples(const uint32_t* bits, ptrdiff_t stride, const int32_t* x,
                                     const int32_t* y, __m256i left, __m256i top, __m256i strides) {
    const __m256i col = _mm256_sub_epi32(
        _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), 8), left);
    const __m256i row = _mm256_sub_epi32(
        _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)), 8), top);
    const std::array<int32_t, 8> at = offsets(col, row, strides);
    // In whole numbers rather than pointers, which may not leave their picture.
    const auto base = uintptr_t(bits), below = uintptr_t(stride * 4);
    for (const int32_t offset : at) {
        const uintptr_t upper = base + uintptr_t(ptrdiff_t(offset) * 4);
        _mm_prefetch(reinterpret_cast<const char*>(upper), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(upper + below), _MM_HINT_T0);
    }
}

// Which lanes are below `limit` (flipped as allInside() takes it), compared unsigned.
TAVRIN_AVX2_INLINE __m256i lanesBelow(__m256i v, __m256i limit) {
    return _mm256_cmpgt_epi32(limit, _mm256_xor_si256(v, _mm256_set1_epi32(INT32_MIN)));
}

// The places `at` (columns or rows) held to 0 .. `last` - 1, so that they and the next lie in
// the tile (`last` > 0 being its last), and the pixels `first` and `second` read at the held
// places moved to where the places themselves put them: transparent outside the tile.
TAVRIN_AVX2_INLINE __m256i heldPlaces(__m256i at, __m256i last) {
    return _mm256_max_epi32(_mm256_min_epi32(at, _mm256_sub_epi32(last, _mm256_set1_epi32(1))),
                            _mm256_setzero_si256());
}
// Which lanes' places `at` put both pixels outside the tile, `last` > 0 being its last.
TAVRIN_AVX2_INLINE __m256i bothOutside(__m256i at, __m256i last) {
    return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(-1), at),
                           _mm256_cmpgt_epi32(at, last));
}
TAVRIN_AVX2_INLINE void movedToPlaces(__m256i at, __m256i last, __m256i& first, __m256i& second) {
    const __m256i before = _mm256_cmpeq_epi32(at, _mm256_set1_epi32(-1)); // (nothing, first)
    const __m256i after = _mm256_cmpeq_epi32(at, last);                   // (second, nothing)
    const __m256i beyond = bothOutside(at, last);
    const __m256i none = _mm256_setzero_si256();
    const __m256i movedFirst = _mm256_blendv_epi8(_mm256_blendv_epi8(first, second, after), none,
                                                  _mm256_or_si256(before, beyond));
    second = _mm256_blendv_epi8(_mm256_blendv_epi8(second, first, before), none,
                                _mm256_or_si256(after, beyond));
    first = movedFirst;
}

// Whether every sample of a group reads only pixels outside the tile (whose last column and
// row are `lastColumn` and `lastRow`): it is transparent, as a warp's far corners are.
TAVRIN_AVX2_INLINE bool allOutside(__m256i col, __m256i row, __m256i lastColumn, __m256i lastRow) {
    return _mm256_movemask_epi8(
               _mm256_or_si256(bothOutside(col, lastColumn), bothOutside(row, lastRow))) == -1;
}

// eightSamples() of samples some of whose pixels lie outside the tile, whose last column and row
// are `lastColumn` and `lastRow` (both above 0), from its first pixel as `col` and `row` are:
// transparent there, as addBilinearFixed() reads them. The pixels are read at places held to the
// tile and moved to the samples' own.
TAVRIN_AVX2_INLINE __m256i eightSamplesAtEdges(const uint32_t* bits, ptrdiff_t stride, __m256i col,
                                               __m256i row, __m256i lastColumn, __m256i lastRow,
                                               __m256i fx, __m256i fy) {
    EightCorners c = gatheredCorners(bits, stride,
                                     offsets(heldPlaces(col, lastColumn), heldPlaces(row, lastRow),
                                             _mm256_set1_epi32(int32_t(stride))));
    movedToPlaces(col, lastColumn, c.upperLeft, c.upperRight);
    movedToPlaces(col, lastColumn, c.lowerLeft, c.lowerRight);
    movedToPlaces(row, lastRow, c.upperLeft, c.lowerLeft);
    movedToPlaces(row, lastRow, c.upperRight, c.lowerRight);
    return eightSamples(c, fx, fy);
}

// Writes the eight samples at fixed-point positions `x` and `y` (at least one of whose pixels
// lies outside the tile) to `dst` as eightSamplesAtEdges() takes them, or transparent when every
// pixel lies outside. `left` and `top` are the tile's first column and row, `lastColumn` and
// `lastRow` (both above 0) its last from there.
TAVRIN_AVX2_INLINE void eightSamplesOutside(const uint32_t* bits, ptrdiff_t stride,
                                            const int32_t* x, const int32_t* y, __m256i left,
                                            __m256i top, __m256i lastColumn, __m256i lastRow,
                                            uint32_t* dst) {
    const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    const __m256i fy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i col = _mm256_sub_epi32(_mm256_srai_epi32(fx, 8), left);
    const __m256i row = _mm256_sub_epi32(_mm256_srai_epi32(fy, 8), top);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(dst),
        allOutside(col, row, lastColumn, lastRow)
            ? _mm256_setzero_si256()
            : eightSamplesAtEdges(bits, stride, col, row, lastColumn, lastRow, fx, fy));
}

// Whether the lanes' columns and rows (from the tile's first) are all below `width` and
// `height`, compared unsigned, as signed after a flip (`width` and `height` come flipped).
TAVRIN_AVX2_INLINE bool allInside(__m256i col, __m256i row, __m256i width, __m256i height) {
    return _mm256_movemask_epi8(
               _mm256_and_si256(lanesBelow(col, width), lanesBelow(row, height))) == -1;
}

TAVRIN_AVX2_INLINE NarrowTile narrowTile(const uint32_t* bits, ptrdiff_t stride,
                                         const RectL& region, uint32_t innerWidth,
                                         uint32_t innerHeight) {
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    return {bits,
            stride,
            innerWidth,
            _mm256_set1_epi32(int32_t(region.left)),
            _mm256_set1_epi32(int32_t(region.top)),
            _mm256_xor_si256(_mm256_set1_epi32(int32_t(innerWidth)), flip),
            _mm256_xor_si256(_mm256_set1_epi32(int32_t(innerHeight)), flip),
            _mm256_set1_epi32(int32_t(stride))};
}

// The bilinear samples at (fx, fy) in `samples` when all eight read only pixels of the tile, as
// corners() reads them; returns whether they did.
TAVRIN_AVX2_INLINE bool eightSamplesAt(const NarrowTile& t, __m256i fx, __m256i fy,
                                       __m256i& samples) {
    const __m256i col = _mm256_sub_epi32(_mm256_srai_epi32(fx, 8), t.left);
    const __m256i row = _mm256_sub_epi32(_mm256_srai_epi32(fy, 8), t.top);
    if (!allInside(col, row, t.width, t.height))
        return false;
    // Inside the tile, the offsets of the top left pixels from its first fit 32 bits.
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, t.strides), col);
    samples = eightSamples(corners(t, col, row, at), fx, fy);
    return true;
}

} // namespace

TAVRIN_AVX2 int TileReader::bilinearAvx2(const int32_t* x, const int32_t* y, int n,
                                         uint32_t* dst) const {
    const NarrowTile tile = narrowTile(bits_, stride_, region_, innerWidth_, innerHeight_);
    // Groups with samples outside take their pixels from places held to the tile, which needs
    // two columns and two rows.
    const bool edges = innerWidth_ > 0 && innerHeight_ > 0;
    const __m256i lastColumn = _mm256_set1_epi32(int32_t(innerWidth_));
    const __m256i lastRow = _mm256_set1_epi32(int32_t(innerHeight_));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Samples scattered over many rows read pixels the processor cannot foresee.
        if (i + kFetchAhead + 8 <= n)
            fetchSamples(bits_, stride_, x + i + kFetchAhead, y + i + kFetchAhead, tile.left,
                         tile.top, tile.strides);
        __m256i samples;
        if (eightSamplesAt(tile, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)), samples)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), samples);
            continue;
        }
        if (!edges)
            break;
        eightSamplesOutside(bits_, stride_, x + i, y + i, tile.left, tile.top, lastColumn, lastRow,
                            dst + i);
    }
    // What is left, four at a time, up to the first group with a sample outside.
    auto corner = [&](int k) {
        return bits_ + (ptrdiff_t(y[k] >> 8) * stride_ + (x[k] >> 8) + origin_);
    };
    for (; i + 4 <= n; i += 4) {
        // The four twice over.
        alignas(32) std::array<int32_t, 8> col, row;
        for (size_t k = 0; k < 8; ++k) {
            col[k] = (x[i + int(k % 4)] >> 8) - int32_t(region_.left);
            row[k] = (y[i + int(k % 4)] >> 8) - int32_t(region_.top);
        }
        if (!allInside(_mm256_load_si256(reinterpret_cast<const __m256i*>(col.data())),
                       _mm256_load_si256(reinterpret_cast<const __m256i*>(row.data())), tile.width,
                       tile.height))
            break;
        // Samples i and i + 2 in one register, i + 1 and i + 3 in the other, so that packing
        // them puts the four in order in the low halves of the two 128-bit lanes.
        const __m256i even = twoSamples(corner(i), x[i] & 255, y[i] & 255, corner(i + 2),
                                        x[i + 2] & 255, y[i + 2] & 255, stride_);
        const __m256i odd = twoSamples(corner(i + 1), x[i + 1] & 255, y[i + 1] & 255, corner(i + 3),
                                       x[i + 3] & 255, y[i + 3] & 255, stride_);
        const __m256i words = _mm256_packus_epi32(even, odd);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
    }
    return i;
}

TAVRIN_AVX2 int TileReader::bilinearAcrossAvx2(const int32_t* x, int n, int32_t row, uint32_t* rb,
                                               uint32_t* ga) const {
    if (row < region_.top || row >= region_.bottom)
        return 0;
    const uint32_t* const line = bits_ + ptrdiff_t(row - region_.top) * stride_;
    const __m256i left = _mm256_set1_epi32(int32_t(region_.left));
    const __m256i last = _mm256_set1_epi32(7), none = _mm256_setzero_si256();
    const __m256i fraction = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i col = _mm256_sub_epi32(_mm256_srai_epi32(fx, 8), left);
        const int32_t first = _mm256_cvtsi256_si32(col);
        // Each sample's place among the eight pixels from the first one's.
        const __m256i place = _mm256_sub_epi32(col, _mm256_set1_epi32(first));
        const __m256i apart =
            _mm256_or_si256(_mm256_cmpgt_epi32(place, last), _mm256_cmpgt_epi32(none, place));
        if (first < 0 || int64_t(first) + 8 > int64_t(innerWidth_) ||
            !_mm256_testz_si256(apart, apart)) {
            for (int k = i; k < i + 8; ++k)
                acrossOne(x, k, row, rb, ga);
            continue;
        }
        const __m256i l = _mm256_permutevar8x32_epi32(load(line + first), place);
        const __m256i r = _mm256_permutevar8x32_epi32(load(line + first + 1), place);
        const __m256i wx = _mm256_and_si256(fx, fraction);
        __m256i rbLanes, gaLanes;
        across(l, r, _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16)), rbLanes, gaLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rb + i), rbLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ga + i), gaLanes);
    }
    return i;
}

namespace {

// meanPixels() of eight pairs.
TAVRIN_AVX2_INLINE __m256i meanOf8(__m256i a, __m256i b, bool up) {
    const __m256i roundedUp = _mm256_avg_epu8(a, b);
    if (up)
        return roundedUp;
    return _mm256_sub_epi8(roundedUp,
                           _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

// Eight lanes of 16-bit channels from `p`, each less 32768 (flipped) as flippedDown() takes
// them.
TAVRIN_AVX2_INLINE __m256i flippedLoad(const uint32_t* p) {
    return _mm256_xor_si256(load(p), _mm256_set1_epi16(INT16_MIN));
}

// Writes eight samples to `dst`, or with `with` their meanPixels() with it.
TAVRIN_AVX2_INLINE void putEight(__m256i samples, uint32_t* dst, const uint32_t* with, bool up) {
    if (with)
        samples = meanOf8(samples, load(with), up);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), samples);
}

TAVRIN_AVX2 int bilinearDownAvx2(const uint32_t* rbTop, const uint32_t* gaTop,
                                 const uint32_t* rbBottom, const uint32_t* gaBottom, int n,
                                 uint32_t wy, uint32_t* dst, const uint32_t* with, bool up) {
    const __m256i weights = _mm256_set1_epi32(int32_t((256 - wy) | wy << 16));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const DownSums rb =
            flippedDown(flippedLoad(rbTop + i), flippedLoad(rbBottom + i), weights, weights);
        const DownSums ga =
            flippedDown(flippedLoad(gaTop + i), flippedLoad(gaBottom + i), weights, weights);
        putEight(packedPixels(rb, ga), dst + i, with ? with + i : nullptr, up);
    }
    return i;
}

// Eight stepped positions at a time, the whole and fractional parts of each lane apart.
struct EightSteps {
    __m256i whole, part, wholeStep, partStep, low, high;
    bool limited;

    // From lane `from` on.
    TAVRIN_AVX2_INLINE EightSteps(const LaneSteps& s, int from) : limited(s.limited) {
        const LaneSteps::Parts p = s.parts();
        const __m256i lanes =
            _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(from));
        whole = _mm256_add_epi32(_mm256_set1_epi32(p.whole),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(p.stepWhole)));
        part = _mm256_add_epi32(_mm256_set1_epi32(p.part),
                                _mm256_mullo_epi32(lanes, _mm256_set1_epi32(p.stepPart)));
        wholeStep = _mm256_set1_epi32(8 * p.stepWhole);
        partStep = _mm256_set1_epi32(8 * p.stepPart);
        low = _mm256_set1_epi32(s.low);
        high = _mm256_set1_epi32(s.high);
    }

    // The next eight.
    TAVRIN_AVX2_INLINE __m256i next() {
        __m256i v = _mm256_add_epi32(whole, _mm256_srai_epi32(part, 16));
        if (limited)
            v = _mm256_min_epi32(_mm256_max_epi32(v, low), high);
        whole = _mm256_add_epi32(whole, wholeStep);
        part = _mm256_add_epi32(part, partStep);
        return v;
    }
};

// Lane i of stepped positions as EightSteps works it out, before holding: in 32 bits, which
// hold it exactly (LaneSteps).
int32_t laneAt(const LaneSteps::Parts& p, int i) {
    return p.whole + i * p.stepWhole + ((p.part + i * p.stepPart) >> 16);
}

// The step of `p` in 1/2^24 pixel, which it takes exactly: lane i lies at
// (whole 2^16 + part + i step) / 2^16 rounded down, so the lanes only ever rise, or only fall.
int64_t stepOf(const LaneSteps::Parts& p) {
    return int64_t(p.stepWhole) * 65536 + p.stepPart;
}

// The first and the last of the lanes 0 .. n - 1 of `s` (whose parts are `p`), when holding
// leaves all of them as they are: the ends hold the least and the most.
std::optional<std::array<int32_t, 2>> unheldEnds(const LaneSteps& s, const LaneSteps::Parts& p,
                                                 int n) {
    const int32_t first = laneAt(p, 0), last = laneAt(p, n - 1);
    if (s.limited && (std::min(first, last) < s.low || std::max(first, last) > s.high))
        return std::nullopt;
    return std::array<int32_t, 2>{first, last};
}

// Where the first `n` samples at stepped positions `x` and `y` read only pixels of a tile whose
// first column and row are `left` and `top` and whose inner width and height are `width` and
// `height`, each on the column after the one before and each group of eight on one row or two
// neighbouring ones, as along a row of a small turn: the first one's column from the tile's
// first. Holding leaves their positions as they are.
std::optional<int32_t> linedColumn(const LaneSteps& x, const LaneSteps& y, int n, int64_t left,
                                   int64_t top, uint32_t width, uint32_t height) {
    const LaneSteps::Parts px = x.parts(), py = y.parts();
    constexpr int64_t kPixel = int64_t(1) << 24;
    // Steps of at most a pixel move the column by none or one each, so that n - 1 columns in
    // all is one each; rows seven steps apart at most one apart.
    const int64_t across = stepOf(px), down = stepOf(py);
    if (n < 8 || across <= 0 || across > kPixel || 7 * std::abs(down) > kPixel)
        return std::nullopt;
    const auto columns = unheldEnds(x, px, n), rows = unheldEnds(y, py, n);
    if (!columns || !rows)
        return std::nullopt;
    const int64_t first = ((*columns)[0] >> 8) - left, last = ((*columns)[1] >> 8) - left;
    const int64_t upper = ((*rows)[0] >> 8) - top, lower = ((*rows)[1] >> 8) - top;
    const auto inside = [](int64_t v, uint32_t size) { return v >= 0 && v < int64_t(size); };
    if (last - first != n - 1 || !inside(first, width) || !inside(last, width) ||
        !inside(upper, height) || !inside(lower, height))
        return std::nullopt;
    return int32_t(first);
}

// start + i step for the eight lanes i, each kept to its last 32 bits.
TAVRIN_AVX2_INLINE __m256i wrappedLanes(int64_t start, int64_t step) {
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(start))),
                            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(int32_t(uint32_t(step)))));
}

// The first lane of positions start + i step (in 1/2^24 pixel) past those on `row` (which the
// lanes reach before it), if any lies before lane `end`: the rows only ever rise, or only fall.
int64_t nextRowLane(int64_t start, int64_t step, int64_t row, int64_t end) {
    constexpr int64_t kPixel = int64_t(1) << 24;
    if (step == 0 || ((start + (end - 1) * step) >> 24) == row)
        return end;
    // Rising, the first at or past the next row's top; falling, the first above this row's.
    const int64_t ahead = step > 0 ? (row + 1) * kPixel - start : start - row * kPixel + 1;
    const int64_t by = std::abs(step);
    return (ahead + by - 1) / by;
}

// bilinearSteps() of the first `n` samples (a multiple of eight) of a line that linedColumn()
// finds lies along rows, the first one's top left pixel at `first` in a tile whose first row is
// `firstRow` and whose rows lie `stride` pixels apart, with positions in parts `px` and `py`:
// from whole rows, the groups on one row as they are, those on two with their samples on the
// lower one taken from the next row. With `kWith`, their meanPixels() with `with`, rounded up
// when `kUp`: each its own loop, which tests neither.
template <bool kWith, bool kUp>
TAVRIN_AVX2_INLINE void linedSteps(const uint32_t* first, ptrdiff_t stride, int32_t firstRow,
                                   const LaneSteps::Parts& px, const LaneSteps::Parts& py, int n,
                                   uint32_t* dst, const uint32_t* with) {
    // Each lane's position in 1/2^24 pixel as the lanes of EightSteps would take it, its
    // fraction in bits 16 to 23: in 32 bits, which keep those exactly as they wrap.
    const int64_t stepX = stepOf(px), stepY = stepOf(py);
    const int64_t startY = int64_t(py.whole) * 65536 + py.part;
    __m256i atX = wrappedLanes(int64_t(px.whole) * 65536 + px.part, stepX);
    __m256i atY = wrappedLanes(startY, stepY);
    const __m256i byX = _mm256_set1_epi32(int32_t(uint32_t(8 * stepX)));
    const __m256i byY = _mm256_set1_epi32(int32_t(uint32_t(8 * stepY)));
    const auto group = [&](int i, const EightCorners& corners) TAVRIN_AVX2_LAMBDA {
        const __m256i samples = weighedSamples(corners, spreadByte<2>(atX), spreadByte<2>(atY));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            kWith ? meanOf8(samples, load(with + i), kUp) : samples);
        atX = _mm256_add_epi32(atX, byX);
        atY = _mm256_add_epi32(atY, byY);
    };
    for (int i = 0; i < n;) {
        // The groups up to the first lane on another row lie on the row of lane i.
        const int64_t row = (startY + i * stepY) >> 24;
        const int64_t next = nextRowLane(startY, stepY, row, n);
        const uint32_t* const on = first + ptrdiff_t(row - firstRow) * stride;
        const int end = int(std::min<int64_t>(n, i + (next - i) / 8 * 8));
        for (; i < end; i += 8)
            group(i, rowCorners(on + i, stride));
        if (i == n || next == i)
            continue;
        // A group across the change: rising, its first lanes on the upper row; falling, its last.
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i before = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(next - i)), lanes);
        if (stepY > 0)
            group(i, rowCorners(on + i, stride, before));
        else
            group(i, rowCorners(on - stride + i, stride,
                                _mm256_xor_si256(before, _mm256_set1_epi32(-1))));
        i += 8;
    }
}

} // namespace

TAVRIN_AVX2 int TileReader::bilinearStepsAvx2(const LaneSteps& x, const LaneSteps& y, int n,
                                              uint32_t* dst, const uint32_t* with, bool up) const {
    int i = 0;
    // Lines along rows, as a small turn's, need no checks group by group.
    if (const std::optional<int32_t> column =
            linedColumn(x, y, n & ~7, region_.left, region_.top, innerWidth_, innerHeight_)) {
        i = n & ~7;
        const uint32_t* const on = bits_ + *column;
        const auto top = int32_t(region_.top);
        if (!with)
            linedSteps<false, false>(on, stride_, top, x.parts(), y.parts(), i, dst, with);
        else if (up)
            linedSteps<true, true>(on, stride_, top, x.parts(), y.parts(), i, dst, with);
        else
            linedSteps<true, false>(on, stride_, top, x.parts(), y.parts(), i, dst, with);
        if (i == n)
            return n;
    }
    const NarrowTile tile = narrowTile(bits_, stride_, region_, innerWidth_, innerHeight_);
    EightSteps across(x, i), down(y, i);
    for (; i + 8 <= n; i += 8) {
        __m256i samples;
        if (!eightSamplesAt(tile, across.next(), down.next(), samples))
            break;
        putEight(samples, dst + i, with ? with + i : nullptr, up);
    }
    if (i + 8 <= n || i == n)
        return i;
    // The last few as one group whose lanes past the end repeat the last sample: the line of
    // samples keeps its ends, and reads nothing beyond them.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i on = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
    const __m256i last = _mm256_min_epi32(lanes, _mm256_set1_epi32(n - i - 1));
    __m256i samples;
    if (!eightSamplesAt(tile, _mm256_permutevar8x32_epi32(across.next(), last),
                        _mm256_permutevar8x32_epi32(down.next(), last), samples))
        return i;
    if (with)
        samples =
            meanOf8(samples, _mm256_maskload_epi32(reinterpret_cast<const int*>(with + i), on), up);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), on, samples);
    return n;
}

// GCC 12 warns of the undefined vectors its own AVX-512 headers start from, in every function
// that uses them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define TAVRIN_AVX512 __attribute__((target("avx512f,avx512bw")))
#define TAVRIN_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

namespace {

// mixAcross() and across() of sixteen samples; the mix down of pairs of a top and a bottom
// channel, signed (less 32768), by (256 - wy, wy), rounded from 1/65536 and 0..255 in 32 bits;
// and that of the rows' channels `top` and `bottom` (16 bits each, as across16() leaves them),
// each channel 0..255 in 16 bits, in the samples' order.
TAVRIN_AVX512_INLINE __m512i mixAcross16(__m512i l, __m512i r, __m512i w) {
    return _mm512_add_epi16(_mm512_slli_epi16(l, 8), _mm512_mullo_epi16(_mm512_sub_epi16(r, l), w));
}
TAVRIN_AVX512_INLINE void across16(__m512i left, __m512i right, __m512i w, __m512i& rb,
                                   __m512i& ga) {
    const __m512i bytes = _mm512_set1_epi32(0x00ff00ff);
    rb = mixAcross16(_mm512_and_si512(left, bytes), _mm512_and_si512(right, bytes), w);
    ga = mixAcross16(_mm512_srli_epi16(left, 8), _mm512_srli_epi16(right, 8), w);
}
TAVRIN_AVX512_INLINE __m512i mixDown16(__m512i pairs, __m512i weights) {
    const __m512i back = _mm512_set1_epi32(32768 * 256 + 32768);
    return _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(pairs, weights), back), 16);
}
TAVRIN_AVX512_INLINE __m512i down16(__m512i top, __m512i bottom, __m512i low, __m512i high) {
    const __m512i flip = _mm512_set1_epi16(INT16_MIN);
    const __m512i t = _mm512_xor_si512(top, flip), b = _mm512_xor_si512(bottom, flip);
    return _mm512_packus_epi32(mixDown16(_mm512_unpacklo_epi16(t, b), low),
                               mixDown16(_mm512_unpackhi_epi16(t, b), high));
}

// eightSamples() of sixteen.
TAVRIN_AVX512_INLINE __m512i sixteenSamples(__m512i upperLeft, __m512i upperRight,
                                            __m512i lowerLeft, __m512i lowerRight, __m512i fx,
                                            __m512i fy) {
    const __m512i fraction = _mm512_set1_epi32(255);
    const __m512i wx = _mm512_and_si512(fx, fraction);
    const __m512i wxBoth = _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16));
    __m512i rbTop, gaTop, rbBottom, gaBottom;
    across16(upperLeft, upperRight, wxBoth, rbTop, gaTop);
    across16(lowerLeft, lowerRight, wxBoth, rbBottom, gaBottom);
    const __m512i wy = _mm512_and_si512(fy, fraction);
    const __m512i wyPair =
        _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(256), wy), _mm512_slli_epi32(wy, 16));
    const __m512i low = _mm512_unpacklo_epi32(wyPair, wyPair);
    const __m512i high = _mm512_unpackhi_epi32(wyPair, wyPair);
    return _mm512_or_si512(down16(rbTop, rbBottom, low, high),
                           _mm512_slli_epi32(down16(gaTop, gaBottom, low, high), 8));
}

TAVRIN_AVX512_INLINE __m512i load16(const uint32_t* p) {
    return _mm512_loadu_si512(p);
}

} // namespace

namespace {

// What the sixteen-sample loops know of a tile: its pixels, and in every lane its first column
// and row, its inner width and height (TileReader's) and its stride.
struct WideTile {
    const uint32_t* bits;
    ptrdiff_t stride;
    uint32_t innerWidth;
    __m512i left, top, width, height, strides;
};

TAVRIN_AVX512_INLINE int32_t firstLane16(__m512i v) {
    return _mm_cvtsi128_si32(_mm512_castsi512_si128(v));
}
TAVRIN_AVX512_INLINE int32_t lastLane16(__m512i v) {
    return _mm_extract_epi32(_mm512_extracti32x4_epi32(v, 3), 3);
}

// The pixels at `place` (0..15) from p in each lane.
TAVRIN_AVX512_INLINE __m512i permuted(__m512i place, const uint32_t* p) {
    return _mm512_permutexvar_epi32(place, load16(p));
}

// The bilinear samples whose top left pixels lie at `col` and `row` (from the tile's
// first, all inside) in `samples` when they lie on sixteen neighbouring columns and at most three
// neighbouring rows, as the samples along a turned row do: each row's sixteen pixels from the
// leftmost column read at once, and every lane's taken out of them, far cheaper than gathering
// them. Returns whether they did.
TAVRIN_AVX512_INLINE bool sixteenFromRows(const WideTile& t, __m512i col, __m512i row, __m512i fx,
                                          __m512i fy, __m512i& samples) {
    constexpr int32_t kMostRows = 3;
    // Along a straight line the ends hold the least and the most; the lanes are checked below.
    const int32_t left = std::min(firstLane16(col), lastLane16(col));
    const int32_t top = std::min(firstLane16(row), lastLane16(row));
    const int32_t rows = std::abs(lastLane16(row) - firstLane16(row)) + 1;
    if (rows > kMostRows || int64_t(left) + 16 > int64_t(t.innerWidth))
        return false;
    const __m512i place = _mm512_sub_epi32(col, _mm512_set1_epi32(left));
    const __m512i down = _mm512_sub_epi32(row, _mm512_set1_epi32(top));
    if (_mm512_cmpgt_epu32_mask(place, _mm512_set1_epi32(15)) != 0 ||
        _mm512_cmpge_epu32_mask(down, _mm512_set1_epi32(rows)) != 0)
        return false;
    const uint32_t* const first = t.bits + (ptrdiff_t(top) * t.stride + left);
    __m512i upperLeft = permuted(place, first), upperRight = permuted(place, first + 1);
    __m512i lowerLeft = permuted(place, first + t.stride);
    __m512i lowerRight = permuted(place, first + t.stride + 1);
    // Row k's pixels, for the lanes whose top row it is.
    __m512i rowLeft = lowerLeft, rowRight = lowerRight;
    for (int k = 1; k < rows; ++k) {
        const __mmask16 on = _mm512_cmpeq_epi32_mask(down, _mm512_set1_epi32(k));
        const uint32_t* const next = first + (k + 1) * t.stride;
        const __m512i nextLeft = permuted(place, next), nextRight = permuted(place, next + 1);
        upperLeft = _mm512_mask_blend_epi32(on, upperLeft, rowLeft);
        upperRight = _mm512_mask_blend_epi32(on, upperRight, rowRight);
        lowerLeft = _mm512_mask_blend_epi32(on, lowerLeft, nextLeft);
        lowerRight = _mm512_mask_blend_epi32(on, lowerRight, nextRight);
        rowLeft = nextLeft;
        rowRight = nextRight;
    }
    samples = sixteenSamples(upperLeft, upperRight, lowerLeft, lowerRight, fx, fy);
    return true;
}

// The samples whose top left pixels lie `at` pixels from the tile's first, read pair by pair.
// The pixel pairs from `row` at the eight `offsets`, each sample's pair in 64 bits.
TAVRIN_AVX512_INLINE __m512i eightPairs(const uint32_t* row, const int32_t* offsets) {
    const int32_t* const o = offsets;
    return _mm512_inserti64x4(
        _mm512_castsi256_si512(fourPairs(row + o[0], row + o[1], row + o[2], row + o[3])),
        fourPairs(row + o[4], row + o[5], row + o[6], row + o[7]), 1);
}

// The samples whose top left pixels lie `at` pixels from the tile's first, read pair by pair in
// loads of their own: the processor's gather instructions take several times as long for the
// same pixels.
TAVRIN_AVX512_INLINE __m512i sixteenGathered(const WideTile& t, __m512i at, __m512i fx,
                                             __m512i fy) {
    alignas(64) std::array<int32_t, 16> offsets;
    _mm512_store_si512(offsets.data(), at);
    const uint32_t* const lower = t.bits + t.stride;
    const __m512i upperA = eightPairs(t.bits, offsets.data());
    const __m512i upperB = eightPairs(t.bits, offsets.data() + 8);
    const __m512i lowerA = eightPairs(lower, offsets.data());
    const __m512i lowerB = eightPairs(lower, offsets.data() + 8);
    const __m512i even =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
    return sixteenSamples(_mm512_permutex2var_epi32(upperA, even, upperB),
                          _mm512_permutex2var_epi32(upperA, odd, upperB),
                          _mm512_permutex2var_epi32(lowerA, even, lowerB),
                          _mm512_permutex2var_epi32(lowerA, odd, lowerB), fx, fy);
}

// The bilinear samples at (fx, fy) in `samples` when all sixteen read only pixels of the tile:
// row by row, as corners() reads them, where they lie on neighbouring columns of one row or two,
// or on sixteen columns of a few rows, else pair by pair. Returns whether they did.
TAVRIN_AVX512_INLINE bool sixteenSamplesAt(const WideTile& t, __m512i fx, __m512i fy,
                                           __m512i& samples) {
    const __m512i col = _mm512_sub_epi32(_mm512_srai_epi32(fx, 8), t.left);
    const __m512i row = _mm512_sub_epi32(_mm512_srai_epi32(fy, 8), t.top);
    // Inside: column < innerWidth and row < innerHeight, unsigned.
    if ((_mm512_cmplt_epu32_mask(col, t.width) & _mm512_cmplt_epu32_mask(row, t.height)) != 0xffff)
        return false;
    const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(row, t.strides), col);
    const int32_t firstAt = _mm_cvtsi128_si32(_mm512_castsi512_si128(at));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i none = _mm512_setzero_si512();
    __m512i apart = _mm512_sub_epi32(at, _mm512_add_epi32(_mm512_set1_epi32(firstAt), lanes));
    // From the row above the first one's when some lie there.
    const bool rising = _mm512_cmplt_epi32_mask(apart, none) != 0;
    if (rising)
        apart = _mm512_add_epi32(apart, t.strides);
    const __mmask16 below = _mm512_cmpeq_epi32_mask(apart, t.strides);
    if ((below | _mm512_cmpeq_epi32_mask(apart, none)) != 0xffff) {
        if (!sixteenFromRows(t, col, row, fx, fy, samples))
            samples = sixteenGathered(t, at, fx, fy);
        return true;
    }
    const uint32_t* p = t.bits + (firstAt - (rising ? t.stride : 0));
    __m512i upperLeft = load16(p), upperRight = load16(p + 1);
    __m512i lowerLeft = load16(p + t.stride), lowerRight = load16(p + t.stride + 1);
    if (below) {
        const uint32_t* const third = p + 2 * t.stride;
        upperLeft = _mm512_mask_blend_epi32(below, upperLeft, lowerLeft);
        upperRight = _mm512_mask_blend_epi32(below, upperRight, lowerRight);
        lowerLeft = _mm512_mask_blend_epi32(below, lowerLeft, load16(third));
        lowerRight = _mm512_mask_blend_epi32(below, lowerRight, load16(third + 1));
    }
    samples = sixteenSamples(upperLeft, upperRight, lowerLeft, lowerRight, fx, fy);
    return true;
}

// meanPixels() of sixteen pairs.
TAVRIN_AVX512_INLINE __m512i meanOf(__m512i a, __m512i b, bool up) {
    const __m512i roundedUp = _mm512_avg_epu8(a, b);
    if (up)
        return roundedUp;
    return _mm512_sub_epi8(roundedUp,
                           _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1)));
}

TAVRIN_AVX512_INLINE WideTile wideTile(const uint32_t* bits, ptrdiff_t stride, const RectL& region,
                                       uint32_t innerWidth, uint32_t innerHeight) {
    return {bits,
            stride,
            innerWidth,
            _mm512_set1_epi32(int32_t(region.left)),
            _mm512_set1_epi32(int32_t(region.top)),
            _mm512_set1_epi32(int32_t(innerWidth)),
            _mm512_set1_epi32(int32_t(innerHeight)),
            _mm512_set1_epi32(int32_t(stride))};
}

// Sixteen stepped positions at a time, the whole and fractional parts of each lane apart.
struct WideSteps {
    __m512i whole, part, wholeStep, partStep, low, high;
    bool limited;

    TAVRIN_AVX512_INLINE explicit WideSteps(const LaneSteps& s) : limited(s.limited) {
        const LaneSteps::Parts p = s.parts();
        const __m512i lanes =
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        whole = _mm512_add_epi32(_mm512_set1_epi32(p.whole),
                                 _mm512_mullo_epi32(lanes, _mm512_set1_epi32(p.stepWhole)));
        part = _mm512_add_epi32(_mm512_set1_epi32(p.part),
                                _mm512_mullo_epi32(lanes, _mm512_set1_epi32(p.stepPart)));
        wholeStep = _mm512_set1_epi32(16 * p.stepWhole);
        partStep = _mm512_set1_epi32(16 * p.stepPart);
        low = _mm512_set1_epi32(s.low);
        high = _mm512_set1_epi32(s.high);
    }

    // The next sixteen.
    TAVRIN_AVX512_INLINE __m512i next() {
        __m512i v = _mm512_add_epi32(whole, _mm512_srai_epi32(part, 16));
        if (limited)
            v = _mm512_min_epi32(_mm512_max_epi32(v, low), high);
        whole = _mm512_add_epi32(whole, wholeStep);
        part = _mm512_add_epi32(part, partStep);
        return v;
    }
};

} // namespace

TAVRIN_AVX512 int TileReader::bilinearAvx512(const int32_t* x, const int32_t* y, int n,
                                             uint32_t* dst) const {
    const WideTile tile = wideTile(bits_, stride_, region_, innerWidth_, innerHeight_);
    const __m256i left = _mm256_set1_epi32(int32_t(region_.left));
    const __m256i top = _mm256_set1_epi32(int32_t(region_.top));
    const __m256i stride = _mm256_set1_epi32(int32_t(stride_));
    // Groups with samples outside take their pixels as bilinearAvx2() does, in the same loop.
    const bool edges = innerWidth_ > 0 && innerHeight_ > 0;
    const __m256i lastColumn = _mm256_set1_epi32(int32_t(innerWidth_));
    const __m256i lastRow = _mm256_set1_epi32(int32_t(innerHeight_));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        // Samples scattered over many rows read pixels the processor cannot foresee.
        for (int ahead = i + kFetchAhead; ahead < i + kFetchAhead + 16 && ahead + 8 <= n;
             ahead += 8)
            fetchSamples(bits_, stride_, x + ahead, y + ahead, left, top, stride);
        __m512i samples;
        if (sixteenSamplesAt(tile, _mm512_loadu_si512(x + i), _mm512_loadu_si512(y + i), samples)) {
            _mm512_storeu_si512(dst + i, samples);
            continue;
        }
        if (!edges)
            break;
        for (int k = i; k < i + 16; k += 8)
            eightSamplesOutside(bits_, stride_, x + k, y + k, left, top, lastColumn, lastRow,
                                dst + k);
    }
    return i;
}

TAVRIN_AVX512 int TileReader::bilinearStepsAvx512(const LaneSteps& x, const LaneSteps& y, int n,
                                                  uint32_t* dst, const uint32_t* with,
                                                  bool up) const {
    const WideTile tile = wideTile(bits_, stride_, region_, innerWidth_, innerHeight_);
    WideSteps across(x), down(y);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i samples;
        if (!sixteenSamplesAt(tile, across.next(), down.next(), samples))
            break;
        if (with)
            samples = meanOf(samples, load16(with + i), up);
        _mm512_storeu_si512(dst + i, samples);
    }
    if (i + 16 <= n || i == n)
        return i;
    // The last few as one group whose lanes past the end repeat the last sample: the line of
    // samples keeps its ends, and reads nothing beyond them.
    const __mmask16 on = __mmask16((1u << (n - i)) - 1);
    const __m512i last =
        _mm512_min_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm512_set1_epi32(n - i - 1));
    __m512i samples;
    if (!sixteenSamplesAt(tile, _mm512_permutexvar_epi32(last, across.next()),
                          _mm512_permutexvar_epi32(last, down.next()), samples))
        return i;
    if (with)
        samples = meanOf(samples, _mm512_maskz_loadu_epi32(on, with + i), up);
    _mm512_mask_storeu_epi32(dst + i, on, samples);
    return n;
}

TAVRIN_AVX512 int TileReader::bilinearAcrossAvx512(const int32_t* x, int n, int32_t row,
                                                   uint32_t* rb, uint32_t* ga) const {
    if (row < region_.top || row >= region_.bottom)
        return 0;
    const uint32_t* const line = bits_ + ptrdiff_t(row - region_.top) * stride_;
    const __m512i left = _mm512_set1_epi32(int32_t(region_.left));
    const __m512i last = _mm512_set1_epi32(15), fraction = _mm512_set1_epi32(255);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i fx = _mm512_loadu_si512(x + i);
        const __m512i col = _mm512_sub_epi32(_mm512_srai_epi32(fx, 8), left);
        const int32_t first = _mm_cvtsi128_si32(_mm512_castsi512_si128(col));
        // Each sample's place among the sixteen pixels from the first one's.
        const __m512i place = _mm512_sub_epi32(col, _mm512_set1_epi32(first));
        if (first < 0 || int64_t(first) + 16 > int64_t(innerWidth_) ||
            _mm512_cmpgt_epu32_mask(place, last) != 0) {
            for (int k = i; k < i + 16; ++k)
                acrossOne(x, k, row, rb, ga);
            continue;
        }
        const __m512i l = _mm512_permutexvar_epi32(place, load16(line + first));
        const __m512i r = _mm512_permutexvar_epi32(place, load16(line + first + 1));
        const __m512i wx = _mm512_and_si512(fx, fraction);
        __m512i rbLanes, gaLanes;
        across16(l, r, _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16)), rbLanes, gaLanes);
        _mm512_storeu_si512(rb + i, rbLanes);
        _mm512_storeu_si512(ga + i, gaLanes);
    }
    return i;
}

namespace {

TAVRIN_AVX512 int bilinearDownAvx512(const uint32_t* rbTop, const uint32_t* gaTop,
                                     const uint32_t* rbBottom, const uint32_t* gaBottom, int n,
                                     uint32_t wy, uint32_t* dst, const uint32_t* with, bool up) {
    const __m512i weights = _mm512_set1_epi32(int32_t((256 - wy) | wy << 16));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i rb = down16(load16(rbTop + i), load16(rbBottom + i), weights, weights);
        const __m512i ga = down16(load16(gaTop + i), load16(gaBottom + i), weights, weights);
        __m512i samples = _mm512_or_si512(rb, _mm512_slli_epi32(ga, 8));
        if (with)
            samples = meanOf(samples, load16(with + i), up);
        _mm512_storeu_si512(dst + i, samples);
    }
    return i;
}

} // namespace

#undef TAVRIN_AVX512
#undef TAVRIN_AVX512_INLINE
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef TAVRIN_AVX2
#undef TAVRIN_AVX2_INLINE
#undef TAVRIN_AVX2_LAMBDA
#else
int TileReader::bilinearAvx2(const int32_t*, const int32_t*, int, uint32_t*) const {
    return 0;
}
int TileReader::bilinearAvx512(const int32_t*, const int32_t*, int, uint32_t*) const {
    return 0;
}
int TileReader::bilinearStepsAvx2(const LaneSteps&, const LaneSteps&, int, uint32_t*,
                                  const uint32_t*, bool) const {
    return 0;
}
int TileReader::bilinearStepsAvx512(const LaneSteps&, const LaneSteps&, int, uint32_t*,
                                    const uint32_t*, bool) const {
    return 0;
}
int TileReader::bilinearAcrossAvx512(const int32_t*, int, int32_t, uint32_t*, uint32_t*) const {
    return 0;
}
int TileReader::bilinearAcrossAvx2(const int32_t*, int, int32_t, uint32_t*, uint32_t*) const {
    return 0;
}

namespace {

int bilinearDownAvx2(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, int,
                     uint32_t, uint32_t*, const uint32_t*, bool) {
    return 0;
}
int bilinearDownAvx512(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, int,
                       uint32_t, uint32_t*, const uint32_t*, bool) {
    return 0;
}

} // namespace
#endif

} // namespace platform::render
