#include "properties/ui/URDrawerCanvas.h"

#include "graphics/URDX12Base.h"
#include "platform/render/ContextState.h"

#include <QMouseEvent>
#include <cmath>

using namespace platform::render;

namespace {

const ColorF Background{43 / 255.0f, 51 / 255.0f, 62 / 255.0f, 1};

bool IsCanvasTool(int kind) {
    return kind >= dtLine && kind <= dtNumbering;
}

} // namespace

TRDrawerEditor::TRDrawerEditor(QWidget* AOwner, const TSettingsRecord& settings)
    : TRCustomControl(AOwner), FSettings(settings) {
    resize(100, 100);
    setCursor(Qt::CrossCursor);
}

void TRDrawerEditor::SetMedia(BitmapPtr media) {
    FMediaBitmap = std::move(media);
    FMediaWidth = FMediaBitmap ? FMediaBitmap->pixelSize().width : 0;
    FMediaHeight = FMediaBitmap ? FMediaBitmap->pixelSize().height : 0;
    FToolsBitmap.reset();
    update();
}

QPoint TRDrawerEditor::ToMedia(QPointF p) const {
    return {int(std::lround((p.x() - width() / 2.0) / FScale + FMediaWidth / 2.0)),
            int(std::lround((p.y() - height() / 2.0) / FScale + FMediaHeight / 2.0))};
}

void TRDrawerEditor::Paint() {
    DeviceContext& dc = *D2DContext;
    const Matrix3x2 saved = dc.transform();
    dc.clear(Background);
    if (FMediaBitmap && FMediaWidth && FMediaHeight) {
        FScale =
            std::min(float(width()) / float(FMediaWidth), float(height()) / float(FMediaHeight));
        if (FScale <= 0 || FScale > 1)
            FScale = 1;
        dc.setTransform(Matrix3x2::scale(FScale, FScale) *
                        Matrix3x2::translation(float(width() / 2), float(height() / 2)));
        const float left = std::trunc(-float(FMediaWidth) / 2);
        const float top = std::trunc(-float(FMediaHeight) / 2);
        const RectF frame{left, top, left + float(FMediaWidth), top + float(FMediaHeight)};
        dc.drawBitmap(*FMediaBitmap, frame, 1, Interpolation::Cubic);
        RenderTools();
        if (FToolsBitmap)
            dc.drawBitmap(*FToolsBitmap, frame, 1, Interpolation::Cubic);
    }
    dc.setTransform(saved);
}

void TRDrawerEditor::RenderTools() {
    DeviceContext& dc = *D2DContext;
    if (!FToolsBitmap)
        FToolsBitmap = Bitmap::create({FMediaWidth, FMediaHeight},
                                      {AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    if (!FToolsBitmap)
        return;
    const ContextStateGuard guard(dc);
    dc.setTarget(FToolsBitmap);
    dc.setTransform({});
    dc.beginDraw();
    dc.clear({0, 0, 0, 0});
    DrawTools(dc, FHistory.Visible(), MaxDrawTime, {Speed, Ease});
    dc.endDraw();
}

void TRDrawerEditor::Notify(const std::function<void()>& callback) {
    if (callback)
        callback();
}

void TRDrawerEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    Notify(OnStrokeBegin);
    const int kind = FSettings.SketchTool;
    // Only the drawing tools make strokes: a clear marker or a text never comes from a drag.
    if (!IsCanvasTool(kind))
        return;
    if (!FHistory.BeginStroke(TRDrawTool(kind), FSettings.SketchToolColors[kind],
                              FSettings.SketchToolSizes[kind], ToMedia(event->position()))) {
        Notify(OnDrawingFull);
        return;
    }
    m_drag = true;
    update();
}

void TRDrawerEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!m_drag || FHistory.Tools().empty())
        return;
    if (!FHistory.MoveStroke(ToMedia(event->position()))) {
        // The stroke ends where the drawing is full.
        m_drag = false;
        Notify(OnDrawingFull);
    }
    update();
    Notify(OnStrokeChange);
}

void TRDrawerEditor::mouseReleaseEvent(QMouseEvent*) {
    m_drag = false;
    update();
    Notify(OnStrokeChange);
}
