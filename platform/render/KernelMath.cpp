#include "platform/render/KernelMath.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::render {

namespace {

bool hasAvx2() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace

void TileReader::bilinearRun(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const {
    int done = 0;
    while (done < n) {
        if (hasAvx2() && bits_)
            done += bilinearInsideAvx2(x + done, y + done, n - done, dst + done);
        // The group with a sample outside the tile, or what is left, one at a time.
        const int until = hasAvx2() ? std::min(n, done + 4) : n;
        for (; done < until; ++done) {
            PixelSum sum;
            addBilinearFixed(x[done], y[done], sum);
            dst[done] = sum.mean(kBilinearWeight);
        }
    }
}

#if defined(__x86_64__)
// On the functions themselves rather than by pragma, so that clang (the fuzz build) compiles
// them for AVX2 as GCC does.
#define TAVRIN_AVX2 __attribute__((target("avx2")))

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

// Two samples, one in each 128-bit half: their four channels in 32 bits, 0..255. `top` points at
// a sample's top left pixel, the one `stride` pixels below it under; weighed as PixelSum does in
// exact integers, across by (256 - wx) and wx, down by (256 - wy) and wy, rounded from 1/65536.
TAVRIN_AVX2 __m256i twoSamples(const uint32_t* topA, int32_t wxA, int32_t wyA, const uint32_t* topB,
                               int32_t wxB, int32_t wyB, ptrdiff_t stride) {
    // A sample's top pair in the low eight bytes of its half, its bottom pair in the high ones.
    auto pairs = [stride](const uint32_t* top) {
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top))),
                         reinterpret_cast<const double*>(top + stride)));
    };
    const __m256i both = _mm256_setr_m128i(pairs(topA), pairs(topB));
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

} // namespace

TAVRIN_AVX2 int TileReader::bilinearInsideAvx2(const int32_t* x, const int32_t* y, int n,
                                               uint32_t* dst) const {
    // Whether four samples read only pixels of the tile: unsigned column < innerWidth and row <
    // innerHeight, compared as signed after a flip.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i left = _mm_set1_epi32(region_.left), top = _mm_set1_epi32(region_.top);
    const __m128i width = _mm_xor_si128(_mm_set1_epi32(int32_t(innerWidth_)), flip);
    const __m128i height = _mm_xor_si128(_mm_set1_epi32(int32_t(innerHeight_)), flip);
    auto inside = [&](int k) {
        const __m128i col = _mm_sub_epi32(
            _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k)), 8), left);
        const __m128i row = _mm_sub_epi32(
            _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k)), 8), top);
        return _mm_movemask_epi8(
                   _mm_and_si128(_mm_cmpgt_epi32(width, _mm_xor_si128(col, flip)),
                                 _mm_cmpgt_epi32(height, _mm_xor_si128(row, flip)))) == 0xffff;
    };
    auto corner = [&](int k) {
        return bits_ + (ptrdiff_t(y[k] >> 8) * stride_ + (x[k] >> 8) + origin_);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if (!inside(i))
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

#undef TAVRIN_AVX2
#else
int TileReader::bilinearInsideAvx2(const int32_t*, const int32_t*, int, uint32_t*) const {
    return 0;
}
#endif

} // namespace platform::render
