// The recorder tool bar docking beside the capture area, so that it is not recorded; its own
// moves are told apart from the user's drags by the place it last docked at.

#include "platform/capture/Windows.h"
#include "recorder/URToolbarDocking.h"
#include "recorder/ui/URLeavingArea.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// How often the window system is asked whether a window went, how often a minimise it did not
// carry out is asked for again, when the program takes a window off the screen itself, and how
// long it is waited for at most: a busy machine can keep a window manager from its work for
// seconds, and no picture may show the window meanwhile. Without a window manager, or with one
// that does not minimise, the window would never go.
constexpr int PollMs = 10;
constexpr int AskAgainMs = 300;
constexpr int WithdrawAfterMs = 900;
constexpr int GoneLimitMs = 15000;
// A window manager's frame taking a window's new shape, the tool bar's docking move, and a
// compositing manager's painting over what they left (counted from when they went) are waited
// for only this long: a window manager that never passes a shape on, or keeps the tool
// bar where it was, would otherwise hold the recording's first picture for the whole limit. A
// busy machine keeps a window manager from its work for a second and more, and the frame's
// handles would then be in the first picture: the limit leaves it three.
constexpr int FrameLimitMs = 3000;

std::uint32_t windowId(const QWidget* w) {
    return std::uint32_t(w->internalWinId());
}

// The monitor most of `area` is on; `fallback` when it is on none.
QRect monitorHolding(const QRect& area, const QRect& fallback) {
    QRect holding = fallback;
    qint64 most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = area.intersected(screen->geometry());
        const qint64 size = qint64(common.width()) * common.height();
        if (size > most) {
            most = size;
            holding = screen->geometry();
        }
    }
    return holding;
}

} // namespace

QRect TRRecorder::screenInput() const {
    return SettingsRecord.FullScreen ? Frame()->GetFullScreenRect(SettingsRecord.FullScreenDisplay)
                                     : Frame()->GetCaptureRect();
}

QRect TRRecorder::recordedArea() const {
    // Only the camera is recorded: the tool bar keeps clear of its overlay, the preview.
    const bool cameraOnly = !btnScreen->isChecked() && btnCamera->isChecked() && previewCamera;
    return cameraOnly ? previewCamera->frameGeometry() : Frame()->GetCaptureRect();
}

void TRRecorder::TryRePosition() {
    const QRect area = recordedArea();
    const QRect monitor = Frame()->GetFullScreenRect(SettingsRecord.FullScreenDisplay);
    TRDockPlace place{frameGeometry(), area, monitor, monitorHolding(area, monitor), {}};
    for (QScreen* screen : QGuiApplication::screens())
        place.workAreas << screen->availableGeometry();
    const QRect target = ::TryRePosition(place, SettingsRecord.ToolbarAlignment, FDock);
    if (target.topLeft() == place.toolbar.topLeft())
        return;
    FDockedAt = target.topLeft();
    move(target.topLeft());
}

bool TRRecorder::dockBeside() {
    FDock.reposition = true;
    TryRePosition();
    return FDock.lastreposition == DockInside;
}

void TRRecorder::dockForRecording() {
    // No room beside the area: the tool bar would be recorded, so it steps aside.
    if (dockBeside())
        minimiseForRecording();
}

void TRRecorder::leaveArea() {
    FLeaving.emplace(screenInput());
    Frame()->StartRecording();
    if (!fullScreenRecorded())
        dockBeside();
}

bool TRRecorder::fullScreenRecorded() const {
    return SettingsRecord.FullScreen && btnScreen->isChecked();
}

bool TRRecorder::mustStepAside() const {
    return fullScreenRecorded() || FDock.lastreposition == DockInside;
}

void TRRecorder::stepAside() {
    if (FSteppedAside.isValid())
        return;
    showMinimized();
    FSteppedAside.start();
}

std::function<void()> TRRecorder::stepAsideFromAnyThread() const {
    if (!mustStepAside() || QGuiApplication::platformName() != QLatin1String("xcb") ||
        !internalWinId())
        return {};
    return [window = windowId(this)] { platform::capture::iconifyWindow(window); };
}

void TRRecorder::dockForResume() {
    // The user may have moved the tool bar during the pause: it stays where they put it unless
    // the recording would show it.
    if (frameGeometry().intersects(recordedArea()))
        dockForRecording();
}

void TRRecorder::minimiseForRecording() {
    showMinimized();
    waitUntilGone({this}, SettleMs);
}

void TRRecorder::restoreApplication() {
    if (isMinimized())
        showNormal();
    // What the program took off the screen itself comes back as it was.
    for (const QPointer<QWidget>& w : std::exchange(FWithdrawn, {}))
        if (w && w->internalWinId())
            platform::capture::mapWindow(windowId(w));
}

void TRRecorder::withdraw(QWidget* w) {
    FWithdrawn << w;
    platform::capture::withdrawWindow(windowId(w));
}

void TRRecorder::waitUntilGone(const QList<QWidget*>& windows, int atLeastMs,
                               TRLeavingArea* leaving) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // What is to be gone is settled before any event is taken: a window manager's late word on
    // a window (the restore of a pause just before) can turn a minimised window normal again
    // in the toolkit while the window manager dropped the minimise.
    QList<QPointer<QWidget>> hidden, minimised, shaped;
    for (QWidget* w : windows) {
        if (!x11 || !w || !w->internalWinId())
            continue;
        if (w->isMinimized())
            minimised << w;
        else if (!w->isVisible())
            hidden << w;
        else if (!w->mask().isEmpty())
            shaped << w;
    }
    // The round trip makes the server take every request made so far (a new shape, an unmap,
    // an iconify); a window manager then still has to take the window's frame away.
    QGuiApplication::sync();
    // A window closed meanwhile is gone.
    const auto shown = [](const QPointer<QWidget>& w) {
        return w && w->internalWinId() && platform::capture::windowShown(windowId(w));
    };
    // A shown window that gave up part of itself (the capture frame its handles and size panel)
    // is gone from there only once its window manager's frame took the new shape as well.
    const auto beyondShape = [](const QPointer<QWidget>& w) {
        return w && w->internalWinId() && platform::capture::frameShowsBeyondShape(windowId(w));
    };
    // The tool bar docked beside the area is out of the picture only once its window manager
    // carried out the move.
    const auto movingOut = [this, x11] {
        if (!x11 || !isVisible() || isMinimized() || !internalWinId() ||
            frameGeometry().intersects(recordedArea()))
            return false;
        const std::optional<QRect> onScreen = platform::capture::visibleWindowRect(windowId(this));
        return onScreen && onScreen->intersects(recordedArea());
    };
    QElapsedTimer waited, asked, settled;
    waited.start();
    asked.start();
    settled.start();
    bool withdrawn = false;
    for (;;) {
        const bool going = waited.elapsed() < GoneLimitMs &&
                           (std::any_of(hidden.begin(), hidden.end(), shown) ||
                            std::any_of(minimised.begin(), minimised.end(), shown));
        const bool framing =
            waited.elapsed() < FrameLimitMs &&
            (std::any_of(shaped.begin(), shaped.end(), beyondShape) || movingOut());
        // The screen is painted over what the windows left only after they went: its limit
        // counts from then.
        if (going || framing)
            settled.restart();
        const bool painting = leaving && settled.elapsed() < FrameLimitMs && !leaving->Cleared();
        if (waited.elapsed() >= atLeastMs && !going && !framing && !painting)
            return;
        // A window manager can drop an iconify it gets while it still restores the window:
        // whatever is still shown is asked again, straight, and in the end taken off the
        // screen by the program.
        if (!withdrawn && asked.elapsed() >= AskAgainMs) {
            withdrawn = waited.elapsed() >= WithdrawAfterMs;
            for (const QPointer<QWidget>& w : minimised) {
                if (!shown(w))
                    continue;
                if (withdrawn)
                    withdraw(w);
                else
                    platform::capture::iconifyWindow(windowId(w));
            }
            asked.restart();
        }
        QEventLoop wait;
        QTimer::singleShot(PollMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void TRRecorder::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Any move but to where the docking put it is the user's: the tool bar then stays put.
    if (frameGeometry().topLeft() != FDockedAt)
        FDock.reposition = false;
}
