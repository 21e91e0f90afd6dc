// The engine protocol of a recording run on recording fakes: which engines are made, and in
// which order they are told their parameters, the shared start time, recording, pauses and the
// stop.

#include "FakeEngines.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/system/OpenFolder.h"
#include "recorder/URRecordingRun.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <utility>

namespace {

class RecordingRunTest : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultSettings(settings); }

    std::unique_ptr<TRRecordingRun> makeRun(bool video) {
        TRRunSetup setup;
        setup.VideoMode = video;
        setup.DirTemp = "/tmp/project";
        setup.RecordingsFolder = "/tmp/recordings";
        setup.Names = {"Recording x", "Camera x", "Voice x", "Sound x"};
        auto run = std::make_unique<TRRecordingRun>(settings, setup);
        run->Breadcrumb = [this](const QString& step) { steps << step; };
        run->NowMs = [this] { return now; };
        return run;
    }

    // A run of every engine, opened and started at 1000, the log cleared before.
    std::unique_ptr<TRRecordingRun> startedRun(bool video) {
        engines.factory.log.calls.clear();
        now = 1000;
        auto run = makeRun(video);
        EXPECT_EQ(run->OpenCamera(), 0);
        EXPECT_TRUE(run->OpenMic());
        EXPECT_TRUE(run->OpenSound());
        run->Start(true, QRect(0, 0, 64, 64));
        return run;
    }

    // The log from the first call of `from` on.
    QStringList logFrom(const QString& from) const {
        const QStringList& calls = engines.factory.log.calls;
        return calls.mid(calls.indexOf(from));
    }

    TSettingsRecord settings{};
    InstalledFakeEngines engines;
    QStringList steps;
    int64_t now = 1000;
};

TEST_F(RecordingRunTest, VideoModeStartsTheCompositorFirstAndSwitchesOnInTheFixedOrder) {
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    ASSERT_TRUE(run->OpenMic());
    ASSERT_TRUE(run->OpenSound());
    now = 5000;
    run->Start(true, QRect(10, 20, 640, 360));
    const QStringList expected{"video.Create",
                               "video.SetParams",
                               "video.Start",
                               "screen.Create",
                               "screen.SetParams compositor",
                               "screen.StartRecord",
                               "video.SetCursorRecorderThread screen",
                               "video.WaitUntilReady",
                               "mic.StartTime 5000",
                               "sound.StartTime 5000",
                               "screen.StartTime 5000",
                               "screen.Recording true",
                               "camera.StartTime 5000",
                               "camera.Quality 80",
                               "camera.Recording true",
                               "mic.SetVRBuffer mic",
                               "mic.Recording true",
                               "sound.SetVRBuffer sc",
                               "sound.Recording true",
                               "video.StartTime 5000",
                               "video.Recording true"};
    EXPECT_EQ(logFrom("video.Create"), expected);
    EXPECT_EQ(steps.last(), "Recorder Start Record_11111_End");

    const FakeEngineLog& log = engines.factory.log;
    EXPECT_TRUE(log.lastOptions.RecordScreen);
    EXPECT_FALSE(log.lastOptions.RecordCamera); // over the screen the camera is an overlay
    EXPECT_TRUE(log.lastOptions.RecordMic);
    EXPECT_EQ(log.lastOptions.ScreenWidth, 640);
    EXPECT_EQ(log.lastOptions.OutputFileName, "/tmp/recordings/Recording x");
    EXPECT_EQ(log.lastScreenMode, 255);
    EXPECT_EQ(log.lastScreenRate, settings.OutputFramePS);

    EXPECT_TRUE(run->Stop());
    const QStringList stopping{"video.SetCursorRecorderThread none",
                               "screen.Terminate",
                               "camera.Terminate",
                               "mic.Terminate",
                               "sound.Terminate",
                               "video.Terminate",
                               "screen.StopRecord",
                               "camera.Recording false",
                               "camera.Stop",
                               "mic.Stop",
                               "sound.Stop",
                               "video.Stop"};
    EXPECT_EQ(logFrom("video.SetCursorRecorderThread none"), stopping);
}

// The waiting form lets events through as each engine closes (Info): a stop asked for then, the
// stop key pressed again, returns at once, and the stop that runs closes each engine once and
// hands over the file.
TEST_F(RecordingRunTest, AStopAskedForWhileTheStopRunsLeavesTheEnginesToIt) {
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    ASSERT_TRUE(run->OpenMic());
    ASSERT_TRUE(run->OpenSound());
    run->Start(true, QRect(0, 0, 64, 64));
    QStringList nested;
    run->Info = [&](const QString& info) {
        nested << info;
        EXPECT_TRUE(run->Stop());
    };
    EXPECT_TRUE(run->Stop());
    EXPECT_EQ(nested.size(), 5);
    EXPECT_EQ(
        engines.factory.log.of("Stop"),
        (QStringList{"screen.StopRecord", "camera.Stop", "mic.Stop", "sound.Stop", "video.Stop"}));
    EXPECT_FALSE(run->OutputFile().isEmpty());
}

// A stop in the countdown lets events through as each engine closes (Info): the countdown's end
// or the start key seen then asks for the take to start, or to be set up and armed. None of it
// happens: the engines the stop ends are never made or switched on again, and the run is left
// unarmed, so that the next countdown arms it (its step aside comes).
TEST_F(RecordingRunTest, ATakeAskedForWhileTheStopRunsIsNotStarted) {
    const QRect area(0, 0, 64, 64);
    struct Case {
        const char* name;
        bool armed; // stopped in the countdown, else on a tool bar not recording
        std::function<void(TRRecordingRun&)> ask;
    };
    const Case cases[] = {
        {"the countdown's end", true, [&](TRRecordingRun& run) { run.Start(true, area); }},
        {"the start key on a closing tool bar", false,
         [&](TRRecordingRun& run) {
             run.Prepare(true, area);
             run.StartAt(now + 1000, {}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngineLog& log = engines.factory.log;
        log.calls.clear();
        auto run = makeRun(true);
        ASSERT_TRUE(run->OpenMic());
        if (c.armed) {
            run->Prepare(true, area);
            run->StartAt(now + 1000, {}, 0);
        }
        bool asked = false;
        run->Info = [&](const QString&) {
            if (!std::exchange(asked, true))
                c.ask(*run);
        };
        const qsizetype stopAt = log.calls.size();
        run->Stop();
        run->Info = nullptr;
        ASSERT_TRUE(asked);
        EXPECT_FALSE(run->Recording());
        for (const QString& call : log.calls.mid(stopAt))
            EXPECT_FALSE(call.endsWith(".Create") || call.endsWith(".Recording true"))
                << call.toStdString() << " during the stop";

        std::mutex lock;
        std::condition_variable steppedAside;
        bool stepped = false;
        run->Prepare(true, area);
        run->StartAt(
            now + 1000,
            [&] {
                const std::lock_guard held(lock);
                stepped = true;
                steppedAside.notify_all();
            },
            1000);
        {
            std::unique_lock held(lock);
            EXPECT_TRUE(steppedAside.wait_for(held, std::chrono::seconds(30), [&] {
                return stepped;
            })) << "the next countdown did not arm the run";
        }
        run->Stop();
    }
}

TEST_F(RecordingRunTest, ACameraAloneInVideoModeFeedsTheCompositorDirectly) {
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    run->Start(false, QRect(0, 0, 100, 100));
    const FakeEngineLog& log = engines.factory.log;
    EXPECT_TRUE(log.lastOptions.RecordCamera);
    EXPECT_FALSE(log.lastOptions.RecordScreen);
    EXPECT_TRUE(log.calls.contains("camera.VideoRecorderThread set"));
    EXPECT_FALSE(log.calls.contains("screen.Create"));
}

TEST_F(RecordingRunTest, ProjectModeWritesTracksIntoTheProjectFolderWithoutACompositor) {
    settings.CaptureMode = 0;
    settings.CaptureRate = 24;
    auto run = makeRun(false);
    ASSERT_TRUE(run->OpenMic());
    run->Start(true, QRect(0, 0, 320, 200));
    const FakeEngineLog& log = engines.factory.log;
    EXPECT_FALSE(log.calls.contains("video.Create"));
    EXPECT_EQ(log.lastScreenFile, "/tmp/project/screen");
    EXPECT_EQ(log.lastScreenMode, 0);
    EXPECT_EQ(log.lastScreenRate, 24);
    EXPECT_TRUE(log.calls.contains("mic.SetParams 24000 /tmp/project/mic "));
    EXPECT_TRUE(log.of("SetVRBuffer").isEmpty());
}

// Every engine of a project-mode take makes its tracks in the one folder the run holds from its
// start, the project's own: another folder traded in at the folder's name after that is never
// the one handed over. A video-mode run hands over none (its files go by their paths).
TEST_F(RecordingRunTest, ProjectModeMakesEveryTrackInTheFolderTheProjectHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString savedRoot = TempRoot;
    const auto restore = qScopeGuard([&] { TempRoot = savedRoot; });
    TempRoot = dir.path() + "/QMBTemp/";
    const QString folder = NewProjectTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const auto release = qScopeGuard([&] { ReleaseTempFolder(folder); });
    const std::optional<platform::system::FileIdentity> project = HeldTempFolderIdentity(folder);
    ASSERT_TRUE(project);
    const QString other = dir.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));

    TRRunSetup setup;
    setup.DirTemp = folder;
    TRRecordingRun run(settings, setup);
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(QDir::cleanPath(folder)).constData(),
                          AT_FDCWD, QFile::encodeName(other).constData(), RENAME_EXCHANGE),
              0);
    ASSERT_EQ(run.OpenCamera(), 0);
    ASSERT_TRUE(run.OpenMic());
    ASSERT_TRUE(run.OpenSound());
    run.Start(true, QRect(0, 0, 320, 200));
    const FakeEngineLog& log = engines.factory.log;
    for (const QString engine : {"screen", "camera", "mic", "sound"}) {
        SCOPED_TRACE(engine.toStdString());
        ASSERT_TRUE(log.folders.value(engine));
        EXPECT_EQ(log.folders.value(engine), log.folders.value("screen")) << "one folder";
        EXPECT_EQ(log.folders.value(engine)->identity(), project);
    }
    run.Stop();

    auto video = makeRun(true);
    ASSERT_EQ(video->OpenCamera(), 0);
    ASSERT_TRUE(video->OpenMic());
    video->Start(true, QRect(0, 0, 320, 200));
    for (const QString engine : {"screen", "camera", "mic"})
        EXPECT_FALSE(log.folders.value(engine)) << engine.toStdString();
}

// The sources open for the meters and the preview with the names of that moment; the side files
// they write take the recording's own names and folder, given before REC, before they record.
// A source opened without a side file is left without one.
TEST_F(RecordingRunTest, TheSideFilesTakeTheRecordingsNamesBeforeItStarts) {
    settings.CameraFile = settings.MicFile = 1;
    settings.SoundFile = 0;
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    ASSERT_TRUE(run->OpenMic());
    ASSERT_TRUE(run->OpenSound());
    run->SetOutput("/tmp/later", {"Recording y", "Camera y", "Voice y", "Sound y"});
    run->Start(true, QRect(0, 0, 64, 64));
    const FakeEngineLog& log = engines.factory.log;
    EXPECT_EQ(log.of("FileBase"), (QStringList{"camera.FileBase /tmp/later/Camera y",
                                               "mic.FileBase /tmp/later/Voice y"}));
    EXPECT_LT(log.calls.indexOf("camera.FileBase /tmp/later/Camera y"),
              log.calls.indexOf("camera.Recording true"));
    EXPECT_LT(log.calls.indexOf("mic.FileBase /tmp/later/Voice y"),
              log.calls.indexOf("mic.Recording true"));
}

TEST_F(RecordingRunTest, VideoModeMicrophoneRateFollowsTheAudioBitRate) {
    const struct {
        int index;
        int bytes;
    } cases[] = {{0, 12000}, {1, 16000}, {2, 20000}, {3, 24000}, {7, 24000}};
    for (const auto& c : cases) {
        settings.OutputAudioBitrate = c.index;
        settings.MicFile = 0;
        auto run = makeRun(true);
        engines.factory.log.calls.clear();
        ASSERT_TRUE(run->OpenMic());
        EXPECT_EQ(engines.factory.log.calls.first(),
                  "mic.SetParams " + QString::number(c.bytes) + "  ")
            << c.index;
    }
}

TEST_F(RecordingRunTest, TwoPausesGiveEveryEngineTheirSumAsTotalPause) {
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    run->Start(true, QRect(0, 0, 64, 64));
    now = 11000;
    run->Pause();
    now = 14000;
    run->Resume();
    now = 20000;
    run->Pause();
    EXPECT_EQ(run->RecordedMs(), 20000 - 1000 - 3000);
    now = 25000;
    run->Resume();
    EXPECT_EQ(run->TotalPause(), 8000);
    now = 31000;
    EXPECT_EQ(run->RecordedMs(), 31000 - 1000 - 8000);
    const QStringList last = engines.factory.log.of("TotalPause").mid(3);
    EXPECT_EQ(last, (QStringList{"screen.TotalPause 8000", "camera.TotalPause 8000",
                                 "video.TotalPause 8000"}));
    const QStringList pauses = engines.factory.log.of("PauseTime");
    EXPECT_EQ(pauses.mid(3), (QStringList{"screen.PauseTime 20000", "camera.PauseTime 20000",
                                          "video.PauseTime 20000"}));
}

// The screen engine's pause waits for its first picture, which a busy machine takes late: the
// run still pauses at the moment it was told to, in every engine's track, and the engines that
// count their own time (the sounds, and the live video, whose picture would otherwise outlast its
// sound by that wait) are off before it. The screen knows that moment as it is switched off: its
// picture of the screen then is stamped within the recording.
TEST_F(RecordingRunTest, APauseEndsTheTracksWhenItIsToldNotWhenTheScreenHasSettled) {
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video mode" : "project mode");
        auto run = startedRun(video);
        QStringList toldAtSwitchOff;
        engines.factory.log.switched = [&](const QString& engine, bool on) {
            if (engine == "screen" && !on) {
                toldAtSwitchOff = engines.factory.log.of("PauseTime");
                now += 1600;
            }
        };
        now = 2200;
        run->Pause();
        engines.factory.log.switched = nullptr;
        EXPECT_EQ(run->RecordedMs(), 1200);
        QStringList expected{"screen.PauseTime 2200", "camera.PauseTime 2200"};
        if (video)
            expected << "video.PauseTime 2200";
        expected << "mic.PauseTime 2200"
                 << "sound.PauseTime 2200";
        EXPECT_EQ(engines.factory.log.of("PauseTime").join(", ").toStdString(),
                  expected.join(", ").toStdString());
        EXPECT_TRUE(toldAtSwitchOff.contains("screen.PauseTime 2200"))
            << toldAtSwitchOff.join(", ").toStdString();
        QStringList before{"mic.Recording false", "sound.Recording false"};
        if (video)
            before << "video.Recording false";
        before << "screen.Recording false";
        EXPECT_EQ(engines.factory.log.of("Recording false")
                      .mid(0, before.size())
                      .join(", ")
                      .toStdString(),
                  before.join(", ").toStdString());
    }
}

// The user's press by the display's stamp, on the run's clock: the display's clock is the
// system's monotonic one in milliseconds, 32 bits wide, and wraps; a stamp of another clock
// (far ahead, or further back than any late handling) or none is taken as now.
TEST(UserMoment, APressIsAsLongBeforeNowAsTheDisplaysClockSays) {
    constexpr int64_t Now = 50000;
    struct Case {
        const char* name;
        std::optional<uint32_t> stamp;
        uint32_t displayNow;
        int64_t moment;
    };
    const Case cases[] = {
        {"no stamp", std::nullopt, 9000, Now},
        {"stamped 700 ms before", 8300, 9000, Now - 700},
        {"stamped before the display's clock wrapped", 0xFFFFFF00u, 0x100u, Now - 0x200},
        {"stamped at the limit", 9000 - UserMomentAgoLimitMs, 9000, Now - UserMomentAgoLimitMs},
        {"stamped past the limit", 9000 - UserMomentAgoLimitMs - 1, 9000, Now},
        {"stamped a little ahead", 9000 + DisplayClockSlackMs, 9000, Now},
        {"stamped far ahead", 9000 + DisplayClockSlackMs + 1, 9000, Now},
        {"stamped half the clock's range away", 9000u + 0x80000000u, 9000, Now},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserMoment(c.stamp, Now, c.displayNow), c.moment) << c.name;
}

// A stop the program came to late ends the take at the user's press: every engine, the sounds
// too, hears that end and that it lies back, and the take's time ends there. A press before the
// recording's last switch-on (the start, a resume) ends it there; one ahead of now is now.
TEST_F(RecordingRunTest, APauseAtAMomentBackEndsEveryTrackThere) {
    struct Case {
        const char* name;
        bool resumed;     // paused at 3000 and resumed at 4000 before
        int64_t at;       // asked for at 6000
        QString told;     // what every engine hears
        int64_t recorded; // the take's time
    };
    const Case cases[] = {
        {"a press 700 ms back", false, 5300, "5300 passed", 4300},
        {"a press before the start", false, 500, "1000 passed", 0},
        {"a press before the resume", true, 3500, "4000 passed", 2000},
        {"a press after the resume", true, 5000, "5000 passed", 3000},
        {"a press ahead", false, 6500, "6000", 5000},
    };
    for (const bool video : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(video ? "video mode, " : "project mode, ") + c.name);
            auto run = startedRun(video);
            if (c.resumed) {
                now = 3000;
                run->Pause();
                now = 4000;
                run->Resume();
                engines.factory.log.calls.clear();
            }
            now = 6000;
            run->PauseAt(c.at);
            EXPECT_EQ(run->RecordedMs(), c.recorded);
            QStringList expected;
            for (const char* engine : {"screen", "camera", "video", "mic", "sound"})
                if (video || QLatin1String(engine) != QLatin1String("video"))
                    expected << QString(engine) + ".PauseTime " + c.told;
            EXPECT_EQ(engines.factory.log.of("PauseTime").join(", ").toStdString(),
                      expected.join(", ").toStdString());
            run->Stop();
        }
}

// Each breadcrumb of the start is a settings write, which a busy disk can hold for seconds: the
// take's time starts when its engines are switched on, not at a moment a write then held back,
// else its first picture would stand for a moment before it was taken.
TEST_F(RecordingRunTest, TheTakesTimeStartsWhenItsEnginesAreSwitchedOn) {
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video mode" : "project mode");
        engines.factory.log.calls.clear();
        auto run = makeRun(video);
        ASSERT_TRUE(run->OpenMic());
        ASSERT_TRUE(run->OpenSound());
        run->Breadcrumb = [this](const QString&) { now += 1500; };
        QStringList switchedOn;
        engines.factory.log.switched = [&](const QString& engine, bool on) {
            if (on)
                switchedOn << engine + ".StartTime " + QString::number(now);
        };
        run->Start(true, QRect(0, 0, 64, 64));
        engines.factory.log.switched = nullptr;
        // Every engine's start time is the clock as it was switched on (the sound engines hear
        // it before the others are switched on), and that is the take's start.
        QStringList told = engines.factory.log.of("StartTime");
        told.sort();
        switchedOn.sort();
        EXPECT_EQ(told.join(", ").toStdString(), switchedOn.join(", ").toStdString());
        ASSERT_FALSE(switchedOn.isEmpty());
        for (const QString& start : told)
            EXPECT_TRUE(start.endsWith(" " + QString::number(run->StartTime())))
                << start.toStdString();
    }
}

TEST_F(RecordingRunTest, ACompositorThatWroteNoFileFailsTheStop) {
    engines.factory.log.videoWritesFile = false;
    auto run = makeRun(true);
    run->Start(true, QRect(0, 0, 64, 64));
    EXPECT_FALSE(run->Stop());
    EXPECT_TRUE(run->OutputFile().isEmpty());
}

TEST_F(RecordingRunTest, ACameraThatDoesNotStartIsNotKept) {
    engines.factory.log.cameraResult = 5;
    auto run = makeRun(false);
    EXPECT_EQ(run->OpenCamera(), 5);
    EXPECT_FALSE(run->CameraOpen());
}

// What the engines report after their stop is gathered for the user, screen first, and a new
// run starts without the old reports.
TEST_F(RecordingRunTest, TheStopGathersWhatTheEnginesReportFailed) {
    engines.factory.log.failures["screen"] = {"The screen track could not be written: a"};
    engines.factory.log.failures["camera"] = {"The camera track could not be written: b"};
    engines.factory.log.failures["video"] = {"3 frames were left out of the recording: c"};
    auto run = makeRun(true);
    ASSERT_EQ(run->OpenCamera(), 0);
    run->Start(true, QRect(0, 0, 64, 64));
    run->Stop();
    EXPECT_EQ(run->Failures(), (QStringList{"The screen track could not be written: a",
                                            "The camera track could not be written: b",
                                            "3 frames were left out of the recording: c"}));
    engines.factory.log.failures.clear();
    run->Start(true, QRect(0, 0, 64, 64));
    run->Stop();
    EXPECT_TRUE(run->Failures().isEmpty());
}

} // namespace
