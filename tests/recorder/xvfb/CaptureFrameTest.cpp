// The capture-area frame and the dimming overlay on a real X server: the frame's shape as the
// server holds it, where its points grab it, the zoom to full screen, its first placement, its
// place when a window manager took it in late, fitting it to another application's window and
// that window to it, and clicks through the dimmed area (with a compositing manager running).
// Each process has an X server of its own, where no other test's window comes under the pointer.

#include "core/URSettings.h"
#include "platform/capture/Windows.h"
#include "recorder/URDrawer.h"
#include "recorder/ui/URRecordEffect.h"
#include "recorder/ui/URRecordWindow.h"
#include "tests/support/ForeignWindow.h"
#include "tests/support/HalfwayManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// Presses the left button at the first point, moves through the others and releases it.
void dragThrough(std::initializer_list<QPoint> points) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto moveTo = [&](QPoint p) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x()),
                            int16_t(p.y()), 0);
    };
    moveTo(*points.begin());
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (QPoint p : points)
        moveTo(p);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

void clickAt(QPoint p) {
    dragThrough({p});
}

class CaptureFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
    }
    void TearDown() override { SettingsRecord = saved; }
    TSettingsRecord saved{};
};

TEST_F(CaptureFrameTest, ThePointsOfA102PixelFrame) {
    const QSize size(102, 102);
    const struct {
        QPoint p;
        TRFrameHit hit;
    } cases[] = {{{3, 3}, TRFrameHit::TopLeft},
                 {{20, 0}, TRFrameHit::Top},
                 {{47, 4}, TRFrameHit::Top},
                 {{55, 8}, TRFrameHit::Top},
                 {{100, 2}, TRFrameHit::TopRight},
                 {{98, 50}, TRFrameHit::Right},
                 {{101, 101}, TRFrameHit::BottomRight},
                 {{50, 97}, TRFrameHit::Bottom},
                 {{4, 99}, TRFrameHit::BottomLeft},
                 {{6, 47}, TRFrameHit::Left},
                 {{2, 30}, TRFrameHit::Left},
                 {{101, 30}, TRFrameHit::Right},
                 {{30, 100}, TRFrameHit::Bottom},
                 {{30, 30}, TRFrameHit::Client}};
    for (const auto& c : cases)
        EXPECT_EQ(TrecordWindow::HitTest(size, c.p), c.hit) << c.p.x() << "," << c.p.y();
    // A point inside the hole, such as (20, 1), is outside the shape and never reaches it.
    const QRegion shape = TrecordWindow::FrameRegion(size, QRect(), false);
    EXPECT_FALSE(shape.contains(QPoint(20, 1)) && shape.contains(QPoint(20, 2)));
    EXPECT_FALSE(shape.contains(QPoint(50, 50)));
}

TEST_F(CaptureFrameTest, TheServerHoldsTheFramesShape) {
    TrecordWindow frame;
    frame.SetCaptureBoundsRect(QRect(100, 80, 400, 300));
    frame.ShowFrame(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(50);
    const QRegion shape = platform::capture::windowShape(uint32_t(frame.winId()));
    const QSize size(402, 302);
    EXPECT_EQ(shape, TrecordWindow::FrameRegion(size, frame.Panel()->geometry(), false));
    for (QPoint in : {QPoint(0, 150), QPoint(401, 150), QPoint(200, 301), QPoint(397, 150),
                      QPoint(197, 4), QPoint(20, 20)})
        EXPECT_TRUE(shape.contains(in)) << in.x() << "," << in.y();
    for (QPoint out : {QPoint(200, 150), QPoint(20, 100), QPoint(300, 1)})
        EXPECT_FALSE(shape.contains(out)) << out.x() << "," << out.y();
    // Recording: no panel, no handles, only the border.
    frame.StartRecording();
    QTest::qWait(50);
    EXPECT_EQ(platform::capture::windowShape(uint32_t(frame.winId())),
              TrecordWindow::FrameRegion(size, QRect(), false));
    EXPECT_EQ(frame.GetCaptureRect(), QRect(100, 80, 400, 300));
}

// A screenshot taken while drawing keeps what is drawn on the screen and leaves the frame, its
// points and its panel out of it.
TEST_F(CaptureFrameTest, TheScreenshotShapeHoldsOnlyTheDrawing) {
    TrecordWindow frame;
    TRDrawer drawer(SettingsRecord);
    frame.drawer = &drawer;
    frame.SetCaptureBoundsRect(QRect(100, 80, 400, 300));
    frame.ShowFrame(true);
    frame.SetDrawMode(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    SettingsRecord.DrawTool = dtLine;
    frame.UpdateDrawerTool(0);
    drawer.MouseDown(true, 50, 150);
    drawer.MouseMove(350, 150);
    drawer.MouseUp();
    const QPoint onTheLine(200, 150), onTheBorder(0, 40),
        inThePanel = frame.Panel()->geometry().center();
    frame.screenshotmode = true;
    frame.ForceRepaint();
    QGuiApplication::sync();
    const QRegion shot = platform::capture::windowShape(uint32_t(frame.winId()));
    EXPECT_TRUE(shot.contains(onTheLine));
    EXPECT_FALSE(shot.contains(onTheBorder));
    EXPECT_FALSE(shot.contains(inThePanel));
    frame.screenshotmode = false;
    frame.ForceRepaint();
    QGuiApplication::sync();
    const QRegion drawing = platform::capture::windowShape(uint32_t(frame.winId()));
    for (QPoint in : {onTheLine, onTheBorder, inThePanel})
        EXPECT_TRUE(drawing.contains(in)) << in.x() << "," << in.y();
    frame.SetDrawMode(false);
    SettingsRecord.DrawTool = dtNone;
}

TEST_F(CaptureFrameTest, ZoomStepsToFullScreen) {
    const QRect from(QPoint(532, -1), QPoint(1387, 480)); // bounds (532, -1, 1388, 481)
    const QRect to(0, 0, 1920, 1080);
    const QRect first = TrecordWindow::ZoomStep(from, to, 1);
    EXPECT_EQ(first.left() - from.left(), -53);
    EXPECT_EQ(first.top() - from.top(), 0);
    EXPECT_EQ(first.left() + first.width() - 1388, 53);
    EXPECT_EQ(first.top() + first.height() - 481, 59);
    EXPECT_EQ(TrecordWindow::ZoomStep(from, to, 2).left(), 426);
    EXPECT_EQ(TrecordWindow::ZoomStep(from, to, 9).left(), 55);
    EXPECT_EQ(TrecordWindow::ZoomStep(from, to, 9).top(), -1);

    // The animation lands exactly on the monitor on its tenth tick; a busy machine may take
    // far longer than the animation's own time to deliver the ticks.
    TrecordWindow frame;
    frame.SetCaptureBoundsRect(QRect(50, 50, 300, 200));
    frame.ShowFrame(true);
    frame.SetFullScreen(0, true);
    EXPECT_TRUE(frame.ZoomTimer().isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.ZoomTimer().isActive(); }, 20000));
    EXPECT_EQ(frame.geometry(), frame.GetFullScreenRect(0));

    // While the user draws there is no zoom: the frame covers the monitor at once.
    TRDrawer drawer(SettingsRecord);
    TrecordWindow drawing;
    drawing.drawer = &drawer;
    drawing.SetCaptureBoundsRect(QRect(50, 50, 300, 200));
    drawing.ShowFrame(true);
    drawing.SetDrawMode(true);
    drawing.SetFullScreen(0, true);
    EXPECT_FALSE(drawing.ZoomTimer().isActive());
    EXPECT_EQ(drawing.geometry(), drawing.GetFullScreenRect(0));
    drawing.SetDrawMode(false);
}

TEST_F(CaptureFrameTest, TheAreaIsWhereTheFrameShowsAfterAManagerTookItInLate) {
    constexpr int WaitMs = 20000; // a loaded machine may take its time
    // Shown again elsewhere, the frame's move reaches the server before the window manager takes
    // it in; the program asks where it is only once the manager holds it in its frame at the
    // screen's origin, before putting that frame at the frame's place.
    HalfwayManager manager;
    ASSERT_TRUE(manager.Ok()) << "another window manager runs on the test's X server";
    xcb_connection_t* own =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    TrecordWindow frame;
    const auto window = uint32_t(frame.winId());
    const auto taken = [&] { return manager.ParentOf(window) != manager.Root(); };
    frame.SetCaptureBoundsRect(QRect(100, 80, 400, 300));
    frame.ShowFrame(true);
    xcb_flush(own);
    ASSERT_TRUE(manager.Serve(taken));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, WaitMs));
    frame.ShowFrame(false);
    xcb_flush(own);
    ASSERT_TRUE(manager.Serve([&] { return !taken(); }));

    const QRect area(140, 110, 400, 300);
    frame.SetCaptureBoundsRect(area);
    frame.ShowFrame(true);
    xcb_flush(own);
    ASSERT_TRUE(manager.Serve(taken, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.geometry().topLeft() == QPoint(0, 0); }, WaitMs))
        << "the program never asked where the frame is while the manager held it";
    manager.Place();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, WaitMs));
    EXPECT_EQ(platform::capture::windowRect(window), frame.geometry());
    const QRect recorded = frame.GetCaptureRect();
    EXPECT_EQ(recorded, area) << "the area recorded starts at " << recorded.x() << ", "
                              << recorded.y();
}

TEST_F(CaptureFrameTest, FirstPlacementOnASecondMonitor) {
    TrecordWindow frame;
    frame.SetInitialBoundsRect(QRect(1920, 0, 1920, 1080));
    EXPECT_EQ(frame.GetCaptureRect(), QRect(QPoint(2453, 0), QPoint(3306, 479)));
    EXPECT_EQ(frame.captureRect, frame.geometry());
}

TEST_F(CaptureFrameTest, AnAreaNarrowerThanThePanelWidensToHoldIt) {
    // The window is never narrower than the size panel's right edge (10 + 330) and a 16-px
    // margin, nor lower than the panel's bottom (10 + 41) and the margin: 356 x 67 with the
    // border, a capture area of at least 354 x 65.
    TrecordWindow frame;
    frame.SetCaptureBoundsRect(QRect(40, 30, 320, 40));
    EXPECT_EQ(frame.GetCaptureRect(), QRect(40, 30, 354, 65));
    frame.SetCaptureBoundsRect(QRect(40, 30, 354, 240));
    EXPECT_EQ(frame.GetCaptureRect(), QRect(40, 30, 354, 240));
}

TEST_F(CaptureFrameTest, FitsToAnotherWindowAndResizesIt) {
    ForeignWindow target(QRect(1200, 600, 500, 320), "Tavrin fit target");
    TrecordWindow frame;
    frame.SetCaptureBoundsRect(QRect(10, 10, 400, 300));
    const QStringList titles = frame.ListAppWindows();
    const int index = titles.indexOf("Tavrin fit target");
    ASSERT_GE(index, 0) << titles.join(", ").toStdString();
    frame.FitToApp(index);
    EXPECT_EQ(frame.GetCaptureRect(), QRect(1200, 600, 500, 320));
    frame.SetCaptureBoundsRect(QRect(1240, 660, 400, 200));
    frame.FitAppTo(index);
    static_cast<void>(
        QTest::qWaitFor([&] { return target.geometry() == QRect(1240, 660, 400, 200); }, 1000));
    EXPECT_EQ(target.geometry(), QRect(1240, 660, 400, 200));
    EXPECT_EQ(frame.ListAppWindows().indexOf(frame.windowTitle()), -1);
}

TEST_F(CaptureFrameTest, ClicksOnTheDimmedAreaReachTheWindowBelow) {
    const QString manager = QStandardPaths::findExecutable("xcompmgr");
    if (manager.isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/packages.txt installs it)";
    ForeignWindow below(QRect(1200, 600, 600, 400), "Tavrin window below");
    TrecordEffect overlay;
    TrecordWindow frame;
    frame.SetCaptureBoundsRect(QRect(1500, 800, 200, 150));
    // Without a compositing manager the overlay would be opaque black: it stays hidden.
    if (!platform::capture::compositingManagerRunning()) {
        frame.ShowFrame(true);
        QTest::qWait(50);
        EXPECT_FALSE(overlay.isVisible());
        frame.ShowFrame(false);
    }
    QProcess compositor;
    compositor.start(manager, {});
    ASSERT_TRUE(compositor.waitForStarted());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return platform::capture::compositingManagerRunning(); }, 3000));
    frame.ShowFrame(true);
    ASSERT_TRUE(TrecordEffect::CanShow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.isVisible(); }, 1000));
    static_cast<void>(QTest::qWaitFor(
        [&] { return overlay.windowOpacity() == TrecordEffect::ShownOpacity; }, 2000));
    EXPECT_EQ(overlay.windowOpacity(), TrecordEffect::ShownOpacity);
    EXPECT_FALSE(overlay.mask().contains(QPoint(1550, 850))); // the frame's hole
    EXPECT_TRUE(overlay.mask().contains(QPoint(1250, 650)));
    clickAt(QPoint(1250, 650));
    EXPECT_TRUE(below.pressed(5000));
    frame.ShowFrame(false);
    compositor.terminate();
    compositor.waitForFinished(3000);
}

TEST_F(CaptureFrameTest, DrawingTakesDragsAndNoDrawingLetsClicksThrough) {
    const QString manager = QStandardPaths::findExecutable("xcompmgr");
    if (manager.isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed (scripts/packages.txt installs it)";
    QProcess compositor;
    compositor.start(manager, {});
    ASSERT_TRUE(compositor.waitForStarted());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return platform::capture::compositingManagerRunning(); }, 3000));
    ForeignWindow below(QRect(200, 600, 700, 400), "Tavrin window below");
    TrecordWindow frame;
    TRDrawer drawer(SettingsRecord);
    frame.drawer = &drawer;
    frame.SetCaptureBoundsRect(QRect(300, 650, 500, 300)); // the window starts at (299, 649)
    frame.ShowFrame(true);
    frame.SetDrawMode(true);
    QTest::qWait(100);
    const struct {
        TRDrawTool tool;
        QPoint from, to;
    } drags[] = {{dtLine, {400, 700}, {600, 720}}, {dtRectangle, {350, 800}, {500, 900}}};
    int drawn = 0;
    for (const auto& d : drags) {
        SettingsRecord.DrawTool = d.tool;
        frame.UpdateDrawerTool(0);
        dragThrough({d.from, (d.from + d.to) / 2, d.to});
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawer.NrOfObjects() > drawn; }, 5000))
            << int(d.tool);
        ASSERT_EQ(drawer.NrOfObjects(), drawn + 1) << int(d.tool);
        const TRDrawObject& o = drawer.Objects().back();
        EXPECT_EQ(o.Tool, d.tool);
        EXPECT_EQ(o.Points[0], d.from - QPoint(299, 649));
        EXPECT_EQ(o.Points[1], d.to - QPoint(299, 649));
        ++drawn;
    }
    SettingsRecord.DrawTool = dtNone;
    frame.UpdateDrawerTool(0);
    clickAt(QPoint(700, 900));
    EXPECT_TRUE(below.pressed(5000));
    EXPECT_EQ(drawer.NrOfObjects(), drawn);
    frame.SetDrawMode(false);
    frame.ShowFrame(false);
    compositor.terminate();
    compositor.waitForFinished(3000);
}

} // namespace
