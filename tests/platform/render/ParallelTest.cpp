// The row bands of the thread pool: every row exactly once, bands no thinner than the floor,
// and finer bands for work that asks for them.
#include "platform/render/Parallel.h"

#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

using namespace platform::render;

TEST(Parallel, BandsCoverEveryRowOnce) {
    struct Case {
        int rows, pixelsPerRow, bandsPerThread;
    };
    const Case cases[] = {{0, 100, 2},     {1, 1 << 20, 2}, {200, 100, 8}, {200, 1600, 8},
                          {1080, 1920, 2}, {1080, 1920, 8}, {2160, 64, 8}, {17, 1 << 20, 8}};
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> hits(size_t(c.rows));
        std::atomic<int> bands = 0;
        parallelRows(
            c.rows, c.pixelsPerRow,
            [&](int first, int last) {
                ++bands;
                for (int i = first; i < last; ++i)
                    ++hits[size_t(i)];
            },
            c.bandsPerThread);
        for (int i = 0; i < c.rows; ++i)
            ASSERT_EQ(hits[size_t(i)], 1) << "row " << i << " of " << c.rows;
        EXPECT_EQ(bands, bandCount(c.rows, c.pixelsPerRow, c.bandsPerThread)) << c.rows;
        EXPECT_LE(bands, std::max(threads * c.bandsPerThread, 1)) << c.rows;
        if (bands > 1) {
            EXPECT_GE(c.rows / bands, 16) << c.rows << " rows in " << bands << " bands";
        }
    }
}

TEST(Parallel, MoreBandsPerThreadSplitsLargeWorkFiner) {
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (threads < 2)
        GTEST_SKIP() << "one thread: everything runs in one band";
    EXPECT_EQ(bandCount(2160, 3840, 2), threads * 2);
    EXPECT_EQ(bandCount(2160, 3840, 8), std::min(threads * 8, 2160 / 16));
    // Small work stays on the calling thread, however finely it may be split.
    EXPECT_EQ(bandCount(100, 100, 8), 1);
}
