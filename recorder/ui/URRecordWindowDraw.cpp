// The capture-area frame while the user draws on the screen: the layer it shows, the mouse it
// hands to the drawing, and the text tool's box.

#include "core/URSettings.h"
#include "platform/capture/InputCatcher.h"
#include "recorder/URDrawer.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QBitmap>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <array>

namespace {

constexpr int DrawnHandle = 8;
constexpr int PanelWidth = 330, DrawPanelWidth = 110;
// Black at alpha 1: invisible to the eye, yet the window takes the mouse there.
constexpr QRgb LayerBackground = 0x01000000;
constexpr int WideMeasure = 1000;

QColor textColor() {
    const std::uint32_t c = SettingsRecord.DrawToolColors[dtText];
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont textFont(const QFont& base) {
    QFont font = base;
    font.setPointSize(std::max(1, int(SettingsRecord.DrawToolSizes[dtText])));
    return font;
}

// The text's size word-broken in `width` pixels, with the box's 1-px frame.
QSize measured(const QFont& font, int width, const QString& text) {
    const QRect r =
        QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return r.size() + QSize(2, 2);
}

// Every pixel the drawing touched: anything above the layer's own alpha of 1, translucent
// highlighter strokes and badges included.
QImage drawnPixels(const QImage& layer) {
    QImage mask(layer.size(), QImage::Format_MonoLSB);
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // set bits are in the region
    mask.fill(0);
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uchar* bits = mask.scanLine(y);
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(row[x]) > 1)
                bits[x >> 3] |= uchar(1 << (x & 7));
    }
    return mask;
}

} // namespace

void TrecordWindow::buildTextBox() {
    edMemo = new QPlainTextEdit(this);
    edMemo->hide();
    edMemo->setFrameShape(QFrame::NoFrame);
    edMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edMemo->document()->setDocumentMargin(0);
    edMemo->setFont(QFont("Segoe UI", 9));
    connect(edMemo, &QPlainTextEdit::textChanged, this, &TrecordWindow::textChanged);
    // The box is moved by the mouse, not edited with it: a press anywhere in it drags it.
    edMemo->viewport()->setCursor(Qt::PointingHandCursor);
    edMemo->viewport()->installEventFilter(this);
    edMemo->installEventFilter(this);
}

void TrecordWindow::SetDrawMode(bool ADrawMode) {
    FDrawMode = ADrawMode;
    const int scaled = (ADrawMode ? DrawPanelWidth : PanelWidth) * logicalDpiX() / 96;
    panel->resize(std::max(scaled, ADrawMode ? DrawPanelWidth : PanelWidth), panel->height());
    for (QWidget* w : std::array<QWidget*, 4>{Label1, edWith, Label2, edHeight})
        w->setVisible(!ADrawMode);
    if (ADrawMode)
        UpdateDrawerTool(0);
    else if (windowHandle())
        windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
    CancelEditTexttMode();
    if (panel->isVisibleTo(this)) {
        panel->hide();
        panel->show();
    }
    ForceRepaint();
}

void TrecordWindow::UpdateDrawerTool(std::uint8_t AspecialOperation) {
    if (!drawer)
        return;
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, SettingsRecord.DrawTool == dtNone);
    if (AspecialOperation != 0)
        CancelEditTexttMode();
    drawer->DoSpecialOperation(AspecialOperation);
    ForceRepaint();
}

void TrecordWindow::ForceRepaint() {
    if (FDrawMode)
        composeLayer();
    UpdateRegion();
    update();
}

void TrecordWindow::composeLayer() {
    const int w = width(), h = height();
    layer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(QColor::fromRgba(LayerBackground));
    if (!drawer)
        return;
    QPainter painter(&layer);
    drawer->DrawTo(&painter, 0, 0);
    if (screenshotmode)
        return;
    const bool full = SettingsRecord.FullScreen != 0;
    const bool recordingPage = recordingPageShown();
    if (!(full && recordingPage))
        TRDrawer::DrawBorder(&painter, w - 1, h - 1);
    if (!full && SettingsRecord.DrawTool != dtNone && !recordingPage)
        TRDrawer::DrawHandles(&painter, w, h, DrawnHandle, 1);
}

QRegion TrecordWindow::drawnRegion() const {
    // Only what is drawn covers the desktop (without a compositing manager alpha is not shown):
    // the window takes the shape of the drawn pixels, the frame and the panel, and the catcher
    // below takes the presses on the rest.
    // Recording the whole screen, the border would lie on the recorded pixels, and a screenshot
    // is of the screen alone: the frame is left out. With "No Drawing" every click goes through
    // to the desktop: the panel and the points, which could take none, are not shown.
    const bool full = SettingsRecord.FullScreen != 0;
    const bool panelShown = panel->isVisibleTo(this) && SettingsRecord.DrawTool != dtNone;
    QRegion region = (full && recordingPageShown()) || screenshotmode
                         ? QRegion()
                         : FrameRegion(size(), panelShown ? panel->geometry() : QRect(), full);
    if (!layer.isNull())
        region += QRegion(QBitmap::fromImage(drawnPixels(layer)));
    if (edMemo->isVisibleTo(this))
        region += edMemo->geometry();
    return region;
}

void TrecordWindow::placeCatcher() {
    const bool wanted = FDrawMode && !screenshotmode && drawer && isVisible() &&
                        SettingsRecord.DrawTool != dtNone &&
                        QGuiApplication::platformName() == QLatin1String("xcb");
    if (!wanted) {
        if (catcher)
            catcher->hide();
        return;
    }
    if (!catcher) {
        catcher = std::make_unique<platform::capture::InputCatcher>();
        catcher->onPointer = [this](const platform::capture::CaughtPointer& p) { caught(p); };
    }
    catcher->placeBelow(std::uint32_t(winId()), geometry());
}

void TrecordWindow::caught(const platform::capture::CaughtPointer& p) {
    using platform::capture::CaughtPointer;
    const Qt::MouseButton button = p.button == 1   ? Qt::LeftButton
                                   : p.button == 3 ? Qt::RightButton
                                   : p.button == 2 ? Qt::MiddleButton
                                                   : Qt::NoButton;
    const QEvent::Type type = p.kind == CaughtPointer::Press     ? QEvent::MouseButtonPress
                              : p.kind == CaughtPointer::Release ? QEvent::MouseButtonRelease
                                                                 : QEvent::MouseMove;
    const Qt::MouseButtons held =
        p.kind == CaughtPointer::Press ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, QPointF(p.pos), QPointF(mapToGlobal(p.pos)),
                      p.kind == CaughtPointer::Move ? Qt::NoButton : button, held, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        mousePressEvent(&event);
    else if (type == QEvent::MouseButtonRelease)
        mouseReleaseEvent(&event);
    else
        mouseMoveEvent(&event);
}

void TrecordWindow::enterEvent(QEnterEvent*) {
    if (FDrawMode && drawer && SettingsRecord.DrawTool != dtNone)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

bool TrecordWindow::drawMouseDown(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool onFrame = panel->isVisible() && SettingsRecord.FullScreen == 0 &&
                         HitTest(size(), p) != TRFrameHit::Client;
    if (!FDrawMode || onFrame)
        return false;
    if (drawer && textOpen) {
        CancelEditTexttMode();
        ForceRepaint();
        return true;
    }
    CancelEditTexttMode();
    if (RRecorder)
        RRecorder->KeepWindowsTopMost();
    if (drawerbuttons)
        drawerbuttons->raise();
    if (drawer && drawer->MouseDown(event->button() == Qt::LeftButton, p.x(), p.y())) {
        if (SettingsRecord.DrawTool == dtText)
            openTextBox(p);
        else
            edMemo->hide();
        ForceRepaint();
    }
    ShowDrawingFull(event->globalPosition().toPoint());
    return true;
}

void TrecordWindow::ShowDrawingFull(QPoint at) {
    if (drawer && drawer->TakeRefusal())
        QToolTip::showText(at,
                           QStringLiteral("The drawing is full: it holds at most %1 objects and "
                                          "%2 points.")
                               .arg(MaxDrawingTools)
                               .arg(MaxDrawingPoints),
                           this);
}

void TrecordWindow::openTextBox(QPoint at) {
    const QSignalBlocker quiet(edMemo);
    const QColor color = textColor();
    // A light text on black, a dark one on grey; the box is half transparent.
    const bool light = (color.red() + color.green() + color.blue()) / 3.0 > 125;
    const QColor back = light ? QColor(0, 0, 0, 128) : QColor(100, 100, 100, 128);
    edMemo->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2;"
                                  " border: 1px solid palette(highlight); }")
                              .arg(back.name(QColor::HexArgb), color.name()));
    edMemo->setFont(textFont(edMemo->font()));
    edMemo->clear();
    edMemo->setGeometry(QRect(at, measured(edMemo->font(), WideMeasure, "Wq")));
    edMemo->show();
    edMemo->setFocus();
    activateWindow();
    textOpen = true;
}

void TrecordWindow::textChanged() {
    const QFont font = textFont(edMemo->font());
    edMemo->setFont(font);
    const QSize least = measured(font, WideMeasure, "WWW");
    const QSize text = measured(font, width() - edMemo->x() - 3, edMemo->toPlainText() + "W");
    // The box grows with the text but never narrows while it is open.
    const int w = std::max({text.width(), least.width(), edMemo->width()});
    const int h = std::max(text.height(), least.height());
    edMemo->resize(w, h);
    ForceRepaint();
}

QPoint TrecordWindow::TextBoxDragged(const QRect& box, QPoint delta, QSize frame) {
    const QPoint at = box.topLeft() + delta;
    return {std::min(std::max(at.x(), 1), frame.width() - box.width() - 1),
            std::min(std::max(at.y(), 1), frame.height() - box.height() - 1)};
}

bool TrecordWindow::textBoxEvent(QObject* watched, QEvent* event) {
    if (watched == edMemo && event->type() == QEvent::FocusOut) {
        // Focus going elsewhere ends the text as a click beside the box does; the box's own
        // context menu keeps it open.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            finishTextBox();
        return false;
    }
    if (watched != edMemo->viewport())
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return false;
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton)
            return false;
        textDragging = true;
        FDragPoint = global;
        return true;
    case QEvent::MouseMove:
        if (!textDragging)
            return false;
        edMemo->move(TextBoxDragged(edMemo->geometry(), global - FDragPoint, size()));
        FDragPoint = global;
        ForceRepaint();
        return true;
    case QEvent::MouseButtonRelease:
        if (!textDragging || mouse->button() != Qt::LeftButton)
            return false;
        textDragging = false;
        return true;
    default:
        return false;
    }
}

void TrecordWindow::changeEvent(QEvent* event) {
    // Another window taking the keyboard (the drawing tool bar, another program) ends the text.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        finishTextBox();
    QWidget::changeEvent(event);
}

void TrecordWindow::finishTextBox() {
    if (!textOpen)
        return;
    CancelEditTexttMode();
    ForceRepaint();
}

void TrecordWindow::CancelEditTexttMode() {
    if (drawer && textOpen) {
        textOpen = false;
        const QRect box = edMemo->geometry().adjusted(1, 1, -1, -1);
        edMemo->hide();
        drawer->UpdateLastText(edMemo->toPlainText(), box.left(), box.top(),
                               box.left() + box.width(), box.top() + box.height());
    }
    // A drag the drawing key, Undo, Redo or Clear cuts off never sees its release: it ends here,
    // or the next move over the frame would go on drawing with no button held.
    if (drawer)
        drawer->MouseUp();
    textOpen = false;
    textDragging = false;
    edMemo->hide();
}
