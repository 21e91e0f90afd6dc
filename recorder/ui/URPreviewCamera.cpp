/*
 * Builds the preview from the settings, the recorder's state and an optional live look. State
 * gathers these into one value, from which the geometry functions work out size, place and whether
 * the user may drag; painting hands the last camera frame and a scene to FPicture. UpdateState
 * applies size and place together, TryReposition just the place. MoveAnimate switches between the
 * fitted and the former rectangle, with FMoveWorking barring a second run until the first has
 * finished.
 */
#include "recorder/ui/URPreviewCamera.h"

#include "core/URSettings.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>

TpreviewCamera* previewCamera = nullptr;

namespace {

constexpr int FitMs = 300;

} // namespace

TpreviewCamera::TpreviewCamera(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("previewCamera");
    setWindowTitle("Camera Preview");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(320, 240);
    // The top right corner: on a screen 1920 wide the left edge goes to 1920 - 320 = 1600. On one
    // narrower than the preview it stays at 0.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(std::max(0, screen->geometry().width() - width()), 0);
    // The first preview becomes the program's; a further one leaves the pointer alone, and the
    // destructor clears it only for its owner.
    if (!previewCamera)
        previewCamera = this;
}

TpreviewCamera::~TpreviewCamera() {
    if (previewCamera == this)
        previewCamera = nullptr;
}

bool TpreviewCamera::VideoMode() const {
    return RRecorder && RRecorder->RecordToVideo;
}

TRCameraOverlayValues TpreviewCamera::Look() const {
    // A source may have no live look to give; the stored one then applies.
    if (FLookSource)
        if (std::optional<TRCameraOverlayValues> live = FLookSource->LiveCameraLook())
            return *live;
    return StoredCameraLook(SettingsRecord);
}

TRPreviewState TpreviewCamera::State() const {
    const TSettingsRecord& r = SettingsRecord;
    const TRCameraOverlayValues look = Look();
    TRPreviewState s;
    s.videoMode = VideoMode();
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
    // 96 dots per inch count as 1.0, so 144 give 1.5.
    s.dpiScale = logicalDpiX() / 96.0;
    return s;
}

void TpreviewCamera::ShowAnimate(bool AForce) {
    // Called before the show so that the window appears in its place, and again after it because a
    // first show creates the native window that takes the click-through flag.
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
    // Null until the native window exists; the flag is then left for a later call.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, !PreviewCanMove(s));
    const QSize size = PreviewSize(s);
    setGeometry(QRect(PreviewPosition(s, size, pos()), size));
    update();
}

void TpreviewCamera::TryReposition() {
    const TRPreviewState s = State();
    // A preview the user can drag stays where it was put.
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
        // With no rectangle remembered, the preview stays where it is.
        to = ScaleFrom.isEmpty() ? from : ScaleFrom;
        ScaleToFit = false;
    } else {
        ScaleFrom = from;
        // The target is worked out while ScaleToFit is still false; the flag then changes at once,
        // ahead of the animation.
        to = PreviewFitTarget(State());
        ScaleToFit = true;
    }
    auto* move = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A slow start that runs into the target at speed.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    move->setEasingCurve(curve);
    move->setDuration(FitMs);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    connect(move, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& t) {
        setGeometry(PreviewAnimationStep(from, to, t.toDouble()));
    });
    connect(move, &QVariantAnimation::finished, this, [this, to] {
        // Ends exactly on the target, whatever the last step gave, and lets the next fit begin.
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
    // Replaces the pixels together with their alpha; blending would let older content show through
    // the translucent parts.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    TRPreviewScene scene;
    scene.VideoMode = VideoMode();
    scene.ScreenRecorded = RRecorder && RRecorder->ScreenButton()->isChecked();
    scene.OutputBkColor = SettingsRecord.OutputBkColor;
    scene.Look = Look();
    const QImage& picture = FPicture.Compose(FCamera, size(), scene);
    if (picture.isNull()) // nothing to show yet
        painter.fillRect(rect(), Qt::transparent);
    else
        painter.drawImage(0, 0, picture);
}

void TpreviewCamera::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FDown = true;
    FDownP = event->globalPosition().toPoint();
}

void TpreviewCamera::mouseDoubleClickEvent(QMouseEvent*) {
    // The second press of a double click starts no drag (the toolkit's default would take it
    // as a plain press).
}

void TpreviewCamera::mouseMoveEvent(QMouseEvent* event) {
    // Asked at each move, so a drag stops as soon as the preview's place is no longer the user's.
    if (!FDown || !PreviewCanMove(State()))
        return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + now - FDownP);
    // Each move adds just the new step: a press at x 100 followed by moves to 110 and 115 shifts
    // the window by 10, then by 5.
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
