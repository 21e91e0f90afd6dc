// Takes through the recording run and the capture engines, the way the tool bar drives them, in
// video mode and into a project (the screen as an MP4 track), on the X server of the test's own
// process while a panel on it changes all the time, with a sine source as the microphone and a
// null sink's monitor as the system sound, and with busy loops beside them: one take after
// another, stopped after seconds, after a pause and a resume, at once, and again while its stop
// runs. Every thread of a take ends in its stop; the sanitizer builds (scripts/test,
// scripts/tsan-test) watch them do so.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UVideoReader.h"
#include "recorder/URRecordingRun.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/EventPump.h"
#include "tests/support/XPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The capture area: the top-left of the test's own screen, where the panel changes.
const QRect Area(0, 0, 640, 360);

// Busy loops beside the takes: the recording's threads lose their cores now and then, as on a
// busy machine, without the test holding up the tests that run beside it.
constexpr unsigned BusyThreads = 2;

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
    // open, as the tool bar opens them for its meters before REC. Video mode keeps both sounds
    // in files of their own too; project mode writes the screen as an MP4 track.
    std::unique_ptr<TRRecordingRun> MakeRun(bool videoMode, const QString& folder) {
        settings.MicDevice.setText(mic);
        settings.SoundDevice.setText(sink);
        settings.MicFile = settings.SoundFile = 1;
        settings.OutputFramePS = 30;
        settings.CaptureMode = 1;
        settings.CaptureRate = 30;
        TRRunSetup setup;
        setup.VideoMode = videoMode;
        setup.RecordingsFolder = folder;
        setup.DirTemp = folder + "/";
        setup.Names = {"Recording", "Camera", "Voice", "Sound"};
        auto run = std::make_unique<TRRecordingRun>(settings, setup);
        run->Breadcrumb = [](const QString&) {};
        EXPECT_TRUE(run->OpenMic());
        EXPECT_TRUE(run->OpenSound());
        return run;
    }

    // Every take of TakeCases into a folder of its own, while the panel changes and busy loops
    // run; `check` looks at what the stopped run left in the folder.
    void
    Takes(bool videoMode,
          const std::function<void(const TakeCase&, const TRRecordingRun&, const QDir&)>& check) {
        SKIP_WITHOUT_SOUND_SERVER();
        const QByteArray display = qgetenv("DISPLAY");
        ASSERT_FALSE(display.isEmpty()) << "needs the X server of the test's own";
        soundserver::SineSource sine(MicBase);
        ASSERT_TRUE(sine.Loaded());
        soundserver::NullSink nullSink(SinkBase);
        ASSERT_TRUE(nullSink.loaded());
        MovingPanel panel(display);
        BusyLoops load(BusyThreads);
        for (const TakeCase& c : TakeCases()) {
            SCOPED_TRACE(c.name);
            QTemporaryDir folder;
            auto run = MakeRun(videoMode, folder.path());
            run->Start(true, Area);
            c.between(*run);
            // The tool bar pauses first, so that it does not come into the last picture.
            run->Pause();
            EXPECT_NEAR(double(run->RecordedMs()), c.recordedMs, 1500);
            ASSERT_TRUE(run->Stop());
            check(c, *run, QDir(folder.path()));
        }
    }

    TSettingsRecord settings{};
    static constexpr const char* MicBase = "tavrin_path_sine";
    static constexpr const char* SinkBase = "tavrin_path_sink";
    const QString mic = soundserver::processSinkName(MicBase);
    const QString sink = soundserver::processSinkName(SinkBase);
};

TEST_F(RecordingPathTest, VideoTakesOnBusyCoresEndEveryThreadAndLeaveTheirFiles) {
    Takes(true, [](const TakeCase& c, const TRRecordingRun& run, const QDir& folder) {
        const QString file = run.OutputFile();
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        const TVideoReaderEx reader(file);
        ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
        // A take stopped at once holds its first picture; its sound engines wrote nothing. (How
        // many pictures a take holds on busy cores is the video recorder's own tests' matter.)
        if (c.recordedMs == 0)
            return;
        for (const char* side : {"Voice.m4a", "Sound.m4a"})
            EXPECT_TRUE(folder.exists(side)) << side;
    });
}

TEST_F(RecordingPathTest, ProjectTakesOnBusyCoresEndEveryThreadAndLeaveTheirTracks) {
    Takes(false, [](const TakeCase& c, const TRRecordingRun&, const QDir& folder) {
        ASSERT_TRUE(folder.exists("screen.mp4"));
        const TVideoReaderEx reader(folder.filePath("screen.mp4"));
        ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
        if (c.recordedMs == 0)
            return;
        for (const char* track : {"screen.tcf", "mic.m4a", "sound.m4a"})
            EXPECT_TRUE(folder.exists(track)) << track;
    });
}

} // namespace
