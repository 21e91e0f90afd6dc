// A whole project-mode recording (screen, a sine source as the microphone, a tone played into a
// null sink as the system sound) on two cores that busy loops keep busy: neither sound track may
// fall silent while the tones play, for the sound server, running on the other cores, keeps up.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "media/UAudioReader.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/BusyLoops.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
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

// The silent stretches (10-ms windows far below the tone's level) of a track from `fromMs` to
// shortly before its end, as "<at ms>+<length ms>".
std::vector<std::string> SilentStretches(const QString& path, int fromMs) {
    TAudioReader reader;
    if (!reader.OpenFile(path) || !reader.SetFormat(Rate, 2, 16))
        return {"the track cannot be read"};
    const int64_t durationMs = reader.Duration();
    if (durationMs < RecordMs - 1000)
        return {"the track is " + std::to_string(durationMs) + " ms long"};
    const auto frames = uint32_t(durationMs * Rate / 1000);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    uint32_t flags = 0;
    reader.LoadData(frames, reinterpret_cast<uint8_t*>(pcm.data()), flags);
    std::vector<std::string> silent;
    int64_t start = -1;
    const int64_t window = Rate * WindowMs / 1000;
    // The scan ends two windows before the track does: the encoder's last block.
    const int64_t end = int64_t(frames) - EndMs * Rate / 1000;
    for (int64_t at = int64_t(fromMs) * Rate / 1000; at + window <= end; at += window) {
        double sum = 0;
        for (int64_t i = at; i < at + window; ++i)
            sum += double(pcm[size_t(i) * 2]) * pcm[size_t(i) * 2];
        const bool quiet = std::sqrt(sum / double(window)) < 0.02 * 32768;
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

    TSettingsRecord saved{};
};

TEST_F(SoundUnderLoadTest, NeitherTrackFallsSilentWhileTheProgramsCoresAreBusy) {
    SKIP_WITHOUT_SOUND_SERVER();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X server scripts/test starts";
    const QString micName = soundserver::processSinkName("tavrin_load_sine");
    const QString sinkName = soundserver::processSinkName("tavrin_load_sink");
    soundserver::SineSource mic(micName);
    ASSERT_TRUE(mic.Loaded());
    soundserver::NullSink sink(sinkName);
    ASSERT_TRUE(sink.loaded());
    const QString tone =
        soundserver::pactl({"load-module", "module-sine", "sink=" + sinkName, "frequency=1000"});
    ASSERT_FALSE(tone.isEmpty());

    QTemporaryDir folder;
    {
        PinnedProcess pinned;
        ASSERT_TRUE(pinned.ok) << "the process could not be kept to " << Cores << " cores";
        TRRecorder recorder;
        TSettingsRecord& s = SettingsRecord;
        s.CaptureMode = 1;
        s.CaptureRate = 30;
        s.RecordScreen = s.RecordMic = s.RecordSound = 1;
        s.RecordCamera = 0;
        s.CountdownSeconds = 0;
        s.RecentAreas[0] = {0, 0, 1280, 720};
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
        recorder.DirTempProject = folder.path() + "/";
        BusyLoops load(4 * Cores);
        QTimer::singleShot(0, &recorder, [&recorder] {
            recorder.OpenDevicesNow();
            recorder.StartClicked();
            // Stops once the recording holds its time (the engines' start is not counted).
            auto* poll = new QTimer(&recorder);
            QObject::connect(poll, &QTimer::timeout, &recorder, [&recorder, poll] {
                const TRRecordingRun* run = recorder.Run();
                if (run && run->RecordedMs() >= RecordMs) {
                    poll->stop();
                    recorder.StopButton()->click();
                }
            });
            poll->start(20);
        });
        bool screen = false, camera = false, micOn = false, sound = false;
        ASSERT_TRUE(recorder.Execute(false, screen, camera, micOn, sound));
        ASSERT_TRUE(micOn && sound);
    }
    soundserver::pactl({"unload-module", tone});

    const QDir dir(folder.path());
    for (const char* track : {"mic.m4a", "sound.m4a"}) {
        SCOPED_TRACE(track);
        const std::vector<std::string> silent = SilentStretches(dir.filePath(track), ScanFromMs);
        std::string list;
        for (const std::string& s : silent)
            list += " " + s;
        EXPECT_TRUE(silent.empty()) << "silent at (ms):" << list;
    }
}

} // namespace
