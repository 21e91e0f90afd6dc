// Recordings on a desktop of the test's own (800 × 600, openbox, with and without a compositing
// manager) over a known pattern: a line dragged while drawing is on is on the screen and in the
// recording along its path (and a click on it, its release held back by the window manager,
// draws nothing to where the pointer went next), and no picture of any recording holds a pixel
// of the recorder's windows (the tool bar, the drawing tool bar, the frame), whether it docks
// inside the area and pauses, records again and again while every core is busy, or starts
// while the window manager lags behind. And where the tool bar first opens on a fresh settings
// record (1920 × 1080): below the frame's first area, and wholly on the screen also when the
// record kept it half below the screen's bottom edge.

#include "media/UVideoReader.h"
#include "tests/support/BusyLoops.h"
#include "tests/support/ManagedXServer.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/RecordedPattern.h"

#include <QDir>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

const QString Screen = "800x600x24";
// What the probe draws: a 10-px line in green from (100, 200) to (400, 200).
constexpr QPoint StrokeFrom(100, 200), StrokeTo(400, 200);
constexpr uint32_t Green = 0x00FF00;
// The line's pixels and its smoothed edges, left out of the pattern check.
const QRect StrokeBand(StrokeFrom.x() - 10, StrokeFrom.y() - 10, StrokeTo.x() - StrokeFrom.x() + 21,
                       21);
constexpr QPoint AreaOrigin(40, 40);

struct ProbeRun {
    QString out, err;
};

ProbeRun runProbe(const QProcessEnvironment& environment, const QStringList& args,
                  int limitMs = 300000) {
    const QTemporaryDir home;
    QProcess probe;
    probe.setProcessEnvironment(OwnProgramEnvironment(home.path(), environment));
    probe.start(DRAW_RECORD_PROBE, args);
    const bool ended = probe.waitForFinished(limitMs);
    if (!ended)
        probe.kill();
    return {QString::fromLocal8Bit(probe.readAllStandardOutput()),
            QString::fromLocal8Bit(probe.readAllStandardError())};
}

ProbeRun runProbe(const ManagedXServer& desktop, const QStringList& args, int limitMs = 300000) {
    return runProbe(desktop.Environment(), args, limitMs);
}

#define SKIP_WITHOUT(desktop)                                                                      \
    if (!(desktop).Missing.isEmpty())                                                              \
    GTEST_SKIP() << (desktop).Missing.toStdString()                                                \
                 << " is not installed (scripts/packages.txt installs it)"

// The screen track of the n-th recording (from 1) of a probe run into `folder`.
QString recordingIn(const QTemporaryDir& folder, int n) {
    return QDir(folder.path()).filePath(QString("%1/screen.mp4").arg(n));
}

TEST(DrawingRecording, TheLineIsRecordedAndNothingOfTheRecorder) {
    // An area, then the whole screen (where the drawing tool bar stands inside the picture), in
    // one start of the program on each desktop.
    const struct {
        const char* name;
        QPoint origin; // the screen point of the recording's top-left pixel
    } recordings[] = {{"draw-area", AreaOrigin}, {"draw-full", {0, 0}}};
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "alone");
        ManagedXServer desktop(false, Screen);
        SKIP_WITHOUT(desktop);
        ASSERT_TRUE(desktop.Ok());
        // The pattern is the desktop's wallpaper, which the compositing manager cannot stack
        // above a window it lost track of; it paints it from its start.
        PatternWallpaper wallpaper(desktop.Display());
        if (compositing)
            desktop.StartCompositing();
        SKIP_WITHOUT(desktop);
        ASSERT_TRUE(desktop.Ok());
        ASSERT_TRUE(wallpaper.Shown()) << "the desktop never showed its wallpaper";
        QTemporaryDir folder;
        const ProbeRun run =
            runProbe(desktop, {folder.path(), recordings[0].name, recordings[1].name});
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << run.out.toStdString() << run.err.toStdString();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(recordings[i].name);
            const QPoint origin = recordings[i].origin;
            EXPECT_EQ(lines[2 * i + 1].toStdString(), "recorded 1");
            ASSERT_TRUE(lines[2 * i].startsWith("stroke ")) << lines[2 * i].toStdString();
            const int strokeMs = lines[2 * i].mid(7).toInt();
            ASSERT_GE(strokeMs, 0)
                << "the drag drew nothing on the screen" << run.err.toStdString();
            const QString file = recordingIn(folder, i + 1);
            ExpectEveryPictureThePattern(file, origin, StrokeBand);
            // The probe stops a second after the line showed: the video lasts that long, to
            // within one picture, however late a busy machine let the recorder write it.
            EXPECT_GE(TVideoReaderEx(file).GetDurationMs(), strokeMs + 1000 - 100);
            // The line comes into the recording after it showed on the screen (a busy capture
            // can take its next picture late) and, once in, stays along its whole path.
            bool in = false;
            QStringList seen;
            ForEachPicture(file, [&](int timeMs, const std::vector<uint8_t>& picture, QSize size) {
                QStringList missing;
                for (int x = StrokeFrom.x() + 10; x <= StrokeTo.x() - 10; x += 20) {
                    const QPoint p = QPoint(x, StrokeFrom.y()) - origin;
                    if (!NearColor(&picture[(size_t(p.y()) * size.width() + p.x()) * 4], Green))
                        missing << QString::number(x);
                }
                seen << QString("%1: %2").arg(timeMs).arg(missing.size());
                if (timeMs < strokeMs)
                    return;
                EXPECT_TRUE(!in || missing.isEmpty())
                    << "picture at " << timeMs
                    << " ms lost the line at x = " << missing.join(" ").toStdString();
                in = in || missing.isEmpty();
            });
            EXPECT_TRUE(in) << "no picture after the line showed at " << strokeMs
                            << " ms holds it; the pictures (ms: points of the line missing): "
                            << seen.join(", ").toStdString() << "\n"
                            << run.err.toStdString();
        }
    }
}

TEST(DrawingRecording, FiveRecordingsInARowUnderLoadShowOnlyTheScreen) {
    ManagedXServer desktop(false, Screen);
    SKIP_WITHOUT(desktop);
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 800, 600), desktop.Display());
    QTemporaryDir folder;
    // Some stopped as soon as they began, before a busy machine took their first picture.
    const QStringList modes = {"instant", "short", "instant", "short", "instant"};
    ProbeRun run;
    {
        BusyLoops load(UsableCores());
        run = runProbe(desktop, QStringList{folder.path()} + modes);
    }
    EXPECT_EQ(run.out.toStdString(), QString("recorded 1\n").repeated(modes.size()).toStdString())
        << run.err.toStdString();
    for (int i = 1; i <= modes.size(); ++i)
        ExpectEveryPictureThePattern(recordingIn(folder, i), AreaOrigin);
}

TEST(DrawingRecording, AManagerLateWithTheFramesShapeKeepsTheFrameOutOfTheFirstPicture) {
    // The window manager's frame around the capture frame still shows the handles and the size
    // panel until the manager takes the frame's recording shape, and a compositing manager's
    // picture of the screen until it paints it anew; the probe holds one of them back a second
    // at REC, as a busy machine can.
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "the compositing manager held" : "the window manager held");
        ManagedXServer desktop(false, Screen);
        SKIP_WITHOUT(desktop);
        ASSERT_TRUE(desktop.Ok());
        // The compositing manager paints the wallpaper from its start (as in the line's test);
        // without one, a window of the pattern lies beneath the frame.
        std::optional<PatternWallpaper> wallpaper;
        std::optional<PatternWindow> window;
        if (compositing) {
            wallpaper.emplace(desktop.Display());
            desktop.StartCompositing();
            SKIP_WITHOUT(desktop);
            ASSERT_TRUE(desktop.Ok());
            ASSERT_TRUE(wallpaper->Shown()) << "the desktop never showed its wallpaper";
        } else {
            window.emplace(QRect(0, 0, 800, 600), desktop.Display());
        }
        QTemporaryDir folder;
        const qint64 held = compositing ? desktop.CompositorPid() : desktop.ManagerPid();
        const ProbeRun run = runProbe(desktop, {folder.path(), "held", QString::number(held)});
        ::kill(pid_t(held), SIGCONT); // should the probe have ended while it held the manager
        EXPECT_EQ(run.out.toStdString(), "recorded 1\n") << run.err.toStdString();
        ExpectEveryPictureThePattern(recordingIn(folder, 1), AreaOrigin);
    }
}

TEST(DrawingRecording, ResumeHidesTheToolBarDockedInsideTheArea) {
    ManagedXServer desktop(false, Screen);
    SKIP_WITHOUT(desktop);
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 800, 600), desktop.Display());
    QTemporaryDir folder;
    const ProbeRun run = runProbe(desktop, {folder.path(), "docked"});
    EXPECT_EQ(run.out.toStdString(), "minimised 1\nrestored 1\nminimised 1\nrecorded 1\n")
        << run.err.toStdString();
    ExpectEveryPictureThePattern(recordingIn(folder, 1), QPoint(30, 30));
}

TEST(DrawingRecording, HotKeysStillActAfterClicksOnTheRecordersWindows) {
    // A click the window manager took for the start of a move or resize (its button up before
    // the manager got to it) left the manager holding the keyboard, and every hot key with it:
    // on the tool bar's title during a recording, and on the frame's handles before it. And a
    // click moves nothing, also when the window manager, kept from its work as on a busy
    // machine, hands the release over only after the pointer went elsewhere; a drag moves by
    // just the drag.
    ManagedXServer desktop(false, Screen);
    ASSERT_EQ(desktop.Missing, "") << "scripts/packages.txt installs it";
    ASSERT_TRUE(desktop.Ok());
    QTemporaryDir folder;
    const QString manager = QString::number(desktop.ManagerPid());
    const ProbeRun run =
        runProbe(desktop, {folder.path(), "clicked-keys", manager, "clicked-frame-move", manager,
                           "clicked-frame-size", manager});
    ::kill(pid_t(desktop.ManagerPid()), SIGCONT); // should the probe have ended while it held it
    EXPECT_EQ(run.out.toStdString(), "moved 1\npaused 1\nresumed 1\nstopped 1\nrecorded 1\n"
                                     "dragged 1\nstarted 1\nstopped 1\nrecorded 1\n"
                                     "dragged 1\nstarted 1\nstopped 1\nrecorded 1\n")
        << run.err.toStdString();
}

TEST(DrawingRecording, AClickOnTheDrawingDrawsNothingToWhereThePointerWentNext) {
    // A quick click on a drawn line, while the window manager, kept from its work as on a busy
    // machine, hands the release over only after the pointer went elsewhere, draws no line
    // there; a drag from the same place still draws to its end.
    ManagedXServer desktop(false, Screen);
    ASSERT_EQ(desktop.Missing, "") << "scripts/packages.txt installs it";
    ASSERT_TRUE(desktop.Ok());
    QTemporaryDir folder;
    const ProbeRun run =
        runProbe(desktop, {folder.path(), "draw-clicked", QString::number(desktop.ManagerPid())});
    ::kill(pid_t(desktop.ManagerPid()), SIGCONT); // should the probe have ended while it held it
    EXPECT_EQ(run.out.toStdString(), "dragged 1\naway 0\nrecorded 1\n") << run.err.toStdString();
}

// A line "<what> x y width height" of the probe's output; an empty rectangle without one.
QRect reportedRect(const QString& out, const QString& what) {
    for (const QString& line : out.split('\n')) {
        const QStringList words = line.split(' ');
        if (words.size() == 5 && words[0] == what)
            return QRect(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
    }
    return {};
}

TEST(DrawingRecording, TheToolBarOpensWhollyOnTheScreen) {
    ManagedXServer desktop(false, "1920x1080x24");
    ASSERT_TRUE(desktop.Missing.isEmpty()) << desktop.Missing.toStdString() << " is missing";
    ASSERT_TRUE(desktop.Ok());
    // On an X server without a window manager nothing but the program keeps a window on the
    // screen.
    OwnXServer bare({}, "1920x1080x24");
    ASSERT_TRUE(bare.Ok());
    QProcessEnvironment alone = desktop.Environment();
    alone.insert("DISPLAY", QString::fromLatin1(bare.Display));
    const struct {
        const char* Name;
        QProcessEnvironment Environment;
    } servers[] = {{"openbox", desktop.Environment()}, {"no window manager", alone}};
    const QRect screen(0, 0, 1920, 1080);
    // The frame's first area: 854 x 480 at the top, in the middle.
    const QRect area(533, 0, 854, 480);
    for (const auto& server : servers) {
        SCOPED_TRACE(server.Name);
        QTemporaryDir folder;
        const ProbeRun run = runProbe(server.Environment, {folder.path(), "first", "first-stored"});
        const QStringList runs = run.out.split("recorded 0\n", Qt::SkipEmptyParts);
        ASSERT_EQ(runs.size(), 2) << run.out.toStdString() << run.err.toStdString();
        for (const QString& out : runs) {
            EXPECT_EQ(reportedRect(out, "screen"), screen) << out.toStdString();
            EXPECT_EQ(reportedRect(out, "area"), area) << out.toStdString();
            EXPECT_TRUE(screen.contains(reportedRect(out, "toolbar"))) << out.toStdString();
        }
        // Over the area where the toolkit first puts it: docked 5 px below it.
        EXPECT_EQ(reportedRect(runs[0], "toolbar").topLeft(), QPoint(533, 485));
        // Kept where the record had it, but up to the screen's bottom edge.
        const QRect stored = reportedRect(runs[1], "toolbar");
        EXPECT_EQ(stored.topLeft(), QPoint(1200, 1080 - stored.height()));
    }
}

} // namespace
