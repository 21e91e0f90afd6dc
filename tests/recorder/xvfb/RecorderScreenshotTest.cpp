// The tool bar's screenshot button on fake engines: each shot is written into the images folder
// and listed with its recording time, a shot while paused with the time of the pause; a shot
// before the recording shows the screen without the capture frame drawn over the area; a shot
// that cannot be written is told, while a recording runs only after its stop.

#include "../FakeEngines.h"
#include "core/URSettings.h"
#include "platform/imaging/ImageFile.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/support/ForeignWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

namespace {

bool allWhite(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

class RecorderScreenshotTest : public ::testing::Test {
protected:
    RecorderScreenshotTest() {
        SetDefaultSettings(SettingsRecord);
        TSettingsRecord& s = SettingsRecord;
        s.RecordScreen = 1;
        s.RecordMic = s.RecordSound = s.RecordCamera = 0;
        s.CountdownSeconds = 0;
        s.ScreenshotSound = 0;
        s.ScreenshotFormat = 1;
        for (TRHotkey& key : s.RecorderHotkeys)
            key.Enable = 0;
        s.RecentAreas[0] = {1000, 600, 1064, 648};
        AddImagesFolder(s, images.path());
        recorder.MutexName =
            QString("Tavrin_Recorder_Shot_Test_%1").arg(QCoreApplication::applicationPid());
        recorder.Devices.Cameras = [] { return QStringList(); };
        recorder.Devices.AudioDevices = [](int) { return QStringList(); };
        recorder.Devices.HardwareH264 = [] { return false; };
        recorder.Devices.FreeKB = [](const QString&) { return uint64_t(1) << 40; };
        recorder.AskUser = [](const QString&, int, int) { return 1; };
        recorder.DirTempProject = temp.path();
    }
    ~RecorderScreenshotTest() override { SettingsRecord = saved; }

    TSettingsRecord saved = SettingsRecord;
    QTemporaryDir images, temp;
    InstalledFakeEngines engines;
    TRRecorder recorder;
};

TEST_F(RecorderScreenshotTest, ShotsJoinTheListWithTheirRecordingTime) {
    bool enabledBeforeScreen = true;
    QSize area;
    QTimer::singleShot(0, [&] {
        enabledBeforeScreen = recorder.ScreenshotButton()->isEnabled();
        recorder.OpenDevicesNow();
        recorder.StartClicked();
        area = recorder.Frame()->GetCaptureRect().size();
        TRRecordingRun* run = recorder.Run();
        const int64_t start = run->StartTime();
        run->NowMs = [start] { return start + 5000; };
        recorder.PauseButton()->click();
        run->NowMs = [start] { return start + 9000; };
        recorder.ScreenshotButton()->click(); // paused: the time of the pause
        recorder.PauseButton()->click();
        run->NowMs = [start] { return start + 12000; };
        recorder.ScreenshotButton()->click(); // 12 s less 4 s of pause
        recorder.StopButton()->click();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    ASSERT_TRUE(recorder.Execute(false, screen, camera, mic, sound));
    EXPECT_FALSE(enabledBeforeScreen);
    ASSERT_EQ(recorder.screenshotslist.size(), 2u);
    EXPECT_EQ(recorder.screenshotslist[0].Time, 5000u);
    EXPECT_EQ(recorder.screenshotslist[1].Time, 8000u);
    for (const TRScreenShotRecord& shot : recorder.screenshotslist) {
        const QFileInfo file(shot.FileName);
        EXPECT_EQ(file.absolutePath(), QDir(images.path()).absolutePath());
        EXPECT_TRUE(file.fileName().startsWith("Screenshot ")) << shot.FileName.toStdString();
        EXPECT_EQ(file.suffix(), "png");
        EXPECT_EQ(platform::imaging::readImage(shot.FileName).size(), area);
    }
}

// Before the recording the frame's panel and points lie inside the area; the shot is of what the
// frame covers, here a white window of another client.
TEST_F(RecorderScreenshotTest, AShotBeforeTheRecordingLeavesTheFrameOut) {
    SettingsRecord.RecentAreas[0] = {200, 200, 840, 560};
    recorder.SettleMs = 0; // the server paints the white itself: nothing to wait for
    const ForeignWindow below(QRect(100, 100, 900, 600), "Below");
    bool frameShown = false;
    QTimer::singleShot(0, [&] {
        recorder.OpenDevicesNow();
        const QRect area = recorder.Frame()->GetCaptureRect();
        frameShown = QTest::qWaitFor([&] {
            return !allWhite(QGuiApplication::primaryScreen()
                                 ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                 .toImage());
        });
        recorder.ScreenshotButton()->click();
        recorder.close();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    recorder.Execute(false, screen, camera, mic, sound);
    ASSERT_TRUE(frameShown);
    ASSERT_EQ(recorder.screenshotslist.size(), 1u);
    const QImage shot = platform::imaging::readImage(recorder.screenshotslist[0].FileName);
    EXPECT_EQ(shot.size(), QSize(640, 360));
    EXPECT_TRUE(allWhite(shot));
}

// A shot that cannot be written (here into a folder that takes no new file, even from root)
// tells the user why and is not listed.
TEST_F(RecorderScreenshotTest, AShotThatCannotBeWrittenTellsWhy) {
    AddImagesFolder(SettingsRecord, QStringLiteral("/proc"));
    ASSERT_EQ(GetImagesFolder(SettingsRecord), "/proc");
    QStringList messages;
    recorder.AskUser = [&](const QString& text, int, int) {
        messages << text;
        return 1;
    };
    QTimer::singleShot(0, [&] {
        recorder.OpenDevicesNow();
        recorder.ScreenshotButton()->click();
        recorder.close();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    recorder.Execute(false, screen, camera, mic, sound);
    EXPECT_TRUE(recorder.screenshotslist.empty());
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages[0].startsWith("The screenshot could not be saved: ") &&
                messages[0].size() > 36)
        << messages[0].toStdString();
}

// While the recording runs, a box would be recorded over the area and would hold the stop and
// pause keys: the shots that cannot be written, paused or not, are told in one box after the stop.
TEST_F(RecorderScreenshotTest, AShotThatCannotBeWrittenWhileRecordingIsToldAfterTheStop) {
    AddImagesFolder(SettingsRecord, QStringLiteral("/proc"));
    ASSERT_EQ(GetImagesFolder(SettingsRecord), "/proc");
    struct Asked {
        QString Text;
        bool WhileRecording;
    };
    std::vector<Asked> asked;
    recorder.AskUser = [&](const QString& text, int, int) {
        asked.push_back({text, recorder.Run() && recorder.Run()->Recording()});
        return 1;
    };
    std::size_t askedBeforeStop = 0;
    QTimer::singleShot(0, [&] {
        recorder.OpenDevicesNow();
        recorder.StartClicked();
        recorder.ScreenshotButton()->click();
        recorder.PauseButton()->click();
        recorder.ScreenshotButton()->click();
        askedBeforeStop = asked.size();
        recorder.StopButton()->click();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    ASSERT_TRUE(recorder.Execute(false, screen, camera, mic, sound));
    EXPECT_TRUE(recorder.screenshotslist.empty());
    EXPECT_EQ(askedBeforeStop, 0u) << asked.front().Text.toStdString();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].WhileRecording);
    const QStringList lines = asked[0].Text.split('\n');
    EXPECT_GE(lines.size(), 1);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("The screenshot could not be saved: ") && line.size() > 36)
            << line.toStdString();
}

} // namespace
