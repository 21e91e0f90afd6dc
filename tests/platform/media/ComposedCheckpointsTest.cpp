// The composed pictures an animation reader keeps to seek from: each comes back byte for byte
// whatever it holds, those kept stay within their budget while still spread over the frames,
// and frames that covered the picture are found without any being kept.
#include "platform/media/ComposedCheckpoints.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace checkpoints {

using platform::media::CheckpointLimits;
using platform::media::ComposedCheckpoints;

constexpr int Width = 40;
constexpr int Height = 30;
constexpr size_t CanvasBytes = size_t(Width) * Height * 4;

// Every picture drawn is kept, as long as the budget holds it.
constexpr CheckpointLimits KeepEvery{int64_t(1) << 30, 0, 1};

using Canvas = std::vector<uint8_t>;

void put(Canvas& canvas, size_t pixel, uint32_t value) {
    std::memcpy(&canvas[pixel * 4], &value, 4);
}

Canvas noise(uint32_t seed) {
    std::mt19937 random(seed);
    Canvas canvas(CanvasBytes);
    for (uint8_t& byte : canvas)
        byte = uint8_t(random());
    return canvas;
}

// Runs of every length from 1 to 40 pixels, of colours that differ from run to run, some of
// them clear: runs shorter and longer than a run is coded for, ending anywhere.
Canvas runsOfEveryLength() {
    Canvas canvas(CanvasBytes);
    size_t at = 0;
    for (uint32_t length = 1; at < CanvasBytes / 4; length = length % 40 + 1)
        for (uint32_t i = 0; i < length && at < CanvasBytes / 4; ++i)
            put(canvas, at++, length % 3 == 0 ? 0 : 0xFF000000u | length * 0x010203u);
    return canvas;
}

// One colour but for the last two pixels: a long run, then a run too short to code as one.
Canvas oneColourEndingShort() {
    Canvas canvas(CanvasBytes);
    for (size_t i = 0; i < CanvasBytes / 4; ++i)
        put(canvas, i, i + 2 < CanvasBytes / 4 ? 0x80402010u : 0xFFFFFFFFu);
    return canvas;
}

TEST(ComposedCheckpoints, KeptPicturesComeBackByteForByte) {
    const std::vector<Canvas> canvases = {Canvas(CanvasBytes, 0), Canvas(CanvasBytes, 0xFF),
                                          noise(1), runsOfEveryLength(), oneColourEndingShort()};
    ComposedCheckpoints checkpoints(int(canvases.size()), Width, Height, KeepEvery);
    int64_t work = 0;
    for (size_t i = 0; i < canvases.size(); ++i)
        checkpoints.drawn(int(i), Width * Height, false, canvases[i].data(), work);
    ASSERT_EQ(checkpoints.kept(), canvases.size());
    for (size_t i = 0; i < canvases.size(); ++i) {
        const ComposedCheckpoints::Start start = checkpoints.nearest(0, int(i));
        ASSERT_EQ(start.frame, int(i));
        EXPECT_FALSE(start.covering);
        Canvas restored(CanvasBytes, 0xEE);
        checkpoints.restore(start.frame, restored.data());
        EXPECT_EQ(restored, canvases[i]) << "picture " << i;
    }
}

// Pictures of noise, which no coding makes smaller, kept at every frame with room for ten: older
// ones are let go, every other one at a time, so that those kept stay spread over all frames.
TEST(ComposedCheckpoints, StaysWithinItsBudgetSpreadOverTheFrames) {
    constexpr int Frames = 1000;
    constexpr int64_t Budget = 10 * int64_t(CanvasBytes + 100);
    ComposedCheckpoints checkpoints(Frames, Width, Height, {Budget, 0, 1});
    int64_t work = 0;
    const int64_t firstInterval = checkpoints.interval();
    for (int frame = 0; frame < Frames; ++frame) {
        checkpoints.drawn(frame, Width * Height, false, noise(uint32_t(frame)).data(), work);
        ASSERT_LE(checkpoints.keptBytes(), Budget) << "after frame " << frame;
    }
    EXPECT_GE(checkpoints.kept(), 4u);
    EXPECT_LE(checkpoints.kept(), 10u);
    EXPECT_GT(checkpoints.interval(), firstInterval);
    // The frames kept lie between the first and the last with gaps of at most twice the
    // average: none of the frames is far from a picture.
    const int maxGap = 2 * Frames / int(checkpoints.kept());
    int previous = -1;
    for (int frame = 0; frame < Frames; ++frame) {
        const ComposedCheckpoints::Start start = checkpoints.nearest(0, frame);
        EXPECT_LE(start.frame, frame);
        EXPECT_LE(frame - start.frame, maxGap) << "frame " << frame;
        if (start.frame < 0 || start.frame == previous)
            continue;
        previous = start.frame;
        Canvas restored(CanvasBytes);
        checkpoints.restore(start.frame, restored.data());
        EXPECT_EQ(restored, noise(uint32_t(start.frame))) << "picture " << start.frame;
    }
}

TEST(ComposedCheckpoints, APictureOverHalfTheBudgetIsNotKept) {
    ComposedCheckpoints checkpoints(5, Width, Height, {int64_t(CanvasBytes), 0, 1});
    int64_t work = 0;
    const int64_t interval = checkpoints.interval();
    checkpoints.drawn(0, Width * Height, false, noise(7).data(), work);
    EXPECT_EQ(checkpoints.kept(), 0u);
    EXPECT_EQ(checkpoints.keptBytes(), 0);
    EXPECT_EQ(checkpoints.nearest(0, 4).frame, -1);
    EXPECT_GT(checkpoints.interval(), interval);
    // Pictures that code small still are, further apart.
    for (int frame = 1; frame < 5; ++frame)
        checkpoints.drawn(frame, Width * Height, false, Canvas(CanvasBytes, 0).data(), work);
    EXPECT_GE(checkpoints.kept(), 1u);
    EXPECT_LT(checkpoints.kept(), 4u);
    EXPECT_GE(checkpoints.nearest(0, 4).frame, 1);
}

// Stripes one pixel wide: no run longer than a pixel, so the picture run-length coded takes more
// than the whole canvas.
Canvas stripes(uint32_t colour) {
    Canvas canvas(CanvasBytes);
    for (size_t i = 0; i < CanvasBytes / 4; ++i)
        put(canvas, i, i % 2 == 0 ? colour : 0xFF000000u);
    return canvas;
}

// A picture of short runs, which run-length coding cannot fit in the budget, is kept all the
// same (it repeats a pattern) and comes back whole.
TEST(ComposedCheckpoints, APictureOfShortRunsIsKeptOtherwise) {
    ComposedCheckpoints checkpoints(3, Width, Height, {int64_t(CanvasBytes), 0, 1});
    int64_t work = 0;
    for (int frame = 0; frame < 3; ++frame)
        checkpoints.drawn(frame, Width * Height, false, stripes(0xFF102030u + frame).data(), work);
    ASSERT_EQ(checkpoints.kept(), 3u);
    EXPECT_LE(checkpoints.keptBytes(), int64_t(CanvasBytes));
    for (int frame = 0; frame < 3; ++frame) {
        Canvas restored(CanvasBytes, 0xEE);
        checkpoints.restore(frame, restored.data());
        EXPECT_EQ(restored, stripes(0xFF102030u + frame)) << "picture " << frame;
    }
}

// Readers keep their pictures within one budget, and give its bytes back when they go.
TEST(ComposedCheckpoints, ReadersShareOneBudget) {
    constexpr int Frames = 50;
    platform::media::AnimationBudget shared(6 * int64_t(CanvasBytes + 100));
    const CheckpointLimits limits{int64_t(1) << 30, 0, 1, &shared};
    const auto drawAll = [](ComposedCheckpoints& checkpoints) {
        int64_t work = 0;
        for (int frame = 0; frame < Frames; ++frame)
            checkpoints.drawn(frame, Width * Height, false, noise(uint32_t(frame)).data(), work);
    };
    ComposedCheckpoints first(Frames, Width, Height, limits);
    drawAll(first);
    EXPECT_GE(first.kept(), 3u);
    {
        ComposedCheckpoints second(Frames, Width, Height, limits);
        drawAll(second);
        EXPECT_LE(first.keptBytes() + second.keptBytes(), shared.limit());
        EXPECT_EQ(shared.used(), first.keptBytes() + second.keptBytes());
    }
    EXPECT_EQ(shared.used(), first.keptBytes());
}

// Frames that drew the whole picture themselves, on either side of the 64 frames of a word of
// the record, and a picture kept after one of them.
TEST(ComposedCheckpoints, FramesThatCoverThePictureAreFoundWithoutMemory) {
    ComposedCheckpoints checkpoints(200, Width, Height, KeepEvery);
    int64_t work = 0;
    for (const int frame : {5, 63, 64, 130})
        checkpoints.drawn(frame, Width * Height, true, noise(uint32_t(frame)).data(), work);
    EXPECT_EQ(checkpoints.kept(), 0u);
    EXPECT_EQ(checkpoints.keptBytes(), 0);
    checkpoints.drawn(140, Width * Height, false, noise(140).data(), work);
    ASSERT_EQ(checkpoints.kept(), 1u);
    struct Case {
        int first, index, frame;
        bool covering;
    };
    const Case cases[] = {
        {0, 4, -1, false},   {0, 5, 5, true},      {0, 62, 5, true},     {6, 62, -1, false},
        {0, 63, 63, true},   {0, 64, 64, true},    {0, 129, 64, true},   {65, 129, -1, false},
        {0, 139, 130, true}, {0, 140, 140, false}, {0, 199, 140, false}, {141, 199, -1, false},
    };
    for (const Case& c : cases) {
        const ComposedCheckpoints::Start start = checkpoints.nearest(c.first, c.index);
        EXPECT_EQ(start.frame, c.frame) << c.first << " .. " << c.index;
        EXPECT_EQ(start.covering, c.covering) << c.first << " .. " << c.index;
    }
}

} // namespace checkpoints
