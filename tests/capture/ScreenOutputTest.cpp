// The screen worker's output stage: the quantiser step of a quality, frame slots with the
// pending picture (mode 0), the constant-rate catch-up and tail of mode 1 and the mailbox of
// mode 255.
#include "capture/UScreenOutput.h"
#include "media/UVideoReaderTVC.h"
#include "tests/support/media/EncoderChecks.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ScreenOutput, QStepFollowsQualityOnOneClampedRule) {
    const struct {
        int quality, qstep;
    } cases[] = {{100, 0}, {80, 8}, {50, 20}, {49, 20}, {30, 28}, {12, 35}, {0, 35}, {101, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenQStep(c.quality), c.qstep) << c.quality;
}

TEST(ScreenOutput, FrameSlotsOfMediaTimes) {
    // Slots are exact periods: 33 1/3 ms at 30 fps, 16 2/3 ms at 60 fps.
    const struct {
        int64_t mt;
        int fps;
        int64_t slot;
    } cases[] = {{1000, 30, 30}, {1020, 30, 30}, {1033, 30, 30}, {1034, 30, 31}, {1100, 30, 33},
                 {999, 30, 29},  {0, 60, 0},     {1016, 60, 60}, {2500, 25, 62}, {983, 60, 58},
                 {999, 60, 59},  {1000, 60, 60}, {1017, 60, 61}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameSlot(c.mt, c.fps), c.slot) << c.mt << " at " << c.fps;
}

constexpr int W = 16, H = 16;

std::vector<uint8_t> Flat(uint8_t value) {
    std::vector<uint8_t> picture(std::size_t(W) * H * 4, value);
    for (std::size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    return picture;
}

// A picture held as the grabber lends it out: the pixels live while a pointer to them does.
std::shared_ptr<const uint8_t> Lent(std::vector<uint8_t> picture) {
    const auto owner = std::make_shared<std::vector<uint8_t>>(std::move(picture));
    return std::shared_ptr<const uint8_t>(owner, owner->data());
}

// Mode 0 into base + ".tvf" at `fps`, quality 100.
TScreenOutputParams FileParams(const QString& base, int fps = 30) {
    TScreenOutputParams params;
    params.Width = W;
    params.Height = H;
    params.FileName = base;
    params.Quality = 100;
    params.FramePS = fps;
    return params;
}

// Mode 0 at `fps`: the media times given, then a stop at endMs; the stored frames' times.
std::vector<int> StoredTimes(const std::vector<int>& times, int endMs, int fps = 30) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("screen"));
    TScreenOutput output(
        FileParams(base, fps), [](int32_t, int) {}, [] { return false; });
    output.Prepare();
    for (std::size_t i = 0; i < times.size(); ++i)
        output.AddChanged(Flat(uint8_t(20 + 30 * i)).data(), times[i]);
    output.Close(endMs);
    TVideoReaderTVC reader;
    EXPECT_TRUE(reader.OpenFile(base + QStringLiteral(".tvf")));
    EXPECT_EQ(reader.DurationMs(), endMs);
    std::vector<int> stored;
    for (int i = 1; i <= reader.NrFrames(); ++i)
        stored.push_back(reader.GetBeginTime(i));
    return stored;
}

TEST(ScreenOutput, PendingPictureFillsAGapBeforeTheNextSlot) {
    // Slots 30, 30, 33: the picture at 1020 waits and is written before the one at 1100.
    EXPECT_EQ(StoredTimes({1000, 1020, 1100}, 1200), (std::vector<int>{1000, 1020, 1100}));
}

TEST(ScreenOutput, PendingPictureIsDroppedByTheDirectlyFollowingSlot) {
    // Slots 30, 30, 31: the pending picture of slot 30 never shows.
    EXPECT_EQ(StoredTimes({1000, 1020, 1040}, 1200), (std::vector<int>{1000, 1040}));
}

TEST(ScreenOutput, SixtyPicturesASecondKeepEverySlotAcrossASecond) {
    // One picture per period of 16.7 ms: each falls into a slot of its own, also those just
    // after a whole second.
    const std::vector<int> times{950, 967, 983, 1000, 1017, 1033, 1050};
    EXPECT_EQ(StoredTimes(times, 1100, 60), times);
}

TEST(ScreenOutput, PendingPictureIsWrittenAtTheStop) {
    EXPECT_EQ(StoredTimes({0, 10}, 500), (std::vector<int>{0, 10}));
}

TEST(ScreenOutput, PicturesTakenIntoTheCanvasAreStoredAsHandedOver) {
    // The capture fills the canvas and hands it over without a copy while earlier pictures
    // still wait for the encoder, more of them than the pool holds: the canvas handed out
    // next must never be one of those, so every frame shows its own grey.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("screen"));
    TScreenOutput output(
        FileParams(base), [](int32_t, int) {}, [] { return false; });
    output.Prepare();
    const int frames = int(TScreenVideoQueue::MaxPictures) * 3;
    const auto grey = [](int i) { return uint8_t(10 + 15 * i); };
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> picture = Flat(grey(i));
        uint8_t* canvas = output.Canvas();
        std::copy(picture.begin(), picture.end(), canvas);
        output.AddChanged(canvas, i * 40); // 40 ms apart at 30 fps: a slot each
    }
    output.Close(frames * 40);
    TVideoReaderTVC reader;
    ASSERT_TRUE(reader.OpenFile(base + QStringLiteral(".tvf")));
    ASSERT_EQ(reader.NrFrames(), frames);
    std::vector<uint8_t> shown(std::size_t(W) * H * 4);
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(reader.GetFrame(i * 40, shown.data()));
        EXPECT_NEAR(shown[0], grey(i), 2) << "frame " << i;
        EXPECT_NEAR(shown[shown.size() - 2], grey(i), 2) << "frame " << i;
    }
}

// Records what the output stage hands to the H.264 encoder: "P<first byte>" for a picture,
// "G" for a gap slot.
struct Mp4Run {
    std::vector<std::string> calls;
    std::vector<std::size_t> handOvers;   // fragments handed to the disk: calls made before each
    std::vector<const uint8_t*> pictures; // the memory of each picture taken
    std::vector<std::pair<int32_t, int>> results;
    int width = 0, height = 0;
};

// Like the real encoder, one that failed to start takes nothing and never moves its clock; the
// file keeps a picture once a second of pictures followed it, as an MP4 container in fragments
// of a second does.
class FakeEncoder : public TMFEncoder {
public:
    FakeEncoder(Mp4Run* run, int32_t startResult) : Run(run), StartResult(startResult) {}
    int32_t StartEncode() override {
        Run->width = Width();
        Run->height = Height();
        Started = StartResult == MF_S_OK;
        if (Started)
            FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        else
            FLastError = QStringLiteral("refused");
        return StartResult;
    }
    int32_t AddVideoFrame(const uint8_t* picture) override {
        if (!Started)
            return MF_S_NOTHING;
        std::string call(picture ? "P" : "G");
        if (picture) {
            call.append(std::to_string(picture[0]));
            Run->pictures.push_back(picture);
        }
        Run->calls.push_back(std::move(call));
        Received += picture ? 1 : 0;
        PassSlots(1);
        return 0;
    }
    platform::media::StreamStatistics GetVideoStatistics() const override {
        return {0, Received, Received, std::max<int64_t>(0, Received - VideoFramePS())};
    }
    int32_t HandOverFragment() override {
        Run->handOvers.push_back(Run->calls.size());
        return MF_S_OK;
    }
    int32_t StopEncode() override { return Started ? MF_S_OK : MF_S_NOTHING; }
    Mp4Run* Run;
    int32_t StartResult;
    int64_t Received = 0;
    bool Started = false;
};

// The track encodes on a thread of its own; each picture is settled before the next comes, as
// when the encoder keeps pace with the capture.
Mp4Run RunMp4(const std::vector<int>& times, int64_t endMs, int fps = 30, int32_t startResult = 0,
              int width = W, int height = H, QString* startError = nullptr) {
    Mp4Run run;
    TScreenOutputParams params;
    params.Width = width;
    params.Height = height;
    params.Mode = ScreenModeMP4;
    params.FramePS = fps;
    TScreenOutput output(
        params, [&](int32_t hr, int step) { run.results.emplace_back(hr, step); },
        [] { return false; });
    output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, startResult); };
    output.Prepare();
    const std::size_t bytes = std::size_t(width) * height * 4;
    for (std::size_t i = 0; i < times.size(); ++i) {
        output.AddLent(Lent(std::vector<uint8_t>(bytes, uint8_t(10 * (i + 1)))), times[i]);
        output.Settle();
    }
    output.Close(endMs);
    if (startError)
        *startError = output.StartError();
    return run;
}

std::vector<std::string> Calls(std::initializer_list<std::pair<const char*, int>> runs) {
    std::vector<std::string> out;
    for (const auto& [call, count] : runs)
        out.insert(out.end(), std::size_t(count), call);
    return out;
}

TEST(ScreenOutput, Mp4StillScreenRepeatsItsPictureForAFragmentThenBecomesGapSlots) {
    // 30 fps: a picture at 0, the next at 3000 after a still screen. Slot n ends at
    // (n + 1) × 33.33 ms, so slots 1..88 pass and the new picture takes slot 89; the stop at
    // 3033 adds the last picture once more. The encoder lets each picture out at once, so the
    // picture is out by slot 1 (33 ms) and repeated until a second later: slots 1..30 (slot 30
    // begins at 1000 ms, slot 31 at 1033 ms); the other slots are gaps.
    const Mp4Run run = RunMp4({0, 3000}, 3033);
    EXPECT_EQ(run.calls, Calls({{"P10", 31}, {"G", 58}, {"P20", 2}}));
}

// A mode-1 output stage of W × H at `fps` whose results go to `run`; `stopping` tells it the
// worker ends.
TScreenOutput Mp4Output(
    Mp4Run& run, int fps = 30, std::function<bool()> stopping = [] { return false; }) {
    TScreenOutputParams params;
    params.Width = W;
    params.Height = H;
    params.Mode = ScreenModeMP4;
    params.FramePS = fps;
    return TScreenOutput(
        params, [&run](int32_t hr, int step) { run.results.emplace_back(hr, step); },
        std::move(stopping));
}

// The worker stops while the take's last pictures still come: each picture goes into its own
// slot, the slots it missed passing without one, rather than into the slot the track had reached.
// 30 fps, slot n ending at (n + 1) × 33.3 ms; the stop, a slot after the last picture, shows that
// picture once more.
TEST(ScreenOutput, Mp4PicturesThatComeOnceTheWorkerStopsKeepTheirOwnSlots) {
    struct Case {
        const char* name;
        std::vector<int> times;
        std::size_t stoppingFrom; // the picture the worker stops before
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // The picture at 200 ms goes into slot 5, which ends then: slots 2..4 pass.
        {"a picture 160 ms late",
         {0, 40, 200},
         2,
         Calls({{"P10", 1}, {"P20", 1}, {"G", 3}, {"P30", 2}})},
        // The one at 1500 ms into slot 44: slots 2..43 pass.
        {"a picture over a second late",
         {0, 40, 1500},
         1,
         Calls({{"P10", 1}, {"P20", 1}, {"G", 42}, {"P30", 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Run run;
        std::atomic<bool> stopping{false};
        TScreenOutput output = Mp4Output(run, 30, [&stopping] { return stopping.load(); });
        output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, MF_S_OK); };
        output.Prepare();
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            stopping = i >= c.stoppingFrom;
            output.AddLent(Lent(Flat(uint8_t(10 * (i + 1)))), c.times[i]);
            output.Settle();
        }
        output.Close(c.times.back() + 33);
        EXPECT_EQ(run.calls, c.calls);
    }
}

// A still screen after a picture: the picture goes to the disk once encoded, the slots pass
// without a picture, and every half second of recorded time the picture is shown once more in
// the slot in progress and the fragment handed to the disk, so the file keeps the picture and
// reaches that time long before the next change, without an encode for every slot. 30 fps, a
// picture at 0, then the capture loop telling the track every 17 ms that nothing changed, up to
// 2992 ms. Slot n ends at (n + 1) × 33.3 ms; a hand-over falls due at the first tell at least
// 500 ms after the last one: at 510 ms slot 15 shows the picture and the fragment goes, then at
// 1020 ms slot 30, 1530 ms slot 45, 2040 ms slot 61 and 2550 ms slot 76; by 2992 slots 77..88
// have passed.
TEST(ScreenOutput, Mp4StillScreenShowsItsPictureAndHandsTheFragmentOverEveryHalfSecond) {
    Mp4Run run;
    TScreenOutput output = Mp4Output(run);
    output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, MF_S_OK); };
    output.Prepare();
    output.AddLent(Lent(Flat(10)), 0);
    output.Settle();
    for (int64_t mt = 17; mt <= 3000; mt += 17) {
        output.AddStill(mt);
        output.Settle();
    }
    EXPECT_EQ(run.calls, Calls({{"P10", 1},
                                {"G", 14},
                                {"P10", 1},
                                {"G", 14},
                                {"P10", 1},
                                {"G", 14},
                                {"P10", 1},
                                {"G", 15},
                                {"P10", 1},
                                {"G", 14},
                                {"P10", 1},
                                {"G", 12}}));
    EXPECT_EQ(run.handOvers, (std::vector<std::size_t>{1, 16, 31, 46, 62, 77}));
}

// Each picture goes to the file's writes once encoded, and when recording goes off (a pause, or
// the stop, whose close a busy machine may hold up) the last one is shown up to the switch-off
// and goes at once too, rather than at the next half-second hand-over or the close. 30 fps, slot
// n ending at (n + 1) x 33.3 ms; the recording's end is stamped just before the switch-off.
TEST(ScreenOutput, Mp4SwitchOffHandsEveryPictureOverAtOnce) {
    struct Case {
        const char* name;
        std::vector<int> times;             // pictures before the switch-off
        int64_t offMs;                      // the switch-off
        std::vector<int> later;             // pictures after recording came on again
        int64_t endMs;                      // the close's end
        std::vector<std::size_t> handOvers; // before the close: calls made before each
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // Pictures in slots 0..2 go one by one; slot 3 holds the switch-off and shows the last
        // picture, which goes too. The file reaches the end: the close adds nothing.
        {"stopped after a slot's picture",
         {0, 40, 80},
         120,
         {},
         118,
         {1, 2, 3, 4},
         Calls({{"P10", 1}, {"P20", 1}, {"P30", 2}})},
        // The picture of slot 1 already reaches the switch-off at 60: the switch-off's hand-over
        // finds nothing more.
        {"stopped within a picture's slot",
         {0, 40},
         60,
         {},
         58,
         {1, 2, 2},
         Calls({{"P10", 1}, {"P20", 1}})},
        // Paused at 60 and on again: the picture at 100 goes into slot 2, which ends then, and
        // to the file's writes; the close passes slot 3 and shows it once more in slot 4, which
        // holds the end.
        {"paused",
         {0, 40},
         60,
         {100},
         150,
         {1, 2, 2, 3},
         Calls({{"P10", 1}, {"P20", 1}, {"P30", 1}, {"G", 1}, {"P30", 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4Run run;
        TScreenOutput output = Mp4Output(run);
        output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, MF_S_OK); };
        output.Prepare();
        uint8_t shade = 10;
        for (const int mt : c.times) {
            output.AddLent(Lent(Flat(shade)), mt);
            output.Settle();
            shade += 10;
        }
        output.SwitchedOff(c.offMs);
        output.Settle();
        for (const int mt : c.later) {
            output.AddLent(Lent(Flat(shade)), mt);
            output.Settle();
            shade += 10;
        }
        EXPECT_EQ(run.handOvers, c.handOvers);
        output.Close(c.endMs);
        EXPECT_EQ(run.calls, c.calls);
    }
}

TEST(ScreenOutput, Mp4PictureBetweenSlotsIsWrittenInTheFirstLateSlot) {
    // The picture at 10 arrives before slot 1 begins (33 ms); at 100 it is written in slot 1,
    // slot 2 ends at 100 and the new picture follows.
    const Mp4Run run = RunMp4({0, 10, 100}, 100);
    EXPECT_EQ(run.calls, Calls({{"P10", 1}, {"P20", 1}, {"P30", 2}}));
}

// A grab that came late while no other picture waits: the slots it missed repeat the picture
// before, as a recorder at a constant rate does, rather than pass without one.
TEST(ScreenOutput, Mp4LatePictureRepeatsThePreviousOneWhileNoPictureWaits) {
    // 30 fps, slot n ending at (n + 1) × 33.3 ms: pictures in slots 0 and 1, the third only at
    // 200 ms, in slot 5: slots 2..4 show the second picture again; the stop at 233 adds the last
    // picture once more.
    const Mp4Run run = RunMp4({0, 40, 200}, 233);
    EXPECT_EQ(run.calls, Calls({{"P10", 1}, {"P20", 4}, {"P30", 2}}));
    // Up to a second of them: a picture 3 s late (slot 89) leaves the slots beyond the first
    // second without a picture (slots 2..31 repeat, 32..88 pass), so no catch-up costs more
    // than a second of encodes.
    const Mp4Run late = RunMp4({0, 40, 3000}, 3033);
    EXPECT_EQ(late.calls, Calls({{"P10", 1}, {"P20", 31}, {"G", 57}, {"P30", 2}}));
    // Each picture goes to the disk once it is encoded, the late one with the repeats before it.
    EXPECT_EQ(late.handOvers, (std::vector<std::size_t>{1, 2, 90}));
}

// The grabber's pool of pictures as the track meets it: a picture let go goes back to the pool,
// and the next grab writes into the same memory again.
class RefillingPool {
public:
    std::shared_ptr<const uint8_t> Grab(uint8_t value) {
        constexpr std::size_t Bytes = std::size_t(W) * H * 4;
        std::unique_ptr<uint8_t[]> buffer;
        {
            std::lock_guard lock(State->lock);
            if (!State->idle.empty()) {
                buffer = std::move(State->idle.back());
                State->idle.pop_back();
            } else {
                buffer = std::make_unique<uint8_t[]>(Bytes);
                State->made.push_back(buffer.get());
            }
        }
        std::fill_n(buffer.get(), Bytes, value);
        return std::shared_ptr<const uint8_t>(buffer.release(), [state = State](const uint8_t* p) {
            std::lock_guard lock(state->lock);
            state->idle.emplace_back(const_cast<uint8_t*>(p));
        });
    }
    bool Made(const uint8_t* picture) const {
        std::lock_guard lock(State->lock);
        return std::find(State->made.begin(), State->made.end(), picture) != State->made.end();
    }
    // Every picture made is back in the pool.
    bool AllBack() const {
        std::lock_guard lock(State->lock);
        return State->idle.size() == State->made.size();
    }

private:
    struct Shared {
        std::mutex lock;
        std::vector<std::unique_ptr<uint8_t[]>> idle;
        std::vector<const uint8_t*> made;
    };
    std::shared_ptr<Shared> State = std::make_shared<Shared>();
};

// The encoder takes the grabber's own pictures, not copies, and the track holds each while
// its slots may show it: a late picture's missed slots repeat the one before, though the grab
// after it reused the memory of a picture let go. Pictures at 0, 40 and 200 ms at 30 fps, the
// file keeping each at once: slots 2..4 repeat the second picture, the stop at 233 adds the
// last one again.
TEST(ScreenOutput, Mp4EncodesTheGrabbersOwnPicturesAndHoldsEachWhileItsSlotsMayShowIt) {
    RefillingPool pool;
    Mp4Run run;
    {
        TScreenOutput output = Mp4Output(run);
        output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, MF_S_OK); };
        output.Prepare();
        for (const auto& [value, mt] : {std::pair{10, 0}, {20, 40}, {30, 200}}) {
            output.AddLent(pool.Grab(uint8_t(value)), mt);
            output.Settle();
        }
        output.Close(233);
    }
    EXPECT_EQ(run.calls, Calls({{"P10", 1}, {"P20", 4}, {"P30", 2}}));
    ASSERT_EQ(run.pictures.size(), 7u);
    for (const uint8_t* picture : run.pictures)
        EXPECT_TRUE(pool.Made(picture)) << "a copy was encoded";
    // The third grab reused the first picture's memory.
    EXPECT_EQ(run.pictures.back(), run.pictures.front());
    EXPECT_TRUE(pool.AllBack());
}

// What a test's threads wait on together: a change is told to all; a wait that takes longer
// than ten seconds is noted rather than held forever.
struct TestGate {
    std::mutex lock;
    std::condition_variable changed;
    bool timedOut = false;

    template <class Done> void Wait(std::unique_lock<std::mutex>& held, Done done) {
        timedOut = !changed.wait_for(held, std::chrono::seconds(10), done) || timedOut;
    }
};

// An encoder whose second picture's encode begins (`encoding`) and then waits until `released`.
struct SecondPictureGate : TestGate {
    bool encoding = false, released = false;
};
class SecondPictureHeld : public FakeEncoder {
public:
    SecondPictureHeld(Mp4Run* run, SecondPictureGate* gate) : FakeEncoder(run, MF_S_OK), G(gate) {}
    int32_t AddVideoFrame(const uint8_t* picture) override {
        if (picture && Received == 1) {
            std::unique_lock lock(G->lock);
            G->encoding = true;
            G->changed.notify_all();
            G->Wait(lock, [this] { return G->released; });
        }
        return FakeEncoder::AddVideoFrame(picture);
    }
    SecondPictureGate* G;
};

// Prepares the output, hands over a picture at 0 and, once it is encoded, one at 40 ms, and
// returns once that one's encode has begun.
void StartSecondEncode(TScreenOutput& output, SecondPictureGate& gate) {
    output.Prepare();
    output.AddLent(Lent(Flat(10)), 0);
    output.Settle();
    output.AddLent(Lent(Flat(20)), 40);
    std::unique_lock lock(gate.lock);
    gate.Wait(lock, [&] { return gate.encoding; });
}

// Recording goes off while the encoder is behind (a loaded machine), its last picture late: each
// picture encoded goes to the file's writes before the next encode begins, and the slots that
// picture missed pass without one rather than repeat the picture before, so that the pictures
// taken up to the switch-off reach the file's writes after their own encodes alone. The second
// picture's encode is held until the third (at 200 ms) and the switch-off (at 210 ms) are handed
// over; 30 fps, slot n ending at (n + 1) x 33.3 ms: the first two pictures go one by one, slots
// 2..4 pass, the third picture takes slot 5 and goes, and is shown once more in slot 6, which
// holds the switch-off and goes too.
TEST(ScreenOutput, Mp4PicturesLeftAtTheSwitchOffGoOverOneByOneWithoutRepeats) {
    SecondPictureGate gate;
    Mp4Run run;
    TScreenOutput output = Mp4Output(run);
    output.CreateEncoder = [&] { return std::make_unique<SecondPictureHeld>(&run, &gate); };
    StartSecondEncode(output, gate);
    output.AddLent(Lent(Flat(30)), 200);
    output.SwitchedOff(210);
    {
        std::lock_guard lock(gate.lock);
        gate.released = true;
        gate.changed.notify_all();
    }
    output.Settle();
    const std::vector<std::string> beforeClose = run.calls;
    const std::vector<std::size_t> handOvers = run.handOvers;
    output.Close(210);
    EXPECT_FALSE(gate.timedOut);
    EXPECT_EQ(beforeClose, Calls({{"P10", 1}, {"P20", 1}, {"G", 3}, {"P30", 2}}));
    EXPECT_EQ(handOvers, (std::vector<std::size_t>{1, 2, 6, 7}))
        << "a picture waited for the next one's encode";
    EXPECT_EQ(run.calls, beforeClose) << "the close added slots past the switch-off";
}

// The capture never waits for the encoder: while the encoder is held (a slow fragment write)
// the capture hands over ten pictures and each returns at once. The track keeps the oldest
// waiting pictures and the newest; the slots they missed pass without a picture while others
// wait.
TEST(ScreenOutput, Mp4CaptureHandsPicturesOverWhileTheEncoderIsHeld) {
    struct Gate : TestGate {
        bool encoding = false; // the first picture's encode has begun
        int handedOver = 0;
    } gate;
    // The first picture's encode waits until all ten are handed over, at most ten seconds.
    class HeldEncoder : public FakeEncoder {
    public:
        HeldEncoder(Mp4Run* run, Gate* gate) : FakeEncoder(run, MF_S_OK), G(gate) {}
        int32_t AddVideoFrame(const uint8_t* picture) override {
            if (Received == 0) {
                std::unique_lock lock(G->lock);
                G->encoding = true;
                G->changed.notify_all();
                G->Wait(lock, [this] { return G->handedOver == 10; });
            }
            return FakeEncoder::AddVideoFrame(picture);
        }
        Gate* G;
    };
    Mp4Run run;
    TScreenOutput output = Mp4Output(run, 60);
    output.CreateEncoder = [&] { return std::make_unique<HeldEncoder>(&run, &gate); };
    output.Prepare();
    for (int i = 0; i < 10; ++i) {
        output.AddLent(Lent(Flat(uint8_t(10 * (i + 1)))), 20 * i);
        std::unique_lock lock(gate.lock);
        // The others come while the first is being encoded.
        gate.Wait(lock, [&] { return gate.encoding; });
        ++gate.handedOver;
        gate.changed.notify_all();
    }
    output.Close(190);
    EXPECT_FALSE(gate.timedOut);
    // Eight small pictures wait at most: pictures 2..9 wait while the first is encoded, and the
    // tenth (at 180 ms) takes the place of the ninth, which is counted as left out. At 60 fps
    // slot n ends at (n + 1) × 16.7 ms: slots 6 and 9 pass without a picture (each missed by a
    // picture that waited for the encoder), the tenth takes slot 10 and the stop at 190 adds it
    // once more.
    ASSERT_EQ(TScreenTrack::Capacity(std::size_t(W) * H * 4), 8u);
    EXPECT_EQ(run.calls, Calls({{"P10", 1},
                                {"P20", 1},
                                {"P30", 1},
                                {"P40", 1},
                                {"P50", 1},
                                {"P60", 1},
                                {"G", 1},
                                {"P70", 1},
                                {"P80", 1},
                                {"G", 1},
                                {"P100", 2}}));
    EXPECT_EQ(output.LeftOut(), 1);
}

// A picture taken late repeats the one before in the slots it missed, as at a constant rate,
// when the encoder was idle as it came (the capture was late); one that came while the encoder
// was still at work on the picture before missed them waiting for it, and repeats there would
// cost an encode each, which an encoder slower than the screen cannot spare: they pass without a
// picture. 30 fps, slot n ending at (n + 1) × 33.3 ms: pictures at 0 and 40 take slots 0 and 1,
// the one at 200 takes slot 5, slots 2..4 missed.
TEST(ScreenOutput, Mp4SlotsAPictureMissedWaitingForTheEncoderPassWithoutRepeats) {
    struct Case {
        const char* name;
        bool waited; // the picture at 200 comes while the one at 40 is being encoded
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"taken late", false, Calls({{"P10", 1}, {"P20", 4}, {"P30", 1}})},
        {"waited for the encoder", true, Calls({{"P10", 1}, {"P20", 1}, {"G", 3}, {"P30", 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondPictureGate gate;
        gate.released = !c.waited;
        Mp4Run run;
        TScreenOutput output = Mp4Output(run);
        output.CreateEncoder = [&] { return std::make_unique<SecondPictureHeld>(&run, &gate); };
        StartSecondEncode(output, gate);
        if (!c.waited)
            output.Settle();
        output.AddLent(Lent(Flat(30)), 200);
        {
            std::lock_guard lock(gate.lock);
            gate.released = true;
            gate.changed.notify_all();
        }
        output.Settle();
        const std::vector<std::string> beforeClose = run.calls;
        output.Close(240);
        EXPECT_FALSE(gate.timedOut);
        EXPECT_EQ(beforeClose, c.calls);
        EXPECT_EQ(output.LeftOut(), 0);
    }
}

TEST(ScreenOutput, Mp4EncoderSlowerThanTheScreenStaysWithinTheWaitOfTheNewestPicture) {
    struct Pace : TestGate {
        int handed = 0;  // pictures handed over
        int encodes = 0; // encodes of a picture begun
        bool done = false;
        int64_t newestMs = 0;
        int64_t worstLagMs = 0; // the newest picture's time minus the slot encoded
        std::vector<int64_t> handOverMs;
    } pace;
    class SlowEncoder : public FakeEncoder {
    public:
        SlowEncoder(Mp4Run* run, Pace* pace) : FakeEncoder(run, MF_S_OK), P(pace) {}
        int32_t AddVideoFrame(const uint8_t* picture) override {
            if (picture) {
                std::unique_lock lock(P->lock);
                P->worstLagMs = std::max(P->worstLagMs, P->newestMs - SampleVideoStartMS());
                ++P->encodes;
                P->changed.notify_all();
                const int until = P->handed + 2;
                P->Wait(lock, [&] { return P->done || P->handed >= until; });
            }
            return FakeEncoder::AddVideoFrame(picture);
        }
        int32_t HandOverFragment() override {
            std::lock_guard lock(P->lock);
            P->handOverMs.push_back(P->newestMs);
            return FakeEncoder::HandOverFragment();
        }
        Pace* P;
    };
    Mp4Run run;
    TScreenOutput output = Mp4Output(run);
    output.CreateEncoder = [&] { return std::make_unique<SlowEncoder>(&run, &pace); };
    output.Prepare();
    constexpr int Pictures = 150;
    for (int k = 0; k < Pictures; ++k) {
        const int64_t mt = k * 1000 / 30;
        {
            std::unique_lock lock(pace.lock);
            pace.Wait(lock, [&] { return pace.handed < 2 * pace.encodes + 1; });
            pace.newestMs = mt;
        }
        output.AddLent(Lent(Flat(uint8_t(k))), mt);
        std::lock_guard lock(pace.lock);
        ++pace.handed;
        pace.changed.notify_all();
    }
    {
        std::lock_guard lock(pace.lock);
        pace.done = true;
        pace.changed.notify_all();
    }
    output.Close(Pictures * 1000 / 30);
    EXPECT_FALSE(pace.timedOut);
    // The wait, the slot the picture falls in and the two pictures taken while it is encoded.
    constexpr int64_t MostLagMs = TScreenTrack::MostHeldMs + 3 * 34;
    EXPECT_LE(pace.worstLagMs, MostLagMs) << "the encoder's clock fell behind the newest picture";
    // Hand-overs every HandOverMs of the pictures' time, from the first to the last, each
    // after its picture's encode (two pictures more).
    ASSERT_FALSE(pace.handOverMs.empty());
    constexpr int64_t MostApartMs = TScreenTrack::HandOverMs + MostLagMs + 2 * 34;
    EXPECT_LE(pace.handOverMs.front(), MostApartMs);
    EXPECT_GE(pace.handOverMs.back(), Pictures * 1000 / 30 - MostApartMs);
    for (std::size_t i = 1; i < pace.handOverMs.size(); ++i)
        EXPECT_LE(pace.handOverMs[i] - pace.handOverMs[i - 1], MostApartMs)
            << "between hand-overs " << i - 1 << " and " << i;
}

// A capture that hands nothing over (its grab waits for an X server that does not answer):
// the track keeps handing its fragments over by the recording's clock, its last picture shown
// once more each time, as for a still screen. 30 fps, slot n ending at (n + 1) × 33.3 ms: a
// picture at 0, then nothing while the clock reads 2510 ms (slots 1..74 pass, slot 75 shows the
// picture, the fragment goes) and then 3610 ms (slots 76..107 pass, slot 108 shows it); the stop
// at 3610 adds it once more.
TEST(ScreenOutput, Mp4TrackHandsItsFragmentsOverByTheClockWhileNoPictureComes) {
    struct Clocked : TestGate {
        int64_t nowMs = 0;
        std::size_t handOvers = 0;
    } gate;
    class CountingEncoder : public FakeEncoder {
    public:
        CountingEncoder(Mp4Run* run, Clocked* gate) : FakeEncoder(run, MF_S_OK), G(gate) {}
        int32_t HandOverFragment() override {
            std::lock_guard lock(G->lock);
            ++G->handOvers;
            G->changed.notify_all();
            return FakeEncoder::HandOverFragment();
        }
        Clocked* G;
    };
    Mp4Run run;
    TScreenOutputParams params;
    params.Width = W;
    params.Height = H;
    params.Mode = ScreenModeMP4;
    params.FramePS = 30;
    TScreenOutput output(
        params, [&run](int32_t hr, int step) { run.results.emplace_back(hr, step); },
        [] { return false; },
        [&gate] {
            std::lock_guard lock(gate.lock);
            return gate.nowMs;
        });
    output.CreateEncoder = [&] { return std::make_unique<CountingEncoder>(&run, &gate); };
    output.Prepare();
    output.AddLent(Lent(Flat(10)), 0);
    output.Settle();
    for (const int64_t nowMs : {2510, 3610}) {
        std::unique_lock lock(gate.lock);
        gate.nowMs = nowMs;
        const std::size_t before = gate.handOvers;
        gate.Wait(lock, [&] { return gate.handOvers > before; });
    }
    output.Close(3610);
    EXPECT_FALSE(gate.timedOut) << "no fragment was handed over while no picture came";
    EXPECT_EQ(run.calls, Calls({{"P10", 1}, {"G", 74}, {"P10", 1}, {"G", 32}, {"P10", 2}}));
    EXPECT_EQ(run.handOvers, (std::vector<std::size_t>{1, 76, 109}));
}

TEST(ScreenOutput, Mp4TailReachesTheRecordingsEndWithoutACap) {
    // Twenty minutes after the only picture at 30 fps: 36000 slots in all, none cut off.
    const Mp4Run run = RunMp4({0}, 20 * 60 * 1000);
    ASSERT_EQ(run.calls.size(), 36000u);
    EXPECT_EQ(run.calls.front(), "P10");
    EXPECT_EQ(run.calls.back(), "P10");
    // Between them the slots pass without a picture: the stop put the picture in the file.
    EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "G"), 35998);
}

TEST(ScreenOutput, Mp4SlotsBeforeALateFirstPictureHoldThatPicture) {
    // 30 fps, the first picture only at 100 (a capture starting late): slot 0 takes it, slot 1
    // repeats it, slot 2 (from 66) is its own, and the stop writes it once more. No slot holds
    // the grey the encoder's picture starts with.
    const Mp4Run run = RunMp4({100}, 100);
    EXPECT_EQ(run.calls, Calls({{"P10", 4}}));
}

TEST(ScreenOutput, Mp4UsesEvenSizeAndEndsWithTheGreyStartPicture) {
    const Mp4Run run = RunMp4({}, 0, 30, MF_S_OK, 17, 11);
    EXPECT_EQ(run.width, 16);
    EXPECT_EQ(run.height, 10);
    // With nothing captured the grey start picture is the only one (step 7), then the stop.
    EXPECT_EQ(run.calls, Calls({{"P128", 1}}));
    EXPECT_EQ(run.results.back().second, 8);
}

// An encoder that cannot start is dropped: pictures over an hour of recording and the stop
// all return at once, nothing is written, and the failing step and its reason are kept.
TEST(ScreenOutput, Mp4EncoderThatFailsToStartWritesNothingAndNeverHolds) {
    QString startError;
    const Mp4Run run =
        RunMp4({0, 1000, 3600 * 1000}, 3600 * 1000, 30, int32_t(0xC00D36B4), W, H, &startError);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results.front(), std::make_pair(int32_t(0xC00D36B4), 1));
    EXPECT_TRUE(run.calls.empty());
    EXPECT_EQ(startError, QStringLiteral("refused"));
}

// A clock far behind a picture is caught up by at most ten minutes of slots per picture.
TEST(ScreenOutput, Mp4CatchUpTakesAtMostTenMinutesOfSlotsPerPicture) {
    Mp4Run run;
    TScreenOutput output = Mp4Output(run, 1);
    output.CreateEncoder = [&] { return std::make_unique<FakeEncoder>(&run, MF_S_OK); };
    output.Prepare();
    output.AddLent(Lent(Flat(1)), 0);
    output.Settle();
    output.AddLent(Lent(Flat(2)), 3600 * 1000);
    output.Settle();
    // 1 fps: the first picture, repeated in slot 1 (the second after it), 599 gap slots, then
    // the new picture.
    EXPECT_EQ(run.calls, Calls({{"P1", 2}, {"G", 599}, {"P2", 1}}));
}

// The stop puts every picture taken into the file before it fills the tail and finishes the
// file: a kill as the finish begins loses none of them, though the last fragment (half a
// second here) was not yet full.
TEST(ScreenOutput, Mp4StopPutsEveryPictureInTheFileBeforeTheFinish) {
    ASSERT_TRUE(encoderchecks::hasFfprobe());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("screen"));
    TScreenOutputParams params = FileParams(base, 10);
    params.Mode = ScreenModeMP4;
    std::vector<std::pair<int32_t, int>> results;
    TScreenOutput output(
        params, [&](int32_t hr, int step) { results.emplace_back(hr, step); },
        [] { return false; });
    output.Prepare();
    ASSERT_TRUE(output.StartError().isEmpty()) << output.StartError().toStdString();
    // 2.5 s at 10 pictures a second, each picture its own.
    constexpr int Pictures = 25;
    for (int i = 0; i < Pictures; ++i) {
        output.AddLent(Lent(Flat(uint8_t(10 + 8 * i))), i * 100);
        output.Settle();
    }
    const QString file = base + QStringLiteral(".mp4");
    const QString killed = dir.filePath(QStringLiteral("killed.mp4"));
    {
        encoderchecks::FinishSnapshot snapshot(file, killed);
        output.Close(Pictures * 100);
        ASSERT_TRUE(snapshot.Taken());
    }
    for (const auto& [hr, step] : results)
        EXPECT_EQ(hr, 0) << "step " << step;
    EXPECT_EQ(encoderchecks::videoFrames(killed), Pictures);
    // The finished file adds the stop's picture.
    EXPECT_EQ(encoderchecks::videoFrames(file), Pictures + 1);
}

class FakeMailbox : public TRBufferMailbox {
public:
    void SetScreenData(const uint8_t* picture, int width, int height, int stride) override {
        Firsts.push_back(picture[0]);
        EXPECT_EQ(width, W);
        EXPECT_EQ(height, H);
        EXPECT_EQ(stride, W * 4);
    }
    std::vector<int> Firsts;
};

TEST(ScreenOutput, LiveModeHandsEveryPictureToTheMailboxAndWritesNoFile) {
    QTemporaryDir dir;
    FakeMailbox mailbox;
    TScreenOutputParams params;
    params.Width = W;
    params.Height = H;
    params.Mode = ScreenModeLive;
    params.FileName = dir.filePath(QStringLiteral("screen"));
    params.Link = std::make_shared<TScreenOutputLink>(&mailbox, nullptr);
    TScreenOutput output(
        params, [](int32_t, int) {}, [] { return false; });
    output.Prepare();
    output.AddChanged(Flat(1).data(), 0);
    output.AddChanged(Flat(2).data(), 5);
    output.AddPaced(Flat(3).data(), 40);
    output.Close(100);
    EXPECT_EQ(mailbox.Firsts, (std::vector<int>{1, 2, 3}));
    // Once the owner cut the link, a late picture reaches nothing.
    params.Link->Cut(1000);
    TScreenOutput late(
        params, [](int32_t, int) {}, [] { return false; });
    late.Prepare();
    late.AddChanged(Flat(4).data(), 200);
    EXPECT_EQ(mailbox.Firsts, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
