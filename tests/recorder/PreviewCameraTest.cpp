// The webcam preview window: its bounds from the settings and the capture area, and its picture
// (mask, border ring, mirroring, the plain project-mode camera) checked at key pixels.

#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class PreviewCameraTest : public ::testing::Test {
protected:
    PreviewCameraTest() {
        SetDefaultSettings(SettingsRecord);
        TSettingsRecord& s = SettingsRecord;
        s.CameraWidth = 1280;
        s.CameraHeight = 720;
        s.CameraScale = 4;
        s.CameraMask = cmCircle;
        s.CameraPosition = 2;
        s.CameraMarginX = s.CameraMarginY = 5;
        s.CameraBorderWidth = 4;
        s.CameraBorderColor = 0x0000FF; // red
        s.CameraOpacity = 100;
        s.CameraFlipH = s.CameraFlipV = 0;
        recorder.RecordToVideo = true;
        recorder.ScreenButton()->setChecked(true);
        recorder.Frame()->setGeometry(100, 50, 1000, 600);
        // Left half blue, right half green.
        camera.fill(QColor(0, 0, 255));
        for (int y = 0; y < camera.height(); ++y)
            for (int x = camera.width() / 2; x < camera.width(); ++x)
                camera.setPixelColor(x, y, QColor(0, 255, 0));
    }
    ~PreviewCameraTest() override { SettingsRecord = saved; }

    QColor at(int x, int y) {
        preview.UpdateState();
        preview.SetCameraFrame(camera);
        return preview.grab().toImage().pixelColor(x, y);
    }

    TSettingsRecord saved = SettingsRecord;
    TRRecorder recorder;
    TpreviewCamera preview;
    QImage camera{64, 36, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(PreviewCameraTest, TheCircleStandsByTheMarginsAndTheUserCannotDragIt) {
    preview.winId();
    preview.UpdateState();
    // 50 % of 1280 x 720; the circle of 360 px stands 5 px from the frame's top and right edges.
    EXPECT_EQ(preview.geometry(), QRect(1100 - 640 + 135, 55, 640, 360));
    EXPECT_TRUE(preview.windowHandle()->flags() & Qt::WindowTransparentForInput);
    SettingsRecord.CameraPosition = 0; // custom: centred, and the user may drag it
    preview.UpdateState();
    EXPECT_EQ(preview.geometry(), QRect(100 + 180, 50 + 120, 640, 360));
    EXPECT_FALSE(preview.windowHandle()->flags() & Qt::WindowTransparentForInput);
}

TEST_F(PreviewCameraTest, MaskBorderAndMirroringAtKeyPixels) {
    EXPECT_EQ(at(5, 5).alpha(), 0);             // outside the circle
    EXPECT_EQ(at(320, 1), QColor(255, 0, 0));   // the 4-px ring inside the circle
    EXPECT_EQ(at(300, 180), QColor(0, 0, 255)); // left half of the camera
    EXPECT_EQ(at(340, 180), QColor(0, 255, 0)); // right half
    SettingsRecord.CameraFlipH = 1;
    EXPECT_EQ(at(300, 180), QColor(0, 255, 0));
    SettingsRecord.CameraOpacity = 50;
    EXPECT_NEAR(at(340, 180).alpha(), 128, 1);
    SettingsRecord.CameraOpacity = 5; // out of range: opaque
    EXPECT_EQ(at(340, 180).alpha(), 255);
}

TEST_F(PreviewCameraTest, ProjectModeShowsThePlainCameraShrunk) {
    recorder.RecordToVideo = false;
    preview.UpdateState();
    EXPECT_EQ(preview.size(), QSize(320, 180));
    EXPECT_EQ(at(1, 1), QColor(0, 0, 255)); // no mask, no border
    EXPECT_EQ(at(318, 178), QColor(0, 255, 0));
}

// Where the user may drag the preview, a press and a move drag it; the second press of a double
// click does not, so a move with the button still held after it leaves the preview in place.
TEST_F(PreviewCameraTest, APressDragsThePreviewTheSecondPressOfADoubleClickDoesNot) {
    recorder.RecordToVideo = false; // project mode: always draggable
    preview.UpdateState();
    const QPoint grip(10, 10);
    const auto send = [&](QEvent::Type type, QPoint by, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        const QPoint global = QPoint(200, 100) + grip + by;
        QMouseEvent event(type, QPointF(grip), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(&preview, &event);
    };
    struct Case {
        const char* what;
        bool doubleClick;
        QPoint lands;
    };
    const Case cases[] = {
        {"a press and a move", false, {230, 120}},
        {"a double click and a move", true, {200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview.move(200, 100);
        send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
        if (c.doubleClick) { // the toolkit's order: press, release, double click
            send(QEvent::MouseButtonRelease, {}, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, {}, Qt::LeftButton, Qt::LeftButton);
        }
        send(QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(preview.pos(), c.lands);
        send(QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
    }
}

// The video recorder settings dialog as the preview sees it.
class EditedLook : public TRCameraLookSource {
public:
    std::optional<TRCameraOverlayValues> Look;
    std::optional<TRCameraOverlayValues> LiveCameraLook() const override { return Look; }
};

TEST_F(PreviewCameraTest, TheValuesBeingEditedWinInVideoModeOnly) {
    EditedLook dialog;
    preview.SetLookSource(&dialog);
    EXPECT_EQ(at(340, 180), QColor(0, 255, 0)); // nothing edited: the settings hold
    TRCameraOverlayValues edited = StoredCameraLook(SettingsRecord);
    edited.Scale = 9; // 100 %: 1280 x 720
    edited.Chroma = true;
    edited.ChromaColor = 0x00FF00;
    edited.BorderWidth = 0;
    dialog.Look = edited;
    preview.UpdateState();
    EXPECT_EQ(preview.size(), QSize(1280, 720));
    EXPECT_EQ(at(700, 360).alpha(), 0);         // the green half keyed out
    EXPECT_EQ(at(600, 360), QColor(0, 0, 255)); // the blue half stays
    EXPECT_EQ(at(620, 4), QColor(0, 0, 255));   // no border any more
    recorder.RecordToVideo = false; // project mode: the plain camera, whatever is edited
    EXPECT_EQ(at(300, 90), QColor(0, 255, 0));
    EXPECT_EQ(preview.size(), QSize(320, 180));
    recorder.RecordToVideo = true;
    dialog.Look.reset(); // the dialog closed: the settings again
    EXPECT_EQ(at(340, 180), QColor(0, 255, 0));
    EXPECT_EQ(preview.size(), QSize(640, 360));
    preview.SetLookSource(nullptr);
}

} // namespace
