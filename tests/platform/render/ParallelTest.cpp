// The row bands of the helper threads: every row exactly once, bands no thinner than the floor,
// finer bands for work that asks for them, exceptions handed back, nested calls, and helpers
// that fall behind leaving the bands to the caller for a while.
#include "platform/render/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace platform::render;

namespace {

// The ranges one call hands out, in the order they ran.
std::vector<std::pair<int, int>> rangesOf(int count, int pixelsPerRow, int bandsPerThread = 2) {
    std::mutex lock;
    std::vector<std::pair<int, int>> ranges;
    parallelRows(
        count, pixelsPerRow,
        [&](int first, int last) {
            const std::lock_guard guard(lock);
            ranges.emplace_back(first, last);
        },
        bandsPerThread);
    return ranges;
}

TEST(ParallelRows, EveryRowOnceInNonEmptyRanges) {
    struct Case {
        int count;
        int pixelsPerRow;
        int bandsPerThread;
    };
    // Nothing; too little work to share; bands that do not divide the rows evenly; and finer
    // bands asked for.
    const int threads = parallelThreads();
    for (const Case c : {Case{0, 1000, 2}, Case{3, 10, 2}, Case{1081, 1920, 2}, Case{17, 8192, 2},
                         Case{1080, 1920, 8}, Case{2160, 64, 8}, Case{17, 1 << 20, 8}}) {
        SCOPED_TRACE(testing::Message() << c.count << " rows of " << c.pixelsPerRow << ", "
                                        << c.bandsPerThread << " bands per thread");
        std::vector<std::pair<int, int>> ranges =
            rangesOf(c.count, c.pixelsPerRow, c.bandsPerThread);
        const int bands = int(ranges.size());
        EXPECT_EQ(bands, bandCount(c.count, c.pixelsPerRow, c.bandsPerThread));
        EXPECT_LE(bands, std::max(threads * c.bandsPerThread, 1));
        if (bands > 1) {
            EXPECT_GE(c.count / bands, 16) << "bands thinner than the floor";
        }
        std::sort(ranges.begin(), ranges.end());
        int next = 0;
        for (const auto& [first, last] : ranges) {
            EXPECT_EQ(first, next);
            EXPECT_LT(first, last);
            next = last;
        }
        EXPECT_EQ(next, c.count);
    }
}

// Painter passes cover every row once, none as tall as the rows Qt hands to its own threads,
// whether the rows are shared among threads or not.
TEST(ParallelRows, PainterPassesStayUnderQtsOwnSharing) {
    for (const auto& [count, pixelsPerRow] :
         {std::pair{0, 1920}, {95, 1920}, {96, 8}, {1081, 1920}, {700, 40}}) {
        SCOPED_TRACE(testing::Message() << count << " rows of " << pixelsPerRow);
        std::mutex lock;
        std::vector<std::pair<int, int>> passes;
        parallelPainterPasses(count, pixelsPerRow, [&](int first, int last) {
            const std::lock_guard guard(lock);
            passes.emplace_back(first, last);
        });
        std::sort(passes.begin(), passes.end());
        int next = 0;
        for (const auto& [first, last] : passes) {
            EXPECT_EQ(first, next);
            EXPECT_LT(first, last);
            EXPECT_LE(last - first, kMostRowsPerPainterPass);
            next = last;
        }
        EXPECT_EQ(next, count);
    }
}

// Every band runs, and the call returns only then, with the exception of the one that failed.
TEST(ParallelRows, RethrowsABandsExceptionAfterTheOthersFinish) {
    constexpr int kRows = 1080;
    if (bandCount(kRows, 1920) == 1)
        GTEST_SKIP() << "one thread: the rows run as a single band";
    std::atomic<int> rowsDone{0};
    const auto failing = [&](int first, int last) {
        if (first == 0)
            throw std::runtime_error("band failed");
        rowsDone += last - first;
    };
    try {
        parallelRows(kRows, 1920, failing);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "band failed");
    }
    const int firstBandRows = kRows / bandCount(kRows, 1920);
    EXPECT_EQ(rowsDone.load(), kRows - firstBandRows);
}

// Rows that run parallel work of their own while every helper is busy with the outer call:
// the inner calls do their work themselves instead of waiting for the helpers.
TEST(ParallelRows, NestedCallsFinishWhileThePoolIsBusy) {
    constexpr int kRows = 1080;
    std::atomic<long> cells{0};
    parallelRows(kRows, 1920, [&](int first, int last) {
        for (int y = first; y < last; y += 100)
            parallelRows(kRows, 1920, [&](int a, int b) { cells += b - a; });
    });
    long outerRows = 0;
    for (const auto& [first, last] : rangesOf(kRows, 1920))
        outerRows += (last - first + 99) / 100;
    EXPECT_EQ(cells.load(), outerRows * kRows);
}

TEST(ParallelRows, MoreBandsPerThreadSplitsLargeWorkFiner) {
    const int threads = parallelThreads();
    if (threads < 2)
        GTEST_SKIP() << "one thread: everything runs in one band";
    EXPECT_EQ(bandCount(2160, 3840, 2), threads * 2);
    EXPECT_EQ(bandCount(2160, 3840, 8), std::min(threads * 8, 2160 / 16));
    // Small work stays on the calling thread, however finely it may be split.
    EXPECT_EQ(bandCount(100, 100, 8), 1);
}

// Spins for `time`: work that takes that long.
void busy(std::chrono::microseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The threads the bands of one call ran on. Each band works for half a millisecond, long enough
// for the helpers to join in, and for `lost` more when a helper runs it: a helper whose core was
// taken away halfway through its band.
std::set<std::thread::id> threadsOfCall(std::chrono::microseconds lost) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::set<std::thread::id> threads;
    parallelRows(1080, 1920, [&](int, int) {
        {
            const std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        }
        busy(std::chrono::microseconds(500));
        if (std::this_thread::get_id() != caller)
            busy(lost);
    });
    return threads;
}

// Calls whose caller keeps waiting for a helper's band run every band on the caller, until
// after a while a helper is tried again: the pace tries one at the earliest a tenth of a second
// after it last took one away, which it did after the last call a helper joined. The while is
// told in time, not in calls: a loaded machine makes every call slower.
TEST(ParallelRows, HelpersThatFallBehindLeaveTheBandsToTheCallerForAWhile) {
    if (parallelThreads() < 2)
        GTEST_SKIP() << "one thread: there are no helpers";
    using Clock = std::chrono::steady_clock;
    const std::set<std::thread::id> caller{std::this_thread::get_id()};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Calls until `times` in a row ran alone (or, with `alone` false, with a helper): when the
    // last call that ran otherwise ended (the start, if none did), and when the last call began.
    struct Calls {
        Clock::time_point otherEnded, lastBegan;
    };
    const auto until = [&](std::chrono::microseconds lost, bool alone,
                           int times) -> std::optional<Calls> {
        Calls calls{Clock::now(), Clock::now()};
        for (int row = 0; row < times;) {
            if (Clock::now() >= deadline)
                return std::nullopt;
            calls.lastBegan = Clock::now();
            if ((threadsOfCall(lost) == caller) == alone) {
                ++row;
            } else {
                row = 0;
                calls.otherEnded = Clock::now();
            }
        }
        return calls;
    };
    ASSERT_TRUE(until({}, false, 1)) << "no helper joined in";
    // Every band a helper takes is held up: after a few calls, ten calls in a row run alone.
    const std::optional<Calls> held = until(std::chrono::milliseconds(20), true, 10);
    ASSERT_TRUE(held) << "the helpers kept their bands";
    // A helper is tried again, after a while.
    const std::optional<Calls> again = until({}, false, 1);
    ASSERT_TRUE(again) << "no helper was tried again";
    EXPECT_GE(again->lastBegan - held->otherEnded, std::chrono::milliseconds(100))
        << "a helper was tried again at once";
}

} // namespace
