// Screenshots of the screen on an X server of the test's own: the area exactly as painted, and
// the pointer's shape with its hot spot, not its corner, at the pointer's position.
#include "platform/capture/Pointer.h"
#include "platform/imaging/ImageFile.h"
#include "recorder/URScreenCapture.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/XPainter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const std::vector<uint32_t> Blocks = {0x102030, 0xFF0000, 0x00FF80, 0x808080,
                                      0x0000FF, 0xFFFFFF, 0x405060, 0xC0C000};

QRgb BlockColour(int x, int y) {
    return 0xFF000000u | Blocks[size_t(y / XPainter::Block * 4 + x / XPainter::Block)];
}

QImage Shoot(OwnXServer& server, const QRect& area, bool cursor) {
    QTemporaryDir dir;
    TSettingsRecord s{};
    SetDefaultSettings(s);
    s.ScreenshotSound = 0;
    s.ScreenshotFormat = 1; // PNG: lossless
    s.ScreenshotCursor = cursor ? 1 : 0;
    AddImagesFolder(s, dir.path());
    TRScreenCapture shot(s);
    shot.Display = server.Display;
    shot.SetParams(area, false);
    shot.Capture("Shot");
    return platform::imaging::readImage(shot.FileName);
}

TEST(ScreenshotGrab, TheAreaWithThePointerAtItsHotSpotOrWithout) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    painter.PaintBlocks(200, 100, 4, Blocks);
    const QRect area(200, 100, 64, 32);
    const QPoint at(230, 116);
    xcb_warp_pointer(painter.Conn, XCB_NONE, painter.Screen->root, 0, 0, 0, 0, int16_t(at.x()),
                     int16_t(at.y()));
    painter.Sync();

    const QImage without = Shoot(server, area, false);
    ASSERT_EQ(without.size(), area.size());
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ASSERT_EQ(without.pixel(x, y), BlockColour(x, y)) << x << "," << y;

    platform::capture::PointerWatcher watcher(server.Display.constData());
    platform::capture::PointerImage shape;
    ASSERT_TRUE(watcher.image(shape));
    ASSERT_FALSE(shape.transparent());
    const QImage with = Shoot(server, area, true);
    ASSERT_EQ(with.size(), area.size());
    // Every opaque pixel of the shape lies with the hot spot on the pointer's position.
    const QPoint corner = at - area.topLeft() - shape.hotSpot;
    int opaque = 0;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            const uint8_t* p = &shape.bgra[(size_t(y) * shape.width + x) * 4];
            const QPoint on = corner + QPoint(x, y);
            if (p[3] != 255 || !with.rect().contains(on))
                continue;
            ++opaque;
            ASSERT_EQ(with.pixel(on), qRgb(p[2], p[1], p[0])) << x << "," << y;
        }
    EXPECT_GT(opaque, 0);
    // Away from the shape the picture is as painted.
    EXPECT_EQ(with.pixel(2, 2), BlockColour(2, 2));
    EXPECT_EQ(with.pixel(62, 30), BlockColour(62, 30));
}

} // namespace
