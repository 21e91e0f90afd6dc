// Animated GIF and WebP pictures by time, composed into a premultiplied target.
#include "media/UVideoReader.h"
#include "media/UVideoReaderAnimated.h"
#include "media/UVideoReaderGIF.h"
#include "media/UVideoReaderWEBP.h"
#include "platform/media/ComposedCheckpoints.h"
#include "tests/support/media/HostileAnimations.h"
#include "tests/support/media/MediaFixtures.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace {

struct Picture {
    std::vector<uint8_t> pixels =
        std::vector<uint8_t>(size_t(fixtures::StampWidth) * fixtures::StampHeight * 4, 0);
    TFrameTarget target() {
        return {pixels.data(), fixtures::StampWidth * 4, fixtures::StampWidth,
                fixtures::StampHeight};
    }
    int stamp() const {
        return fixtures::readStamp(pixels.data(), fixtures::StampWidth, fixtures::StampHeight);
    }
    bool greenBand() const {
        const uint8_t* pixel =
            &pixels[(size_t(fixtures::StampHeight) * 7 / 8 * fixtures::StampWidth + 4) * 4];
        return pixel[1] == 255 && pixel[2] == 0 && pixel[3] == 255;
    }
};

int stampAt(TVideoReaderEx& reader, int timeMs, bool* green = nullptr) {
    Picture picture;
    reader.GetFrame(timeMs, picture.target());
    if (green)
        *green = picture.greenBand();
    return picture.stamp();
}

TEST(GifReader, FramesWithoutDelayHaveNoTimeOfTheirOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.gif");
    fixtures::writeGif(path, {{10, 0, 10}, {}, {}});
    TVideoReaderEx reader(path);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    EXPECT_EQ(reader.GetDurationMs(), 200);
    auto* gif = dynamic_cast<TVideoReaderAnimated*>(reader.Reader());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->FFrames[1].BeginTimeMs, 0);
    EXPECT_EQ(gif->FFrames[1].EndTimeMs, 99);
    EXPECT_EQ(gif->FFrames[2].BeginTimeMs, 100);
    EXPECT_EQ(gif->FFrames[2].EndTimeMs, 99);
    EXPECT_EQ(gif->FFrames[3].EndTimeMs, 200);
    EXPECT_EQ(stampAt(reader, 50), 1);
    EXPECT_EQ(stampAt(reader, 150), 3);
    EXPECT_EQ(stampAt(reader, 5000), 3);
}

TEST(GifReader, ComposesPartialFramesOverTheirKeyFrame) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.gif");
    // Frame 2 paints only the bottom band green; frame 3 is whole; frame 4 is partial again
    // but follows a frame disposed to the background, so it starts a new group.
    fixtures::writeGif(path, {{10, 10, 10, 10, 10}, {2, 4}, {3}});
    TVideoReaderEx reader(path);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    bool green = false;
    EXPECT_EQ(stampAt(reader, 150, &green), -1); // frame 1's stripes, frame 2's band
    EXPECT_TRUE(green);
    EXPECT_EQ(stampAt(reader, 250, &green), 3);
    EXPECT_FALSE(green);
    EXPECT_EQ(stampAt(reader, 50, &green), 1); // backwards: rebuilt from the key frame
    EXPECT_FALSE(green);
    EXPECT_EQ(stampAt(reader, 150, &green), -1);
    EXPECT_TRUE(green);
    // Frame 4 alone on a cleared picture: its band, nothing above it.
    Picture picture;
    reader.GetFrame(350, picture.target());
    EXPECT_TRUE(picture.greenBand());
    EXPECT_EQ(picture.pixels[3], 0);
    EXPECT_EQ(stampAt(reader, 450), 5);
}

TEST(GifReader, BufferOverloadLeavesTheBufferAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.gif");
    fixtures::writeGif(path, {{10, 10}, {}, {}});
    TVideoReaderEx reader(path);
    ASSERT_TRUE(reader.IsValid());
    std::vector<uint8_t> buffer(size_t(reader.GetWidth()) * reader.GetHeight() * 4, 0x33);
    reader.GetFrame(50, buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x33), qsizetype(buffer.size()));
}

TEST(WebPReader, FramesFollowTheirDurations) {
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.webp");
    fixtures::writeWebP(path, {100, 100, 100});
    TVideoReaderEx reader(path);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    EXPECT_EQ(reader.GetWidth(), fixtures::StampWidth);
    EXPECT_EQ(reader.GetDurationMs(), 300);
    auto* webp = dynamic_cast<TVideoReaderAnimated*>(reader.Reader());
    ASSERT_NE(webp, nullptr);
    EXPECT_EQ(webp->FFrames[2].BeginTimeMs, 100);
    EXPECT_EQ(webp->FFrames[2].EndTimeMs, 199);
    EXPECT_EQ(webp->FFrames[3].EndTimeMs, 300);
    for (const auto& [time, stamp] :
         {std::pair{50, 1}, {250, 3}, {120, 2}, {0, 1}, {300, 3}, {199, 2}})
        EXPECT_EQ(stampAt(reader, time), stamp) << time << " ms";
}

TEST(WebPReader, StillPicturesAndDamagedFilesAreRefused) {
    QTemporaryDir dir;
    const QString still = dir.filePath("still.webp");
    fixtures::writeWebP(still, {}, false);
    EXPECT_FALSE(TVideoReaderEx(still).IsValid());
    const QString path = dir.filePath("clip.webp");
    fixtures::writeWebP(path, {100, 100});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() / 2);
    file.close();
    TVideoReaderEx damaged(path);
    EXPECT_FALSE(damaged.IsValid());
    EXPECT_FALSE(damaged.ErrorText().isEmpty());
}

// Seeking in animations whose frames are composed on from the ones before: whatever the order
// of the seeks, and whether the reader keeps composed pictures to seek from or not, each frame
// shows what playing the animation through from its first frame shows.
struct SeekCase {
    const char* name;
    bool gif;
    platform::media::CheckpointLimits limits;
};

constexpr int SeekWidth = 48;
constexpr int SeekHeight = 32;
constexpr int SeekFrames = 60;
constexpr int64_t SeekCanvasBytes = int64_t(SeekWidth) * SeekHeight * 4;

const SeekCase seekCases[] = {
    // At this size the readers keep no picture; frames that cover the picture are still found.
    {"GifAsOpened", true, {}},
    {"WebPAsOpened", false, {}},
    // A picture kept after every frame, with room for three: most are let go again.
    {"GifKeepingThree", true, {3 * (SeekCanvasBytes + 64), 0, 1}},
    {"WebPKeepingThree", false, {3 * (SeekCanvasBytes + 64), 0, 1}},
    // A picture kept every two frames' canvases, with room for all.
    {"GifKeepingAll", true, {int64_t(1) << 30, 2, 1}},
    {"WebPKeepingAll", false, {int64_t(1) << 30, 2, 1}},
};

void PrintTo(const SeekCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr uint32_t Seeds[] = {1, 2};

class AnimationSeeks : public testing::TestWithParam<SeekCase> {
protected:
    // The animations of every seed, made once for all cases (the encoders take seconds).
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        for (const uint32_t seed : Seeds) {
            fixtures::writeChangingGif(PathOf(true, seed), SeekWidth, SeekHeight, SeekFrames, seed);
            fixtures::writeChangingWebP(PathOf(false, seed), SeekWidth, SeekHeight, SeekFrames,
                                        seed);
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static QString PathOf(bool gif, uint32_t seed) {
        return folder->filePath(
            QStringLiteral("changing-%1.%2").arg(seed).arg(gif ? "gif" : "webp"));
    }

    static std::unique_ptr<TVideoReaderAnimated>
    Open(const QString& path, const platform::media::CheckpointLimits& limits) {
        std::unique_ptr<TVideoReaderAnimated> reader;
        if (GetParam().gif)
            reader = std::make_unique<TVideoReaderGIF>();
        else
            reader = std::make_unique<TVideoReaderWEBP>();
        reader->FCheckpointLimits = limits;
        reader->OpenFile(path, 0, 0);
        return reader;
    }

    static std::vector<uint8_t> PictureOf(TVideoReaderAnimated& reader, int frame) {
        std::vector<uint8_t> picture(size_t(SeekCanvasBytes), 0xEE);
        reader.GetFrame(reader.GetBeginTime(frame),
                        {picture.data(), SeekWidth * 4, SeekWidth, SeekHeight});
        return picture;
    }

    // Every frame of the file at `path`, as a reader that draws them in order gives them; none
    // when it does not open as an animation of SeekFrames frames.
    static std::vector<std::vector<uint8_t>> PicturesOf(const QString& path) {
        const std::unique_ptr<TVideoReaderAnimated> played = Open(path, {});
        if (!played->FIsValid || played->FNrFrames != SeekFrames) {
            ADD_FAILURE() << path.toStdString() << ": " << played->FErrorText.toStdString()
                          << ", frames " << played->FNrFrames;
            return {};
        }
        std::vector<std::vector<uint8_t>> pictures(SeekFrames + 1);
        for (int frame = 1; frame <= SeekFrames; ++frame)
            pictures[size_t(frame)] = PictureOf(*played, frame);
        return pictures;
    }

    // Every frame backwards from the last, then in a random order.
    static std::vector<int> BackThenShuffled(uint32_t seed) {
        std::vector<int> order;
        for (int frame = SeekFrames; frame >= 1; --frame)
            order.push_back(frame);
        std::vector<int> shuffled(order);
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
        order.insert(order.end(), shuffled.begin(), shuffled.end());
        return order;
    }

    static QTemporaryDir* folder;
};

QTemporaryDir* AnimationSeeks::folder = nullptr;

TEST_P(AnimationSeeks, ShowEachFrameAsPlayingThroughDoes) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        ASSERT_NE(expected[1], expected[SeekFrames]) << "seed " << seed;
        const std::unique_ptr<TVideoReaderAnimated> seeking = Open(path, GetParam().limits);
        // The animations start again on a clear picture only where seeking gains nothing.
        int keyFrames = 0;
        for (int frame = 2; frame <= SeekFrames; ++frame)
            keyFrames += seeking->FFrames[size_t(frame)].Keyframe;
        EXPECT_LT(keyFrames, SeekFrames / 4) << "seed " << seed;

        // Every frame backwards from the last, then in a random order, then back and forth.
        std::vector<int> order = BackThenShuffled(seed);
        for (int frame = 2; frame < SeekFrames; frame += 7)
            order.insert(order.end(), {frame + 1, frame - 1, frame, frame});
        for (const int frame : order)
            ASSERT_EQ(PictureOf(*seeking, frame), expected[size_t(frame)])
                << "frame " << frame << ", seed " << seed;
    }
}

// The thread that paints asks with a bound, none (0) or about four frames' overhead: it draws
// within it, shows a picture on the way to the frame or leaves its own, and the clip's thread
// (as the editor runs it) draws the rest, the survey in between; asked again, the frame is
// there and right.
TEST_P(AnimationSeeks, SeeksWithinABoundShowFramesOnTheWayThenTheFrame) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        const std::vector<int> order = BackThenShuffled(seed);
        for (const int64_t bound : {int64_t(0), int64_t(4) << 16}) {
            const std::unique_ptr<TVideoReaderAnimated> reader = Open(path, GetParam().limits);
            std::jthread worker([&reader](std::stop_token stop) {
                while (!stop.stop_requested())
                    if (reader->WorkStep() == TVideoReaderAnimated::Work::Idle)
                        reader->WaitForWork(stop);
            });
            const std::vector<uint8_t> untouched(size_t(SeekCanvasBytes), 0xEE);
            for (const int frame : order) {
                const std::string where = "frame " + std::to_string(frame) + ", seed " +
                                          std::to_string(seed) + ", bound " + std::to_string(bound);
                std::vector<uint8_t> picture = untouched;
                const TFrameTarget target{picture.data(), SeekWidth * 4, SeekWidth, SeekHeight};
                const int64_t before = reader->FramesDrawn();
                bool shown = reader->GetFrameWithin(reader->GetBeginTime(frame), target, bound);
                // A frame costs at least its overhead, that of a frame of no pixels.
                EXPECT_LE((reader->FramesDrawn() - before) *
                              platform::media::ComposedCheckpoints::frameWork(0),
                          bound)
                    << where;
                if (!shown) {
                    const int key = reader->FFrames[size_t(frame)].KeyFrameId;
                    bool onTheWay = picture == untouched;
                    for (int earlier = key; earlier < frame; ++earlier)
                        onTheWay = onTheWay || picture == expected[size_t(earlier)];
                    EXPECT_TRUE(onTheWay) << where;
                }
                const QDeadlineTimer deadline(std::chrono::minutes(1));
                while (!shown && !deadline.hasExpired()) {
                    std::this_thread::yield();
                    shown = reader->GetFrameWithin(reader->GetBeginTime(frame), target, 0);
                }
                ASSERT_TRUE(shown) << where << ": not drawn within a minute";
                ASSERT_EQ(picture, expected[size_t(frame)]) << where;
            }
        }
    }
}

// A clock on which each reading is an hour after the one before: a bounded call's time is spent
// once it began.
std::chrono::steady_clock::time_point HourPerReading() {
    static std::atomic<int64_t> hours = 0;
    return std::chrono::steady_clock::time_point(std::chrono::hours(++hours));
}

// On a machine too busy (or a build too slow) for the bound's work to take little time, a call
// draws no frame after the one under way, however much work the bound leaves: it shows a picture
// on the way or its own, and the clip's thread draws the rest (a call for the frame meanwhile
// draws nothing) and tells when the frame is there, which asked again is right. Played in order,
// each call still shows its frame.
TEST_P(AnimationSeeks, CallsOutOfTimeDrawOneFrameAndLeaveTheRestToTheClipsThread) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        const std::unique_ptr<TVideoReaderAnimated> reader = Open(path, GetParam().limits);
        reader->FClock = &HourPerReading;
        const std::vector<uint8_t> untouched(size_t(SeekCanvasBytes), 0xEE);
        int unreached = 0;
        for (const int frame : BackThenShuffled(seed)) {
            const std::string where =
                "frame " + std::to_string(frame) + ", seed " + std::to_string(seed);
            std::vector<uint8_t> picture = untouched;
            const TFrameTarget target{picture.data(), SeekWidth * 4, SeekWidth, SeekHeight};
            const int64_t before = reader->FramesDrawn();
            if (!reader->GetFrameWithin(reader->GetBeginTime(frame), target,
                                        TVideoReaderAnimated::SeekWork)) {
                ++unreached;
                const int key = reader->FFrames[size_t(frame)].KeyFrameId;
                bool onTheWay = picture == untouched;
                for (int earlier = key; earlier < frame; ++earlier)
                    onTheWay = onTheWay || picture == expected[size_t(earlier)];
                EXPECT_TRUE(onTheWay) << where;
                // Asked again, the frame is the clip's thread's to draw.
                const int64_t firstCall = reader->FramesDrawn();
                EXPECT_FALSE(reader->GetFrameWithin(reader->GetBeginTime(frame), target,
                                                    TVideoReaderAnimated::SeekWork))
                    << where;
                EXPECT_EQ(reader->FramesDrawn(), firstCall) << where << ": asked again";
                TVideoReaderAnimated::Work step = TVideoReaderAnimated::Work::Drawn;
                for (int steps = 0;
                     steps <= 2 * SeekFrames && step == TVideoReaderAnimated::Work::Drawn; ++steps)
                    step = reader->WorkStep();
                ASSERT_EQ(step, TVideoReaderAnimated::Work::Reached) << where;
                ASSERT_TRUE(reader->GetFrameWithin(reader->GetBeginTime(frame), target, 0))
                    << where;
            }
            EXPECT_LE(reader->FramesDrawn() - before, 1) << where;
            ASSERT_EQ(picture, expected[size_t(frame)]) << where;
        }
        EXPECT_GT(unreached, 0) << "seed " << seed << ": every seek drew one frame at most anyway";
        for (int frame = 1; frame <= SeekFrames; ++frame) {
            std::vector<uint8_t> picture = untouched;
            ASSERT_TRUE(reader->GetFrameWithin(
                reader->GetBeginTime(frame), {picture.data(), SeekWidth * 4, SeekWidth, SeekHeight},
                TVideoReaderAnimated::SeekWork))
                << "played, frame " << frame << ", seed " << seed;
            ASSERT_EQ(picture, expected[size_t(frame)]) << "played, frame " << frame;
        }
    }
}

// A gate on the draws of one thread (the clip's): before each frame, that thread waits at it,
// holding the reader, until the test lets a frame through, or opens it for good.
class DrawGate {
public:
    void hold(std::thread::id thread) {
        const std::lock_guard lock(mutex);
        held = thread;
    }
    // Before each frame drawn.
    void pass() {
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() != held)
            return;
        waiting = true;
        changed.notify_all();
        changed.wait(lock, [this] { return opened || passes > 0; });
        passes -= !opened;
        waiting = false;
        changed.notify_all();
    }
    // Waits until `ready` (called under the gate's lock) holds: false when a minute went by.
    template <class Ready> bool waitFor(Ready ready) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), ready);
    }
    bool waitingLocked() const { return waiting; }
    // Lets the frame waiting at the gate through, once it is there, and waits until it passed.
    bool letOneThrough() {
        if (!waitFor([this] { return waiting; }))
            return false;
        {
            const std::lock_guard lock(mutex);
            ++passes;
            changed.notify_all();
        }
        return waitFor([this] { return passes == 0; });
    }
    void open() {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    // Tells the waits of a change outside the gate: `change` runs under the gate's lock.
    template <class Change> void tell(Change change) {
        const std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id held;
    bool waiting = false;
    int passes = 0;
    bool opened = false;
};

template <class Reader> class GatedReader : public Reader {
public:
    explicit GatedReader(DrawGate& gate) : gate(gate) {}

protected:
    bool DrawFrame(int index, uint8_t* canvas) override {
        gate.pass();
        return Reader::DrawFrame(index, canvas);
    }

private:
    DrawGate& gate;
};

// The thread that paints asks while the clip's thread draws a frame, on a busy machine as long
// as a frame takes: it does not wait for it, keeps its picture and leaves the frame to the clip's
// thread, which brings it and asks for a repaint. The paint that comes for it gets it even when
// it comes as late as the clip's thread's next frame would begin: the survey goes on only once
// the frame reached was taken.
TEST_P(AnimationSeeks, TheThreadThatPaintsNeverWaitsForTheClipsThreadsFrame) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        DrawGate gate;
        std::unique_ptr<TVideoReaderAnimated> reader;
        if (GetParam().gif)
            reader = std::make_unique<GatedReader<TVideoReaderGIF>>(gate);
        else
            reader = std::make_unique<GatedReader<TVideoReaderWEBP>>(gate);
        reader->FCheckpointLimits = GetParam().limits;
        reader->OpenFile(path, 0, 0);
        ASSERT_TRUE(reader->FIsValid) << reader->FErrorText.toStdString();
        // Each bounded call that holds the reader draws one frame at most.
        reader->FClock = &HourPerReading;
        int repaints = 0;  // asked by the clip's thread, under the gate's lock
        bool idle = false; // the clip's thread waits for work, likewise
        // As the editor runs it: after a frame reached, the clip's thread waits for work.
        std::jthread clip([&](std::stop_token stop) {
            gate.hold(std::this_thread::get_id());
            while (!stop.stop_requested()) {
                const TVideoReaderAnimated::Work step = reader->WorkStep();
                if (step == TVideoReaderAnimated::Work::Reached)
                    gate.tell([&] { ++repaints; });
                if (step == TVideoReaderAnimated::Work::Drawn)
                    continue;
                gate.tell([&] { idle = true; });
                reader->WaitForWork(stop);
                gate.tell([&] { idle = false; });
            }
        });
        // Whatever fails, the clip's thread is let go before it is joined.
        const std::unique_ptr<DrawGate, void (*)(DrawGate*)> opener(
            &gate, [](DrawGate* held) { held->open(); });

        // Far from the survey's start, and as far from its end.
        const int frame = SeekFrames / 2;
        const std::string where = "seed " + std::to_string(seed);
        const std::vector<uint8_t> untouched(size_t(SeekCanvasBytes), 0xEE);
        std::vector<uint8_t> picture = untouched;
        // The call, on a thread of its own: nullopt when it did not return within a minute.
        const auto ask = [&]() -> std::optional<bool> {
            picture = untouched;
            const TFrameTarget target{picture.data(), SeekWidth * 4, SeekWidth, SeekHeight};
            std::future<bool> asked = std::async(std::launch::async, [&] {
                return reader->GetFrameWithin(reader->GetBeginTime(frame), target,
                                              TVideoReaderAnimated::SeekWork);
            });
            if (asked.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
                return asked.get();
            gate.open();
            asked.wait();
            return std::nullopt;
        };

        // The survey's first frame under way.
        ASSERT_TRUE(gate.waitFor([&] { return gate.waitingLocked(); })) << where;
        const std::optional<bool> first = ask();
        ASSERT_TRUE(first.has_value()) << where << ": the paint waited for the clip's thread";
        EXPECT_FALSE(*first) << where;
        EXPECT_EQ(picture, untouched) << where << ": drawn while the clip's thread held the reader";

        // The clip's thread draws a frame at a time; the repaint it asks comes for the frame as
        // late as the clip's thread's next frame would begin, and gets it.
        bool shown = false;
        for (int passed = 0; !shown && passed <= 2 * SeekFrames; ++passed) {
            bool atGate = false;
            bool repainted = false;
            ASSERT_TRUE(gate.waitFor([&] {
                atGate = gate.waitingLocked();
                repainted = repaints > 0;
                return atGate || (idle && repainted);
            })) << where;
            if (repainted) {
                const std::optional<bool> got = ask();
                ASSERT_TRUE(got.has_value()) << where << ": the paint waited for the clip's thread";
                ASSERT_TRUE(*got) << where << ": the frame reached was not held for the paint";
                shown = true;
            } else {
                ASSERT_TRUE(gate.letOneThrough()) << where;
            }
        }
        ASSERT_TRUE(shown) << where << ": the frame never came";
        EXPECT_EQ(picture, expected[size_t(frame)]) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, AnimationSeeks, testing::ValuesIn(seekCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A survey of the animation, run on another thread while pictures are asked for, bounds every
// seek after it: a picture is kept at the latest every four frames drawn (each frame counts at
// least 65,536), so no seek draws more than four frames, not even the first one far from its
// key frame.
constexpr int64_t MostFramesDrawn = 4;

class AnimationSurveys : public AnimationSeeks {
protected:
    // Every frame in a random order.
    static std::vector<int> Shuffled(uint32_t seed) {
        std::vector<int> order;
        for (int frame = SeekFrames; frame >= 1; --frame)
            order.push_back(frame);
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        return order;
    }

    // Seeks to every frame of `order`: each shows its picture and draws at most MostFramesDrawn.
    static void ExpectBoundedSeeks(TVideoReaderAnimated& reader, const std::vector<int>& order,
                                   const std::vector<std::vector<uint8_t>>& expected,
                                   uint32_t seed) {
        for (const int frame : order) {
            const int64_t before = reader.FramesDrawn();
            ASSERT_EQ(PictureOf(reader, frame), expected[size_t(frame)])
                << "frame " << frame << ", seed " << seed;
            EXPECT_LE(reader.FramesDrawn() - before, MostFramesDrawn)
                << "frame " << frame << ", seed " << seed;
        }
    }
};

const SeekCase surveyCases[] = {
    {"Gif", true, {int64_t(1) << 30, 0, MostFramesDrawn << 16}},
    {"WebP", false, {int64_t(1) << 30, 0, MostFramesDrawn << 16}},
};

TEST_P(AnimationSurveys, BoundEverySeekAfterThem) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        // Without a survey, the first seek to the frame furthest from its key frame draws more:
        // the file needs one.
        const std::unique_ptr<TVideoReaderAnimated> unsurveyed = Open(path, GetParam().limits);
        int furthest = 1;
        for (int frame = 1; frame <= SeekFrames; ++frame)
            if (frame - unsurveyed->FFrames[size_t(frame)].KeyFrameId >
                furthest - unsurveyed->FFrames[size_t(furthest)].KeyFrameId)
                furthest = frame;
        PictureOf(*unsurveyed, furthest);
        ASSERT_GT(unsurveyed->FramesDrawn(), MostFramesDrawn) << "seed " << seed;

        const std::vector<int> order = Shuffled(seed);
        // Surveyed on another thread while pictures are asked for: every picture is right.
        const std::unique_ptr<TVideoReaderAnimated> busy = Open(path, GetParam().limits);
        int steps = 0;
        std::thread survey([&] {
            while (busy->SurveyStep())
                ++steps;
        });
        for (const int frame : order)
            ASSERT_EQ(PictureOf(*busy, frame), expected[size_t(frame)])
                << "frame " << frame << ", seed " << seed << ", while surveyed";
        survey.join();
        // The fetches that composed the frame after the last one surveyed surveyed it.
        EXPECT_LE(steps, SeekFrames) << "seed " << seed;
        EXPECT_TRUE(busy->Surveyed()) << "seed " << seed;
        EXPECT_FALSE(busy->SurveyStep());

        // Surveyed before any picture is asked for: every seek is bounded.
        const std::unique_ptr<TVideoReaderAnimated> surveyed = Open(path, GetParam().limits);
        while (surveyed->SurveyStep()) {
        }
        ExpectBoundedSeeks(*surveyed, order, expected, seed);
    }
}

// Played in order from the first frame (DecodeAhead), the fetches survey the frames as they
// compose them: the clip's thread draws none of them a second time, each frame is drawn once,
// and after a step back the survey draws only the frames the play did not reach. Every seek
// after it is bounded as after a survey of its own.
TEST_P(AnimationSurveys, FetchesInOrderSurveyTheFramesTheyCompose) {
    for (const uint32_t seed : Seeds) {
        const QString path = PathOf(GetParam().gif, seed);
        const std::vector<std::vector<uint8_t>> expected = PicturesOf(path);
        ASSERT_FALSE(expected.empty());
        const std::unique_ptr<TVideoReaderAnimated> reader = Open(path, GetParam().limits);
        constexpr int Reached = SeekFrames / 2;
        ASSERT_EQ(PictureOf(*reader, 1), expected[1]);
        reader->DecodeAhead();
        for (int frame = 2; frame <= Reached; ++frame) {
            ASSERT_EQ(PictureOf(*reader, frame), expected[size_t(frame)])
                << "frame " << frame << ", seed " << seed;
            EXPECT_EQ(reader->WorkStep(), TVideoReaderAnimated::Work::Idle)
                << "the survey drew while playing, frame " << frame << ", seed " << seed;
        }
        EXPECT_EQ(reader->FramesDrawn(), Reached) << "seed " << seed;

        ASSERT_EQ(PictureOf(*reader, 1), expected[1]) << "seed " << seed;
        int steps = 0;
        while (reader->WorkStep() == TVideoReaderAnimated::Work::Drawn)
            ++steps;
        EXPECT_EQ(steps, SeekFrames - Reached) << "seed " << seed;
        EXPECT_TRUE(reader->Surveyed()) << "seed " << seed;

        ExpectBoundedSeeks(*reader, Shuffled(seed), expected, seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, AnimationSurveys, testing::ValuesIn(surveyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A GIF reader that notes how many steps the clip's thread had taken when the fetching thread
// first draws a frame in a call, that is once it holds the reader, and tells when the clip's
// thread draws.
class WatchedGif : public TVideoReaderGIF {
public:
    std::atomic<int> steps = 0; // counted by the clip's thread
    std::atomic<bool> clipDrawing = false;
    std::atomic<std::thread::id> painter;
    int stepsAtPaintersDraw = -1;

protected:
    bool DrawFrame(int index, uint8_t* canvas) override {
        const bool painting = std::this_thread::get_id() == painter.load();
        if (painting && stepsAtPaintersDraw < 0)
            stepsAtPaintersDraw = steps.load();
        clipDrawing = !painting;
        const bool covering = TVideoReaderGIF::DrawFrame(index, canvas);
        clipDrawing = false;
        return covering;
    }
};

// Puts the calling thread on core `core` alone.
void RunOn(int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
}

// The clip's thread surveys 160 frames of 384 × 384 pixels one step after the other, taking the
// reader again as soon as it lets it go. A whole fetch (export's) asks for a frame meanwhile, on
// a core kept busy by two other threads, as a machine busy with other work leaves it (woken when
// the reader is let go, it comes later than the clip's thread takes it again): it gets the
// reader after the step under way and at most one that began as it asked, never after a run of
// them (one ask of eight may be held up on its way in by the busy core); and the survey still
// goes through to its end.
TEST(AnimationWorkSteps, AWholeFetchGetsTheReaderBetweenTwoSteps) {
    constexpr int Side = 384;
    constexpr int Frames = 160;
    constexpr int Asks = 8;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtures::deferredClearGif(Side, Frames, fixtures::GifFrameEnd::LeftInPlace));
    file.close();
    WatchedGif reader;
    reader.OpenFile(path, 0, 0);
    ASSERT_TRUE(reader.FIsValid) << reader.FErrorText.toStdString();
    ASSERT_EQ(reader.FNrFrames, Frames);
    std::jthread clip([&reader](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (reader.WorkStep() == TVideoReaderAnimated::Work::Idle)
                reader.WaitForWork(stop);
            ++reader.steps;
        }
    });
    // Steps taken before each ask and by the time it drew; -1 where an ask drew nothing.
    std::vector<std::pair<int, int>> asks;
    const int core = sched_getcpu();
    ASSERT_GE(core, 0);
    std::atomic<bool> busy = true;
    std::vector<std::jthread> spinners;
    for (int i = 0; i < 2; ++i)
        spinners.emplace_back([&busy, core] {
            RunOn(core);
            while (busy) {
            }
        });
    std::thread([&] {
        RunOn(core);
        reader.painter = std::this_thread::get_id();
        std::vector<uint8_t> picture(size_t(Side) * Side * 4);
        const TFrameTarget target{picture.data(), Side * 4, Side, Side};
        // The last two frames in turn, each a key frame that the survey is far from: each ask
        // draws one. Each comes while the clip's thread draws a frame of a step after the ask
        // before.
        for (int ask = 0, stepsBefore = 0; ask < Asks && stepsBefore < Frames / 2; ++ask) {
            while (!(reader.clipDrawing && reader.steps != stepsBefore) && stepsBefore < Frames / 2)
                std::this_thread::yield();
            const int before = reader.steps;
            reader.stepsAtPaintersDraw = -1;
            reader.GetFrame(reader.GetBeginTime(Frames - ask % 2), target);
            asks.emplace_back(before, reader.stepsAtPaintersDraw);
            stepsBefore = reader.steps;
        }
    }).join();
    busy = false;
    spinners.clear();
    std::string waits;
    int heldUp = 0;
    for (const auto& [before, atDraw] : asks) {
        ASSERT_GE(atDraw, 0) << "an ask drew nothing";
        waits += " " + std::to_string(atDraw - before);
        heldUp += atDraw - before > 2;
    }
    ASSERT_EQ(asks.size(), size_t(Asks))
        << "the survey went past its half before the asks; steps waited:" << waits;
    EXPECT_LE(heldUp, 1) << "steps waited:" << waits;
    const QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!reader.Surveyed() && !deadline.hasExpired())
        std::this_thread::yield();
    EXPECT_TRUE(reader.Surveyed()) << "the survey did not end within five minutes";
}

} // namespace
