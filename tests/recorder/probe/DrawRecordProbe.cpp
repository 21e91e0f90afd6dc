// A second process for the recording tests that need a window manager: the recorder tool bar,
// the capture-area frame and the drawing tool bar with the real capture engines on the display
// the test laid out (800 × 600). It records into the folder named first once for every mode
// named after it, the n-th recording into the sub-folder n, and prints what it saw:
//   draw-area, draw-full   records the area (40, 40, 480, 320) or the whole screen, switches
//                          drawing on with a 10-px green line and drags it with XTest from
//                          (100, 200) to (400, 200):     stroke <recorded ms once it shows>
//   draw-clicked <pid>     draws that line in the area, then clicks it at (250, 200) every way
//                          a hand does as clicked-keys below, the pointer moved to (250, 320)
//                          at once, and drags from there by (40, 30):
//                                                         dragged <0|1> (a line to its end)
//                                                         away <0|1> (a point drawn at
//                                                         (250, 320))
//   short, instant         a short recording of the area, or one stopped as soon as it began
//   held <pid>             a short recording of the area started while the window manager or
//                          the compositing manager (process <pid>) is stopped; it goes on a
//                          second after the frame asked the server for its recording shape
//   docked                 records an area that leaves the tool bar no room outside, pausing
//                          once:                          minimised <0|1>  (at REC)
//                                                         restored <0|1>   (paused)
//                                                         minimised <0|1>  (resumed)
//   clicked-keys <pid>     a recording of the area whose tool bar title is clicked every way
//                          a hand does with XTest (a quick left click, a right click, a double
//                          click, each while the window manager (process <pid>) is stopped and
//                          with the pointer moved away at once, then a drag), then paused,
//                          resumed and stopped by its hot keys
//                          alone:                         moved <0|1> (just by the drag)
//                                                         paused <0|1>, resumed <0|1>,
//                                                         stopped <0|1>
//   clicked-frame-move,    the same for the capture-area frame before the recording: its move
//   clicked-frame-size     handle or its right resize handle clicked and dragged, then the
//   <pid>                  recording started and stopped by the hot key:
//                                                         dragged <0|1> (just by the drag),
//                                                         started <0|1> (the area kept),
//                                                         stopped <0|1>
//   first, first-stored    opens the tool bar on a fresh settings record (with first-stored,
//                          one whose tool bar stood with its lower half below the screen's
//                          bottom edge), waits until its devices opened and the window system
//                          shows it where the program put it, and closes it: toolbar, area and
//                          screen, each as <x y width height>
// and at the end of every recording: recorded <0|1> (it ended with Stop). The probe guards its
// windows against releases the window manager held back as the program does.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "platform/capture/MovedReleaseGuard.h"
#include "platform/capture/Windows.h"
#include "recorder/URDrawer.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/recorder/probe/ProbeRecorder.h"
#include "tests/support/XPointer.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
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

// Types Ctrl with the function key F<n>, as the default hot keys are.
void typeCtrlF(int n) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const auto code = [&](xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        free(codes);
        return first;
    };
    const xcb_keycode_t ctrl = code(0xFFE3), key = code(xcb_keysym_t(0xFFBE + n - 1));
    for (const auto& [type, what] :
         {std::pair{XCB_KEY_PRESS, ctrl}, std::pair{XCB_KEY_PRESS, key},
          std::pair{XCB_KEY_RELEASE, key}, std::pair{XCB_KEY_RELEASE, ctrl}})
        xcb_test_fake_input(c, uint8_t(type), what, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
}

// The recording ran for `ms` (a pause or a stop waits for its first picture).
bool recordedFor(TRRecorder& recorder, int64_t ms) {
    return QTest::qWaitFor(
        [&] {
            const TRRecordingRun* run = recorder.Run();
            return run && run->RecordedMs() >= ms;
        },
        WaitMs);
}

void startRun(TRRecorder& recorder) {
    if (!QTest::qWaitForWindowExposed(&recorder))
        report("exposed", 0);
    recorder.OpenDevicesNow();
    recorder.StartClicked();
}

// The colour 0xRRGGBB the screen shows at `p`; ~0 when it cannot be read.
std::uint32_t screenColor(QPoint p) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(p.x()),
                                          int16_t(p.y()), 1, 1, ~0u),
                            nullptr);
    std::uint32_t color = ~0u;
    if (image && xcb_get_image_data_length(image) >= 4) {
        const uint8_t* bgrx = xcb_get_image_data(image);
        color = std::uint32_t(bgrx[2]) << 16 | std::uint32_t(bgrx[1]) << 8 | bgrx[0];
    }
    free(image);
    xcb_disconnect(c);
    return color;
}

// Switches drawing on and drags the line; whether it was drawn and shows on the screen.
bool drawLine(TRRecorder& recorder) {
    // Drawing left on in the recording before is on again.
    if (!recorder.DrawButton()->isChecked())
        recorder.DrawButton()->click();
    TRDrawer* drawer = recorder.Drawer();
    const int before = drawer->NrOfObjects();
    const auto drawn = [&] { return drawer->NrOfObjects() > before; };
    // A drag that finds nothing to take it (the window manager still placing a window) is
    // tried again.
    for (int attempt = 0; attempt < 5 && !drawn(); ++attempt) {
        xpointer::drag(StrokeFrom, StrokeTo);
        (void)QTest::qWaitFor(drawn, 2000);
    }
    const QPoint middle = (StrokeFrom + StrokeTo) / 2;
    const bool shows = QTest::qWaitFor([&] { return screenColor(middle) == Green; }, WaitMs);
    if (!drawn() || !shows)
        std::fprintf(stderr,
                     "drawing %s, %d objects drawn before the drags, %d after; the line's "
                     "middle shows %06x\n",
                     recorder.DrawButton()->isChecked() ? "on" : "off", before,
                     drawer->NrOfObjects(), screenColor(middle));
    return drawn() && shows;
}

void drawStroke(TRRecorder& recorder) {
    startRun(recorder);
    recordedFor(recorder, 200);
    const bool drawn = drawLine(recorder);
    const int64_t stroke = recorder.Run()->RecordedMs();
    report("stroke", drawn ? stroke : -1);
    recordedFor(recorder, stroke + 1000);
    recorder.StopButton()->click();
}

// Clicks the drawn line every way a hand does while the window manager is held back, then drags
// from it.
void drawClicked(TRRecorder& recorder, pid_t manager) {
    startRun(recorder);
    recordedFor(recorder, 200);
    if (!drawLine(recorder))
        report("stroke", -1);
    const TRDrawer& drawer = *recorder.Drawer();
    const TrecordWindow& frame = *recorder.Frame();
    // Whether a drawn object has a point at the screen's point `p`.
    const auto reaches = [&](QPoint p) {
        const QPoint at = frame.mapFromGlobal(p);
        return std::any_of(drawer.Objects().begin(), drawer.Objects().end(), [&](const auto& o) {
            return std::any_of(o.Points.begin(), o.Points.end(),
                               [&](QPoint q) { return (q - at).manhattanLength() <= 2; });
        });
    };
    const QPoint on(250, StrokeFrom.y()), away(250, 320), by(40, 30);
    xpointer::clickAwayThenDrag(on, away, by, manager);
    report("dragged",
           QTest::qWaitFor([&] { return !drawer.Dragging() && reaches(on + by); }, WaitMs));
    report("away", reaches(away));
    recorder.StopButton()->click();
}

void pauseDocked(TRRecorder& recorder) {
    startRun(recorder);
    report("minimised", !shown(recorder));
    recordedFor(recorder, 300);
    recorder.PauseButton()->click();
    report("restored", QTest::qWaitFor([&] { return shown(recorder); }, WaitMs));
    recorder.PauseButton()->click();
    report("minimised", !shown(recorder));
    recordedFor(recorder, 600);
    recorder.StopButton()->click();
}

void shortRun(TRRecorder& recorder) {
    startRun(recorder);
    recordedFor(recorder, 300);
    recorder.StopButton()->click();
}

// Starts a short recording while the window manager or the compositing manager is stopped: the
// frame's new shape reaches the server at once, the window manager's frame around it, or the
// compositing manager's picture of the screen without the handles, only once it goes on.
void heldManagerRun(TRRecorder& recorder, pid_t manager) {
    if (!QTest::qWaitForWindowExposed(&recorder) ||
        !QTest::qWaitFor([&] { return shown(*recorder.Frame()); }, WaitMs))
        report("exposed", 0);
    const auto frame = uint32_t(recorder.Frame()->internalWinId());
    const QRegion before = platform::capture::windowShape(frame);
    kill(manager, SIGSTOP);
    std::thread release([frame, before, manager] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
        while (platform::capture::windowShape(frame) == before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The time a busy machine may keep a window manager from its work.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(manager, SIGCONT);
    });
    startRun(recorder);
    recordedFor(recorder, 300);
    recorder.StopButton()->click();
    release.join();
}

void reportRect(const char* what, const QRect& r) {
    std::printf("%s %d %d %d %d\n", what, r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
}

void firstPlace(TRRecorder& recorder) {
    if (!QTest::qWaitForWindowExposed(&recorder))
        report("exposed", 0);
    recorder.OpenDevicesNow();
    const auto window = uint32_t(recorder.internalWinId());
    const auto placed = [&] {
        return platform::capture::visibleWindowRect(window) == recorder.frameGeometry();
    };
    if (!QTest::qWaitFor(placed, WaitMs))
        report("placed", 0);
    reportRect("toolbar", platform::capture::visibleWindowRect(window).value_or(QRect()));
    reportRect("area", recorder.Frame()->GetCaptureRect());
    reportRect("screen", QGuiApplication::primaryScreen()->geometry());
    recorder.close();
}

// Stops the recording by its hot key; when the key does nothing, says so and stops it by Stop.
void stopByKey(TRRecorder& recorder) {
    typeCtrlF(1);
    const bool stopped = QTest::qWaitFor([&] { return !recorder.isVisible(); }, WaitMs);
    report("stopped", stopped);
    if (!stopped)
        recorder.StopButton()->click();
}

void clickedThenKeys(TRRecorder& recorder, pid_t manager) {
    startRun(recorder);
    recordedFor(recorder, 300);
    const auto window = uint32_t(recorder.internalWinId());
    const auto shownAt = [&] {
        return platform::capture::visibleWindowRect(window).value_or(QRect()).topLeft();
    };
    const QPoint before = shownAt(), by(40, 30);
    // On the caption's text, clear of the title's buttons at its right end.
    const QPoint title = recorder.mapToGlobal(QPoint(recorder.width() / 3, 8));
    xpointer::clickAwayThenDrag(title, Area.center(), by, manager);
    const bool moved = QTest::qWaitFor([&] { return shownAt() == before + by; }, WaitMs);
    if (!moved)
        std::fprintf(stderr, "tool bar at %d %d before the clicks, at %d %d after, Qt %d %d\n",
                     before.x(), before.y(), shownAt().x(), shownAt().y(), recorder.x(),
                     recorder.y());
    report("moved", moved);
    const auto paused = [&](bool on) {
        typeCtrlF(2);
        return QTest::qWaitFor([&] { return recorder.Run()->Paused() == on; }, WaitMs);
    };
    report("paused", paused(true));
    report("resumed", paused(false));
    stopByKey(recorder);
}

void clickedFrameThenKeys(TRRecorder& recorder, bool sizeHandle, pid_t manager) {
    TrecordWindow& frame = *recorder.Frame();
    // The frame shows, and the program took in the exposure that tells it where: until then, it
    // may hold a place the window manager had the frame at only on the way.
    if (!QTest::qWaitForWindowExposed(&recorder) ||
        !QTest::qWaitFor([&] { return shown(frame); }, WaitMs) ||
        !QTest::qWaitForWindowExposed(&frame, WaitMs))
        report("exposed", 0);
    recorder.OpenDevicesNow();
    const QRect area = frame.GetCaptureRect();
    QWidget* handle = nullptr;
    for (QWidget* w : frame.Panel()->findChildren<QWidget*>())
        if (w->toolTip() == "Move")
            handle = w;
    const QPoint by(40, 30);
    // The right handle sizes the area only across; the move handle moves it.
    const QRect dragged = sizeHandle ? area.adjusted(0, 0, by.x(), 0) : area.translated(by);
    xpointer::clickAwayThenDrag(
        sizeHandle ? frame.mapToGlobal(QPoint(frame.width() - 2, frame.height() / 2))
                   : handle->mapToGlobal(handle->rect().center()),
        area.center(), by, manager);
    // A click the frame took for a drag would have moved it before the drag, which then ends off.
    const bool kept = QTest::qWaitFor([&] { return frame.GetCaptureRect() == dragged; }, WaitMs);
    if (!kept)
        std::fprintf(stderr, "area %d %d %d %d after the clicks and the drag\n",
                     frame.GetCaptureRect().x(), frame.GetCaptureRect().y(),
                     frame.GetCaptureRect().width(), frame.GetCaptureRect().height());
    report("dragged", kept);
    typeCtrlF(1);
    const bool started = recordedFor(recorder, 300);
    report("started", started && frame.GetCaptureRect() == dragged);
    if (!started) {
        recorder.close();
        return;
    }
    stopByKey(recorder);
}

void instantRun(TRRecorder& recorder) {
    startRun(recorder);
    recorder.StopButton()->click();
}

TRRectI stored(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const platform::capture::MovedReleaseGuard movedReleases;
    if (argc < 3)
        return 2;
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    InstallCaptureEngines();
    SetDefaultSettings(SettingsRecord);
    TSettingsRecord& s = SettingsRecord;
    SetScreenOnlyRecording(s);
    s.ToolbarAlignment = 1;
    s.DrawTool = dtLine;
    s.DrawToolColors[dtLine] = Green; // 0x00BBGGRR
    s.DrawToolSizes[dtLine] = 10;
    TrecordWindow frame;
    Tdrawerbuttons buttons;
    TRRecorder recorder;
    PrepareProbeRecorder(recorder);
    for (int arg = 2, run = 1; arg < argc; ++arg, ++run) {
        const QString mode = QString::fromLocal8Bit(argv[arg]);
        const bool withManager =
            mode == "held" || mode.startsWith("clicked") || mode == "draw-clicked";
        const pid_t manager = withManager && arg + 1 < argc ? pid_t(atoi(argv[++arg])) : 0;
        if (withManager && manager <= 0)
            return 2; // a signal to process 0 would stop the whole group
        s.FullScreen = mode == "draw-full" ? 1 : 0;
        // The docked run's area leaves no room for the tool bar on any side; a fresh record
        // holds no area and no place of the tool bar.
        s.RecentAreas[0] = mode.startsWith("first")
                               ? TRRectI{}
                               : stored(mode == "docked" ? QRect(30, 30, 740, 540) : Area);
        const QRect display = QGuiApplication::primaryScreen()->geometry();
        s.RecorderRect = mode == "first-stored"
                             ? stored(QRect(display.right() - 719, display.bottom() - 44, 686, 90))
                             : TRRectI{};
        const QString into = QDir(folder).filePath(QString::number(run));
        QDir().mkpath(into);
        recorder.DirTempProject = into + "/";
        std::function<void(TRRecorder&)> act = shortRun;
        if (mode == "draw-clicked")
            act = [manager](TRRecorder& r) { drawClicked(r, manager); };
        else if (mode.startsWith("draw"))
            act = drawStroke;
        else if (mode == "docked")
            act = pauseDocked;
        else if (mode == "clicked-keys")
            act = [manager](TRRecorder& r) { clickedThenKeys(r, manager); };
        else if (mode.startsWith("clicked-frame"))
            act = [manager, size = mode.endsWith("size")](TRRecorder& r) {
                clickedFrameThenKeys(r, size, manager);
            };
        else if (mode == "instant")
            act = instantRun;
        else if (mode.startsWith("first"))
            act = firstPlace;
        else if (mode == "held")
            act = [manager](TRRecorder& r) { heldManagerRun(r, manager); };
        QTimer::singleShot(0, &recorder, [&] { act(recorder); });
        bool screen = false, camera = false, mic = false, sound = false;
        report("recorded", recorder.Execute(false, screen, camera, mic, sound));
    }
    return 0;
}
