#include "recorder/ui/URPreviewCamera.h"

#include "core/URSettings.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>

TpreviewCamera* previewCamera = nullptr;

namespace {

constexpr int FitMs = 300;

QColor fromStored(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QPainterPath maskPath(int mask, QSize size) {
    const QRectF r(QPointF(0, 0), size);
    const double side = std::min(size.width(), size.height());
    const QRectF square(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPainterPath path;
    switch (mask) {
    case cmRectangle:
        path.addRect(r);
        break;
    case cmRoundRect:
        path.addRoundedRect(r, int(side) / 10, int(side) / 10);
        break;
    case cmEllipse:
        path.addEllipse(r);
        break;
    case cmCircle:
        path.addEllipse(square);
        break;
    case cmSquare:
        path.addRect(square);
        break;
    default:
        break;
    }
    return path;
}

} // namespace

TpreviewCamera::TpreviewCamera(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("previewCamera");
    setWindowTitle("Camera Preview");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(320, 240);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(std::max(0, screen->geometry().width() - width()), 0);
    if (!previewCamera)
        previewCamera = this;
}

TpreviewCamera::~TpreviewCamera() {
    if (previewCamera == this)
        previewCamera = nullptr;
}

TRCameraOverlayValues TpreviewCamera::Look() const {
    if (FLookSource)
        if (std::optional<TRCameraOverlayValues> live = FLookSource->LiveCameraLook())
            return *live;
    return StoredCameraLook(SettingsRecord);
}

TRPreviewState TpreviewCamera::State() const {
    const TSettingsRecord& r = SettingsRecord;
    const TRCameraOverlayValues look = Look();
    TRPreviewState s;
    s.videoMode = RRecorder && RRecorder->RecordToVideo;
    s.screenRecorded = RRecorder && RRecorder->ScreenButton()->isChecked();
    s.cameraWidth = r.CameraWidth;
    s.cameraHeight = r.CameraHeight;
    s.scale = look.Scale;
    s.mask = look.Mask;
    s.position = look.Position;
    s.marginX = look.MarginX;
    s.marginY = look.MarginY;
    s.scaleToFit = ScaleToFit;
    s.frame = recordWindow ? recordWindow->geometry() : QRect();
    s.dpiScale = logicalDpiX() / 96.0;
    return s;
}

void TpreviewCamera::ShowAnimate(bool AForce) {
    UpdateState();
    if (AForce || (RRecorder && (RRecorder->RecordToVideo || SettingsRecord.CameraPreview)))
        show();
    UpdateState();
}

void TpreviewCamera::HideAnimate() {
    hide();
}

void TpreviewCamera::UpdateState() {
    const TRPreviewState s = State();
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, !PreviewCanMove(s));
    const QSize size = PreviewSize(s);
    setGeometry(QRect(PreviewPosition(s, size, pos()), size));
    update();
}

void TpreviewCamera::TryReposition() {
    const TRPreviewState s = State();
    if (!PreviewCanMove(s))
        move(PreviewPosition(s, size(), pos()));
}

void TpreviewCamera::MoveAnimate() {
    if (FMoveWorking)
        return;
    FMoveWorking = true;
    const QRect from = geometry();
    QRect to;
    if (ScaleToFit) {
        to = ScaleFrom.isEmpty() ? from : ScaleFrom;
        ScaleToFit = false;
    } else {
        ScaleFrom = from;
        to = PreviewFitTarget(State());
        ScaleToFit = true;
    }
    auto* move = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    move->setEasingCurve(curve);
    move->setDuration(FitMs);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    connect(move, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& t) {
        setGeometry(PreviewAnimationStep(from, to, t.toDouble()));
    });
    connect(move, &QVariantAnimation::finished, this, [this, to] {
        setGeometry(to);
        FMoveWorking = false;
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void TpreviewCamera::SetCameraFrame(const QImage& frame) {
    FCamera = frame;
    update();
}

void TpreviewCamera::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!FCamera.isNull())
        paintCamera(painter, State());
}

void TpreviewCamera::paintCamera(QPainter& painter, const TRPreviewState& s) {
    const TSettingsRecord& r = SettingsRecord;
    if (!s.videoMode) { // the plain camera picture
        painter.drawImage(rect(), FCamera);
        return;
    }
    const QPainterPath mask = maskPath(s.mask, size());
    if (mask.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!s.screenRecorded) // a camera-only video has the output's background behind it
        painter.fillPath(mask, fromStored(r.OutputBkColor));
    const TRCameraOverlayValues look = Look();
    const int opacity = look.Opacity >= 10 && look.Opacity <= 100 ? int(look.Opacity) : 100;
    painter.setOpacity(opacity / 100.0);
    painter.setClipPath(mask);
    painter.drawImage(rect(), FCamera.mirrored(look.FlipH, look.FlipV));
    if (look.BorderWidth > 0) {
        // Twice the width, centred on the outline: the inner half is the visible ring.
        painter.strokePath(mask, QPen(fromStored(look.BorderColor), 2 * look.BorderWidth));
    }
}

void TpreviewCamera::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FDown = true;
    FDownP = event->globalPosition().toPoint();
}

void TpreviewCamera::mouseMoveEvent(QMouseEvent* event) {
    if (!FDown || !PreviewCanMove(State()))
        return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + now - FDownP);
    FDownP = now;
}

void TpreviewCamera::mouseReleaseEvent(QMouseEvent*) {
    FDown = false;
}

void TpreviewCamera::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction("Hide", this, &TpreviewCamera::HideAnimate);
    menu.exec(event->globalPos());
}
