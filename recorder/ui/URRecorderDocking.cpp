// The recorder tool bar docking beside the capture area, so that it is not recorded; its own
// moves are told apart from the user's drags by the place it last docked at.

#include "platform/capture/Windows.h"
#include "recorder/URToolbarDocking.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// How often the window system is asked whether a window went, how often a minimise it did not
// carry out is asked for again, and how long it is waited for at most: a busy machine can keep
// a window manager from its work for seconds, and no picture may show the window meanwhile.
constexpr int PollMs = 10;
constexpr int AskAgainMs = 300;
constexpr int GoneLimitMs = 15000;

} // namespace

void TRRecorder::TryRePosition() {
    TrecordWindow* frame = Frame();
    // Only the camera is recorded: the tool bar keeps clear of its overlay, the preview.
    const bool cameraOnly = !btnScreen->isChecked() && btnCamera->isChecked() && previewCamera;
    TRDockPlace place{frameGeometry(),
                      cameraOnly ? previewCamera->frameGeometry() : frame->GetCaptureRect(),
                      frame->GetFullScreenRect(SettingsRecord.FullScreenDisplay),
                      {}};
    for (QScreen* screen : QGuiApplication::screens())
        place.workAreas << screen->availableGeometry();
    const QRect target = ::TryRePosition(place, SettingsRecord.ToolbarAlignment, FDock);
    if (target.topLeft() == place.toolbar.topLeft())
        return;
    FDockedAt = target.topLeft();
    move(target.topLeft());
}

void TRRecorder::dockForRecording() {
    FDock.reposition = true;
    TryRePosition();
    // No room beside the area: the tool bar would be recorded, so it steps aside.
    if (FDock.lastreposition == DockInside)
        minimiseForRecording();
}

void TRRecorder::minimiseForRecording() {
    showMinimized();
    waitUntilGone({this}, SettleMs);
}

void TRRecorder::restoreApplication() {
    if (isMinimized())
        showNormal();
}

void TRRecorder::waitUntilGone(const QList<QWidget*>& windows, int atLeastMs) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // What is to be gone is settled before any event is taken: a window manager's late word on
    // a window (the restore of a pause just before) can turn a minimised window normal again
    // in the toolkit while the window manager dropped the minimise.
    QList<std::uint32_t> hidden, minimised;
    for (QWidget* w : windows) {
        if (!x11 || !w || !w->internalWinId())
            continue;
        if (w->isMinimized())
            minimised << std::uint32_t(w->internalWinId());
        else if (!w->isVisible())
            hidden << std::uint32_t(w->internalWinId());
    }
    // The round trip makes the server take every request made so far (a new shape, an unmap,
    // an iconify); a window manager then still has to take the window's frame away.
    QGuiApplication::sync();
    const auto shown = [](std::uint32_t id) { return platform::capture::windowShown(id); };
    QElapsedTimer waited, asked;
    waited.start();
    asked.start();
    for (;;) {
        const bool some = std::any_of(hidden.begin(), hidden.end(), shown) ||
                          std::any_of(minimised.begin(), minimised.end(), shown);
        if (waited.elapsed() >= atLeastMs && (!some || waited.elapsed() >= GoneLimitMs))
            return;
        // A window manager can drop an iconify it gets while it still restores the window:
        // whatever is still shown is asked again, straight.
        if (asked.elapsed() >= AskAgainMs) {
            for (std::uint32_t id : minimised)
                if (shown(id))
                    platform::capture::iconifyWindow(id);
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
