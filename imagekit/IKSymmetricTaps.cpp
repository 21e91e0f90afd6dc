#include "imagekit/IKSymmetricTaps.h"

#include "platform/kitdevice/Texture.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The sum of two channel values: bytes are added as integers before their one conversion,
// since the sum (at most 510) is the float sum of the two, exactly.
inline float PairValue(std::uint8_t a, std::uint8_t b) {
    return float(a + b);
}

inline float PairValue(float a, float b) {
    return a + b;
}

// The sums of single channels, as the vector blocks work them out for many at once.
template <class T>
void SumChannels(const TIKSymmetricTaps<T>& t, int from, int to, std::uint8_t* dst) {
    for (int c = from; c < to; ++c) {
        float sum = t.Scaled[0] * float(t.Centre[c]);
        for (int i = 1; i <= t.Taps; ++i)
            sum += t.Scaled[i] * PairValue(t.Ahead[i - 1][c], t.Behind[i - 1][c]);
        dst[c] = platform::kitdevice::quantize(sum);
    }
}

#if defined(__x86_64__)

// Sixteen channel values from bytes or floats, in four vectors; with a second run, the sums of
// the two runs' values.
void Values(const std::uint8_t* p, const std::uint8_t* q, __m128 (&v)[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = q ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)) : zero;
    const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    v[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    v[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    v[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    v[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
}

void Values(const float* p, const float* q, __m128 (&v)[4]) {
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm_loadu_ps(p + 4 * k);
        if (q)
            v[k] = _mm_add_ps(v[k], _mm_loadu_ps(q + 4 * k));
    }
}

// Sixteen channels a block on the baseline instruction set.
template <class T> void SumBlock(const TIKSymmetricTaps<T>& t, int offset, std::uint8_t* dst) {
    __m128 v[4];
    __m128 sum[4];
    Values(t.Centre + offset, static_cast<const T*>(nullptr), v);
    for (int k = 0; k < 4; ++k)
        sum[k] = _mm_mul_ps(_mm_set1_ps(t.Scaled[0]), v[k]);
    for (int i = 1; i <= t.Taps; ++i) {
        Values(t.Ahead[i - 1] + offset, t.Behind[i - 1] + offset, v);
        const __m128 w = _mm_set1_ps(t.Scaled[i]);
        for (int k = 0; k < 4; ++k)
            sum[k] = _mm_add_ps(sum[k], _mm_mul_ps(w, v[k]));
    }
    // quantize(): v x 255 + 0.5, NaN and below 0 to 0, above 255 to 255, truncated.
    __m128i ints[4];
    for (int k = 0; k < 4; ++k) {
        const __m128 scaled =
            _mm_add_ps(_mm_mul_ps(sum[k], _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
        const __m128 clamped =
            _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        ints[k] = _mm_cvttps_epi32(clamped);
    }
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(ints[0], ints[1]), _mm_packs_epi32(ints[2], ints[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + offset), bytes);
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// Eight bytes widened to 32 bits.
inline __m256i Widened8(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight channel values, and the sums of the values of two runs of eight.
inline __m256 Values8(const std::uint8_t* p) {
    return _mm256_cvtepi32_ps(Widened8(p));
}

inline __m256 Values8(const float* p) {
    return _mm256_loadu_ps(p);
}

inline __m256 PairValues8(const std::uint8_t* p, const std::uint8_t* q) {
    return _mm256_cvtepi32_ps(_mm256_add_epi32(Widened8(p), Widened8(q)));
}

inline __m256 PairValues8(const float* p, const float* q) {
    return _mm256_add_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(q));
}

// A block of 8 x Vectors channels; four vectors keep enough sums in flight for the adders.
template <int Vectors, class T>
void SumBlockAvx2(const TIKSymmetricTaps<T>& t, int offset, std::uint8_t* dst) {
    __m256 sum[4];
    const __m256 w0 = _mm256_set1_ps(t.Scaled[0]);
    for (int k = 0; k < Vectors; ++k)
        sum[k] = _mm256_mul_ps(w0, Values8(t.Centre + offset + 8 * k));
    for (int i = 1; i <= t.Taps; ++i) {
        const T* ahead = t.Ahead[i - 1] + offset;
        const T* behind = t.Behind[i - 1] + offset;
        const __m256 w = _mm256_set1_ps(t.Scaled[i]);
        for (int k = 0; k < Vectors; ++k)
            sum[k] =
                _mm256_add_ps(sum[k], _mm256_mul_ps(w, PairValues8(ahead + 8 * k, behind + 8 * k)));
    }
    __m256i ints[4];
    for (int k = 0; k < Vectors; ++k) {
        const __m256 scaled =
            _mm256_add_ps(_mm256_mul_ps(sum[k], _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f));
        const __m256 clamped =
            _mm256_min_ps(_mm256_max_ps(scaled, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
        ints[k] = _mm256_cvttps_epi32(clamped);
    }
    for (int k = Vectors; k < 4; ++k)
        ints[k] = _mm256_setzero_si256();
    // The packs work within 128-bit lanes; the permutation puts the four groups back in order.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(ints[0], ints[1]),
                                               _mm256_packs_epi32(ints[2], ints[3]));
    const __m256i ordered =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    if (Vectors == 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + offset), ordered);
    else
        std::memcpy(dst + offset, &ordered, std::size_t(Vectors) * 8);
}

// Whole blocks of 32 channels, then of 8; returns how many channels it did.
template <class T> int SumAvx2(const TIKSymmetricTaps<T>& t, int channels, std::uint8_t* dst) {
    int done = 0;
    for (; done + 32 <= channels; done += 32)
        SumBlockAvx2<4>(t, done, dst);
    for (; done + 8 <= channels; done += 8)
        SumBlockAvx2<1>(t, done, dst);
    return done;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

template <class T> void SumTaps(const TIKSymmetricTaps<T>& taps, int channels, std::uint8_t* dst) {
    int done = 0;
#if defined(__x86_64__)
    if (HasAvx2())
        done = SumAvx2(taps, channels, dst);
    for (; done + 16 <= channels; done += 16)
        SumBlock(taps, done, dst);
#endif
    SumChannels(taps, done, channels, dst);
}

} // namespace

void IKSumSymmetricTaps(const TIKSymmetricTaps<std::uint8_t>& taps, int channels,
                        std::uint8_t* dst) {
    SumTaps(taps, channels, dst);
}

void IKSumSymmetricTaps(const TIKSymmetricTaps<float>& taps, int channels, std::uint8_t* dst) {
    SumTaps(taps, channels, dst);
}

void IKChannelValues(const std::uint8_t* bytes, int count, float* out) {
    for (int i = 0; i < count; ++i)
        out[i] = float(bytes[i]);
}
