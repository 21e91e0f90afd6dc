#include "platform/render/Halving.h"

#include "platform/render/KernelMath.h"
#include "platform/render/Parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::render {

namespace {

// The rounded mean of four packed pixels, channel by channel.
uint32_t meanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t mean = 0;
    for (int shift = 0; shift < 32; shift += 8)
        mean |= ((((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                  ((d >> shift) & 0xff) + 2) >>
                 2)
                << shift;
    return mean;
}

#if defined(__x86_64__)
// The rounded means of the pixel pairs of eight pixels from each of `a` and `b`, as sixteen-bit
// channels: those of pixels 0 to 3 in the low lane, of 4 to 7 in the high one.
__attribute__((target("avx2"))) __m256i halfMeansAvx2(const uint32_t* a, const uint32_t* b) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i first =
        _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
    const __m256i second =
        _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
    const __m256i sums = _mm256_add_epi16(_mm256_unpacklo_epi64(first, second),
                                          _mm256_unpackhi_epi64(first, second));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(2)), 2);
}

// halveRun() eight means at a time. The packing interleaves the lanes' quarters, which the
// last step puts back in order.
__attribute__((target("avx2"))) int halveRunAvx2(const uint32_t* upper, const uint32_t* lower,
                                                 int n, uint32_t* dst) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i packed =
            _mm256_packus_epi16(halfMeansAvx2(upper + 2 * i, lower + 2 * i),
                                halfMeansAvx2(upper + 2 * i + 8, lower + 2 * i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}

// Whether the wide steps may run: the vectors the samplers work in are eight lanes or more.
bool wideSteps() {
    return sampleVectors() != SampleVectors::One;
}
#endif

// meanOfFour() of the pixel pairs from `upper` and `lower` (2n pixels each) into `dst`, eight or
// four at a time where the processor can; returns how many it did.
int halveRun(const uint32_t* upper, const uint32_t* lower, int n, uint32_t* dst) {
#if defined(__SSE2__)
    int i = 0;
#if defined(__x86_64__)
    if (wideSteps())
        i = halveRunAvx2(upper, lower, n, dst);
#endif
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    // Two means from four pixels of each row: the columns summed, then the pairs.
    auto means = [&](const uint32_t* a, const uint32_t* b) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(top, zero),
                                            _mm_unpacklo_epi8(bottom, zero)); // pixels 0, 1
        const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(top, zero),
                                             _mm_unpackhi_epi8(bottom, zero)); // pixels 2, 3
        const __m128i sums =
            _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
        return _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i low = means(upper + 2 * i, lower + 2 * i);
        const __m128i high = means(upper + 2 * i + 4, lower + 2 * i + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    return i;
#else
    (void)upper, (void)lower, (void)n, (void)dst;
    return 0;
#endif
}

#if defined(__x86_64__)
// doubleUpRun() eight pixels at a time. Each 128-bit lane does what the four-pixel step does
// for its four pixels: the loads of the lanes are the four-pixel loads of x and x + 4.
__attribute__((target("avx2"))) int doubleUpRunAvx2(const uint16_t* mixed, int n, uint32_t* dst) {
    const __m256i three = _mm256_set1_epi16(3), eight = _mm256_set1_epi16(8);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const uint16_t* at = mixed + 2 * x;
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
        const __m256i odd = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(left, three), right), eight), 4);
        const __m256i even = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(right, three), left), eight), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                            _mm256_packus_epi16(_mm256_unpacklo_epi64(odd, even),
                                                _mm256_unpackhi_epi64(odd, even)));
    }
    return x;
}
#endif

// Full pixels from an odd column on, from the mixed half row from the half pixel left of that
// column (`mixed`, four channels a pixel), eight or four at a time where the processor can: the
// odd column takes 3/4 of its left half pixel, the even one after it 3/4 of its right one.
// Returns how many it did.
int doubleUpRun(const uint16_t* mixed, int n, uint32_t* dst) {
#if defined(__SSE2__)
    int x = 0;
#if defined(__x86_64__)
    if (wideSteps())
        x = doubleUpRunAvx2(mixed, n, dst);
#endif
    const __m128i three = _mm_set1_epi16(3), eight = _mm_set1_epi16(8);
    for (; x + 4 <= n; x += 4) {
        const uint16_t* at = mixed + 2 * x; // the half pixel left of column x
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4));
        const __m128i odd = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, three), right), eight), 4);
        const __m128i even = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(right, three), left), eight), 4);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + x),
            _mm_packus_epi16(_mm_unpacklo_epi64(odd, even), _mm_unpackhi_epi64(odd, even)));
    }
    return x;
#else
    (void)mixed, (void)n, (void)dst;
    return 0;
#endif
}

// Whether the half rows from `from` to `to` are all the same, knowing that those from `sameFrom`
// to `sameTo` are; moves that run along as it compares.
bool sameRows(const ImageTile& half, int32_t from, int32_t to, int32_t& sameFrom, int32_t& sameTo) {
    if (from < sameFrom || from > sameTo)
        sameFrom = sameTo = from;
    for (; sameTo < to; ++sameTo)
        if (!sameRow(half.row(sameTo), half.row(sameTo + 1), half.region.width(),
                     ReadChannels::All)) {
            sameFrom = sameTo = sameTo + 1;
            return false;
        }
    return true;
}

} // namespace

bool sameRow(const uint32_t* a, const uint32_t* b, int64_t width, ReadChannels read) {
    if (read == ReadChannels::All)
        return std::memcmp(a, b, size_t(width) * 4) == 0;
    // A run at a time: a run without an early exit stays vectorisable.
    constexpr int64_t kRun = 64;
    for (int64_t x = 0; x < width; x += kRun) {
        uint32_t differ = 0;
        for (int64_t i = x; i < std::min(width, x + kRun); ++i)
            differ |= (a[i] ^ b[i]) >> 24;
        if (differ != 0)
            return false;
    }
    return true;
}

RectL halvedRegion(const RectL& out) {
    return {halfOf(out.left - 1), halfOf(out.top - 1), halfOf(out.right) + 1,
            halfOf(out.bottom) + 1};
}

void halve(const ImageTile& in, ImageTile& half, ReadChannels read) {
    const RectL& h = half.region;
    const int width = int(h.width());
    // The half columns whose two full columns both lie in the input: read without checks.
    const int inside0 = std::clamp(int(halfOf(in.region.left + 1) - h.left), 0, width);
    const int inside1 = std::clamp(int(halfOf(in.region.right) - h.left), inside0, width);
    // Those with a full column in the input: beyond them the half pixels are transparent (a
    // soft blur's rim around the picture, as wide as its reach on each side).
    const int touching0 = std::clamp(int(halfOf(in.region.left) - h.left), 0, inside0);
    const int touching1 = std::clamp(int(halfOf(in.region.right + 1) - h.left), inside1, width);
    uint32_t* const bits = reinterpret_cast<uint32_t*>(half.pixels.bits());
    const ptrdiff_t stride = half.pixels.bytesPerLine() / 4;
    parallelRows(int(h.height()), width * 4, [&](int first, int last) {
        for (int j = first; j < last; ++j) {
            uint32_t* dst = bits + j * stride;
            const int32_t y = 2 * (h.top + j);
            const bool rows = y >= in.region.top && y + 1 < in.region.bottom;
            if (!rows && (y + 1 < in.region.top || y >= in.region.bottom)) {
                std::fill_n(dst, width, 0u);
                continue;
            }
            // Two rows that repeat the two above them (a shape's fill, an opaque picture's
            // middle) halve to the row above.
            if (rows && j > first && y - 2 >= in.region.top &&
                sameRow(in.row(y), in.row(y - 2), in.region.width(), read) &&
                sameRow(in.row(y + 1), in.row(y - 1), in.region.width(), read)) {
                std::copy_n(dst - stride, width, dst);
                continue;
            }
            auto slow = [&](int i) {
                const int32_t x = 2 * (h.left + i);
                dst[i] = meanOfFour(in.pixelAt(x, y), in.pixelAt(x + 1, y), in.pixelAt(x, y + 1),
                                    in.pixelAt(x + 1, y + 1));
            };
            std::fill(dst, dst + touching0, 0u);
            std::fill(dst + touching1, dst + width, 0u);
            for (int i = touching0; i < inside0; ++i)
                slow(i);
            for (int i = inside1; i < touching1; ++i)
                slow(i);
            if (!rows) {
                for (int i = inside0; i < inside1; ++i)
                    slow(i);
                continue;
            }
            const uint32_t* upper = in.row(y) - in.region.left;
            const uint32_t* lower = in.row(y + 1) - in.region.left;
            const int32_t x0 = 2 * (h.left + inside0);
            const int done = halveRun(upper + x0, lower + x0, inside1 - inside0, dst + inside0);
            for (int i = inside0 + done; i < inside1; ++i) {
                const int32_t x = 2 * (h.left + i);
                dst[i] = meanOfFour(upper[x], upper[x + 1], lower[x], lower[x + 1]);
            }
        }
    });
}

void doubleUp(const ImageTile& half, ImageTile& out) {
    const RectL& o = out.region;
    const int width = int(o.width()), halfWidth = int(half.region.width());
    uint32_t* const bits = reinterpret_cast<uint32_t*>(out.pixels.bits());
    const ptrdiff_t stride = out.pixels.bytesPerLine() / 4;
    parallelRows(int(o.height()), width, [&](int first, int last) {
        // A half row mixed down, channel by channel: 4 x 255 at most.
        thread_local std::vector<uint16_t> mixed;
        mixed.resize(size_t(halfWidth) * 4);
        // Whether the half rows from the first that the row before read on are all the same.
        int32_t sameFrom = 0, sameTo = -1;
        for (int i = first; i < last; ++i) {
            const int32_t y = o.top + i;
            const int32_t above = halfOf(y - 1);
            uint32_t* dst = bits + i * stride;
            // A row whose half rows and those of the row before are all the same is that row.
            if (i > first && sameRows(half, halfOf(y - 2), above + 1, sameFrom, sameTo)) {
                std::copy_n(dst - stride, width, dst);
                continue;
            }
            // An even row lies a quarter below the centre of the half row above it.
            const uint16_t upperWeight = (y & 1) ? 3 : 1, lowerWeight = 4 - upperWeight;
            const auto* upper = reinterpret_cast<const uint8_t*>(half.row(above));
            const auto* lower = reinterpret_cast<const uint8_t*>(half.row(above + 1));
            for (size_t k = 0; k < mixed.size(); ++k)
                mixed[k] = uint16_t(upperWeight * upper[k] + lowerWeight * lower[k]);
            auto one = [&](int x) {
                const int32_t column = o.left + x;
                const size_t left = size_t(halfOf(column - 1) - half.region.left) * 4;
                const uint32_t leftWeight = (column & 1) ? 3 : 1, rightWeight = 4 - leftWeight;
                uint32_t pixel = 0;
                for (size_t c = 0; c < 4; ++c)
                    pixel |=
                        ((leftWeight * mixed[left + c] + rightWeight * mixed[left + 4 + c] + 8) >>
                         4)
                        << (8 * c);
                dst[x] = pixel;
            };
            // From the first odd column on, the pixels go in fours.
            const int head = std::min(width, int(o.left & 1) ^ 1);
            for (int x = 0; x < head; ++x)
                one(x);
            const size_t left = size_t(halfOf(o.left + head - 1) - half.region.left) * 4;
            const int done = head + doubleUpRun(mixed.data() + left, width - head, dst + head);
            for (int x = done; x < width; ++x)
                one(x);
        }
    });
}

} // namespace platform::render
