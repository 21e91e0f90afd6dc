/*
 * Dims the primary monitor around the capture frame with a black window that takes neither clicks
 * nor focus. The first instance registers itself in recordEffect, and the frame reaches it through
 * that pointer. UpdateRegion places the window and cuts the hole, so it has to run before
 * ShowOverlay, which changes only opacity and visibility.
 */
#include "recorder/ui/URRecordEffect.h"

#include "platform/capture/Windows.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

TrecordEffect* recordEffect = nullptr;

namespace {
constexpr int EffectFadeMs = 300;
}

TrecordEffect::TrecordEffect(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("recordEffect");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setWindowOpacity(0);
    setEnabled(false);
    if (!recordEffect)
        recordEffect = this;
}

TrecordEffect::~TrecordEffect() {
    if (recordEffect == this)
        recordEffect = nullptr;
}

void TrecordEffect::UpdateRegion(const QRect& AFrame) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(0, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Anchored at (0, 0), the window has local coordinates equal to screen coordinates, so AFrame
    // can be cut from the mask untranslated.
    const QRect monitor(QPoint(0, 0), screen->geometry().size());
    setGeometry(monitor);
    setMask(QRegion(monitor).subtracted(QRegion(AFrame)));
}

bool TrecordEffect::CanShow() {
    // The compositing manager is asked about last, once the platform is known to be X.
    return QGuiApplication::screens().size() == 1 &&
           QGuiApplication::platformName() == QLatin1String("xcb") &&
           platform::capture::compositingManagerRunning();
}

void TrecordEffect::ShowOverlay() {
    if (!CanShow())
        return;
    if (FAnimationShow)
        FAnimationShow->stop();
    FAnimationShow = new QPropertyAnimation(this, "windowOpacity", this);
    QEasingCurve timing(QEasingCurve::BezierSpline);
    timing.addCubicBezierSegment({0.42, 0}, {1, 1}, {1, 1});
    FAnimationShow->setEasingCurve(timing);
    FAnimationShow->setDuration(EffectFadeMs);
    FAnimationShow->setStartValue(0.0);
    FAnimationShow->setEndValue(ShownOpacity);
    connect(FAnimationShow, &QObject::destroyed, this, [this] { FAnimationShow = nullptr; });
    // Transparent before it is shown, so the window does not flash at an earlier opacity.
    setWindowOpacity(0);
    show();
    FAnimationShow->start(QAbstractAnimation::DeleteWhenStopped);
}
