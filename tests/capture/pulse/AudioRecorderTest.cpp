// The audio recorder on the tests' sound server: a tone played into a null sink of the test's
// own, recorded from the sink's monitor, and a 48 kHz sine source recorded as a microphone, both
// read back from their AAC tracks; levels, volume and mute, a stop before recording, a device
// that goes away and one that cannot be opened.
#include "capture/UCaptureWorker.h"
#include "capture/UMFAudioRecorder.h"
#include "capture/URVideoRecorder.h"
#include "core/URServerMessages.h"
#include "media/UAudioReader.h"
#include "media/UCircleBuffer.h"
#include "media/UMFencoder.h"
#include "media/UMFencoderAAC.h"
#include "platform/audio/Connection.h"
#include "platform/audio/Devices.h"
#include "platform/audio/Stream.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/StatusTrail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace audio = platform::audio;

namespace {

constexpr int Rate = 44100;

// Runs the event loop for `ms` milliseconds, so that posted messages arrive.
void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs the event loop until `done` or `limitMs` have passed. The limit is generous: on a busy
// machine a new stream's first sound alone may take seconds.
template <class F> bool PumpUntil(F done, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The left channel of a track, decoded at 44.1 kHz.
std::vector<float> ReadTrack(const QString& path, int64_t& durationMs) {
    TAudioReader reader;
    if (!reader.OpenFile(path) || !reader.SetFormat(Rate, 2, 16))
        return {};
    durationMs = reader.Duration();
    const uint32_t frames = uint32_t(durationMs * Rate / 1000);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    uint32_t flags = 0;
    reader.LoadData(frames, reinterpret_cast<uint8_t*>(pcm.data()), flags);
    std::vector<float> left(frames);
    for (uint32_t i = 0; i < frames; ++i)
        left[i] = float(pcm[size_t(i) * 2]) / 32768.0f;
    return left;
}

struct Measure {
    double hz = 0;
    double rms = 0;
};

// Frequency (by rising zero crossings) and RMS level of samples [from, to) of `s`.
Measure Analyse(const std::vector<float>& s, int64_t fromMs, int64_t toMs) {
    const size_t a = size_t(fromMs * Rate / 1000),
                 b = std::min(s.size(), size_t(toMs * Rate / 1000));
    Measure m;
    if (b <= a + 1)
        return m;
    size_t first = 0, last = 0, crossings = 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        sum += double(s[i]) * s[i];
        if (i > a && s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    m.rms = std::sqrt(sum / double(b - a));
    if (crossings > 1)
        m.hz = double(crossings - 1) * Rate / double(last - first);
    return m;
}

// Plays a sine tone into a playback device until destroyed. The server holds two seconds of it:
// a test process left unscheduled on a busy machine must not let the device play silence, which
// the recording would rightly keep.
class TonePlayer {
public:
    TonePlayer(const std::string& sink, double hz, double level)
        : thread_([this, sink, hz, level] { Run(sink, hz, level); }) {}
    ~TonePlayer() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run(const std::string& sink, double hz, double level) {
        audio::PlaybackStream stream({Rate, 2}, sink, 2000);
        std::vector<int16_t> block;
        int64_t n = 0;
        bool started = false;
        while (!stop_) {
            const size_t frames = stream.writableBytes() / 4;
            block.resize(frames * 2);
            for (size_t i = 0; i < frames; ++i, ++n) {
                const double v = level * std::sin(2 * std::numbers::pi * hz * double(n) / Rate);
                block[i * 2] = block[i * 2 + 1] = int16_t(std::lround(v * 32767));
            }
            stream.write(block.data(), frames * 4);
            if (!started)
                stream.start();
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A null sink of the test's own playing a tone. A stream on its monitor holds the sink's
// latency short before the tone starts, so the monitor hands over sound every 10 ms.
class ToneSink {
public:
    ToneSink(const QString& base, double hz, double level) : sink_(base) {
        if (!sink_.loaded())
            return;
        keeper_ = std::make_unique<audio::CaptureStream>(audio::StreamFormat{Rate, 2},
                                                         (Name() + ".monitor").toStdString(), 10);
        tone_ = std::make_unique<TonePlayer>(Name().toStdString(), hz, level);
        Pump(300);
    }
    ~ToneSink() { Unload(); }
    bool Loaded() const { return sink_.loaded(); }
    const QString& Name() const { return sink_.Name(); }
    void Unload() {
        keeper_.reset();
        sink_.unload();
        tone_.reset();
    }

private:
    soundserver::NullSink sink_;
    std::unique_ptr<audio::CaptureStream> keeper_;
    std::unique_ptr<TonePlayer> tone_;
};

// The longest stretch of windows of `ms` whose level is above `rms`: [from, to) in ms.
std::pair<int64_t, int64_t> LoudPart(const std::vector<float>& s, int64_t durationMs, double rms,
                                     int ms = 50) {
    std::pair<int64_t, int64_t> best{0, 0};
    int64_t start = -1;
    for (int64_t t = 0; t + ms <= durationMs + ms; t += ms) {
        const bool loud = t + ms <= durationMs && Analyse(s, t, t + ms).rms > rms;
        if (loud && start < 0)
            start = t;
        if (!loud && start >= 0) {
            if (t - start > best.second - best.first)
                best = {start, t};
            start = -1;
        }
    }
    return best;
}

// A ring the recorder thread writes its track into, read back as the track's left channel.
struct TrackRing {
    std::shared_ptr<TCircleBufferThread> Ring =
        std::make_shared<TCircleBufferThread>(10 * Rate * 4);
    std::vector<float> Left;
    void Drain() {
        std::vector<int16_t> pcm(size_t(Ring->CanReadCount()) / 2);
        Ring->Read(pcm.data(), int(pcm.size() * 2));
        for (size_t i = 0; i < pcm.size(); i += 2)
            Left.push_back(float(pcm[i]) / 32768.0f);
    }
    // Whether the tone has reached the track.
    bool Loud() {
        Drain();
        return std::any_of(Left.begin(), Left.end(), [](float v) { return v > 0.4f; });
    }
};

class AudioRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        SetServerMessageSink([this](const QString& status, bool) {
            reports.push_back(status);
            return QString();
        });
    }
    void TearDown() override { SetServerMessageSink(nullptr); }

    // Records for `on1` ms, pauses for `pause` ms, records for `on2` ms and stops; keeps the
    // time recorded as the test's clock measured it.
    void Record(TMFAudioRecorder& recorder, int on1, int pause, int on2) {
        recorder.OnLevel = [this](int level) { levels.push_back(level); };
        recorder.Breadcrumb = [](const QString&) {};
        recorder.Start(false);
        WaitForSound();
        RecordFor(recorder, on1);
        if (pause > 0) {
            Pump(pause);
            RecordFor(recorder, on2);
        }
        recorder.Terminate();
        recorder.Stop();
    }

    void RecordFor(TMFAudioRecorder& recorder, int ms, const std::function<void()>& between = {}) {
        QElapsedTimer timer;
        timer.start();
        recorder.SetRecording(true);
        Pump(ms);
        if (between) {
            between();
            Pump(ms);
        }
        recorder.SetRecording(false);
        recordedMs += timer.elapsed();
    }

    // A live recording without a picture: the microphone's sound alone, as an M4A file.
    void SetUpSoundOnlyLive(TRVideoRecorder& video) {
        TRVideoRecorderOptions live;
        live.RecordMic = true;
        live.OutputFormat = VideoOutputGIF;
        live.OutputFileName = dir.filePath("live");
        video.Breadcrumb = [](const QString&) {};
        video.SetParams(live);
    }

    // A new stream takes up to a second before its first sound: the recorder's tool bar opens
    // the device well before the recording starts, and so do the tests.
    void WaitForSound() {
        PumpUntil([this] { return !levels.empty(); });
    }

    QTemporaryDir dir;
    std::vector<int> levels;
    std::vector<QString> reports;
    int64_t recordedMs = 0;
};

TEST_F(AudioRecorderTest, SystemSoundIsTheSinkMonitorAndFollowsTheRecordedTime) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneSink sink("tavrin_rec_sound", 1000, 0.5);
    ASSERT_TRUE(sink.Loaded());
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceSystemSound, Rate, 24000, 1000, dir.filePath("sound"), true,
                       sink.Name());
    Record(recorder, 700, 500, 500);
    int64_t duration = 0;
    const auto track = ReadTrack(dir.filePath("sound.m4a"), duration);
    ASSERT_FALSE(track.empty());
    // The pause is left out: 700 + 500 ms recorded.
    EXPECT_NEAR(double(duration), double(recordedMs), 100.0);
    const Measure m = Analyse(track, 100, duration - 100);
    EXPECT_NEAR(m.hz, 1000.0, 5.0);
    EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.02);
    // Levels are peaks in percent: the tone's 50.
    ASSERT_FALSE(levels.empty());
    EXPECT_NEAR(levels.back(), 50, 2);
    EXPECT_EQ(recorder.Volume(), 0); // system sound has no volume of its own
}

TEST_F(AudioRecorderTest, MicrophoneAt48kHzIsResampledTo44100) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::SineSource sine("tavrin_rec_sine");
    ASSERT_TRUE(sine.Loaded());
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath("mic"), true,
                       sine.Name());
    // The source hands over 2 s at a time: a recording of 2.5 s takes at least one delivery,
    // which goes into the track at the clock's pace; the time before it is silence.
    Record(recorder, 2500, 0, 0);
    ASSERT_EQ(recorder.RecorderThread(), nullptr);
    int64_t duration = 0;
    const auto track = ReadTrack(dir.filePath("mic.m4a"), duration);
    ASSERT_FALSE(track.empty());
    EXPECT_NEAR(double(duration), double(recordedMs), 100.0);
    const auto [from, to] = LoudPart(track, duration, 0.1);
    ASSERT_GT(to - from, 300);
    const Measure m = Analyse(track, from + 50, to - 50);
    EXPECT_NEAR(m.hz, 440.0, 3.0);
    EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.02);
}

// A 1000 Hz tone on a sink of the test's own, and a recorder thread on its monitor that writes
// into a ring.
struct ToneRecording {
    explicit ToneRecording(const QString& base)
        : sink(base, 1000, 0.5),
          recorder(AudioDeviceSystemSound, Rate, track.Ring, nullptr, sink.Name(), false) {}

    // Records until the tone is heard and 300 ms more, switches the recording off (its capture
    // clock's moment to `stoppedAt`) and then `switchOff`, ends the thread and takes what the ring
    // holds.
    void UntilHeardThenEnd(int64_t& stoppedAt, const std::function<void()>& switchOff = {}) {
        ASSERT_TRUE(PumpUntil([&] { return track.Loud(); }));
        Pump(300);
        recorder.StopRecording();
        stoppedAt = CaptureClockMs();
        if (switchOff)
            switchOff();
        recorder.Terminate();
        ASSERT_TRUE(recorder.WaitFor(5000));
        track.Drain();
    }

    // Switches the recording on 500 ms before the test goes on, the thread not started yet (a
    // device slow to open, or a busy machine); the switch-on's moment on the capture clock.
    int64_t SwitchedOnAhead() {
        const int64_t start = CaptureClockMs();
        recorder.StartRecording();
        Pump(500);
        return start;
    }

    ToneSink sink;
    TrackRing track;
    TMFAudioRecorderThread recorder;
};

TEST_F(AudioRecorderTest, RecordingSwitchedOnBeforeTheDeviceOpensStartsWithSilence) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone("tavrin_rec_late");
    ASSERT_TRUE(tone.sink.Loaded());
    // A device slow to open: the thread that opens it starts 500 ms after the switch-on.
    const int64_t start = tone.SwitchedOnAhead();
    tone.recorder.Start();
    int64_t stoppedAt = 0;
    ASSERT_NO_FATAL_FAILURE(tone.UntilHeardThenEnd(stoppedAt));
    const int64_t recorded = stoppedAt - start;
    const std::vector<float>& left = tone.track.Left;
    const int64_t duration = int64_t(left.size()) * 1000 / Rate;
    EXPECT_NEAR(double(duration), double(recorded), 100.0);
    // The time before the open is silence at the track's start; the tone follows it to the end.
    EXPECT_LT(Analyse(left, 0, 450).rms, 0.01);
    const auto [from, to] = LoudPart(left, duration, 0.1);
    EXPECT_GE(from, 500);
    EXPECT_NEAR(double(to), double(duration), 100.0);
}

// A take whose engine is switched on late.
struct LateTake {
    std::vector<float> track;
    int64_t duration = 0, recorded = 0;
    // Where the tone is loud, in windows of 50 ms.
    std::pair<int64_t, int64_t> Loud() const { return LoudPart(track, duration, 0.1); }
};

// Opens the recorder of `file` ("<file>.m4a") for the meters before the recording, as the tool bar
// does, until `ready` holds; then starts a recording, switches the engine on `lateMs` after the
// start for a second and stops. The track read back, and the time recorded.
void RecordSwitchedOnLate(TMFAudioRecorder& recorder, std::vector<int>& levels,
                          const std::function<bool()>& ready, int lateMs, const QString& file,
                          LateTake& take) {
    recorder.OnLevel = [&levels](int level) { levels.push_back(level); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    ASSERT_TRUE(PumpUntil(ready));
    const int64_t start = CaptureClockMs();
    recorder.SetStartTime(start);
    Pump(lateMs);
    recorder.SetRecording(true);
    Pump(1000);
    recorder.SetRecording(false);
    take.recorded = CaptureClockMs() - start;
    recorder.Terminate();
    recorder.Stop();
    take.track = ReadTrack(file + ".m4a", take.duration);
    ASSERT_FALSE(take.track.empty());
    EXPECT_NEAR(double(take.duration), double(take.recorded), 100.0);
    EXPECT_EQ(take.Loud().first, 0) << "loud only from " << take.Loud().first << " ms";
}

// The engines of a recording are switched on one after another, on a busy machine hundreds of
// ms after the recording's start: the track still starts at the start it was given, so that its
// sound stays with the picture and ends with it, and the time up to the switch-on holds the
// sound the source gave then (its stream open for the meters), not silence.
TEST_F(AudioRecorderTest, ASwitchOnAfterTheRecordingsStartKeepsTheSoundOfTheTimeBefore) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneSink sink("tavrin_rec_start", 1000, 0.5);
    ASSERT_TRUE(sink.Loaded());
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceSystemSound, Rate, 24000, 1000, dir.filePath("sound"), true,
                       sink.Name());
    LateTake take;
    ASSERT_NO_FATAL_FAILURE(RecordSwitchedOnLate(
        recorder, levels, [this] { return !levels.empty() && levels.back() >= 40; }, 400,
        dir.filePath("sound"), take));
    EXPECT_NEAR(double(take.Loud().second), double(take.duration), 100.0);
}

// The same on a source that hands over two seconds at a time (a sine source), the start coming
// just after a hand-over, the switch-on later while none came meanwhile: the track has the sound
// the source gave since the start from its first moment, and after the switch-on the sound goes
// on. After the source's first hand-over its rhythm is known from the two seconds it gave, not
// yet from the wait for its second: that wait is no stall for silence to stand in for.
TEST_F(AudioRecorderTest, ALateSwitchOnKeepsTheTimeBeforeOfASourceThatHandsOverSeldom) {
    SKIP_WITHOUT_SOUND_SERVER();
    struct Case {
        size_t handOvers; // seen before the start
        int lateMs;
    };
    for (const Case c : {Case{2, 1500}, Case{1, 700}}) {
        SCOPED_TRACE("start after hand-over " + std::to_string(c.handOvers));
        const QString name = QStringLiteral("mic%1").arg(c.handOvers);
        soundserver::SineSource sine("tavrin_rec_seldom");
        ASSERT_TRUE(sine.Loaded());
        TMFAudioRecorder recorder;
        recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath(name), true,
                           sine.Name());
        levels.clear();
        // Each hand-over posts one level: the start comes as the one counted has just arrived.
        size_t first = 0;
        LateTake take;
        ASSERT_NO_FATAL_FAILURE(RecordSwitchedOnLate(
            recorder, levels,
            [&] {
                if (first == 0)
                    first = levels.size();
                return first > 0 && levels.size() >= first + c.handOvers - 1;
            },
            c.lateMs, dir.filePath(name), take));
        EXPECT_GE(take.Loud().second, 1500) << "loud only up to " << take.Loud().second << " ms";
    }
}

// A new stream's first sound takes a while; from then on one loud stretch of the tone up to
// `endMs` before the track's end, in windows of 10 ms: the tone of a held time is where it was
// played, not silence followed by the tone made late, nor silence at the end.
void ExpectOneLoudStretch(const std::vector<float>& left, int64_t duration, int endMs,
                          const std::string& what) {
    const auto heard = std::find_if(left.begin(), left.end(), [](float v) { return v > 0.4f; });
    const int64_t firstMs = int64_t(heard - left.begin()) * 1000 / Rate;
    const auto [from, to] = LoudPart(left, duration, 0.1, 10);
    EXPECT_LE(from, firstMs + 10) << what << ": heard from " << firstMs << ", loud only from "
                                  << from << " to " << to;
    EXPECT_GE(to, duration - endMs) << what << ": loud from " << from << " to " << to;
    EXPECT_NEAR(Analyse(left, from + 50, to - 50).hz, 1000.0, 2.0) << what;
}

// The capture thread finds nothing to read for a while, as when a busy system leaves the sound
// connection's own thread unscheduled while the capture thread runs on, and the tone plays on:
// what the server recorded meanwhile waits for the thread, and reaches the track at its time,
// with no silence in its place and nothing dropped.
class HeldCaptureThreadTest : public AudioRecorderTest, public testing::WithParamInterface<int> {
protected:
    // Opens the device, switches the recording on with `switchOn` (given the recording's start),
    // leaves the stream unread for the test's time once the tone is heard, and switches it off
    // (then `switchOff`) and ends 300 ms after the tone is heard again; the recording's start and
    // end on the capture clock.
    void RecordHeld(ToneRecording& tone, const std::function<void(int64_t start)>& switchOn,
                    const std::function<void()>& switchOff, int64_t& start, int64_t& stoppedAt) {
        const int holdMs = GetParam();
        // Shared with the capture thread, which may outlive this call when a step fails.
        struct Hold {
            std::atomic<bool> armed{false}, done{false};
            int64_t until = 0; // on the capture thread only
        };
        const auto hold = std::make_shared<Hold>();
        tone.recorder.ReadsHeld = [hold, holdMs] {
            if (hold->until == 0 && hold->armed.exchange(false))
                hold->until = CaptureClockMs() + holdMs;
            if (hold->until == 0 || hold->done)
                return false;
            hold->done = CaptureClockMs() >= hold->until;
            return !hold->done.load();
        };
        tone.recorder.Start();
        ASSERT_TRUE(PumpUntil([&] { return tone.recorder.SourceRate() > 0; }));
        start = CaptureClockMs();
        tone.recorder.SetStartTime(start);
        switchOn(start);
        ASSERT_TRUE(PumpUntil([&] { return tone.track.Loud(); }));
        Pump(300);
        hold->armed = true;
        ASSERT_TRUE(PumpUntil([&] { return hold->done.load(); }, holdMs + 5000));
        ASSERT_NO_FATAL_FAILURE(tone.UntilHeardThenEnd(stoppedAt, switchOff));
    }
};

TEST_P(HeldCaptureThreadTest, SoundThatWaitedInTheStreamKeepsItsTime) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone(QStringLiteral("tavrin_rec_held_%1").arg(GetParam()));
    ASSERT_TRUE(tone.sink.Loaded());
    int64_t start = 0, stoppedAt = 0;
    ASSERT_NO_FATAL_FAILURE(RecordHeld(
        tone, [&](int64_t) { tone.recorder.StartRecording(); }, {}, start, stoppedAt));
    const std::vector<float>& left = tone.track.Left;
    const int64_t duration = int64_t(left.size()) * 1000 / Rate;
    EXPECT_NEAR(double(duration), double(stoppedAt - start), 100.0);
    ExpectOneLoudStretch(left, duration, 30, "held " + std::to_string(GetParam()) + " ms");
}

// The live video's sound, fed by the capture thread held in the same way: it waits for what the
// server recorded meanwhile, which comes at its time, instead of silence followed by the tone made
// late and then dropped as ahead of the picture.
TEST_P(HeldCaptureThreadTest, TheLiveVideosSoundWaitsForTheHeldThread) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone(QStringLiteral("tavrin_rec_live_%1").arg(GetParam()));
    ASSERT_TRUE(tone.sink.Loaded());
    TRVideoRecorder video;
    SetUpSoundOnlyLive(video);
    video.Start();
    tone.recorder.SetVRBuffer(video.GetMicBuffer());
    int64_t start = 0, stoppedAt = 0;
    ASSERT_NO_FATAL_FAILURE(RecordHeld(
        tone,
        [&](int64_t at) {
            video.SetStartTime(at);
            tone.recorder.StartRecording();
            video.SetRecording(true);
        },
        [&] { video.SetRecording(false); }, start, stoppedAt));
    ASSERT_TRUE(video.Stop());
    int64_t duration = 0;
    const std::vector<float> left = ReadTrack(video.FileName(), duration);
    ASSERT_FALSE(left.empty());
    EXPECT_NEAR(double(duration), double(stoppedAt - start), 300.0);
    ExpectOneLoudStretch(left, duration, 50, "held " + std::to_string(GetParam()) + " ms");
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldCaptureThreadTest, testing::Values(500, 1000, 3000));

// A take switched on and off before the capture thread got to open its device (a busy machine):
// the track still holds the take's time, as silence, instead of there being no track at all.
TEST_F(AudioRecorderTest, ATakeThatEndsBeforeTheDeviceOpensStillLeavesItsTrack) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone("tavrin_rec_before");
    ASSERT_TRUE(tone.sink.Loaded());
    const int64_t start = tone.SwitchedOnAhead();
    tone.recorder.StopRecording();
    const int64_t recorded = CaptureClockMs() - start;
    tone.recorder.Start();
    ASSERT_TRUE(PumpUntil([&] { return tone.recorder.SourceRate() > 0; }));
    tone.recorder.Terminate();
    ASSERT_TRUE(tone.recorder.WaitFor(5000));
    tone.track.Drain();
    const int64_t duration = int64_t(tone.track.Left.size()) * 1000 / Rate;
    EXPECT_NEAR(double(duration), double(recorded), 100.0);
}

// The engine is switched on late (the screen's first picture held the switch-on) while its
// thread finds nothing to read (the connection's own thread left unscheduled), and the tone
// began in between: the sound the server holds at the switch-on is of the time before it, and
// plays at its time, not from the switch-on on.
TEST_F(AudioRecorderTest, SoundOnItsWayAtALateSwitchOnPlaysAtItsTime) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone("tavrin_rec_late_on");
    ASSERT_TRUE(tone.sink.Loaded());
    const QString name = tone.sink.Name();
    // Shared with the capture thread, which may outlive the test's steps when one fails.
    const auto held = std::make_shared<std::atomic<bool>>(false);
    tone.recorder.ReadsHeld = [held] { return held->load(); };
    const auto released = qScopeGuard([held] { *held = false; });
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", name, "1"}), 0);
    tone.recorder.Start();
    ASSERT_TRUE(PumpUntil([&] { return tone.recorder.SourceRate() > 0; }));
    const int64_t start = CaptureClockMs();
    tone.recorder.SetStartTime(start);
    *held = true;
    Pump(200);
    const int64_t resumed = CaptureClockMs();
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", name, "0"}), 0);
    Pump(600);
    const int64_t switchedOn = CaptureClockMs();
    tone.recorder.StartRecording();
    Pump(300);
    *held = false;
    int64_t stoppedAt = 0;
    ASSERT_NO_FATAL_FAILURE(tone.UntilHeardThenEnd(stoppedAt));
    const std::vector<float>& left = tone.track.Left;
    const int64_t duration = int64_t(left.size()) * 1000 / Rate;
    EXPECT_NEAR(double(duration), double(stoppedAt - start), 100.0);
    const auto heard = std::find_if(left.begin(), left.end(), [](float v) { return v > 0.4f; });
    const int64_t firstMs = int64_t(heard - left.begin()) * 1000 / Rate;
    EXPECT_GE(firstMs, resumed - start - TMFAudioRecorderThread::ClockToleranceMs);
    EXPECT_LT(firstMs, switchedOn - start - 2 * TMFAudioRecorderThread::ClockToleranceMs)
        << "the tone resumed " << resumed - start << " ms and the switch-on came "
        << switchedOn - start << " ms into the recording";
    ExpectOneLoudStretch(left, duration, 30, "switched on late");
}

// A stream's first sound comes while the capture thread cannot look (left unscheduled, or waiting
// on the sound server's answer): the monitor of a suspended sink has no sound, and the sink
// resumes while the thread is held. The silence before the tone lasts until the tone began at
// the server; the tone does not play early, to be cut by silence later in its middle.
TEST_F(AudioRecorderTest, SoundThatStartsWhileTheThreadIsHeldPlaysAtItsTime) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneRecording tone("tavrin_rec_resume");
    ASSERT_TRUE(tone.sink.Loaded());
    const QString name = tone.sink.Name();
    // Shared with the capture thread, which may outlive the test's steps when one fails.
    struct Hold {
        std::atomic<bool> armed{false}, begun{false}, released{false};
    };
    const auto hold = std::make_shared<Hold>();
    tone.recorder.ReadsHeld = [hold] {
        if (hold->armed.exchange(false)) {
            hold->begun = true;
            while (!hold->released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    const auto released = qScopeGuard([hold] { hold->released = true; });
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", name, "1"}), 0);
    tone.recorder.Start();
    ASSERT_TRUE(PumpUntil([&] { return tone.recorder.SourceRate() > 0; }));
    const int64_t start = CaptureClockMs();
    tone.recorder.SetStartTime(start);
    tone.recorder.StartRecording();
    // The source is quiet: silence stands in once it has been for a while.
    ASSERT_TRUE(PumpUntil([&] {
        tone.track.Drain();
        return tone.track.Left.size() >= size_t(Rate) * 3 / 10;
    }));
    ASSERT_FALSE(tone.track.Loud());
    hold->armed = true;
    ASSERT_TRUE(PumpUntil([&] { return hold->begun.load(); }));
    Pump(300);
    const int64_t resumed = CaptureClockMs();
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", name, "0"}), 0);
    Pump(300);
    hold->released = true;
    int64_t stoppedAt = 0;
    ASSERT_NO_FATAL_FAILURE(tone.UntilHeardThenEnd(stoppedAt));
    const std::vector<float>& left = tone.track.Left;
    const int64_t duration = int64_t(left.size()) * 1000 / Rate;
    EXPECT_NEAR(double(duration), double(stoppedAt - start), 100.0);
    const auto heard = std::find_if(left.begin(), left.end(), [](float v) { return v > 0.4f; });
    const int64_t firstMs = int64_t(heard - left.begin()) * 1000 / Rate;
    EXPECT_GE(firstMs, resumed - start - TMFAudioRecorderThread::ClockToleranceMs)
        << "the tone resumed " << resumed - start << " ms into the recording";
    ExpectOneLoudStretch(left, duration, 30, "resumed");
}

// How the capture thread is held across the stop: its reads find nothing (the connection's own
// thread left unscheduled), the thread itself does not run (left unscheduled between two looks
// at the clock), or the sound server neither hands over nor counts the sound it owes (its own
// threads left unscheduled: the sound of the take's last moments reaches the stream only once
// the server runs again).
enum class HeldAcross { Reads, Thread, Server };
// Where the sound goes: the track, the live video's sound alone, or the live video with a picture.
enum class HeldInto { Track, LiveSound, LiveVideo };

struct StopHold {
    HeldAcross held;
    HeldInto into;
    int afterMs;        // how long past the stop the hold lasts
    int beforeMs = 300; // how long before the stop it begins
};

std::string NameOf(const testing::TestParamInfo<StopHold>& info) {
    const StopHold& h = info.param;
    return std::string(h.held == HeldAcross::Reads    ? "Reads"
                       : h.held == HeldAcross::Thread ? "Thread"
                                                      : "Server") +
           (h.into == HeldInto::Track       ? "IntoTheTrack"
            : h.into == HeldInto::LiveSound ? "IntoTheLiveSound"
                                            : "IntoTheLiveVideo") +
           std::to_string(h.afterMs);
}

// The capture thread is held from shortly before the stop to a while after it, the tone playing
// on: the sound of the recorded time reaches the track and the live video up to the stop, the tone
// to their end, and each lasts the recorded time; none of it becomes silence at the end. A held
// thread's engine may take its source's patience and last chance to end (up to about 8 s on a
// source of long hand-overs), and the live video finishing beside it waits for it.
class StopWhileHeldTest : public AudioRecorderTest, public testing::WithParamInterface<StopHold> {
protected:
    // Shared with the capture thread, which may outlive the test's steps when one fails.
    struct Hold {
        std::atomic<bool> armed{false}, begun{false};
        std::atomic<int64_t> releaseAt{0}; // the capture clock's release; 0 while unknown
        bool Over() const {
            const int64_t at = releaseAt;
            return at != 0 && CaptureClockMs() >= at;
        }
    };

    static void HoldAcrossTheStop(TMFAudioRecorderThread& recorder, HeldAcross held,
                                  const std::shared_ptr<Hold>& hold) {
        auto holding = [hold, held] {
            if (!hold->armed)
                return false;
            hold->begun = true;
            if (held == HeldAcross::Thread)
                while (!hold->Over())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!hold->Over())
                return true;
            hold->armed = false;
            return false;
        };
        (held == HeldAcross::Server ? recorder.ServerHeld : recorder.ReadsHeld) = holding;
    }

    // The live video with a small still screen, its picture fed once.
    void StartLiveVideo(TRVideoRecorder& video) {
        TRVideoRecorderOptions live;
        live.RecordMic = live.RecordScreen = true;
        live.ScreenWidth = 16, live.ScreenHeight = 8;
        live.OutputFramePS = 30;
        live.ShowCursor = false;
        live.OutputFileName = dir.filePath("live");
        video.Breadcrumb = [](const QString&) {};
        video.SetParams(live);
        video.Start();
        const std::vector<uint8_t> grey(16 * 8 * 4, 0x80);
        video.VideoRecorderThread()->SetScreenData(grey.data(), 16, 8, 16 * 4);
    }
};

TEST_P(StopWhileHeldTest, TheSoundOfTheRecordedTimeReachesTheEnd) {
    SKIP_WITHOUT_SOUND_SERVER();
    const StopHold c = GetParam();
    ToneRecording tone(QStringLiteral("tavrin_rec_stop_held_%1_%2_%3")
                           .arg(int(c.held))
                           .arg(int(c.into))
                           .arg(c.afterMs));
    ASSERT_TRUE(tone.sink.Loaded());
    const bool live = c.into != HeldInto::Track;
    TRVideoRecorder video;
    if (c.into == HeldInto::LiveVideo) {
        StartLiveVideo(video);
    } else if (live) {
        SetUpSoundOnlyLive(video);
        video.Start();
    }
    if (live)
        tone.recorder.SetVRBuffer(video.GetMicBuffer());
    const auto hold = std::make_shared<Hold>();
    HoldAcrossTheStop(tone.recorder, c.held, hold);
    // A step that fails before the release still lets the thread go before it is ended.
    const auto released = qScopeGuard([hold] {
        int64_t unknown = 0;
        hold->releaseAt.compare_exchange_strong(unknown, 1);
    });
    tone.recorder.Start();
    ASSERT_TRUE(PumpUntil([&] { return tone.recorder.SourceRate() > 0; }));
    const int64_t start = CaptureClockMs();
    tone.recorder.SetStartTime(start);
    if (live)
        video.SetStartTime(start);
    tone.recorder.StartRecording();
    if (live)
        video.SetRecording(true);
    ASSERT_TRUE(PumpUntil([&] { return tone.track.Loud(); }));
    Pump(300);
    hold->armed = true;
    ASSERT_TRUE(PumpUntil([&] { return hold->begun.load(); }));
    const int64_t begun = CaptureClockMs();
    ASSERT_TRUE(PumpUntil([&] { return CaptureClockMs() >= begun + c.beforeMs; }));
    tone.recorder.StopRecording();
    const int64_t stoppedAt = CaptureClockMs();
    // The live video is ended at the stop as well, as a recording's stop ends every engine at
    // once: it finishes while the capture thread is still held.
    if (live) {
        video.SetRecording(false);
        video.Terminate();
    }
    hold->releaseAt = stoppedAt + c.afterMs;
    tone.recorder.Terminate();
    ASSERT_TRUE(tone.recorder.WaitFor(c.afterMs + 15000));
    tone.track.Drain();
    std::vector<float> left = tone.track.Left;
    int64_t duration = int64_t(left.size()) * 1000 / Rate;
    if (live) {
        ASSERT_TRUE(video.Stop());
        left = ReadTrack(video.FileName(), duration);
        ASSERT_FALSE(left.empty());
    }
    const std::string what = NameOf(testing::TestParamInfo<StopHold>(c, 0)) + ": recorded " +
                             std::to_string(stoppedAt - start) + " ms, lasts " +
                             std::to_string(duration) + " ms";
    // The live video's sound ends within a chunk of its picture, which ends within a frame of
    // the stop; its encoder's first and last blocks add a few ms.
    EXPECT_NEAR(double(duration), double(stoppedAt - start), live ? 100.0 : 50.0) << what;
    ExpectOneLoudStretch(left, duration, live ? 60 : 30, what);
}

INSTANTIATE_TEST_SUITE_P(Holds, StopWhileHeldTest,
                         testing::ValuesIn(std::vector<StopHold>{
                             {HeldAcross::Reads, HeldInto::Track, 300},
                             {HeldAcross::Reads, HeldInto::Track, 1000},
                             {HeldAcross::Thread, HeldInto::Track, 300},
                             {HeldAcross::Thread, HeldInto::Track, 500},
                             {HeldAcross::Thread, HeldInto::Track, 1000},
                             {HeldAcross::Reads, HeldInto::LiveSound, 300},
                             {HeldAcross::Reads, HeldInto::LiveSound, 500},
                             {HeldAcross::Reads, HeldInto::LiveSound, 1000},
                             {HeldAcross::Thread, HeldInto::LiveSound, 500},
                             {HeldAcross::Reads, HeldInto::LiveVideo, 500},
                             {HeldAcross::Thread, HeldInto::LiveVideo, 300},
                             {HeldAcross::Thread, HeldInto::LiveVideo, 500},
                             {HeldAcross::Thread, HeldInto::LiveVideo, 1000},
                             {HeldAcross::Thread, HeldInto::LiveVideo, 4000},
                             // Begun shortly before the stop, as silence stands in for a
                             // source the server has had nothing of for 300 ms while recording,
                             // and lasting beyond the source's rhythm (the monitor's first sound
                             // took over a second).
                             {HeldAcross::Server, HeldInto::Track, 2500, 150},
                             {HeldAcross::Server, HeldInto::LiveSound, 2500, 150},
                         }),
                         NameOf);

TEST_F(AudioRecorderTest, LevelsArriveWithoutRecordingAndStopLeavesNoFile) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneSink sink("tavrin_rec_levels", 500, 0.25);
    ASSERT_TRUE(sink.Loaded());
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceSystemSound, Rate, 24000, 1000, dir.filePath("sound"), true,
                       sink.Name());
    recorder.OnLevel = [this](int level) { levels.push_back(level); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    EXPECT_TRUE(PumpUntil([&] { return levels.size() >= 5; }));
    ASSERT_FALSE(levels.empty());
    EXPECT_NEAR(levels.back(), 25, 2);
    recorder.Terminate();
    recorder.Stop();
    EXPECT_FALSE(QFile::exists(dir.filePath("sound.m4a")));
    EXPECT_TRUE(reports.empty());
}

// What pactl says of a source's volume and mute, and of the mute and volume of the streams
// recording from it.
struct PactlView {
    QString sourceVolume, sourceMute;
    QStringList streams; // "<mute>|<volume>" of each source output on the source
};

PactlView ViewSource(const QString& source) {
    PactlView view;
    view.sourceVolume = soundserver::pactl({"get-source-volume", source}).trimmed();
    view.sourceMute = soundserver::pactl({"get-source-mute", source}).trimmed();
    const auto device = audio::findDevice(audio::Flow::Capture, source.toStdString());
    if (!device)
        return view;
    const QString list = soundserver::pactl({"list", "source-outputs"});
    for (const QString& block : list.split("Source Output #", Qt::SkipEmptyParts)) {
        QString mute, volume;
        bool onSource = false;
        for (const QString& raw : block.split('\n')) {
            const QString line = raw.trimmed();
            if (line == QStringLiteral("Source: %1").arg(device->index))
                onSource = true;
            else if (line.startsWith("Mute:"))
                mute = line.mid(5).trimmed();
            else if (line.startsWith("Volume:"))
                volume = line.section('/', 1, 1).trimmed(); // the first channel's percent
        }
        if (onSource)
            view.streams << mute + '|' + volume;
    }
    return view;
}

// The recorder's slider and mute act on its own stream: the source keeps its volume and mute.
TEST_F(AudioRecorderTest, VolumeAndMuteChangeOnlyTheRecordingsOwnStream) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::SineSource sine("tavrin_rec_sine3");
    ASSERT_TRUE(sine.Loaded());
    const PactlView before = ViewSource(sine.Name());
    ASSERT_FALSE(before.sourceVolume.isEmpty());
    ASSERT_TRUE(before.streams.isEmpty());
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, QString(), true, sine.Name());
    std::vector<std::pair<int, int>> volumes;
    recorder.OnLevel = [](int) {};
    recorder.OnVolume = [&](int volume, int mute) { volumes.emplace_back(volume, mute); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    // The stream's state at open arrives first.
    ASSERT_TRUE(PumpUntil([&] { return !volumes.empty(); }));
    EXPECT_EQ(volumes.front(), std::make_pair(100, 0));
    EXPECT_EQ(ViewSource(sine.Name()).streams, QStringList{"no|100%"});

    recorder.SetVolume(40);
    EXPECT_EQ(recorder.Volume(), 40);
    EXPECT_TRUE(PumpUntil([&] { return volumes.back() == std::make_pair(40, 0); }));
    recorder.ToggleMute();
    EXPECT_TRUE(PumpUntil([&] { return volumes.back() == std::make_pair(40, 1); }));
    PactlView during = ViewSource(sine.Name());
    EXPECT_EQ(during.streams, QStringList{"yes|40%"});
    EXPECT_EQ(during.sourceVolume, before.sourceVolume);
    EXPECT_EQ(during.sourceMute, before.sourceMute);
    // A second toggle undoes the first.
    recorder.ToggleMute();
    EXPECT_TRUE(PumpUntil([&] { return volumes.back() == std::make_pair(40, 0); }));
    EXPECT_EQ(ViewSource(sine.Name()).streams, QStringList{"no|40%"});
    recorder.Terminate();
    recorder.Stop();
    const PactlView after = ViewSource(sine.Name());
    EXPECT_EQ(after.sourceVolume, before.sourceVolume);
    EXPECT_EQ(after.sourceMute, before.sourceMute);
    EXPECT_TRUE(after.streams.isEmpty());
}

// A stored microphone that is gone: the recording comes from the default source.
TEST_F(AudioRecorderTest, AMicrophoneNameThatMatchesNothingRecordsTheDefaultSource) {
    SKIP_WITHOUT_SOUND_SERVER();
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath("mic"), true,
                       "a microphone that was unplugged");
    recorder.OnLevel = [](int) {};
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    ASSERT_TRUE(PumpUntil([&] {
        return recorder.RecorderThread() && !recorder.RecorderThread()->DeviceId().isEmpty();
    }));
    EXPECT_EQ(recorder.RecorderThread()->DeviceId().toStdString(),
              audio::defaultDeviceId(audio::Flow::Capture));
    EXPECT_FALSE(recorder.RecorderThread()->OpenFailed());
    recorder.Terminate();
    recorder.Stop();
    EXPECT_TRUE(reports.empty());
}

TEST_F(AudioRecorderTest, ASourceThatGoesAwayGivesSilenceToTheEnd) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneSink sink("tavrin_rec_gone", 1000, 0.5);
    ASSERT_TRUE(sink.Loaded());
    TMFAudioRecorder recorder;
    // A monitor recorded as a microphone, named by its id.
    recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath("mic"), true,
                       sink.Name() + ".monitor");
    recorder.OnLevel = [this](int level) { levels.push_back(level); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    WaitForSound();
    // A loaded server may still hand over the tone it buffered for a while after the sink went.
    RecordFor(recorder, 600, [&] {
        sink.Unload();
        Pump(600);
    });
    recorder.Terminate();
    recorder.Stop();
    int64_t duration = 0;
    const auto track = ReadTrack(dir.filePath("mic.m4a"), duration);
    ASSERT_FALSE(track.empty());
    EXPECT_NEAR(double(duration), double(recordedMs), 100.0);
    EXPECT_NEAR(Analyse(track, 100, 500).rms, 0.5 / std::sqrt(2.0), 0.02);
    // The tone ends about 1200 ms before the end; silence stands in once the source has been
    // quiet for a while, so the last 200 ms are silent however late the tone arrived.
    EXPECT_LT(Analyse(track, duration - 200, duration).rms, 0.001);
}

// Milliseconds of processor time the whole process has used.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A source that took a second or more to hand over its first sound (a null sink's monitor just
// opened) falls quiet as the recording starts: the stop waits for the recorded time's sound
// still owed for as long as it may merely be late (its rhythm and 300 ms more), and sleeps while
// it waits rather than keeping a core, and the sound server's lock, busy.
TEST_F(AudioRecorderTest, TheStopWaitsForLateSoundAsleep) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::NullSink sink("tavrin_rec_late");
    ASSERT_TRUE(sink.loaded());
    const QString name = sink.Name();
    TonePlayer tone(name.toStdString(), 1000, 0.5);
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceSystemSound, Rate, 24000, 1000, dir.filePath("sound"), true,
                       name);
    recorder.OnLevel = [this](int level) { levels.push_back(level); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    WaitForSound();
    // The monitor hands over its sound every few ms once it flows, a few ms ahead of the clock:
    // a sink suspended just before the stop may have handed over the sound of the stop's moment
    // already. Suspended before the recording starts, it makes nothing more, and of what it made
    // before only its last few ms can still be on their way: the second recorded lacks its sound.
    ASSERT_EQ(QProcess::execute("pactl", {"suspend-sink", name, "1"}), 0);
    // Stopped while recording, as the recorder's stop does.
    recorder.SetRecording(true);
    Pump(1000);
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = ProcessCpuMs();
    recorder.Terminate();
    recorder.Stop();
    const double cpuMs = ProcessCpuMs() - cpuBefore;
    const double wallMs = double(wall.elapsed());
    EXPECT_GE(wallMs, 300.0) << "the stop waited for no late sound";
    EXPECT_LT(cpuMs, wallMs / 2 + 100) << "the stop took " << wallMs << " ms";
    int64_t duration = 0;
    EXPECT_FALSE(ReadTrack(dir.filePath("sound.m4a"), duration).empty());
}

// The AAC encoder, telling when it has finished its file.
class FinishNotingEncoder : public TMFEncoderAAC {
public:
    explicit FinishNotingEncoder(std::atomic<bool>& finished) : finished_(finished) {}
    int32_t StopEncode() override {
        const int32_t result = TMFEncoderAAC::StopEncode();
        finished_ = true;
        return result;
    }

private:
    std::atomic<bool>& finished_;
};

// The stop ends every engine's capture at once but gets to each writer only after the engines
// before it have closed (the screen's, on a busy machine, for seconds): once its capture thread
// has written the last sound, the track is whole in its file, the encoder's last sound included,
// so that a kill then loses nothing the stop would have kept.
TEST_F(AudioRecorderTest, ATrackIsWholeInItsFileOnceItsLastSoundIsWrittenBeforeItsStop) {
    SKIP_WITHOUT_SOUND_SERVER();
    ToneSink sink("tavrin_rec_whole", 1000, 0.5);
    ASSERT_TRUE(sink.Loaded());
    const QString name = sink.Name();
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceSystemSound, Rate, 24000, 1000, dir.filePath("sound"), true,
                       name);
    std::atomic<bool> finished{false};
    recorder.CreateEncoder = [&finished] {
        return std::make_unique<FinishNotingEncoder>(finished);
    };
    recorder.OnLevel = [this](int level) { levels.push_back(level); };
    recorder.Breadcrumb = [](const QString&) {};
    recorder.Start(false);
    WaitForSound();
    RecordFor(recorder, 1000);
    recorder.Terminate();
    ASSERT_TRUE(PumpUntil([&] { return finished.load(); }))
        << "the track waited for its stop to reach its file";
    QFile file(dir.filePath("sound.m4a"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray beforeTheStop = file.readAll();
    file.close();
    recorder.Stop();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == beforeTheStop) << "the stop changed the finished file";
    int64_t duration = 0;
    const auto track = ReadTrack(dir.filePath("sound.m4a"), duration);
    ASSERT_FALSE(track.empty());
    EXPECT_NEAR(double(duration), double(recordedMs), 100.0);
    EXPECT_NEAR(Analyse(track, duration - 150, duration - 50).rms, 0.5 / std::sqrt(2.0), 0.02)
        << "the track's last sound is missing";
}

TEST_F(AudioRecorderTest, ASourceThatCannotBeOpenedIsReported) {
    SKIP_WITHOUT_SOUND_SERVER();
    // The device list still answers through the open connection; the stream's own connection
    // finds no server.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavrin");
    QString error;
    {
        TMFAudioRecorder recorder;
        recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath("mic"), true,
                           QString());
        recorder.OnError = [&](const QString& text) { error = text; };
        recorder.Breadcrumb = [](const QString&) {};
        recorder.Start(false);
        recorder.SetRecording(true);
        EXPECT_TRUE(PumpUntil([&] { return !error.isEmpty(); }));
        recorder.Terminate();
        recorder.Stop();
    }
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    EXPECT_FALSE(QFile::exists(dir.filePath("mic.m4a")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith("Error:")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(":AudioRecorderThread_open_")) << reports[0].toStdString();
}

// The capture thread's statuses, each set where its step is done: 1 looking the device up,
// 2 opening its stream (where a thread that cannot record stays to its end), 3 at its priority,
// 4 capturing, 6 the loop left and the last sound taken, 7 past where a playback stream kept
// beside a monitor source would stop (none is needed), 8 cleaning up, 9 done.
TEST_F(AudioRecorderTest, EachStepOfTheCaptureThreadSetsItsStatus) {
    SKIP_WITHOUT_SOUND_SERVER();
    const QByteArray saved = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", saved);
    });
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "recording" : "the stream cannot be opened");
        if (!reachable)
            qputenv("PULSE_SERVER", "unix:/nonexistent/tavrin");
        StatusTrail trail;
        Trailed<TMFAudioRecorderThread> thread(trail, AudioDeviceMicrophone, Rate, nullptr, nullptr,
                                               QString(), false);
        thread.SetStartTime(CaptureClockMs());
        thread.StartRecording();
        thread.Start();
        EXPECT_TRUE(
            PumpUntil([&] { return reachable ? trail.Contains("4") : thread.OpenFailed(); }));
        thread.Terminate();
        ASSERT_TRUE(thread.WaitFor(10000));
        EXPECT_EQ(trail.Text(), reachable ? "1 2 3 4 6 7 8 9" : "1 2");
    }
}

// A stop gives up on a capture thread that makes no progress and frees what the recorder owns.
// The thread here is stuck in the device's look-up (the sound server's lock is held); once free
// it pads the recorded time into its rings, or reports that the device could not be opened,
// into what it still shares, never into freed memory.
struct AbandonedCase {
    const char* name;
    bool file;      // the writer's file ring
    bool liveRing;  // the live video recorder's ring, freed with that recorder's stop
    bool openFails; // the report of a failed open goes to the recorder's receiver
};

class AbandonedThreadTest : public AudioRecorderTest,
                            public testing::WithParamInterface<AbandonedCase> {
protected:
    void TearDown() override {
        if (server.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
        AudioRecorderTest::TearDown();
    }
    const QByteArray server = qgetenv("PULSE_SERVER");
};

TEST_P(AbandonedThreadTest, TouchesNothingFreed) {
    SKIP_WITHOUT_SOUND_SERVER();
    const AbandonedCase& c = GetParam();
    const auto connection = audio::Connection::shared();
    std::optional<audio::Connection::Lock> lookUp(std::in_place, *connection);
    if (c.openFails)
        qputenv("PULSE_SERVER", "unix:/nonexistent/tavrin");
    TRVideoRecorder video;
    SetUpSoundOnlyLive(video);
    TMFAudioRecorder recorder;
    recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000,
                       c.file ? dir.filePath("mic") : QString(), true, QString());
    recorder.Breadcrumb = [](const QString&) {};
    recorder.OnLevel = [](int) {};
    recorder.OnError = [](const QString&) {};
    recorder.StopLimitMs = 300;
    recorder.Start(false);
    if (c.liveRing) {
        video.Start();
        recorder.SetVRBuffer(video.GetMicBuffer());
    }
    recorder.SetRecording(true);
    recorder.Terminate();
    recorder.Stop();
    video.Stop();
    lookUp.reset();
    auto abandoned = TakeAbandonedWorkers();
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_TRUE(abandoned[0]->WaitFor(10000));
    // What the thread posted is delivered to nothing.
    Pump(50);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const QString& r) {
        return r.contains(":AudioRecorderThread_hang_");
    }));
}

INSTANTIATE_TEST_SUITE_P(
    AudioRecorder, AbandonedThreadTest,
    testing::Values(AbandonedCase{"FileRing", true, false, false},
                    AbandonedCase{"LiveRecordersRing", false, true, false},
                    AbandonedCase{"ReceiverOfTheFailedOpen", false, false, true}),
    [](const testing::TestParamInfo<AbandonedCase>& info) { return info.param.name; });

// An encoder whose blocks wait while the test holds them.
class HeldEncoder : public TMFEncoder {
public:
    HeldEncoder(std::shared_ptr<std::atomic<bool>> held, std::shared_ptr<std::atomic<bool>> reached)
        : held_(std::move(held)), reached_(std::move(reached)) {}
    int32_t StartEncode() override { return MF_S_OK; }
    int32_t AddAudioFrame(const uint8_t*) override {
        *reached_ = true;
        while (*held_)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }

private:
    std::shared_ptr<std::atomic<bool>> held_, reached_;
};

// A stop gives up on a writer stuck in its encoder and frees the receiver of the track's size;
// the size the writer reports once free goes to nothing freed.
TEST_F(AudioRecorderTest, AWriterLeftRunningByItsStopPostsToNothingFreed) {
    SKIP_WITHOUT_SOUND_SERVER();
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto reached = std::make_shared<std::atomic<bool>>(false);
    {
        TMFAudioRecorder recorder;
        recorder.SetParams(AudioDeviceMicrophone, Rate, 24000, 1000, dir.filePath("mic"), true,
                           QString());
        recorder.Breadcrumb = [](const QString&) {};
        recorder.OnSize = [](int) {};
        recorder.CreateEncoder = [=] { return std::make_unique<HeldEncoder>(held, reached); };
        recorder.StopLimitMs = 300;
        recorder.Start(false);
        recorder.SetRecording(true);
        ASSERT_TRUE(PumpUntil([&] { return reached->load(); }));
        recorder.SetRecording(false);
        recorder.Terminate();
        recorder.Stop();
    }
    *held = false;
    // The capture thread, waiting for the last sound, may have been given up on too.
    auto abandoned = TakeAbandonedWorkers();
    ASSERT_FALSE(abandoned.empty());
    for (const auto& worker : abandoned)
        EXPECT_TRUE(worker->WaitFor(10000));
    Pump(50);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const QString& r) {
        return r.contains(":AudioSaverThread_hang_");
    }));
}

} // namespace
