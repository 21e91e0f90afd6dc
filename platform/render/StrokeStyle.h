// Stroke styles: caps, joins, miter limit and dashes of an outline.
#pragma once

#include <QPainterPath>
#include <QPen>
#include <memory>
#include <vector>

namespace platform::render {

enum class CapStyle { Flat, Square, Round, Triangle };
enum class LineJoin { Miter, Bevel, Round, MiterOrBevel };
enum class DashStyle { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
/// How the stroke width follows the transform: Normal scales with it, Fixed keeps the width in
/// device pixels, Hairline draws one device pixel wide.
enum class StrokeTransformType { Normal, Fixed, Hairline };

struct StrokeStyleProperties {
    CapStyle startCap = CapStyle::Flat;
    CapStyle endCap = CapStyle::Flat;
    CapStyle dashCap = CapStyle::Flat;
    LineJoin lineJoin = LineJoin::Miter;
    float miterLimit = 10;
    DashStyle dashStyle = DashStyle::Solid;
    float dashOffset = 0; ///< in stroke widths
    StrokeTransformType transformType = StrokeTransformType::Normal;
};

class StrokeStyle {
public:
    /// The most periods of its dash pattern a stroke is dashed into: a pattern finer than any
    /// pixel along a path as long as any picture has fewer. A stroke that would take more is
    /// drawn solid (its dashes could not be told apart), so that dashing costs bounded work for
    /// any width.
    static constexpr double maxDashPeriods = 100000;

    /// `dashes` (alternating dash and gap lengths in stroke widths) is used with
    /// DashStyle::Custom only. nullptr when a custom pattern is empty, has a negative or
    /// non-finite entry or sums to zero.
    static std::shared_ptr<StrokeStyle> create(const StrokeStyleProperties& props,
                                               std::vector<float> dashes = {});
    const StrokeStyleProperties& properties() const { return props_; }
    const std::vector<float>& dashes() const { return dashes_; }

    /// A pen of `width` with this style. Qt has one cap for a whole stroke: dashed strokes take
    /// the dash cap (triangle dash caps are drawn round), solid ones the start cap.
    QPen toQPen(const QBrush& brush, float width, float deviceScale) const;

    /// Whether a stroke that is `deviceWidth` pixels wide on the target must be filled as
    /// outline() instead of stroked with toQPen(): a solid one with caps Qt cannot draw
    /// (different start and end caps, or triangles), and a dashed one no wider than a pixel,
    /// whose dashes Qt's pen would measure in pixels instead of stroke widths.
    bool needsOutline(float deviceWidth) const;
    /// The area a stroke of `width` along `path` covers: the dashes with their dash caps, or
    /// for a solid stroke the start and end caps of every open figure. Empty for a path or
    /// width that is not finite.
    QPainterPath outline(const QPainterPath& path, float width) const;
    /// Whether dashing a path `length` long would take more than maxDashPeriods periods of the
    /// pattern; `width` and `deviceScale` (device pixels per unit of the path) as for toQPen
    /// and the transform.
    bool tooManyDashes(double length, float width, float deviceScale, float pixelsPerDip) const;
    /// This style drawn solid: its dash cap at both ends.
    std::shared_ptr<StrokeStyle> solid() const;
    /// The dash pattern in stroke widths; empty for a solid stroke.
    QList<qreal> pattern() const;
    /// Whether a stroke of this style covers exactly the points within half its width of its
    /// path (of its dashes): round joins, round caps wherever it ends, the width scaled with
    /// the transform.
    bool isRound() const;

private:
    StrokeStyle(const StrokeStyleProperties& props, std::vector<float> dashes)
        : props_(props), dashes_(std::move(dashes)) {}
    StrokeStyleProperties props_;
    std::vector<float> dashes_;
};

using StrokeStylePtr = std::shared_ptr<const StrokeStyle>;

/// The pen of a stroke without a style (solid, flat caps, miter joins with limit 10).
QPen defaultPen(const QBrush& brush, float width);

/// Whether every point of the path is finite: a stroke along any other is never drawn.
bool isFinitePath(const QPainterPath& path);

} // namespace platform::render
