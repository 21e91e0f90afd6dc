// Gaussian, directional and shadow blurs. Axis-aligned blurs are separable: one pass along the
// rows into a float buffer kept row after row, one down its columns back out, each output row
// from the kept rows around it, a strip of columns at a time. Small deviations use the exact
// sampled Gaussian; larger ones three box passes of running sums, whose cost does not grow with the
// radius. Wide soft-bordered blurs and shadows filter the picture halved in both directions and
// double the result back: a quarter of the work, for a Gaussian that a grid of half the resolution
// holds without loss. A line that reads what the line before it read (the rows of a shape's fill,
// the alpha of an opaque picture under its shadow) is not filtered again: each filter is an exact
// function of its line, so its output is the one before.
#include "platform/render/Halving.h"
#include "platform/render/KernelMath.h"
#include "platform/render/PixelMemory.h"
#include "platform/render/StandardEffects.h"
#include "platform/render/TargetClones.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::render::effects {

namespace {

// The largest standard deviation the blurs honour.
constexpr float kMaxDeviation = 250;
// Below this deviation the sampled kernel is cheap and more exact than the box passes.
constexpr float kBoxFromDeviation = 4;

// The widest sampled kernel: three deviations of the widest deviation that takes it.
constexpr int kMaxSampledReach = int(3 * kBoxFromDeviation);

// A pixel's four channels as one vector.
using Float4 = float __attribute__((vector_size(16)));
static_assert(sizeof(PixelF) == sizeof(Float4));

Float4 loadFloats(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeFloats(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

Float4 load(const PixelF* p) {
    return loadFloats(&p->r);
}

void store(PixelF* p, Float4 v) {
    storeFloats(&p->r, v);
}

// The sampled kernel of `Reach` taps on each side (`w` points at the centre weight, the taps
// k and -k weigh w[k]), four floats at a time, for `n` outputs of four floats into `out`: the
// centre of the first at `centre`, its taps `step` floats apart, those of the next four floats
// on. Along a line the taps are its neighbouring elements (Across false: one element, four
// floats, apart); across rows kept one after another they are the rows around (Across true).
// One kernel per reach, so that its taps unroll and its weights stay in registers: the small
// blurs are the common ones, and a loop over the taps made them cost more than the box passes of
// the large.
template <int Reach, bool Across>
void applySampledReach(const float* w, const float* centre, ptrdiff_t step, int n, float* out) {
    const ptrdiff_t tap = Across ? step : 4;
    std::array<float, Reach + 1> weights;
    std::copy(w, w + Reach + 1, weights.begin());
    for (int i = 0; i < n; ++i) {
        const float* at = centre + ptrdiff_t(i) * 4;
        Float4 sum = loadFloats(at) * weights[0];
#pragma GCC unroll 16
        for (int k = 1; k <= Reach; ++k)
            sum += (loadFloats(at - k * tap) + loadFloats(at + k * tap)) * weights[size_t(k)];
        storeFloats(out + ptrdiff_t(i) * 4, sum);
    }
}

#if defined(__x86_64__)
// The loop of applySampledReach() over the outputs that fill whole vectors `V` (P: the prefix of
// their instructions), with fused multiply-adds: each tap rounds once instead of twice, alike in
// every lane of every width. Leaves `i` at the first output left over. Written once for the
// instruction sets, which a template cannot span.
#define TAVRIN_SAMPLED_VECTORS(V, P)                                                               \
    constexpr int kFloats = 4; /* per output */                                                    \
    constexpr int kOutputs = int(sizeof(V) / sizeof(PixelF));                                      \
    const ptrdiff_t tap = Across ? step : kFloats;                                                 \
    V weights[Reach + 1];                                                                          \
    for (int k = 0; k <= Reach; ++k)                                                               \
        weights[k] = P##_set1_ps(w[k]);                                                            \
    int i = 0;                                                                                     \
    for (; i + kOutputs <= n; i += kOutputs) {                                                     \
        const float* at = centre + i * kFloats;                                                    \
        V sum = P##_mul_ps(P##_loadu_ps(at), weights[0]);                                          \
        _Pragma("GCC unroll 16") for (int k = 1; k <= Reach; ++k) sum = P##_fmadd_ps(              \
            P##_add_ps(P##_loadu_ps(at - k * tap), P##_loadu_ps(at + k * tap)), weights[k], sum);  \
        P##_storeu_ps(out + i * kFloats, sum);                                                     \
    }

// applySampledReach() two outputs at a time in 256-bit registers, for the processors that have
// them: the small blurs spend most of their arithmetic here, and the baseline does an output with
// twice the instructions.
template <int Reach, bool Across>
__attribute__((target("avx2,fma"))) void applySampledReachAvx2(const float* w, const float* centre,
                                                               ptrdiff_t step, int n, float* out) {
    TAVRIN_SAMPLED_VECTORS(__m256, _mm256)
    if (i == n)
        return;
    // The last output of an odd count, with the same roundings in the lower half.
    const float* at = centre + i * kFloats;
    __m128 sum = _mm_mul_ps(_mm_loadu_ps(at), _mm256_castps256_ps128(weights[0]));
    for (int k = 1; k <= Reach; ++k)
        sum = _mm_fmadd_ps(_mm_add_ps(_mm_loadu_ps(at - k * tap), _mm_loadu_ps(at + k * tap)),
                           _mm256_castps256_ps128(weights[k]), sum);
    _mm_storeu_ps(out + i * kFloats, sum);
}

// applySampledReachAvx2() four outputs at a time in 512-bit registers, where the processor has
// them: half the instructions. The outputs left over go to applySampledReachAvx2().
template <int Reach, bool Across>
__attribute__((target("avx512f,avx2,fma"))) void
applySampledReachAvx512(const float* w, const float* centre, ptrdiff_t step, int n, float* out) {
    TAVRIN_SAMPLED_VECTORS(__m512, _mm512)
    if (i < n)
        applySampledReachAvx2<Reach, Across>(w, centre + i * kFloats, step, n - i,
                                             out + i * kFloats);
}
#undef TAVRIN_SAMPLED_VECTORS

bool hasAvx2AndFma() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

bool hasAvx512() {
    static const bool has = hasAvx2AndFma() && __builtin_cpu_supports("avx512f");
    return has;
}
#endif

using SampledKernel = void (*)(const float*, const float*, ptrdiff_t, int, float*);

// The instructions a sampled kernel is compiled for.
enum class Isa { Baseline, Avx2, Avx512 };

template <Isa I, bool Across, int Reach> constexpr SampledKernel sampledKernel() {
#if defined(__x86_64__)
    if constexpr (I == Isa::Avx512)
        return &applySampledReachAvx512<Reach, Across>;
    else if constexpr (I == Isa::Avx2)
        return &applySampledReachAvx2<Reach, Across>;
#endif
    return &applySampledReach<Reach, Across>;
}

template <Isa I, bool Across, int... ReachLess1>
constexpr std::array<SampledKernel, sizeof...(ReachLess1)>
sampledKernels(std::integer_sequence<int, ReachLess1...>) {
    return {sampledKernel<I, Across, ReachLess1 + 1>()...};
}

// The kernel of each reach from 1 to kMaxSampledReach, for this processor.
template <bool Across> const std::array<SampledKernel, kMaxSampledReach>& sampledKernelsHere() {
    static constexpr auto kReaches = std::make_integer_sequence<int, kMaxSampledReach>{};
#if defined(__x86_64__)
    static const auto kernels = hasAvx512()       ? sampledKernels<Isa::Avx512, Across>(kReaches)
                                : hasAvx2AndFma() ? sampledKernels<Isa::Avx2, Across>(kReaches)
                                                  : sampledKernels<Isa::Baseline, Across>(kReaches);
#else
    static const auto kernels = sampledKernels<Isa::Baseline, Across>(kReaches);
#endif
    return kernels;
}

// The columns boxPassDownRun() filters at a time, whose running sums stay in registers.
constexpr int kBoxDownFloats = 64;

// LineFilter::boxPassDown() of at most kBoxDownFloats columns, for the widest vectors the
// processor has: each column's sums round as boxPass() has them, whatever the vectors' width.
TAVRIN_TARGET_CLONES("avx512f", "avx2", "default")
void boxPassDownRun(float* rows, ptrdiff_t pitch, int floats, int r, int length) {
    const int width = 2 * r + 1;
    const float k = 1.0f / float(width);
    float total[kBoxDownFloats] = {};
    for (int i = 0; i < width; ++i)
        for (int x = 0; x < floats; ++x)
            total[x] += rows[i * pitch + x];
    for (int i = 0; i + 1 < length; ++i) {
        float* const row = rows + i * pitch;
        const float* const entering = row + width * pitch;
        for (int x = 0; x < floats; ++x) {
            const float mean = total[x] * k;
            total[x] += entering[x] + row[x] * -1.0f;
            row[x] = mean;
        }
    }
    float* const last = rows + (length - 1) * pitch;
    for (int x = 0; x < floats; ++x)
        last[x] = total[x] * k;
}

// boxPassDownRun() of kBoxDownFloats columns, with their running sums in registers: the compiler
// keeps the sums of a run of any width in memory, each row's sum waiting on the last one's store.
TAVRIN_TARGET_CLONES("avx512f", "avx2", "default")
void boxPassDownWholeRun(float* rows, ptrdiff_t pitch, int r, int length) {
    using Float16 = float __attribute__((vector_size(64)));
    constexpr int kVectors = kBoxDownFloats / 16;
    const int width = 2 * r + 1;
    const float k = 1.0f / float(width);
    Float16 total[kVectors] = {};
    for (int i = 0; i < width; ++i)
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            Float16 entering;
            std::memcpy(&entering, rows + i * pitch + 16 * v, sizeof entering);
            total[v] += entering;
        }
    for (int i = 0; i + 1 < length; ++i) {
        float* const row = rows + i * pitch;
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            Float16 entering, leaving;
            std::memcpy(&entering, row + width * pitch + 16 * v, sizeof entering);
            std::memcpy(&leaving, row + 16 * v, sizeof leaving);
            const Float16 mean = total[v] * k;
            total[v] += entering + leaving * -1.0f;
            std::memcpy(row + 16 * v, &mean, sizeof mean);
        }
    }
    float* const last = rows + (length - 1) * pitch;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        const Float16 mean = total[v] * k;
        std::memcpy(last + 16 * v, &mean, sizeof mean);
    }
}

// A one-dimensional Gaussian filter: `reach` samples on each side of the centre.
class LineFilter {
public:
    explicit LineFilter(float sigma) {
        sigma = std::min(sigma, kMaxDeviation);
        if (!(sigma > 0))
            return;
        if (sigma < kBoxFromDeviation) {
            reach_ = int(std::ceil(3 * sigma));
            float sum = 0;
            for (int k = -reach_; k <= reach_; ++k)
                sum += weights_.emplace_back(std::exp(-float(k * k) / (2 * sigma * sigma)));
            for (float& w : weights_)
                w /= sum;
            return;
        }
        // Three boxes whose combined variance matches sigma^2 (widths w and w + 2, odd).
        const float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
        int lower = int(std::floor(ideal));
        if (lower % 2 == 0)
            --lower;
        const float m =
            (12 * sigma * sigma - 3.0f * float(lower * lower) - 12.0f * float(lower) - 9) /
            (-4.0f * float(lower) - 4);
        const int smallBoxes = std::clamp(int(std::lround(m)), 0, 3);
        for (int i = 0; i < 3; ++i) {
            boxes_[size_t(i)] = ((i < smallBoxes ? lower : lower + 2) - 1) / 2;
            reach_ += boxes_[size_t(i)];
        }
    }

    int reach() const { return reach_; }

    // Whether any part of a line filters to what the whole line gives there. Not so for the box
    // passes: their running sums round differently from another start.
    bool filtersPartsAlike() const { return !weights_.empty() || reach_ == 0; }

    // Filters `line` (n + 2 * reach pixels; `scratch` holds as many) and returns where the n
    // filtered pixels are: in `line` or in `scratch`.
    const PixelF* apply(PixelF* line, int n, PixelF* scratch) const {
        return applyToLines<1>({line}, n, {scratch})[0];
    }

    // apply() to `Lines` lines at once: the box passes run their running sums side by side,
    // which are chains of additions each waiting on the last, so that the processor overlaps
    // them instead of waiting on one.
    template <int Lines>
    std::array<const PixelF*, Lines> applyToLines(std::array<PixelF*, Lines> lines, int n,
                                                  std::array<PixelF*, Lines> scratch) const {
        std::array<const PixelF*, Lines> filtered;
        if (!weights_.empty()) {
            for (size_t j = 0; j < size_t(Lines); ++j)
                filtered[j] = applySampled(lines[j], n, scratch[j]);
            return filtered;
        }
        int length = n + 2 * reach_;
        for (const int r : boxes_) {
            if (r == 0)
                continue;
            length -= 2 * r;
            boxPass<Lines>(lines, r, length, scratch);
            std::swap(lines, scratch);
        }
        std::copy(lines.begin(), lines.end(), filtered.begin());
        return filtered;
    }

    // apply() down the columns: the lines' elements are the rows of `floats` values `pitch`
    // floats apart from `rows` on, n + 2 * reach of them, and the n filtered rows go in order to
    // `emit(i, values)`, where `values` is null for a row that repeats the one before:
    // `repeats(i)` says when row i reads rows that each repeat the one before. A whole number of
    // four floats is read from each row. The box passes overwrite `rows`; `scratch` holds a row.
    template <class Repeats, class Emit>
    void applyDown(float* rows, ptrdiff_t pitch, int floats, int n, float* scratch, Repeats repeats,
                   Emit emit) const {
        if (!weights_.empty()) {
            const SampledKernel kernel = sampledKernelsHere<true>()[size_t(reach_ - 1)];
            for (int i = 0; i < n; ++i) {
                if (i > 0 && repeats(i)) {
                    emit(i, nullptr);
                    continue;
                }
                kernel(weights_.data() + reach_, rows + (i + reach_) * pitch, pitch,
                       (floats + 3) / 4, scratch);
                emit(i, static_cast<const float*>(scratch));
            }
            return;
        }
        int length = n + 2 * reach_;
        for (const int r : boxes_) {
            if (r == 0)
                continue;
            length -= 2 * r;
            boxPassDown(rows, pitch, floats, r, length);
        }
        for (int i = 0; i < n; ++i)
            emit(i, static_cast<const float*>(rows + i * pitch));
    }

private:
    // One box pass of reach r: `out[j]` gets the `length` means of 2r + 1 pixels of `line[j]`.
    template <int Lines>
    static void boxPass(const std::array<PixelF*, Lines>& line, int r, int length,
                        const std::array<PixelF*, Lines>& out) {
        if (length <= 0)
            return;
        const int width = 2 * r + 1;
        const float k = 1.0f / float(width);
        std::array<Float4, Lines> sum{};
        for (size_t j = 0; j < size_t(Lines); ++j)
            for (int i = 0; i < width; ++i)
                sum[j] += load(line[j] + i);
        for (int i = 0;; ++i) {
            for (size_t j = 0; j < size_t(Lines); ++j)
                store(out[j] + i, sum[j] * k);
            if (i + 1 == length)
                break;
            for (size_t j = 0; j < size_t(Lines); ++j)
                sum[j] += load(line[j] + i + width) + load(line[j] + i) * -1.0f;
        }
    }

    // One box pass of reach r down `floats` columns of rows `pitch` floats apart from `rows`
    // on, in place: row i gets the mean of rows i to i + 2r, `length` of them, with the
    // roundings of boxPass() in each column.
    static void boxPassDown(float* rows, ptrdiff_t pitch, int floats, int r, int length) {
        if (length <= 0)
            return;
        int x = 0;
        for (; x + kBoxDownFloats <= floats; x += kBoxDownFloats)
            boxPassDownWholeRun(rows + x, pitch, r, length);
        if (x < floats)
            boxPassDownRun(rows + x, pitch, floats - x, r, length);
    }

    // The sampled kernel, four channels at a time, folding the symmetric taps, into `scratch`.
    const PixelF* applySampled(const PixelF* line, int n, PixelF* scratch) const {
        sampledKernelsHere<false>()[size_t(reach_ - 1)](weights_.data() + reach_, &line[reach_].r,
                                                        0, n, &scratch->r);
        return scratch;
    }

    int reach_ = 0;
    std::vector<float> weights_;
    std::array<int, 3> boxes_{};
};

// Memory for the blurs' intermediate pixels, kept by each thread from call to call and shared by
// every blur that thread runs. A blur's first frame is its dearest: tens of megabytes of fresh
// memory fetched from the system page by page, for each new effect (an object entering with a
// blur and a shadow makes two). Shared, that memory is fetched once; and it is not filled with
// zeros first, since every pixel is written before it is read.
class Scratch {
public:
    // At least `count` values of `T`, contents undefined; valid until the next call on this
    // slot. Grows with room to spare: a blur whose deviation or input changes from frame to
    // frame asks for a little more now and then.
    template <class T> T* get(size_t count) {
        const size_t bytes = count * sizeof(T);
        if (bytes > memory_.capacity())
            memory_ = PixelBuffer(bytes + bytes / 4);
        return static_cast<T*>(memory_.data());
    }

private:
    PixelBuffer memory_;
};

// What the blurs hold scratch memory for: the resampled lines of a blur along an angle and the
// half-size pictures of a halved one (on the thread that renders the effect), and the lines a
// band filters and a strip's intermediate (on every thread that takes a band).
enum class ScratchUse { Intermediate, Lines, Filtered, HalfInput, HalfOutput, Count };

template <class T = PixelF> T* threadScratch(ScratchUse use, size_t count) {
    thread_local std::array<Scratch, size_t(ScratchUse::Count)> scratch;
    return scratch[size_t(use)].get<T>(count);
}

// Index `i` reflected into [lo, hi) with the edge pixel repeated (..., 1, 0 | 0, 1, ...).
int32_t mirrored(int32_t i, int32_t lo, int32_t hi) {
    const int64_t n = int64_t(hi) - lo;
    int64_t m = (int64_t(i) - lo) % (2 * n);
    if (m < 0)
        m += 2 * n;
    return int32_t(lo + (m < n ? m : 2 * n - 1 - m));
}

// Where the blur reads pixel `i` of an axis: itself, or its mirror image inside the input.
struct AxisSource {
    bool hard = false;
    int32_t lo = 0, hi = 0;
    int32_t operator()(int32_t i) const {
        return hard && (i < lo || i >= hi) ? mirrored(i, lo, hi) : i;
    }
};

// What a filtered line element weighs against a pixel that is only copied, when the pool's
// helpers are asked to share a filter pass: the pictures of shapes and texts (a few hundred
// pixels a side) are filtered in bands on every core as well, where by their pixels alone they
// would be blurred on one thread after another.
constexpr int kFilteredWeight = 4;

// The lines a band filters at once: two groups of four, side by side.
constexpr int kGroupLines = 4;
constexpr int kBlockLines = 2 * kGroupLines;

// Four packed pixels to four line elements in PixelF's order, each channel byte / 255 exactly as
// unpackPixel() has it.
void unpackFour(const uint32_t* src, PixelF* out) {
#if defined(__SSE2__)
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
    const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                              _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
    for (int p = 0; p < 4; ++p) {
        const __m128 bgra = _mm_mul_ps(_mm_cvtepi32_ps(words[p]), _mm_set1_ps(1.0f / 255.0f));
        _mm_storeu_ps(&out[p].r, _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(3, 0, 1, 2)));
    }
#else
    for (int p = 0; p < 4; ++p)
        out[p] = unpackPixel(src[p]);
#endif
}

// packPixel() of four pixels into four packed pixels.
void packFour(const std::array<Float4, 4>& pixels, uint32_t* dst) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128i bgra[4];
    for (size_t p = 0; p < 4; ++p) {
        const __m128 v = __m128(pixels[p]);
        // max() before min(): a channel that is not a number becomes 0, as in packPixel().
        const __m128 alpha = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, 0xff), zero), one);
        const __m128 held = _mm_min_ps(_mm_max_ps(v, zero), alpha);
        const __m128i whole =
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(held, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        bgra[p] = _mm_shuffle_epi32(whole, _MM_SHUFFLE(3, 0, 1, 2));
    }
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(dst),
        _mm_packus_epi16(_mm_packs_epi32(bgra[0], bgra[1]), _mm_packs_epi32(bgra[2], bgra[3])));
#else
    for (size_t p = 0; p < 4; ++p)
        dst[p] = packPixel({pixels[p][0], pixels[p][1], pixels[p][2], pixels[p][3]});
#endif
}

#if defined(__x86_64__)
// unpackFour() of the pixels from `src` on, four to a 512-bit register, while four of the `n` are
// left: the same conversions in a quarter of the instructions. Returns how many it unpacked.
// (GCC takes the conversions' unused pass-through values for uninitialised ones.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
__attribute__((target("avx512f"))) int unpackFoursAvx512(const uint32_t* src, int n, PixelF* out) {
    const __m512 scale = _mm512_set1_ps(1.0f / 255.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m512i bytes =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const __m512 bgra = _mm512_mul_ps(_mm512_cvtepi32_ps(bytes), scale);
        _mm512_storeu_ps(&out[i].r, _mm512_permute_ps(bgra, _MM_SHUFFLE(3, 0, 1, 2)));
    }
    return i;
}

// packFour() of the four pixels in `v`. The product and the sum round each, as in packFour(),
// never fused into one multiply-add.
__attribute__((target("avx512f"))) inline void packFourAvx512(__m512 v, uint32_t* dst) {
    const __m512 zero = _mm512_setzero_ps();
    constexpr int kRounding = _MM_FROUND_CUR_DIRECTION;
    // max() before min(): a channel that is not a number becomes 0, as in packPixel().
    const __m512 alpha =
        _mm512_min_ps(_mm512_max_ps(_mm512_permute_ps(v, 0xff), zero), _mm512_set1_ps(1.0f));
    const __m512 held = _mm512_min_ps(_mm512_max_ps(v, zero), alpha);
    const __m512 scaled =
        _mm512_add_round_ps(_mm512_mul_round_ps(held, _mm512_set1_ps(255.0f), kRounding),
                            _mm512_set1_ps(0.5f), kRounding);
    const __m512i bgra =
        _mm512_shuffle_epi32(_mm512_cvttps_epi32(scaled), _MM_PERM_ENUM(_MM_SHUFFLE(3, 0, 1, 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm512_cvtepi32_epi8(bgra));
}

// packFour() of the pixels of `values` (four floats each), four to a 512-bit register, while
// four of the `n` are left. Returns how many it packed.
__attribute__((target("avx512f"))) int packFoursAvx512(const float* values, int n, uint32_t* dst) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        packFourAvx512(_mm512_loadu_ps(values + 4 * i), dst + i);
    return i;
}

// packFoursAvx512() of `color` times each of the `alphas`.
__attribute__((target("avx512f"))) int packColouredAvx512(const float* alphas, int n,
                                                          const PixelF& color, uint32_t* dst) {
    const __m512 c = _mm512_broadcast_f32x4(_mm_loadu_ps(&color.r));
    // Alpha k of four in each lane of the four pixels' channels.
    const __m512i spread = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m512 a =
            _mm512_permutexvar_ps(spread, _mm512_castps128_ps512(_mm_loadu_ps(alphas + i)));
        packFourAvx512(_mm512_mul_ps(c, a), dst + i);
    }
    return i;
}

// The 4 x 4 floats of a 512-bit register transposed: lane 4i + j from lane 4j + i.
__attribute__((target("avx512f"))) inline __m512 transposeAvx512(__m512 v) {
    return _mm512_permutexvar_ps(
        _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0), v);
}

// AlphaOnly::read() of four whole rows from x on, four pixels at a time while four of the `n`
// are left, with the same conversions. Returns how many pixels it read.
__attribute__((target("avx512f"))) int readAlphasAvx512(const std::array<const uint32_t*, 4>& rows,
                                                        int32_t x, int n, PixelF* line) {
    const __m512 scale = _mm512_set1_ps(1.0f / 255.0f);
    auto at = [&](size_t k, int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x + i));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // A row's four pixels in each lane.
        const __m512i pixels = _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(at(0, i)), at(1, i), 1),
                               at(2, i), 2),
            at(3, i), 3);
        const __m512 alphas =
            _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(pixels, 24)), scale);
        _mm512_storeu_ps(&line[i].r, transposeAvx512(alphas)); // a pixel's four rows in each
    }
    return i;
}

// AlphaOnly::keep() of all four rows, four columns at a time while four of the `n` are left.
// Returns how many columns it kept.
__attribute__((target("avx512f"))) int keepAlphasAvx512(float* at, ptrdiff_t pitch,
                                                        const PixelF* filtered, int n) {
    int c = 0;
    for (; c + 4 <= n; c += 4) {
        const __m512 rows = transposeAvx512(_mm512_loadu_ps(&filtered[c].r));
        _mm_storeu_ps(at + c, _mm512_castps512_ps128(rows));
        _mm_storeu_ps(at + pitch + c, _mm512_extractf32x4_ps(rows, 1));
        _mm_storeu_ps(at + 2 * pitch + c, _mm512_extractf32x4_ps(rows, 2));
        _mm_storeu_ps(at + 3 * pitch + c, _mm512_extractf32x4_ps(rows, 3));
    }
    return c;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Four vectors of four values each, transposed in place.
void transpose(std::array<Float4, 4>& v) {
#if defined(__SSE2__)
    __m128 a = __m128(v[0]), b = __m128(v[1]), c = __m128(v[2]), d = __m128(v[3]);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    v = {Float4(a), Float4(b), Float4(c), Float4(d)};
#else
    const std::array<Float4, 4> t = v;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            v[i][j] = t[j][i];
#endif
}

// How a separable blur reads and writes its pixels. The rows pass filters lines whose elements
// are four floats: each pixel's four channels, or, when only the alpha counts (shadows), the
// alphas of four neighbouring rows, so that one line does the work of four. Between the passes
// the rows' results are kept row after row as `Stored` values (a pixel, or an alpha), which the
// columns pass filters down, a row of results at a time. `units` says how many of the rows a
// line stands for are there.
struct AllChannels {
    static constexpr int kUnits = 1;
    // Whether the kept values are line elements as they are, which a filter can write in place.
    static constexpr bool kKeepsElements = true;
    static constexpr ReadChannels kRead = ReadChannels::All;
    using Stored = PixelF;

    // Line elements of the pixels from x on of `rows`.
    static void read(const std::array<const uint32_t*, kUnits>& rows, int32_t x, int n,
                     PixelF* line) {
        int i = 0;
#if defined(__x86_64__)
        if (n >= 4 && hasAvx512())
            i = unpackFoursAvx512(rows[0] + x, n, line);
#endif
        for (; i + 4 <= n; i += 4)
            unpackFour(rows[0] + x + i, line + i);
        for (; i < n; ++i)
            line[i] = unpackPixel(rows[0][x + i]);
    }
    // The `n` elements of a filtered line into the kept row at `at`.
    static void keep(Stored* at, ptrdiff_t, const PixelF* filtered, int n, int) {
        if (filtered != at)
            std::copy_n(filtered, n, at);
    }
    // A row of `n` filtered values (pixels) into the pixels from `dst` on.
    void write(const float* values, int n, uint32_t* dst) const {
        int x = 0;
#if defined(__x86_64__)
        if (n >= 4 && hasAvx512())
            x = packFoursAvx512(values, n, dst);
#endif
        for (; x + 4 <= n; x += 4)
            packFour({loadFloats(values + 4 * x), loadFloats(values + 4 * x + 4),
                      loadFloats(values + 4 * x + 8), loadFloats(values + 4 * x + 12)},
                     dst + x);
        for (; x < n; ++x) {
            const Float4 v = loadFloats(values + 4 * x);
            dst[x] = packPixel({v[0], v[1], v[2], v[3]});
        }
    }
};

// The shadow's blur: the alpha only, coloured as it is written out (colouring and blurring are
// both linear).
struct AlphaOnly {
    static constexpr int kUnits = 4;
    static constexpr bool kKeepsElements = false;
    static constexpr ReadChannels kRead = ReadChannels::Alpha;
    using Stored = float;

    static void read(const std::array<const uint32_t*, kUnits>& rows, int32_t x, int n,
                     PixelF* line) {
        int i = 0;
#if defined(__x86_64__)
        if (n >= 4 && rows[3] && hasAvx512())
            i = readAlphasAvx512(rows, x, n, line);
#endif
        for (; i < n; i += 4) {
            const int count = std::min(4, n - i);
            std::array<Float4, 4> alphas{}; // a row's four pixels in each
            for (size_t k = 0; k < size_t(kUnits); ++k)
                for (int p = 0; rows[k] && p < count; ++p)
                    alphas[k][p] = float(rows[k][x + i + p] >> 24) * (1.0f / 255.0f);
            transpose(alphas); // a pixel's four rows in each
            for (int p = 0; p < count; ++p)
                store(line + i + p, alphas[size_t(p)]);
        }
    }
    // The `n` elements of a filtered line into the `units` kept rows from `at` on, `pitch`
    // apart, four columns at a time: those beyond n are zero, which the columns pass reads.
    static void keep(Stored* at, ptrdiff_t pitch, const PixelF* filtered, int n, int units) {
        int c = 0;
#if defined(__x86_64__)
        if (n >= 4 && units == kUnits && hasAvx512())
            c = keepAlphasAvx512(at, pitch, filtered, n);
#endif
        for (; c < n; c += 4) {
            std::array<Float4, 4> columns{}; // a column's four rows in each
            for (int p = 0; p < std::min(4, n - c); ++p)
                columns[size_t(p)] = load(filtered + c + p);
            transpose(columns); // a row's four columns in each
            for (int k = 0; k < units; ++k)
                storeFloats(at + k * pitch + c, columns[size_t(k)]);
        }
    }
    void write(const float* alphas, int n, uint32_t* dst) const {
        const Float4 c = load(&color);
        int x = 0;
#if defined(__x86_64__)
        if (n >= 4 && hasAvx512())
            x = packColouredAvx512(alphas, n, color, dst);
#endif
        for (; x + 4 <= n; x += 4)
            packFour({c * alphas[x], c * alphas[x + 1], c * alphas[x + 2], c * alphas[x + 3]},
                     dst + x);
        for (; x < n; ++x)
            dst[x] = packPixel(color * alphas[x]);
    }
    PixelF color;
};

// Where the line of `n` elements from axis position `from` reads: the elements [inside, end)
// read the input's positions [lo, hi) straight; the others lie beyond it, transparent or, in
// hard mode, mirrored back into `source`'s range.
struct LineSpan {
    int inside, end;
    LineSpan(int32_t from, int n, int32_t lo, int32_t hi)
        : inside(std::clamp(int(int64_t(lo) - from), 0, n)),
          end(std::clamp(int(int64_t(hi) - from), inside, n)) {}
};

// Fills the elements of `line` outside `span`: zero, or in hard mode one element at a time
// from `element(position)` of the mirrored position.
template <class Element>
void fillOutside(const LineSpan& span, int n, int32_t from, const AxisSource& source, PixelF* line,
                 Element element) {
    auto fill = [&](int i) { line[i] = source.hard ? element(source(from + i)) : PixelF{}; };
    for (int i = 0; i < span.inside; ++i)
        fill(i);
    for (int i = span.end; i < n; ++i)
        fill(i);
}

// Whether each of `lines` lines from input row `r` on reads the rows of the line before it, all
// inside the band [first, last): its filter's output is then that line's, which lets a picture's
// runs of equal rows (a shape's fill, an opaque picture's alpha under its shadow) be filtered once.
// The lines read `width` pixels of their rows from `x` on.
template <class Channels>
bool repeatsRows(const ImageTile& in, int r, int lines, int first, int last, int32_t x, int width) {
    const int kRows = lines * Channels::kUnits;
    if (r - Channels::kUnits < first || r + kRows > last)
        return false;
    for (int k = 0; k < kRows; ++k)
        if (!sameRow(in.row(in.region.top + r + k) + x,
                     in.row(in.region.top + r + k - Channels::kUnits) + x, width, Channels::kRead))
            return false;
    return true;
}

// Asks the caches for the `bytes` from `p` on: a strip's rows pass reads a few hundred bytes of
// each input row, rows far apart in memory, which the processor does not fetch ahead by itself.
void prefetch(const void* p, size_t bytes) {
    constexpr size_t kCacheLine = 64;
    for (size_t at = 0; at < bytes; at += kCacheLine)
        __builtin_prefetch(static_cast<const char*>(p) + at);
}

// The group of lines that are all `line`.
std::array<const PixelF*, kGroupLines> repeated(const PixelF* line) {
    return {line, line, line, line};
}

// Whether rows of `floats` values `pitch` apart each repeat the row before, compared lazily, each
// row at most once, for queries of rising row numbers: the rows of a shape's fill, or of an
// opaque picture's alpha under its shadow, filter down to the same output row.
class RowRepeats {
public:
    RowRepeats(const float* rows, ptrdiff_t pitch, int floats)
        : rows_(rows), pitch_(pitch), bytes_(size_t(floats) * sizeof(float)) {}

    // Whether each of the rows (first, last] repeats the row before.
    bool through(int first, int last) {
        if (lastChange_ > first)
            return false;
        for (; known_ < last; ++known_)
            if (std::memcmp(rows_ + (known_ + 1) * pitch_, rows_ + known_ * pitch_, bytes_) != 0) {
                lastChange_ = ++known_;
                return false;
            }
        return true;
    }

private:
    const float* const rows_;
    const ptrdiff_t pitch_;
    const size_t bytes_;
    // Every row up to `known_` has been compared with the one before; the last that differs
    // from it is `lastChange_`.
    int known_ = 0, lastChange_ = 0;
};

// The output columns a thread blurs at a time, both passes, so that the rows' results between
// the passes stay in its caches: the whole picture's are tens of megabytes, written out to
// memory and read back. Not much narrower: each strip's rows read the filter's reach beyond its
// columns again. A whole number of groups of columns.
template <class Channels> int stripColumns(int rowsIn) {
    constexpr size_t kStripBytes = 1536 * 1024;
    constexpr int kGroupColumns = kGroupLines * Channels::kUnits;
    const size_t column = sizeof(typename Channels::Stored) * size_t(std::max(rowsIn, 1));
    return std::max(1, int(kStripBytes / column) / kGroupColumns) * kGroupColumns;
}

// The separable blur of `in` into `out`. `in` holds what the input has of out.region grown by
// the filters' reaches (cut to `bounds` in hard mode, where reads beyond `bounds` are mirrored
// back); every pixel beyond it is transparent. Every input row is filtered to the output's
// columns and kept; then the kept rows are filtered down, each output row from the kept rows
// around it, and written into the output rows.
template <class Channels> class SeparableBlur {
public:
    SeparableBlur(const ImageTile& in, ImageTile& out, const LineFilter& fx, const LineFilter& fy,
                  bool hard, const RectL& bounds, const Channels& channels)
        : in_(in), outRegion_(out.region), outBits_(reinterpret_cast<uint32_t*>(out.pixels.bits())),
          outStride_(out.pixels.bytesPerLine() / 4), fx_(fx),
          fy_(fy), srcX_{hard, bounds.left, bounds.right}, srcY_{hard, bounds.top, bounds.bottom},
          channels_(channels), rowsIn_(int(in.region.height())), outW_(int(out.region.width())),
          outH_(int(out.region.height())), lineY_(outH_ + 2 * fy.reach()),
          fromY_(out.region.top - fy.reach()),
          spanY_(fromY_, lineY_, in.region.top, in.region.bottom),
          slotTop_(std::min(in.region.top, fromY_)),
          slots_(size_t(std::max<int64_t>(in.region.bottom, fromY_ + lineY_) - slotTop_)) {}

    // Filters whose parts filter alike blur a strip of columns at a time on each thread, both
    // passes; the others each pass over the whole picture, rows over whole rows.
    void run() const {
        if (fx_.filtersPartsAlike())
            runInStrips();
        else
            runWhole();
    }

private:
    using Stored = typename Channels::Stored;
    static constexpr int kUnits = Channels::kUnits;

    // Consecutive columns or rows: [first, last).
    struct Range {
        int first, last;
        int size() const { return last - first; }
    };

    // The kept rows of `columns` columns: a whole number of four values, which the columns pass
    // reads at a time.
    static size_t pitchOf(int columns) { return size_t(columns + 3) / 4 * 4; }

    // Memory for `slots_` kept rows `pitch` apart, and the values the columns pass reads past
    // the end of the last.
    static Stored* keptMemory(size_t pitch, size_t slots) {
        return threadScratch<Stored>(ScratchUse::Intermediate, pitch * slots + 4);
    }

    void runInStrips() const {
        const int strip = stripColumns<Channels>(int(slots_));
        parallelRows(outW_, (rowsIn_ + lineY_) * kFilteredWeight, [&](int first, int last) {
            const size_t pitch = pitchOf(std::min(strip, last - first));
            Stored* const kept = keptMemory(pitch, slots_);
            for (int c = first; c < last; c += strip) {
                const Range columnRange{c, std::min(c + strip, last)};
                filterRows(columnRange, {0, rowsIn_}, kept, pitch);
                fillBeyondInput(kept, pitch, columnRange.size());
                filterColumns(columnRange, kept, pitch);
            }
        });
    }

    void runWhole() const {
        const size_t pitch = pitchOf(outW_);
        Stored* const kept = keptMemory(pitch, slots_);
        parallelRows(rowsIn_, (outW_ + 2 * fx_.reach()) * kFilteredWeight,
                     [&](int first, int last) {
                         filterRows({0, outW_}, {first, last}, kept, pitch);
                     });
        fillBeyondInput(kept, pitch, outW_);
        parallelRows(outW_, lineY_ * kFilteredWeight, [&](int first, int last) {
            filterColumns({first, last}, kept + first, pitch);
        });
    }

    // The kept row of absolute row `y` in `kept`, rows `pitch` apart.
    Stored* keptRow(Stored* kept, size_t pitch, int32_t y) const {
        return kept + size_t(y - slotTop_) * pitch;
    }

    // The input rows `rows` filtered to the output columns `range`, kept row after row in `kept`
    // (from the range's first column on), a block of rows at a time.
    void filterRows(Range range, Range rows, Stored* kept, size_t pitch) const {
        const int n = range.size();
        const int lineX = n + 2 * fx_.reach();
        const int32_t fromX = outRegion_.left + range.first - fx_.reach();
        const LineSpan spanX(fromX, lineX, in_.region.left, in_.region.right);
        // The pixels of its row a line reads: those of its span, or the whole row when elements
        // beyond the span are mirrored back into it.
        const bool mirrors = srcX_.hard && (spanX.inside > 0 || spanX.end < lineX);
        const int32_t readX = mirrors ? 0 : fromX + spanX.inside - in_.region.left;
        const int readWidth = mirrors ? int(in_.region.width()) : spanX.end - spanX.inside;
        auto repeats = [&](int r, int lines) {
            return repeatsRows<Channels>(in_, r, lines, rows.first, rows.last, readX, readWidth);
        };
        // Where the kept row of input row `r` is, and whether a filter can write it there.
        auto keptAt = [&](int r) { return keptRow(kept, pitch, in_.region.top + r); };
        const bool direct = Channels::kKeepsElements && fx_.filtersPartsAlike();
        PixelF* const lines = threadScratch(ScratchUse::Lines, size_t(lineX) * kBlockLines);
        PixelF* const scratch = threadScratch(ScratchUse::Filtered, size_t(lineX) * kBlockLines);
        constexpr int kBlockRows = kBlockLines * kUnits;
        // The filtered line before the group at hand, and which of the block's two halves of
        // `lines` and `scratch` holds it.
        const PixelF* previous = nullptr;
        int previousHalf = 0;
        for (int r0 = rows.first; r0 < rows.last; r0 += kBlockRows) {
            for (int r = r0 + kBlockRows; r < std::min(r0 + 2 * kBlockRows, rows.last); ++r)
                prefetch(in_.row(in_.region.top + r) + readX, size_t(readWidth) * 4);
            std::array<const PixelF*, kBlockLines> filtered;
            for (int g = 0; g < kBlockLines; g += kGroupLines) {
                const int groupRow = r0 + g * kUnits;
                if (previous && repeats(groupRow, kGroupLines)) {
                    std::fill_n(filtered.begin() + g, kGroupLines, previous);
                    continue;
                }
                // A group builds in the half the line before does not lie in: the group before
                // it in the block lies there, or points there.
                const int half = 1 - previousHalf;
                // A group whose lines repeat its first (a strip's first rows in a run) filters
                // that one.
                const bool alike = repeats(groupRow + kUnits, kGroupLines - 1);
                std::array<PixelF*, kGroupLines> group, spare;
                for (int j = 0; j < (alike ? 1 : kGroupLines); ++j) {
                    const int r = groupRow + j * kUnits;
                    const size_t at = size_t(half * kGroupLines + j) * size_t(lineX);
                    group[size_t(j)] = lines + at;
                    spare[size_t(j)] = direct && r < rows.last
                                           ? reinterpret_cast<PixelF*>(keptAt(r))
                                           : scratch + at;
                    readRows(r, rows.last, fromX, spanX, lineX, group[size_t(j)]);
                }
                const auto done = alike ? repeated(fx_.apply(group[0], n, spare[0]))
                                        : fx_.applyToLines<kGroupLines>(group, n, spare);
                std::copy(done.begin(), done.end(), filtered.begin() + g);
                previous = done.back();
                previousHalf = half;
            }
            for (int j = 0; j < kBlockLines; ++j) {
                const int r = r0 + j * kUnits;
                if (r < rows.last)
                    Channels::keep(keptAt(r), ptrdiff_t(pitch), filtered[size_t(j)], n,
                                   std::min(kUnits, rows.last - r));
            }
        }
    }

    // The line of the input rows from `r` on (those before `last`), `lineX` elements from
    // `fromX`.
    void readRows(int r, int last, int32_t fromX, const LineSpan& spanX, int lineX,
                  PixelF* line) const {
        std::array<const uint32_t*, kUnits> rows;
        for (int k = 0; k < kUnits; ++k)
            rows[size_t(k)] = r + k < last ? in_.row(in_.region.top + r + k) : nullptr;
        if (!rows[0]) {
            std::fill_n(line, lineX, PixelF{});
            return;
        }
        Channels::read(rows, fromX + spanX.inside - in_.region.left, spanX.end - spanX.inside,
                       line + spanX.inside);
        fillOutside(spanX, lineX, fromX, srcX_, line, [&](int32_t x) {
            PixelF element;
            if (x >= in_.region.left && x < in_.region.right)
                Channels::read(rows, x - in_.region.left, 1, &element);
            return element;
        });
    }

    // The kept rows of the columns pass's line elements beyond the input, `columns` columns
    // of each: transparent, or in hard mode the kept row of the mirrored row.
    void fillBeyondInput(Stored* kept, size_t pitch, int columns) const {
        const size_t count = pitchOf(columns);
        auto fill = [&](int i) {
            Stored* const row = keptRow(kept, pitch, fromY_ + i);
            const int32_t y = srcY_(fromY_ + i);
            if (srcY_.hard && y >= in_.region.top && y < in_.region.bottom)
                std::copy_n(keptRow(kept, pitch, y), count, row);
            else
                std::fill_n(row, count, Stored{});
        };
        for (int i = 0; i < spanY_.inside; ++i)
            fill(i);
        for (int i = spanY_.end; i < lineY_; ++i)
            fill(i);
    }

    // The kept rows of the output columns `range` (from `kept` on, rows `pitch` apart) filtered
    // down and written into the output rows, a run of columns at a time: the box passes go over
    // their rows three times, which stay in the caches when they are this narrow.
    void filterColumns(Range range, Stored* kept, size_t pitch) const {
        constexpr int kRunColumns = 1024 / int(sizeof(Stored));
        for (int c = range.first; c < range.last; c += kRunColumns)
            filterColumnRun({c, std::min(c + kRunColumns, range.last)}, kept + (c - range.first),
                            pitch);
    }

    // filterColumns() of one run.
    void filterColumnRun(Range range, Stored* kept, size_t pitch) const {
        const int n = range.size();
        constexpr int kFloatsPerValue = int(sizeof(Stored) / sizeof(float));
        const int floats = n * kFloatsPerValue;
        const ptrdiff_t floatPitch = ptrdiff_t(pitch) * kFloatsPerValue;
        float* const top = reinterpret_cast<float*>(keptRow(kept, pitch, fromY_));
        float* const values = &threadScratch(ScratchUse::Filtered, pitchOf(floats) / 4)->r;
        RowRepeats rowRepeats(top, floatPitch, floats);
        const int span = 2 * fy_.reach();
        uint32_t* const outBits = outBits_ + range.first;
        fy_.applyDown(
            top, floatPitch, floats, outH_, values,
            [&](int i) { return rowRepeats.through(i - 1, i + span); },
            [&](int i, const float* row) {
                uint32_t* const dst = outBits + i * outStride_;
                if (row)
                    channels_.write(row, n, dst);
                else
                    std::copy_n(dst - outStride_, n, dst);
            });
    }

    const ImageTile& in_;
    const RectL& outRegion_;
    uint32_t* const outBits_;
    const ptrdiff_t outStride_;
    const LineFilter &fx_, &fy_;
    const AxisSource srcX_, srcY_;
    const Channels& channels_;
    const int rowsIn_, outW_, outH_;
    // The columns pass's lines: `lineY_` elements from row `fromY_`.
    const int lineY_;
    const int32_t fromY_;
    const LineSpan spanY_;
    // `slots_` rows are kept, from row `slotTop_` on: the input's rows and the elements of the
    // columns pass's lines beyond them.
    const int32_t slotTop_;
    const size_t slots_;
};

// SeparableBlur of `in` into `out`.
template <class Channels = AllChannels>
void blurSeparable(const ImageTile& in, ImageTile& out, const LineFilter& fx, const LineFilter& fy,
                   bool hard, const RectL& bounds, const Channels& channels = {}) {
    SeparableBlur<Channels>(in, out, fx, fy, hard, bounds, channels).run();
}

// From this deviation on, a soft-bordered blur runs on the picture halved in both directions:
// a quarter of the pixels to filter, and the Gaussian loses nothing a grid of half the
// resolution cannot hold (at the half grid's highest frequency it is below 1e-8).
constexpr float kHalvedFromDeviation = kBoxFromDeviation;
// The variance, in full pixels squared, that halving (the mean of 2 x 2 pixels, 1/4) and
// doubling (mixing the two half pixels around each full one 3/4 to 1/4, 3/4) add to the blur.
constexpr float kHalvingVariance = 1;

// The deviation on the half grid that, with the halving and the doubling, makes `sigma`.
float halvedDeviation(float sigma) {
    return std::sqrt(std::max(sigma * sigma - kHalvingVariance, 0.0f)) / 2;
}

// blurSeparable() of a soft-bordered blur on the half grid: `half` is the filter of
// halvedDeviation(). Reads the input halvedReach() full pixels around `out`.
template <class Channels = AllChannels>
void blurHalved(const ImageTile& in, ImageTile& out, const LineFilter& half,
                const Channels& channels = {}) {
    const RectL outHalf = halvedRegion(out.region);
    const int reach = half.reach();
    const RectL inHalf{outHalf.left - reach, outHalf.top - reach, outHalf.right + reach,
                       outHalf.bottom + reach};
    auto tile = [](ScratchUse use, const RectL& r) {
        const int w = int(r.width()), h = int(r.height());
        auto* bits = threadScratch<uint32_t>(use, size_t(w) * size_t(h));
        return ImageTile{QImage(reinterpret_cast<uchar*>(bits), w, h, qsizetype(w) * 4,
                                QImage::Format_ARGB32_Premultiplied),
                         r};
    };
    ImageTile halfIn = tile(ScratchUse::HalfInput, inHalf);
    ImageTile halfOut = tile(ScratchUse::HalfOutput, outHalf);
    halve(in, halfIn, Channels::kRead);
    blurSeparable(halfIn, halfOut, half, half, false, inHalf, channels);
    doubleUp(halfOut, out);
}

// The full pixels around its output a halved blur with the half-grid filter `half` reads.
int halvedReach(const LineFilter& half) {
    return 2 * half.reach() + 2;
}

// A point reflected into [lo, hi) as a continuous coordinate (mirror without repeat of
// the edge sample's centre).
float mirroredCoordinate(float v, float lo, float hi) {
    const float n = hi - lo;
    float m = std::fmod(v - lo, 2 * n);
    if (m < 0)
        m += 2 * n;
    return lo + (m < n ? m : 2 * n - m);
}

// The blur of `in` along the unit direction (dx, dy) for angles that are not a multiple of
// 90 degrees, at a cost that does not grow with the deviation: the image is resampled onto
// lines of that direction (one per whole step across the major axis), each line is filtered
// like a row, and every output pixel is read back from the two lines around it.
void blurAlong(const ImageTile& in, ImageTile& out, float sigma, float dx, float dy, bool hard,
               const RectL& bounds) {
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const float slope = horizontal ? dy / dx : dx / dy; // minor per major step
    const LineFilter filter(sigma * std::abs(horizontal ? dx : dy));
    const int reach = filter.reach();
    const RectL& o = out.region;
    const int32_t u0 = horizontal ? o.left : o.top, u1 = horizontal ? o.right : o.bottom;
    const int32_t v0 = horizontal ? o.top : o.left, v1 = horizontal ? o.bottom : o.right;
    const int n = int(u1 - u0);
    const float span = slope * float(n);
    // Line c passes through minor coordinate c + 0.5 at the first major centre u0 + 0.5.
    const int32_t c0 = v0 - int32_t(std::ceil(std::max(0.0f, span))) - 2;
    const int32_t c1 = v1 - int32_t(std::floor(std::min(0.0f, span))) + 2;
    const int rows = int(c1 - c0);
    PixelF* const lines = threadScratch(ScratchUse::Intermediate, size_t(rows) * size_t(n));
    const RectF b = bounds.toRectF();
    const TileReader src(in);
    auto sample = [&](float u, float v) {
        float x = horizontal ? u : v, y = horizontal ? v : u;
        if (hard) {
            x = mirroredCoordinate(x, b.left, b.right);
            y = mirroredCoordinate(y, b.top, b.bottom);
        }
        return src.bilinear(x, y);
    };
    const int length = n + 2 * reach;
    parallelRows(rows, length * kFilteredWeight, [&](int first, int last) {
        PixelF* const line = threadScratch(ScratchUse::Lines, size_t(length));
        PixelF* const scratch = threadScratch(ScratchUse::Filtered, size_t(length));
        for (int r = first; r < last; ++r) {
            const float c = float(c0 + r) + 0.5f;
            for (int i = 0; i < length; ++i) {
                const float u = float(u0 - reach + i) + 0.5f;
                line[i] = sample(u, c + slope * (u - float(u0) - 0.5f));
            }
            const PixelF* filtered = filter.apply(line, n, scratch);
            std::copy_n(filtered, n, lines + ptrdiff_t(r) * n);
        }
    });
    generatePixels(out, [&](int32_t x, int32_t y) {
        const int32_t u = horizontal ? x : y, v = horizontal ? y : x;
        const float at = float(v - c0) - slope * float(u - u0);
        const int r = std::clamp(int(std::floor(at)), 0, rows - 2);
        const size_t column = size_t(u - u0);
        return mix(lines[size_t(r) * size_t(n) + column], lines[size_t(r + 1) * size_t(n) + column],
                   std::clamp(at - float(r), 0.0f, 1.0f));
    });
}

// Shared by the blurs: the reach of the filter in x and y, the border handling, and the
// region mapping that follows from them.
class BlurKernelBase : public EffectKernel {
public:
    RectL outputBounds(std::span<const RectL> in) const override {
        bounds_ = in[0];
        return hard_ ? in[0] : grown(in[0]);
    }
    void mapOutputToInputs(const RectL& out, std::span<RectL> in) const override {
        in[0] = hard_ ? grown(out).intersected(bounds_) : grown(out);
    }
    bool keepsLastOutput() const override { return true; }
    // Rows and columns beyond the input tile read as transparent.
    bool takesUnpaddedInputs() const override { return true; }

protected:
    RectL grown(const RectL& r) const {
        return {sat(int64_t(r.left) - reachX_), sat(int64_t(r.top) - reachY_),
                sat(int64_t(r.right) + reachX_), sat(int64_t(r.bottom) + reachY_)};
    }
    static int32_t sat(int64_t v) {
        const RectL inf = RectL::infinite();
        return int32_t(std::clamp<int64_t>(v, inf.left, inf.right));
    }

    // The filter of `sigma` in both directions: on the half grid where that is faithful.
    void setFilter(float sigma) {
        sigma = std::min(sigma, kMaxDeviation);
        halved_ = !hard_ && sigma >= kHalvedFromDeviation;
        filter_ = LineFilter(halved_ ? halvedDeviation(sigma) : sigma);
        reachX_ = reachY_ = halved_ ? halvedReach(filter_) : filter_.reach();
    }
    // Blurs `in` into `out` with the filter setFilter() chose.
    template <class Channels = AllChannels>
    void blur(const ImageTile& in, ImageTile& out, const Channels& channels = {}) const {
        if (halved_)
            blurHalved(in, out, filter_, channels);
        else
            blurSeparable(in, out, filter_, filter_, hard_, bounds_, channels);
    }

    int reachX_ = 0, reachY_ = 0;
    bool hard_ = false;
    mutable RectL bounds_;

private:
    LineFilter filter_{0};
    bool halved_ = false;
};

class GaussianBlurKernel : public BlurKernelBase {
public:
    void prepare(std::span<const PropertyValue> p) override {
        hard_ = std::get<uint32_t>(p[GaussianBlurBorderMode]) == BorderHard;
        setFilter(std::get<float>(p[GaussianBlurStandardDeviation]));
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override { blur(in[0], out); }
};

class DirectionalBlurKernel : public BlurKernelBase {
public:
    void prepare(std::span<const PropertyValue> p) override {
        sigma_ = std::min(std::get<float>(p[DirectionalBlurStandardDeviation]), kMaxDeviation);
        if (!(sigma_ > 0))
            sigma_ = 0;
        const double angle =
            double(std::get<float>(p[DirectionalBlurAngle])) * std::numbers::pi / 180;
        dx_ = float(std::cos(angle));
        dy_ = float(-std::sin(angle)); // counter-clockwise on screen, y growing downwards
        // Snap directions within a hair of an axis so that they take the separable path.
        constexpr float kAxis = 1e-5f;
        if (std::abs(dx_) < kAxis)
            dx_ = 0;
        if (std::abs(dy_) < kAxis)
            dy_ = 0;
        hard_ = std::get<uint32_t>(p[DirectionalBlurBorderMode]) == BorderHard;
        const LineFilter filter(sigma_);
        axisAligned_ = dx_ == 0 || dy_ == 0 || sigma_ == 0;
        const int reach = axisAligned_ ? filter.reach() : int(std::ceil(3 * sigma_)) + 4;
        reachX_ = dx_ == 0 ? 0 : reach;
        reachY_ = dy_ == 0 ? 0 : reach;
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override {
        if (axisAligned_) {
            const LineFilter along(sigma_), none(0);
            blurSeparable(in[0], out, dy_ == 0 ? along : none, dy_ == 0 ? none : along, hard_,
                          bounds_);
            return;
        }
        blurAlong(in[0], out, sigma_, dx_, dy_, hard_, bounds_);
    }

private:
    float sigma_ = 0, dx_ = 1, dy_ = 0;
    bool axisAligned_ = true;
};

class ShadowKernel : public BlurKernelBase {
public:
    void prepare(std::span<const PropertyValue> p) override {
        setFilter(std::get<float>(p[ShadowBlurStandardDeviation]));
        const Vector4 c = std::get<Vector4>(p[ShadowColor]);
        color_ = premultiplied({c.x, c.y, c.z, std::clamp(c.w, 0.0f, 1.0f)});
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override {
        blur(in[0], out, AlphaOnly{color_});
    }
    bool readsAlphaOnly() const override { return true; }

private:
    PixelF color_;
};

constexpr uint32_t kBalanced = 1;

} // namespace

std::vector<EffectClass> blurClasses() {
    std::vector<EffectClass> out;
    out.push_back({GaussianBlur,
                   "Gaussian Blur",
                   1,
                   {{"StandardDeviation", 3.0f},
                    {"Optimization", kBalanced},
                    {"BorderMode", uint32_t(BorderSoft)}},
                   kernelMaker<GaussianBlurKernel>()});
    out.push_back({DirectionalBlur,
                   "Directional Blur",
                   1,
                   {{"StandardDeviation", 3.0f},
                    {"Angle", 0.0f},
                    {"Optimization", kBalanced},
                    {"BorderMode", uint32_t(BorderSoft)}},
                   kernelMaker<DirectionalBlurKernel>()});
    out.push_back({Shadow,
                   "Shadow",
                   1,
                   {{"BlurStandardDeviation", 3.0f},
                    {"Color", Vector4{0, 0, 0, 1}},
                    {"Optimization", kBalanced}},
                   kernelMaker<ShadowKernel>()});
    return out;
}

} // namespace platform::render::effects
