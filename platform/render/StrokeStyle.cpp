/*
 * Turns a stroke style into something Qt can draw: a QPen, or a filled area where a single pen
 * cannot show the style. create() lets through only styles whose dashes can be used, and pattern()
 * then hands the dash lengths, in stroke widths, to the pen, the outline and the dash count alike.
 * outline() first asks tooManyDashes() and falls back to solid() if so; for solid strokes it draws
 * a flat-ended body and joins its own caps on.
 */
#include "platform/render/StrokeStyle.h"

#include "platform/render/Geometry.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::render {

namespace {

// Qt has no triangle cap, so a pen shows one as round; outline() draws real triangles on solid
// strokes through capShape().
Qt::PenCapStyle qCap(CapStyle cap) {
    switch (cap) {
    case CapStyle::Square:
        return Qt::SquareCap;
    case CapStyle::Round:
    case CapStyle::Triangle:
        return Qt::RoundCap;
    case CapStyle::Flat:
        break;
    }
    return Qt::FlatCap;
}

// The two miter joins part ways past the miter limit: Qt::SvgMiterJoin falls back to a bevel,
// Qt::MiterJoin keeps a cut-off miter.
Qt::PenJoinStyle qJoin(LineJoin join) {
    switch (join) {
    case LineJoin::Bevel:
        return Qt::BevelJoin;
    case LineJoin::Round:
        return Qt::RoundJoin;
    case LineJoin::MiterOrBevel:
        return Qt::SvgMiterJoin;
    case LineJoin::Miter:
        break;
    }
    return Qt::MiterJoin;
}

// The fixed patterns, in stroke widths, as flat-capped dash/gap lengths.
QList<qreal> presetPattern(DashStyle style) {
    switch (style) {
    case DashStyle::Dash:
        return {2, 2};
    case DashStyle::Dot:
        // A dot is a dash of no length that shows only its caps: round caps fill one width of the
        // two in the period and leave one clear.
        return {0, 2};
    case DashStyle::DashDot:
        return {2, 2, 0, 2};
    case DashStyle::DashDotDot:
        return {2, 2, 0, 2, 0, 2};
    default:
        return {};
    }
}

// Qt skips zero-length dashes, which with square or round caps are dots: make them tiny.
QList<qreal> drawablePattern(QList<qreal> pattern) {
    // Dashes sit at the even indices and gaps at the odd ones, so a gap of zero stays zero.
    for (qsizetype i = 0; i < pattern.size(); i += 2)
        if (pattern[i] <= 0)
            pattern[i] = 1e-3;
    return pattern;
}

// The shape a cap adds beyond `end` of a stroke of `width` leaving in `direction`.
QPainterPath capShape(CapStyle cap, QPointF end, QPointF direction, double width) {
    // `direction` must have length one. For width 10 and direction (1, 0), along is (5, 0) and
    // across (0, 5), so a square cap reaches 5 beyond the end and spans 5 to either side.
    const QPointF along = direction * (width / 2);
    const QPointF across(-along.y(), along.x());
    QPainterPath shape;
    switch (cap) {
    case CapStyle::Square:
        shape.addPolygon(
            QPolygonF{end + across, end + across + along, end - across + along, end - across});
        break;
    case CapStyle::Triangle:
        shape.addPolygon(QPolygonF{end + across, end + along, end - across});
        break;
    case CapStyle::Round:
        shape.addEllipse(end, width / 2, width / 2);
        break;
    case CapStyle::Flat:
        return shape;
    }
    shape.closeSubpath();
    return shape;
}

} // namespace

std::shared_ptr<StrokeStyle> StrokeStyle::create(const StrokeStyleProperties& props,
                                                 std::vector<float> dashes) {
    if (props.dashStyle == DashStyle::Custom) {
        // Written so that NaN fails too; a dasher given NaN or infinite lengths never ends.
        const bool unusable = std::any_of(dashes.begin(), dashes.end(),
                                          [](float d) { return !(d >= 0) || !std::isfinite(d); });
        // Summing from 0.0 adds in double, so large float entries cannot overflow to infinity.
        if (dashes.empty() || unusable || !(std::accumulate(dashes.begin(), dashes.end(), 0.0) > 0))
            return nullptr;
        if (dashes.size() % 2)
            dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    } else {
        // Dashes passed with any other style are dropped, so dashes() is filled for custom styles
        // only.
        dashes.clear();
    }
    return std::shared_ptr<StrokeStyle>(new StrokeStyle(props, std::move(dashes)));
}

QList<qreal> StrokeStyle::pattern() const {
    return props_.dashStyle == DashStyle::Custom ? QList<qreal>(dashes_.begin(), dashes_.end())
                                                 : presetPattern(props_.dashStyle);
}

QPen StrokeStyle::toQPen(const QBrush& brush, float width, float deviceScale) const {
    QPen pen = defaultPen(brush, width);
    pen.setJoinStyle(qJoin(props_.lineJoin));
    pen.setMiterLimit(props_.miterLimit);
    QList<qreal> dashes = pattern();
    const Qt::PenCapStyle cap = qCap(dashes.isEmpty() ? props_.startCap : props_.dashCap);
    pen.setCapStyle(cap);
    // Qt measures the dashes of a cosmetic pen up to one pixel wide in pixels, not in widths.
    const float fixedWidth = width * deviceScale;
    // A Fixed stroke 0.5 pixel wide gets unit 0.5, so a dash of 2 widths is handed to Qt as 1
    // pixel. From one pixel up Qt multiplies by the width itself and the unit stays 1.
    const float unit = props_.transformType == StrokeTransformType::Fixed && fixedWidth < 1
                           ? std::max(fixedWidth, 1e-3f)
                           : 1.0f;
    if (!dashes.isEmpty()) {
        for (qreal& d : dashes)
            d *= unit;
        pen.setDashPattern(drawablePattern(dashes));
        pen.setDashOffset(props_.dashOffset * unit);
    }
    switch (props_.transformType) {
    case StrokeTransformType::Fixed:
        pen.setCosmetic(true);
        pen.setWidthF(fixedWidth);
        break;
    case StrokeTransformType::Hairline:
        pen.setCosmetic(true);
        pen.setWidthF(1);
        break;
    case StrokeTransformType::Normal:
        break;
    }
    return pen;
}

bool StrokeStyle::needsOutline(float deviceWidth) const {
    if (props_.transformType != StrokeTransformType::Normal)
        return false;
    if (props_.dashStyle != DashStyle::Solid)
        return deviceWidth <= 1;
    // Equal ends suit a pen unless both are triangles, which qCap() would make round.
    return props_.startCap != props_.endCap || props_.startCap == CapStyle::Triangle;
}

bool StrokeStyle::tooManyDashes(double length, float width, float deviceScale,
                                float pixelsPerDip) const {
    const QList<qreal> dashes = pattern();
    if (dashes.isEmpty())
        return false;
    // The pattern's unit in device pixels, as toQPen and Qt's pens measure it.
    double unit = double(width) * deviceScale;
    if (props_.transformType == StrokeTransformType::Fixed)
        unit = std::max(double(width) * pixelsPerDip, 1e-3);
    else if (props_.transformType == StrokeTransformType::Hairline)
        unit = 1;
    // With the pattern {2, 2}, width 3 and scale 2 the unit is 6 and the period 24 device pixels,
    // so dashing is allowed up to 2,400,000 pixels of path.
    const double period = std::accumulate(dashes.begin(), dashes.end(), 0.0) * unit;
    // Written so that NaN and infinities count as too many.
    return !(length * deviceScale <= maxDashPeriods * period);
}

bool StrokeStyle::isRound() const {
    const bool roundEnds =
        props_.dashStyle == DashStyle::Solid
            ? props_.startCap == CapStyle::Round && props_.endCap == CapStyle::Round
            : props_.dashCap == CapStyle::Round;
    return roundEnds && props_.lineJoin == LineJoin::Round &&
           props_.transformType == StrokeTransformType::Normal;
}

// Cannot return nullptr, because create() refuses custom patterns only; outline() relies on that.
std::shared_ptr<StrokeStyle> StrokeStyle::solid() const {
    StrokeStyleProperties props = props_;
    props.dashStyle = DashStyle::Solid;
    props.startCap = props.endCap = props.dashCap;
    return create(props);
}

QPainterPath StrokeStyle::outline(const QPainterPath& path, float width) const {
    if (!std::isfinite(width) || !isFinitePath(path))
        return {};
    // Length and width are both in path units here, hence the scales of 1. The solid copy has no
    // pattern, so the call goes one level deep at most.
    if (tooManyDashes(path.length(), width, 1, 1))
        return solid()->outline(path, width);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(qJoin(props_.lineJoin));
    stroker.setMiterLimit(props_.miterLimit);
    const QList<qreal> dashes = pattern();
    if (!dashes.isEmpty()) {
        stroker.setCapStyle(qCap(props_.dashCap));
        stroker.setDashPattern(drawablePattern(dashes));
        stroker.setDashOffset(props_.dashOffset);
        QPainterPath area = stroker.createStroke(path);
        // Dashes and joins may overlap; the odd-even rule would turn such overlaps into holes.
        area.setFillRule(Qt::WindingFill);
        return area;
    }
    // Flat ends here, because the start and end caps may differ and are added separately below.
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath area = stroker.createStroke(path);
    QPainterPath caps;
    for (const FigureEnds& f : openFigureEnds(path)) {
        // The start direction points into the figure, so it is negated to make the cap face
        // outwards.
        caps.addPath(capShape(props_.startCap, f.start, -f.startDirection, width));
        caps.addPath(capShape(props_.endCap, f.end, f.endDirection, width));
    }
    // Closed figures and flat ends add no caps, and the union is then skipped.
    if (!caps.isEmpty())
        area = area.united(caps);
    area.setFillRule(Qt::WindingFill);
    return area;
}

// Control points of curves are elements too and are checked with the rest; an empty path passes.
bool isFinitePath(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// toQPen() starts from this pen too, then sets the style's own cap, join and limit over it.
QPen defaultPen(const QBrush& brush, float width) {
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace platform::render
