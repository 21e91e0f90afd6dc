// Gaussian, directional and shadow blurs. Axis-aligned blurs are separable: one pass along the
// rows into a transposed float buffer, one along the columns back out. Small deviations use
// the exact sampled Gaussian; larger ones three box passes of running sums, whose cost does not
// grow with the radius.
#include "platform/render/KernelMath.h"
#include "platform/render/StandardEffects.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

namespace platform::render::effects {

namespace {

// The largest standard deviation the blurs honour.
constexpr float kMaxDeviation = 250;
// Below this deviation the sampled kernel is cheap and more exact than the box passes.
constexpr float kBoxFromDeviation = 4;

// The widest sampled kernel: three deviations of the widest deviation that takes it.
constexpr int kMaxSampledReach = int(3 * kBoxFromDeviation);

// The sampled kernel of `Reach` taps on each side (`w` points at the centre weight, the taps
// k and -k weigh w[k]), four channels at a time, from `line` into `scratch`. One kernel per
// reach, so that its taps unroll and its weights stay in registers: the small blurs are the
// common ones, and a loop over the taps made them cost more than the box passes of the large.
template <int Reach>
void applySampledReach(const float* w, const PixelF* line, int n, PixelF* scratch) {
    using Float4 = float __attribute__((vector_size(16)));
    static_assert(sizeof(PixelF) == sizeof(Float4));
    auto load = [](const PixelF* p) {
        Float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    std::array<float, Reach + 1> weights;
    std::copy(w, w + Reach + 1, weights.begin());
    for (int i = 0; i < n; ++i) {
        const PixelF* centre = line + i + Reach;
        Float4 sum = load(centre) * weights[0];
#pragma GCC unroll 16
        for (int k = 1; k <= Reach; ++k)
            sum += (load(centre - k) + load(centre + k)) * weights[size_t(k)];
        std::memcpy(static_cast<void*>(scratch + i), &sum, sizeof sum);
    }
}

template <int... ReachLess1>
constexpr auto sampledKernels(std::integer_sequence<int, ReachLess1...>) {
    return std::array{&applySampledReach<ReachLess1 + 1>...};
}

// The kernels of reach 1 to kMaxSampledReach.
constexpr auto kSampledKernels =
    sampledKernels(std::make_integer_sequence<int, kMaxSampledReach>{});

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

    // Filters `line` (n + 2 * reach pixels; `scratch` holds as many) and returns where the n
    // filtered pixels are: in `line` or in `scratch`.
    const PixelF* apply(PixelF* line, int n, PixelF* scratch) const {
        if (!weights_.empty())
            return applySampled(line, n, scratch);
        int length = n + 2 * reach_;
        for (const int r : boxes_) {
            if (r == 0)
                continue;
            const int width = 2 * r + 1;
            const float k = 1.0f / float(width);
            PixelF sum;
            for (int i = 0; i < width; ++i)
                sum += line[i];
            length -= 2 * r;
            for (int i = 0; i < length; ++i) {
                scratch[i] = sum * k;
                if (i + 1 < length)
                    sum += line[i + width] + line[i] * -1.0f;
            }
            std::copy(scratch, scratch + length, line);
        }
        return line;
    }

private:
    // The sampled kernel, four channels at a time, folding the symmetric taps, into `scratch`.
    const PixelF* applySampled(const PixelF* line, int n, PixelF* scratch) const {
        kSampledKernels[size_t(reach_ - 1)](weights_.data() + reach_, line, n, scratch);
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
    // At least `count` pixels, contents undefined; valid until the next call on this slot.
    // Grows with room to spare: a blur whose deviation or input changes from frame to frame
    // asks for a little more now and then, and each new buffer is fresh memory again.
    PixelF* get(size_t count) {
        if (count > capacity_) {
            capacity_ = count + count / 4;
            pixels_.reset(static_cast<PixelF*>(::operator new(capacity_ * sizeof(PixelF))));
        }
        return pixels_.get();
    }

private:
    struct Release {
        void operator()(PixelF* p) const { ::operator delete(p); }
    };
    std::unique_ptr<PixelF, Release> pixels_;
    size_t capacity_ = 0;
};

// What the blurs hold scratch memory for: the intermediate of a whole blur (on the thread that
// renders the effect) and the lines a band filters (on every thread that takes a band).
enum class ScratchUse { Intermediate, Lines, Filtered };

PixelF* threadScratch(ScratchUse use, size_t count) {
    thread_local std::array<Scratch, 3> scratch;
    return scratch[size_t(use)].get(count);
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

// The separable blur of `in` into `out`. `in` holds what the input has of out.region grown by
// the filters' reaches (cut to `bounds` in hard mode, where reads beyond `bounds` are mirrored
// back); every pixel beyond it is transparent.
void blurSeparable(const ImageTile& in, ImageTile& out, const LineFilter& fx, const LineFilter& fy,
                   bool hard, const RectL& bounds) {
    const int outW = int(out.region.width()), outH = int(out.region.height());
    const int rowsIn = int(in.region.height());
    const AxisSource srcX{hard, bounds.left, bounds.right};
    const AxisSource srcY{hard, bounds.top, bounds.bottom};
    // Rows pass: every input row filtered to the output's columns, stored transposed.
    PixelF* const columns = threadScratch(ScratchUse::Intermediate, size_t(outW) * size_t(rowsIn));
    // The rows are stored a block at a time: one row's store touches every column's memory,
    // which on a 4K picture is far more than the caches and the address translation hold.
    constexpr int kBlock = 8;
    const int lineX = outW + 2 * fx.reach();
    parallelRows(rowsIn, lineX, [&](int first, int last) {
        const size_t block = size_t(lineX) * kBlock;
        PixelF* const lines = threadScratch(ScratchUse::Lines, block);
        PixelF* const scratch = threadScratch(ScratchUse::Filtered, block);
        const PixelF* filtered[kBlock];
        for (int r0 = first; r0 < last; r0 += kBlock) {
            const int n = std::min(kBlock, last - r0);
            for (int k = 0; k < n; ++k) {
                PixelF* line = lines + size_t(k) * size_t(lineX);
                const uint32_t* src = in.row(in.region.top + r0 + k);
                for (int i = 0; i < lineX; ++i) {
                    const int32_t x = srcX(out.region.left - fx.reach() + i);
                    line[i] = x >= in.region.left && x < in.region.right
                                  ? unpackPixel(src[x - in.region.left])
                                  : PixelF{};
                }
                filtered[k] = fx.apply(line, outW, scratch + size_t(k) * size_t(lineX));
            }
            for (int c = 0; c < outW; ++c) {
                PixelF* column = columns + size_t(c) * size_t(rowsIn) + size_t(r0);
                for (int k = 0; k < n; ++k)
                    column[k] = filtered[k][c];
            }
        }
    });
    // Columns pass: each column filtered and written back into the output rows.
    const int lineY = outH + 2 * fy.reach();
    auto* outBits = reinterpret_cast<uint32_t*>(out.pixels.bits());
    const ptrdiff_t outStride = out.pixels.bytesPerLine() / 4;
    parallelRows(outW, lineY, [&](int first, int last) {
        PixelF* const line = threadScratch(ScratchUse::Lines, size_t(lineY));
        PixelF* const scratch = threadScratch(ScratchUse::Filtered, size_t(lineY));
        for (int c = first; c < last; ++c) {
            const PixelF* column = columns + size_t(c) * size_t(rowsIn);
            for (int i = 0; i < lineY; ++i) {
                const int32_t y = srcY(out.region.top - fy.reach() + i);
                line[i] = y >= in.region.top && y < in.region.bottom ? column[y - in.region.top]
                                                                     : PixelF{};
            }
            const PixelF* filtered = fy.apply(line, outH, scratch);
            for (int i = 0; i < outH; ++i)
                outBits[i * outStride + c] = packPixel(filtered[i]);
        }
    });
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
    parallelRows(rows, length, [&](int first, int last) {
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

    int reachX_ = 0, reachY_ = 0;
    bool hard_ = false;
    mutable RectL bounds_;
};

class GaussianBlurKernel : public BlurKernelBase {
public:
    void prepare(std::span<const PropertyValue> p) override {
        filter_ = LineFilter(std::get<float>(p[GaussianBlurStandardDeviation]));
        reachX_ = reachY_ = filter_.reach();
        hard_ = std::get<uint32_t>(p[GaussianBlurBorderMode]) == BorderHard;
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override {
        blurSeparable(in[0], out, filter_, filter_, hard_, bounds_);
    }

private:
    LineFilter filter_{0};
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
        filter_ = LineFilter(std::get<float>(p[ShadowBlurStandardDeviation]));
        reachX_ = reachY_ = filter_.reach();
        const Vector4 c = std::get<Vector4>(p[ShadowColor]);
        color_ = premultiplied({c.x, c.y, c.z, std::clamp(c.w, 0.0f, 1.0f)});
    }
    void render(std::span<const ImageTile> in, ImageTile& out) const override {
        // Colouring and blurring are both linear: colour the alpha first, then blur. The
        // coloured copy is as large as the picture: fresh memory for it on every frame costs
        // more than the colouring (a 4K frame is beyond the size the allocator recycles).
        ImageTile colored = ImageTile::reuse(colored_, in[0].region);
        mapPixels(in[0], colored, [this](const PixelF& p) { return color_ * p.a; });
        blurSeparable(colored, out, filter_, filter_, false, bounds_);
        colored_ = std::move(colored.pixels);
    }
    bool readsAlphaOnly() const override { return true; }

private:
    LineFilter filter_{0};
    PixelF color_;
    mutable QImage colored_;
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
