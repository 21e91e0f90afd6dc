#include "platform/render/Parallel.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace platform::render;

namespace {

// The ranges one call hands out, in the order they ran.
std::vector<std::pair<int, int>> rangesOf(int count, int pixelsPerRow) {
    std::mutex lock;
    std::vector<std::pair<int, int>> ranges;
    parallelRows(count, pixelsPerRow, [&](int first, int last) {
        const std::lock_guard guard(lock);
        ranges.emplace_back(first, last);
    });
    return ranges;
}

TEST(ParallelRows, EveryRowOnceInNonEmptyRanges) {
    struct Case {
        int count;
        int pixelsPerRow;
    };
    // Nothing; too little work to share; and bands that do not divide the rows evenly.
    for (const Case c : {Case{0, 1000}, Case{3, 10}, Case{1081, 1920}, Case{17, 8192}}) {
        SCOPED_TRACE(testing::Message() << c.count << " rows of " << c.pixelsPerRow);
        std::vector<std::pair<int, int>> ranges = rangesOf(c.count, c.pixelsPerRow);
        EXPECT_EQ(int(ranges.size()), bandCount(c.count, c.pixelsPerRow));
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

// Every band runs, and the call returns only then, with the exception of the one that failed.
TEST(ParallelRows, RethrowsABandsExceptionAfterTheOthersFinish) {
    constexpr int kRows = 1080;
    ASSERT_GT(bandCount(kRows, 1920), 1);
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

// Rows that run parallel work of their own while every pool thread is busy with the outer call:
// the inner calls do their work themselves instead of waiting for the pool.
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

} // namespace
