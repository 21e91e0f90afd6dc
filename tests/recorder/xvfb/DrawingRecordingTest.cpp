// Recordings on a desktop of the test's own (800 × 600, openbox, with and without a compositing
// manager) over a known pattern: a line dragged while drawing is on is on the screen and in the
// recording along its path, and no picture of any recording holds a pixel of the recorder's
// windows (the tool bar, the drawing tool bar, the frame), whether it docks inside the area and
// pauses, or records again and again while every core is busy.

#include "tests/support/ManagedXServer.h"
#include "tests/support/RecordedPattern.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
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

ProbeRun runProbe(const ManagedXServer& desktop, const QStringList& args, int limitMs = 120000) {
    QProcess probe;
    probe.setProcessEnvironment(desktop.Environment());
    probe.start(DRAW_RECORD_PROBE, args);
    const bool ended = probe.waitForFinished(limitMs);
    if (!ended)
        probe.kill();
    return {QString::fromLocal8Bit(probe.readAllStandardOutput()),
            QString::fromLocal8Bit(probe.readAllStandardError())};
}

// Threads that keep every core busy while they live.
class BusyCores {
public:
    BusyCores() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
    }
    ~BusyCores() {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

#define SKIP_WITHOUT(desktop)                                                                      \
    if (!(desktop).Missing.isEmpty())                                                              \
    GTEST_SKIP() << (desktop).Missing.toStdString()                                                \
                 << " is not installed (scripts/packages.txt installs it)"

TEST(DrawingRecording, TheLineIsRecordedAndNothingOfTheRecorder) {
    const struct {
        const char* mode;
        bool compositing;
        QPoint origin; // the screen point of the recording's top-left pixel
    } cases[] = {{"draw-area", false, AreaOrigin},
                 {"draw-full", false, {0, 0}},
                 {"draw-area", true, AreaOrigin},
                 {"draw-full", true, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.compositing ? " with xcompmgr" : " alone"));
        ManagedXServer desktop(c.compositing, Screen);
        SKIP_WITHOUT(desktop);
        ASSERT_TRUE(desktop.Ok());
        PatternWindow pattern(QRect(0, 0, 800, 600), desktop.Display());
        QTemporaryDir folder;
        const ProbeRun run = runProbe(desktop, {folder.path(), c.mode});
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(lines[1], "recorded 1");
        ASSERT_TRUE(lines[0].startsWith("stroke ")) << lines[0].toStdString();
        const int strokeMs = lines[0].mid(7).toInt();
        ASSERT_GE(strokeMs, 0) << "the drag drew nothing";
        const QString file = QDir(folder.path()).filePath("screen.mp4");
        ExpectEveryPictureThePattern(file, c.origin, StrokeBand);
        // Once drawn (and painted: a picture later), the line shows along its whole path.
        int checked = 0;
        ForEachPicture(file, [&](int timeMs, const std::vector<uint8_t>& picture, QSize size) {
            if (timeMs < strokeMs + 300)
                return;
            ++checked;
            for (int x = StrokeFrom.x() + 10; x <= StrokeTo.x() - 10; x += 20) {
                const QPoint p = QPoint(x, StrokeFrom.y()) - c.origin;
                EXPECT_TRUE(NearColor(&picture[(size_t(p.y()) * size.width() + p.x()) * 4], Green))
                    << "picture at " << timeMs << " ms, screen point " << x << ","
                    << StrokeFrom.y();
            }
        });
        EXPECT_GT(checked, 0) << "no picture after the line was drawn";
    }
}

TEST(DrawingRecording, FiveRecordingsInARowUnderLoadShowOnlyTheScreen) {
    ManagedXServer desktop(false, Screen);
    SKIP_WITHOUT(desktop);
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 800, 600), desktop.Display());
    QTemporaryDir folder;
    constexpr int Runs = 5;
    ProbeRun run;
    {
        BusyCores load;
        run = runProbe(desktop, {folder.path(), "repeat", QString::number(Runs)}, 300000);
    }
    EXPECT_EQ(run.out, QString("recorded 1\n").repeated(Runs)) << run.err.toStdString();
    for (int i = 1; i <= Runs; ++i)
        ExpectEveryPictureThePattern(QDir(folder.path()).filePath(QString("%1/screen.mp4").arg(i)),
                                     AreaOrigin);
}

TEST(DrawingRecording, ResumeHidesTheToolBarDockedInsideTheArea) {
    ManagedXServer desktop(false, Screen);
    SKIP_WITHOUT(desktop);
    ASSERT_TRUE(desktop.Ok());
    PatternWindow pattern(QRect(0, 0, 800, 600), desktop.Display());
    QTemporaryDir folder;
    const ProbeRun run = runProbe(desktop, {folder.path(), "docked"});
    EXPECT_EQ(run.out, "minimised 1\nrestored 1\nminimised 1\nrecorded 1\n")
        << run.err.toStdString();
    ExpectEveryPictureThePattern(QDir(folder.path()).filePath("screen.mp4"), QPoint(30, 30));
}

} // namespace
