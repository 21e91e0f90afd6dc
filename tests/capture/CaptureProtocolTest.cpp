// The capture protocol: status texts, and the screen recorder's stop sequence with its
// breadcrumbs and reports, run against fake workers (one of them never finishing).
#include "capture/UMFScreenRecorder.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "platform/media/SinkWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// The text is the four flags as digits, then the status, then, for a result other than 0, its
// eight hex digits, "_" and the step. So 1, 1, 0, 0, status 2, C00D36B4 and step 1 give
// "11002C00D36B4_1". The third case has step 7 but result 0, so the step is left out; the last
// shows a small result padded to 00000005.
TEST(CaptureProtocol, StatusTexts) {
    const struct {
        bool started, terminated, finished, recording;
        int status;
        int32_t hr;
        int step;
        const char* text;
    } cases[] = {
        {true, true, false, false, 2, int32_t(0xC00D36B4), 1, "11002C00D36B4_1"},
        {true, false, false, true, 3, 0, 0, "10013"},
        {true, true, true, false, 9, 0, 7, "11109"},
        {false, false, false, false, 0, 0x5, 12, "0000000000005_12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureStatusText(c.started, c.terminated, c.finished, c.recording, c.status,
                                    c.hr, c.step),
                  QString::fromLatin1(c.text));
}

// A capture worker whose encoder start failed in status 2; it ends 30 ms after Terminate.
class FailedScreenThread : public TMFScreenRecorderThread {
public:
    FailedScreenThread() : TMFScreenRecorderThread(QRect(0, 0, 8, 8), {}, 1) {}
    // Static because the recorder creates the worker itself, so a test can wait for the failure
    // without holding the object. One flag serves all workers of this class, so only one may be
    // starting at a time.
    static inline std::atomic<bool> Ready{false};

    // Waits until the worker that started last has failed.
    static void WaitUntilReady() {
        // Gives up silently after about 5 s (1000 × 5 ms), so a worker that never starts shows up
        // in the test's own checks.
        for (int i = 0; i < 1000 && !Ready; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Cleared for the next test, which would otherwise take this worker's failure for that of
        // its own.
        Ready = false;
    }

protected:
    void Execute() override {
        // Result and status are set before Ready: a test that has seen the flag then gets the
        // whole text 11002C00D36B4_1 from the stop, not a half-set one.
        SetResult(int32_t(0xC00D36B4), 1);
        SetStatus(2);
        Ready = true;
        while (!Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Keeps the worker unfinished when the stop first looks at it, so the stop has to poll,
        // yet is normally over before a second polling crumb is due after 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
};

// A cursor worker that ends only when the test opens its gate.
class StuckCursorThread : public TCursorRecorderThread {
public:
    StuckCursorThread() : TCursorRecorderThread(QPoint(), QString(), 30, 0, 1) {}
    std::atomic<bool> Gate{false};

protected:
    void Execute() override {
        SetStatus(3);
        // Terminated() is deliberately not asked here, so the stop's Terminate has no effect and
        // the status text stays at 11003: started, terminated, not finished, not recording, status
        // 3.
        while (!Gate)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// A cursor worker that is over almost as soon as it starts: the stop finds it finished with status
// 9 (11109) and leaves no polling crumb for it.
class QuickCursorThread : public TCursorRecorderThread {
public:
    QuickCursorThread() : TCursorRecorderThread(QPoint(), QString(), 30, 0, 1) {}

protected:
    void Execute() override { SetStatus(9); }
};

// The screen recorder with its two worker factories replaced, so that StartRecord and StopRecord
// run their own sequence on the fakes above. The crumbs are collected in the order they come.
class FakeRecorder : public TMFScreenRecorder {
public:
    explicit FakeRecorder(bool stuckCursor) : StuckCursor(stuckCursor) {
        Breadcrumb = [this](const QString& step) { Crumbs << step; };
    }
    bool StuckCursor;
    QStringList Crumbs;

protected:
    std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
        return std::make_unique<FailedScreenThread>();
    }
    std::unique_ptr<TCursorRecorderThread> CreateCursorThread() override {
        if (StuckCursor)
            return std::make_unique<StuckCursorThread>();
        return std::make_unique<QuickCursorThread>();
    }
};

// Sets the last step to "Stop", the word that the expected crumbs and reports begin with, and
// collects the server messages instead of letting them go out. Both settings are global, so
// TearDown puts the step back and removes the sink, which holds a pointer to this fixture.
class StopSequence : public ::testing::Test {
protected:
    void SetUp() override {
        SavedStep = SettingsRecord.LastStep;
        SettingsRecord.LastStep.setText(QStringLiteral("Stop"));
        SetServerMessageSink([this](const QString& status, bool) {
            // The lock lets a message come from another thread than the one that reads the list in
            // TakeReports.
            std::lock_guard lock(ReportLock);
            Reports << status;
            return QString();
        });
    }
    void TearDown() override {
        SetServerMessageSink(nullptr);
        SettingsRecord.LastStep = SavedStep;
    }
    QStringList TakeReports() {
        std::lock_guard lock(ReportLock);
        // Empties the list as it returns it, so a second call gives only the reports that came
        // since.
        return std::exchange(Reports, {});
    }

    TRShortString SavedStep;
    std::mutex ReportLock;
    QStringList Reports;
};

TEST_F(StopSequence, BreadcrumbsAndReportsOfAFailedCaptureWorker) {
    FakeRecorder recorder(false);
    recorder.StartRecord();
    // A stop that came before the worker had failed would find another status text and neither the
    // crumbs nor the reports below would match.
    FailedScreenThread::WaitUntilReady();
    recorder.StopRecord();
    // Each worker passes through its name, "_wf_" with its status text, "_waitfor" and "_free",
    // the screen worker before the cursor. In "_wf_11002C00D36B4_1_1" the first 1 is the failed
    // step and the second the number of the poll.
    const QStringList expected = {
        "Stop:ScreenRecorderThread",
        "Stop:ScreenRecorderThread_wf_11002C00D36B4_1",
        "Stop:ScreenRecorderThread_wf_11002C00D36B4_1_1",
        "Stop:ScreenRecorderThread_waitfor",
        "Stop:ScreenRecorderThread_free",
        "Stop:CursorRecorderThread",
        "Stop:CursorRecorderThread_wf_11109",
        "Stop:CursorRecorderThread_waitfor",
        "Stop:CursorRecorderThread_free",
        "Stop:DeallocateHWnd",
        "Stop:EndStopRecord",
    };
    // The worker's 30-ms end can outlast the 100-ms crumb interval on a loaded machine: the
    // later crumbs of the same wait are allowed.
    QStringList crumbs = recorder.Crumbs;
    // Removes polls 2 to 9 and those of two or more digits. Poll 1 stays, since the list above
    // demands it.
    crumbs.removeIf([](const QString& crumb) {
        static const QRegularExpression laterWait("_wf_11002C00D36B4_1_([2-9]|[1-9][0-9]+)$");
        return laterWait.match(crumb).hasMatch();
    });
    EXPECT_EQ(crumbs.join('\n').toStdString(), expected.join('\n').toStdString());
    // The failed encoder start and the missing pictures, nothing about the set-up.
    EXPECT_EQ(TakeReports().join('\n').toStdString(),
              "Error:Stop:ScreenRecorderThread_wf_11002C00D36B4_1\n"
              "Error:Stop:ScreenRecorderThread_changes_");
}

TEST_F(StopSequence, AWorkerThatNeverFinishesIsReportedAndLeftAlive) {
    FakeRecorder recorder(true);
    // Short, so that the test need not sit out the normal limit, yet well above the 30 ms the
    // screen worker needs to end properly.
    recorder.StopLimitMs = 300;
    recorder.StartRecord();
    FailedScreenThread::WaitUntilReady();
    // Fetched before the stop, because the recorder no longer has the worker afterwards. The cast
    // holds since FakeRecorder(true) creates this class.
    auto* cursor = static_cast<StuckCursorThread*>(recorder.CursorRecorderThread());
    const auto start = std::chrono::steady_clock::now();
    recorder.StopRecord();
    const auto stopTime = std::chrono::steady_clock::now() - start;
    // The test owns the worker from here on; the vector keeps it alive, and with it the pointer
    // `cursor`, to the end of the test.
    std::vector<std::unique_ptr<TCaptureWorker>> abandoned = TakeAbandonedWorkers();
    const bool wasAlive = !cursor->Finished();
    // Opened before the checks: an ASSERT that fails leaves the test at once, and the worker's
    // loop has no other way to end.
    cursor->Gate = true;

    EXPECT_LT(stopTime, std::chrono::seconds(3));
    EXPECT_EQ(recorder.CursorRecorderThread(), nullptr);
    const QStringList reports = TakeReports();
    // Two reports come from the failed screen worker, as in the test before, and the third names
    // the hanging cursor worker.
    EXPECT_EQ(reports.size(), 3) << reports.join('\n').toStdString();
    EXPECT_EQ(reports.last(), "Error:Stop:CursorRecorderThread_hang_11003");
    // Polling breadcrumbs come at most every 100 ms, and no waitfor or free for the stuck one.
    const QStringList polls = recorder.Crumbs.filter("Stop:CursorRecorderThread_wf_11003_");
    // A limit of 300 ms with a crumb every 100 ms gives about three; one more or less is allowed
    // for the timing of the machine.
    EXPECT_GE(polls.size(), 2);
    EXPECT_LE(polls.size(), 4);
    EXPECT_FALSE(recorder.Crumbs.contains("Stop:CursorRecorderThread_free"));
    EXPECT_EQ(recorder.Crumbs.last(), "Stop:EndStopRecord");

    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_EQ(abandoned[0].get(), cursor);
    EXPECT_TRUE(wasAlive);
    // With its gate open the worker still runs to its end, so the stop had left it intact.
    EXPECT_TRUE(cursor->WaitFor(5000));
}

// A worker whose stop takes longer than the limit, writing its take all the while (a long
// finish on a slow disk): it progresses, so the stop waits for it and frees it.
class WritingWorker : public TCaptureWorker {
public:
    WritingWorker(std::string path, std::chrono::milliseconds busy)
        : Path(std::move(path)), Busy(busy) {}
    std::string Path;
    std::chrono::milliseconds Busy;
    std::atomic<bool> Writing{false};

protected:
    void Execute() override {
        using namespace platform::media;
        SinkWriter writer(Path, SinkWriter::Durability::Continuous);
        VideoEncoderSettings settings;
        settings.encoder = "libx264";
        settings.width = 64;
        settings.height = 48;
        settings.bitRate = 500'000;
        settings.options = {{"preset", "ultrafast"}};
        const int stream = writer.addVideoStream(settings);
        writer.beginWriting();
        std::vector<uint8_t> frame(64 * 48 * 4, 0x80);
        // Writing, as a recording's engine is when its stop comes: the test stops it once the
        // file has received its first fragment.
        int64_t i = 0;
        // The progress is compared with its value at the start of the loop, so only what is
        // written from here on sets Writing. Frame i gets the time i / 30 s whatever the real
        // pace, and i runs on into the next loop, which keeps the times rising.
        for (const uint64_t before = SinkWriter::writeProgress(); !Terminated(); ++i) {
            writer.writeVideo(stream,
                              PictureView::contiguous(PixelFormat::Bgra, 64, 48, frame.data()),
                              i * TicksPerSecond / 30);
            if (SinkWriter::writeProgress() != before)
                Writing = true;
        }
        // The long finish begins only once Terminate was seen, so all of Busy falls into the
        // stop's wait.
        const auto until = std::chrono::steady_clock::now() + Busy;
        for (; std::chrono::steady_clock::now() < until; ++i) {
            // Changes one of the first 1000 bytes per frame, so the pictures do not all stay the
            // same.
            frame[size_t(i % 1000)] = uint8_t(i);
            writer.writeVideo(stream,
                              PictureView::contiguous(PixelFormat::Bgra, 64, 48, frame.data()),
                              i * TicksPerSecond / 30);
        }
        writer.finalize();
        // Asked after finalize, which decides how the file was finished.
        SetStatus(writer.finishedInPlace() ? 9 : 8);
    }
};

TEST_F(StopSequence, AWorkerThatKeepsWritingIsWaitedForPastTheLimit) {
    QTemporaryDir dir;
    constexpr int LimitMs = 1000;
    // Busy for 3000 ms against a limit of 1000 ms: a stop that went by the limit alone would give
    // the worker up long before it is done.
    auto worker = std::make_unique<WritingWorker>(dir.filePath("take.mp4").toStdString(),
                                                  std::chrono::milliseconds(3 * LimitMs));
    QStringList crumbs;
    worker->Start();
    const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!worker->Writing && std::chrono::steady_clock::now() < ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(worker->Writing);
    worker->Terminate();
    const auto start = std::chrono::steady_clock::now();
    // Takes over the worker, so `worker` is empty afterwards. The step and the name together start
    // each crumb, as in "Stop:Writer_free".
    const bool freed = FinishWorker(
        std::move(worker), QStringLiteral("Stop"), QStringLiteral(":Writer"),
        [&](const QString& step) { crumbs << step; }, LimitMs);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(freed);
    EXPECT_TRUE(TakeAbandonedWorkers().empty());
    EXPECT_TRUE(TakeReports().filter("_hang_").isEmpty());
    EXPECT_GE(waited, std::chrono::milliseconds(3 * LimitMs));
    EXPECT_EQ(crumbs.last(), "Stop:Writer_free");
    // The take was finished in place: its front index became the media box's header.
    QFile take(dir.filePath("take.mp4"));
    ASSERT_TRUE(take.open(QIODevice::ReadOnly));
    const QByteArray head = take.read(64);
    // An MP4 box starts with its size in four big-endian bytes, followed by its four-letter type.
    // If the first box is 32 bytes long, the second starts at 32 and its type is at 36 to 39, well
    // within the 64 bytes read.
    const int ftyp = int(qFromBigEndian<quint32>(head.constData()));
    EXPECT_EQ(head.mid(ftyp + 4, 4), QByteArray("mdat"));
}

} // namespace
