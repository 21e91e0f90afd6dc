// The export run's arithmetic: frames of the range and their times per pass and mode, the
// output size per choice and format; and the delivery of the finished file.
#include "export/URExportDelivery.h"
#include "export/URExportPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The loop counts positions in the pass, and pass.Index turns each into a frame index before the
// time is computed, so a backward pass yields falling times and a faster one skips frames.
std::vector<std::int64_t> Times(const TRExportRange& range, const TRExportPass& pass, int fps) {
    std::vector<std::int64_t> times;
    for (std::int64_t n = 0; n < pass.Frames; ++n)
        times.push_back(ExportFrameTime(range, pass, pass.Index(n), fps));
    return times;
}

// Selection has to be set along with the two times; they are passed on unchecked, so tests can
// hand in reversed or out-of-range bounds.
TRProjectExportOptions Selection(std::int32_t start, std::int32_t end) {
    TRProjectExportOptions options;
    options.Selection = true;
    options.SelTimeStart = start;
    options.SelTimeEnd = end;
    return options;
}

// Frame n starts at n × 1000 / fps with the fraction dropped: at 30 fps frame 2 is at 66 ms and
// frame 299, the last of 10 s, at 9966 ms.
TEST(ExportPlan, SinglePassesCoverTheWholeRange) {
    const TRExportRange range = ComputeExportRange({}, 10000, 30);
    const auto forward = ExportPasses(range, 0, 1000, 1000);
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_EQ(forward[0].Frames, 300);
    const auto times = Times(range, forward[0], 30);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[1], 33);
    EXPECT_EQ(times[2], 66);
    EXPECT_EQ(times.back(), 9966);

    // Mode 1 must show the very same frames from last to first, so reversing its times has to give
    // the forward list.
    const auto backward = ExportPasses(range, 1, 1000, 1000);
    ASSERT_EQ(backward.size(), 1u);
    auto reversed = Times(range, backward[0], 30);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, times);
}

// Mode 2 gives two passes that share no end frame. Of the ten frames 0..9, the forward pass stops
// at 8 and the backward pass runs from 9 to 1, so neither the turning frame nor frame 0 is shown
// twice: 9 + 9 = 18.
TEST(ExportPlan, ForwardsThenBackwardsTurnsOnce) {
    const TRExportRange range = ComputeExportRange({}, 1000, 10);
    const auto passes = ExportPasses(range, 2, 1000, 1000);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Times(range, passes[0], 10),
              (std::vector<std::int64_t>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(Times(range, passes[1], 10),
              (std::vector<std::int64_t>{900, 800, 700, 600, 500, 400, 300, 200, 100}));
    EXPECT_EQ(CountExportFrames(passes), 18);
    // At 30 fps over 10 s: indexes 0..298, then 299 down to 1.
    const TRExportRange ten = ComputeExportRange({}, 10000, 30);
    const auto turn = ExportPasses(ten, 2, 1000, 1000);
    EXPECT_EQ(turn[0].Index(turn[0].Frames - 1), 298);
    EXPECT_EQ(turn[1].Index(0), 299);
    EXPECT_EQ(turn[1].Index(turn[1].Frames - 1), 1);
}

TEST(ExportPlan, SpeedsAndSelections) {
    struct Case {
        TRProjectExportOptions options;
        std::int32_t mode, speed, reversed;
        std::int64_t frames, second; // frames of the (first) pass, time of its second frame
        std::int32_t rangeStart, rangeEnd;
    };
    // Speeds are in thousandths: 2000 steps two frames, so 300 become 150 and the second is at 66
    // ms, while 500 steps half a frame, 16 ms. A speed of -3 counts as normal. Mode 1 takes the
    // reversed speed: at 2000 it starts on frame 298, and its second frame is 296 at 9866 ms.
    // Selections are clamped to the project, and an end before the start is raised to the start,
    // which still leaves one frame.
    const Case cases[] = {
        {{}, 0, 2000, 1000, 150, 66, 0, 10000},
        {{}, 0, 500, 1000, 600, 16, 0, 10000},
        {{}, 0, -3, 1000, 300, 33, 0, 10000},
        {{}, 1, 1000, 2000, 150, 9866, 0, 10000},
        {Selection(2000, 4000), 0, 1000, 1000, 60, 2033, 2000, 4000},
        {Selection(-50, 99999), 0, 1000, 1000, 300, 33, 0, 10000},
        {Selection(5000, 4000), 0, 1000, 1000, 1, 0, 5000, 5000},
        {Selection(5000, 5010), 2, 1000, 1000, 1, 0, 5000, 5010},
    };
    for (const Case& c : cases) {
        const TRExportRange range = ComputeExportRange(c.options, 10000, 30);
        EXPECT_EQ(range.RangeStart, c.rangeStart);
        EXPECT_EQ(range.RangeEnd, c.rangeEnd);
        const auto passes = ExportPasses(range, c.mode, c.speed, c.reversed);
        EXPECT_EQ(passes[0].Frames, c.frames) << c.mode << "/" << c.speed;
        // A pass of one frame has no second position to ask for; the 0 in those rows is only a
        // filler.
        if (passes[0].Frames > 1) {
            EXPECT_EQ(ExportFrameTime(range, passes[0], passes[0].Index(1), 30), c.second)
                << c.mode << "/" << c.speed;
        }
    }
}

TEST(ExportPlan, TheFrameHoldingTheProjectsLastMillisecondIsExported) {
    // A project's end is its last millisecond: 5999 for a 6 s clip. Every frame that starts
    // before the range end is exported, so the video lasts as long as the clip and its sound.
    struct Case {
        std::int32_t end;
        int fps;
        std::int64_t frames, lastTime;
    };
    // The bound is exclusive: at 30 fps frame 300 starts at 10000 ms, so a range ending at 10000
    // has 300 frames and one ending at 10001 has 301. An empty range still gives frame 0.
    const Case cases[] = {
        {5999, 30, 180, 5966},  {11999, 25, 300, 11960}, {9999, 10, 100, 9900},
        {10000, 30, 300, 9966}, {10001, 30, 301, 10000}, {0, 30, 1, 0},
    };
    for (const Case& c : cases) {
        const TRExportRange range = ComputeExportRange({}, c.end, c.fps);
        const auto passes = ExportPasses(range, 0, 1000, 1000);
        EXPECT_EQ(passes[0].Frames, c.frames) << c.end << " ms at " << c.fps;
        EXPECT_EQ(Times(range, passes[0], c.fps).back(), c.lastTime) << c.end;
    }
    // Forwards then backwards over 9999 ms turns on the same frame as over 10 s.
    const auto turn = ExportPasses(ComputeExportRange({}, 9999, 30), 2, 1000, 1000);
    EXPECT_EQ(turn[0].Index(turn[0].Frames - 1), 298);
    EXPECT_EQ(turn[1].Index(0), 299);
}

TEST(ExportPlan, ASelectionOffTheFrameGridEndsWithItsLastFrameBeforeItsEnd) {
    // The frames run from the selection's start: those that start before its end are exported
    // and no more, wherever the start falls between two frames of the grid.
    struct Case {
        std::int32_t start, end;
        std::int64_t frames, lastTime;
    };
    // The count is the selection's length in frames, rounded up: 1020..2010 is 990 ms or 29.7
    // frames, so 30, the last at 1020 + 966 = 1986. 1010..1040 is shorter than one frame and gives
    // one.
    const Case cases[] = {
        {1020, 2010, 30, 1986},
        {1010, 1040, 1, 1010},
        {1010, 2345, 41, 2343},
        {990, 2000, 31, 1990},
    };
    for (const Case& c : cases) {
        const TRExportRange range = ComputeExportRange(Selection(c.start, c.end), 10000, 30);
        const auto passes = ExportPasses(range, 0, 1000, 1000);
        EXPECT_EQ(passes[0].Frames, c.frames) << c.start << ".." << c.end;
        EXPECT_EQ(Times(range, passes[0], 30).back(), c.lastTime) << c.start << ".." << c.end;
    }
}

TEST(ExportPlan, LongRangesKeepExactFrameTimes) {
    // 24 days in ms times 60 fps passes 2^31.
    const TRExportRange range = ComputeExportRange({}, 2'000'000'000, 60);
    EXPECT_EQ(range.EndFrame, 120'000'000);
    const auto passes = ExportPasses(range, 0, 1000, 1000);
    // In a forward pass at normal speed the position equals the index, so Index is not needed. The
    // last frame is 119,999,999, and × 1000 / 60 gives 1,999,999,983 once the fraction is dropped.
    EXPECT_EQ(ExportFrameTime(range, passes[0], passes[0].Frames - 1, 60), 1'999'999'983);
}

// Any size number past the presets, down to the integer limits, takes the fourth preset.
TEST(ExportPlan, OutputSizes) {
    constexpr int Least = INT32_MIN, Most = INT32_MAX;
    struct Case {
        int format, videoSize, width, height;
        QSize project, output;
    };
    // Size 0 keeps the project's size and size 1 takes Width and Height. Formats 1, 3, 4 and 7
    // expect even sides here, odd ones going up by one (1281 to 1282), while 6 and 9 keep odd
    // sides. The fallback rows use a 640 x 480 project so that 1280 x 720 cannot be mistaken for
    // the project's own size.
    const Case cases[] = {
        {1, 0, 0, 0, {1281, 721}, {1282, 722}},      {6, 0, 0, 0, {1281, 721}, {1281, 721}},
        {7, 0, 0, 0, {1281, 721}, {1282, 722}},      {9, 0, 0, 0, {1281, 721}, {1281, 721}},
        {3, 6, 0, 0, {1280, 720}, {1920, 1080}},     {3, 4, 0, 0, {1280, 720}, {854, 480}},
        {4, 1, 1001, 333, {1280, 720}, {1002, 334}}, {1, 1, 1001, 333, {1280, 720}, {1002, 334}},
        {1, 2, 0, 0, {1280, 720}, {426, 240}},       {1, 17, 0, 0, {1280, 720}, {1080, 1920}},
        {1, 18, 0, 0, {640, 480}, {1280, 720}},      {1, -1, 0, 0, {640, 480}, {1280, 720}},
        {1, Least, 0, 0, {640, 480}, {1280, 720}},   {1, Most, 0, 0, {640, 480}, {1280, 720}},
    };
    for (const Case& c : cases) {
        TRProjectExportOptions options;
        options.Format = c.format;
        options.VideoSize = c.videoSize;
        options.Width = c.width;
        options.Height = c.height;
        EXPECT_EQ(ComputeExportOutputSize(options, c.project), c.output)
            << c.format << "/" << c.videoSize;
    }
}

// Answers the copy questions from a script and records what it was told.
class ScriptedReporter : public TRExportReporter {
public:
    // Refuses by default, so a failing copy ends after one question unless a test sets another
    // answer.
    std::function<bool()> OnRetry = [] { return false; };
    QStringList Retries;
    QString Undelivered;

    void InitSteps(const QStringList&) override {}
    void StartStep(int) override {}
    void EndStep(int) override {}
    void SetProgress(int) override {}
    bool Canceled() override { return false; }
    // The question is recorded before the script runs, so refused ones are counted too.
    bool RetryCopy(const QString& text) override {
        Retries << text;
        return OnRetry();
    }
    void ShowUndelivered(const QString& text, const QString&) override { Undelivered = text; }
};

// The finished file lies outside "out", so a listing of that folder shows only what the delivery
// left there. SetUp does not create "out"; each test prepares it with its own obstacle.
class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(Source());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new video");
    }
    QString Source() const { return dir_.filePath("work.mp4"); }
    QString Destination() const { return dir_.filePath("out/clip.mp4"); }
    // Empty when the destination cannot be opened as a file, for instance while a folder has its
    // name.
    QByteArray Delivered() const {
        QFile file(Destination());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    ScriptedReporter reporter_;
};

// The older content is longer than the new one, so writing over it without cutting it off would
// leave its tail behind and fail the comparison.
TEST_F(Delivery, ReplacesAnOlderFileWhole) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    QFile older(Destination());
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older, longer video");
    // Closing flushes the older content to disk before the copy replaces it.
    older.close();
    EXPECT_TRUE(CopyExportedFile(Source(), Destination(), reporter_));
    EXPECT_EQ(Delivered(), "new video");
    EXPECT_TRUE(reporter_.Retries.isEmpty());
    // Hidden files are listed too, so a leftover work file would raise the count above one.
    EXPECT_EQ(QDir(dir_.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Delivery, FolderInTheWaySucceedsOnRetryOnceItIsGone) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("out/clip.mp4"));
    // The obstacle goes away while the question is being answered, so the attempt that follows a
    // true answer finds the name free.
    reporter_.OnRetry = [this] {
        QDir(Destination()).removeRecursively();
        return true;
    };
    EXPECT_TRUE(CopyExportedFile(Source(), Destination(), reporter_));
    ASSERT_EQ(reporter_.Retries.size(), 1);
    EXPECT_EQ(reporter_.Retries[0], "Cannot copy clip.mp4.\rClose any programs that might be "
                                    "using the file and try again.");
    EXPECT_EQ(Delivered(), "new video");
}

// The folder stays in the way throughout, so every attempt fails until the reporter refuses.
TEST_F(Delivery, GivingUpLeavesNothingAndSaysWhereTheFileIs) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("out/clip.mp4"));
    int asked = 0;
    // True for the first and second question and false for the third, which makes exactly three.
    reporter_.OnRetry = [&] { return ++asked < 3; };
    EXPECT_FALSE(CopyExportedFile(Source(), Destination(), reporter_));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(reporter_.Undelivered,
              "Cannot copy the file to the destination directory.\r" + Source() + "\r");
    // The user's folder must survive the failed attempts; it may not be removed to make room for
    // the file.
    EXPECT_TRUE(QFileInfo(Destination()).isDir());
    EXPECT_EQ(QDir(dir_.filePath("out"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"clip.mp4"}); // no work file is left
}

} // namespace
