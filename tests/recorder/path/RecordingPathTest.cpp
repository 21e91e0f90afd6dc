// Video-mode takes through the recording run and the capture engines, the way the tool bar drives
// them, on the X server of the test's own process while a panel on it changes all the time, with
// a sine source as the microphone and a null sink's monitor as the system sound, both also kept
// in their own files, and with every core the process may use kept busy: one take after another,
// each started, paused and resumed, and stopped, once also again while its stop runs. Every thread
// of a take ends in its stop; the sanitizer builds (scripts/test, scripts/tsan-test) watch them do
// so.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UVideoReader.h"
#include "recorder/URRecordingRun.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/XPainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The capture area: the top-left of the test's own screen, where the panel changes.
const QRect Area(0, 0, 640, 360);

// The cores the process may use.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return unsigned(std::max(CPU_COUNT(&set), 1));
}

// Repaints the capture area with another colour pattern every 10 ms while it lives.
class MovingPanel {
public:
    explicit MovingPanel(const QByteArray& display)
        : thread([this, display] {
              XPainter painter(display);
              const int cols = Area.width() / XPainter::Block;
              const int rows = Area.height() / XPainter::Block;
              std::vector<uint32_t> colours(size_t(cols * rows));
              for (uint32_t k = 0; !stop; ++k) {
                  for (size_t i = 0; i < colours.size(); ++i)
                      colours[i] = (uint32_t(i) * 0x10204 + k * 0x30507) & 0xFFFFFF;
                  painter.PaintBlocks(Area.left(), Area.top(), cols, colours);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~MovingPanel() {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Runs the event loop for `ms`, so that the engines' messages arrive as in the program.
void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// One take: what happens between the start and the stop.
struct TakeCase {
    const char* name;
    std::function<void(TRRecordingRun&)> between;
    // The take's recorded time, as the run counts it, lies about here.
    int recordedMs;
};

std::vector<TakeCase> TakeCases() {
    return {
        {"two seconds", [](TRRecordingRun&) { Pump(2000); }, 2000},
        {"a pause and a resume",
         [](TRRecordingRun& run) {
             Pump(800);
             run.Pause();
             Pump(400);
             run.Resume();
             Pump(800);
         },
         1600},
        {"stopped at once", [](TRRecordingRun&) {}, 0},
        // The waiting form lets events through as each engine closes: the stop key pressed
        // again then.
        {"stopped again while the stop runs",
         [](TRRecordingRun& run) {
             Pump(1000);
             run.Info = [&run](const QString&) { EXPECT_TRUE(run.Stop()); };
         },
         1000},
    };
}

class RecordingPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings(settings);
        InstallCaptureEngines();
    }
    void TearDown() override { RemoveCaptureEngines(); }

    // A run into `folder` with the sources of the test: the microphone and the system sound
    // open, as the tool bar opens them for its meters before REC.
    std::unique_ptr<TRRecordingRun> MakeRun(const QString& folder, const QString& mic,
                                            const QString& sink) {
        settings.MicDevice.setText(mic);
        settings.SoundDevice.setText(sink);
        settings.MicFile = settings.SoundFile = 1;
        settings.OutputFramePS = 30;
        TRRunSetup setup;
        setup.VideoMode = true;
        setup.RecordingsFolder = folder;
        setup.Names = {"Recording", "Camera", "Voice", "Sound"};
        auto run = std::make_unique<TRRecordingRun>(settings, setup);
        run->Breadcrumb = [](const QString&) {};
        EXPECT_TRUE(run->OpenMic());
        EXPECT_TRUE(run->OpenSound());
        return run;
    }

    TSettingsRecord settings{};
};

TEST_F(RecordingPathTest, VideoTakesOnBusyCoresEndEveryThreadAndLeaveTheirFiles) {
    SKIP_WITHOUT_SOUND_SERVER();
    const QByteArray display = qgetenv("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "needs the X server of the test's own";
    const QString mic = soundserver::processSinkName("tavrin_path_sine");
    const QString sink = soundserver::processSinkName("tavrin_path_sink");
    soundserver::SineSource sine(mic);
    ASSERT_TRUE(sine.Loaded());
    soundserver::NullSink nullSink(sink);
    ASSERT_TRUE(nullSink.loaded());
    MovingPanel panel(display);
    BusyLoops load(UsableCores());
    for (const TakeCase& c : TakeCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        auto run = MakeRun(folder.path(), mic, sink);
        run->Start(true, Area);
        c.between(*run);
        // The tool bar pauses first, so that it does not come into the last picture.
        run->Pause();
        const int64_t recorded = run->RecordedMs();
        EXPECT_NEAR(double(recorded), c.recordedMs, 1500);
        ASSERT_TRUE(run->Stop());
        const QString file = run->OutputFile();
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        const TVideoReaderEx reader(file);
        ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
        // A take stopped at once holds its first picture; its sound engines wrote nothing. (How
        // many pictures a take holds on busy cores is the video recorder's own tests' matter.)
        if (c.recordedMs == 0)
            continue;
        for (const char* side : {"Voice.m4a", "Sound.m4a"})
            EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(side))) << side;
    }
}

} // namespace
