#include "recorder/URDrawer.h"

#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace {

constexpr int StrokeAlpha = 255;
constexpr int HighlighterAlpha = 150;
constexpr int BadgeAlpha = 125;
constexpr int EraserOutlineAlpha = 150;
constexpr int EraserOutlineWidth = 3;
constexpr int EraserOutlineGrowth = 2;
const char* const DrawingFontFamily = "Segoe UI";

QColor colorOf(std::uint32_t color, int alpha) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), alpha);
}

bool isDegenerate(const TRDrawObject& o) {
    return o.Points[0] == o.Points[1];
}

bool isClearMarker(const TRDrawObject& o) {
    return o.Tool == dtErase && o.Points[0].x() == -ClearMarkerReach;
}

// The rectangle two points span, corners in either order.
QRect spanned(QPoint a, QPoint b) {
    const QPoint topLeft(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    return QRect(topLeft, QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

QRectF spannedF(QPointF a, QPointF b) {
    return QRectF(a, b).normalized();
}

QFont drawingFont(int points, bool bold) {
    QFont font(DrawingFontFamily);
    font.setPointSize(std::max(1, points));
    font.setBold(bold);
    return font;
}

void drawArrow(QPainter& p, QPointF p0, QPointF p1, int size) {
    const double length = QLineF(p0, p1).length();
    if (length <= 0)
        return;
    QPen pen = p.pen();
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const double head = 4.0 * size;
    const double halfWidth = 2.0 * size;
    const QPointF base = (p0 * head + p1 * (length - head)) / length;
    if (length - head > 0)
        p.drawLine(base, p0);
    const QPointF c1 = base + QPointF(p0.y() - p1.y(), p1.x() - p0.x()) * halfWidth / length;
    const QPointF c2 = 2 * base - c1;
    p.drawLine(c1, p1);
    p.drawLine(c2, p1);
    p.drawLine(c2, c1);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({c1, c2, p1}));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
}

// A click without movement is a dot as wide as the pen; true when the object was one.
bool drawDot(QPainter& p, const TRDrawObject& o, QPointF at, int alpha) {
    if (o.Points.size() != 2 || !isDegenerate(o))
        return false;
    const double radius = o.Size / 2.0;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(o.Color, alpha));
    p.drawEllipse(at, radius, radius);
    p.restore();
    return true;
}

void drawStroke(QPainter& p, const TRDrawObject& o, QPointF shift, int alpha) {
    if (drawDot(p, o, QPointF(o.Points[0]) + shift, alpha))
        return;
    QPen pen = p.pen();
    pen.setColor(colorOf(o.Color, alpha));
    p.setPen(pen);
    QPolygonF line;
    line.reserve(qsizetype(o.Points.size()));
    for (QPoint point : o.Points)
        line << QPointF(point) + shift;
    p.drawPolyline(line);
}

void drawBadge(QPainter& p, const TRDrawObject& o, QPointF centre) {
    const double side = 3.0 * o.Size;
    const QRectF square(centre.x() - side / 2, centre.y() - side / 2, side, side);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(o.Color, BadgeAlpha));
    p.drawEllipse(square);
    p.setFont(drawingFont(o.Size, true));
    p.setPen(Qt::white);
    p.drawText(square, Qt::AlignCenter, QString::number(o.Number));
    p.restore();
}

void drawText(QPainter& p, const TRDrawObject& o, QPointF origin) {
    const QString text = o.Text.trimmed();
    if (text.isEmpty())
        return;
    const QRectF box(origin,
                     QSizeF(o.Points[1].x() - o.Points[0].x(), o.Points[1].y() - o.Points[0].y()));
    p.save();
    p.setFont(drawingFont(o.Size, false));
    p.setPen(colorOf(o.Color, StrokeAlpha));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    p.restore();
}

void outlineEraser(QPainter& p, QRectF area) {
    p.save();
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 0, 0, EraserOutlineAlpha), EraserOutlineWidth));
    const double grow = EraserOutlineGrowth;
    p.drawRect(area.adjusted(-grow, -grow, grow, grow));
    p.restore();
}

// Integer coordinates name pixel centres, as the drawing's hand-made geometry assumes: a 1-px
// line at y = 0 covers row 0, not half of rows -1 and 0.
constexpr QPointF PixelCentre(0.5, 0.5);

QRegion Everywhere(const QPainter& p) {
    return QRegion(0, 0, p.device()->width(), p.device()->height());
}

} // namespace

void TRDrawer::ClearObjects() {
    FObjects.clear();
    m_Undo_Position = -1;
}

int TRDrawer::LastVisible() const {
    return std::min(NrOfObjects() - 1, m_Undo_Position);
}

bool TRDrawer::MouseDown(bool leftButton, int x, int y) {
    if (!leftButton)
        return false;
    // The objects that stay beside the new one: the undone ones are dropped by it.
    const int kept = LastVisible() + 1;
    std::size_t points = 0;
    for (int i = 0; i < kept; ++i)
        points += FObjects[std::size_t(i)].Points.size();
    FFull = std::size_t(kept) >= MaxDrawingTools || points + 2 > MaxDrawingPoints;
    if (FFull)
        return false;
    FPointsLeft = MaxDrawingPoints - points - 2;
    m_drag = true;
    const TRDrawTool tool = TRDrawTool(FSettings.DrawTool);
    const int number = tool == dtNumbering ? NextNumber() : 1;
    TruncateRedo();
    if (FObjects.empty() || IsLastObjectUsed())
        FObjects.emplace_back();
    m_Undo_Position = NrOfObjects() - 1;
    TRDrawObject& o = FObjects.back();
    const int slot = std::min<int>(tool, DrawToolCount - 1);
    o = TRDrawObject{tool,
                     {QPoint(x, y), QPoint(x, y)},
                     FSettings.DrawToolColors[slot],
                     FSettings.DrawToolSizes[slot],
                     number,
                     QString()};
    return true;
}

bool TRDrawer::MouseMove(int x, int y) {
    if (!m_drag || FObjects.empty())
        return false;
    TRDrawObject& o = FObjects.back();
    if (FSettings.DrawTool == dtPen || FSettings.DrawTool == dtHighlighter) {
        FFull = FPointsLeft == 0;
        if (FFull) {
            m_drag = false;
            return false;
        }
        --FPointsLeft;
        o.Points.emplace_back(x, y);
    } else
        o.Points[1] = QPoint(x, y);
    return true;
}

bool TRDrawer::MouseUp() {
    return std::exchange(m_drag, false);
}

void TRDrawer::UpdateLastText(const QString& text, int left, int top, int right, int bottom) {
    if (FObjects.empty() || FObjects.back().Tool != dtText)
        return;
    TRDrawObject& o = FObjects.back();
    o.Text = text;
    o.Points[0] = QPoint(left, top);
    o.Points[1] = QPoint(right, bottom);
}

void TRDrawer::DoSpecialOperation(std::uint8_t operation) {
    const int count = NrOfObjects();
    switch (TRDrawOperation(operation)) {
    case TRDrawOperation::Undo:
        if (count == 0)
            m_Undo_Position = -1;
        else if (m_Undo_Position > count - 1)
            ClearObjects();
        else if (m_Undo_Position >= 0)
            --m_Undo_Position;
        break;
    case TRDrawOperation::Redo:
        if (count == 0 || m_Undo_Position == count - 1)
            break;
        if (m_Undo_Position > count - 1)
            TruncateRedo();
        else if (m_Undo_Position >= -1)
            ++m_Undo_Position;
        break;
    case TRDrawOperation::Clear:
        TruncateRedo();
        FObjects.push_back(TRDrawObject{dtErase,
                                        {QPoint(-ClearMarkerReach, -ClearMarkerReach),
                                         QPoint(ClearMarkerReach, ClearMarkerReach)},
                                        NoColor,
                                        1,
                                        0,
                                        QString()});
        m_Undo_Position = NrOfObjects() - 1;
        break;
    default:
        break;
    }
}

int TRDrawer::NextNumber() const {
    for (int i = LastVisible(); i >= 0; --i) {
        const TRDrawObject& o = FObjects[std::size_t(i)];
        if (o.Tool == dtNumbering)
            return o.Number + 1;
        if (isClearMarker(o))
            break;
    }
    return 1;
}

bool TRDrawer::IsLastObjectUsed() const {
    const TRDrawObject& o = FObjects.back();
    switch (o.Tool) {
    case dtLine:
    case dtArrow:
    case dtRectangle:
    case dtEllipse:
    case dtErase:
        return !isDegenerate(o);
    case dtPen:
    case dtHighlighter:
    case dtNumbering:
        return true;
    case dtText:
        return !isDegenerate(o) && !o.Text.trimmed().isEmpty();
    default:
        return false;
    }
}

void TRDrawer::TruncateRedo() {
    const int count = NrOfObjects();
    if (m_Undo_Position == count - 1)
        return;
    if (count == 0)
        m_Undo_Position = -1;
    else if (m_Undo_Position > count - 1 || m_Undo_Position < -1)
        ClearObjects();
    else
        FObjects.resize(std::size_t(m_Undo_Position + 1));
}

void TRDrawer::ExcludeErasedAreas(QPainter& painter, const QRegion& area, int from, int ax,
                                  int ay) const {
    QRegion visible = area;
    for (int i = from; i <= LastVisible(); ++i) {
        const TRDrawObject& o = FObjects[std::size_t(i)];
        if (o.Tool != dtErase || isDegenerate(o))
            continue;
        visible -= spanned(o.Points[0], o.Points[1]).translated(ax, ay);
    }
    painter.setClipRegion(visible);
}

void TRDrawer::DrawObject(QPainter& p, const QRegion& area, int index, int ax, int ay) const {
    const TRDrawObject& o = FObjects[std::size_t(index)];
    const QPointF shift = QPointF(ax, ay) + PixelCentre;
    const QPointF p0 = QPointF(o.Points[0]) + shift;
    const QPointF p1 = QPointF(o.Points[1]) + shift;
    QPen pen = p.pen();
    pen.setColor(colorOf(o.Color, StrokeAlpha));
    pen.setWidth(o.Size);
    p.setPen(pen);
    p.setBrush(colorOf(o.Color, StrokeAlpha));
    switch (o.Tool) {
    case dtLine:
        p.drawLine(p0, p1);
        break;
    case dtArrow:
        drawArrow(p, p0, p1, o.Size);
        break;
    case dtRectangle:
        p.setBrush(Qt::NoBrush);
        p.drawRect(spannedF(p0, p1));
        break;
    case dtEllipse:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(spannedF(p0, p1));
        break;
    case dtPen:
        drawStroke(p, o, shift, StrokeAlpha);
        break;
    case dtHighlighter:
        drawStroke(p, o, shift, HighlighterAlpha);
        break;
    case dtNumbering:
        drawBadge(p, o, p1);
        break;
    case dtText:
        drawText(p, o, p0);
        break;
    case dtErase:
        ExcludeErasedAreas(p, area, index + 1, ax, ay);
        if (m_drag && index == LastVisible())
            outlineEraser(p, spannedF(p0, p1));
        break;
    default:
        break;
    }
}

void TRDrawer::DrawTo(QPainter* painter, int ax, int ay) const {
    if (!painter || FObjects.empty() || LastVisible() < 0)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);
    // A caller that repaints only a changed part has clipped to it; erasers cut from that part.
    const QRegion area = p.hasClipping() ? p.clipRegion() : Everywhere(p);
    ExcludeErasedAreas(p, area, 0, ax, ay);
    QPen pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    for (int i = 0; i <= LastVisible(); ++i)
        DrawObject(p, area, i, ax, ay);
    p.restore();
}

void TRDrawer::DrawBorder(QPainter* painter, int width, int height) {
    if (!painter)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(PixelCentre);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(0, 0, width, 0);
    p.drawLine(0, 0, 0, height);
    p.drawLine(0, height, width, height);
    p.drawLine(width, 0, width, height);
    p.restore();
}

void TRDrawer::DrawHandles(QPainter* painter, int width, int height, int corner, int border) {
    if (!painter || corner <= 0)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::white, 1);
    p.setPen(pen);
    for (int x = corner; x < width; x += 2 * corner) {
        p.drawLine(x, 0, x + corner, 0);
        p.drawLine(x, height - border, x + corner, height - border);
    }
    for (int y = corner; y < height; y += 2 * corner) {
        p.drawLine(0, y, 0, y + corner);
        p.drawLine(width - 1, y, width - 1, y + corner);
    }
    pen.setColor(Qt::red);
    p.setPen(pen);
    p.setBrush(Qt::white);
    const int right = width - corner, bottom = height - corner;
    const int midX = right / 2, midY = bottom / 2;
    const QPoint corners[] = {{0, 0},          {midX, 0},      {right, 0},  {right, midY},
                              {right, bottom}, {midX, bottom}, {0, bottom}, {0, midY}};
    for (QPoint at : corners)
        p.drawRect(QRect(at, QSize(corner - 1, corner - 1)));
    p.restore();
}
