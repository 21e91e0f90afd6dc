// A project's take whose screen is grabbed by copying (one GetImage a frame, no change reports),
// with the microphone and the system sound, beside busy loops on every core the process may use:
// every track ends with the take. A picture track that outlasts the take shows pictures the user
// never recorded, or holds the last one for seconds after the stop, and the editor's clip takes
// the length of its longest track.

#include "capture/UMFScreenRecorder.h"
#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UAudioReader.h"
#include "media/UVideoReader.h"
#include "recorder/URRecordingRun.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/EventPump.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int TakeMs = 4000;
// A picture track ends with the slot its last picture fills; a sound track with the encoder's
// block; the run counts the take to the pause as the tool bar pauses it.
constexpr std::int64_t SlackMs = 100;

TEST(CopyingTakeLength, EveryTrackOfACopyingTakeOnBusyCoresEndsWithTheTake) {
    SKIP_WITHOUT_SOUND_SERVER();
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs the X server of the test's own";
    soundserver::SineSource sine("tavrin_copying_sine");
    ASSERT_TRUE(sine.Loaded());
    soundserver::NullSink sink("tavrin_copying_sink");
    ASSERT_TRUE(sink.loaded());
    TSettingsRecord settings{};
    SetDefaultSettings(settings);
    settings.MicDevice.setText(sine.Name());
    settings.SoundDevice.setText(sink.Name());
    settings.CaptureMode = 1;
    settings.CaptureMethod = CaptureMethodGetImage;
    settings.CaptureRate = 30;
    InstallCaptureEngines();
    QTemporaryDir folder;
    std::int64_t takeMs = 0;
    {
        BusyLoops load(UsableCores());
        TRRunSetup setup;
        setup.DirTemp = folder.path() + "/";
        TRRecordingRun run(settings, setup);
        run.Breadcrumb = [](const QString&) {};
        ASSERT_TRUE(run.OpenMic());
        ASSERT_TRUE(run.OpenSound());
        run.Start(true, QRect(0, 0, 1280, 720));
        while (run.RecordedMs() < TakeMs)
            Pump(20);
        // The tool bar pauses first, then stops.
        run.Pause();
        takeMs = run.RecordedMs();
        ASSERT_TRUE(run.Stop());
    }
    RemoveCaptureEngines();

    const QDir dir(folder.path());
    const TVideoReaderEx screen(dir.filePath("screen.mp4"));
    ASSERT_TRUE(screen.IsValid()) << screen.ErrorText().toStdString();
    EXPECT_NEAR(double(screen.GetDurationMs()), double(takeMs), double(SlackMs))
        << "the screen's pictures";
    for (const char* track : {"mic.m4a", "sound.m4a"}) {
        TAudioReader reader;
        ASSERT_TRUE(reader.OpenFile(dir.filePath(track))) << track;
        EXPECT_NEAR(double(reader.Duration()), double(takeMs), double(SlackMs)) << track;
    }
}

} // namespace
