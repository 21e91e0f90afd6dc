// The live recorder's frame clock and sound on a clock of the test's own and a recording
// encoder: frames per second, gaps and catch-up frames, chunk sizes, mixing, sound after a
// stalled source and from a source that hands it over in bursts, the cursor hand-over and the
// outcomes of a recording that writes nothing.
#include "capture/URVideoRecorder.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "media/UAudioReader.h"
#include "media/UCircleBuffer.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoder.h"
#include "platform/media/SinkWriter.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/media/EncoderChecks.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the encoder was given.
struct EncoderLog {
    std::string slots;             // 'F' a frame, 'G' a gap, per slot in order
    std::vector<uint8_t> pictures; // the first byte of every frame
    std::vector<int> chunkBytes;
    std::vector<int16_t> firstSamples; // the first sample of every chunk
    int64_t videoEndMs = 0, audioEndMs = 0;
    int64_t soundBehindMs = 0; // the most the sound was behind the pictures while recording
    // While recording: the most pictures encoded and not yet handed to the file's writes when a
    // sound chunk was encoded, and the most sound (ms) encoded and not yet handed over.
    int picturesHeldAtSound = 0;
    int64_t soundHeldMs = 0;
    bool stopped = false;
};

class LoggingEncoder : public TMFEncoder {
public:
    LoggingEncoder(std::shared_ptr<EncoderLog> log, std::function<void(int frame)> onFrame)
        : FLog(std::move(log)), FOnFrame(std::move(onFrame)) {}
    int32_t StartEncode() override {
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        IsValid = true;
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t* frame) override {
        FLog->slots += frame ? 'F' : 'G';
        if (frame) {
            FLog->pictures.push_back(frame[0]);
            ++FPicturesHeld;
        }
        FLog->soundBehindMs =
            std::max<int64_t>(FLog->soundBehindMs, SampleVideoStartMS() - SampleaudioStartMS());
        if (FOnFrame)
            FOnFrame(int(FLog->slots.size()));
        PassSlots(1);
        return MF_S_OK;
    }
    int32_t AddAudioFrame(const uint8_t* data) override {
        FLog->chunkBytes.push_back(AudioChunkBytes());
        FLog->firstSamples.push_back(*reinterpret_cast<const int16_t*>(data));
        ++FNrAudioFrames;
        FSampleAudioStart = SlotTime(FNrAudioFrames, FVideoFramePS);
        FLog->picturesHeldAtSound = std::max(FLog->picturesHeldAtSound, FPicturesHeld);
        FLog->soundHeldMs = std::max(FLog->soundHeldMs, SampleaudioStartMS() - FSoundHandedOverMs);
        return MF_S_OK;
    }
    int32_t HandOverFragment() override {
        FPicturesHeld = 0;
        FSoundHandedOverMs = SampleaudioStartMS();
        return MF_S_OK;
    }
    int32_t StopEncode() override {
        FLog->stopped = true;
        FLog->videoEndMs = SampleVideoStartMS();
        FLog->audioEndMs = SampleaudioStartMS();
        return MF_S_OK;
    }

private:
    std::shared_ptr<EncoderLog> FLog;
    std::function<void(int)> FOnFrame;
    int FPicturesHeld = 0;
    int64_t FSoundHandedOverMs = 0;
};

// Time passes only when the worker sleeps (or a test's encoder stalls); the recording ends
// when it reaches `end`. Producers write sound for every span that passes.
class TestClock : public TRRecorderClock {
public:
    int64_t NowMs() override { return FNow; }
    void SleepMs(int ms) override { Advance(ms); }
    void Advance(int ms) {
        const int64_t from = FNow;
        FNow += ms;
        if (OnAdvance)
            OnAdvance(from, FNow);
        if (FNow >= End && Worker)
            Worker->Terminate();
    }
    std::atomic<int64_t> FNow{0};
    std::atomic<int64_t> End{0};
    TCaptureWorker* Worker = nullptr;
    std::function<void(int64_t, int64_t)> OnAdvance;
};

TRVideoRecorderOptions TinyScreen(int fps, int mode = RecorderFrameModeVariable) {
    TRVideoRecorderOptions o;
    o.RecordScreen = true;
    o.ScreenWidth = 16, o.ScreenHeight = 8;
    o.OutputFramePS = fps;
    o.OutputFrameMode = mode;
    o.ShowCursor = false;
    return o;
}

// Hands the worker a grey screen picture of 16 x 8 and starts it recording from 0.
void StartOnGreyScreen(TRVideoRecorderThread& thread) {
    const std::vector<uint8_t> picture(16 * 8 * 4, 0x80);
    thread.SetScreenData(picture.data(), 16, 8, 64);
    thread.SetStartTime(0);
    thread.StartRecording();
    thread.Start();
}

// Runs a recording of `ms` on the test clock and returns what the encoder got.
std::shared_ptr<EncoderLog>
Record(const TRVideoRecorderOptions& options, int ms, std::function<void(int frame)> onFrame = {},
       std::function<void(TRVideoRecorderThread&, int64_t, int64_t)> produce = {},
       std::shared_ptr<TestClock> clock = std::make_shared<TestClock>()) {
    auto log = std::make_shared<EncoderLog>();
    TRVideoRecorderThread thread(options, nullptr, clock);
    clock->End = ms;
    clock->Worker = &thread;
    if (produce)
        clock->OnAdvance = [&](int64_t from, int64_t to) { produce(thread, from, to); };
    thread.CreateEncoder = [log, onFrame](int) {
        return std::make_unique<LoggingEncoder>(log, onFrame);
    };
    StartOnGreyScreen(thread);
    EXPECT_TRUE(thread.WaitFor(120000));
    EXPECT_EQ(thread.m_hr(), 0) << thread.GetStatus().toStdString();
    return log;
}

TEST(VideoRecorderClock, AboutAHundredFramesInTenSecondsAtTenFps) {
    const auto log = Record(TinyScreen(10), 10000);
    EXPECT_TRUE(log->stopped);
    EXPECT_NEAR(double(log->slots.size()), 100, 2);
    EXPECT_EQ(log->slots.find('G'), std::string::npos) << log->slots;
}

TEST(VideoRecorderClock, ConstantModeComposesShortStallsAndTurnsToGapsAfterALongOne) {
    // After frames 30, 60 and 90 the worker oversleeps by 70, 150 and 70 ms.
    const std::map<int, int> stalls{{30, 70}, {60, 150}, {90, 70}};
    auto clock = std::make_shared<TestClock>();
    int pending = 0;
    clock->OnAdvance = [&](int64_t, int64_t) {
        if (const int stall = std::exchange(pending, 0))
            clock->FNow += stall;
    };
    const auto log = std::make_shared<EncoderLog>();
    TRVideoRecorderThread thread(TinyScreen(30, RecorderFrameModeConstant), nullptr, clock);
    clock->End = 5000;
    clock->Worker = &thread;
    thread.CreateEncoder = [&](int) {
        return std::make_unique<LoggingEncoder>(log, [&](int frame) {
            if (const auto s = stalls.find(frame); s != stalls.end())
                pending = s->second;
        });
    };
    const std::vector<uint8_t> picture(16 * 8 * 4, 0x80);
    thread.SetScreenData(picture.data(), 16, 8, 64);
    thread.StartRecording();
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(60000));
    const std::string& slots = log->slots;
    ASSERT_GT(slots.size(), 140u);
    // The 70-ms stall's missed slots are composed frames. The 150-ms one ends 114 ms past a
    // missed slot: its four missed slots are gaps, and so is the later short stall's one.
    EXPECT_EQ(slots.substr(0, 60).find('G'), std::string::npos) << slots;
    EXPECT_EQ(slots.substr(60, 5), "GGGGF") << slots;
    EXPECT_EQ(slots.substr(90, 2), "GF") << slots;
    EXPECT_EQ(std::count(slots.begin(), slots.end(), 'G'), 5) << slots;
    // Every slot of the 5 s is in the file, frame or gap.
    EXPECT_NEAR(double(slots.size()), 150, 2);
}

// The worker reads its grey first picture 150 ms into the recording at 10 fps, each encode
// takes a slot's time (a machine loaded from every side), and a darker picture is on the
// screen once the first encode is done: it shows from the first slot the worker reaches after
// that (200 ms), not once the clock has run half a second on the first picture.
TEST(VideoRecorderClock, AFirstPictureReadLateGivesWayToTheNextAtTheNextSlotReached) {
    auto clock = std::make_shared<TestClock>();
    clock->FNow = 150;
    const auto log = std::make_shared<EncoderLog>();
    TRVideoRecorderThread thread(TinyScreen(10), nullptr, clock);
    clock->End = 1000;
    clock->Worker = &thread;
    const std::vector<uint8_t> darker(16 * 8 * 4, 0x40);
    thread.CreateEncoder = [&](int) {
        return std::make_unique<LoggingEncoder>(log, [&](int frame) {
            if (log->slots.back() != 'F')
                return;
            clock->FNow += 100;
            if (frame == 1)
                thread.SetScreenData(darker.data(), 16, 8, 64);
        });
    };
    StartOnGreyScreen(thread);
    ASSERT_TRUE(thread.WaitFor(60000));
    EXPECT_EQ(log->slots.substr(0, 3), "FGF") << log->slots;
    ASSERT_GE(log->pictures.size(), 2u) << log->slots;
    EXPECT_EQ(log->pictures[0], 0x80);
    EXPECT_EQ(log->pictures[1], 0x40) << "the first picture was shown again";
}

// The worker is left unscheduled right after its first picture, and the recording is stopped
// meanwhile: the file still lasts up to the stop, its missed slots ending with the last picture
// (slots without one count only once a picture follows them), and nothing past the stop.
TEST(VideoRecorderClock, AWorkerLeftUnscheduledAcrossTheStopLastsUpToTheStop) {
    auto clock = std::make_shared<TestClock>();
    int64_t stoppedAt = -1;
    const auto stall = [&](TRVideoRecorderThread& thread, int64_t from, int64_t) {
        if (stoppedAt >= 0)
            return;
        stoppedAt = from + 1500;
        clock->FNow = stoppedAt;
        thread.StopRecording();
        clock->FNow = stoppedAt + 1000;
    };
    const auto log = Record(TinyScreen(10), 1, {}, stall, clock);
    ASSERT_TRUE(log->stopped);
    EXPECT_NEAR(double(log->videoEndMs), double(stoppedAt), 100) << log->slots;
    ASSERT_FALSE(log->slots.empty());
    EXPECT_EQ(log->slots.back(), 'F') << log->slots;
}

// A source writing 44.1 kHz stereo for every span of the clock, with the sample value `v`.
void Produce(const std::shared_ptr<TCircleBufferThread>& ring, int64_t from, int64_t to,
             int16_t v) {
    const int64_t frames = to * 44100 / 1000 - from * 44100 / 1000;
    if (!ring || frames <= 0)
        return;
    const std::vector<int16_t> data(size_t(frames) * 2, v);
    ring->Write(data.data(), int(data.size() * 2));
}

TEST(VideoRecorderClock, ChunksCarryTheirRemainderAtEveryFrameRate) {
    struct Case {
        int fps;
        std::vector<int> first;
    };
    // 44100 / 24 = 1837.5 frames: 1837 and 1838 alternate; 30 fps 1470; 60 fps 735.
    const Case cases[] = {{24, {7348, 7352, 7348, 7352}},
                          {30, {5880, 5880, 5880, 5880}},
                          {60, {2940, 2940, 2940, 2940}}};
    for (const Case& c : cases) {
        TRVideoRecorderOptions o = TinyScreen(c.fps);
        o.RecordMic = true;
        const auto log =
            Record(o, 2000, {}, [](TRVideoRecorderThread& t, int64_t from, int64_t to) {
                Produce(t.MicBuffer(), from, to, 1000);
            });
        SCOPED_TRACE(c.fps);
        ASSERT_GE(log->chunkBytes.size(), size_t(c.fps));
        EXPECT_EQ(std::vector<int>(log->chunkBytes.begin(), log->chunkBytes.begin() + 4), c.first);
        // One second of chunks is one second of sound.
        int64_t second = 0;
        for (int i = 0; i < c.fps; ++i)
            second += log->chunkBytes[size_t(i)];
        EXPECT_EQ(second, 44100 * 4);
    }
}

TEST(VideoRecorderClock, MixingSaturatesAt32700) {
    struct Case {
        int16_t a, b, sum;
    };
    const Case cases[] = {{20000, 20000, 32700}, {-20000, -20000, -32700}, {100, -50, 50},
                          {32767, 0, 32700},     {-32768, 0, -32700},      {16350, 16350, 32700},
                          {16350, 16349, 32699}};
    for (const Case& c : cases) {
        int16_t b = c.b;
        MixAudio(&c.a, &b, 1);
        EXPECT_EQ(b, c.sum) << c.a << " + " << c.b;
    }
}

TEST(VideoRecorderClock, SoundKeepsThePictureClockAfterATwoSecondStall) {
    // Ten minutes at 30 fps with both sources; the microphone delivers nothing from 60 s to
    // 62 s and then its whole backlog at once.
    TRVideoRecorderOptions o = TinyScreen(30);
    o.RecordMic = o.RecordSC = true;
    const auto log = Record(o, 600000, {}, [](TRVideoRecorderThread& t, int64_t from, int64_t to) {
        Produce(t.SCBuffer(), from, to, 100);
        if (to <= 60000 || from >= 62000)
            Produce(t.MicBuffer(), from, to, 1000);
        else if (to >= 62000)
            Produce(t.MicBuffer(), 60000, to, 1000);
    });
    ASSERT_TRUE(log->stopped);
    const int chunkMs = 1000 / 30 + 1;
    EXPECT_NEAR(double(log->videoEndMs), 600000, 100);
    EXPECT_LE(std::abs(log->videoEndMs - log->audioEndMs), chunkMs)
        << log->videoEndMs << " " << log->audioEndMs;
    // During the stall the sound went on as the system sound alone.
    const size_t during = size_t(61000 * 30 / 1000);
    EXPECT_EQ(log->firstSamples[during], 100);
    EXPECT_EQ(log->firstSamples[size_t(30000 * 30 / 1000)], 1100);
    EXPECT_EQ(log->firstSamples[size_t(120000 * 30 / 1000)], 1100);
}

TEST(VideoRecorderClock, SoundHandedOverInBurstsIsTakenWhenItComes) {
    // Twenty seconds at 30 fps: the system sound flows, the microphone hands over two seconds
    // of sound at a time, each as it ends (a source of fixed latency, a busy machine). Its
    // first burst finds the silence that stood in for it; from then on its rhythm is known.
    TRVideoRecorderOptions o = TinyScreen(30);
    o.RecordMic = o.RecordSC = true;
    const auto log = Record(o, 20000, {}, [](TRVideoRecorderThread& t, int64_t from, int64_t to) {
        Produce(t.SCBuffer(), from, to, 100);
        for (int64_t due = (from / 2000 + 1) * 2000; due <= to; due += 2000)
            Produce(t.MicBuffer(), due - 2000, due, 1000);
    });
    ASSERT_TRUE(log->stopped);
    const int chunkMs = 1000 / 30 + 1;
    EXPECT_LE(std::abs(log->videoEndMs - log->audioEndMs), chunkMs)
        << log->videoEndMs << " " << log->audioEndMs;
    std::string without;
    for (size_t i = size_t(4000 * 30 / 1000); i < log->firstSamples.size(); ++i)
        if (log->firstSamples[i] != 1100)
            without += " " + std::to_string(i * 1000 / 30);
    EXPECT_EQ(without, "") << "chunks without the microphone's sound at (ms)";
}

// A microphone ring that its sound engine feeds, with the system sound's flowing beside it: the
// engine writes every moment's sound (silence where its source had none), so what the ring lacks
// is late in the engine and is waited for. An engine that stops writing and stays (stuck) is
// given up on after a while, one that ended at once: silence stands in, and the sound keeps the
// picture's clock.
TEST(VideoRecorderClock, TheSoundOfARingAnEngineFeedsIsWaitedForWhileTheEngineLives) {
    struct Case {
        const char* name;
        bool resumes;       // the engine hands the held time over at 5 s
        bool ends;          // the engine ends at 3 s
        int64_t micUntilMs; // the microphone's sound is in every chunk up to here, none after
        int64_t behindMs;   // how far the sound may fall behind the pictures
    };
    constexpr int64_t RecordMs = 12000;
    const Case cases[] = {
        {"held two seconds", true, false, RecordMs, 2100},
        {"stuck", false, false, 3000, TRVideoRecorderThread::FedLateLimitMs + 100},
        {"ended", false, true, 3000, TRVideoRecorderThread::SilenceAfterMs + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVideoRecorderOptions o = TinyScreen(30);
        o.RecordMic = o.RecordSC = true;
        const auto log =
            Record(o, int(RecordMs), {}, [&](TRVideoRecorderThread& t, int64_t from, int64_t to) {
                if (from == 0)
                    t.MicBuffer()->Attach();
                Produce(t.SCBuffer(), from, to, 100);
                if (to <= 3000)
                    Produce(t.MicBuffer(), from, to, 1000);
                else if (c.ends)
                    t.MicBuffer()->Detach();
                else if (c.resumes && to >= 5000)
                    Produce(t.MicBuffer(), std::max<int64_t>(from, 3000), to, 1000);
            });
        ASSERT_TRUE(log->stopped);
        const int chunkMs = 1000 / 30 + 1;
        EXPECT_LE(std::abs(log->videoEndMs - log->audioEndMs), chunkMs)
            << log->videoEndMs << " " << log->audioEndMs;
        EXPECT_LE(log->soundBehindMs, c.behindMs);
        std::string wrong;
        for (size_t i = 0; i < log->firstSamples.size(); ++i) {
            const int64_t ms = int64_t(i) * 1000 / 30;
            // The chunk in which the microphone's sound ends holds both.
            if (std::abs(ms - c.micUntilMs) <= 2 * chunkMs)
                continue;
            if (log->firstSamples[i] != (ms < c.micUntilMs ? 1100 : 100))
                wrong += " " + std::to_string(ms) + ":" + std::to_string(log->firstSamples[i]);
        }
        EXPECT_EQ(wrong, "") << "chunks at (ms): sample";
    }
}

// A source writing 44.1 kHz stereo for every span of the clock whose samples tell their time:
// frame f of the recording holds f / 441, its time in hundredths of a second.
void ProduceTimed(const std::shared_ptr<TCircleBufferThread>& ring, int64_t from, int64_t to) {
    const int64_t first = from * 44100 / 1000, end = to * 44100 / 1000;
    if (!ring || end <= first)
        return;
    std::vector<int16_t> data;
    data.reserve(size_t(end - first) * 2);
    for (int64_t f = first; f < end; ++f) {
        const auto v = int16_t(f / 441);
        data.insert(data.end(), {v, v});
    }
    ring->Write(data.data(), int(data.size() * 2));
}

// The live recorder starved as a busy machine starves it (seven pictures in eight seconds): each
// picture's encode takes 1.2 s, or one encode holds the worker 10 s, longer than its rings hold at
// first. Both sources are fed by their engines all the while, 100 ms at a time, their samples
// telling their time (the microphone's, over the system sound's 10000). Every chunk of the file
// holds the sound of its own moment from both, up to the very end: none is lost to a ring that
// overflowed, and the end is not silence or later sound standing in for it. Nor does the sound
// trail the pictures into the file: each pass takes all the sound that came while an encode held
// the worker, so at a picture it is behind by no more than the encode before it and a slot, or
// than a quarter second once the one long encode is over. And what the encoder made waits for
// the file's writes neither behind the sound's encode (a picture) nor for long (the sound).
TEST(VideoRecorderClock, AMixerStarvedOfTheProcessorKeepsEverySoundToTheEnd) {
    struct Case {
        const char* name;
        int encodeMs;
        int onlyPicture;  // only this picture's encode takes that long; 0: every picture's
        int64_t behindMs; // the most the sound may be behind the picture at a picture's encode
    };
    const Case cases[] = {{"every encode 1.2 s", 1200, 0, 1200 + 1000 / 30 + 1},
                          {"one encode 10 s", 10000, 3, 250}};
    constexpr int64_t RecordMs = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVideoRecorderOptions o = TinyScreen(30);
        o.RecordMic = o.RecordSC = true;
        auto clock = std::make_shared<TestClock>();
        const auto log = std::make_shared<EncoderLog>();
        TRVideoRecorderThread thread(o, nullptr, clock);
        clock->End = RecordMs;
        clock->Worker = &thread;
        thread.MicBuffer()->Attach();
        thread.SCBuffer()->Attach();
        clock->OnAdvance = [&](int64_t from, int64_t to) {
            ProduceTimed(thread.MicBuffer(), from, to);
            Produce(thread.SCBuffer(), from, to, 10000);
        };
        int pictures = 0;
        thread.CreateEncoder = [&](int) {
            return std::make_unique<LoggingEncoder>(log, [&](int) {
                if (log->slots.back() != 'F')
                    return;
                if (++pictures == c.onlyPicture || c.onlyPicture == 0)
                    for (int held = 0; held < c.encodeMs; held += 100)
                        clock->Advance(100);
            });
        };
        StartOnGreyScreen(thread);
        ASSERT_TRUE(thread.WaitFor(120000));
        ASSERT_TRUE(log->stopped);
        EXPECT_GE(log->videoEndMs, RecordMs);
        EXPECT_LE(std::abs(log->videoEndMs - log->audioEndMs), 1000 / 30 + 1)
            << log->videoEndMs << " " << log->audioEndMs;
        EXPECT_LE(log->soundBehindMs, c.behindMs);
        // What the starved encoder made goes to the file's writes as it is made: the pass's
        // picture before the pass's sound is encoded, and the seconds of sound that came during
        // the long encode a little at a time, so a kill meanwhile loses neither.
        EXPECT_EQ(log->picturesHeldAtSound, 0);
        EXPECT_LE(log->soundHeldMs, TRVideoRecorderThread::SoundHandOverMs + 1000 / 30 + 1);
        std::string wrong;
        int64_t frame = 0;
        for (size_t i = 0; i < log->firstSamples.size(); ++i) {
            if (log->firstSamples[i] != 10000 + frame / 441 && wrong.size() < 200)
                wrong += " " + std::to_string(frame / 441 * 10) + ":" +
                         std::to_string(log->firstSamples[i] - 10000);
            frame += log->chunkBytes[i] / 4;
        }
        EXPECT_EQ(wrong, "") << "chunks at (ms): the sound of (hundredths of a second)";
    }
}

// The recorder's own encoder, counting the pictures it is given into `pictures`.
class PictureCountingEncoder : public TMFEncoderH264Ex {
public:
    explicit PictureCountingEncoder(std::atomic<int64_t>& pictures) : FPictures(pictures) {
        RealTime = true;
    }
    int32_t AddVideoFrame(const uint8_t* frame) override {
        FPictures += frame ? 1 : 0;
        return TMFEncoderH264Ex::AddVideoFrame(frame);
    }

private:
    std::atomic<int64_t>& FPictures;
};

// Holds back the writes of a recording's file, which the writer's own thread does behind, until
// they are let through: what a machine too busy to schedule that thread does to them.
class HeldWrites {
public:
    HeldWrites() {
        platform::media::SinkWriter::setFragmentWriteCheck([this](int64_t, int64_t) {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FThrough; });
            return 0;
        });
    }
    ~HeldWrites() {
        LetThrough(true);
        platform::media::SinkWriter::setFragmentWriteCheck({});
    }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;
    void LetThrough(bool through) {
        {
            const std::lock_guard lock(FLock);
            FThrough = through;
        }
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FThrough = false;
};

// The seconds of sound ffprobe reads in a file's first sound stream; 0 when it reads none.
double SoundSeconds(const QString& path) {
    if (const auto probed = encoderchecks::ffprobe(path))
        for (const encoderchecks::ProbedStream& stream : *probed)
            if (stream.type == QLatin1String("audio"))
                return stream.duration;
    return 0;
}

// A recording into a real file while the microphone hands its sound over two seconds at a time:
// whenever it is looked at during the recording, between the worker's passes, the file's writes
// hold every picture taken, however far the sound lags behind them (a pass a loaded machine holds
// up for seconds would otherwise leave a fragment's worth, a second, to a kill); once
// the stop is under way, while the last sound is waited for and as the finish begins, the file
// holds every picture taken, and as the finish begins the sound up to the end too. Each look is
// what a kill at that moment would leave, but for the writes a loaded machine has not done yet,
// which the writer's own thread does behind: they are held back until a look during the recording
// lets them through and waits for them.
TEST(VideoRecorderClock, TheFileLacksNoPictureBetweenPassesNorOnceStopped) {
    ASSERT_TRUE(encoderchecks::hasFfprobe());
    HeldWrites writes;
    QTemporaryDir dir;
    TRVideoRecorderOptions o = TinyScreen(10, RecorderFrameModeConstant);
    o.ScreenWidth = 32, o.ScreenHeight = 16;
    o.RecordMic = true;
    o.OutputFileName = dir.filePath("take");
    const QString file = o.OutputFileName + ".mp4";
    auto clock = std::make_shared<TestClock>();
    TRVideoRecorderThread thread(o, nullptr, clock);
    std::atomic<int64_t> pictures{0};
    std::atomic<PictureCountingEncoder*> made{nullptr};
    thread.CreateEncoder = [&](int) {
        auto encoder = std::make_unique<PictureCountingEncoder>(pictures);
        made = encoder.get();
        return encoder;
    };
    clock->End = 10500;
    clock->Worker = &thread;
    std::string lacking;
    int looks = 0, looksStopped = 0;
    int64_t nextLook = 1500;
    // Runs on the worker, between its steps: nothing is written meanwhile.
    clock->OnAdvance = [&](int64_t from, int64_t to) {
        for (int64_t due = (from / 2000 + 1) * 2000; due <= to; due += 2000)
            Produce(thread.MicBuffer(), due - 2000, due, 1000);
        // The stop waits for the writes itself.
        if (to >= clock->End)
            writes.LetThrough(true);
        if (!made)
            return;
        const bool stopped = from >= clock->End;
        if (stopped ? looksStopped > 0 : to < nextLook)
            return;
        if (!stopped) {
            writes.LetThrough(true);
            EXPECT_EQ(made.load()->WaitForWrites(), MF_S_OK);
            writes.LetThrough(to >= clock->End);
        }
        const int64_t taken = pictures, held = encoderchecks::videoFrames(file);
        if (held < taken)
            lacking += " " + std::to_string(held) + " of " + std::to_string(taken) + " at " +
                       std::to_string(to) + " ms;";
        ++(stopped ? looksStopped : looks);
        nextLook = to + 1000;
    };
    const std::vector<uint8_t> picture(32 * 16 * 4, 0x80);
    thread.SetScreenData(picture.data(), 32, 16, 128);
    thread.SetStartTime(0);
    thread.StartRecording();
    const QString killed = dir.filePath("killed.mp4");
    {
        encoderchecks::FinishSnapshot snapshot(file, killed);
        thread.Start();
        // A backstop only: each look runs ffprobe, which two loaded cores make take seconds.
        ASSERT_TRUE(thread.WaitFor(600000));
        ASSERT_TRUE(snapshot.Taken());
    }
    EXPECT_EQ(thread.m_hr(), 0) << thread.GetStatus().toStdString();
    EXPECT_GE(looks, 8);
    EXPECT_EQ(looksStopped, 1) << "the stop did not wait for the last sound";
    EXPECT_EQ(lacking, "") << "pictures held in the file, of those taken";
    const int64_t taken = pictures;
    EXPECT_NEAR(double(taken), 105, 2);
    EXPECT_EQ(encoderchecks::videoFrames(killed), taken);
    EXPECT_EQ(encoderchecks::videoFrames(file), taken);
    // The sound of the stop's wait, the last half second, was in the file's writes too before
    // the finish began: all but the chunk short of the end and what the sound encoder holds.
    constexpr double MostSoundMissingS = 0.2;
    EXPECT_GE(SoundSeconds(killed), double(clock->End) / 1000 - MostSoundMissingS);
}

TEST(VideoRecorderClock, FormatAndBitRateTables) {
    const std::tuple<int, bool, int> formats[] = {
        {1, true, 1},  {2, true, 2},  {3, true, 3}, {4, true, 4}, {6, true, 6},  {7, true, 7},
        {6, false, 1}, {7, false, 1}, {0, true, 1}, {5, true, 1}, {99, false, 1}};
    for (const auto& [format, video, expected] : formats)
        EXPECT_EQ(RecorderOutputFormat(format, video), expected) << format << video;
    const std::pair<int, int> rates[] = {{0, 12000}, {1, 16000}, {2, 20000},
                                         {3, 24000}, {4, 24000}, {-1, 24000}};
    for (const auto& [code, rate] : rates)
        EXPECT_EQ(RecorderAudioBytesPS(code), rate) << code;
}

TEST(VideoRecorderClock, AGifWithoutPictureRecordsOnlyTheSoundAsM4a) {
    // Neither screen nor camera: the GIF request becomes a sound-only recording through the
    // real encoder, fed at the sound's own pace with a 440 Hz tone.
    QTemporaryDir dir;
    TRVideoRecorderOptions o;
    o.RecordMic = true;
    o.OutputFormat = VideoOutputGIF;
    o.OutputFramePS = 30;
    o.OutputFileName = dir.filePath("voice");
    TRVideoRecorder recorder;
    recorder.Breadcrumb = [](const QString&) {};
    recorder.SetParams(o);
    recorder.Start();
    ASSERT_NE(recorder.GetMicBuffer(), nullptr);
    const std::vector<int16_t> tone = signals::sine(440, 44100, 2, 441 * 150, 0.3);
    const int64_t start = CaptureClockMs();
    recorder.SetStartTime(start);
    recorder.SetRecording(true);
    // 1.5 s in 10-ms pieces of whole cycles, as many as the time passed asks for, so that a
    // late wake-up on a busy machine leaves no gap.
    for (size_t at = 0; at < tone.size();) {
        const size_t due = std::min(size_t(CaptureClockMs() - start) / 10 * 441 * 2, tone.size());
        for (; at < due; at += 441 * 2)
            recorder.GetMicBuffer()->Write(tone.data() + at, 441 * 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(recorder.Stop());
    EXPECT_EQ(recorder.FileName(), o.OutputFileName + ".m4a");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"voice.m4a"});
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of",
                            "csv=p=0", recorder.FileName()});
    probe.waitForFinished(60000);
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "aac,audio");
    TAudioReader audio;
    ASSERT_TRUE(audio.OpenFile(recorder.FileName()));
    ASSERT_TRUE(audio.SetFormat(44100, 2, 16));
    EXPECT_NEAR(double(audio.Duration()), 1500, 250);
    // The second half second holds the tone.
    std::vector<int16_t> pcm(44100);
    uint32_t flags = 0;
    for (int half = 0; half < 2; ++half)
        audio.LoadData(22050, reinterpret_cast<uint8_t*>(pcm.data()), flags);
    EXPECT_NEAR(signals::frequency(pcm.data(), 22050, 2, 44100), 440, 5);
    EXPECT_GT(signals::rms(pcm.data(), 22050, 2), 0.1);
}

// A pointer source whose calls block until the test lets them go.
class BlockingCursor : public TRCursorSource {
public:
    bool GetCursor(int, TCursorRecord&, TPointerShape&, TCursorRecord&, TCursorRecord&) override {
        ++Calls;
        Entered = true;
        while (!Released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    std::atomic<int> Calls{0};
    std::atomic<bool> Entered{false}, Released{false};
};

TEST(VideoRecorderClock, DetachingTheCursorWaitsForARunningCall) {
    auto log = std::make_shared<EncoderLog>();
    TRVideoRecorderThread thread(TinyScreen(30), nullptr);
    thread.CreateEncoder = [log](int) { return std::make_unique<LoggingEncoder>(log, nullptr); };
    BlockingCursor cursor;
    thread.SetCursorRecorderThread(&cursor);
    const std::vector<uint8_t> picture(16 * 8 * 4, 0x80);
    thread.SetScreenData(picture.data(), 16, 8, 64);
    thread.SetStartTime(CaptureClockMs());
    thread.StartRecording();
    thread.Start();
    while (!cursor.Entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto detached =
        std::async(std::launch::async, [&] { thread.SetCursorRecorderThread(nullptr); });
    EXPECT_EQ(detached.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    cursor.Released = true;
    detached.get();
    const int calls = cursor.Calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cursor.Calls, calls);
    thread.Terminate();
    ASSERT_TRUE(thread.WaitFor(10000));
}

// A facade whose worker uses an encoder that refuses to start.
class RefusedRecorder : public TRVideoRecorder {
protected:
    std::unique_ptr<TRVideoRecorderThread>
    CreateThread(std::shared_ptr<TReceiverLink> receiver) override {
        auto thread = std::make_unique<TRVideoRecorderThread>(FData, std::move(receiver));
        thread->CreateEncoder = [](int) {
            auto encoder = std::make_unique<TMFEncoder>();
            return encoder;
        };
        return thread;
    }
};

// A facade whose worker's encoder opens only once the gate is open, as on a busy machine.
class SlowOpeningRecorder : public TRVideoRecorder {
public:
    std::mutex lock;
    std::condition_variable changed;
    bool opening = false, open = false;

protected:
    std::unique_ptr<TRVideoRecorderThread>
    CreateThread(std::shared_ptr<TReceiverLink> receiver) override {
        auto thread = std::make_unique<TRVideoRecorderThread>(FData, std::move(receiver));
        thread->CreateEncoder = [this](int) {
            std::unique_lock held(lock);
            opening = true;
            changed.notify_all();
            changed.wait_for(held, std::chrono::seconds(10), [this] { return open; });
            return std::make_unique<LoggingEncoder>(std::make_shared<EncoderLog>(), nullptr);
        };
        return thread;
    }
};

// The take's time starts once the compositor can compose: its readiness is waited for until its
// encoder is open, however long that takes.
TEST(VideoRecorderClock, TheCompositorIsReadyOnceItsEncoderIsOpen) {
    SlowOpeningRecorder recorder;
    recorder.Breadcrumb = [](const QString&) {};
    recorder.ReadyLimitMs = 10000;
    recorder.SetParams(TinyScreen(10));
    recorder.Start(false);
    std::atomic<bool> ready{false};
    std::thread waiter([&] {
        recorder.WaitUntilReady();
        ready = true;
    });
    {
        std::unique_lock held(recorder.lock);
        ASSERT_TRUE(recorder.changed.wait_for(held, std::chrono::seconds(10),
                                              [&] { return recorder.opening; }));
        EXPECT_FALSE(ready) << "ready while the encoder was still opening";
        recorder.open = true;
        recorder.changed.notify_all();
    }
    waiter.join();
    EXPECT_GE(recorder.VideoRecorderThread()->m_status(), 3);
    recorder.Terminate();
    recorder.Stop();
}

// A facade whose worker's encoder finishes its file only once the gate opens, as on a busy
// disk.
class SlowFinishingRecorder : public TRVideoRecorder {
public:
    void Finish() {
        std::lock_guard held(lock);
        finish = true;
        changed.notify_all();
    }

protected:
    class SlowFinishingEncoder : public LoggingEncoder {
    public:
        explicit SlowFinishingEncoder(SlowFinishingRecorder& owner)
            : LoggingEncoder(std::make_shared<EncoderLog>(), nullptr), FOwner(owner) {}
        int32_t StopEncode() override {
            std::unique_lock held(FOwner.lock);
            FOwner.changed.wait_for(held, std::chrono::seconds(60),
                                    [this] { return FOwner.finish; });
            return LoggingEncoder::StopEncode();
        }

    private:
        SlowFinishingRecorder& FOwner;
    };

    std::unique_ptr<TRVideoRecorderThread>
    CreateThread(std::shared_ptr<TReceiverLink> receiver) override {
        auto thread = std::make_unique<TRVideoRecorderThread>(FData, std::move(receiver));
        thread->CreateEncoder = [this](int) {
            return std::make_unique<SlowFinishingEncoder>(*this);
        };
        return thread;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool finish = false;
};

// While the stop waits for the worker, its breadcrumb tells the seconds waited (5 ms polls × 5
// div 1000), not the polls: "_0" for the first second, "_1" once a second of polls passed.
TEST(VideoRecorderClock, TheStopsWaitBreadcrumbTellsTheSecondsWaited) {
    SlowFinishingRecorder recorder;
    recorder.ReadyLimitMs = 60000;
    // A loaded machine may take long over the polls; the worker is held, not hung.
    recorder.StopLimitMs = 600000;
    const QString waiting = SettingsRecord.LastStep.text() + ":VideoRecorderThread_wf_";
    // Each wait breadcrumb's number, with the whole seconds the stop had waited by then.
    std::vector<std::pair<int, int64_t>> waits;
    std::chrono::steady_clock::time_point began;
    recorder.Breadcrumb = [&](const QString& step) {
        const QStringList parts = step.mid(waiting.size()).split('_');
        if (!step.startsWith(waiting) || parts.size() != 2)
            return;
        const int64_t waited = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::steady_clock::now() - began)
                                   .count();
        waits.emplace_back(parts[1].toInt(), waited);
        if (parts[1].toInt() >= 1)
            recorder.Finish();
    };
    recorder.SetParams(TinyScreen(10));
    recorder.Start();
    recorder.WaitUntilReady();
    recorder.Terminate();
    began = std::chrono::steady_clock::now();
    recorder.Stop();
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front().first, 0);
    EXPECT_GE(waits.back().first, 1);
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_LE(waits[i].first, waits[i].second) << "more seconds told than waited, wait " << i;
        if (i > 0) {
            EXPECT_GE(waits[i].first, waits[i - 1].first) << "wait " << i;
        }
    }
}

TEST(VideoRecorderClock, AStopWithoutAFileSaysSo) {
    QTemporaryDir dir;
    std::vector<QString> crumbs, reports;
    SetServerMessageSink([&](const QString& status, bool) {
        reports.push_back(status);
        return QString();
    });
    // A picture too large to draw: the set-up fails, nothing is composed or written.
    TRVideoRecorderOptions huge;
    huge.RecordScreen = true;
    huge.ScreenWidth = 40000, huge.ScreenHeight = 2;
    huge.OutputFileName = dir.filePath("huge");
    TRVideoRecorder recorder;
    recorder.Breadcrumb = [&](const QString& s) { crumbs.push_back(s); };
    recorder.SetParams(huge);
    recorder.Start();
    recorder.SetRecording(true);
    // The worker fails in its set-up; on a loaded machine that takes a while to happen.
    for (int i = 0; i < 1000 && !recorder.VideoRecorderThread()->GetStatus().endsWith("_10"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(recorder.VideoRecorderThread()->GetStatus().endsWith("88990001_10"))
        << recorder.VideoRecorderThread()->GetStatus().toStdString();
    EXPECT_FALSE(recorder.Stop());
    EXPECT_TRUE(recorder.FileName().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(std::any_of(crumbs.begin(), crumbs.end(),
                            [](const QString& s) { return s.endsWith("_EndStop"); }));
    // An encoder that cannot start: the worker idles, and the stop reports no file.
    TRVideoRecorderOptions small = TinyScreen(30);
    small.OutputFileName = dir.filePath("small");
    small.OutputFramePS = 0;
    RefusedRecorder refused;
    refused.Breadcrumb = [](const QString&) {};
    refused.SetParams(small);
    refused.Start();
    refused.SetRecording(true);
    // A stop before the worker tried its encoder would have nothing to report yet.
    for (int i = 0; i < 1000 && refused.VideoRecorderThread()->GetStatus().size() <= 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(refused.Stop());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    SetServerMessageSink(nullptr);
    // Both failures were reported with the file they were to write.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].startsWith("Error:")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].endsWith("88990001_10 : " + huge.OutputFileName + ".1"))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[1].contains(small.OutputFileName)) << reports[1].toStdString();
}

// A GIF encoder that takes its first frame only once the recording has ended, then the rest
// at once: the queue fills its two seconds and drops the others.
class SlowGifRecorder : public TRVideoRecorder {
public:
    std::shared_ptr<TestClock> Clock = std::make_shared<TestClock>();
    std::atomic<int> Encoded{0};

protected:
    class SlowEncoder : public TMFEncoder {
    public:
        explicit SlowEncoder(SlowGifRecorder& owner) : FOwner(owner) {}
        int32_t StartEncode() override { return MF_S_OK; }
        int32_t AddVideoFrameFromRecording(const uint8_t*, int) override {
            while (FOwner.Clock->FNow < FOwner.Clock->End)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++FOwner.Encoded;
            return MF_S_OK;
        }
        int32_t StopEncode() override { return MF_S_OK; }

    private:
        SlowGifRecorder& FOwner;
    };

    std::unique_ptr<TRVideoRecorderThread>
    CreateThread(std::shared_ptr<TReceiverLink> receiver) override {
        auto thread = std::make_unique<TRVideoRecorderThread>(FData, std::move(receiver), Clock);
        Clock->Worker = thread.get();
        thread->CreateQueueEncoder = [this](int) { return std::make_unique<SlowEncoder>(*this); };
        return thread;
    }
};

TEST(VideoRecorderClock, AGifQueueBehindItsEncoderCountsTheFramesItDroppedAndSaysSo) {
    std::vector<QString> reports;
    SetServerMessageSink([&](const QString& status, bool) {
        reports.push_back(status);
        return QString();
    });
    TRVideoRecorderOptions o = TinyScreen(10);
    o.OutputFormat = VideoOutputGIF;
    o.OutputFrameGIF = 10;
    SlowGifRecorder recorder;
    QStringList crumbs;
    recorder.Breadcrumb = [&](const QString& step) { crumbs << step; };
    recorder.Clock->End = INT64_MAX;
    recorder.SetParams(o);
    recorder.Start();
    const std::vector<uint8_t> picture(16 * 8 * 4, 0x80);
    recorder.VideoRecorderThread()->SetScreenData(picture.data(), 16, 8, 64);
    recorder.SetStartTime(recorder.Clock->FNow);
    recorder.SetRecording(true);
    // The test's clock ends the worker five seconds of its time on.
    recorder.Clock->End = recorder.Clock->FNow + 5000;
    while (recorder.Clock->FNow < recorder.Clock->End)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    recorder.Stop();
    SetServerMessageSink(nullptr);
    // Five seconds at 10 frames per second: the encoder took the two seconds the queue held
    // (and the frame it was working on); every other frame was dropped, counted, and told in the
    // take's breadcrumbs.
    ASSERT_EQ(recorder.Failures().size(), 1);
    const QString failure = recorder.Failures()[0];
    const int dropped = failure.section(' ', 0, 0).toInt();
    EXPECT_EQ(failure, QStringLiteral("%1 frames were left out of the recording: the encoder "
                                      "could not keep up.")
                           .arg(dropped));
    EXPECT_GE(recorder.Encoded, 20);
    EXPECT_LE(recorder.Encoded, 21);
    EXPECT_NEAR(dropped + recorder.Encoded, 50, 2);
    EXPECT_EQ(crumbs.filter("_dropped_"),
              QStringList{SettingsRecord.LastStep.text() + ":VideoRecorderThread_dropped_" +
                          QString::number(dropped)});
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().endsWith("_dropped_" + QString::number(dropped)))
        << reports.back().toStdString();
}

// A GIF or WebP encoder noting the recording time of every frame it is given.
class TimedQueueEncoder : public TMFEncoder {
public:
    explicit TimedQueueEncoder(std::vector<int>& times) : FTimes(times) {}
    int32_t StartEncode() override { return MF_S_OK; }
    int32_t AddVideoFrameFromRecording(const uint8_t*, int time) override {
        FTimes.push_back(time);
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }

private:
    std::vector<int>& FTimes;
};

// The animated-picture encoders give each frame a slot of their own and fill the slots before a
// late one: a worker held up for a second takes its next frame in the slot the clock is in, and
// one frame in each slot after it, never a run of frames to make up for the slots it missed,
// which would make the file outlast the recording by the time it was held up.
TEST(VideoRecorderClock, AnAnimatedPictureWorkerHeldUpTakesOneFramePerSlotAfterwards) {
    for (const int format : {VideoOutputGIF, VideoOutputWebP}) {
        SCOPED_TRACE(format);
        TRVideoRecorderOptions o = TinyScreen(10);
        o.OutputFormat = format;
        o.OutputFrameGIF = 10;
        auto clock = std::make_shared<TestClock>();
        TRVideoRecorderThread thread(o, nullptr, clock);
        std::vector<int> times;
        thread.CreateQueueEncoder = [&times](int) {
            return std::make_unique<TimedQueueEncoder>(times);
        };
        clock->End = 3000;
        clock->Worker = &thread;
        bool heldUp = false;
        clock->OnAdvance = [&](int64_t, int64_t to) {
            if (to >= 1000 && !std::exchange(heldUp, true))
                clock->FNow += 1000;
        };
        StartOnGreyScreen(thread);
        ASSERT_TRUE(thread.WaitFor(60000));
        EXPECT_EQ(thread.Result()->DroppedFrames, 0);
        // Frames in slots 0..9, then from the slot after the hold on: 20..29.
        std::string slots;
        for (size_t i = 1; i < times.size(); ++i)
            if (times[i] / 100 <= times[i - 1] / 100)
                slots += " " + std::to_string(times[i - 1]) + "," + std::to_string(times[i]);
        EXPECT_EQ(slots, "") << "frames sharing a slot (ms)";
        EXPECT_NEAR(double(times.size()), 20, 1);
    }
}

} // namespace
