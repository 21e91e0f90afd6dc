#include "graphics/URSampleCascade.h"

#include "graphics/URCustomShading.h"
#include "platform/kitdevice/VectorClones.h"
#include "platform/render/Halving.h"
#include "platform/render/KernelMath.h"
#include "platform/render/Parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

using platform::render::bilinearDown;
using platform::render::doubleUp;
using platform::render::halfOf;
using platform::render::halve;
using platform::render::halvedRegion;
using platform::render::ImageTile;
using platform::render::kPixelRun;
using platform::render::LaneSteps;
using platform::render::Matrix3x2;
using platform::render::meanPixels;
using platform::render::PointF;
using platform::render::RectF;
using platform::render::RectL;
using platform::render::TileReader;

namespace shading {

namespace {

bool finiteMap(const Matrix3x2& m) {
    return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) &&
           std::isfinite(m.m22) && std::isfinite(m.dx) && std::isfinite(m.dy);
}

bool finitePass(const CascadePass& pass) {
    return finiteMap(pass.second) && (!pass.first || finiteMap(*pass.first));
}

// The pixels whose values the samples of the pixels of `r` under `map` read: their positions'
// bounding box, and the neighbours of a bilinear sample.
RectL readBy(const RectL& r, const Matrix3x2& map) {
    return RectL::covering(map.transformRect(r.toRectF())).inflated(1);
}

// The region pass k must cover for the passes after it to find what they read, last pass
// first: the output's region, then each pass's reach added to the one after it. Kept within
// `limit`, beyond which samples read transparent.
std::vector<RectL> passRegions(const SampleCascade& c, const RectL& output, const RectL& limit) {
    std::vector<RectL> regions(c.passes.size());
    RectL r = output;
    for (size_t k = c.passes.size(); k-- > 0;) {
        regions[k] = r;
        const CascadePass& pass = c.passes[k];
        RectL reach = r.united(readBy(r, pass.second));
        if (pass.first)
            reach = reach.united(readBy(r, *pass.first));
        r = reach.intersected(limit);
    }
    return regions;
}

// The means of `count` pairs of packed pixels, rounded up or down.
TAVRIN_VECTOR_CLONES void means(const uint32_t* a, const uint32_t* b, int count, bool up,
                                uint32_t* dst) {
    if (up)
        for (int i = 0; i < count; ++i)
            dst[i] = meanPixels(a[i], b[i], true);
    else
        for (int i = 0; i < count; ++i)
            dst[i] = meanPixels(a[i], b[i], false);
}

// How far out positions in 1/256 pixel go at most: 2^22 pixels.
constexpr int64_t kFarFixed = int64_t(1) << 30;

// The first `count` positions of `steps` (and on to a multiple of eight), eight lanes at a time.
TAVRIN_VECTOR_CLONES void positions(const LaneSteps& steps, int count, int32_t* out) {
    const LaneSteps::Parts p = steps.parts();
    WideLaneInts whole = p.whole + WideLaneInts{0, 1, 2, 3, 4, 5, 6, 7} * p.stepWhole;
    WideLaneInts part = p.part + WideLaneInts{0, 1, 2, 3, 4, 5, 6, 7} * p.stepPart;
    for (int i = 0; i < count; i += 8, whole += 8 * p.stepWhole, part += 8 * p.stepPart) {
        WideLaneInts v = whole + (part >> 16);
        if (steps.limited) {
            v = v < steps.low ? steps.low : v;
            v = v > steps.high ? steps.high : v;
        }
        std::memcpy(out + i, &v, sizeof v);
    }
}

// How far column x lies past the last multiple of kPixelRun.
int32_t intoRun(int32_t x) {
    return ((x % kPixelRun) + kPixelRun) % kPixelRun;
}

// Whether `map` neither turns nor shears: its samples along a row share their row, and those
// down a column their column.
bool separable(const Matrix3x2& map) {
    return map.m12 == 0 && map.m21 == 0;
}

// The mixes across (TileReader::bilinearAcross()) of one source row under the samples of one run
// of a pass's output row, kept on each thread: a separable pass's output rows between the same
// two source rows share them.
struct AcrossRow {
    uint64_t pass = 0;
    int32_t row = 0, from = 0, to = 0;
    std::array<uint32_t, kPixelRun> rb, ga;
};

// The rows kept for the runs of a row, two for each run, from the first run of the region; the
// passes of this thread take them in turn, each under a number of its own.
std::vector<std::array<AcrossRow, 2>>& acrossRows(size_t runs) {
    thread_local std::vector<std::array<AcrossRow, 2>> rows;
    if (rows.size() < runs)
        rows.resize(runs);
    return rows;
}

uint64_t nextPassNumber() {
    static std::atomic<uint64_t> number{0};
    return ++number;
}

// One pass over runs of pixels: reads `src` (the input or the pass before), writes runs of its
// own picture within `region`.
class Pass {
public:
    Pass(const SampleCascade& c, size_t index, const ImageTile& src, const RectL& region)
        : pass_(c.passes[index]), src_(src), reader_(src), region_(region),
          roundUp_(index % 2 == 0) {
        if (index == 0)
            limitTo(c.limitWidth, c.limitHeight);
        else
            limitTo(0, 0);
        if (!pass_.first && separable(pass_.second))
            takeColumns();
    }

    void operator()(int32_t x, int32_t y, int count, uint32_t* dst) const {
        std::array<uint32_t, kPixelRun> first;
        const uint32_t* a = first.data();
        if (pass_.first)
            sample(*pass_.first, x, y, count, first.data());
        else
            a = pixels(x, y, count, first.data());
        if (number_ == 0)
            sample(pass_.second, x, y, count, dst, a);
        else
            sampleSeparable(x, y, count, dst, a);
    }

private:
    // The positions in 1/256 pixel of the samples at `map` of the centres of the pixels of a run
    // from (x, y), across or `down`. They step along the row in 1/2^24 pixel from an exact start
    // at the last column before x that is a multiple of kPixelRun, so that a pixel's sample
    // does not depend on where its run starts: the steps are not exact.
    LaneSteps place(const Matrix3x2& map, bool down, int32_t x, int32_t y) const {
        const int32_t into = intoRun(x);
        const double row = double(y) + 0.5, first = double(x - into) + 0.5;
        const double along = down ? map.m12 : map.m11, by = down ? map.m22 : map.m21;
        const double offset = down ? map.dy : map.dx;
        // Moved by half a pixel, and by half of 1/256 so that the shift rounds.
        constexpr int64_t kRounding = 1 << 15;
        const int64_t step = fine(along);
        const int64_t low = down ? lowY_ : lowX_, high = down ? highY_ : highX_;
        // Unlimited positions stay within 2^29 + 2^19 of the origin, inside the far bounds.
        return {fine(first * along + row * by + offset - 0.5) + kRounding + into * step, step,
                int32_t(low), int32_t(high), low > -kFarFixed || high < kFarFixed};
    }

    // The bilinear samples of `src` at `map` of the centres of `count` pixels from (x, y), or
    // with `with` their means with it.
    void sample(const Matrix3x2& map, int32_t x, int32_t y, int count, uint32_t* out,
                const uint32_t* with = nullptr) const {
        const LaneSteps across = place(map, false, x, y), down = place(map, true, x, y);
        const int done = reader_.bilinearSteps(across, down, count, out, with, roundUp_);
        if (done == count)
            return;
        std::array<int32_t, kPixelRun> fx, fy;
        positions(across, count, fx.data());
        positions(down, count, fy.data());
        std::array<uint32_t, kPixelRun> rest;
        uint32_t* const to = with ? rest.data() : out + done;
        reader_.bilinearRun(fx.data() + done, fy.data() + done, count - done, to);
        if (with)
            means(with + done, rest.data(), count - done, roundUp_, out + done);
    }

    // The column positions of the second map's samples over the region's columns: the same in
    // every row, as the map does not shear.
    void takeColumns() {
        number_ = nextPassNumber();
        columns_.resize(size_t(std::max<int64_t>(region_.width(), 0)) + 8);
        for (int32_t x = region_.left; x < region_.right;) {
            const int32_t end = std::min(region_.right, x - intoRun(x) + kPixelRun);
            std::array<int32_t, kPixelRun> run;
            positions(place(pass_.second, false, x, region_.top), int(end - x), run.data());
            std::copy_n(run.begin(), end - x, columns_.begin() + (x - region_.left));
            x = end;
        }
    }

    // sample() of the second map, which does not turn or shear, with `with`, from the mixes
    // across of the two source rows the run's samples lie between, each made once for the output
    // rows that share it.
    void sampleSeparable(int32_t x, int32_t y, int count, uint32_t* out,
                         const uint32_t* with) const {
        std::array<int32_t, 8> down;
        positions(place(pass_.second, true, x, y), 1, down.data());
        const int32_t row = down[0] >> 8;
        const auto run = size_t((x - (region_.left - intoRun(region_.left))) / kPixelRun);
        std::array<AcrossRow, 2>& kept = acrossRows(run + 1)[run];
        const AcrossRow& top = across(kept, row, x, count, nullptr);
        const AcrossRow& bottom = across(kept, row + 1, x, count, &top);
        bilinearDown(top.rb.data() + (x - top.from), top.ga.data() + (x - top.from),
                     bottom.rb.data() + (x - bottom.from), bottom.ga.data() + (x - bottom.from),
                     count, uint32_t(down[0]) & 255, out, with, roundUp_);
    }

    // The mixes across of `row` for the run from x, kept or made in the other place than
    // `keep`.
    const AcrossRow& across(std::array<AcrossRow, 2>& kept, int32_t row, int32_t x, int count,
                            const AcrossRow* keep) const {
        for (const AcrossRow& r : kept)
            if (r.pass == number_ && r.row == row && r.from <= x && x + count <= r.to)
                return r;
        AcrossRow& made = &kept[0] == keep ? kept[1] : kept[0];
        made.pass = number_;
        made.row = row;
        made.from = x;
        made.to = x + count;
        reader_.bilinearAcross(columns_.data() + (x - region_.left), count, row, made.rb.data(),
                               made.ga.data());
        return made;
    }

    // `v` pixels in 1/2^24 pixel, kept within 2^28 pixels.
    static int64_t fine(double v) {
        constexpr double kUnit = 1 << 24, kFar = double(int64_t(1) << 52);
        return int64_t(std::clamp(v * kUnit, -kFar, kFar));
    }

    // The bounds of the samples' positions in 1/256 pixel: the image's pixel centres when
    // limited, else far out.
    void limitTo(float width, float height) {
        lowX_ = lowY_ = -kFarFixed;
        highX_ = highY_ = kFarFixed;
        if (!(width > 0 && height > 0))
            return;
        lowX_ = lowY_ = 0;
        highX_ = int64_t(std::floor((std::max(width - 0.5f, 0.5f) - 0.5) * 256 + 0.5));
        highY_ = int64_t(std::floor((std::max(height - 0.5f, 0.5f) - 0.5) * 256 + 0.5));
    }

    // The `count` pixels of `src` from (x, y): in place where the source holds them all.
    const uint32_t* pixels(int32_t x, int32_t y, int count, uint32_t* room) const {
        if (src_.region.contains(RectL{x, y, x + count, y + 1}) && !src_.pixels.isNull())
            return src_.row(y) + (x - src_.region.left);
        for (int i = 0; i < count; ++i)
            room[i] = reader_.packedAt(x + i, y);
        return room;
    }

    const CascadePass& pass_;
    const ImageTile& src_;
    TileReader reader_;
    RectL region_;
    bool roundUp_;
    int64_t lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
    // For a separable pass: its number among the passes, and its column positions.
    uint64_t number_ = 0;
    std::vector<int32_t> columns_;
};

// The columns [from, to) of a row `dy` (pixel centres) from a centre at column `cx` whose
// pixel centres lie within `radius` of it: shrunk by `spare` pixels on each side (grown when
// negative) for room against the rounding of the distances.
std::array<int64_t, 2> columnsWithin(double dy, double cx, double radius, double spare) {
    const double reach = radius * radius - dy * dy;
    if (!(reach > 0))
        return {0, 0};
    const double half = std::sqrt(reach) - spare;
    auto column = [](double v) { return int64_t(std::clamp(v, -1e15, 1e15)); };
    return {column(std::ceil(cx - half - 0.5)), column(std::floor(cx + half - 0.5)) + 1};
}

// The pixels of a run farther from the centre than the radius take their input back. Those well
// inside it, most of them, are passed over without measuring their distances.
void keepBeyond(const SampleCascade& c, const TileReader& in, int32_t x, int32_t y, int count,
                uint32_t* dst) {
    const float dy = float(y) + 0.5f - c.centre.y;
    // With room for the rounding of the distances in single precision, which grows with them.
    const double spare = 2 + 1e-5 * (double(c.radius) + std::abs(double(c.centre.x)));
    const auto [inFrom, inTo] = columnsWithin(dy, c.centre.x, c.radius, spare);
    const int64_t end = int64_t(x) + count;
    const int64_t skipFrom = std::clamp<int64_t>(inFrom, x, end);
    const int64_t skipTo = std::clamp<int64_t>(inTo, skipFrom, end);
    auto keep = [&](int64_t from, int64_t to) {
        for (int64_t column = from; column < to; ++column)
            if (length(float(column) + 0.5f - c.centre.x, dy) > c.radius)
                dst[column - x] = in.packedAt(int32_t(column), y);
    };
    keep(x, skipFrom);
    keep(skipTo, end);
}

// What the pictures kept from run to run on a thread hold.
enum class Kept { TurnA, TurnB, HalfInput, HalfOutput, NearBy, Count };

// A picture over `region` in memory kept from run to run on the calling thread (fresh memory
// costs a page fault per 4 KB).
ImageTile keptTile(Kept use, const RectL& region) {
    thread_local std::array<std::vector<uint32_t>, size_t(Kept::Count)> stores;
    std::vector<uint32_t>& store = stores[size_t(use)];
    const auto width = int(region.width()), height = int(region.height());
    if (store.size() < size_t(region.area()))
        store.resize(size_t(region.area()));
    return {QImage(reinterpret_cast<uchar*>(store.data()), width, height, width * 4,
                   QImage::Format_ARGB32_Premultiplied),
            region};
}

// A band's scratch picture for pass k, two taking turns.
ImageTile scratchTile(size_t k, const RectL& region) {
    return keptTile(k % 2 == 0 ? Kept::TurnA : Kept::TurnB, region);
}

// Writable pixels of a picture, taken once: the bands write from several threads.
struct Pixels {
    uint32_t* corner;
    ptrdiff_t stride;
    RectL region;

    explicit Pixels(ImageTile& tile)
        : corner(tile.region.isEmpty() ? nullptr : tile.mutableRow(tile.region.top)),
          stride(tile.pixels.bytesPerLine() / 4), region(tile.region) {}

    uint32_t* at(int32_t x, int32_t y) const {
        return corner + (ptrdiff_t(y - region.top) * stride + (x - region.left));
    }
};

// Calls `runs(x, y, count, dst)` for the runs of every row of `area` in `to`, each within a run
// of kPixelRun columns from a multiple of kPixelRun.
template <class Runs> void fill(const Pixels& to, const RectL& area, const Runs& runs) {
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right;) {
            const int32_t end = std::min(area.right, x - intoRun(x) + kPixelRun);
            runs(x, y, int(end - x), to.at(x, y));
            x = end;
        }
}

// Whether some pixel centre of `r` may lie farther than the radius from the centre.
bool reachesBeyond(const SampleCascade& c, const RectL& r) {
    if (!(c.radius > 0))
        return false;
    const double across =
        std::max(std::abs(r.left + 0.5 - c.centre.x), std::abs(r.right - 0.5 - c.centre.x));
    const double down =
        std::max(std::abs(r.top + 0.5 - c.centre.y), std::abs(r.bottom - 0.5 - c.centre.y));
    // With room for the rounding of the distances in single precision.
    return std::hypot(across, down) >= c.radius * (1 - 1e-6) - 1e-3;
}

// Runs the passes over `area` of the output, the ones before the last over what its samples
// reach, each into a picture from `scratch(k, region)`; `fillArea(k, pixels, region, runs)` fills
// what pass k needs of a region of a picture in runs.
template <class Scratch, class FillArea>
void runPasses(const SampleCascade& c, const ImageTile& in, const Pixels& out, const RectL& area,
               const RectL& limit, const Scratch& scratch, const FillArea& fillArea) {
    const std::vector<RectL> regions = passRegions(c, area, limit);
    const TileReader input(in);
    const bool beyond = reachesBeyond(c, area);
    ImageTile previous;
    for (size_t k = 0; k + 1 < c.passes.size(); ++k) {
        ImageTile next = scratch(k, regions[k]);
        fillArea(k, Pixels(next), regions[k], Pass(c, k, k == 0 ? in : previous, regions[k]));
        previous = std::move(next);
    }
    const Pass last(c, c.passes.size() - 1, c.passes.size() == 1 ? in : previous, area);
    fillArea(c.passes.size() - 1, out, area, [&](int32_t x, int32_t y, int count, uint32_t* dst) {
        last(x, y, count, dst);
        if (beyond)
            keepBeyond(c, input, x, y, count, dst);
    });
}

// How far the samples of the passes after the first reach from the pixels of `area` in all, at
// most: how far beyond a band the passes before the last cover. The first pass reads the input,
// which holds all it reaches.
double reachOf(const SampleCascade& c, const RectL& area) {
    const RectF r = area.toRectF();
    auto farthest = [&](const Matrix3x2& m) {
        double most = 0;
        for (const PointF p : {PointF{r.left, r.top}, PointF{r.right, r.top},
                               PointF{r.left, r.bottom}, PointF{r.right, r.bottom}}) {
            const PointF q = m.transformPoint(p);
            most = std::max(most, std::hypot(double(q.x) - p.x, double(q.y) - p.y));
        }
        return most;
    };
    double reach = 0;
    for (size_t k = 1; k < c.passes.size(); ++k) {
        const CascadePass& pass = c.passes[k];
        reach += 1 + std::max(farthest(pass.second), pass.first ? farthest(*pass.first) : 0.0);
    }
    return reach;
}

// Runs whose passes after the first reach no farther than this many pixels beyond what they
// fill go band by band. A band is at least four reaches tall, so farther-reaching runs would
// make too few bands of a 1080p frame to keep six threads busy (a spin blur of Size 1.5 took
// half as long again in bands as pass by pass).
constexpr double kBandReach = 16;
// The bands of a run: a few per thread, so that threads held up elsewhere leave little for the
// others to wait for, and of at most about this many pixels: a band's scratch pictures stay
// within the caches (bands of whole 1080p frames take a tenth longer).
constexpr int kBandsPerThread = 3;
constexpr int64_t kBandPixels = 1920 * 200;
// How far beyond the outer circle handOver() looks, in pixels: room for the rounding of the
// distances.
constexpr double kWithinSpare = 2;

// One cascade's run over what it changes of an output.
struct CascadeRun {
    const SampleCascade* c;
    const ImageTile* in;
    Pixels out;
    RectL area, limit;
    /// When set (> 0), the output is wanted only within this distance of the cascade's centre
    /// and kWithinSpare pixels beyond: its other pixels are left as they are.
    float within = 0;
};

// The rows of each band of a run whose passes reach `reach` pixels: at least four times that, so
// that the rows the passes before the last cover above and below a band stay few beside its own.
int32_t bandRows(const RectL& area, double reach) {
    const int64_t bands =
        std::max<int64_t>(int64_t(platform::render::parallelThreads()) * kBandsPerThread,
                          (area.area() + kBandPixels - 1) / kBandPixels);
    const int64_t rows =
        std::max((area.height() + bands - 1) / bands, int64_t(std::ceil(4 * reach)));
    return int32_t(std::clamp<int64_t>(rows, 1, std::max<int64_t>(area.height(), 1)));
}

// The columns of each row of a pass's region that the passes after it read, [from, to): the
// samples of a turn or a zoom sweep a shape much smaller than its bounding box.
class RowSpans {
public:
    explicit RowSpans(const RectL& region)
        : region_(region),
          columns_(size_t(std::max<int64_t>(region.height(), 0)),
                   {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {}

    // All of `area`'s rows.
    void takeArea(const RectL& area) {
        for (int64_t y = area.top; y < area.bottom; ++y)
            take(y, area.left, area.right);
    }
    // The pixels the bilinear samples of `spans` under `map` read (pixel centres at i + 0.5;
    // a sample at q reads columns floor(q.x - 0.5) and the one after, and so for rows), with a
    // pixel to spare for the rounding of the positions. Rows go in blocks of the columns of all
    // their rows; a block reaches down to the next one's first row, so the blocks stack into one
    // shape, and the map's picture of that shape reaches in a band of rows as far as the picture
    // of its outline: the blocks' sides, the steps between them and the ends of the stack.
    void takeReadBy(const RowSpans& spans, const Matrix3x2& map) {
        const auto at = [&map](double x, double y) {
            return std::array<double, 2>{x * map.m11 + y * map.m21 + map.dx,
                                         x * map.m12 + y * map.m22 + map.dy};
        };
        struct Block {
            double left, right, top, bottom; // pixel centres
        };
        std::optional<Block> above;
        const auto sides = [&](const Block& b, double bottom) {
            takeEdge(at(b.left, b.top), at(b.left, bottom));
            takeEdge(at(b.right, b.top), at(b.right, bottom));
        };
        const auto close = [&] {
            if (!above)
                return;
            sides(*above, above->bottom);
            takeEdge(at(above->left, above->bottom), at(above->right, above->bottom));
            above.reset();
        };
        constexpr int64_t kBlock = 8;
        for (int64_t top = spans.region_.top; top < spans.region_.bottom; top += kBlock) {
            const int64_t bottom = std::min<int64_t>(top + kBlock, spans.region_.bottom);
            int64_t from = std::numeric_limits<int64_t>::max();
            int64_t to = std::numeric_limits<int64_t>::min(), first = 0, last = 0;
            for (int64_t y = top; y < bottom; ++y)
                if (const auto& [l, r] = spans.columns(y); l < r) {
                    first = from > to ? y : first;
                    last = y;
                    from = std::min<int64_t>(from, l);
                    to = std::max<int64_t>(to, r);
                }
            if (from > to) {
                close();
                continue;
            }
            const Block block{double(from) + 0.5, double(to) - 0.5, double(first) + 0.5,
                              double(last) + 0.5};
            if (above) {
                sides(*above, block.top);
                takeEdge(at(above->left, block.top), at(block.left, block.top));
                takeEdge(at(above->right, block.top), at(block.right, block.top));
            } else {
                takeEdge(at(block.left, block.top), at(block.right, block.top));
            }
            above = block;
        }
        close();
    }
    // The pixels within `radius` of `centre` and `grow` pixels beyond, as handOver() takes them.
    void takeDisc(PointF centre, float radius, double grow) {
        for (int64_t y = region_.top; y < region_.bottom; ++y) {
            const float dy = float(y) + 0.5f - centre.y;
            const auto [from, to] = columnsWithin(dy, centre.x, radius, -grow);
            take(y, from, to);
        }
    }
    // What the identity reads: the same pixels.
    void takeSame(const RowSpans& spans) {
        for (int64_t y = spans.region_.top; y < spans.region_.bottom; ++y)
            if (const auto& [l, r] = spans.columns(y); l < r)
                take(y, l, r);
    }

    const std::array<int32_t, 2>& columns(int64_t y) const {
        return columns_[size_t(y - region_.top)];
    }
    const RectL& region() const { return region_; }

private:
    void take(int64_t y, int64_t from, int64_t to) {
        if (y < region_.top || y >= region_.bottom)
            return;
        from = std::max<int64_t>(from, region_.left);
        to = std::min<int64_t>(to, region_.right);
        if (from >= to)
            return;
        auto& [l, r] = columns_[size_t(y - region_.top)];
        l = std::min(l, int32_t(from));
        r = std::max(r, int32_t(to));
    }

    // The reads of the samples on the segment from p to q, row by row.
    void takeEdge(const std::array<double, 2>& p, const std::array<double, 2>& q) {
        constexpr double kSpare = 1;
        const double low = std::min(p[1], q[1]), high = std::max(p[1], q[1]);
        const auto firstRow =
            std::max<int64_t>(region_.top, int64_t(std::floor(low - 0.5 - kSpare)));
        const auto lastRow =
            std::min<int64_t>(region_.bottom - 1, int64_t(std::floor(high - 0.5 + kSpare)) + 1);
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            // Samples whose reads reach the row lie in this band.
            const double bandLow = double(row) - 0.5 - kSpare,
                         bandHigh = double(row) + 1.5 + kSpare;
            double t0 = 0, t1 = 1;
            if (q[1] != p[1]) {
                const double a = (bandLow - p[1]) / (q[1] - p[1]);
                const double b = (bandHigh - p[1]) / (q[1] - p[1]);
                t0 = std::max(0.0, std::min(a, b));
                t1 = std::min(1.0, std::max(a, b));
                if (t0 > t1)
                    continue;
            } else if (p[1] < bandLow || p[1] > bandHigh) {
                continue;
            }
            const double xa = p[0] + t0 * (q[0] - p[0]), xb = p[0] + t1 * (q[0] - p[0]);
            take(row, int64_t(std::floor(std::min(xa, xb) - 0.5 - kSpare)),
                 int64_t(std::floor(std::max(xa, xb) - 0.5 + kSpare)) + 2);
        }
    }

    RectL region_;
    std::vector<std::array<int32_t, 2>> columns_;
};

// The columns of `area` a run's output wants: all of them, or those within its distance.
RowSpans wanted(const CascadeRun& r, const RectL& area) {
    RowSpans spans(area);
    if (r.within > 0)
        spans.takeDisc(r.c->centre, r.within, kWithinSpare);
    else
        spans.takeArea(area);
    return spans;
}

// The columns each pass of a run over `area` fills: what its output wants of the last pass's,
// and what the passes after it read of each one's before.
std::vector<RowSpans> passSpans(const CascadeRun& r, const RectL& area,
                                const std::vector<RectL>& regions) {
    const SampleCascade& c = *r.c;
    std::vector<RowSpans> spans;
    for (size_t k = 0; k + 1 < regions.size(); ++k)
        spans.emplace_back(regions[k]);
    spans.push_back(wanted(r, area));
    for (size_t k = c.passes.size() - 1; k-- > 0;) {
        const CascadePass& next = c.passes[k + 1];
        spans[k].takeReadBy(spans[k + 1], next.second);
        if (next.first)
            spans[k].takeReadBy(spans[k + 1], *next.first);
        else
            spans[k].takeSame(spans[k + 1]);
    }
    return spans;
}

// Calls `runs(x, y, count, dst)` for the columns `spans` holds of rows [top, bottom) in `to`.
template <class Runs>
void fillSpans(const Pixels& to, const RowSpans& spans, int32_t top, int32_t bottom,
               const Runs& runs) {
    for (int32_t y = top; y < bottom; ++y)
        if (const auto [left, right] = spans.columns(y); left < right)
            fill(to, RectL{left, y, right, y + 1}, runs);
}

// Each pass over the whole area, its rows in parallel: for samples that reach far, which would
// make the bands' passes cover many times their own pixels. A pass fills only the columns of its
// rows that the output wants or the passes after it read.
void runWhole(const CascadeRun& r) {
    const SampleCascade& c = *r.c;
    const std::vector<RowSpans> spans = passSpans(r, r.area, passRegions(c, r.area, r.limit));
    const auto inParallel = [&](size_t k, const Pixels& to, const RectL& region, const auto& runs) {
        platform::render::parallelRows(
            int(region.height()), int(region.width()) * int(platform::render::kComputedPixelCost),
            [&](int first, int end) {
                fillSpans(to, spans[k], region.top + first, region.top + end, runs);
            },
            platform::render::kUnevenBandsPerThread);
    };
    const auto fresh = [](size_t, const RectL& region) {
        QImage none;
        return ImageTile::reuse(none, region);
    };
    runPasses(c, *r.in, r.out, r.area, r.limit, fresh, inParallel);
}

// The bands' passes one after the other on each thread, the pictures in between staying in the
// core's cache: the bands of several runs together, so that the threads share them all. A band
// spans its run's rows whole: its passes before the last cover beyond it only above and below,
// and its rows run in few long stretches. Each pass fills only the columns of its rows that the
// output wants or the passes after it read.
void runBands(const std::vector<CascadeRun>& runs) {
    struct Band {
        const CascadeRun* run;
        RectL area;
    };
    std::vector<Band> bands;
    int64_t most = 0;
    for (const CascadeRun& r : runs) {
        const int32_t rows = bandRows(r.area, reachOf(*r.c, r.area));
        for (int32_t top = r.area.top; top < r.area.bottom; top += rows)
            bands.push_back(
                {&r, RectL{r.area.left, top, r.area.right, top + rows}.intersected(r.area)});
        most = std::max(most, int64_t(rows) * r.area.width() * int64_t(r.c->passes.size()));
    }
    platform::render::parallelItems(
        int(bands.size()), int(std::min<int64_t>(most, INT32_MAX)),
        [&](int first, int last) {
            for (int b = first; b < last; ++b) {
                const CascadeRun& r = *bands[size_t(b)].run;
                const RectL& area = bands[size_t(b)].area;
                const std::vector<RowSpans> spans =
                    passSpans(r, area, passRegions(*r.c, area, r.limit));
                runPasses(*r.c, *r.in, r.out, area, r.limit, scratchTile,
                          [&](size_t k, const Pixels& to, const RectL& region, const auto& runs) {
                              fillSpans(to, spans[k], region.top, region.bottom, runs);
                          });
            }
        },
        platform::render::kUnevenBandsPerThread);
}

// The mean of two packed pixels weighed 256 - w and w (0..256), rounded: no channel's sum
// carries into the next.
uint32_t mixPixels(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t redBlue = (((a & 0xff00ffu) * v + (b & 0xff00ffu) * w + 0x800080u) >> 8);
    const uint32_t alphaGreen = ((a >> 8) & 0xff00ffu) * v + ((b >> 8) & 0xff00ffu) * w + 0x800080u;
    return (redBlue & 0xff00ffu) | (alphaGreen & 0xff00ff00u);
}

// Mixes the full cascade's pixels `nearBy` into the halved one's in `out` by the share of each:
// all of the full one's within the inner circle, none beyond the outer one. Each row's pixels well
// inside the inner circle are copied whole, and those well beyond the outer one left alone.
void handOver(const SplitCascade& c, const ImageTile& nearBy, const Pixels& out) {
    const RectL& r = nearBy.region;
    const float band = c.outer - c.inner;
    platform::render::parallelRows(int(r.height()), int(r.width()), [&](int first, int last) {
        for (int32_t y = r.top + first; y < r.top + last; ++y) {
            const uint32_t* from = nearBy.row(y);
            uint32_t* to = out.at(r.left, y);
            const float dy = float(y) + 0.5f - c.full.centre.y;
            const auto [inFrom, inTo] = columnsWithin(dy, c.full.centre.x, c.inner, 2);
            const auto [outFrom, outTo] =
                columnsWithin(dy, c.full.centre.x, c.outer, -kWithinSpare);
            const int64_t left = std::max<int64_t>(r.left, outFrom);
            const int64_t right = std::max(left, std::min<int64_t>(r.right, outTo));
            const int64_t copyFrom = std::clamp<int64_t>(inFrom, left, right);
            const int64_t copyTo = std::clamp<int64_t>(inTo, copyFrom, right);
            auto mix = [&](int64_t x) {
                const float share =
                    (length(float(x) + 0.5f - c.full.centre.x, dy) - c.inner) / band;
                const auto i = size_t(x - r.left);
                if (share <= 0)
                    to[i] = from[i];
                else if (share < 1)
                    to[i] = mixPixels(from[i], to[i], uint32_t(share * 256 + 0.5f));
            };
            for (int64_t x = left; x < copyFrom; ++x)
                mix(x);
            std::memcpy(to + (copyFrom - r.left), from + (copyFrom - r.left),
                        size_t(copyTo - copyFrom) * 4);
            for (int64_t x = copyTo; x < right; ++x)
                mix(x);
        }
    });
}

// The halved cascade of a split one: the full one's centre, radius (with room for the pixels
// the doubling reads) and limits, in half pixels.
SampleCascade halvedCascade(const SplitCascade& c) {
    SampleCascade half;
    half.passes = c.halfPasses;
    half.limitWidth = c.full.limitWidth / 2;
    half.limitHeight = c.full.limitHeight / 2;
    half.centre = {c.full.centre.x / 2, c.full.centre.y / 2};
    half.radius = c.full.radius > 0 ? c.full.radius / 2 + 2 : 0;
    return half;
}

// The pixels of `out` farther than the cascade's radius from its centre take their input back.
void keepAllBeyond(const SampleCascade& c, const ImageTile& in, ImageTile& out) {
    const Pixels to(out);
    const TileReader input(in);
    const RectL& r = out.region;
    platform::render::parallelRows(int(r.height()), int(r.width()), [&](int first, int last) {
        fill(to, RectL{r.left, r.top + first, r.right, r.top + last},
             [&](int32_t x, int32_t y, int count, uint32_t* dst) {
                 keepBeyond(c, input, x, y, count, dst);
             });
    });
}

// Copies into `out` what the cascade leaves as it is of `in`; returns the run for the rest, if
// any.
std::optional<CascadeRun> prepare(const SampleCascade& c, const ImageTile& in, ImageTile& out) {
    const RectL disc = discArea(c.centre.x, c.centre.y, c.radius);
    const bool finite = std::all_of(c.passes.begin(), c.passes.end(), finitePass);
    if (!disc.contains(out.region) || !finite)
        copy(in, out);
    const RectL area = out.region.intersected(disc);
    if (area.isEmpty() || !finite)
        return std::nullopt;
    // Samples beyond the input read transparent (or its edges, when limited) however far out;
    // a pass covers no more than the input's size around it.
    const RectL limit = in.region.inflated(
        int32_t(std::min<int64_t>(std::max(in.region.width(), in.region.height()), 1 << 24)));
    return CascadeRun{&c, &in, Pixels(out), area, limit};
}

// The runs whose samples reach little beyond a band in bands, all together; the others over the
// whole area, pass by pass.
void run(const std::vector<CascadeRun>& runs) {
    std::vector<CascadeRun> banded;
    for (const CascadeRun& r : runs)
        if (reachOf(*r.c, r.area) <= kBandReach)
            banded.push_back(r);
        else
            runWhole(r);
    if (!banded.empty())
        runBands(banded);
}

} // namespace

std::vector<CascadePass> turnPasses(PointF centre, double arc, int count) {
    const double step = arc / (count - 1);
    // Matrix3x2 turns by degrees.
    auto turn = [centre](double angle) {
        return Matrix3x2::rotation(float(angle * 180 / std::numbers::pi), centre);
    };
    // The widest turn in the first pass, which reads the input and so reaches it at no cost: the
    // passes after it cover what the later ones read, less the more those turn.
    std::vector<CascadePass> passes{{turn(-arc / 2), turn(step * (count / 2) - arc / 2)}};
    for (int k = 1; k < count / 2; k *= 2)
        passes.push_back({std::nullopt, turn(step * k)});
    return passes;
}

std::vector<CascadePass> zoomPasses(PointF centre, double nearest, int count) {
    const double f = std::pow(nearest, 1.0 / (count - 1));
    std::vector<CascadePass> passes;
    for (int k = 1; k < count; k *= 2) {
        const auto scale = float(std::pow(f, k));
        passes.push_back({std::nullopt, Matrix3x2::scale(scale, scale, centre)});
    }
    return passes;
}

float farthestFrom(const RectL& r, PointF centre, float radius) {
    const double across = std::max(std::abs(r.left - centre.x), std::abs(r.right - centre.x));
    const double down = std::max(std::abs(r.top - centre.y), std::abs(r.bottom - centre.y));
    const auto d = float(std::hypot(across, down));
    return radius > 0 ? std::min(d, radius) : d;
}

int cascadeSamples(float want, int most) {
    int n = 2;
    while (n < most && float(n) < want)
        n *= 2;
    return n;
}

void runCascade(const SampleCascade& c, const ImageTile& in, ImageTile& out) {
    if (const std::optional<CascadeRun> r = prepare(c, in, out))
        run({*r});
}

void runSplitCascade(const SplitCascade& c, const ImageTile& in, ImageTile& out) {
    const SampleCascade& full = c.full;
    const PointF centre = full.centre;
    const bool finite = std::all_of(c.halfPasses.begin(), c.halfPasses.end(), finitePass);
    if (!finite || !(c.outer > c.inner) || in.region.isEmpty() ||
        farthestFrom(out.region, centre, full.radius) <= c.inner) {
        runCascade(full, in, out);
        return;
    }
    const RectL& r = in.region;
    ImageTile halfIn =
        keptTile(Kept::HalfInput, {halfOf(r.left), halfOf(r.top), halfOf(r.right - 1) + 1,
                                   halfOf(r.bottom - 1) + 1});
    halve(in, halfIn);
    ImageTile halfOut = keptTile(Kept::HalfOutput, halvedRegion(out.region));
    const SampleCascade half = halvedCascade(c);
    std::vector<CascadeRun> runs;
    if (std::optional<CascadeRun> r = prepare(half, halfIn, halfOut))
        runs.push_back(*r);
    // The full cascade within the outer circle, beside the halved one.
    const RectL near = out.region.intersected(discArea(centre.x, centre.y, c.outer));
    ImageTile nearOut = keptTile(Kept::NearBy, near);
    if (std::optional<CascadeRun> r = near.isEmpty() ? std::nullopt : prepare(full, in, nearOut)) {
        r->within = c.outer;
        runs.push_back(*r);
    }
    run(runs);
    doubleUp(halfOut, out);
    if (!near.isEmpty())
        handOver(c, nearOut, Pixels(out));
    if (reachesBeyond(full, out.region))
        keepAllBeyond(full, in, out);
}

} // namespace shading
