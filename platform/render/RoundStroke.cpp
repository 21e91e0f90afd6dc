#include "platform/render/RoundStroke.h"

#include "platform/render/Parallel.h"
#include "platform/render/PixelMemory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace platform::render {

namespace {

// Rows covered together: one list of segments and one grid of samples each.
constexpr int kBandRows = 16;
// A segment reaching more bands than this is kept in one list that every band walks, so that
// the lists hold a bounded number of entries per segment whatever its length.
constexpr int kMostBandsListed = 2;
// Each pixel is sampled on a grid of this many rows of as many columns: a stroke's coverage of a
// pixel is the share of the samples that lie within it. The grid takes the union of overlapping
// segments exactly; a straight edge is off by at most half a sample row or column.
constexpr int kSamples = 16;
using SampleRow = std::uint16_t; // one bit a sample column
static_assert(sizeof(SampleRow) * 8 == kSamples);

// The scale of a transform that keeps angles (rotation, reflection, uniform scale); zero for
// any other.
double similarityScale(const QTransform& m) {
    if (m.type() > QTransform::TxRotate)
        return 0;
    const double x = std::hypot(m.m11(), m.m12()), y = std::hypot(m.m21(), m.m22());
    const double skew = m.m11() * m.m21() + m.m12() * m.m22();
    // Matrices made in single precision are off by a few units of its last place.
    const double tolerance = 1e-6;
    return std::abs(x - y) <= tolerance * x && std::abs(skew) <= tolerance * x * y ? x : 0;
}

// Walks a figure's segments through a dash pattern (device pixels), handing on the dashes'
// pieces. A pattern whose period is not a positive finite length (its lengths too small or too
// large to count in device pixels) draws solid: walking it would never end.
class Dasher {
public:
    Dasher(std::vector<double> pattern, double offset)
        : pattern_(std::move(pattern)), offset_(std::isfinite(offset) ? offset : 0),
          period_(std::accumulate(pattern_.begin(), pattern_.end(), 0.0)) {
        if (!(period_ > 0) || !std::isfinite(period_))
            pattern_.clear();
        restart();
    }

    // The pattern begins again, `offset` into it, with each figure.
    void restart() {
        if (pattern_.empty())
            return;
        double into = offset_ - std::floor(offset_ / period_) * period_;
        index_ = 0;
        while (into >= pattern_[index_]) {
            into -= pattern_[index_];
            index_ = (index_ + 1) % pattern_.size();
        }
        left_ = pattern_[index_] - into;
    }

    template <class Emit> void walk(QPointF a, QPointF b, Emit emit) {
        if (pattern_.empty())
            return emit(a, b);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const auto at = [&](double t) { return length > 0 ? a + (b - a) * (t / length) : a; };
        double t = 0;
        while (length - t >= left_) {
            if (index_ % 2 == 0)
                emit(at(t), at(t + left_));
            t += left_;
            index_ = (index_ + 1) % pattern_.size();
            left_ = pattern_[index_];
        }
        if (index_ % 2 == 0 && length > t)
            emit(at(t), b);
        left_ -= length - t;
    }

private:
    std::vector<double> pattern_;
    double offset_;
    double period_;
    std::size_t index_ = 0;
    double left_ = 0; // of the current dash or gap
};

// The stroke of one segment: the points within `radius` of it, the hull of its end discs.
class Capsule {
public:
    Capsule(double ax, double ay, double bx, double by, double radius)
        : ends_{{ax, ay}, {bx, by}}, radius2_(radius * radius) {
        const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
        if (!(length > 0))
            return;
        // The sides of the rectangle between the discs, where they are not level.
        const double nx = -dy / length * radius, ny = dx / length * radius;
        const double corners[4][2] = {
            {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
        for (int i = 0; i < 4; ++i) {
            const double *p = corners[i], *q = corners[(i + 1) % 4];
            if (p[1] != q[1])
                sides_[sideCount_++] = {std::min(p[1], q[1]), std::max(p[1], q[1]), p[0], p[1],
                                        (q[0] - p[0]) / (q[1] - p[1])};
        }
    }

    // The columns the capsule covers of the row at `y`: empty (left > right) when it misses.
    std::pair<double, double> chord(double y) const {
        double left = std::numeric_limits<double>::infinity(), right = -left;
        for (const auto& [cx, cy] : ends_)
            if (const double h = radius2_ - (y - cy) * (y - cy); h >= 0) {
                const double w = std::sqrt(h);
                left = std::min(left, cx - w);
                right = std::max(right, cx + w);
            }
        for (int i = 0; i < sideCount_; ++i) {
            const Side& e = sides_[i];
            if (y >= e.low && y <= e.high) {
                const double x = e.x + (y - e.y) * e.slope;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return {left, right};
    }

private:
    struct Side {
        double low, high, x, y, slope;
    };
    std::pair<double, double> ends_[2];
    double radius2_;
    Side sides_[4]{};
    int sideCount_ = 0;
};

// Sets the samples of columns first..last (sample columns, inclusive) of one sample row.
void setSamples(SampleRow* row, int first, int last) {
    const int firstPixel = first / kSamples, lastPixel = last / kSamples;
    const auto from = [](int column) { return SampleRow(0xFFFFu << (column % kSamples)); };
    const auto to = [](int column) {
        return SampleRow(0xFFFFu >> (kSamples - 1 - column % kSamples));
    };
    if (firstPixel == lastPixel) {
        row[firstPixel] |= from(first) & to(last);
        return;
    }
    row[firstPixel] |= from(first);
    std::fill(row + firstPixel + 1, row + lastPixel, SampleRow(0xFFFF));
    row[lastPixel] |= to(last);
}

// Writes the share of each pixel's samples that are set into rows top..bottom of `mask`, 255
// for all of them.
void countSamples(const std::vector<SampleRow>& samples, uchar* mask, qsizetype pitch, int width,
                  int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        uchar* out = mask + y * pitch;
        const SampleRow* rows = &samples[std::size_t(y - top) * kSamples * std::size_t(width)];
        for (int x = 0; x < width; ++x) {
            int count = 0;
            for (int k = 0; k < kSamples; ++k)
                count += std::popcount(rows[std::size_t(k) * std::size_t(width) + std::size_t(x)]);
            out[x] = uchar(std::min(255, (count * 255 + 128) / (kSamples * kSamples)));
        }
    }
}

} // namespace

std::optional<RoundStroke> RoundStroke::fromPath(const QPainterPath& path,
                                                 const QTransform& toDevice, double width,
                                                 const QList<qreal>& dashes, double dashOffset) {
    const double scale = similarityScale(toDevice);
    if (!(scale > 0) || !(width > 0))
        return std::nullopt;
    const double unit = width * scale; // a stroke width on the device
    std::vector<double> pattern(dashes.begin(), dashes.end());
    for (double& d : pattern)
        d *= unit;
    Dasher dasher(std::move(pattern), dashOffset * unit);
    RoundStroke stroke(unit / 2);
    stroke.segments_.reserve(std::size_t(path.elementCount()));
    const auto add = [&](QPointF a, QPointF b) { stroke.addSegment(a, b); };
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p = toDevice.map(QPointF(e.x, e.y));
        if (e.isMoveTo())
            dasher.restart();
        else if (e.isLineTo())
            dasher.walk(at, p, add);
        else
            return std::nullopt;
        at = p;
    }
    const double reach = stroke.radius_ + 1;
    stroke.bounds_.adjust(-reach, -reach, reach, reach);
    return stroke;
}

void RoundStroke::addSegment(QPointF a, QPointF b) {
    if (segments_.empty())
        bounds_ = QRectF(a, a);
    bounds_.setCoords(
        std::min({bounds_.left(), a.x(), b.x()}), std::min({bounds_.top(), a.y(), b.y()}),
        std::max({bounds_.right(), a.x(), b.x()}), std::max({bounds_.bottom(), a.y(), b.y()}));
    segments_.push_back({a.x(), a.y(), b.x(), b.y()});
}

QImage RoundStroke::coverage(const QRect& area) const {
    QImage mask = recycledImage(area.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    const int bands = (area.height() + kBandRows - 1) / kBandRows;
    const double reach = radius_ + 1;
    // The bands a segment reaches, first and last; none when it misses the area.
    const auto bandsOf = [&](const Segment& s) -> std::pair<int, int> {
        const double left = std::min(s.ax, s.bx) - reach, right = std::max(s.ax, s.bx) + reach;
        const double top = std::min(s.ay, s.by) - reach - area.top();
        const double bottom = std::max(s.ay, s.by) + reach - area.top();
        if (right < area.left() || left > area.left() + area.width() || bottom < 0 ||
            top > area.height())
            return {1, 0};
        return {int(std::max(top, 0.0)) / kBandRows,
                std::min(int(std::min(bottom, double(area.height()))) / kBandRows, bands - 1)};
    };
    // The segments of each band in one array, band after band (a counting sort).
    std::vector<std::uint32_t> starts(std::size_t(bands) + 1, 0), listed, spanning;
    for (const Segment& s : segments_) {
        const auto [first, last] = bandsOf(s);
        if (first <= last && last - first < kMostBandsListed)
            for (int b = first; b <= last; ++b)
                ++starts[std::size_t(b) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    listed.resize(starts.back());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::uint32_t i = 0; i < segments_.size(); ++i) {
        const auto [first, last] = bandsOf(segments_[i]);
        if (first > last)
            continue;
        if (last - first >= kMostBandsListed)
            spanning.push_back(i);
        else
            for (int b = first; b <= last; ++b)
                listed[next[std::size_t(b)]++] = i;
    }
    const QPointF origin = area.topLeft();
    const int width = area.width();
    uchar* bits = mask.bits(); // detached here, on this thread
    const qsizetype pitch = mask.bytesPerLine();
    parallelItems(
        bands, kBandRows * width,
        [&](int firstBand, int endBand) {
            std::vector<SampleRow> samples(std::size_t(kBandRows * kSamples) * std::size_t(width));
            for (int b = firstBand; b < endBand; ++b) {
                const int top = b * kBandRows, bottom = std::min(top + kBandRows, area.height());
                std::fill(samples.begin(), samples.end(), SampleRow(0));
                for (std::uint32_t k = starts[std::size_t(b)]; k < starts[std::size_t(b) + 1]; ++k)
                    cover(segments_[listed[k]], samples, width, origin, top, bottom);
                for (const std::uint32_t i : spanning)
                    cover(segments_[i], samples, width, origin, top, bottom);
                countSamples(samples, bits, pitch, width, top, bottom);
            }
        },
        kUnevenBandsPerThread);
    return mask;
}

void RoundStroke::cover(const Segment& s, std::vector<SampleRow>& samples, int width,
                        QPointF origin, int firstRow, int endRow) const {
    const double ax = s.ax - origin.x(), ay = s.ay - origin.y();
    const double bx = s.bx - origin.x(), by = s.by - origin.y();
    const double top = std::max<double>(firstRow, std::min(ay, by) - radius_);
    const double bottom = std::min<double>(endRow, std::max(ay, by) + radius_);
    if (!(top < bottom))
        return;
    const int firstSample = int(std::floor(top * kSamples));
    const int endSample = int(std::ceil(bottom * kSamples));
    const Capsule capsule(ax, ay, bx, by, radius_);
    for (int k = firstSample; k < endSample; ++k) {
        const auto [left, right] = capsule.chord((k + 0.5) / kSamples);
        const double first = std::max(std::ceil(left * kSamples - 0.5), 0.0);
        const double last = std::min(std::floor(right * kSamples - 0.5), width * kSamples - 1.0);
        if (first <= last)
            setSamples(&samples[std::size_t(k - firstRow * kSamples) * std::size_t(width)],
                       int(first), int(last));
    }
}

} // namespace platform::render
