// A second process for the recording tests that need a window manager: the recorder tool bar,
// the capture-area frame and the drawing tool bar with the real capture engines on the display
// the test laid out (800 × 600). It records into the folder named first, by the mode named
// second, and prints what it saw:
//   draw-area, draw-full   records the area (40, 40, 480, 320) or the whole screen, switches
//                          drawing on with a 10-px green line and drags it with XTest from
//                          (100, 200) to (400, 200):          stroke <recorded ms at its end>
//   repeat <n>             n short recordings of the area in a row, into the sub-folders 1 .. n
//   docked                 records an area that leaves the tool bar no room outside, pausing
//                          once:                               minimised <0|1>  (at REC)
//                                                              restored <0|1>   (paused)
//                                                              minimised <0|1>  (resumed)
// and at the end of every run: recorded <0|1> (it ended with Stop).

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "core/ui/URMessageBox.h"
#include "platform/capture/Windows.h"
#include "recorder/URDrawer.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

constexpr QRect Area(40, 40, 480, 320);
constexpr QPoint StrokeFrom(100, 200), StrokeTo(400, 200);
constexpr std::uint32_t Green = 0x00FF00;
constexpr int WaitMs = 20000;

bool shown(QWidget& w) {
    return w.internalWinId() && platform::capture::windowShown(uint32_t(w.internalWinId()));
}

void report(const char* what, long long value) {
    std::printf("%s %lld\n", what, value);
    std::fflush(stdout);
}

// Presses the left button at `from`, moves to `to` in steps and releases it, as a hand would.
void drag(QPoint from, QPoint to) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto moveTo = [&](QPoint p) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x()),
                            int16_t(p.y()), 0);
    };
    moveTo(from);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    constexpr int Steps = 6;
    for (int i = 1; i <= Steps; ++i)
        moveTo(from + (to - from) * i / Steps);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// The recording ran for `ms` and its screen track has pictures written (a loaded machine can
// keep the capture from its first picture for a while).
bool recordedFor(TRRecorder& recorder, int64_t ms) {
    return QTest::qWaitFor(
        [&] {
            const TRRecordingRun* run = recorder.Run();
            return run && run->RecordedMs() >= ms && run->SizeOf(TRSizeSource::Screen) > 0;
        },
        WaitMs);
}

void startRun(TRRecorder& recorder) {
    if (!QTest::qWaitForWindowExposed(&recorder))
        report("exposed", 0);
    recorder.OpenDevicesNow();
    recorder.StartClicked();
}

void drawStroke(TRRecorder& recorder) {
    startRun(recorder);
    recordedFor(recorder, 400);
    recorder.DrawButton()->click();
    TRDrawer* drawer = recorder.Drawer();
    // A drag that finds nothing to take it (the window manager still placing a window) is
    // tried again.
    for (int attempt = 0; attempt < 5 && drawer->NrOfObjects() == 0; ++attempt) {
        drag(StrokeFrom, StrokeTo);
        (void)QTest::qWaitFor([&] { return drawer->NrOfObjects() > 0; }, 2000);
    }
    const int64_t stroke = recorder.Run()->RecordedMs();
    report("stroke", drawer->NrOfObjects() > 0 ? stroke : -1);
    recordedFor(recorder, stroke + 1000);
    recorder.StopButton()->click();
}

void pauseDocked(TRRecorder& recorder) {
    startRun(recorder);
    report("minimised", !shown(recorder));
    recordedFor(recorder, 500);
    recorder.PauseButton()->click();
    report("restored", QTest::qWaitFor([&] { return shown(recorder); }, 3000));
    recorder.PauseButton()->click();
    report("minimised", !shown(recorder));
    recordedFor(recorder, 1000);
    recorder.StopButton()->click();
}

void shortRun(TRRecorder& recorder) {
    startRun(recorder);
    recordedFor(recorder, 700);
    recorder.StopButton()->click();
}

TRRectI stored(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString mode = QString::fromLocal8Bit(argv[2]);
    InstallCaptureEngines();
    SetDefaultSettings(SettingsRecord);
    TSettingsRecord& s = SettingsRecord;
    s.FullScreen = mode == "draw-full" ? 1 : 0;
    s.FullScreenDisplay = 0;
    // The docked run's area leaves no room for the tool bar on any side.
    s.RecentAreas[0] = stored(mode == "docked" ? QRect(30, 30, 740, 540) : Area);
    s.ToolbarAlignment = 1;
    s.RecordScreen = 1;
    s.RecordCamera = s.RecordMic = s.RecordSound = 0;
    s.CountdownSeconds = 0;
    s.CaptureMode = 1;
    s.CaptureRate = 10;
    s.DrawTool = dtLine;
    s.DrawToolColors[dtLine] = Green; // 0x00BBGGRR
    s.DrawToolSizes[dtLine] = 10;
    TrecordWindow frame;
    Tdrawerbuttons buttons;
    TRRecorder recorder;
    recorder.MutexName =
        QString("Tavrin_Recorder_Probe_%1").arg(QCoreApplication::applicationPid());
    recorder.Devices.Cameras = [] { return QStringList(); };
    recorder.Devices.AudioDevices = [](int) { return QStringList(); };
    recorder.AskUser = [](const QString&, int, int) { return int(TRMessageBox::IDOK); };
    recorder.PopulateMicMenu();
    recorder.PopulateSCMenu();
    const int runs = mode == "repeat" && argc > 3 ? QString(argv[3]).toInt() : 1;
    const std::function<void(TRRecorder&)> act = mode.startsWith("draw") ? drawStroke
                                                 : mode == "docked"      ? pauseDocked
                                                                         : shortRun;
    for (int run = 1; run <= runs; ++run) {
        const QString into =
            mode == "repeat" ? QDir(folder).filePath(QString::number(run)) : folder;
        QDir().mkpath(into);
        recorder.DirTempProject = into + "/";
        QTimer::singleShot(0, &recorder, [&] { act(recorder); });
        bool screen = false, camera = false, mic = false, sound = false;
        report("recorded", recorder.Execute(false, screen, camera, mic, sound));
    }
    return 0;
}
