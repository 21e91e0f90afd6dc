#include "objects/URPropDrawing.h"

#include "core/URScenePaint.h"
#include "core/URXmlOut.h"
#include "core/URXmlValues.h"
#include "platform/render/ContextState.h"

using namespace platform::render;

namespace {

std::int32_t ReadInt(const TRXmlNode& element, const char* name) {
    std::int32_t value = 0;
    XmlReadInt(element, QLatin1String(name), value);
    return value;
}

TRDrawToolEditor ReadTool(const TRXmlNode& element) {
    TRDrawToolEditor tool;
    tool.Tool = static_cast<TRDrawTool>(ReadInt(element, "Type"));
    tool.Color = static_cast<TColor>(ReadInt(element, "Color"));
    tool.Size = ReadInt(element, "Size");
    tool.Number = ReadInt(element, "Number");
    for (TRXmlNode p = element.FirstChild(); !p.IsNull(); p = p.NextSibling())
        tool.Points.emplace_back(ReadInt(p, "X"), ReadInt(p, "Y"));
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
    fields.Int("Speed", FSpeed);
    fields.Int("Ease", FEase);
}

void TRPropDrawing::WriteChildren(TRXmlOut& out) const {
    for (const TRDrawToolEditor& tool : FTools)
        WriteTool(out, tool);
}

void TRPropDrawing::ReadXml(const TRXmlNode& element, bool paste) {
    TRPropBase::ReadXml(element, paste);
    ClearTools();
    for (TRXmlNode t = element.FirstChild(); !t.IsNull(); t = t.NextSibling())
        FTools.push_back(ReadTool(t));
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
