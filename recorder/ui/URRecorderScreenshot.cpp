// The tool bar's screenshot button and key: one shot of the recorded area (or of the webcam
// preview when only the camera is on), listed with its recording time, and the optional
// snapshot of the webcam beside it. A shot that cannot be saved is told outside the recording.

#include "recorder/URRecordingRun.h"
#include "recorder/URScreenCapture.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QStackedWidget>
#include <QToolButton>

namespace {

// The written file's name, or empty with the reason in `error` when the picture was taken but
// could not be written.
QString shoot(const QRect& area, bool logo, const QString& name, QString& error,
              const QImage& camera = {}) {
    TRScreenCapture shot(SettingsRecord);
    shot.SetParams(area, logo);
    shot.Capture(name, camera);
    error = shot.ErrorText;
    return shot.FileName;
}

} // namespace

QRect TRRecorder::screenshotArea() const {
    if (btnScreen->isChecked()) {
        TrecordWindow* frame = Frame();
        return SettingsRecord.FullScreen
                   ? frame->GetFullScreenRect(SettingsRecord.FullScreenDisplay)
                   : frame->GetCaptureRect();
    }
    return previewCamera ? previewCamera->frameGeometry() : QRect();
}

void TRRecorder::ScreenshotClicked() {
    if (!btnScreen->isChecked() && !btnCamera->isChecked())
        return;
    TrecordWindow* frame = btnScreen->isChecked() ? Frame() : nullptr;
    // A press while an earlier shot waits for the frame to leave the screen is that shot's.
    if (frame && frame->screenshotmode)
        return;
    const bool modeSet = frame && pageViewer->currentWidget() == pageStart;
    if (modeSet) {
        // The frame's panel and points lie inside the area: the frame leaves the screen, and
        // the windows below have the settling time to paint what it covered, before the shot.
        frame->screenshotmode = true;
        frame->ForceRepaint();
        waitUntilGone({}, SettleMs);
    }
    // The time of a shot taken while paused is the time of the pause.
    const auto time = uint32_t(FRun ? std::max<int64_t>(FRun->RecordedMs(), 0) : 0);
    const QString stamp = RecorderTimeStamp(QDateTime::currentDateTime());
    QString error;
    const QString file = shoot(screenshotArea(), RecordToVideo,
                               ScreenshotBaseName(SettingsRecord.ScreenshotName.text(), stamp,
                                                  SettingsRecord.ScreenshotFormat),
                               error);
    // A shot that could not be written is not listed.
    if (!file.isEmpty())
        screenshotslist.push_back({time, file});
    if (modeSet) {
        frame->screenshotmode = false;
        frame->ForceRepaint();
    }
    if (!error.isEmpty())
        tellShotFailure(QStringLiteral("The screenshot could not be saved: %1").arg(error));
    if (SettingsRecord.ScreenshotCamera && !FCameraBitmap.isNull()) {
        shoot(FCameraBitmap.rect(), RecordToVideo, "Camera " + stamp, error, FCameraBitmap);
        if (!error.isEmpty())
            tellShotFailure(
                QStringLiteral("The camera snapshot could not be saved: %1").arg(error));
    }
}

void TRRecorder::tellShotFailure(const QString& text) {
    if (FRun && FRun->Recording())
        FShotFailures << text;
    else
        inform(text);
}

void TRRecorder::tellHeldShotFailures() {
    FShotFailures.removeDuplicates();
    const QString text = FShotFailures.join(QLatin1Char('\n'));
    FShotFailures.clear();
    if (!text.isEmpty())
        inform(text);
}
