// Grabs of a root rectangle by shared memory and by GetImage, change reports, the fallback
// trail without MIT-SHM and the button flags of the pointer watcher, on X servers of the
// test's own.
#include "platform/capture/Pointer.h"
#include "platform/capture/Screen.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/SharedMemorySegments.h"
#include "tests/support/XPainter.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace platform::capture;

namespace {

uint32_t PixelAt(const std::vector<uint8_t>& picture, int width, int x, int y) {
    const uint8_t* p = picture.data() + (std::size_t(y) * width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(ScreenGrabber, BothMethodsGrabTheAreaOpaqueAndZeroOffTheScreen) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    // The screen is 640 wide: the area's last 16 columns lie off every monitor.
    painter.PaintBlocks(592, 100, 3, {0x102030, 0xFF0000, 0x00FF80, 0x808080, 0x0000FF, 0xFFFFFF});
    const QRect area(592, 100, 64, 32);
    for (GrabMethod method : {GrabMethod::SharedMemory, GrabMethod::GetImage}) {
        ScreenGrabber grabber(area, method, server.Display.constData());
        ASSERT_TRUE(grabber.ready()) << grabber.trail().toStdString();
        std::vector<uint8_t> picture(std::size_t(grabber.stride()) * 32, 0xAB);
        ASSERT_TRUE(grabber.grab(picture.data()));
        const struct {
            int x, y;
            uint32_t bgra;
        } pixels[] = {{0, 0, 0xFF102030},   {15, 15, 0xFF102030}, {16, 0, 0xFFFF0000},
                      {40, 5, 0xFF00FF80},  {0, 16, 0xFF808080},  {20, 31, 0xFF0000FF},
                      {47, 31, 0xFFFFFFFF}, {48, 0, 0},           {63, 31, 0}};
        for (const auto& p : pixels)
            EXPECT_EQ(PixelAt(picture, 64, p.x, p.y), p.bgra)
                << int(method) << " at " << p.x << "," << p.y;
    }
}

// The colour (0xRRGGBB) of a pixel of a lent picture, whose alpha bytes are undefined.
uint32_t ColourAt(const std::shared_ptr<const uint8_t>& picture, int width, int x, int y) {
    const uint8_t* p = picture.get() + (std::size_t(y) * width + x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

TEST(ScreenGrabber, ALentPictureStaysAsGrabbedWhileHeldAndItsMemoryIsThenReused) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    const struct {
        const char* name;
        QRect area;
        GrabMethod method;
    } cases[] = {
        // The server writes straight into the lent memory.
        {"shared memory", QRect(0, 0, 48, 32), GrabMethod::SharedMemory},
        // The area's last 16 columns lie off the 640-pixel screen: copied, zero there.
        {"shared memory beyond the screen", QRect(608, 100, 48, 32), GrabMethod::SharedMemory},
        {"GetImage", QRect(0, 0, 48, 32), GrabMethod::GetImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int x = c.area.left(), y = c.area.top();
        // Two columns of 16-pixel blocks, two rows.
        painter.PaintBlocks(x, y, 2, {0x102030, 0xFF0000, 0x00FF80, 0x0000FF});
        std::shared_ptr<const uint8_t> first, second;
        const uint8_t* firstMemory = nullptr;
        {
            ScreenGrabber grabber(c.area, c.method, server.Display.constData());
            ASSERT_TRUE(grabber.ready()) << grabber.trail().toStdString();
            first = grabber.grabShared();
            ASSERT_TRUE(first);
            firstMemory = first.get();
            painter.PaintBlocks(x, y, 2, {0x405060, 0x00FF00, 0x8000FF, 0xFFFFFF});
            second = grabber.grabShared();
            ASSERT_TRUE(second);
            EXPECT_NE(second.get(), first.get());
            // The held picture is the screen before the change; the new one after it.
            const struct {
                int x, y;
                uint32_t before, after;
            } pixels[] = {{0, 0, 0x102030, 0x405060},  {15, 15, 0x102030, 0x405060},
                          {16, 0, 0xFF0000, 0x00FF00}, {31, 15, 0xFF0000, 0x00FF00},
                          {0, 16, 0x00FF80, 0x8000FF}, {16, 31, 0x0000FF, 0xFFFFFF}};
            for (const auto& p : pixels) {
                EXPECT_EQ(ColourAt(first, 48, p.x, p.y), p.before) << p.x << "," << p.y;
                EXPECT_EQ(ColourAt(second, 48, p.x, p.y), p.after) << p.x << "," << p.y;
            }
            if (c.area.right() >= 640) {
                EXPECT_EQ(ColourAt(second, 48, 40, 20), 0u);
            }
            // Once let go, the first picture's memory takes the next grab.
            first.reset();
            const std::shared_ptr<const uint8_t> third = grabber.grabShared();
            ASSERT_TRUE(third);
            EXPECT_EQ(third.get(), firstMemory);
            EXPECT_EQ(ColourAt(third, 48, 16, 31), 0xFFFFFFu);
        }
        // A picture outlives its grabber: the live recorder holds the last one after the
        // screen worker ended.
        EXPECT_EQ(ColourAt(second, 48, 0, 16), 0x8000FFu);
    }
}

TEST(ScreenGrabber, MemoryReadiedAheadTakesTheLaterGrabsAndTheChangeWaitsForThem) {
    // A grab into memory the server never wrote took 40-75 ms for a 1080p screen against under
    // 1 ms into memory used before, and each of a take's first pictures made its own: the
    // memory readied before the take is what its grabs take, and the readying takes no change.
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    const QRect area(0, 0, 48, 32);
    ScreenGrabber grabber(area, GrabMethod::SharedMemory, server.Display.constData());
    ASSERT_TRUE(grabber.ready()) << grabber.trail().toStdString();
    // The first picture, held to the end: its memory takes no later grab.
    const std::shared_ptr<const uint8_t> first = grabber.grabShared();
    ASSERT_TRUE(first);
    painter.PaintBlocks(0, 0, 1, {0xFF0000});
    ASSERT_TRUE(grabber.waitForChange(500));
    const int before = SegmentsOfThisProcess();
    ASSERT_GT(before, 0) << "the grabber's segment is not in the process's map";
    constexpr int Readied = 3;
    for (int n = 0; n < Readied; ++n)
        ASSERT_TRUE(grabber.lendAhead());
    EXPECT_EQ(SegmentsOfThisProcess(), before + Readied);
    // The change before the readying is still there to take; one after it is in the pictures.
    EXPECT_TRUE(grabber.waitForChange(17));
    painter.PaintBlocks(0, 0, 1, {0x00FF00});
    std::vector<std::shared_ptr<const uint8_t>> held;
    for (int n = 0; n < Readied; ++n) {
        held.push_back(grabber.grabShared());
        ASSERT_TRUE(held.back());
        EXPECT_EQ(ColourAt(held.back(), 48, 8, 8), 0x00FF00u);
    }
    EXPECT_EQ(SegmentsOfThisProcess(), before + Readied);
    // With every readied one held, the next grab makes its memory.
    held.push_back(grabber.grabShared());
    ASSERT_TRUE(held.back());
    EXPECT_EQ(SegmentsOfThisProcess(), before + Readied + 1);
}

TEST(ScreenGrabber, ChangesAreReportedOnlyInsideTheArea) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    ScreenGrabber grabber(QRect(100, 100, 32, 32), GrabMethod::SharedMemory,
                          server.Display.constData());
    ASSERT_TRUE(grabber.ready());
    std::vector<uint8_t> picture(std::size_t(grabber.stride()) * 32);
    EXPECT_TRUE(grabber.waitForChange(17)); // the first picture
    ASSERT_TRUE(grabber.grab(picture.data()));
    EXPECT_FALSE(grabber.waitForChange(17));
    painter.PaintBlocks(0, 0, 1, {0xFF0000});
    EXPECT_FALSE(grabber.waitForChange(50));
    painter.PaintBlocks(120, 120, 1, {0x00FF00});
    EXPECT_TRUE(grabber.waitForChange(500));
    ASSERT_TRUE(grabber.grab(picture.data()));
    EXPECT_EQ(PixelAt(picture, 32, 20, 20), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(picture, 32, 19, 19), 0xFF000000u);
}

TEST(ScreenGrabber, AChangeIsReportedUntilAGrabTakesIt) {
    // The screen worker takes no picture of a change while recording is off, and a line drawn
    // then stayed out of the recording while the screen stood still afterwards: a change no
    // grab took is reported at every wait until one, copied or lent, takes it.
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    const struct {
        const char* name;
        uint32_t colour;
        std::function<int64_t(ScreenGrabber&)> grabCentre; // -1 when the grab failed
    } grabs[] = {
        {"copied", 0x00FF00,
         [](ScreenGrabber& grabber) {
             std::vector<uint8_t> picture(std::size_t(grabber.stride()) * 32);
             return grabber.grab(picture.data()) ? int64_t(PixelAt(picture, 32, 20, 20) & 0xFFFFFF)
                                                 : -1;
         }},
        {"lent", 0x0000FF,
         [](ScreenGrabber& grabber) {
             const std::shared_ptr<const uint8_t> picture = grabber.grabShared();
             return picture ? int64_t(ColourAt(picture, 32, 20, 20)) : -1;
         }},
    };
    ScreenGrabber grabber(QRect(100, 100, 32, 32), GrabMethod::SharedMemory,
                          server.Display.constData());
    ASSERT_TRUE(grabber.ready());
    EXPECT_TRUE(grabber.waitForChange(17)); // the first picture, not taken yet
    EXPECT_TRUE(grabber.waitForChange(17));
    for (const auto& g : grabs) {
        SCOPED_TRACE(g.name);
        ASSERT_GE(g.grabCentre(grabber), 0);
        EXPECT_FALSE(grabber.waitForChange(17));
        painter.PaintBlocks(120, 120, 1, {g.colour});
        ASSERT_TRUE(grabber.waitForChange(500));
        // No picture was taken: the screen is still, yet the change is still there to take.
        EXPECT_TRUE(grabber.waitForChange(17));
        EXPECT_EQ(g.grabCentre(grabber), int64_t(g.colour));
        EXPECT_FALSE(grabber.waitForChange(17));
    }
}

TEST(ScreenGrabber, WithoutSharedMemoryTheTrailNamesItAndGetImageWorks) {
    OwnXServer server({"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.Ok());
    ScreenGrabber shm(QRect(0, 0, 16, 16), GrabMethod::SharedMemory, server.Display.constData());
    EXPECT_FALSE(shm.ready());
    EXPECT_TRUE(shm.trail().contains("shm=missing")) << shm.trail().toStdString();
    XPainter(server.Display).PaintBlocks(0, 0, 1, {0x123456});
    ScreenGrabber plain(QRect(0, 0, 16, 16), GrabMethod::GetImage, server.Display.constData());
    ASSERT_TRUE(plain.ready());
    std::vector<uint8_t> picture(16 * 16 * 4);
    ASSERT_TRUE(plain.grab(picture.data()));
    EXPECT_EQ(PixelAt(picture, 16, 8, 8), 0xFF123456u);
}

TEST(ScreenGrabber, MonitorsAndReport) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const std::vector<Monitor> list = monitors(server.Display.constData());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].geometry, QRect(0, 0, 640, 480));
    const QStringList report = displayReport(server.Display.constData());
    EXPECT_TRUE(report.join('\n').contains("MIT-SHM=1, DAMAGE=1"))
        << report.join('\n').toStdString();
}

TEST(PointerWatcher, ButtonFlags) {
    const struct {
        int button;
        uint32_t down, up;
    } cases[] = {{1, 1, 2}, {3, 4, 8}, {2, 16, 32}, {8, 64, 128}, {9, 256, 512},
                 {4, 0, 0}, {5, 0, 0}, {6, 0, 0},   {7, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(buttonFlag(c.button, true), c.down) << c.button;
        EXPECT_EQ(buttonFlag(c.button, false), c.up) << c.button;
    }
}

} // namespace
