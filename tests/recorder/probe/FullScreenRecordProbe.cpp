// A second process for the full-screen recording tests: the recorder tool bar with the real
// capture engines on the display (with or without a window manager) the test laid out. It
// records the whole screen into the folder named first, pausing once, and prints what it saw of
// the tool bar:
//   minimised <0|1> <ms>   when the recording started, and how long REC took to start it
//   restored <0|1>         while paused
//   minimised <0|1> <ms>   after resuming, and how long Resume took
//   recorded <0|1>         the run ended with Stop

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "platform/capture/Windows.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/recorder/probe/ProbeRecorder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

namespace {

bool shown(QWidget& w) {
    return w.internalWinId() && platform::capture::windowShown(uint32_t(w.internalWinId()));
}

void report(const char* what, bool value) {
    std::printf("%s %d\n", what, value ? 1 : 0);
    std::fflush(stdout);
}

// Presses the button (REC or Resume) and reports whether the tool bar went, and how long it took.
void reportGone(TRRecorder& recorder, const std::function<void()>& press) {
    QElapsedTimer timer;
    timer.start();
    press();
    const qint64 ms = timer.elapsed();
    std::printf("minimised %d %lld\n", shown(recorder) ? 0 : 1, static_cast<long long>(ms));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    InstallCaptureEngines();
    SetDefaultSettings(SettingsRecord);
    SetScreenOnlyRecording(SettingsRecord);
    SettingsRecord.FullScreen = 1;
    TrecordWindow frame;
    TRRecorder recorder;
    recorder.DirTempProject = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    PrepareProbeRecorder(recorder);
    QTimer::singleShot(0, &recorder, [&] {
        // REC is pressed on a tool bar the window manager shows.
        if (!QTest::qWaitForWindowExposed(&recorder))
            report("exposed", false);
        recorder.OpenDevicesNow();
        reportGone(recorder, [&] { recorder.StartClicked(); });
        QTest::qWait(800);
        recorder.PauseButton()->click();
        report("restored", QTest::qWaitFor([&] { return shown(recorder); }, 3000));
        reportGone(recorder, [&] { recorder.PauseButton()->click(); });
        QTest::qWait(800);
        recorder.StopButton()->click();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    report("recorded", recorder.Execute(false, screen, camera, mic, sound));
    return 0;
}
