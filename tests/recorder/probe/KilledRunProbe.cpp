// A second process for the killed-recording tests: a project-mode recording run with the real
// capture engines into the folder named first, never stopped. The second argument names what it
// records besides the microphone (the source named third) and the system sound (the null sink
// "tavrin_null"). It prints "open" once the sources are open and starts recording once both gave
// sound, as the tool bar's meters show it before Record is pressed: a source just opened may take
// seconds on a busy machine to give its first sound, which was never recorded.
//   tvf | mp4       the rectangle (0, 0, 320, 240) of $DISPLAY in that screen format
//   camera          a scripted 320 x 240 camera at 30 pictures a second, without the screen
//   quick           the whole of $DISPLAY into one MP4 with the sound, "take.mp4", as a video-mode
//                   run records it
// A fourth argument "moving" paints the rectangle a new colour every 200 ms; otherwise it stays
// still. Every 50 ms it prints "recorded <ms>", the recording's length so far, flushed at once.
// Further arguments:
//   slow            every picture's encode waits 150 ms first, as on a machine that leaves the
//                   encoder a fraction of the time it needs (it keeps pace with less than the
//                   10 pictures a second of the screen)
//   busy            the screen is taken at 30 pictures a second and painted a new colour every
//                   33 ms (with "slow", far more pictures than the encoder keeps pace with)
//   stop=<ms>       once the recording is that long, it is stopped as the tool bar stops it:
//                   "stopped <ms>" is printed with the recording's length as the stop begins
//                   and "finished" once it ended; the process then waits to be killed
//   stall           with a stop, one picture's encode in the last second before it is held for
//                   3 s (a machine that takes the encoder's threads away for that long), after
//                   the screen file went 400 ms of the recording without growing or, should it
//                   grow more often, 15 encodes into that second; "stalled <ms>" is printed with
//                   the recording's length as the encode is held
//   first=<ms>      the first picture's encode takes that long and every later one waits until
//                   the process is killed (a machine that leaves the encoder a second and more for
//                   the first picture of the whole screen, then none); once the second is held,
//                   "held <ms>" follows each "recorded" line with the recording's length since

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UWebCamApi.h"
#include "platform/camera/Devices.h"
#include "platform/media/SinkWriter.h"
#include "recorder/URRecordingRun.h"
#include "tests/support/camera/FakeCamera.h"

#include <QCoreApplication>
#include <QDir>
#include <QRect>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace {

constexpr int Width = 320, Height = 240;

// Paints the recorded rectangle of the root window.
class Painter {
public:
    Painter() : conn_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        gc_ = xcb_generate_id(conn_);
        xcb_create_gc(conn_, gc_, root_, 0, nullptr);
    }
    ~Painter() { xcb_disconnect(conn_); }
    QRect Screen() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    void Paint(uint32_t colour) {
        xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t rectangle{0, 0, Width, Height};
        xcb_poly_fill_rectangle(conn_, root_, gc_, 1, &rectangle);
        xcb_flush(conn_);
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_gcontext_t gc_;
};

// A camera streaming grey pictures, a shade lighter each time.
fakecam::Device GreyCamera() {
    fakecam::Device camera;
    camera.path = "/dev/video0";
    camera.card = "Test Cam";
    const uint32_t yuyv = platform::camera::fourcc('Y', 'U', 'Y', 'V');
    camera.formats = {{yuyv, {{Width, Height, {{1, 30}}}}}};
    camera.frames = [](int k, std::vector<uint8_t>& bytes, int64_t& dueMs) {
        bytes.assign(fakecam::FrameBytes(yuyv, Width, Height), uint8_t(16 + k % 200));
        dueMs = int64_t(k) * 1000 / 30;
        return true;
    };
    return camera;
}

void Say(const char* word, long long value) {
    std::printf("%s %lld\n", word, value);
    std::fflush(stdout);
}

// The value of the argument "<name>=<value>" among the arguments from the fifth on; -1 without.
long long Option(int argc, char** argv, const QByteArray& name) {
    for (int i = 5; i < argc; ++i)
        if (const QByteArray arg(argv[i]); arg.startsWith(name + "="))
            return arg.mid(name.size() + 1).toLongLong();
    return -1;
}

bool Flag(int argc, char** argv, const QByteArray& name) {
    for (int i = 5; i < argc; ++i)
        if (name == argv[i])
            return true;
    return false;
}

// Holds one picture's encode in the last second before the stop, at a moment the screen file
// went long without growing if it does. Runs on the screen track's thread.
class EncodeStall {
public:
    EncodeStall(QString file, long long stopAt) : file_(std::move(file)), stopAt_(stopAt) {}
    // The recording's length, told as it is reported.
    void Recorded(long long ms) { recorded_ = ms; }
    void BeforeEncode() {
        constexpr long long WithinMs = 1000, StillFileMs = 400, MostEncodes = 15, HeldMs = 3000;
        const long long now = recorded_;
        if (stalled_ || now < stopAt_ - WithinMs)
            return;
        struct stat facts {};
        if (::stat(file_.toLocal8Bit().constData(), &facts) == 0 && facts.st_size != size_) {
            size_ = facts.st_size;
            grewAt_ = now;
        }
        if (grewAt_ < 0 || (now - grewAt_ < StillFileMs && ++encodes_ < MostEncodes))
            return;
        stalled_ = true;
        Say("stalled", now);
        std::this_thread::sleep_for(std::chrono::milliseconds(HeldMs));
    }

private:
    const QString file_;
    const long long stopAt_;
    std::atomic<long long> recorded_{0};
    long long size_ = -1, grewAt_ = -1, encodes_ = 0;
    bool stalled_ = false;
};

void UseCamera(TSettingsRecord& s) {
    s.CameraName.setText("Test Cam");
    s.CameraWidth = Width;
    s.CameraHeight = Height;
    s.CameraFPS = 30;
    s.CameraSubType = MFVideoFormat_YUY2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const bool camera = mode == "camera";
    const bool quick = mode == "quick";
    const bool moving = argc > 4 && QByteArray(argv[4]) == "moving";
    std::unique_ptr<fakecam::Cameras> cameras;
    TSettingsRecord& s = SettingsRecord;
    SetDefaultSettings(s);
    s.CaptureMode = mode == "tvf" ? 0 : 1;
    const bool busy = Flag(argc, argv, "busy");
    s.CaptureRate = busy ? 30 : 10;
    s.MicDevice.setText(QString::fromLocal8Bit(argv[3]));
    s.SoundDevice.setText("tavrin_null");
    if (camera) {
        cameras = std::make_unique<fakecam::Cameras>(std::vector{GreyCamera()});
        UseCamera(s);
    }
    InstallCaptureEngines();
    TRRunSetup setup;
    setup.DirTemp = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    setup.VideoMode = quick;
    setup.RecordingsFolder = setup.DirTemp;
    setup.Names.Recording = "take";
    TRRecordingRun run(s, setup);
    run.Breadcrumb = [](const QString&) {};
    if ((camera && run.OpenCamera() != 0) || !run.OpenMic() || !run.OpenSound())
        return 3;
    Say("open", 0);
    Painter painter;
    painter.Paint(0x406080);
    const long long stopAt = Option(argc, argv, "stop");
    EncodeStall stall(setup.DirTemp + "screen.mp4", stopAt);
    QTimer report;
    // Set by the encoder's thread as it holds the second picture's encode (first=<ms>).
    std::atomic<bool> held = false;
    long long heldAt = -1;
    QObject::connect(&report, &QTimer::timeout, [&run, &report, &stall, &held, &heldAt, stopAt] {
        const long long recorded = run.RecordedMs();
        stall.Recorded(recorded);
        Say("recorded", recorded);
        if (held && heldAt < 0)
            heldAt = recorded;
        if (heldAt >= 0)
            Say("held", recorded - heldAt);
        if (stopAt < 0 || recorded < stopAt)
            return;
        report.stop();
        Say("stopped", recorded);
        run.Pause();
        run.Stop();
        Say("finished", 0);
    });
    QTimer paint;
    QObject::connect(&paint, &QTimer::timeout, [&painter, shade = 0u]() mutable {
        painter.Paint(0x102030u + 0x030507u * (++shade % 40));
    });
    bool micHeard = false, soundHeard = false, started = false;
    const auto startOnceHeard = [&] {
        if (!micHeard || !soundHeard || started)
            return;
        started = true;
        if (const long long firstMs = Option(argc, argv, "first"); firstMs >= 0)
            // The check is copied for each call: the count lives beside it.
            platform::media::SinkWriter::setPictureEncodeCheck(
                [firstMs, &held, encodes = std::make_shared<std::atomic<int>>(0)] {
                    constexpr long long UntilKilledMs = 600000;
                    const bool first = ++*encodes == 1;
                    if (!first)
                        held = true;
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(first ? firstMs : UntilKilledMs));
                });
        run.Start(!camera, quick ? painter.Screen() : QRect(0, 0, Width, Height));
        if (Flag(argc, argv, "slow"))
            platform::media::SinkWriter::setPictureEncodeCheck(
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
        else if (Flag(argc, argv, "stall") && stopAt >= 0)
            platform::media::SinkWriter::setPictureEncodeCheck([&stall] { stall.BeforeEncode(); });
        report.start(50);
        if (moving)
            paint.start(busy ? 33 : 200);
    };
    run.OnMicLevel = [&](int) {
        micHeard = true;
        startOnceHeard();
    };
    run.OnSoundLevel = [&](int) {
        soundHeard = true;
        startOnceHeard();
    };
    return app.exec();
}
