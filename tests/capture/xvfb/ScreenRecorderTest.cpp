// The screen recorder end to end on an X server of the test's own: flat 16-pixel block panels
// change at known times while it records; the files are read back and compared with the
// pictures drawn.
#include "capture/UMFScreenRecorder.h"
#include "capture/UScreenOutput.h"
#include "capture/UScreenTrack.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "media/UCursorReader.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoder.h"
#include "media/UVideoCodec_obj.h"
#include "media/UVideoFormatTVC.h"
#include "media/UVideoReader.h"
#include "media/UVideoReaderTVC.h"
#include "platform/system/OpenFolder.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/SharedMemorySegments.h"
#include "tests/support/StatusTrail.h"
#include "tests/support/XPainter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The screen is 640 wide: the area's right 16 columns lie off every monitor.
const QRect Area(592, 100, 64, 32);
constexpr int Cols = 3, Rows = 2;
// The area of the probed recordings: whole on the screen (640 wide), it holds the panels.
const QRect ProbedArea(576, Area.y(), Area.width(), Area.height());

// Panel k: six blocks, each changing from one panel to the next.
std::vector<uint32_t> Panel(int k) {
    static const uint32_t palette[] = {0x1F4E79, 0xC00000, 0x70AD47, 0xFFC000, 0x7030A0,
                                       0xF2F2F2, 0x000000, 0x00B0F0, 0x808080};
    std::vector<uint32_t> colours;
    for (int b = 0; b < Cols * Rows; ++b)
        colours.push_back(palette[(k * 2 + b) % 9]);
    return colours;
}

// One pixel through the screen-video codec's colour conversion alone.
std::array<uint8_t, 4> ColourConverted(uint32_t rgb, bool onScreen) {
    uint8_t block[16 * 64] = {};
    if (onScreen)
        block[0] = uint8_t(rgb), block[1] = uint8_t(rgb >> 8), block[2] = uint8_t(rgb >> 16),
        block[3] = 255;
    uint8_t yuv[kMacroblockBytes], planes[48] = {}, out[64];
    ScalarCodecKernels().BgraBlockToYuv(block, yuv, 64);
    planes[0] = yuv[0], planes[16] = yuv[256], planes[32] = yuv[512];
    ScalarCodecKernels().Yuv444ToBgra(planes, out, 16);
    return {out[0], out[1], out[2], out[3]};
}

// The picture of panel k as the decoded file should show it.
std::vector<uint8_t> Expected(int k) {
    std::vector<uint8_t> picture(std::size_t(Area.width()) * Area.height() * 4);
    const std::vector<uint32_t> colours = Panel(k);
    for (int y = 0; y < Area.height(); ++y)
        for (int x = 0; x < Area.width(); ++x) {
            const bool on = x < Cols * XPainter::Block;
            const auto c =
                ColourConverted(on ? colours[std::size_t(y / 16 * Cols + x / 16)] : 0, on);
            std::copy(c.begin(), c.end(),
                      picture.begin() + (std::size_t(y) * Area.width() + x) * 4);
        }
    return picture;
}

class ScreenRecording : public ::testing::Test {
protected:
    void SetUp() override {
        SetServerMessageSink([this](const QString& status, bool) {
            std::lock_guard lock(ReportLock);
            Reports << status;
            return QString();
        });
    }
    void TearDown() override { SetServerMessageSink(nullptr); }

    // Records panels 0..4 with two pauses; returns the recorded time without the pauses.
    int64_t Record(OwnXServer& server, const QString& base, uint8_t mode, uint8_t method,
                   const QRect& area = Area, TRBufferMailbox* mailbox = nullptr) {
        TMFScreenRecorder recorder;
        recorder.SetParams(area, base, mode, false, method, 30, 100, 0, mailbox);
        return Record(server, recorder);
    }

    // The same with a recorder whose parameters are set.
    int64_t Record(OwnXServer& server, TMFScreenRecorder& recorder) {
        XPainter painter(server.Display);
        painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(0));
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.StartRecord();
        // Panel 0 is on the screen before the first picture: the worker has its output ready.
        recorder.ScreenRecorderThread()->WaitUntilReady(10000);
        const int64_t start = CaptureClockMs();
        int64_t totalPause = 0, pause = 0;
        recorder.SetStartTime(start);
        recorder.SetRecording(true);
        const auto wait = [](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        const auto pauseFor = [&](int ms) {
            recorder.SetRecording(false);
            pause = CaptureClockMs();
            recorder.SetPauseTime(pause);
            wait(ms);
            totalPause += CaptureClockMs() - pause;
            recorder.SetTotalPause(totalPause);
            recorder.SetRecording(true);
        };
        wait(150);
        painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(1));
        wait(150);
        pauseFor(200);
        wait(100);
        painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(2));
        wait(150);
        painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(3));
        wait(150);
        pauseFor(200);
        painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(4));
        wait(200);
        recorder.SetRecording(false);
        pause = CaptureClockMs();
        recorder.SetPauseTime(pause);
        recorder.Terminate();
        recorder.StopRecord();
        return pause - start - totalPause;
    }

    // The file holds panels 0..4, each in a frame of its own, in order.
    void ExpectPanels(const QString& file, int64_t duration) {
        TVideoReaderTVC reader;
        ASSERT_TRUE(reader.OpenFile(file));
        EXPECT_EQ(reader.DurationMs(), duration);
        ASSERT_EQ(reader.NrFrames(), 5);
        std::vector<uint8_t> picture(std::size_t(Area.width()) * Area.height() * 4);
        for (int k = 0; k < 5; ++k) {
            const int time = reader.GetBeginTime(k + 1);
            if (k == 0)
                EXPECT_EQ(time, 0);
            else
                EXPECT_GT(time, reader.GetBeginTime(k));
            ASSERT_TRUE(reader.GetFrame(time, picture.data()));
            EXPECT_TRUE(picture == Expected(k)) << "panel " << k;
        }
    }

    // Shows panel 0 on `area` with `painter`, then starts `recorder` on the server and switches
    // recording on; returns the recording's start.
    static int64_t StartOnPanel0(XPainter& painter, const OwnXServer& server,
                                 TMFScreenRecorder& recorder, const QRect& area = Area) {
        painter.PaintBlocks(area.x(), area.y(), Cols, Panel(0));
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.StartRecord();
        const int64_t start = CaptureClockMs();
        recorder.SetStartTime(start);
        recorder.SetRecording(true);
        return start;
    }

    // Pauses `recorder` now, as the tool bar's stop does, and stops it.
    static void StopNow(TMFScreenRecorder& recorder) {
        recorder.SetRecording(false);
        recorder.SetPauseTime(CaptureClockMs());
        recorder.Terminate();
        recorder.StopRecord();
    }

    // The output of a worker made alone: the capture area in `mode`, into a file named after
    // `name`.
    TScreenOutputParams WorkerOutput(const char* name, uint8_t mode) {
        TScreenOutputParams output;
        output.Width = Area.width();
        output.Height = Area.height();
        output.FileName = Dir.filePath(QString::fromLatin1(name).replace(' ', '_'));
        output.Mode = mode;
        return output;
    }

    // Starts a worker made alone, records until its first picture when `records`, and ends it;
    // false when it did not end.
    static bool RunWorker(TMFScreenRecorderThread& worker, bool records) {
        worker.Start();
        worker.WaitUntilReady(60000);
        if (records) {
            worker.SetStartTime(CaptureClockMs());
            worker.StartRecording();
            worker.WaitForFirstPicture(60000);
            worker.StopRecording();
            worker.SetPauseTime(CaptureClockMs());
        }
        worker.Terminate();
        return worker.WaitFor(20000);
    }

    QStringList TakeReports() {
        std::lock_guard lock(ReportLock);
        return std::exchange(Reports, {});
    }

    QTemporaryDir Dir;
    std::mutex ReportLock;
    QStringList Reports;
};

TEST_F(ScreenRecording, ChangesByDamageGiveOneFramePerChangeAndTheRecordedDuration) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QString base = Dir.filePath("screen");
    const int64_t duration = Record(server, base, ScreenModeTVF, CaptureMethodChanges);
    ExpectPanels(base + ".tvf", duration);
    EXPECT_TRUE(TakeReports().isEmpty());
    EXPECT_TRUE(QFile::exists(base + ".tcf"));
}

// A second name of a file elsewhere, put at the screen track's name before the take, is
// replaced by the take's own track: the file elsewhere keeps its bytes.
TEST_F(ScreenRecording, ATakeNeverWritesThroughAHardLinkAtItsTrackName) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString kept = outside.filePath("kept");
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("kept"), 4);
    }
    const QString base = Dir.filePath("screen");
    ASSERT_EQ(
        ::link(QFile::encodeName(kept).constData(), QFile::encodeName(base + ".tvf").constData()),
        0);
    const int64_t duration = Record(server, base, ScreenModeTVF, CaptureMethodChanges);
    ExpectPanels(base + ".tvf", duration);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == "kept") << "the file elsewhere was written";
}

// A take given its folder held open makes every screen track there (the picture in either
// mode, the cursor track), even while the tracks' names lead through a link to a folder of the
// user's that holds files of those names: that folder is left as it was.
TEST_F(ScreenRecording, EveryTrackIsMadeInTheFolderTheTakeHolds) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QString take = Dir.filePath("take");
    const QString users = Dir.filePath("users");
    const QString link = Dir.filePath("link");
    ASSERT_TRUE(QDir().mkpath(take));
    ASSERT_TRUE(QDir().mkpath(users));
    ASSERT_TRUE(QFile::link(users, link));
    const QStringList names{"screen.mp4", "screen.tcf", "screen.tvf"};
    for (const QString& name : names) {
        QFile file(users + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("the user's"), 10);
    }
    const auto held = std::make_shared<const platform::system::OpenFolder>(
        platform::system::OpenFolder::at(take));
    for (const uint8_t mode : {ScreenModeTVF, ScreenModeMP4}) {
        SCOPED_TRACE(int(mode));
        TMFScreenRecorder recorder;
        recorder.SetParams(Area, link + "/screen", mode, false, CaptureMethodChanges, 30, 100, 0,
                           nullptr, held);
        const int64_t duration = Record(server, recorder);
        if (mode == ScreenModeTVF) {
            ExpectPanels(take + "/screen.tvf", duration);
        } else {
            TVideoReaderEx reader(take + "/screen.mp4");
            EXPECT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
        }
        TCursorReader cursor;
        EXPECT_TRUE(cursor.OpenFile(take + "/screen.tcf")) << cursor.ErrorText().toStdString();
        EXPECT_FALSE(QFile::exists(take + "/screen.tcf.part"));
        for (const QString& name : names) {
            QFile file(users + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "the user's") << name.toStdString();
        }
        EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  names);
    }
}

TEST_F(ScreenRecording, WithoutSharedMemoryGetImageRecordsAndTheSetUpIsReported) {
    OwnXServer server({"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.Ok());
    const QString base = Dir.filePath("screen");
    const int64_t duration = Record(server, base, ScreenModeTVF, CaptureMethodChanges);
    ExpectPanels(base + ".tvf", duration);
    EXPECT_EQ(TakeReports(), QStringList{"Error:" + SettingsRecord.LastStep.text() +
                                         ":ScreenRecorderThread_initerr_connect,shm=missing"});
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3)
            sum += (a[i] - b[i]) * (a[i] - b[i]), ++n;
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / n));
}

TEST_F(ScreenRecording, Mp4HasEvenSizeReachesTheEndAndShowsThePanels) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QString base = Dir.filePath("screen");
    const QRect odd(Area.x(), Area.y(), Area.width() + 1, Area.height() + 1);
    const int64_t duration = Record(server, base, ScreenModeMP4, CaptureMethodChanges, odd);
    TVideoReaderEx reader(base + ".mp4");
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    EXPECT_EQ(reader.GetWidth(), 64);
    EXPECT_EQ(reader.GetHeight(), 32);
    EXPECT_GE(reader.GetDurationMs(), duration - 34);
    EXPECT_LE(reader.GetDurationMs(), duration + 67);
    std::vector<uint8_t> picture(64 * 32 * 4);
    reader.GetFrame(int(duration) - 50, picture.data());
    EXPECT_GT(Psnr(picture, Expected(4)), 30.0);
    reader.GetFrame(20, picture.data());
    EXPECT_GT(Psnr(picture, Expected(0)), 30.0);
}

// Writes `rgb` over `area` straight into the screen's memory of an Xvfb started with -fbdir
// (its screen 0 as an XWD file: a header, the colour map, then the rows of 32-bit pixels): a
// change no DAMAGE report tells of. False when the file is not such a screen.
bool WriteIntoScreenMemory(const QString& fbdir, const QRect& area, uint32_t rgb) {
    QFile file(QDir(fbdir).filePath("Xvfb_screen0"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    uchar* screen = file.map(0, file.size());
    if (!screen || file.size() < 100)
        return false;
    const auto field = [&](int i) {
        const uchar* p = screen + 4 * i;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    const uint32_t headerSize = field(0), bitsPerPixel = field(11), bytesPerLine = field(12),
                   colours = field(19);
    constexpr uint32_t ColourEntryBytes = 12;
    const qint64 pixels = headerSize + colours * ColourEntryBytes;
    if (bitsPerPixel != 32 || pixels + qint64(bytesPerLine) * (area.bottom() + 1) > file.size())
        return false;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            uchar* p = screen + pixels + qint64(y) * bytesPerLine + qint64(x) * 4;
            p[0] = uchar(rgb), p[1] = uchar(rgb >> 8), p[2] = uchar(rgb >> 16);
        }
    return file.unmap(screen);
}

// DAMAGE does not tell of every change of the screen (the X server composing a window of
// another depth than the screen's onto it, for one): a change the recorder hears nothing of,
// here written straight into the screen's memory, is in the H.264 track about half a second
// later, where the track would have shown the still screen's picture once more.
TEST_F(ScreenRecording, AChangeNoDamageReportsIsRecordedWhereTheStillScreenIsShownAgain) {
    const QTemporaryDir screenMemory;
    OwnXServer server({"-fbdir", screenMemory.path()});
    ASSERT_TRUE(server.Ok());
    XPainter painter(server.Display);
    TMFScreenRecorder recorder;
    const QString base = Dir.filePath("unreported");
    recorder.SetParams(ProbedArea, base, ScreenModeMP4, false, CaptureMethodChanges, 30, 100, 0,
                       nullptr);
    const int64_t start = StartOnPanel0(painter, server, recorder, ProbedArea);
    recorder.ScreenRecorderThread()->WaitForFirstPicture(10000);
    constexpr uint32_t Green = 0x00FF00;
    const int64_t writtenMs = CaptureClockMs() - start;
    ASSERT_TRUE(WriteIntoScreenMemory(screenMemory.path(), ProbedArea, Green));
    // Recording goes on for two hand-overs of a still screen.
    while (CaptureClockMs() - start < writtenMs + 2 * TScreenTrack::HandOverMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopNow(recorder);
    TVideoReaderEx reader(base + ".mp4");
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    std::vector<uint8_t> picture(std::size_t(ProbedArea.width()) * ProbedArea.height() * 4);
    int shownMs = -1;
    for (int i = 1; i <= reader.Reader()->FNrFrames && shownMs < 0; ++i) {
        const int timeMs = reader.Reader()->GetBeginTime(i);
        reader.GetFrame(timeMs, picture.data());
        const uint8_t* middle =
            &picture[(std::size_t(ProbedArea.height() / 2) * ProbedArea.width() +
                      ProbedArea.width() / 2) *
                     4];
        if (middle[0] < 40 && middle[1] > 215 && middle[2] < 40)
            shownMs = timeMs;
    }
    ASSERT_GE(shownMs, 0) << "no picture shows the change written at " << writtenMs << " ms";
    EXPECT_LE(shownMs, writtenMs + TScreenTrack::HandOverMs + 100);
    TakeReports();
}

// The address ranges of the System V shared memory this process has attached.
std::vector<std::pair<uintptr_t, uintptr_t>> SharedMemoryRanges() {
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/SYSV") != std::string::npos)
            ranges.emplace_back(std::stoull(line.substr(0, line.find('-')), nullptr, 16),
                                std::stoull(line.substr(line.find('-') + 1), nullptr, 16));
    return ranges;
}

// What a recording's H.264 track was handed: pictures lying in shared memory the X server
// writes into, other pictures, and slots in all.
struct TrackProbe {
    std::atomic<int> shared{0}, other{0};
    std::atomic<int64_t> slots{0};
    // The encoder's clock at the last fragment handed to the file's writes.
    std::mutex lock;
    std::condition_variable handedOver;
    int64_t handedOverMs = -1;
};

class ProbeEncoder : public TMFEncoder {
public:
    explicit ProbeEncoder(TrackProbe* probe) : Probe(probe) {}
    int32_t StartEncode() override {
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t* picture) override {
        if (picture) {
            const auto at = reinterpret_cast<uintptr_t>(picture);
            const auto ranges = SharedMemoryRanges();
            const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
                return at >= r.first && at + std::size_t(InputStride) * Height() <= r.second;
            });
            ++(inside ? Probe->shared : Probe->other);
        }
        ++Probe->slots;
        PassSlots(1);
        return MF_S_OK;
    }
    platform::media::StreamStatistics GetVideoStatistics() const override {
        return {0, FNrVideoFrames, FNrVideoFrames, FNrVideoFrames};
    }
    int32_t HandOverFragment() override {
        std::lock_guard lock(Probe->lock);
        Probe->handedOverMs = SampleVideoStartMS();
        Probe->handedOver.notify_all();
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }
    TrackProbe* Probe;
};

// A screen recorder on ProbedArea whose H.264 track (mode 1) goes to a probe (without one, to
// the real encoder); `handingOver` runs where the worker hands a picture over.
class ProbedRecorder : public TMFScreenRecorder {
public:
    ProbedRecorder(TrackProbe* probe, const QString& base, uint8_t mode = ScreenModeMP4,
                   std::function<void()> handingOver = nullptr,
                   uint8_t method = CaptureMethodChanges)
        : Probe(probe), HandingOver(std::move(handingOver)) {
        SetParams(ProbedArea, base, mode, false, method, 30, 100, 0, nullptr);
    }
    std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
        auto thread = TMFScreenRecorder::CreateScreenThread();
        if (Probe)
            thread->CreateEncoder = [probe = Probe] {
                return std::make_unique<ProbeEncoder>(probe);
            };
        thread->WhileHandingOver = HandingOver;
        return thread;
    }
    TrackProbe* Probe;
    std::function<void()> HandingOver;
};

// The H.264 track encodes the very memory the X server wrote the screen into: no picture is
// copied on its way from the grab to the encoder.
TEST_F(ScreenRecording, Mp4EncodesThePicturesWhereTheServerWroteThem) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    TrackProbe probe;
    ProbedRecorder recorder(&probe, Dir.filePath("screen"));
    Record(server, recorder);
    EXPECT_GT(probe.shared, 5);
    EXPECT_EQ(probe.other, 0);
    TakeReports();
}

// Holds the screen worker at its hand-overs, as a busy machine does, until released.
struct HandOverGate {
    std::mutex lock;
    std::condition_variable changed;
    int handedOver = 0;
    bool held = false, released = false;

    void Release() {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
    // A picture was handed over.
    void HandedOver() {
        std::lock_guard guard(lock);
        ++handedOver;
        changed.notify_all();
    }
};

// A worker held up on a busy machine between a picture's grab and its hand-over, until a third
// of a second after the stop: the picture keeps the time it was taken, within the recording,
// not the time the worker came back. The screen-video file stores each picture's time.
TEST_F(ScreenRecording, APictureHeldUpPastTheStopKeepsTheTimeItWasTaken) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    HandOverGate gate;
    const QString base = Dir.filePath("screen");
    // The second picture is held.
    ProbedRecorder recorder(nullptr, base, ScreenModeTVF, [&gate] {
        std::unique_lock lock(gate.lock);
        if (++gate.handedOver != 2)
            return;
        gate.held = true;
        gate.changed.notify_all();
        gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.released; });
    });
    XPainter painter(server.Display);
    StartOnPanel0(painter, server, recorder);
    recorder.ScreenRecorderThread()->WaitForFirstPicture(10000);
    painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(1));
    {
        std::unique_lock lock(gate.lock);
        ASSERT_TRUE(
            gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.held; }));
    }
    // The machine keeps the worker longer than the stop waits for its picture of the screen.
    recorder.FirstPictureLimitMs = 0;
    recorder.SetRecording(false);
    recorder.SetPauseTime(CaptureClockMs());
    // The time the machine keeps the worker from running.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    gate.Release();
    recorder.Terminate();
    recorder.StopRecord();
    TVideoReaderTVC reader;
    ASSERT_TRUE(reader.OpenFile(base + ".tvf"));
    ASSERT_EQ(reader.NrFrames(), 2);
    EXPECT_LE(reader.GetBeginTime(2), reader.DurationMs());
    TakeReports();
}

// Whether `done` came true within ten seconds, looked at every few milliseconds.
bool ComesTrue(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// The stop tells its moment, then waits for the screen's last picture before it switches the
// workers off: a copying grab on a busy machine holds that wait for a good part of a second. What
// the workers do meanwhile belongs to the end, not past it: the pointer samples taken, a still
// screen's picture shown again, the last picture shown up to the switch-off. Every track ends at
// the end told, in each output mode.
TEST_F(ScreenRecording, WhatTheWorkersTakeWhileTheStopWaitsEndsAtTheEndTold) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    constexpr int FrameMs = 34; // a frame of the H.264 track at 30 fps, rounded up
    for (const uint8_t mode : {ScreenModeTVF, ScreenModeMP4}) {
        SCOPED_TRACE(int(mode));
        const QString base = Dir.filePath(QStringLiteral("held%1").arg(mode));
        TMFScreenRecorder recorder;
        recorder.SetParams(Area, base, mode, false, CaptureMethodChanges, 30, 100, 0, nullptr);
        XPainter painter(server.Display);
        const int64_t start = StartOnPanel0(painter, server, recorder);
        recorder.ScreenRecorderThread()->WaitForFirstPicture(10000);
        ASSERT_TRUE(ComesTrue([&] { return CaptureClockMs() > start + 200; }));
        const int64_t end = CaptureClockMs();
        recorder.SetPauseTime(end);
        const auto samples = [&] {
            TCursorReader sofar;
            return sofar.OpenFile(TCursorReader::UnfinishedName(base + ".tcf")) ? sofar.FNrCursors
                                                                                : 0;
        };
        // The wait outlasts a still screen's hand-over, and the cursor worker samples after the
        // end, before the switch-off.
        ASSERT_TRUE(
            ComesTrue([&] { return CaptureClockMs() > end + TScreenTrack::HandOverMs + FrameMs; }));
        const int beforeLate = samples();
        ASSERT_TRUE(ComesTrue([&] { return samples() >= beforeLate + 2; }));
        recorder.SetRecording(false);
        recorder.Terminate();
        recorder.StopRecord();

        if (mode == ScreenModeTVF) {
            TVideoReaderTVC pictures;
            ASSERT_TRUE(pictures.OpenFile(base + ".tvf"));
            EXPECT_EQ(pictures.DurationMs(), end - start);
        } else {
            const TVideoReaderEx pictures(base + ".mp4");
            ASSERT_TRUE(pictures.IsValid()) << pictures.ErrorText().toStdString();
            // Its slots reach the end, never short of it: the slot in progress and the last
            // picture once more.
            EXPECT_LE(pictures.GetDurationMs(), end - start + 2 * FrameMs);
        }
        TCursorReader cursor;
        ASSERT_TRUE(cursor.OpenFile(base + ".tcf")) << cursor.ErrorText().toStdString();
        EXPECT_GE(cursor.FNrCursors, beforeLate + 2);
        EXPECT_LE(cursor.FDurationMs, end - start);
    }
    TakeReports();
}

// The colours 0xRRGGBB of the panel's blocks in a picture of ProbedArea, each the colour of
// panels 0..2 nearest to the block's middle pixel.
std::vector<uint32_t> BlocksShown(const std::vector<uint8_t>& picture) {
    std::vector<uint32_t> shown;
    for (int b = 0; b < Cols * Rows; ++b) {
        const uint8_t* p =
            &picture[(std::size_t(b / Cols * 16 + 8) * ProbedArea.width() + b % Cols * 16 + 8) * 4];
        const auto distance = [p](uint32_t rgb) {
            return std::abs(p[2] - int(rgb >> 16 & 255)) + std::abs(p[1] - int(rgb >> 8 & 255)) +
                   std::abs(p[0] - int(rgb & 255));
        };
        uint32_t nearest = 0;
        for (int k = 0; k < 3; ++k)
            for (const uint32_t colour : Panel(k))
                if (distance(colour) < distance(nearest))
                    nearest = colour;
        shown.push_back(nearest);
    }
    return shown;
}

// The frame records a screen-video file holds, read as a program killed in the file's finish
// leaves it (its head still zero): the records themselves, whatever the index says.
std::unique_ptr<TVideoReaderTVC> RecordsOf(const QString& file) {
    const QString copy = file + QStringLiteral(".records");
    QFile::remove(copy);
    QFile out(copy);
    if (!QFile::copy(file, copy) || !out.open(QIODevice::ReadWrite) ||
        out.write(QByteArray(kTvfHeadBytes, '\0')) != kTvfHeadBytes)
        return nullptr;
    out.close();
    auto records = std::make_unique<TVideoReaderTVC>();
    if (!records->OpenFile(copy) || !records->Recovered())
        return nullptr;
    return records;
}

// The user stops at a moment the program comes to only later (a busy machine): meanwhile the
// screen changed and the pointer moved, and the workers took both. Told that the end lies back,
// every track ends there, on the screen as it was then: what was taken since is left out of the
// finished files, in each output mode. The screen-video file holds no picture past its end, not
// even as a frame record outside its index, which a finish cut short would bring back.
TEST_F(ScreenRecording, AStopToldLateEndsEveryTrackAtTheMomentTheUserStopped) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    constexpr int FrameMs = 34; // a frame of the H.264 track at 30 fps, rounded up
    for (const uint8_t mode : {ScreenModeTVF, ScreenModeMP4}) {
        SCOPED_TRACE(int(mode));
        const QString base = Dir.filePath(QStringLiteral("late%1").arg(mode));
        // The user's moment: none yet.
        std::atomic<int64_t> end{INT64_MAX - 3 * FrameMs};
        std::atomic<int> handedOverAfter{0};
        ProbedRecorder recorder(nullptr, base, mode, [&] {
            if (CaptureClockMs() > end + 3 * FrameMs)
                ++handedOverAfter;
        });
        XPainter painter(server.Display);
        const int64_t start = StartOnPanel0(painter, server, recorder, ProbedArea);
        recorder.ScreenRecorderThread()->WaitForFirstPicture(10000);
        ASSERT_TRUE(ComesTrue([&] { return CaptureClockMs() > start + 300; }));
        end = CaptureClockMs();
        const auto samples = [&] {
            TCursorReader sofar;
            return sofar.OpenFile(TCursorReader::UnfinishedName(base + ".tcf")) ? sofar.FNrCursors
                                                                                : 0;
        };
        // What comes after the user's moment, well past its frame: a new screen, pictures of it
        // and samples of the pointer.
        ASSERT_TRUE(ComesTrue([&] { return CaptureClockMs() > end + 3 * FrameMs; }));
        painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(1));
        const int before = samples();
        ASSERT_TRUE(ComesTrue([&] { return handedOverAfter >= 2 && samples() >= before + 2; }));
        recorder.SetPauseTime(end, true);
        recorder.SetRecording(false);
        recorder.Terminate();
        recorder.StopRecord();

        std::vector<uint8_t> picture(std::size_t(ProbedArea.width()) * ProbedArea.height() * 4);
        if (mode == ScreenModeTVF) {
            TVideoReaderTVC pictures;
            ASSERT_TRUE(pictures.OpenFile(base + ".tvf")) << pictures.LastError().toStdString();
            EXPECT_FALSE(pictures.Recovered());
            EXPECT_EQ(pictures.DurationMs(), end - start);
            const int last = pictures.GetBeginTime(pictures.NrFrames());
            EXPECT_LE(last, end - start) << "a picture taken after the end is in the file";
            const std::unique_ptr<TVideoReaderTVC> records = RecordsOf(base + ".tvf");
            ASSERT_TRUE(records);
            EXPECT_EQ(records->NrFrames(), pictures.NrFrames());
            EXPECT_LE(records->GetBeginTime(records->NrFrames()), end - start);
            ASSERT_TRUE(pictures.GetFrame(pictures.DurationMs(), picture.data()));
        } else {
            TVideoReaderEx pictures(base + ".mp4");
            ASSERT_TRUE(pictures.IsValid()) << pictures.ErrorText().toStdString();
            EXPECT_LE(pictures.GetDurationMs(), end - start + FrameMs);
            EXPECT_GE(pictures.GetDurationMs(), end - start - FrameMs);
            pictures.GetFrame(pictures.GetDurationMs() - 1, picture.data());
        }
        EXPECT_EQ(BlocksShown(picture), Panel(0)) << "the take ends on what came after its end";
        TCursorReader cursor;
        ASSERT_TRUE(cursor.OpenFile(base + ".tcf")) << cursor.ErrorText().toStdString();
        EXPECT_LE(cursor.FDurationMs, end - start);
        EXPECT_GE(cursor.FNrCursors, 2);
        TakeReports();
    }
}

// A worker kept from the screen by a busy machine from its first picture on, while the screen
// changes (a stroke drawn a second before the stop): the pause or the stop waits for it, and the
// recording ends on the screen as it was then, within the recorded time. The recording run tells
// the pause time before the switch-off.
TEST_F(ScreenRecording, TheStopRecordsTheScreenAsItIsThoughTheWorkerMissedItsLastChange) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const struct {
        const char* name;
        uint8_t mode, method;
    } cases[] = {
        {"changes, screen-video file", ScreenModeTVF, CaptureMethodChanges},
        {"changes, H.264", ScreenModeMP4, CaptureMethodChanges},
        {"paced, screen-video file", ScreenModeTVF, CaptureMethodGetImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverGate gate;
        std::atomic<TMFScreenRecorderThread*> worker{nullptr};
        // Every hand-over after the first picture's waits until the recording goes off or a
        // picture is asked for.
        const auto heldUntilAsked = [&] {
            std::unique_lock lock(gate.lock);
            if (++gate.handedOver == 1)
                return;
            gate.held = true;
            gate.changed.notify_all();
            const auto asked = [&] {
                const TMFScreenRecorderThread* w = worker;
                return w && (!w->Recording() || w->LastPictureAsked());
            };
            for (int i = 0; i < 6000 && !asked(); ++i)
                gate.changed.wait_for(lock, std::chrono::milliseconds(5));
        };
        const QString base = Dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        ProbedRecorder recorder(nullptr, base, c.mode, heldUntilAsked, c.method);
        XPainter painter(server.Display);
        painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(0));
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.StartRecord();
        worker = recorder.ScreenRecorderThread();
        const int64_t start = CaptureClockMs();
        recorder.SetStartTime(start);
        recorder.SetRecording(true);
        {
            std::unique_lock lock(gate.lock);
            ASSERT_TRUE(
                gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.held; }));
        }
        painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(1));
        const int64_t pause = CaptureClockMs();
        recorder.SetPauseTime(pause);
        // The engines switched off before the screen take their time.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        recorder.SetRecording(false);
        recorder.Terminate();
        recorder.StopRecord();
        const int64_t duration = pause - start;
        std::vector<uint8_t> picture(std::size_t(Area.width()) * Area.height() * 4);
        if (c.mode == ScreenModeTVF) {
            TVideoReaderTVC reader;
            ASSERT_TRUE(reader.OpenFile(base + ".tvf"));
            EXPECT_EQ(reader.DurationMs(), duration);
            const int last = reader.GetBeginTime(reader.NrFrames());
            EXPECT_LE(last, reader.DurationMs());
            ASSERT_TRUE(reader.GetFrame(last, picture.data()));
        } else {
            TVideoReaderEx reader(base + ".mp4");
            ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
            EXPECT_LE(reader.GetDurationMs(), duration + 67);
            reader.GetFrame(reader.GetDurationMs() - 1, picture.data());
        }
        EXPECT_EQ(BlocksShown(picture), Panel(1)) << "the recording ends on panel 0";
        TakeReports();
    }
}

// The frames the screen-video file `file` holds on the disk now, read as a killed run's file is;
// waits until it holds at least `frames`, at most ten seconds.
int StoredFrames(const QString& file, int frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        TVideoReaderTVC reader;
        const int stored = reader.OpenFile(file) ? reader.NrFrames() : 0;
        if (stored >= frames || std::chrono::steady_clock::now() > deadline)
            return stored;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The recording run tells the pause time before it switches the screen off (the sounds go off
// first): a picture the worker takes in between is stamped at the pause time, never after it,
// and the picture the switch-off asks for, of the screen as it is then, is the one kept for that
// moment. The screen-video file stores each picture's time.
TEST_F(ScreenRecording, APictureTakenPastThePauseTimeBeforeTheSwitchOffIsStampedAtIt) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QString base = Dir.filePath("screen");
    ProbedRecorder recorder(nullptr, base, ScreenModeTVF);
    XPainter painter(server.Display);
    const int64_t start = StartOnPanel0(painter, server, recorder, ProbedArea);
    ASSERT_EQ(StoredFrames(base + ".tvf", 1), 1) << "the first picture never reached the file";
    // The pause and the picture after it each in a slot of their own (30 a second): the clock
    // is waited for, not the worker.
    const auto clockPast = [](int64_t ms) {
        while (CaptureClockMs() <= ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    clockPast(start + 40);
    const int64_t pause = CaptureClockMs();
    recorder.SetPauseTime(pause);
    clockPast(pause + 40);
    painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(1));
    ASSERT_EQ(StoredFrames(base + ".tvf", 2), 2) << "the worker never took the picture after the "
                                                    "pause time";
    painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(2));
    recorder.SetRecording(false);
    recorder.Terminate();
    recorder.StopRecord();
    TVideoReaderTVC reader;
    ASSERT_TRUE(reader.OpenFile(base + ".tvf"));
    EXPECT_EQ(reader.DurationMs(), pause - start);
    for (int k = 1; k <= reader.NrFrames(); ++k)
        EXPECT_LE(reader.GetBeginTime(k), reader.DurationMs()) << "frame " << k;
    std::vector<uint8_t> picture(std::size_t(Area.width()) * Area.height() * 4);
    ASSERT_TRUE(reader.GetFrame(reader.DurationMs(), picture.data()));
    EXPECT_EQ(BlocksShown(picture), Panel(2)) << "the recording does not end on the screen as it "
                                                 "was at the switch-off";
    TakeReports();
}

// Recording switched off (a pause, or the stop before it closes the engines, which a busy machine
// may delay by seconds): the picture the switch-off asked for is in the screen-video file at
// once, though it shares its frame slot (one a second here) with the picture before, rather than
// at the close, so that a kill meanwhile keeps the screen as it was at the switch-off.
TEST_F(ScreenRecording, TheSwitchOffsPictureIsInTheScreenVideoFileBeforeTheClose) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const QString base = Dir.filePath("screen");
    TMFScreenRecorder recorder;
    recorder.SetParams(ProbedArea, base, ScreenModeTVF, false, CaptureMethodChanges, 1, 100, 0,
                       nullptr);
    XPainter painter(server.Display);
    const int64_t start = StartOnPanel0(painter, server, recorder, ProbedArea);
    ASSERT_EQ(StoredFrames(base + ".tvf", 1), 1) << "the first picture never reached the file";
    painter.PaintBlocks(ProbedArea.x(), ProbedArea.y(), Cols, Panel(1));
    const int64_t pause = CaptureClockMs();
    recorder.SetPauseTime(pause);
    recorder.SetRecording(false);
    const int stored = StoredFrames(base + ".tvf", 2);
    recorder.Terminate();
    recorder.StopRecord();
    ASSERT_LT(pause - start, 1000) << "the switch-off's picture has a slot of its own";
    EXPECT_EQ(stored, 2) << "the switch-off's picture waited for the close";
    TakeReports();
}

// A worker held up in a grab (an X server that answers late or not at all, on a machine loaded
// from every side) after its first picture: the H.264 track still hands its fragments to the
// file's writes every second of recorded time, the last picture shown once more, so a kill then
// keeps the picture up to about a second before it.
TEST_F(ScreenRecording, Mp4TrackHandsItsFragmentsOverWhileTheWorkerIsHeldInAGrab) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    HandOverGate gate;
    TrackProbe probe;
    // Every hand-over after the first picture's is held until released.
    ProbedRecorder recorder(&probe, Dir.filePath("screen"), ScreenModeMP4, [&gate] {
        std::unique_lock lock(gate.lock);
        if (++gate.handedOver > 1)
            gate.changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate.released; });
    });
    XPainter painter(server.Display);
    StartOnPanel0(painter, server, recorder);
    bool handedOver = false;
    {
        std::unique_lock lock(probe.lock);
        handedOver = probe.handedOver.wait_for(lock, std::chrono::seconds(20), [&] {
            return probe.handedOverMs >= TScreenTrack::HandOverMs;
        });
    }
    gate.Release();
    StopNow(recorder);
    EXPECT_TRUE(handedOver) << "no fragment reached a second of recorded time while the worker "
                               "was held";
    EXPECT_GE(gate.handedOver, 2) << "the worker was never held";
    TakeReports();
}

// Recording switched off (a pause, or the stop before it closes the engines, which a busy machine
// may delay by seconds): the H.264 track hands its pictures to the file's writes at once, the
// last one shown up to the switch-off, with the worker still running: neither the next half-second
// hand-over (the recorded time stands still while recording is off) nor the close is waited for.
// The switch-off comes right after a hand-over of the still screen, so no other is due before it.
TEST_F(ScreenRecording, Mp4TrackHandsItsPicturesOverOnceRecordingGoesOff) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    TrackProbe probe;
    ProbedRecorder recorder(&probe, Dir.filePath("screen"));
    XPainter painter(server.Display);
    const int64_t start = StartOnPanel0(painter, server, recorder);
    recorder.ScreenRecorderThread()->WaitForFirstPicture(10000);
    painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(1));
    const auto handedOverBy = [&probe](int64_t ms) {
        std::unique_lock lock(probe.lock);
        return probe.handedOver.wait_for(lock, std::chrono::seconds(20),
                                         [&] { return probe.handedOverMs >= ms; });
    };
    const bool stillHandedOver = handedOverBy(TScreenTrack::HandOverMs);
    const int64_t offMs = CaptureClockMs() - start;
    recorder.SetRecording(false);
    const bool offHandedOver = handedOverBy(offMs);
    recorder.SetPauseTime(CaptureClockMs());
    recorder.Terminate();
    recorder.StopRecord();
    ASSERT_TRUE(stillHandedOver) << "the still screen's first hand-over never came";
    EXPECT_TRUE(offHandedOver) << "the pictures up to the switch-off at " << offMs
                               << " ms waited for the close";
    EXPECT_GE(probe.shared, 2);
    TakeReports();
}

// The recording's clock starts once StartRecord returns: by then the screen worker has set up
// its grabber and opened its encoder, so the first picture is taken as the recording is switched
// on, not a set-up later, and the slots of that set-up do not all show the first picture.
TEST_F(ScreenRecording, StartRecordReturnsWithTheWorkerReadyToTakeItsFirstPicture) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    for (const uint8_t method : {CaptureMethodChanges, CaptureMethodGetImage}) {
        SCOPED_TRACE(int(method));
        TMFScreenRecorder recorder;
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.SetParams(Area, Dir.filePath(QStringLiteral("ready%1").arg(method)), ScreenModeMP4,
                           false, method, 30, 100, 0, nullptr);
        // However long a loaded machine takes over the set-up.
        recorder.ReadyLimitMs = 60000;
        recorder.StartRecord();
        EXPECT_TRUE(recorder.ScreenRecorderThread()->IsReady());
        recorder.Terminate();
        recorder.StopRecord();
        TakeReports();
    }
}

// The real H.264 encoder refusing to start (a folder that cannot be made, a picture too small
// to encode): the stop ends both workers within a second, the cursor track is written, no file
// of the screen track is left and the failure names the screen track.
TEST_F(ScreenRecording, Mp4WhoseEncoderCannotStartStopsAtOnceAndSaysWhichTrackFailed) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    QFile blocker(Dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        QString base;
        QRect area;
    } cases[] = {{"unwritable folder", Dir.filePath("not-a-folder/screen"), Area},
                 {"impossible size", Dir.filePath("tiny"), QRect(Area.topLeft(), QSize(1, 1))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XPainter painter(server.Display);
        TMFScreenRecorder recorder;
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        recorder.StopLimitMs = 1000;
        recorder.SetParams(c.area, c.base, ScreenModeMP4, false, CaptureMethodChanges, 30, 100, 0,
                           nullptr);
        recorder.StartRecord();
        // The start has failed once the worker is ready.
        recorder.ScreenRecorderThread()->WaitUntilReady(10000);
        recorder.SetStartTime(CaptureClockMs());
        recorder.SetRecording(true);
        for (int k = 1; k < 5; ++k) {
            painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(k));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        StopNow(recorder);
        EXPECT_TRUE(TakeAbandonedWorkers().empty());
        ASSERT_EQ(recorder.Failures().size(), 1);
        EXPECT_TRUE(recorder.Failures()[0].startsWith("The screen track could not be written: "))
            << recorder.Failures()[0].toStdString();
        EXPECT_FALSE(QFile::exists(c.base + ".mp4"));
        TakeReports();
    }
    // The cursor track beside the tiny picture was written whole.
    TCursorReader cursor;
    EXPECT_TRUE(cursor.OpenFile(Dir.filePath("tiny.tcf"))) << cursor.ErrorText().toStdString();
}

class CountingMailbox : public TRBufferMailbox {
public:
    void SetScreenData(const uint8_t* picture, int width, int height, int) override {
        if (width == Area.width() && height == Area.height()) {
            Last.assign(picture, picture + std::size_t(width) * height * 4);
            if (First.empty())
                First = Last;
        }
        ++Count;
    }
    std::atomic<int> Count{0};
    std::vector<uint8_t> First, Last;
};

// The colour of the top-left pixel of a BGRA picture.
uint32_t TopLeft(const std::vector<uint8_t>& picture) {
    return picture.empty() ? 0xFFFFFFFF : picture[0] | picture[1] << 8 | picture[2] << 16;
}

// A screen recorder whose worker is held at the switch-on until the gate opens, and tells the
// gate of each picture it hands over.
class HeldAtSwitchOn : public TMFScreenRecorder {
public:
    explicit HeldAtSwitchOn(HandOverGate& gate) : Gate(gate) {}
    std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
        auto thread = TMFScreenRecorder::CreateScreenThread();
        thread->CreateEncoder = OpenEncoder;
        thread->WhenSwitchedOn = [this] {
            std::unique_lock lock(Gate.lock);
            Gate.held = true;
            Gate.changed.notify_all();
            Gate.changed.wait_for(lock, std::chrono::seconds(10), [this] { return Gate.released; });
        };
        thread->WhileHandingOver = [this] { Gate.HandedOver(); };
        return thread;
    }
    HandOverGate& Gate;
    TScreenOutput::EncoderFactory OpenEncoder; // the H.264 track's encoder when set
};

// The worker is left unscheduled as recording is switched on (a busy machine) while the screen
// changes: the recording's first picture is the screen at the switch-on, at time 0, and the
// change comes after it, in each output mode.
TEST_F(ScreenRecording, TheFirstPictureIsTheScreenAtTheSwitchOnHoweverLateTheWorkerRuns) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const uint32_t panel0 = Panel(0)[0], panel1 = Panel(1)[0];
    for (const uint8_t mode : {ScreenModeTVF, ScreenModeMP4, ScreenModeLive}) {
        SCOPED_TRACE(int(mode));
        HandOverGate gate;
        CountingMailbox mailbox;
        const QString base = Dir.filePath(QStringLiteral("held%1").arg(mode));
        {
            HeldAtSwitchOn recorder(gate);
            recorder.SetParams(Area, mode == ScreenModeLive ? QString() : base, mode, false,
                               CaptureMethodChanges, 30, 100, 0,
                               mode == ScreenModeLive ? &mailbox : nullptr);
            XPainter painter(server.Display);
            StartOnPanel0(painter, server, recorder);
            std::unique_lock lock(gate.lock);
            ASSERT_TRUE(
                gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.held; }));
            painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(1));
            gate.released = true;
            gate.changed.notify_all();
            // The worker takes the change once it runs.
            const bool changeTaken = gate.changed.wait_for(lock, std::chrono::seconds(10),
                                                           [&] { return gate.handedOver >= 2; });
            lock.unlock();
            StopNow(recorder);
            ASSERT_TRUE(changeTaken) << "the change was never taken";
        }
        std::vector<uint8_t> first(std::size_t(Area.width()) * Area.height() * 4), last = first;
        if (mode == ScreenModeTVF) {
            TVideoReaderTVC reader;
            ASSERT_TRUE(reader.OpenFile(base + ".tvf"));
            ASSERT_EQ(reader.NrFrames(), 2);
            EXPECT_EQ(reader.GetBeginTime(1), 0);
            ASSERT_TRUE(reader.GetFrame(0, first.data()));
            ASSERT_TRUE(reader.GetFrame(reader.GetBeginTime(2), last.data()));
            EXPECT_TRUE(first == Expected(0)) << "the recording starts on a later picture";
            EXPECT_TRUE(last == Expected(1));
        } else if (mode == ScreenModeMP4) {
            TVideoReaderEx reader(base + ".mp4");
            ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
            reader.GetFrame(0, first.data());
            reader.GetFrame(reader.GetDurationMs() - 1, last.data());
            EXPECT_GT(Psnr(first, Expected(0)), 30.0) << "the recording starts on a later picture";
            EXPECT_GT(Psnr(last, Expected(1)), 30.0);
        } else {
            EXPECT_EQ(TopLeft(mailbox.First), panel0) << "the recording starts on a later picture";
            EXPECT_EQ(TopLeft(mailbox.Last), panel1);
        }
        TakeReports();
    }
}

TEST_F(ScreenRecording, LiveModeFeedsTheMailboxAndWritesNoFile) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    CountingMailbox mailbox;
    Record(server, QString(), ScreenModeLive, CaptureMethodChanges, Area, &mailbox);
    EXPECT_EQ(mailbox.Count, 5);
    ASSERT_FALSE(mailbox.Last.empty());
    // The last picture: panel 4 on the screen and black beyond it, opaque throughout (a
    // mailbox keeping copies gets them opaque).
    const std::vector<uint32_t> colours = Panel(4);
    EXPECT_EQ(mailbox.Last[0] | mailbox.Last[1] << 8 | mailbox.Last[2] << 16, int(colours[0]));
    EXPECT_EQ(mailbox.Last[3], 255);
    EXPECT_EQ(mailbox.Last[63 * 4] | mailbox.Last[63 * 4 + 1] << 8 | mailbox.Last[63 * 4 + 2] << 16,
              0);
    EXPECT_EQ(mailbox.Last[63 * 4 + 3], 255);
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

// A screen recorder that tells `lendingAhead` of each picture's memory its worker readies before
// the take.
class ReadyingRecorder : public TMFScreenRecorder {
public:
    explicit ReadyingRecorder(std::function<void(int, int)> lendingAhead)
        : LendingAhead(std::move(lendingAhead)) {}
    std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
        auto thread = TMFScreenRecorder::CreateScreenThread();
        thread->WhileLendingAhead = LendingAhead;
        return thread;
    }
    std::function<void(int, int)> LendingAhead;
};

// A grab into memory the X server never wrote took 40-75 ms for a 1080p screen, and each of a
// take's first pictures made its own: the first third of a second of a take had a new picture
// every other slot or less. The worker that lends its pictures readies their memory after the
// ready, before the take, one segment per picture it may lend at once; the screen-video file's,
// which copies them, has only the grabber's own.
TEST_F(ScreenRecording, TheWorkerReadiesTheMemoryOfThePicturesItLendsBeforeTheTake) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const struct {
        const char* name;
        uint8_t mode;
        bool lends;
    } cases[] = {{"track", ScreenModeMP4, true},
                 {"live", ScreenModeLive, true},
                 {"screen-video", ScreenModeTVF, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = SegmentsOfThisProcess();
        ASSERT_GE(before, 0);
        HandOverGate gate; // handedOver: the pictures readied so far
        int most = 0;
        CountingMailbox mailbox;
        ReadyingRecorder recorder([&](int readied, int lentMost) {
            const std::lock_guard lock(gate.lock);
            gate.handedOver = readied;
            most = lentMost;
            gate.changed.notify_all();
        });
        recorder.Display = server.Display;
        recorder.Breadcrumb = [](const QString&) {};
        // The area lies on the screen whole: the server writes straight into lent memory.
        recorder.SetParams(ProbedArea, c.mode == ScreenModeLive ? QString() : Dir.filePath(c.name),
                           c.mode, false, CaptureMethodChanges, 30, 100, 0, &mailbox);
        recorder.ReadyLimitMs = 60000;
        recorder.StartRecord();
        ASSERT_TRUE(recorder.ScreenRecorderThread()->IsReady());
        if (c.lends) {
            std::unique_lock lock(gate.lock);
            ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(30),
                                              [&] { return most > 0 && gate.handedOver == most; }));
            EXPECT_GT(most, 1);
        }
        // The grabber's own segment and one per picture readied.
        EXPECT_EQ(SegmentsOfThisProcess() - before, 1 + most);
        recorder.Terminate();
        recorder.StopRecord();
        TakeReports();
        if (!c.lends) {
            EXPECT_EQ(gate.handedOver, 0);
        }
    }
}

// The readying comes after the ready: a take switched on at once waits at most for the memory of
// the one picture the worker is readying, never for all of them, and its later pictures make
// their memory as they come.
TEST_F(ScreenRecording, ASwitchOnAtOnceWaitsForNoMoreThanOnePicturesMemory) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    HandOverGate gate; // handedOver: the pictures readied so far
    // The worker is held after the first picture's memory until the switch-on is through.
    ReadyingRecorder recorder([&gate](int readied, int) {
        std::unique_lock lock(gate.lock);
        gate.handedOver = readied;
        if (readied == 1)
            gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.released; });
    });
    recorder.SetParams(ProbedArea, Dir.filePath("at-once"), ScreenModeMP4, false,
                       CaptureMethodChanges, 30, 100, 0, nullptr);
    recorder.ReadyLimitMs = 60000;
    XPainter painter(server.Display);
    StartOnPanel0(painter, server, recorder, ProbedArea);
    gate.Release();
    StopNow(recorder);
    EXPECT_TRUE(TakeReports().isEmpty());
    EXPECT_TRUE(QFile::exists(Dir.filePath("at-once.mp4")));
    const std::lock_guard lock(gate.lock);
    EXPECT_LE(gate.handedOver, 1);
}

// A take stopped at once, before a busy machine let the worker run: the picture the switch-on
// took is the track's, in each file mode, not the grey of a track that got none.
TEST_F(ScreenRecording, ATakeStoppedBeforeTheWorkerRanKeepsTheSwitchOnPicture) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    for (const uint8_t mode : {ScreenModeTVF, ScreenModeMP4}) {
        SCOPED_TRACE(int(mode));
        HandOverGate gate;
        const QString base = Dir.filePath(QStringLiteral("stopped%1").arg(mode));
        {
            HeldAtSwitchOn recorder(gate);
            recorder.SetParams(Area, base, mode, false, CaptureMethodChanges, 30, 100, 0, nullptr);
            XPainter painter(server.Display);
            StartOnPanel0(painter, server, recorder);
            {
                std::unique_lock lock(gate.lock);
                ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10),
                                                  [&] { return gate.held; }));
            }
            recorder.SetRecording(false);
            recorder.SetPauseTime(CaptureClockMs());
            gate.Release();
            recorder.Terminate();
            recorder.StopRecord();
        }
        std::vector<uint8_t> first(std::size_t(Area.width()) * Area.height() * 4);
        if (mode == ScreenModeTVF) {
            TVideoReaderTVC reader;
            ASSERT_TRUE(reader.OpenFile(base + ".tvf"));
            ASSERT_EQ(reader.NrFrames(), 1) << "the switch-on's picture was lost";
            ASSERT_TRUE(reader.GetFrame(0, first.data()));
            EXPECT_TRUE(first == Expected(0));
        } else {
            TVideoReaderEx reader(base + ".mp4");
            ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
            reader.GetFrame(0, first.data());
            EXPECT_GT(Psnr(first, Expected(0)), 30.0) << "the switch-on's picture was lost";
        }
        TakeReports();
    }
}

// The switch-on finds the worker not yet ready to take a picture (its encoder opening on a busy
// machine): the worker's own first picture, taken later, keeps its time, and the recording is
// black until then rather than showing that later moment from its start.
TEST_F(ScreenRecording, AFirstPictureTakenLateIsNotShownBeforeItsTime) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    HandOverGate gate;
    const QString base = Dir.filePath("late");
    int64_t start = 0;
    {
        HeldAtSwitchOn recorder(gate);
        recorder.SetParams(Area, base, ScreenModeMP4, false, CaptureMethodChanges, 30, 100, 0,
                           nullptr);
        recorder.ReadyLimitMs = 0;
        recorder.OpenEncoder = [&gate] {
            std::unique_lock lock(gate.lock);
            gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.released; });
            return std::make_unique<TMFEncoderH264Ex>();
        };
        XPainter painter(server.Display);
        StartOnPanel0(painter, server, recorder);
        start = CaptureClockMs();
        // Released once the recording has run past its first frame slots and past the time a
        // waiting picture is held for a newer one (the track's MostHeldMs).
        while (CaptureClockMs() < start + 400)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate.Release();
        std::unique_lock lock(gate.lock);
        const bool taken = gate.changed.wait_for(lock, std::chrono::seconds(10),
                                                 [&] { return gate.handedOver >= 1; });
        lock.unlock();
        StopNow(recorder);
        ASSERT_TRUE(taken) << "no picture was taken";
    }
    TVideoReaderEx reader(base + ".mp4");
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    std::vector<uint8_t> picture(std::size_t(Area.width()) * Area.height() * 4);
    const std::vector<uint8_t> black(picture.size(), 0);
    reader.GetFrame(0, picture.data());
    EXPECT_GT(Psnr(picture, black), 30.0) << "the later picture is shown from the start";
    reader.GetFrame(reader.GetDurationMs() - 1, picture.data());
    EXPECT_GT(Psnr(picture, Expected(0)), 30.0);
    TakeReports();
}

// An H.264 encoder that notes its finish and its end in a trail.
class TrailEncoder : public TMFEncoder {
public:
    explicit TrailEncoder(StatusTrail& trail) : Trail(trail) {}
    ~TrailEncoder() override { Trail.Note("freed"); }
    int32_t StartEncode() override {
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t*) override {
        PassSlots(1);
        return MF_S_OK;
    }
    int32_t StopEncode() override {
        Trail.Note("StopEncode");
        return MF_S_OK;
    }
    StatusTrail& Trail;
};

// The screen worker's statuses as it records and ends, each set where its step is done:
// 1 capturing, 2 terminating, 3 the screen-video file closed, 4 the H.264 track's last picture
// in, 5 its file finished, 6 its encoder freed, 7 the outputs closed, 8 the change-driven
// grabber released, 9 finished. The paced path (GetImage, chosen or the fallback) has no 8. "!"
// marks a status set once the worker's connection to the X server is closed.
TEST_F(ScreenRecording, EachClosingStepSetsItsStatus) {
    const struct {
        const char* name;
        uint8_t method, mode;
        QStringList server;
        const char* trail;
    } cases[] = {
        {"changes, screen-video file", CaptureMethodChanges, ScreenModeTVF, {}, "1 2 3 7 8! 9!"},
        {"changes, H.264",
         CaptureMethodChanges,
         ScreenModeMP4,
         {},
         "1 2 4 StopEncode 5 freed 6 7 8! 9!"},
        {"changes, live", CaptureMethodChanges, ScreenModeLive, {}, "1 2 7 8! 9!"},
        {"paced, screen-video file", CaptureMethodGetImage, ScreenModeTVF, {}, "1 2 3 7 9!"},
        {"paced, H.264",
         CaptureMethodGetImage,
         ScreenModeMP4,
         {},
         "1 2 4 StopEncode 5 freed 6 7 9!"},
        {"without shared memory",
         CaptureMethodChanges,
         ScreenModeTVF,
         {"-extension", "MIT-SHM"},
         "1 2 3 7 9!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnXServer server(c.server);
        ASSERT_TRUE(server.Ok());
        StatusTrail trail;
        Trailed<TMFScreenRecorderThread> worker(trail, Area, WorkerOutput(c.name, c.mode), c.method,
                                                server.Display);
        worker.CreateEncoder = [&trail] { return std::make_unique<TrailEncoder>(trail); };
        worker.Mark = MarkClosedConnection(1);
        ASSERT_TRUE(RunWorker(worker, true));
        EXPECT_EQ(trail.Text(), c.trail);
    }
}

// An H.264 encoder whose finish or end holds the worker until the gate opens.
class HeldEncoder : public TrailEncoder {
public:
    HeldEncoder(StatusTrail& trail, HandOverGate& gate, bool holdsFinish)
        : TrailEncoder(trail), Gate(gate), HoldsFinish(holdsFinish) {}
    ~HeldEncoder() override {
        if (!HoldsFinish)
            Hold();
    }
    int32_t StopEncode() override {
        if (HoldsFinish)
            Hold();
        return MF_S_OK;
    }
    void Hold() {
        std::unique_lock lock(Gate.lock);
        Gate.held = true;
        Gate.changed.notify_all();
        Gate.changed.wait_for(lock, std::chrono::seconds(30), [this] { return Gate.released; });
    }
    HandOverGate& Gate;
    bool HoldsFinish;
};

// A worker held while it finishes its H.264 file, or while its encoder goes: the stop's hang
// report names that step by its status.
TEST_F(ScreenRecording, TheHangReportNamesTheClosingStepTheWorkerIsHeldIn) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    const struct {
        const char* name;
        bool holdsFinish;
        const char* status;
    } cases[] = {{"finishing the file", true, "11004"}, {"freeing the encoder", false, "11005"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusTrail trail;
        HandOverGate gate;
        class HeldRecorder : public TMFScreenRecorder {
        public:
            std::function<std::unique_ptr<TMFEncoder>()> Encoder;
            std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
                auto thread = TMFScreenRecorder::CreateScreenThread();
                thread->CreateEncoder = Encoder;
                return thread;
            }
        } recorder;
        recorder.Encoder = [&] {
            return std::make_unique<HeldEncoder>(trail, gate, c.holdsFinish);
        };
        recorder.SetParams(Area, Dir.filePath(c.name), ScreenModeMP4, false, CaptureMethodChanges,
                           30, 100, 0, nullptr);
        recorder.StopLimitMs = 300;
        XPainter painter(server.Display);
        StartOnPanel0(painter, server, recorder);
        recorder.SetRecording(false);
        recorder.SetPauseTime(CaptureClockMs());
        recorder.Terminate();
        {
            std::unique_lock lock(gate.lock);
            EXPECT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10), [&] {
                return gate.held;
            })) << "the worker was never held";
        }
        recorder.StopRecord();
        gate.Release();
        // The worker let go still runs its close: it ends before it is freed.
        for (const auto& worker : TakeAbandonedWorkers())
            EXPECT_TRUE(worker->WaitFor(30000));
        EXPECT_EQ(
            TakeReports().join('\n').toStdString(),
            ("Error:" + SettingsRecord.LastStep.text() + ":ScreenRecorderThread_hang_" + c.status)
                .toStdString());
    }
}

// An H.264 encoder whose start holds the worker until the gate opens, as a slow encoder start
// does on a busy machine.
class SlowStartingEncoder : public TMFEncoder {
public:
    explicit SlowStartingEncoder(HandOverGate& gate) : Gate(gate) {}
    int32_t StartEncode() override {
        std::unique_lock lock(Gate.lock);
        Gate.held = true;
        Gate.changed.notify_all();
        Gate.changed.wait_for(lock, std::chrono::seconds(30), [this] { return Gate.released; });
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t*) override {
        PassSlots(1);
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }
    HandOverGate& Gate;
};

// A stop while the worker's encoder is still starting: the worker captures from before it opens
// its output, so the stop's breadcrumb reads status 1, though the worker is not yet ready to
// take its first picture.
TEST_F(ScreenRecording, AStopWhileTheEncoderStartsReadsCapturing) {
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    for (const uint8_t method : {CaptureMethodChanges, CaptureMethodGetImage}) {
        SCOPED_TRACE(int(method));
        HandOverGate gate;
        class StartingRecorder : public TMFScreenRecorder {
        public:
            HandOverGate* Gate = nullptr;
            std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
                auto thread = TMFScreenRecorder::CreateScreenThread();
                thread->CreateEncoder = [this] {
                    return std::make_unique<SlowStartingEncoder>(*Gate);
                };
                return thread;
            }
        } recorder;
        recorder.Gate = &gate;
        recorder.Display = server.Display;
        recorder.ReadyLimitMs = 0;
        QStringList crumbs;
        // The stop's first look at the worker lets its encoder go on.
        recorder.Breadcrumb = [&](const QString& step) {
            crumbs << step;
            if (step.contains("_wf_"))
                gate.Release();
        };
        recorder.SetParams(Area, Dir.filePath(QStringLiteral("starting%1").arg(method)),
                           ScreenModeMP4, false, method, 30, 100, 0, nullptr);
        recorder.StartRecord();
        {
            std::unique_lock lock(gate.lock);
            ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60), [&] {
                return gate.held;
            })) << "the encoder never started";
        }
        EXPECT_FALSE(recorder.ScreenRecorderThread()->IsReady());
        recorder.Terminate();
        recorder.StopRecord();
        EXPECT_TRUE(
            crumbs.contains(SettingsRecord.LastStep.text() + ":ScreenRecorderThread_wf_11001"))
            << crumbs.join(' ').toStdString();
        TakeReports();
    }
}

// An encoder far slower than the screen: its second picture's encode lasts until `released`
// (under the gate's lock), as on a machine that starves it. It counts the pictures it is given.
class StarvedEncoder : public TMFEncoder {
public:
    StarvedEncoder(HandOverGate& gate, std::atomic<int>& pictures, std::function<bool()> released)
        : Gate(gate), Pictures(pictures), Released(std::move(released)) {}
    int32_t StartEncode() override {
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t* picture) override {
        if (picture && ++Pictures == 2) {
            std::unique_lock lock(Gate.lock);
            Gate.held = true;
            Gate.changed.notify_all();
            Gate.changed.wait_for(lock, std::chrono::seconds(60), Released);
        }
        PassSlots(1);
        return MF_S_OK;
    }
    int32_t StopEncode() override { return MF_S_OK; }
    HandOverGate& Gate;
    std::atomic<int>& Pictures;
    std::function<bool()> Released;
};

// A recorder whose H.264 track has a StarvedEncoder (`released` as it takes) and whose worker
// counts its hand-overs at the gate.
class StarvedRecorder : public TMFScreenRecorder {
public:
    StarvedRecorder(HandOverGate& gate, std::atomic<int>& encoded, std::function<bool()> released)
        : Gate(gate), Encoded(encoded), Released(std::move(released)) {}
    std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread() override {
        auto thread = TMFScreenRecorder::CreateScreenThread();
        thread->CreateEncoder = [this] {
            return std::make_unique<StarvedEncoder>(Gate, Encoded, Released);
        };
        thread->WhileHandingOver = [this] { Gate.HandedOver(); };
        return thread;
    }
    HandOverGate& Gate;
    std::atomic<int>& Encoded;
    std::function<bool()> Released;
};

// The pictures left out while the H.264 track's encoder is behind, rather than held for seconds,
// are told in the stop's breadcrumbs: every picture handed over is either encoded or let go, so
// at least as many went as were handed over beyond the pictures the encoder was given, besides
// the second of frame periods (30) whose pictures the capture left out during the held encode.
TEST_F(ScreenRecording, PicturesLeftOutBehindASlowEncoderAreCountedInTheStopsBreadcrumbs) {
    constexpr int HeldFor = 30;
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    HandOverGate gate;
    std::atomic<int> encoded{0};
    StarvedRecorder recorder(gate, encoded, [&gate] { return gate.released; });
    recorder.SetParams(Area, Dir.filePath("starved"), ScreenModeMP4, false, CaptureMethodGetImage,
                       30, 100, 0, nullptr);
    XPainter painter(server.Display);
    StartOnPanel0(painter, server, recorder);
    QStringList crumbs;
    recorder.Breadcrumb = [&](const QString& step) { crumbs << step; };
    const auto leftWhileHeld = recorder.ScreenRecorderThread()->LeftOut();
    const bool heldLongEnough = ComesTrue([&] { return *leftWhileHeld >= HeldFor; });
    gate.Release();
    ASSERT_TRUE(heldLongEnough) << "the capture left out " << *leftWhileHeld << " pictures";
    StopNow(recorder);
    const QStringList dropped = crumbs.filter("_dropped_");
    ASSERT_EQ(dropped.size(), 1) << "handed over " << gate.handedOver << ", encoded " << encoded
                                 << ": " << crumbs.join(' ').toStdString();
    const QString prefix = SettingsRecord.LastStep.text() + ":ScreenRecorderThread_dropped_";
    ASSERT_TRUE(dropped[0].startsWith(prefix)) << dropped[0].toStdString();
    const int leftOut = dropped[0].mid(prefix.size()).toInt();
    EXPECT_GE(leftOut, gate.handedOver - encoded) << "encoded " << encoded;
    EXPECT_GE(leftOut, HeldFor);
    TakeReports();
}

// Behind an encoder held on a picture, the capture grabs no picture the encoder could not reach:
// once the track's queue is full, each frame period leaves its picture out at the capture,
// counted while the encoder is still held (a grab would have replaced a waiting picture, at the
// cost of the X server's and the capture's time, which the encoder lacks on a busy machine). The
// change-driven capture fills the queue first; the copying capture, whose grab of the whole screen
// costs its thread a good part of a frame period, grabs no picture while one waits. The stop's
// breadcrumb tells them all.
TEST_F(ScreenRecording, BehindAHeldEncoderThePicturesLeftOutAreNotGrabbed) {
    struct Case {
        uint8_t method;
        // The pictures the worker hands over while the encoder is held, at most: the switch-on's,
        // the one given to the encoder before the held one, the held one and the one waiting.
        // None for the change-driven capture, whose queue's pictures older than a quarter second
        // make room for more when a loaded machine slows its grabs.
        int mostHandedOver;
    };
    const Case cases[] = {{CaptureMethodChanges, INT_MAX}, {CaptureMethodGetImage, 4}};
    // A second of frame periods (30) left out while the encoder is held.
    constexpr int LeftOutWhileHeld = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method == CaptureMethodGetImage ? "copying capture"
                                                       : "change-driven capture");
        OwnXServer server;
        ASSERT_TRUE(server.Ok());
        HandOverGate gate;
        std::atomic<int> encoded{0};
        StarvedRecorder recorder(gate, encoded, [&gate] { return gate.released; });
        recorder.SetParams(Area, Dir.filePath("held"), ScreenModeMP4, false, c.method, 30, 100, 0,
                           nullptr);
        XPainter painter(server.Display);
        StartOnPanel0(painter, server, recorder);
        QStringList crumbs;
        recorder.Breadcrumb = [&](const QString& step) { crumbs << step; };
        const auto leftOut = recorder.ScreenRecorderThread()->LeftOut();
        const auto handedOver = [&gate] {
            std::lock_guard lock(gate.lock);
            return gate.handedOver;
        };
        // A capture that goes on grabbing soon hands over a second of pictures more.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int k = 1;
             *leftOut < LeftOutWhileHeld && handedOver() - LeftOutWhileHeld <= c.mostHandedOver &&
             std::chrono::steady_clock::now() < giveUp;
             ++k) {
            painter.PaintBlocks(Area.x(), Area.y(), Cols, Panel(k % 5));
            painter.Sync();
        }
        bool held = false;
        {
            std::lock_guard lock(gate.lock);
            held = gate.held;
        }
        const int64_t leftOutWhileHeld = *leftOut;
        const int handedOverWhileHeld = handedOver();
        gate.Release();
        StopNow(recorder);
        EXPECT_TRUE(held) << "the encoder was never held";
        EXPECT_GE(leftOutWhileHeld, LeftOutWhileHeld)
            << "the capture went on grabbing pictures for a full queue";
        EXPECT_LE(handedOverWhileHeld, c.mostHandedOver);
        const QStringList dropped = crumbs.filter("_dropped_");
        ASSERT_EQ(dropped.size(), 1) << crumbs.join(' ').toStdString();
        const QString prefix = SettingsRecord.LastStep.text() + ":ScreenRecorderThread_dropped_";
        ASSERT_TRUE(dropped[0].startsWith(prefix)) << dropped[0].toStdString();
        EXPECT_GE(dropped[0].mid(prefix.size()).toLongLong(), leftOutWhileHeld);
        TakeReports();
    }
}

// An H.264 encoder whose pictures, or whose finish, fail.
class FailingEncoder : public TMFEncoder {
public:
    explicit FailingEncoder(bool failsPictures) : FailsPictures(failsPictures) {}
    int32_t StartEncode() override {
        FSampleVideoDuration = SlotTime(1, FVideoFramePS);
        return MF_S_OK;
    }
    int32_t AddVideoFrame(const uint8_t* picture) override {
        PassSlots(1);
        return picture && FailsPictures ? Failure : MF_S_OK;
    }
    int32_t StopEncode() override { return FailsPictures ? MF_S_OK : Failure; }
    static constexpr int32_t Failure = int32_t(0x80004005);
    bool FailsPictures;
};

// The status names the encoder call that failed first by the capture path's own numbers. The
// change-driven path: 4 a new picture, 7 the final picture at the stop, 8 the finish; the paced
// path (GetImage, chosen or the fallback): 3 a new picture, 4 the only picture at the stop when
// nothing was recorded, 5 the finish.
TEST_F(ScreenRecording, TheFailingEncoderCallIsNumberedByTheCapturePath) {
    const struct {
        const char* name;
        uint8_t method;
        bool shm, records, failsPictures;
        int step;
    } cases[] = {
        {"changes, the first picture", CaptureMethodChanges, true, true, true, 4},
        {"changes, the only picture", CaptureMethodChanges, true, false, true, 7},
        {"changes, the finish", CaptureMethodChanges, true, true, false, 8},
        {"paced, the first picture", CaptureMethodGetImage, true, true, true, 3},
        {"paced, the only picture", CaptureMethodGetImage, true, false, true, 4},
        {"paced, the finish", CaptureMethodGetImage, true, true, false, 5},
        {"fallback, the first picture", CaptureMethodChanges, false, true, true, 3},
        {"fallback, the finish", CaptureMethodChanges, false, true, false, 5},
    };
    OwnXServer server;
    ASSERT_TRUE(server.Ok());
    // Without shared memory the change-driven method falls back to the paced path.
    OwnXServer withoutShm({"-extension", "MIT-SHM"});
    ASSERT_TRUE(withoutShm.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMFScreenRecorderThread worker(Area, WorkerOutput(c.name, ScreenModeMP4), c.method,
                                       (c.shm ? server : withoutShm).Display);
        const bool failsPictures = c.failsPictures;
        worker.CreateEncoder = [failsPictures] {
            return std::make_unique<FailingEncoder>(failsPictures);
        };
        ASSERT_TRUE(RunWorker(worker, c.records));
        EXPECT_EQ(worker.m_hr(), FailingEncoder::Failure);
        EXPECT_EQ(worker.m_step(), c.step) << worker.GetStatus().toStdString();
    }
}

} // namespace
