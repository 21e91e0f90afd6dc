// Whole recordings (screen, a sine source as the microphone, a tone played into a null sink as
// the system sound) on two cores that busy loops keep busy, in project mode and in video mode:
// neither sound may fall silent while the tones play, for the sound server, running on the
// other cores, keeps up.

#include "capture/UMFScreenRecorder.h"
#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UAudioReader.h"
#include "media/UVideoReader.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Cores = 2;
constexpr int RecordMs = 13000;
// The sine source hands over its sound in blocks of two seconds: the first reaches a track
// up to that late, and the scan starts after it.
constexpr int ScanFromMs = 2500;
constexpr int WindowMs = 10;
constexpr int EndMs = 20;
// A video's last second is not scanned: its sound starts as the sound engines are switched on,
// which on a busy machine may be a few hundred ms after the picture's clock started, and then
// ends that much before the picture does.
constexpr int VideoEndMs = 1000;

// Every thread of the process (and every thread started while it lives) runs on the first
// `Cores` processors it may use; the threads' own sets come back at the end.
class PinnedProcess {
public:
    PinnedProcess() {
        CPU_ZERO(&original);
        sched_getaffinity(0, sizeof original, &original);
        CPU_ZERO(&pinned);
        for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < Cores; ++cpu)
            if (CPU_ISSET(cpu, &original)) {
                CPU_SET(cpu, &pinned);
                ++n;
            }
        ok = CPU_COUNT(&pinned) == Cores && applyToEveryThread(pinned);
    }
    ~PinnedProcess() { applyToEveryThread(original); }
    PinnedProcess(const PinnedProcess&) = delete;
    PinnedProcess& operator=(const PinnedProcess&) = delete;

    bool ok = false;

private:
    static bool applyToEveryThread(const cpu_set_t& set) {
        bool all = true;
        const QStringList tasks =
            QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks)
            all = sched_setaffinity(task.toInt(), sizeof set, &set) == 0 && all;
        return all && !tasks.isEmpty();
    }

    cpu_set_t original, pinned;
};

// The level of the first channel's `frames` frames from `pcm` (as a root mean square).
using TLevel = std::function<double(const int16_t* pcm, int64_t frames)>;

double Rms(const int16_t* pcm, int64_t frames) {
    double sum = 0;
    for (int64_t i = 0; i < frames; ++i)
        sum += double(pcm[i * 2]) * pcm[i * 2];
    return std::sqrt(sum / double(frames));
}

// The level of one tone among others: its amplitude under a Hann window, as a root mean square.
TLevel ToneLevel(double hz) {
    return [hz](const int16_t* pcm, int64_t frames) {
        double re = 0, im = 0, weight = 0;
        for (int64_t i = 0; i < frames; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(frames - 1));
            const double phase = 2 * M_PI * hz * double(i) / Rate;
            re += w * pcm[i * 2] * std::cos(phase);
            im += w * pcm[i * 2] * std::sin(phase);
            weight += w;
        }
        return 2 * std::hypot(re, im) / weight / std::sqrt(2.0);
    };
}

// The silent stretches (10-ms windows far below the tone's level) of a track from `fromMs` to
// shortly before its end, as "<at ms>+<length ms>".
std::vector<std::string> SilentStretches(const QString& path, int fromMs, int recordedMs,
                                         int endMs = EndMs, const TLevel& level = Rms) {
    TAudioReader reader;
    if (!reader.OpenFile(path) || !reader.SetFormat(Rate, 2, 16))
        return {"the track cannot be read"};
    const int64_t durationMs = reader.Duration();
    if (durationMs < recordedMs - 1000)
        return {"the track is " + std::to_string(durationMs) + " ms long"};
    const auto frames = uint32_t(durationMs * Rate / 1000);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    uint32_t flags = 0;
    reader.LoadData(frames, reinterpret_cast<uint8_t*>(pcm.data()), flags);
    std::vector<std::string> silent;
    int64_t start = -1;
    const int64_t window = Rate * WindowMs / 1000;
    // The scan ends `endMs` before the track does: a project's track by two windows, the
    // encoder's last block.
    const int64_t end = int64_t(frames) - int64_t(endMs) * Rate / 1000;
    for (int64_t at = int64_t(fromMs) * Rate / 1000; at + window <= end; at += window) {
        const bool quiet = level(pcm.data() + at * 2, window) < 0.02 * 32768;
        const int64_t ms = at * 1000 / Rate;
        if (quiet && start < 0)
            start = ms;
        if (!quiet && start >= 0) {
            silent.push_back(std::to_string(start) + "+" + std::to_string(ms - start));
            start = -1;
        }
    }
    if (start >= 0)
        silent.push_back(std::to_string(start) + "+ to the end at " + std::to_string(durationMs));
    return silent;
}

std::string Listed(const std::vector<std::string>& stretches) {
    std::string list;
    for (const std::string& s : stretches)
        list += " " + s;
    return list;
}

class SoundUnderLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        InstallCaptureEngines();
    }
    void TearDown() override {
        RemoveCaptureEngines();
        SettingsRecord = saved;
    }

    // Records the screen (grabbed by `captureMethod`), the sine source as the microphone and the
    // tone in the null sink as the system sound for `recordMs` into `folder`, in video mode or in
    // project mode, with the process on `Cores` busy cores. `takeMs` receives the take's time as
    // the run counted it when Stop was pressed.
    void Record(bool videoMode, const QString& folder, int recordMs = RecordMs,
                uint8_t captureMethod = CaptureMethodChanges, int64_t* takeMs = nullptr) {
        soundserver::SineSource mic("tavrin_load_sine");
        ASSERT_TRUE(mic.Loaded());
        soundserver::NullSink sink("tavrin_load_sink");
        ASSERT_TRUE(sink.loaded());
        const QString micName = mic.Name(), sinkName = sink.Name();
        const QString tone = soundserver::pactl(
            {"load-module", "module-sine", "sink=" + sinkName, "frequency=1000"});
        ASSERT_FALSE(tone.isEmpty());
        {
            PinnedProcess pinned;
            ASSERT_TRUE(pinned.ok) << "the process could not be kept to " << Cores << " cores";
            TRRecorder recorder;
            TSettingsRecord& s = SettingsRecord;
            s.CaptureMode = 1;
            s.CaptureRate = 30;
            s.CaptureMethod = captureMethod;
            s.RecordScreen = s.RecordMic = s.RecordSound = 1;
            s.RecordCamera = 0;
            s.CountdownSeconds = 0;
            s.RecentAreas[0] = {0, 0, 1280, 720};
            if (videoMode)
                s.RecordingsFolders.Slots[1].setText(folder);
            recorder.MutexName =
                QString("Tavrin_Recorder_Test_%1").arg(QCoreApplication::applicationPid());
            recorder.Devices.Cameras = [] { return QStringList(); };
            recorder.Devices.AudioDevices = [&](int flow) {
                return QStringList{flow == 1 ? micName : sinkName};
            };
            recorder.AskUser = [](const QString& text, int, int) {
                ADD_FAILURE() << text.toStdString();
                return 1;
            };
            recorder.PopulateMicMenu();
            recorder.PopulateSCMenu();
            if (!videoMode)
                recorder.DirTempProject = folder + "/";
            BusyLoops load(4 * Cores);
            QTimer::singleShot(0, &recorder, [&recorder, recordMs, takeMs] {
                recorder.OpenDevicesNow();
                // REC is pressed once the meters show both sources, as the user sees them before
                // recording: their streams hand sound over by then.
                const QList<TRLevelBar*> meters = recorder.findChildren<TRLevelBar*>();
                EXPECT_EQ(meters.size(), 2);
                QElapsedTimer waited;
                waited.start();
                auto* poll = new QTimer(&recorder);
                auto started = std::make_shared<bool>(false);
                QObject::connect(poll, &QTimer::timeout, &recorder,
                                 [&recorder, poll, recordMs, takeMs, meters, started, waited] {
                                     if (!*started) {
                                         if (std::all_of(meters.begin(), meters.end(),
                                                         [](const TRLevelBar* meter) {
                                                             return meter->Level() > 0;
                                                         }) ||
                                             waited.hasExpired(60000)) {
                                             EXPECT_FALSE(waited.hasExpired(60000))
                                                 << "the meters showed no sound";
                                             *started = true;
                                             recorder.StartClicked();
                                         }
                                         return;
                                     }
                                     // Stops once the recording holds its time (the engines'
                                     // start is not counted).
                                     const TRRecordingRun* run = recorder.Run();
                                     if (run && run->RecordedMs() >= recordMs) {
                                         poll->stop();
                                         if (takeMs)
                                             *takeMs = run->RecordedMs();
                                         recorder.StopButton()->click();
                                     }
                                 });
                poll->start(20);
            });
            bool screen = false, camera = false, micOn = false, sound = false;
            ASSERT_TRUE(recorder.Execute(videoMode, screen, camera, micOn, sound));
            ASSERT_TRUE(micOn && sound);
        }
        soundserver::pactl({"unload-module", tone});
    }

    TSettingsRecord saved{};
};

TEST_F(SoundUnderLoadTest, NeitherTrackFallsSilentWhileTheProgramsCoresAreBusy) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(Record(false, folder.path()));

    const QDir dir(folder.path());
    for (const char* track : {"mic.m4a", "sound.m4a"}) {
        SCOPED_TRACE(track);
        const std::vector<std::string> silent =
            SilentStretches(dir.filePath(track), ScanFromMs, RecordMs);
        EXPECT_TRUE(silent.empty()) << "silent at (ms):" << Listed(silent);
    }
}

// Every sound track of a project's take is as long as the take and holds its sound from the take's
// start to its end when the screen is grabbed by copying: on busy cores, the copy's first picture,
// taken as the take starts, holds the engines' switch-on for seconds.
TEST_F(SoundUnderLoadTest, EverySoundTrackOfACopyingTakeSpansTheTake) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    constexpr int TakeMs = 4000;
    // A track's length is counted in the encoder's blocks and the picture's frames.
    constexpr double ToleranceMs = 70;
    QTemporaryDir folder;
    int64_t takeMs = 0;
    ASSERT_NO_FATAL_FAILURE(Record(false, folder.path(), TakeMs, CaptureMethodGetImage, &takeMs));
    const QDir dir(folder.path());
    const TVideoReaderEx screen(dir.filePath("screen.mp4"));
    ASSERT_TRUE(screen.IsValid()) << screen.ErrorText().toStdString();
    for (const char* track : {"mic.m4a", "sound.m4a"}) {
        SCOPED_TRACE(track);
        TAudioReader reader;
        ASSERT_TRUE(reader.OpenFile(dir.filePath(track)));
        // Stop was pressed just after the take held takeMs; the picture lasts the whole take.
        EXPECT_GE(double(reader.Duration()), double(takeMs) - ToleranceMs);
        EXPECT_LE(double(reader.Duration()), screen.GetDurationMs() + ToleranceMs);
        const std::vector<std::string> silent = SilentStretches(dir.filePath(track), 0, TakeMs);
        EXPECT_TRUE(silent.empty()) << "silent at (ms):" << Listed(silent);
    }
}

// Video mode mixes both sources into the video's one sound track: each tone is followed in it.
TEST_F(SoundUnderLoadTest, NeitherSourceFallsSilentInAVideoWhileTheProgramsCoresAreBusy) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(Record(true, folder.path()));

    const QDir dir(folder.path());
    const QStringList videos = dir.entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(videos.size(), 1) << dir.entryList(QDir::Files).join(' ').toStdString();
    const std::pair<const char*, double> tones[] = {{"microphone", 440}, {"system sound", 1000}};
    for (const auto& [source, hz] : tones) {
        SCOPED_TRACE(source);
        const std::vector<std::string> silent = SilentStretches(
            dir.filePath(videos[0]), ScanFromMs, RecordMs, VideoEndMs, ToneLevel(hz));
        EXPECT_TRUE(silent.empty()) << "silent at (ms):" << Listed(silent);
    }
}

} // namespace
