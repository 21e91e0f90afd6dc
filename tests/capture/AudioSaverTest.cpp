// The audio track writer: blocks of 1/30 s from the ring, handed to the file once the ring gives
// no more, and at its end (terminated, or told that the capture thread wrote the whole track)
// everything the ring still holds, the last part padded with silence to a whole block.
#include "capture/UMFAudioRecorder.h"
#include "media/UCircleBuffer.h"
#include "media/UMFencoder.h"
#include "tests/support/StatusTrail.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

class CountingEncoder : public TMFEncoder {
public:
    CountingEncoder(std::vector<std::vector<uint8_t>>& blocks, bool& stopped)
        : blocks_(blocks), stopped_(stopped) {}
    int32_t StartEncode() override { return MF_S_OK; }
    int32_t AddAudioFrame(const uint8_t* data) override {
        blocks_.emplace_back(data, data + AudioChunkBytes());
        return MF_S_OK;
    }
    int32_t StopEncode() override {
        stopped_ = true;
        return MF_S_OK;
    }

private:
    std::vector<std::vector<uint8_t>>& blocks_;
    bool& stopped_;
};

// How the writer learns that only the drain is left.
struct DrainCase {
    const char* Name;
    void (*End)(TMFAudioSaver& saver);
    const char* Status; // started, terminated, finished, status 15
};

std::ostream& operator<<(std::ostream& out, const DrainCase& drain) {
    return out << drain.Name;
}

class AudioSaverDrain : public testing::TestWithParam<DrainCase> {};

// The capture thread has ended, or has written its last sound while the stop is still busy with
// other engines: the writer finishes the file without waiting for its own stop.
TEST_P(AudioSaverDrain, DrainsTheRingAndFinishesTheFile) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    // 2.5 blocks of 1470 frames, every byte telling its position.
    std::vector<uint8_t> sound(1470 * 4 * 5 / 2);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = uint8_t(i % 251 + 1);
    ring->Write(sound.data(), int(sound.size()));
    std::vector<std::vector<uint8_t>> blocks;
    bool stopped = false;
    TMFAudioSaver saver(ring, "unused", 44100, 24000, 1000, true, nullptr);
    saver.CreateEncoder = [&] { return std::make_unique<CountingEncoder>(blocks, stopped); };
    GetParam().End(saver);
    saver.Start();
    ASSERT_TRUE(saver.WaitFor(5000)) << "the writer did not end on its own";
    EXPECT_TRUE(stopped) << "the file was not finished";
    ASSERT_EQ(blocks.size(), 3u);
    std::vector<uint8_t> written;
    for (const auto& block : blocks) {
        ASSERT_EQ(block.size(), 1470u * 4);
        written.insert(written.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), written.begin()));
    EXPECT_TRUE(std::all_of(written.begin() + ptrdiff_t(sound.size()), written.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(ring->CanReadCount(), 0);
    EXPECT_EQ(saver.GetStatus(), GetParam().Status);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AudioSaverDrain,
    testing::Values(DrainCase{"Terminated", [](TMFAudioSaver& saver) { saver.Terminate(); },
                              "11115"},
                    DrainCase{"TrackWritten",
                              [](TMFAudioSaver& saver) { *saver.TrackWritten = true; }, "10115"}),
    [](const testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.Name); });

// Notes, for each fragment handed to the file, how many blocks it had been given by then.
class HandOverLog {
public:
    void Block() {
        const std::lock_guard lock(mutex_);
        ++blocks_;
    }
    void HandOver() {
        {
            const std::lock_guard lock(mutex_);
            handOvers_.push_back(blocks_);
        }
        handedOver_.notify_all();
    }
    // The blocks given by each hand-over, once there are `count` of them or 20 s passed.
    std::vector<int> HandOvers(size_t count) {
        std::unique_lock lock(mutex_);
        handedOver_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return handOvers_.size() >= count; });
        return handOvers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable handedOver_;
    int blocks_ = 0;
    std::vector<int> handOvers_;
};

class HandOverEncoder : public TMFEncoder {
public:
    explicit HandOverEncoder(HandOverLog& log) : log_(log) {}
    int32_t StartEncode() override { return MF_S_OK; }
    int32_t AddAudioFrame(const uint8_t*) override {
        log_.Block();
        return MF_S_OK;
    }
    int32_t HandOverFragment() override {
        log_.HandOver();
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }

private:
    HandOverLog& log_;
};

// The capture thread still runs (it waits for the last sound of a source that hands over seldom,
// or the recording paused), but the ring gives nothing more: what was encoded goes to the file
// then, not at the writer's end, and so does what comes after.
TEST(AudioSaver, HandsWhatItEncodedToTheFileOnceTheRingGivesNoMore) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    const auto writeHalfBlocks = [&](int halves) {
        const std::vector<uint8_t> sound(size_t(1470 * 4 * halves / 2), 7);
        ring->Write(sound.data(), int(sound.size()));
    };
    HandOverLog log;
    TMFAudioSaver saver(ring, "unused", 44100, 24000, 1000, true, nullptr);
    saver.CreateEncoder = [&] { return std::make_unique<HandOverEncoder>(log); };
    // 3.5 blocks: 3 are whole and more than the ring keeps back.
    writeHalfBlocks(7);
    saver.Start();
    EXPECT_EQ(log.HandOvers(1), std::vector<int>{3});
    writeHalfBlocks(4);
    EXPECT_EQ(log.HandOvers(2), (std::vector<int>{3, 5}));
    saver.Terminate();
    ASSERT_TRUE(saver.WaitFor(5000));
}

// A steady sound never leaves the ring idle: what was encoded still goes to the file every
// quarter of a second or so, not a fragment's second of it at a time, which a kill would lose.
TEST(AudioSaver, HandsASteadySoundToTheFileEveryFewBlocks) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    // 20.5 blocks: 20 are whole and more than the ring keeps back.
    const std::vector<uint8_t> sound(size_t(1470 * 4 * 41 / 2), 7);
    ring->Write(sound.data(), int(sound.size()));
    HandOverLog log;
    TMFAudioSaver saver(ring, "unused", 44100, 24000, 1000, true, nullptr);
    saver.CreateEncoder = [&] { return std::make_unique<HandOverEncoder>(log); };
    saver.Start();
    const int every = TMFAudioSaver::HandOverBlocks;
    EXPECT_EQ(log.HandOvers(3), (std::vector<int>{every, 2 * every, 20}));
    saver.Terminate();
    ASSERT_TRUE(saver.WaitFor(5000));
}

// An AAC encoder that notes its calls in a trail; its start gives `startResult`.
class TrailAudioEncoder : public TMFEncoder {
public:
    TrailAudioEncoder(StatusTrail& trail, int32_t startResult)
        : trail_(trail), startResult_(startResult) {}
    ~TrailAudioEncoder() override { trail_.Note("freed"); }
    int32_t StartEncode() override {
        trail_.Note("StartEncode");
        return startResult_;
    }
    int32_t AddAudioFrame(const uint8_t*) override {
        trail_.Note("AddAudioFrame");
        return MF_S_OK;
    }
    int32_t StopEncode() override {
        trail_.Note("StopEncode");
        return MF_S_OK;
    }

private:
    StatusTrail& trail_;
    const int32_t startResult_;
};

// The writer's statuses, each set where its step is done: 1 at its start, 2 ready, 3 making the
// encoder, 4 reading a block, 5 the block read, 6 encoding, 7 encoded, 8 posting the size, 9 the
// block done, 10 the loop left, 11 finishing the file, 12 finished, 13 the encoder freed, 14 the
// block freed, 15 done. A block and a half: one is taken while the capture runs (its size posted
// as the first), the half in the drain at the end.
TEST(AudioSaverStatus, EachStepSetsItsStatus) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    const std::vector<uint8_t> sound(1470 * 4 * 3 / 2, 7);
    ring->Write(sound.data(), int(sound.size()));
    StatusTrail trail;
    Trailed<TMFAudioSaver> saver(trail, ring, "unused", 44100, 24000, 1000, true,
                                 std::make_shared<TReceiverLink>(nullptr));
    saver.CreateEncoder = [&] { return std::make_unique<TrailAudioEncoder>(trail, MF_S_OK); };
    saver.Start();
    for (int i = 0; i < 2000 && !trail.Contains("9"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    saver.Terminate();
    ASSERT_TRUE(saver.WaitFor(5000));
    EXPECT_EQ(trail.Text(), "1 2 3 StartEncode 4 5 6 AddAudioFrame 7 8 9 10 4 5 6 AddAudioFrame 7 "
                            "9 11 StopEncode 12 freed 13 14 15");
}

// The writer's status text names a failing encoder call with "-" before its step; that is what
// the stop's breadcrumbs and report carry.
TEST(AudioSaverStatus, AFailingCallIsNamedWithADashBeforeItsStep) {
    const auto ring = std::make_shared<TCircleBufferThread>(40 * 44100);
    const std::vector<uint8_t> sound(1470 * 4, 7);
    ring->Write(sound.data(), int(sound.size()));
    StatusTrail trail;
    TMFAudioSaver saver(ring, "unused", 44100, 24000, 1000, true, nullptr);
    saver.CreateEncoder = [&] {
        return std::make_unique<TrailAudioEncoder>(trail, int32_t(0xC00D36B4));
    };
    saver.Terminate();
    saver.Start();
    ASSERT_TRUE(saver.WaitFor(5000));
    EXPECT_EQ(saver.GetStatus().toStdString(), "11115C00D36B4-1");
}

} // namespace
