// The webcam preview on a real X server: a chroma-keyed camera over a blurred picture in the
// circle mask with its border, as the screen shows it.

#include "platform/imaging/ImageFile.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "tests/support/GoldenImage.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void ExpectNear(QColor got, QColor want, int tolerance) {
    EXPECT_NEAR(got.red(), want.red(), tolerance);
    EXPECT_NEAR(got.green(), want.green(), tolerance);
    EXPECT_NEAR(got.blue(), want.blue(), tolerance);
}

TEST(PreviewShot, AKeyedCameraOverABlurredPicture) {
    const TSettingsRecord saved = SettingsRecord;
    QTemporaryDir dir;
    // The background: blue above, white below, a black bar at x 28..35.
    QImage back(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            back.setPixelColor(x, y,
                               x >= 28 && x < 36 ? QColor(Qt::black)
                               : y < 24          ? QColor(0, 0, 255)
                                                 : QColor(255, 255, 255));
    const QString backFile = dir.filePath("back.png");
    ASSERT_TRUE(platform::imaging::writeImage(backFile, back).isEmpty());
    // The camera: a green screen with a red disc in the middle.
    QImage camera(320, 180, QImage::Format_RGB32);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const int dx = x - 160, dy = y - 90;
            camera.setPixelColor(
                x, y, dx * dx + dy * dy < 40 * 40 ? QColor(255, 0, 0) : QColor(0, 255, 0));
        }
    SetDefaultSettings(SettingsRecord);
    TSettingsRecord& s = SettingsRecord;
    s.CameraWidth = 640, s.CameraHeight = 360, s.CameraScale = 4; // 320 x 180
    s.CameraMask = 3, s.CameraPosition = 1, s.CameraMarginX = s.CameraMarginY = 0;
    s.CameraBorderWidth = 3, s.CameraBorderColor = 0xFFFFFF;
    s.CameraChroma = 1, s.CameraChColor = 0x00FF00, s.CameraChTol = 10;
    s.CameraBack = 1, s.CameraBackFile.setText(backFile), s.CameraBackBlur = 3;
    {
        TRRecorder recorder;
        recorder.RecordToVideo = true;
        recorder.ScreenButton()->setChecked(true);
        recorder.Frame()->setGeometry(100, 100, 800, 500);
        TpreviewCamera preview;
        preview.SetCameraFrame(camera);
        preview.ShowAnimate(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        QTest::qWait(100);
        const QRect at = preview.geometry();
        EXPECT_EQ(at, QRect(100 - 70, 100, 320, 180));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        KeepInGallery(shot, "preview_keyed_blurred.png");
        // Stretched by 5 x 3.75 from the background; the circle (diameter 180) is centred.
        // The points keyed in lie 8 background pixels (2.7 deviations) from every edge.
        ExpectNear(shot.pixelColor(160, 90), QColor(255, 0, 0), 0);      // the disc stays
        ExpectNear(shot.pixelColor(100, 40), QColor(0, 0, 255), 6);      // blue above
        ExpectNear(shot.pixelColor(220, 140), QColor(255, 255, 255), 6); // white below
        ExpectNear(shot.pixelColor(160, 1), QColor(255, 255, 255), 0);   // the border ring
        preview.HideAnimate();
    }
    SettingsRecord = saved;
}

} // namespace
