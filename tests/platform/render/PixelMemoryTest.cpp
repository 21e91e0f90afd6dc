// Recycled pixel memory: a freed frame's memory serves the next frame of about its size, copies
// keep the memory until the last goes, small images stay on the heap, and the pool keeps no
// more than its limit however much is freed.
#include "platform/render/PixelMemory.h"

#include <QImage>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace platform::render;

namespace {

constexpr QSize kFrame(640, 480); // beyond the heap's sizes

// For a frame of several megabytes and for one of a few hundred kilobytes (which shares a large
// page with others of its size).
TEST(PixelMemory, AFreedFrameServesTheNextOfAboutItsSize) {
    // Memory other tests left idle (a blur's per-thread buffers, as many as there are cores)
    // may fit the next frame as well as the one freed here.
    releaseIdlePixelMemory();
    ASSERT_EQ(idlePixelMemory(), 0u);
    struct Case {
        const char* next;
        QSize size;
        bool same;
    };
    for (const QSize frame : {kFrame, kFrame / 2}) {
        const Case cases[] = {
            {"the same size", frame, true},
            {"a few pixels more", frame + QSize(4, 4), true},
            {"a few pixels less", frame - QSize(4, 4), true},
            {"four times as large", frame * 2, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << frame.width() << " wide, then " << c.next);
            QImage first = recycledImage(frame);
            ASSERT_FALSE(first.isNull());
            first.fill(0xff102030u);
            const uchar* memory = first.constBits();
            first = QImage();
            QImage next = recycledImage(c.size);
            ASSERT_EQ(next.size(), c.size);
            EXPECT_EQ(next.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(next.constBits() == memory, c.same);
            next.fill(0xff405060u); // writable in place
            EXPECT_EQ(next.pixel(3, 3), 0xff405060u);
        }
    }
}

// Frames of a few hundred kilobytes live at once share large pages without overlapping.
TEST(PixelMemory, FramesAliveTogetherKeepTheirPixels) {
    std::vector<QImage> frames;
    for (int i = 0; i < 12; ++i) {
        frames.push_back(recycledImage(kFrame / 2 + QSize(i, 0)));
        frames.back().fill(0xff000000u | uint32_t(i));
    }
    for (int i = 0; i < 12; ++i) {
        const QImage& f = frames[size_t(i)];
        EXPECT_EQ(f.pixel(0, 0), 0xff000000u | uint32_t(i));
        EXPECT_EQ(f.pixel(f.width() - 1, f.height() - 1), 0xff000000u | uint32_t(i));
    }
}

TEST(PixelMemory, ACopyKeepsTheMemoryUntilTheLastGoes) {
    QImage image = recycledImage(kFrame);
    image.fill(0xff00ff00u);
    const QImage copy = image;
    const uchar* memory = image.constBits();
    image = QImage();
    EXPECT_EQ(copy.pixel(5, 5), 0xff00ff00u);
    const QImage other = recycledImage(kFrame);
    EXPECT_NE(other.constBits(), memory) << "memory still in use was handed out again";
}

// An 8-bit image of a width that is no multiple of four: its rows still start on 32-bit
// boundaries, and its last pixel is its own.
TEST(PixelMemory, EightBitImagesKeepTheirRowsApart) {
    QImage alpha = recycledImage(QSize(641, 480), QImage::Format_Alpha8);
    ASSERT_EQ(alpha.format(), QImage::Format_Alpha8);
    EXPECT_EQ(alpha.bytesPerLine() % 4, 0);
    EXPECT_GE(alpha.bytesPerLine(), 641);
    alpha.fill(0);
    alpha.scanLine(0)[640] = 200;
    EXPECT_EQ(alpha.constScanLine(1)[0], 0);
    EXPECT_EQ(qAlpha(alpha.pixel(640, 0)), 200);
}

TEST(PixelMemory, SmallAndEmptyImages) {
    const QImage small = recycledImage(QSize(16, 16));
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(recycledImage(QSize(0, 10)).isNull());
    EXPECT_TRUE(recycledImage(QSize(-1, -1)).isNull());
    EXPECT_TRUE(recycledImage(QSize(1 << 20, 1 << 20)).isNull());
}

TEST(PixelMemory, ThePoolKeepsNoMoreThanItsLimit) {
    constexpr size_t kLimit = size_t(256) << 20;
    std::vector<PixelBuffer> buffers;
    for (int i = 0; i < 40; ++i) // 40 x 8 MB, never touched: address space only
        buffers.emplace_back(size_t(8) << 20);
    buffers.clear();
    EXPECT_LE(idlePixelMemory(), kLimit);
    EXPECT_GE(idlePixelMemory(), kLimit - (size_t(10) << 20));
}

// Images made and dropped on several threads at once, each checking that its pixels stay its
// own while it holds them.
TEST(PixelMemory, ThreadsShareThePool) {
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &clashes] {
            for (int i = 0; i < 50; ++i) {
                QImage image = recycledImage(kFrame + QSize(t, i % 3));
                const uint32_t mark = 0xff000000u | uint32_t(t << 8 | i);
                image.fill(mark);
                std::this_thread::yield();
                if (image.pixel(image.width() - 1, image.height() - 1) != mark)
                    ++clashes;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
}

} // namespace
