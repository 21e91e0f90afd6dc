// A video-mode run that keeps the camera, the voice and the sound in separate files as well, on
// the scripted camera and the tests' sound server: the engines open for the meters and the
// preview before REC, yet the files they write carry the recording's own time stamp; and a run
// thrown away after the settings moved its folder leaves no file of it anywhere.

#include "capture/URCaptureEngines.h"
#include "core/URSettings.h"
#include "core/ui/URMessageBox.h"
#include "media/UWebCamApi.h"
#include "platform/camera/Devices.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URVideoRecorderPages.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/camera/FakeCamera.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int Width = 160, Height = 120;

fakecam::Device grayCamera() {
    fakecam::Device d;
    d.path = "/dev/video0";
    d.card = "Test Cam";
    const uint32_t yuyv = platform::camera::fourcc('Y', 'U', 'Y', 'V');
    d.formats = {{yuyv, {{Width, Height, {{1, 30}}}}}};
    d.frames = [bytes = fakecam::FrameBytes(yuyv, Width, Height)](
                   int k, std::vector<uint8_t>& frame, int64_t& dueMs) {
        frame.assign(bytes, 128);
        dueMs = k * 33;
        return true;
    };
    return d;
}

class SideFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        InstallCaptureEngines();
    }
    void TearDown() override {
        RemoveCaptureEngines();
        SettingsRecord = saved;
    }

    // Camera, voice and sound, each also in a file of its own, into `folder`; no question is
    // asked but the one that throws a recording away, answered Yes.
    void Prepare(const QString& folder) {
        const TWebCamFormats offered = GetWebCamFormats("Test Cam", false);
        ASSERT_FALSE(offered.empty());
        TSettingsRecord& s = SettingsRecord;
        s.RecordingsFolders.Slots[1].setText(folder);
        s.CameraName.setText("Test Cam");
        s.CameraStream = offered[0].Stream;
        s.CameraWidth = offered[0].Width;
        s.CameraHeight = offered[0].Height;
        s.CameraFPS = offered[0].FPS;
        s.CameraSubType = offered[0].SubType;
        s.CameraFormatType = offered[0].FormatType;
        s.RecordScreen = 0;
        s.RecordCamera = s.RecordMic = s.RecordSound = 1;
        s.CameraFile = s.MicFile = s.SoundFile = 1;
        s.CountdownSeconds = 0;
        recorder.MutexName =
            QString("Tavrin_Recorder_Test_%1").arg(QCoreApplication::applicationPid());
        recorder.Devices.AudioDevices = [](int flow) {
            return QStringList{flow == 1 ? "tavrin_null.monitor" : "tavrin_null"};
        };
        recorder.Devices.HardwareH264 = [] { return false; };
        recorder.AskUser = [](const QString& text, int, int) {
            EXPECT_EQ(text, "Are you sure want to delete this recording and quit?");
            return int(TRMessageBox::IDYES);
        };
        recorder.PopulateMicMenu();
        recorder.PopulateSCMenu();
        dialog.Devices = recorder.Devices;
    }

    // Presses REC at a later millisecond than the opening of the devices, whose names the
    // engines took, records for a while, then does `end`.
    void RecordThen(const std::function<void()>& end) {
        const QString opened = recorder.Names.Recording;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return "Recording " + RecorderTimeStamp(QDateTime::currentDateTime()) != opened;
        }));
        recorder.StartClicked();
        QTest::qWait(1500);
        end();
    }

    bool Run(const std::function<void()>& steps) {
        QTimer::singleShot(0, &recorder, steps);
        bool screen = false, camera = false, mic = false, sound = false;
        return recorder.Execute(true, screen, camera, mic, sound);
    }

    // The names of the files in the folder, one a line.
    static std::string FilesIn(const QTemporaryDir& folder) {
        return QDir(folder.path()).entryList(QDir::Files, QDir::Name).join('\n').toStdString();
    }

    TSettingsRecord saved{};
    fakecam::Cameras cameras{{grayCamera()}};
    TRRecorder recorder;
    TRVideoRecorderSettings dialog;
};

TEST_F(SideFilesTest, TheFilesOnDiskCarryTheRecordingsStamp) {
    SKIP_WITHOUT_SOUND_SERVER();
    QTemporaryDir folder;
    Prepare(folder.path());
    const bool ok = Run([this] {
        recorder.OpenDevicesNow();
        RecordThen([this] { recorder.StopButton()->click(); });
    });
    ASSERT_TRUE(ok);
    const QString stamp = recorder.filename_recording.mid(QString("Recording ").size());
    EXPECT_EQ(FilesIn(folder),
              QStringList({"Camera " + stamp + ".mp4", "Recording " + stamp + ".mp4",
                           "Sound " + stamp + ".m4a", "Voice " + stamp + ".m4a"})
                  .join('\n')
                  .toStdString());
}

TEST_F(SideFilesTest, ARunThrownAwayAfterItsFolderChangedLeavesNoFile) {
    SKIP_WITHOUT_SOUND_SERVER();
    QTemporaryDir folder, other;
    Prepare(folder.path());
    const bool ok = Run([&] {
        recorder.OpenDevicesNow();
        // The sources reopen in the folder the dialog names.
        QTimer::singleShot(0, [&] {
            dialog.output.edFolder->SetPath(other.path());
            dialog.SaveButton()->click();
        });
        recorder.SettingsButton()->click();
        RecordThen([this] { recorder.close(); });
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(SettingsRecord.RecordingsFolders.Slots[1].text(), other.path());
    EXPECT_EQ(FilesIn(other), "");
    EXPECT_EQ(FilesIn(folder), "");
}

} // namespace
