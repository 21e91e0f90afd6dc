#include "objects/URPropDrawing.h"

#include "core/URScenePaint.h"
#include "core/URXmlValues.h"
#include "platform/render/ContextState.h"

using namespace platform::render;

namespace {

std::int32_t ReadInt(const QDomElement& element, const char* name) {
    std::int32_t value = 0;
    XmlReadInt(element, QString::fromLatin1(name), value);
    return value;
}

TRDrawToolEditor ReadTool(const QDomElement& element) {
    TRDrawToolEditor tool;
    tool.Tool = static_cast<TRDrawTool>(ReadInt(element, "Type"));
    tool.Color = static_cast<TColor>(ReadInt(element, "Color"));
    tool.Size = ReadInt(element, "Size");
    tool.Number = ReadInt(element, "Number");
    for (QDomElement p = element.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        tool.Points.emplace_back(ReadInt(p, "X"), ReadInt(p, "Y"));
    return tool;
}

void WriteTool(QDomElement parent, const TRDrawToolEditor& tool) {
    QDomElement element = XmlAppendChild(parent, QStringLiteral("Tool"));
    XmlSetInt(element, QStringLiteral("Type"), tool.Tool);
    XmlSetInt(element, QStringLiteral("Color"), static_cast<std::int32_t>(tool.Color));
    XmlSetInt(element, QStringLiteral("Size"), tool.Size);
    XmlSetInt(element, QStringLiteral("Number"), tool.Number);
    for (const QPoint& p : tool.Points) {
        QDomElement point = XmlAppendChild(element, QStringLiteral("Point"));
        XmlSetInt(point, QStringLiteral("X"), p.x());
        XmlSetInt(point, QStringLiteral("Y"), p.y());
    }
}

} // namespace

TRPropDrawing::TRPropDrawing() : TRPropBase(ptDrawing) {}

void TRPropDrawing::VisitFields(TRPropFields& fields) {
    fields.Bool("Animate", FAnimate);
    fields.Int("Speed", FSpeed);
    fields.Int("Ease", FEase);
}

QDomElement TRPropDrawing::SaveToXML(QDomNode parent) const {
    QDomElement element = TRPropBase::SaveToXML(parent);
    for (const TRDrawToolEditor& tool : FTools)
        WriteTool(element, tool);
    return element;
}

void TRPropDrawing::OpenFromXML(const QDomElement& element, bool paste) {
    TRPropBase::OpenFromXML(element, paste);
    ClearTools();
    for (QDomElement t = element.firstChildElement(); !t.isNull(); t = t.nextSiblingElement())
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
