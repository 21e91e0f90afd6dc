// A full-screen recording on a display of the test's own with a window manager: the application
// is minimised before the first picture, comes back while paused and goes again when the
// recording resumes, so that the recording's first and last pictures show the screen alone.

#include "tests/support/ManagedXServer.h"
#include "tests/support/RecordedPattern.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FullScreenRecording, TheToolBarStepsAsideAndNothingOfTheRecorderIsRecorded) {
    ManagedXServer desktop;
    if (!desktop.Missing.isEmpty())
        GTEST_SKIP() << desktop.Missing.toStdString()
                     << " is not installed (scripts/packages.txt installs it)";
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 640, 480), desktop.Display());
    QTemporaryDir folder;
    QProcess probe;
    probe.setProcessEnvironment(desktop.Environment());
    probe.start(FULL_SCREEN_RECORD_PROBE, {folder.path()});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    EXPECT_EQ(out, "minimised 1\nrestored 1\nminimised 1\nrecorded 1\n")
        << probe.readAllStandardError().toStdString();
    ExpectOnlyThePattern(QDir(folder.path()).filePath("screen.mp4"), QPoint(0, 0));
}

} // namespace
