#include "graphics/URArcMean.h"

#include "graphics/URCustomShading.h"
#include "platform/render/KernelMath.h"
#include "platform/render/Parallel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using platform::render::ImageTile;
using platform::render::PointF;
using platform::render::RectF;
using platform::render::RectL;
using platform::render::TileReader;

namespace shading {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Centres and radii beyond this many pixels are left to the direct computation.
constexpr float kFar = 1e5f;
// The radii of a run are split into this many ranges of about as many pixels each; the
// threads take neighbouring ranges a few at a time.
constexpr int kChunks = 256;
// The most pixels a band takes where it can (each reads a ring sample or two): its rings stay in
// the core's cache while its pixels read them.
constexpr double kBandPixels = 48 * 1024;

// Four channels (blue, green, red, alpha) at once. The ring sums are unsigned, their
// differences exact modulo 2^32; the difference over one sample (below 2^16) converts to
// floats as a signed number, which takes one instruction where an unsigned one takes several.
using Channels = uint32_t __attribute__((vector_size(16)));
using SignedChannels = int32_t __attribute__((vector_size(16)));
using ChannelsF = float __attribute__((vector_size(16)));

ChannelsF sampleToFloats(Channels v) {
    return __builtin_convertvector(SignedChannels(v), ChannelsF);
}

// One bilinear sample of `src` at fixed-point (x, y) as for TileReader::addBilinearFixed(), its
// channels in 1/256.
Channels sampleAt(const TileReader& src, int32_t x, int32_t y) {
    platform::render::PixelSum sum;
    src.addBilinearFixed(x, y, sum);
    const std::array<uint32_t, 4> c = sum.channels();
    return (Channels{c[0], c[1], c[2], c[3]} + 128) >> 8;
}

// The samples of the ring of radius r: one per pixel of its circumference, but no more than
// give an arc m.samplesPerArc of them.
int samplesAround(const ArcMean& m, int radius) {
    const double most = m.samplesPerArc > 0 ? std::ceil(m.samplesPerArc * kTwoPi / m.arc) : 1e9;
    return radius == 0 ? 1 : int(std::min(std::ceil(kTwoPi * radius), most));
}

// Samples of a ring are taken in blocks of this many, each from an exact angle.
constexpr int kResync = 64;

// Sorted, disjoint ranges [from, to) of whole blocks of samples.
struct Blocks {
    std::array<std::pair<int, int>, 5> ranges;
    size_t size = 0;
    const std::pair<int, int>* begin() const { return ranges.data(); }
    const std::pair<int, int>* end() const { return ranges.data() + size; }
};

// The blocks of the `count` samples of the ring of radius r about `c` (sample j at the angle
// (j + 0.5) x 2 pi / count) outside which no sample lies within `box`: the arcs of the circle
// inside the box (a little enlarged, for the rounding of the samples' positions), cut where
// the circle crosses the box's sides, widened by a sample to whole blocks.
Blocks blocksNear(PointF c, int r, int count, const RectF& box) {
    const double radius = r, margin = 1 + radius * 1e-5;
    const double left = box.left - margin - c.x, right = box.right + margin - c.x;
    const double top = box.top - margin - c.y, bottom = box.bottom + margin - c.y;
    std::array<double, 10> cuts{0, kTwoPi};
    size_t n = 2;
    // The angles at which radius x cos(angle - phase) == offset.
    auto crossings = [&](double offset, double phase) {
        if (std::abs(offset) >= radius)
            return;
        const double a = std::acos(offset / radius);
        for (const double t : {phase + a, phase - a})
            cuts[n++] = t - kTwoPi * std::floor(t / kTwoPi);
    };
    crossings(left, 0);
    crossings(right, 0);
    crossings(top, kTwoPi / 4);
    crossings(bottom, kTwoPi / 4);
    std::sort(cuts.begin(), cuts.begin() + ptrdiff_t(n));
    const double perRadian = count / kTwoPi;
    Blocks blocks;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double mid = (cuts[k] + cuts[k + 1]) / 2;
        const double x = radius * std::cos(mid), y = radius * std::sin(mid);
        if (!(cuts[k] < cuts[k + 1] && x >= left && x <= right && y >= top && y <= bottom))
            continue;
        const double first = std::floor(cuts[k] * perRadian - 0.5) - 1;
        const double last = std::floor(cuts[k + 1] * perRadian - 0.5) + 1;
        const int from = int(std::max(first, 0.0)) / kResync * kResync;
        const int to = std::min(count, (int(std::max(last, 0.0)) / kResync + 1) * kResync);
        if (blocks.size > 0 && from <= blocks.ranges[blocks.size - 1].second)
            blocks.ranges[blocks.size - 1].second =
                std::max(to, blocks.ranges[blocks.size - 1].second);
        else
            blocks.ranges[blocks.size++] = {from, to};
    }
    return blocks;
}

// Whole differences of running sums in floats: exact in 32 bits (modulo 2^32), and below 2^32
// as the sum of a ring's samples is.
ChannelsF wholeToFloats(Channels v) {
    return __builtin_convertvector(v, ChannelsF);
}

// A store that only grows: a thread's rings and running sums go in the same memory from band to
// band and frame to frame (they take megabytes, and fresh memory comes from the system page by
// page), and each entry is written before it is read.
template <class T> T* grownTo(std::vector<T>& v, size_t n) {
    if (v.size() < n)
        v.resize(std::max(n, 2 * v.size()));
    return v.data();
}

// The rings of whole radii first..last, sample j of a ring taken at the angle (j + 0.5) x 2 pi
// / count (in 1/256). A ring holds its means over the arc (of length L samples) starting at
// every position a along it: from its running sums, the mean is linear in a between the
// positions where a or a + L crosses a sample's boundary, which are a = j and a = j + beta
// with beta = 1 - frac(L). A ring keeps its means at both, so that a pixel's mean is one
// interpolation between two neighbouring entries. They are kept for the blocks of kResync
// starting positions that the pixels may read, which a table per ring finds.
class Rings {
public:
    Rings(const ArcMean& m, const TileReader& src, const RectL& source, const RectL& pixels,
          int first, int last)
        : first_(first), store_(kept()) {
        rings_.reserve(size_t(std::max(last - first + 1, 0)));
        size_t means = 0, blocks = 0;
        for (int r = first; r <= last; ++r)
            addRing(m, src, source, pixels, r, means, blocks);
        means_ = store_.means.data();
        blockStarts_ = store_.blockStarts.data();
    }

    // The mean of ring r over the angles phi - arc / 2 .. phi + arc / 2, in 1/256.
    ChannelsF mean(int r, float phi) const {
        const Ring& ring = rings_[size_t(r - first_)];
        float a = phi * ring.perRadian - ring.halfLength;
        if (a < 0)
            a += float(ring.count);
        const auto j = uint32_t(std::min(int(a), ring.count - 1));
        const float u = a - float(j);
        const bool late = u >= ring.beta;
        const ChannelsF* e =
            means_ + blockStarts_[ring.blocks + j / kResync] + 2 * (j % kResync) + uint32_t(late);
        const float w = late ? (u - ring.beta) * ring.overRest : u * ring.overBeta;
        return e[0] + w * (e[1] - e[0]);
    }

private:
    struct Ring {
        size_t blocks; // where its table starts
        int count;
        float perRadian;          // samples
        float halfLength;         // of the arc, in samples
        float beta;               // 1 - frac(L), 1 for a whole L
        float overBeta, overRest; // 1 / beta, and 1 / (1 - beta) or 0
    };

    // A block's means: at j and j + beta for each of its kResync starting positions, and at the
    // next block's first.
    static constexpr size_t kBlockMeans = 2 * kResync + 1;
    static constexpr uint32_t kUnread = UINT32_MAX;

    struct Store {
        std::vector<ChannelsF> means;
        std::vector<uint32_t> blockStarts;
        std::vector<Channels> sums;
    };
    static Store& kept() {
        thread_local Store store;
        return store;
    }

    // Samples farther from every pixel than half an arc (and a ring and a sample) are never
    // read: they add nothing, and only the blocks of samples that may come near the pixels are
    // visited, and the means of the arcs that reach them worked out. The sample angles turn step
    // by step, from an exact start every kResync samples, so a block starts afresh wherever it
    // lies. `means` and `blocks` count the entries of the stores in use.
    void addRing(const ArcMean& m, const TileReader& src, const RectL& source, const RectL& pixels,
                 int r, size_t& means, size_t& blocks) {
        const int count = samplesAround(m, r);
        const double step = kTwoPi / count;
        const double length = m.arc / step;
        const double rest = length - std::floor(length);
        rings_.push_back({blocks, count, float(1 / step), float(length / 2), float(1 - rest),
                          float(1 / (1 - rest)), rest > 0 ? float(1 / rest) : 0.0f});
        const float reach = float(r) * m.arc / 2 + 3;
        const RectF needed{float(pixels.left) - reach, float(pixels.top) - reach,
                           float(pixels.right) + reach, float(pixels.bottom) + reach};
        // sums[j] is the sum of the samples before j; one more entry past the end keeps the
        // sample after the last (none) readable.
        Channels* sums = grownTo(store_.sums, size_t(count) + 2);
        sums[0] = Channels{};
        int j = 0;
        const Blocks visits = blocksNear(m.centre, r, count, visited(m, source, needed));
        for (const auto& [from, to] : visits) {
            std::fill(sums + j + 1, sums + from + 1, sums[j]);
            addSamples(m, src, needed, r, step, from, to, sums);
            j = to;
        }
        std::fill(sums + j + 1, sums + count + 2, sums[j]);
        // The arcs read start in the blocks of samples visited, or up to a whole arc (and a
        // sample) before them.
        const auto whole = int(std::floor(length));
        const size_t tableSize = size_t(count / kResync) + 1;
        uint32_t* table = grownTo(store_.blockStarts, blocks + tableSize) + blocks;
        std::fill(table, table + tableSize, kUnread);
        auto read = [&](int from, int to) {
            std::fill(table + from / kResync, table + to / kResync + 1, 0);
        };
        for (const auto& [from, to] : visits) {
            const int begin = from - whole - 2;
            read(std::max(begin, 0), to);
            if (begin < 0)
                read(std::max(count + begin, 0), count);
        }
        blocks += tableSize;
        for (size_t k = 0; k < tableSize; ++k) {
            if (table[k] == kUnread) {
                table[k] = 0; // never read; a valid entry all the same
                continue;
            }
            table[k] = uint32_t(means);
            ChannelsF* e = grownTo(store_.means, means + kBlockMeans) + means;
            means += kBlockMeans;
            const int from = int(k) * kResync;
            addMeans(rings_.back(), sums, whole, from, std::min(from + kResync, count), e);
        }
    }

    // Where the samples within `needed` may read anything: unless they are held to the
    // picture, those beyond the source's pixels (and the two a sample spans) read nothing.
    static RectF visited(const ArcMean& m, const RectL& source, const RectF& needed) {
        if (m.limitWidth > 0 && m.limitHeight > 0)
            return needed;
        return {std::max(needed.left, float(source.left) - 2),
                std::max(needed.top, float(source.top) - 2),
                std::min(needed.right, float(source.right) + 2),
                std::min(needed.bottom, float(source.bottom) + 2)};
    }

    // Sets sums[from + 1 .. to] from the samples from .. to - 1 (`from` a multiple of
    // kResync) of ring r, those within `needed` counted, after sums[from]. Four samples at a
    // time: their positions turn together by four steps.
    static void addSamples(const ArcMean& m, const TileReader& src, const RectF& needed, int r,
                           double step, int from, int to, Channels* sums) {
        float turnSin, turnCos;
        platform::render::fastSinCos(float(4 * step), turnSin, turnCos);
        Lanes s{}, c{};
        Channels sum = sums[from];
        for (int j = from; j < to; j += 4) {
            if (j % kResync == 0)
                for (int k = 0; k < 4; ++k)
                    platform::render::fastSinCos(float(step * (j + k + 0.5)), s[k], c[k]);
            Lanes x = m.centre.x + float(r) * c, y = m.centre.y + float(r) * s;
            const SignedChannels near =
                x >= needed.left && x <= needed.right && y >= needed.top && y <= needed.bottom;
            limitToImage(x, y, m.limitWidth, m.limitHeight);
            const SignedChannels fx = toFixed(x - 0.5f), fy = toFixed(y - 0.5f);
            for (int k = 0; k < std::min(4, to - j); ++k) {
                if (near[k])
                    sum += sampleAt(src, fx[k], fy[k]);
                sums[j + k + 1] = sum;
            }
            const Lanes turned = c * turnCos - s * turnSin;
            s = s * turnCos + c * turnSin;
            c = turned;
        }
    }

    // Sets e[2 (j - from)] and e[2 (j - from) + 1] to the means of the arcs starting at the
    // positions j and j + beta, for j = from .. to - 1, and e[2 (to - from)] for j = to. The arc
    // from j spans the whole samples j .. b - 1 (b = j + whole, past the end reaching round the
    // seam, from the running sums and the ring's total) and a part `rest` of sample b; the arc
    // from j + beta all of sample b, less the part beta of sample j.
    static void addMeans(const Ring& ring, const Channels* sums, int whole, int from, int to,
                         ChannelsF* e) {
        const int count = ring.count;
        const float rest = 1 - ring.beta, perLength = 0.5f / ring.halfLength;
        for (int j = from; j <= to; ++j, e += 2) {
            const int b = j + whole, wrapped = b >= count ? b - count : b;
            const Channels round = b >= count ? sums[count] : Channels{};
            const ChannelsF spanned = wholeToFloats(sums[wrapped] + round - sums[j]);
            const ChannelsF last = sampleToFloats(sums[wrapped + 1] - sums[wrapped]);
            e[0] = (spanned + rest * last) * perLength;
            if (j == to)
                break;
            e[1] = (spanned + last - ring.beta * sampleToFloats(sums[j + 1] - sums[j])) * perLength;
        }
    }

    int first_;
    Store& store_;
    std::vector<Ring> rings_;
    const ChannelsF* means_;
    const uint32_t* blockStarts_;
};

uint32_t pack(ChannelsF v) {
    // Signed, for the same reason: the means lie within 0 .. 255 x 256.
    const auto whole = __builtin_convertvector(v * (1.0f / 256) + 0.5f, SignedChannels);
#if defined(__SSE2__)
    // In 16 bits, where a minimum takes one instruction: the colours held to alpha.
    const __m128i narrow = _mm_packs_epi32(__m128i(whole), _mm_setzero_si128());
    const __m128i alpha = _mm_min_epi16(_mm_shufflelo_epi16(narrow, 0xff), _mm_set1_epi16(255));
    const __m128i held = _mm_min_epi16(narrow, alpha);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(held, held)));
#else
    const auto bytes = Channels(whole);
    const uint32_t a = std::min(bytes[3], 255u);
    return a << 24 | std::min(bytes[2], a) << 16 | std::min(bytes[1], a) << 8 |
           std::min(bytes[0], a);
#endif
}

// Distances from the centre to the nearest and farthest pixel centre of `r`.
std::pair<double, double> distanceRange(PointF c, const RectL& r) {
    const double left = double(r.left) + 0.5, right = double(r.right) - 0.5;
    const double top = double(r.top) + 0.5, bottom = double(r.bottom) - 0.5;
    const double nx = std::max({left - c.x, c.x - right, 0.0});
    const double ny = std::max({top - c.y, c.y - bottom, 0.0});
    const double fx = std::max(std::abs(left - c.x), std::abs(right - c.x));
    const double fy = std::max(std::abs(top - c.y), std::abs(bottom - c.y));
    return {std::hypot(nx, ny), std::hypot(fx, fy)};
}

// Radii from `first` to `last`, rising, that split the pixels of `r` at distances from `c`
// between them into up to kChunks parts of about as much work: the work of a band follows its
// pixels (and the ring samples they read), not the area of its rings, which the picture may
// hold only in part. The pixels nearer than `ownSamples`, which take their own samples, weigh
// more. The pixels within a radius come from the chords of every few rows, on a grid of radii.
std::vector<int> balancedBounds(PointF c, const RectL& r, int first, int last, double ownSamples) {
    constexpr int kGrid = 32, kRowStep = 8;
    constexpr double kOwnSamplesWeight = 2.5;
    auto pixelsWithin = [&](double rho) {
        double sum = 0;
        for (int64_t y = r.top; y < r.bottom; y += kRowStep) {
            const double dy = double(y) + 0.5 - c.y;
            const double half = std::sqrt(std::max(rho * rho - dy * dy, 0.0));
            sum += std::max(0.0, std::min(double(r.right), c.x + half) -
                                     std::max(double(r.left), c.x - half));
        }
        return sum;
    };
    auto radius = [&](double g) { return first + (last - first) * g / kGrid; };
    const double own = pixelsWithin(std::min(ownSamples, double(last)));
    std::array<double, kGrid + 1> within{};
    for (size_t g = 0; g <= kGrid; ++g) {
        const double rho = radius(double(g));
        within[g] = rho < ownSamples ? kOwnSamplesWeight * pixelsWithin(rho)
                                     : pixelsWithin(rho) + (kOwnSamplesWeight - 1) * own;
    }
    std::vector<int> bounds{first};
    const int parts = std::min(kChunks, last - first);
    for (int k = 1; k < parts; ++k) {
        const double want = within[0] + (within[kGrid] - within[0]) * k / parts;
        const auto above = std::lower_bound(within.begin() + 1, within.end() - 1, want);
        const auto g = size_t(above - within.begin());
        const double below = within[g - 1], span = within[g] - below;
        const int b = int(radius(double(g) - (span > 0 ? (within[g] - want) / span : 0)));
        if (b > bounds.back() && b < last)
            bounds.push_back(b);
    }
    bounds.push_back(last);
    return bounds;
}

class ArcRun {
public:
    ArcRun(const ArcMean& m, const ImageTile& in, ImageTile& out)
        : m_(m), src_(in), out_(out), firstRing_(int(std::min(m.shortestArc / m.arc, 1e9f))),
          // Taken once, on this thread: the bands write their pixels from several threads.
          bits_(out.mutableRow(out.region.top)), stride_(out.pixels.bytesPerLine() / 4),
          // Along the picture's edges the outer ring may run outside it while the pixel's own
          // arc stays inside, which would darken the edge: those pixels take their samples.
          source_(in.region), inner_(in.region.inflated(-2)) {}

    // The pixels whose distance d from the centre has floor(d) in [first, last).
    void band(int first, int last) const {
        const RectL& r = out_.region;
        const float cx = m_.centre.x, cy = m_.centre.y;
        const Rings rings(m_, src_, source_, r, std::max(first, firstRing_), last);
        const float outer = float(last + 1), inner = float(first - 1);
        const auto y0 = int32_t(std::max<double>(r.top, std::floor(cy - outer - 1)));
        const auto y1 = int32_t(std::min<double>(r.bottom, std::ceil(cy + outer + 1)));
        for (int32_t y = y0; y < y1; ++y) {
            const float dy = float(y) + 0.5f - cy;
            if (std::abs(dy) >= outer)
                continue;
            const float xo = std::sqrt(outer * outer - dy * dy);
            const auto x0 = int32_t(std::max<double>(r.left, std::floor(cx - xo - 1)));
            const auto x1 = int32_t(std::min<double>(r.right, std::ceil(cx + xo + 1)));
            // Pixels well inside the inner circle belong to earlier bands.
            int32_t skipFrom = x1, skipTo = x1;
            if (first >= 2 && std::abs(dy) < inner) {
                const float xi = std::sqrt(inner * inner - dy * dy);
                skipFrom = int32_t(std::ceil(cx - xi + 0.5f));
                skipTo = int32_t(std::floor(cx + xi - 1.5f)) + 1;
            }
            if (skipTo <= skipFrom)
                skipFrom = skipTo = x1;
            const Row row{bits_ + ptrdiff_t(y - r.top) * stride_, r.left, y, dy, first, last};
            span(rings, row, x0, std::min(x1, skipFrom));
            span(rings, row, std::max(x0, skipTo), x1);
        }
    }

private:
    bool inside(int32_t x, int32_t y) const {
        return x >= inner_.left && x < inner_.right && y >= inner_.top && y < inner_.bottom;
    }

    // A row of pixels of a band: its bits (from x = left), position and rings.
    struct Row {
        uint32_t* bits;
        int32_t left, y;
        float dy;
        int first, last;
    };

    // Writes the pixels from .. to - 1 of `row` whose distance falls in the band, their
    // distances and angles worked out four at a time.
    void span(const Rings& rings, const Row& row, int32_t from, int32_t to) const {
        if (from >= to)
            return;
        if (fromRingsOnly(row, from, to))
            span<true>(rings, row, from, to);
        else
            span<false>(rings, row, from, to);
    }

    // Whether all the pixels of the band from .. to - 1 of `row` take their means from rings.
    bool fromRingsOnly(const Row& row, int32_t from, int32_t to) const {
        return row.first >= firstRing_ && float(row.first) * m_.arc >= m_.shortestArc &&
               (m_.radius <= 0 || float(row.last) <= m_.radius) && inside(from, row.y) &&
               inside(to - 1, row.y);
    }

    template <bool kRingsOnly>
    void span(const Rings& rings, const Row& row, int32_t from, int32_t to) const {
        for (int32_t x = from; x < to; x += 4) {
            const Lanes dx =
                __builtin_convertvector(SignedChannels{x, x + 1, x + 2, x + 3}, Lanes) + 0.5f -
                m_.centre.x;
            const Lanes d = sqrtOf(dx * dx + row.dy * row.dy);
            const Lanes phi = anglesOf(Lanes{} + row.dy, dx);
            for (int k = 0; k < std::min(4, to - x); ++k) {
                const int i = int(d[k]);
                if (i < row.first || i >= row.last)
                    continue;
                uint32_t& bits = row.bits[x + k - row.left];
                if (kRingsOnly)
                    bits = mix(rings, i, d[k] - float(i), phi[k]);
                else if (!(m_.radius > 0 && d[k] > m_.radius))
                    bits = pixel(rings, row, x + k, d[k], phi[k]);
            }
        }
    }

    // The pixel x of `row`, at distance d within the radius and angle phi: from the rings, or
    // from its own samples.
    uint32_t pixel(const Rings& rings, const Row& row, int32_t x, float d, float phi) const {
        const int i = int(d);
        return i < firstRing_ || d * m_.arc < m_.shortestArc || !inside(x, row.y)
                   ? m_.exact(x, row.y)
                   : mix(rings, i, d - float(i), phi);
    }

    static uint32_t mix(const Rings& rings, int i, float t, float phi) {
        const ChannelsF a = rings.mean(i, phi), b = rings.mean(i + 1, phi);
        return pack(a + t * (b - a));
    }

    const ArcMean& m_;
    TileReader src_;
    const ImageTile& out_;
    int firstRing_;
    uint32_t* bits_;
    ptrdiff_t stride_;
    RectL source_, inner_;
};

} // namespace

bool arcMeansApply(const ArcMean& m) {
    return m.arc > 0 && m.arc <= float(kTwoPi) && std::abs(m.centre.x) < kFar &&
           std::abs(m.centre.y) < kFar && m.radius < kFar && m.shortestArc >= 0 && m.exact;
}

void averageAlongArcs(const ArcMean& m, const ImageTile& in, ImageTile& out) {
    if (out.region.isEmpty())
        return;
    auto [nearest, farthest] = distanceRange(m.centre, out.region);
    // The pixels beyond the radius keep the input; when the disc holds them all (with a pixel
    // to spare for the single precision of the bands), every pixel is written below.
    if (m.radius > 0 && farthest + 1 > double(m.radius)) {
        copy(in, out);
        farthest = std::min(farthest, double(m.radius));
    }
    if (nearest > farthest)
        return;
    // One band more on either side than the distances say: pixel distances are worked out in
    // single precision.
    const int first = std::max(0, int(nearest) - 1), last = int(farthest) + 2;
    const std::vector<int> bounds =
        balancedBounds(m.centre, out.region, first, last, m.shortestArc / m.arc);
    const auto chunks = int(bounds.size()) - 1;
    const double pixels = double(out.region.width()) * double(out.region.height());
    // Neighbouring chunks in one band where they are small, as each band samples one ring more
    // than it has.
    const int perBand = std::max(1, int(kBandPixels * chunks / pixels));
    const ArcRun run(m, in, out);
    platform::render::parallelRows(
        chunks, int(std::min(pixels / chunks + 1, 1e9)), [&](int a, int b) {
            for (int k = a; k < b; k += perBand)
                run.band(bounds[size_t(k)], bounds[size_t(std::min(k + perBand, b))]);
        });
}

} // namespace shading
