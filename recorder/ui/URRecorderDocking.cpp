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

// How often the window system is asked whether a window went, and for how long at most.
constexpr int PollMs = 10;
constexpr int GoneLimitMs = 2000;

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
    // A window manager can drop the request while it still restores the tool bar (a resume
    // right after a pause): it is asked once more, straight.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && internalWinId() &&
        platform::capture::windowShown(uint32_t(internalWinId()))) {
        platform::capture::iconifyWindow(uint32_t(internalWinId()));
        waitUntilGone({this}, 0);
    }
}

void TRRecorder::restoreApplication() {
    if (isMinimized())
        showNormal();
}

void TRRecorder::waitUntilGone(const QList<QWidget*>& windows, int atLeastMs) {
    // The round trip makes the server take every request made so far (a new shape, an unmap,
    // an iconify); a window manager then still has to take the window's frame away.
    QGuiApplication::sync();
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const auto leaving = [](QWidget* w) {
        return w && (!w->isVisible() || w->isMinimized()) && w->internalWinId() &&
               platform::capture::windowShown(uint32_t(w->internalWinId()));
    };
    const auto shown = [&] { return x11 && std::any_of(windows.begin(), windows.end(), leaving); };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < atLeastMs ||
           (shown() && waited.elapsed() < atLeastMs + GoneLimitMs)) {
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
