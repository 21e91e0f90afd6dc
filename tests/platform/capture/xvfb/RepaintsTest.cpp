// What the screen painted since a watch began, on an X server of the test's own: nothing painted
// before the watch counts, a painted rectangle covers itself and no more.
#include "platform/capture/Repaints.h"

#include "tests/support/OwnXServer.h"
#include "tests/support/XPainter.h"

#include <QRect>
#include <QRegion>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using platform::capture::Repaints;

namespace {

// Whether `region` comes to be covered; the server's reports of a paint it took reach the watch
// by its own connection.
bool coveredSoon(Repaints& repaints, const QRegion& region) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!repaints.cover(region)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(Repaints, OnlyWhatIsPaintedAfterTheWatchBeganCovers) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    // Painted before the watch: none of it counts.
    painter.PaintBlocks(0, 0, 2, {0xFF0000, 0x00FF00});
    Repaints repaints(server.Display.constData());
    const QRect before(0, 0, 32, 16), block(100, 50, 16, 16);
    EXPECT_FALSE(repaints.cover(before));
    painter.PaintBlocks(block.x(), block.y(), 1, {0x0000FF});
    EXPECT_TRUE(coveredSoon(repaints, block));
    // One pixel beside the painted block, or the block painted before, is not covered.
    EXPECT_FALSE(repaints.cover(QRegion(block.adjusted(0, 0, 1, 0))));
    EXPECT_FALSE(repaints.cover(QRegion(block) + before));
    // Paints add up.
    painter.PaintBlocks(block.right() + 1, block.y(), 1, {0x00FFFF});
    EXPECT_TRUE(coveredSoon(repaints, QRegion(block.adjusted(0, 0, 16, 0))));
}

TEST(Repaints, WithoutADisplayNothingIsWaitedFor) {
    Repaints repaints(":no-such-display");
    EXPECT_TRUE(repaints.cover(QRect(0, 0, 10, 10)));
}

} // namespace
