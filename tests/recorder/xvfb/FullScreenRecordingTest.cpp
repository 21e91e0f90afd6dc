// A full-screen recording on a display of the test's own: the tool bar leaves the screen before
// the first picture, comes back while paused and goes again when the recording resumes, so that
// the recording shows the screen alone. With a window manager the application is minimised;
// without one (or with one that does not minimise) the tool bar is taken off the screen within
// about a second, and REC and Resume start the recording as quickly.

#include "tests/support/ManagedXServer.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/RecordedPattern.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const std::string Gone = "minimised 1\nrestored 1\nminimised 1\nrecorded 1\n";

// What the probe saw of the tool bar, without the times, and how long REC and Resume took.
struct ProbeReport {
    std::string seen;
    QList<int> tookMs;
    std::string errors;
};

ProbeReport recordFullScreen(const QProcessEnvironment& environment, const QString& folder) {
    const QTemporaryDir home;
    QProcess probe;
    probe.setProcessEnvironment(OwnProgramEnvironment(home.path(), environment));
    probe.start(FULL_SCREEN_RECORD_PROBE, {folder});
    if (!probe.waitForFinished(60000))
        probe.kill();
    ProbeReport report;
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QStringList words = line.split(' ');
        if (words.size() == 3)
            report.tookMs << words.takeLast().toInt();
        report.seen += words.join(' ').toStdString() + '\n';
    }
    report.errors = probe.readAllStandardError().toStdString();
    return report;
}

QString screenTrack(const QTemporaryDir& folder) {
    return QDir(folder.path()).filePath("screen.mp4");
}

TEST(FullScreenRecording, TheToolBarStepsAsideAndNothingOfTheRecorderIsRecorded) {
    ManagedXServer desktop;
    if (!desktop.Missing.isEmpty())
        GTEST_SKIP() << desktop.Missing.toStdString()
                     << " is not installed (scripts/packages.txt installs it)";
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 640, 480), desktop.Display());
    QTemporaryDir folder;
    const ProbeReport report = recordFullScreen(desktop.Environment(), folder.path());
    EXPECT_EQ(report.seen, Gone) << report.errors;
    ExpectOnlyThePattern(screenTrack(folder), QPoint(0, 0));
}

TEST(FullScreenRecording, WithoutAWindowManagerTheToolBarLeavesTheScreenWithinASecond) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    PatternWindow pattern(QRect(0, 0, 640, 480), server.Display.constData());
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(server.Display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const ProbeReport report = recordFullScreen(environment, folder.path());
    EXPECT_EQ(report.seen, Gone) << report.errors;
    ASSERT_EQ(report.tookMs.size(), 2) << report.errors;
    EXPECT_LE(report.tookMs[0], 2000) << "REC";
    EXPECT_LE(report.tookMs[1], 2000) << "Resume";
    ExpectEveryPictureThePattern(screenTrack(folder), QPoint(0, 0));
}

} // namespace
