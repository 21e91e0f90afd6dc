// The screen colour picker on a display of two monitors: only the primary one is captured and
// covered. The test's own X server has a wide monitor on the left painted red and a smaller
// primary monitor on the right painted blue with an orange-blue patch; the picker runs in a
// second process on that server.
#include "platform/capture/Screen.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/XScreenLayout.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QRect Left(0, 0, 800, 480);
const QRect Primary(800, 0, 480, 360);
const QRect Patch(900, 100, 40, 40); // inside the primary monitor
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb PatchColour = qRgb(0x20, 0x80, 0xE0);

TEST(ColorPickerMonitors, OnlyThePrimaryMonitorIsCapturedAndPicked) {
    OwnXServer server({}, "1280x480x24");
    ASSERT_TRUE(server.Ok());
    XScreenLayout layout(server.Display);
    ASSERT_TRUE(layout.Ok());
    ASSERT_TRUE(layout.SetMonitor("LEFT", Left, false));
    ASSERT_TRUE(layout.SetMonitor("RIGHT", Primary, true));
    layout.Paint(Left, Red);
    layout.Paint(QRect(800, 0, 480, 480), Blue);
    layout.Paint(Patch, PatchColour);

    const auto monitors = platform::capture::monitors(server.Display.constData());
    int primaries = 0;
    for (const auto& monitor : monitors)
        if (monitor.primary) {
            ++primaries;
            EXPECT_EQ(monitor.geometry, Primary) << monitor.name.toStdString();
        }
    ASSERT_EQ(primaries, 1) << "the layout's primary monitor";

    QTemporaryDir dir;
    const QString shotFile = dir.filePath("shot.png");
    QProcess probe;
    QProcessEnvironment env = OwnProgramEnvironment(dir.filePath("program"));
    env.insert("DISPLAY", QString::fromLatin1(server.Display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    probe.setProcessEnvironment(env);
    // The patch, a plain part of the primary monitor, and its bottom-right pixel.
    probe.start(COLOR_PICKER_PROBE, {shotFile, "110,110", "5,5", "479,359"});
    ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe hangs";
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    ASSERT_EQ(probe.exitCode(), 0)
        << out.toStdString() << probe.readAllStandardError().toStdString();

    EXPECT_TRUE(out.contains("geometry 800 0 480 360\n")) << out.toStdString();
    struct Click {
        const char* point;
        int value; // 0x00BBGGRR
    };
    for (const Click& click :
         {Click{"110,110", 0xE08020}, Click{"5,5", 0xFF0000}, Click{"479,359", 0xFF0000}})
        EXPECT_TRUE(out.contains(QString("tag %1 %2\n").arg(click.point).arg(click.value)))
            << click.point << "\n"
            << out.toStdString();

    const QImage shot(shotFile);
    ASSERT_EQ(shot.size(), Primary.size());
    EXPECT_EQ(shot.pixel(0, 0), Blue);
    EXPECT_EQ(shot.pixel(Patch.center() - Primary.topLeft()), PatchColour);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixel(x, y) == Red;
    EXPECT_EQ(red, 0) << "the left monitor shows through";
}

} // namespace
