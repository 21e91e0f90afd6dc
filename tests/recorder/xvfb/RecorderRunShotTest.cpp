// The recorder's windows on a real X server while a video is recorded from the screen and the
// camera (fake engines): the tool bar docked under the frame with its writing lights, the webcam
// preview where the overlay goes, and the drawing tool bar 5 pixels right of the frame. Also the
// Voice button's level meter and volume beside its label on the start page.

#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"
#include "tests/recorder/FakeEngines.h"
#include "tests/support/GoldenImage.h"

#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The smallest rectangle that holds every pixel in which two pictures of one size differ; null
// when they are the same.
QRect ChangedPixels(const QImage& before, const QImage& after) {
    const QImage a = before.convertToFormat(QImage::Format_ARGB32);
    const QImage b = after.convertToFormat(QImage::Format_ARGB32);
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// What the start page's Voice button draws, each part found by drawing the button with and
// without it: the level bar at full level, the volume number and the label "Voice" never cover
// one another, and all three lie inside the button.
TEST(RecorderRunShot, TheVoiceLevelBarAndVolumeStayClearOfTheLabel) {
    const TSettingsRecord saved = SettingsRecord;
    QTemporaryDir folder;
    SetDefaultSettings(SettingsRecord);
    SettingsRecord.RecordingsFolders.Slots[1].setText(folder.path());
    SettingsRecord.RecordScreen = SettingsRecord.RecordCamera = SettingsRecord.RecordSound = 0;
    SettingsRecord.RecordMic = 1;
    InstalledFakeEngines engines;
    TRRecorder recorder;
    recorder.MutexName =
        QString("Tavrin_Recorder_Meter_%1").arg(QCoreApplication::applicationPid());
    recorder.Devices.Cameras = [] { return QStringList(); };
    recorder.Devices.AudioDevices = [](int) { return QStringList{"Mic"}; };
    recorder.Devices.FreeKB = [](const QString&) { return uint64_t(1) << 30; };
    recorder.AskUser = [](const QString&, int, int) { return 1; };
    recorder.PopulateMicMenu();
    recorder.PopulateSCMenu();
    bool down = false;
    QRect button, label, bar, volume;
    QTimer::singleShot(0, &recorder, [&] {
        recorder.OpenDevicesNow();
        auto* voice = qobject_cast<TRMeterButton*>(recorder.MicButton());
        down = voice && voice->isChecked() && voice->text() == "Voice";
        if (down) {
            voice->SetLevel(0);
            voice->SetVolume(-1);
            const QImage plain = voice->grab().toImage();
            voice->SetLevel(100);
            bar = ChangedPixels(plain, voice->grab().toImage());
            KeepInGallery(recorder.grab().toImage(), "recorder_voice_meter.png");
            voice->SetLevel(0);
            voice->SetVolume(100);
            volume = ChangedPixels(plain, voice->grab().toImage());
            voice->SetVolume(-1);
            // The same size without the text: only the text's pixels change.
            voice->setFixedSize(voice->size());
            voice->setText(QString());
            label = ChangedPixels(plain, voice->grab().toImage());
            button = voice->rect();
        }
        recorder.close();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    recorder.Execute(true, screen, camera, mic, sound);
    SettingsRecord = saved;
    ASSERT_TRUE(down) << "the Voice button is not down";
    ASSERT_FALSE(bar.isNull() || label.isNull() || volume.isNull());
    const auto text = [](const QRect& r) {
        return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    SCOPED_TRACE(QString("label %1 bar %2 volume %3 button %4")
                     .arg(text(label), text(bar), text(volume), text(button))
                     .toStdString());
    EXPECT_FALSE(bar.intersects(label));
    EXPECT_FALSE(volume.intersects(label));
    EXPECT_FALSE(volume.intersects(bar));
    for (const QRect& part : {bar, label, volume})
        EXPECT_TRUE(button.contains(part));
}

TEST(RecorderRunShot, TheToolBarThePreviewAndTheDrawingToolBarWhileRecording) {
    const TSettingsRecord saved = SettingsRecord;
    QTemporaryDir folder;
    SetDefaultSettings(SettingsRecord);
    TSettingsRecord& s = SettingsRecord;
    s.RecordingsFolders.Slots[1].setText(folder.path());
    s.RecordScreen = s.RecordCamera = 1;
    s.RecordMic = s.RecordSound = 0;
    s.CountdownSeconds = 0;
    s.FullScreen = 0;
    s.RecentAreas[0] = {1000, 420, 1640, 780}; // 640 x 360
    s.RecorderRect = {1100, 500, 1500, 560};   // over the area: docked below it
    s.DrawerButtonsRect = {};
    s.CameraPosition = 5, s.CameraScale = 3, s.CameraMarginX = s.CameraMarginY = 10;
    InstalledFakeEngines engines;
    TrecordWindow frame;
    TpreviewCamera preview;
    Tdrawerbuttons drawing;
    TRRecorder recorder;
    recorder.MutexName = QString("Tavrin_Recorder_Shot_%1").arg(QCoreApplication::applicationPid());
    recorder.Devices.Cameras = [] { return QStringList{"Cam"}; };
    TWebCamFormat vga;
    vga.FPS = 30, vga.Width = 640, vga.Height = 480, vga.SubType = MFVideoFormat_YUY2;
    recorder.Devices.CameraFormats = [vga](const QString&) { return TWebCamFormats{vga}; };
    recorder.Devices.TestCamera = [](const QString&, const TWebCamFormat&) { return 0; };
    recorder.Devices.CameraSubTypes = [](const QString&) { return QString(); };
    recorder.Devices.AudioDevices = [](int) { return QStringList(); };
    recorder.Devices.FreeKB = [](const QString&) { return uint64_t(1) << 30; };
    recorder.AskUser = [](const QString&, int, int) { return 1; };
    recorder.PopulateMicMenu();
    recorder.PopulateSCMenu();
    // A camera picture: orange with a dark diagonal band.
    std::vector<uint8_t> picture(640 * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* p = &picture[(size_t(y) * 640 + x) * 4];
            const bool band = std::abs(x - y) < 60;
            p[0] = band ? 60 : 30, p[1] = band ? 40 : 140, p[2] = band ? 40 : 240, p[3] = 255;
        }
    QRect area, drawingBounds, toolbar, previewBounds;
    bool screenLight = false;
    QTimer::singleShot(0, &recorder, [&] {
        recorder.OpenDevicesNow();
        engines.factory.lastCamera->OnReceiveData(640, 480, picture.data());
        recorder.DrawButton()->click();
        recorder.StartClicked();
        engines.factory.lastScreen->OnReceiveSize(300);
        engines.factory.lastScreen->OnReceiveSize(600);
        screenLight =
            recorder.ScreenWriting()->isVisible() && recorder.ScreenWriting()->Alpha() == 40;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&drawing));
        QTest::qWait(300);
        area = recorder.Frame()->GetCaptureRect();
        drawingBounds = drawing.frameGeometry();
        toolbar = recorder.frameGeometry();
        previewBounds = preview.frameGeometry();
        QScreen* screen = QGuiApplication::primaryScreen();
        KeepInGallery(screen->grabWindow(0, 960, 400, 900, 560).toImage(),
                      "recorder_recording_windows.png");
        KeepInGallery(
            screen->grabWindow(0, toolbar.x(), toolbar.y(), toolbar.width(), toolbar.height())
                .toImage(),
            "recorder_toolbar_recording.png");
        recorder.StopButton()->click();
    });
    bool screen = false, camera = false, mic = false, sound = false;
    EXPECT_TRUE(recorder.Execute(true, screen, camera, mic, sound));
    EXPECT_TRUE(screenLight);
    EXPECT_EQ(area, QRect(1000, 420, 640, 360));
    // The frame's window is one pixel larger than the area on every side.
    EXPECT_EQ(drawingBounds.topLeft(), QPoint(area.right() + 2 + 5, area.top() - 1));
    EXPECT_EQ(toolbar.topLeft(), QPoint(area.left(), area.bottom() + 1 + 5));
    // The overlay at the bottom right, 10 pixels in, 40 % of the camera.
    EXPECT_EQ(previewBounds, QRect(1640 + 1 - 256 - 10, 780 + 1 - 192 - 10, 256, 192));
    SettingsRecord = saved;
}

} // namespace
