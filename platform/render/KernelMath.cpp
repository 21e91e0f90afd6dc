#include "platform/render/KernelMath.h"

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
        const int until = hasAvx2() ? std::min(n, done + 8) : n;
        for (; done < until; ++done) {
            PixelSum sum;
            addBilinearFixed(x[done], y[done], sum);
            dst[done] = sum.mean(kBilinearWeight);
        }
    }
}

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// The channel at bit `Shift` of eight samples, from the four pixels around each (top left, top
// right, bottom left, bottom right), back at bit `Shift`: weighed as PixelSum does in exact
// integers, across by (256 - wx) and wx, down by (256 - wy) and wy, rounded from 1/65536.
template <int Shift>
__m256i bilinearChannel(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i wx,
                        __m256i wy) {
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i c00 = _mm256_and_si256(_mm256_srli_epi32(p00, Shift), byte);
    const __m256i c10 = _mm256_and_si256(_mm256_srli_epi32(p10, Shift), byte);
    const __m256i c01 = _mm256_and_si256(_mm256_srli_epi32(p01, Shift), byte);
    const __m256i c11 = _mm256_and_si256(_mm256_srli_epi32(p11, Shift), byte);
    // 256 a + (b - a) w is a (256 - w) + b w, with one multiplication fewer.
    const __m256i upper = _mm256_add_epi32(_mm256_slli_epi32(c00, 8),
                                           _mm256_mullo_epi32(_mm256_sub_epi32(c10, c00), wx));
    const __m256i lower = _mm256_add_epi32(_mm256_slli_epi32(c01, 8),
                                           _mm256_mullo_epi32(_mm256_sub_epi32(c11, c01), wx));
    const __m256i both = _mm256_add_epi32(_mm256_slli_epi32(upper, 8),
                                          _mm256_mullo_epi32(_mm256_sub_epi32(lower, upper), wy));
    const __m256i rounded = _mm256_srli_epi32(_mm256_add_epi32(both, _mm256_set1_epi32(32768)), 16);
    return _mm256_slli_epi32(rounded, Shift);
}

} // namespace

int TileReader::bilinearInsideAvx2(const int32_t* x, const int32_t* y, int n, uint32_t* dst) const {
    const auto* bits = reinterpret_cast<const int*>(bits_);
    const __m256i left = _mm256_set1_epi32(int32_t(region_.left));
    const __m256i top = _mm256_set1_epi32(int32_t(region_.top));
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    const __m256i width = _mm256_xor_si256(_mm256_set1_epi32(int32_t(innerWidth_)), flip);
    const __m256i height = _mm256_xor_si256(_mm256_set1_epi32(int32_t(innerHeight_)), flip);
    const __m256i stride = _mm256_set1_epi32(int32_t(stride_));
    const __m256i byte = _mm256_set1_epi32(255);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i fy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
        const __m256i col = _mm256_sub_epi32(_mm256_srai_epi32(fx, 8), left);
        const __m256i row = _mm256_sub_epi32(_mm256_srai_epi32(fy, 8), top);
        // Unsigned col < innerWidth and row < innerHeight, compared as signed after a flip.
        const __m256i inside =
            _mm256_and_si256(_mm256_cmpgt_epi32(width, _mm256_xor_si256(col, flip)),
                             _mm256_cmpgt_epi32(height, _mm256_xor_si256(row, flip)));
        if (_mm256_movemask_epi8(inside) != -1)
            break;
        // Indices within the tile's pixels, whose count fits 32 bits.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, stride), col);
        const __m256i p00 = _mm256_i32gather_epi32(bits, at, 4);
        const __m256i p10 = _mm256_i32gather_epi32(bits + 1, at, 4);
        const __m256i p01 = _mm256_i32gather_epi32(bits + stride_, at, 4);
        const __m256i p11 = _mm256_i32gather_epi32(bits + stride_ + 1, at, 4);
        const __m256i wx = _mm256_and_si256(fx, byte), wy = _mm256_and_si256(fy, byte);
        const __m256i packed =
            _mm256_or_si256(_mm256_or_si256(bilinearChannel<0>(p00, p10, p01, p11, wx, wy),
                                            bilinearChannel<8>(p00, p10, p01, p11, wx, wy)),
                            _mm256_or_si256(bilinearChannel<16>(p00, p10, p01, p11, wx, wy),
                                            bilinearChannel<24>(p00, p10, p01, p11, wx, wy)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    return i;
}

#pragma GCC pop_options
#else
int TileReader::bilinearInsideAvx2(const int32_t*, const int32_t*, int, uint32_t*) const {
    return 0;
}
#endif

} // namespace platform::render
