#include "objects/URDrawTools.h"

#include "core/UREasing.h"
#include "graphics/URCursorEffects.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform::render;

namespace {

constexpr float HighlighterOpacity = 0.6f;
constexpr float BadgeDiscOpacity = 0.5f;
constexpr float BadgeRadius = 1.5f;     // in badge units (Size)
constexpr float BadgeLength = 15;       // drawing length of a badge in badge units
constexpr float ArrowHeadLength = 4;    // in stroke widths
constexpr float ArrowHeadHalfWidth = 2; // in stroke widths
constexpr float EllipseTolerance = 0.05f;

PointF ToPointF(const QPoint& p) {
    return {float(p.x()), float(p.y())};
}

double Distance(const QPoint& a, const QPoint& b) {
    return std::hypot(double(b.x()) - a.x(), double(b.y()) - a.y());
}

double PolylineLength(std::span<const QPoint> points) {
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += Distance(points[i - 1], points[i]);
    return length;
}

std::vector<QPoint> RectangleCorners(const QPoint& p0, const QPoint& p1) {
    return {p0, {p1.x(), p0.y()}, p1, {p0.x(), p1.y()}, p0};
}

GeometryPtr EllipseGeometry(const QPoint& p0, const QPoint& p1) {
    const PointF c{(float(p0.x()) + float(p1.x())) / 2, (float(p0.y()) + float(p1.y())) / 2};
    return Geometry::ellipse({c, std::abs(float(p1.x()) - float(p0.x())) / 2,
                              std::abs(float(p1.y()) - float(p0.y())) / 2});
}

// The arrow's shaft ends where its head begins, one head length before the tip.
struct TRArrowShape {
    double Length = 0; // distance from tail to tip
    double Head = 0;
    PointF Base;

    explicit TRArrowShape(const TRDrawToolEditor& tool) {
        const QPoint &p0 = tool.Points[0], &p1 = tool.Points[1];
        Length = Distance(p0, p1);
        Head = ArrowHeadLength * ToolWidth(tool);
        if (Length > 0)
            Base = {float((p0.x() * Head + p1.x() * (Length - Head)) / Length),
                    float((p0.y() * Head + p1.y() * (Length - Head)) / Length)};
    }
    double Shaft() const { return Length > 0 && Length - Head > 0 ? Length - Head : 0; }
};

GeometryPtr Polyline(std::span<const PointF> points, FigureEnd end) {
    PathBuilder builder;
    builder.setFillMode(FillMode::Winding);
    builder.beginFigure(points.front());
    builder.addLines(points.subspan(1));
    builder.endFigure(end);
    return builder.close();
}

GeometryPtr Polyline(std::span<const QPoint> points, FigureEnd end) {
    std::vector<PointF> pts(points.size());
    std::transform(points.begin(), points.end(), pts.begin(), ToPointF);
    return Polyline(pts, end);
}

StrokeStylePtr ToolStrokeStyle(const TRToolShare& share, double length, float width) {
    StrokeStyleProperties props;
    props.startCap = props.endCap = props.dashCap = CapStyle::Round;
    props.lineJoin = LineJoin::Round;
    props.miterLimit = 10;
    props.dashOffset = 0;
    if (!share.Partial)
        return StrokeStyle::create(props);
    props.dashStyle = DashStyle::Custom;
    const double drawn = length * share.Drawn;
    return StrokeStyle::create(props, {float(drawn / width), float((length - drawn) / width + 1)});
}

// Draws one tool through the budget; every resource lives only for this call.
class TRToolPainter {
public:
    TRToolPainter(DeviceContext& dc, const TRDrawToolEditor& tool, std::int32_t& budget,
                  const TRDrawPace& pace)
        : FDc(dc), FTool(tool), FBudget(budget), FPace(pace), FWidth(ToolWidth(tool)) {}

    void Paint() {
        if (FTool.Tool == dtArrow)
            return PaintArrow();
        if (FTool.Tool == dtNumbering)
            return PaintBadge();
        Stroke(Outline(), FTool.Tool == dtHighlighter ? HighlighterOpacity : 1);
    }

private:
    BrushPtr ToolBrush(float opacity) const {
        return SolidColorBrush::create(ColorFromTColor(FTool.Color), opacity);
    }

    GeometryPtr Outline() const {
        const QPoint &p0 = FTool.Points[0], &p1 = FTool.Points[1];
        switch (FTool.Tool) {
        case dtLine:
            return Polyline(std::span(FTool.Points).first(2), FigureEnd::Open);
        case dtRectangle:
            return Polyline(RectangleCorners(p0, p1), FigureEnd::Closed);
        case dtEllipse:
            return EllipseGeometry(p0, p1);
        default:
            return Polyline(FTool.Points, FigureEnd::Open);
        }
    }

    // Nothing is measured while everything is drawn.
    double Length() const { return FBudget == DrawEverything ? 0 : GetToolLength(FTool); }

    // Returns the share so that the arrow can tell whether its shaft is complete.
    TRToolShare Stroke(const GeometryPtr& geometry, float opacity) {
        const double length = Length();
        const TRToolShare share = SpendToolBudget(FBudget, float(length), FPace);
        const BrushPtr brush = ToolBrush(opacity);
        const StrokeStylePtr style = ToolStrokeStyle(share, length, FWidth);
        if (geometry && brush && style)
            FDc.drawGeometry(*geometry, *brush, FWidth, style.get());
        return share;
    }

    void PaintArrow() {
        const TRArrowShape arrow(FTool);
        if (!(arrow.Length > 0))
            return;
        TRToolShare shaft{0, true};
        if (arrow.Shaft() > 0) {
            const PointF tail = ToPointF(FTool.Points[0]);
            shaft = Stroke(Polyline(std::vector<PointF>{tail, arrow.Base}, FigureEnd::Open), 1);
        }
        if (shaft.Drawn == 1)
            PaintArrowHead(arrow);
    }

    void PaintArrowHead(const TRArrowShape& arrow) {
        const QPoint &p0 = FTool.Points[0], &p1 = FTool.Points[1];
        const double w = ArrowHeadHalfWidth * FWidth / arrow.Length;
        // Differences in double: the points may lie at opposite ends of the integer range.
        const PointF c1{float(arrow.Base.x + w * (double(p0.y()) - p1.y())),
                        float(arrow.Base.y + w * (double(p1.x()) - p0.x()))};
        const PointF c2{2 * arrow.Base.x - c1.x, 2 * arrow.Base.y - c1.y};
        const GeometryPtr head =
            Polyline(std::vector<PointF>{c1, ToPointF(p1), c2}, FigureEnd::Closed);
        // The head is stroked solid: the shaft's dash pattern would cut its outline.
        const BrushPtr brush = ToolBrush(1);
        const StrokeStylePtr style = ToolStrokeStyle({}, 0, FWidth);
        if (!head || !brush || !style)
            return;
        FDc.drawGeometry(*head, *brush, FWidth, style.get());
        FDc.fillGeometry(*head, *brush);
    }

    void PaintBadge() {
        const TRToolShare share = SpendToolBudget(FBudget, float(Length()), FPace);
        const PointF centre = ToPointF(FTool.Points[1]);
        const float radius = BadgeRadius * FWidth;
        const float disc = radius * float(share.Drawn);
        if (const BrushPtr brush = ToolBrush(BadgeDiscOpacity); brush && disc > 0)
            FDc.fillEllipse({centre, disc, disc}, *brush);
        if (share.Drawn == 1)
            PaintBadgeNumber(centre, radius);
    }

    void PaintBadgeNumber(PointF centre, float half) {
        const std::shared_ptr<TextFormat> format =
            TextFormat::create({QStringLiteral("Segoe UI"), 700, FontStyle::Normal, half});
        if (!format)
            return;
        format->setTextAlignment(TextAlignment::Center);
        format->setParagraphAlignment(ParagraphAlignment::Center);
        format->setWordWrapping(WordWrapping::NoWrap);
        const auto layout =
            TextLayoutBox::create(QString::number(FTool.Number), format, 2 * half, 2 * half);
        const BrushPtr white = SolidColorBrush::create({1, 1, 1, 1});
        if (layout && white)
            FDc.drawTextLayout({centre.x - half, centre.y - half}, *layout, *white);
    }

    DeviceContext& FDc;
    const TRDrawToolEditor& FTool;
    std::int32_t& FBudget;
    TRDrawPace FPace;
    float FWidth;
};

} // namespace

bool IsToolDrawable(const TRDrawToolEditor& tool) {
    return tool.Tool >= dtLine && tool.Tool <= dtNumbering && tool.Points.size() >= 2;
}

float ToolWidth(const TRDrawToolEditor& tool) {
    return float(std::clamp(tool.Size, 1, MaxToolSize));
}

float GetToolLength(const TRDrawToolEditor& tool) {
    if (!IsToolDrawable(tool))
        return 0;
    const QPoint &p0 = tool.Points[0], &p1 = tool.Points[1];
    switch (tool.Tool) {
    case dtLine:
        return float(Distance(p0, p1));
    case dtArrow:
        return float(TRArrowShape(tool).Shaft());
    case dtRectangle:
        return float(PolylineLength(RectangleCorners(p0, p1)));
    case dtEllipse:
        return EllipseGeometry(p0, p1)->computeLength({}, EllipseTolerance);
    case dtPen:
    case dtHighlighter:
        return float(PolylineLength(tool.Points));
    case dtNumbering:
        return ToolWidth(tool) * BadgeLength;
    default:
        return 0;
    }
}

float GetToolsLength(std::span<const TRDrawToolEditor> tools) {
    double sum = 0;
    for (const TRDrawToolEditor& tool : tools)
        sum += GetToolLength(tool);
    return float(sum);
}

std::size_t CountPoints(std::span<const TRDrawToolEditor> tools) {
    std::size_t count = 0;
    for (const TRDrawToolEditor& tool : tools)
        count += tool.Points.size();
    return count;
}

std::int32_t ComputeDrawTime(float length, float speed) {
    const double s = speed > 0 ? double(speed) : 1.0;
    const double ms = std::nearbyint(double(length) * 1000 / (s * 1000));
    if (!(ms > 0))
        return 0;
    return ms < double(std::numeric_limits<std::int32_t>::max())
               ? std::int32_t(ms)
               : std::numeric_limits<std::int32_t>::max();
}

TRToolShare SpendToolBudget(std::int32_t& budget, float length, const TRDrawPace& pace) {
    if (budget == DrawEverything)
        return {};
    const std::int32_t t = std::max(ComputeDrawTime(length, pace.Speed), 1);
    if (t < budget) {
        budget -= t;
        return {};
    }
    const double reached = std::clamp(double(budget) / t, 0.0, 1.0);
    budget = 0;
    return {std::clamp(Ease(reached, pace.Ease, 0, 1), 0.0, 1.0), true};
}

void DrawTools(DeviceContext& dc, std::span<const TRDrawToolEditor> tools, std::int32_t drawTime,
               const TRDrawPace& pace) {
    std::int32_t budget = drawTime;
    for (const TRDrawToolEditor& tool : tools) {
        if (!IsToolDrawable(tool))
            continue;
        TRToolPainter(dc, tool, budget, pace).Paint();
        if (budget <= 0)
            return;
    }
}
