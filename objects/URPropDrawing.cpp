#include "objects/URPropDrawing.h"

#include "core/UREasing.h"
#include "core/URObject.h"
#include "core/URScenePaint.h"
#include "core/URXmlOut.h"
#include "core/URXmlValues.h"
#include "platform/render/ContextState.h"

#include <algorithm>

using namespace platform::render;

namespace {

// The attribute held to lo..hi; 0 when it is missing or damaged.
std::int32_t ReadInt(const TRXmlNode& element, const char* name, std::int32_t lo, std::int32_t hi) {
    std::int32_t value = 0;
    XmlReadInt(element, QLatin1String(name), value);
    return std::clamp(value, lo, hi);
}

[[noreturn]] void RefuseDrawing(const char* what, std::size_t limit) {
    throw TRDamagedProject(QStringLiteral("A drawing holds more than %1 %2.")
                               .arg(limit)
                               .arg(QLatin1String(what))
                               .toStdString());
}

// Reads one tool; `points` counts the points of the whole drawing so far.
TRDrawToolEditor ReadTool(const TRXmlNode& element, std::size_t& points) {
    TRDrawToolEditor tool;
    const std::int32_t kind = ReadInt(element, "Type", INT32_MIN, INT32_MAX);
    tool.Tool = kind >= dtNone && kind <= dtEnd ? static_cast<TRDrawTool>(kind) : dtNone;
    tool.Color = static_cast<TColor>(ReadInt(element, "Color", INT32_MIN, INT32_MAX));
    tool.Size = ReadInt(element, "Size", 0, MaxToolSize);
    tool.Number = ReadInt(element, "Number", 0, MaxBadgeNumber);
    // The points are counted before any is read, so that a drawing past the bound is refused
    // before it costs memory.
    std::size_t count = 0;
    for (TRXmlNode p = element.FirstChild(); !p.IsNull(); p = p.NextSibling())
        ++count;
    points += count;
    if (points > MaxDrawingPoints)
        RefuseDrawing("points", MaxDrawingPoints);
    tool.Points.reserve(count);
    for (TRXmlNode p = element.FirstChild(); !p.IsNull(); p = p.NextSibling())
        tool.Points.emplace_back(ReadInt(p, "X", -MaxPointCoordinate, MaxPointCoordinate),
                                 ReadInt(p, "Y", -MaxPointCoordinate, MaxPointCoordinate));
    return tool;
}

void WriteTool(TRXmlOut& out, const TRDrawToolEditor& tool) {
    out.Start(QStringLiteral("Tool"));
    out.Int(QLatin1String("Type"), tool.Tool);
    out.Int(QLatin1String("Color"), static_cast<std::int32_t>(tool.Color));
    out.Int(QLatin1String("Size"), tool.Size);
    out.Int(QLatin1String("Number"), tool.Number);
    for (const QPoint& p : tool.Points) {
        out.Start(QStringLiteral("Point"));
        out.Int(QLatin1String("X"), p.x());
        out.Int(QLatin1String("Y"), p.y());
        out.End();
    }
    out.End();
}

} // namespace

TRPropDrawing::TRPropDrawing() : TRPropBase(ptDrawing) {}

void TRPropDrawing::VisitFields(TRPropFields& fields) {
    fields.Bool("Animate", FAnimate);
    // A speed of 0 or below draws at 100 %, an easing outside the table plays Linear: both are
    // kept as read.
    fields.IntIn("Speed", FSpeed, INT32_MIN, MaxDrawingSpeed);
    fields.IntIn("Ease", FEase, INT32_MIN, INT32_MAX);
}

void TRPropDrawing::WriteChildren(TRXmlOut& out) const {
    for (const TRDrawToolEditor& tool : FTools)
        WriteTool(out, tool);
}

void TRPropDrawing::ReadXml(const TRXmlNode& element, bool paste) {
    TRPropBase::ReadXml(element, paste);
    TRDrawToolEditorArray tools;
    std::size_t points = 0;
    for (TRXmlNode t = element.FirstChild(); !t.IsNull(); t = t.NextSibling()) {
        if (tools.size() == MaxDrawingTools)
            RefuseDrawing("tools", MaxDrawingTools);
        tools.push_back(ReadTool(t, points));
    }
    FTools = std::move(tools);
}

std::int32_t TRPropDrawing::DrawDuration() const {
    return ComputeDrawTime(GetToolsLength(FTools), Pace().Speed);
}

void TRPropDrawing::DrawTo(const BitmapPtr& source, std::int32_t drawTime,
                           BitmapPtr& destination) const {
    DeviceContext* dc = SceneContext();
    if (!source || !dc)
        return;
    const SizeU size = source->pixelSize();
    if (!destination || destination->pixelSize() != size)
        destination =
            Bitmap::create(size, {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    if (!destination)
        return;
    const ContextStateGuard guard(*dc);
    dc->setTarget(destination);
    dc->setTransform({});
    dc->beginDraw();
    dc->clear({0, 0, 0, 0});
    dc->drawBitmap(*source, RectF{0, 0, float(size.width), float(size.height)}, 1,
                   Interpolation::Cubic);
    DrawTools(*dc, FTools, drawTime, Pace());
    dc->endDraw();
}
