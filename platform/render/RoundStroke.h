// The area of a stroke with round joins and round caps: every point within half the width of
// the path (of its dashes, when dashed). For strokes of very many points, where a general
// stroker and a scanline rasteriser that sorts every edge crossing a row grow faster than the
// points: this one covers each segment's own pixels, so the cost is the points plus the pixels
// their segments sweep (each segment's rows times 16 sample rows, each its chord), and the memory
// 40 bytes a segment, a byte a pixel of the coverage and a band's grid of samples (512 bytes a
// column) for each thread.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::render {

class RoundStroke {
public:
    /// The stroke of `width` along `path` under `toDevice`, dashed by `dashes` (alternating dash
    /// and gap lengths in stroke widths, from `dashOffset` widths into the pattern, restarted at
    /// each figure, as a pen measures them; empty: solid). Nothing when `path` has curves, the
    /// width is not positive, or `toDevice` is not a similarity (rotation, reflection, uniform
    /// scale and translation), under which the round stroke would not stay round.
    static std::optional<RoundStroke> fromPath(const QPainterPath& path, const QTransform& toDevice,
                                               double width, const QList<qreal>& dashes,
                                               double dashOffset);

    /// Device pixels the stroke may touch.
    QRectF bounds() const { return bounds_; }

    /// The stroke's coverage of the pixels of `area` (device pixels): an 8-bit alpha image, 255
    /// where the stroke covers the whole pixel. Each pixel is sampled on a grid of 16 x 16 points,
    /// so that overlapping segments count once (their union) and an edge is off by at most half
    /// a sample row or column from the exact area. Rows are covered in parallel bands, each from
    /// the segments that reach it.
    QImage coverage(const QRect& area) const;

private:
    struct Segment {
        double ax, ay, bx, by;
    };
    explicit RoundStroke(double radius) : radius_(radius) {}
    void addSegment(QPointF a, QPointF b);
    // Sets the samples `s` covers in rows firstRow..endRow of a band of sample rows (`width`
    // pixels each, sample row 0 at pixel row firstRow), pixel (0,0) at `origin`.
    void cover(const Segment& s, std::vector<std::uint16_t>& samples, int width, QPointF origin,
               int firstRow, int endRow) const;

    double radius_;
    std::vector<Segment> segments_;
    QRectF bounds_;
};

} // namespace platform::render
