// The webcam quality dialog on a scripted camera: the camera's ranges and values shown, user
// changes written at once, "Cancel" and "Default" writing only what the camera gave, and a
// camera without controls refused with the tool bar's message.
#include "core/ui/URGPEditEx.h"
#include "recorder/ui/URCameraQuality.h"
#include "recorder/ui/URRecorder.h"
#include "tests/support/camera/FakeCamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace {

using fakecam::ControlWrite;
using Writes = std::vector<ControlWrite>;

constexpr uint32_t Boolean = V4L2_CTRL_TYPE_BOOLEAN, Menu = V4L2_CTRL_TYPE_MENU;

fakecam::Device Camera(const std::string& card, std::vector<fakecam::ControlSpec> controls) {
    fakecam::Device d;
    d.path = "/dev/video0";
    d.card = card;
    d.formats = {{V4L2_PIX_FMT_YUYV, {{64, 32, {{1, 30}}}}}};
    d.controls = std::move(controls);
    return d;
}

// Brightness, contrast, hue with its automatic on, white balance with its automatic off, gain
// without one, the power line at 50 Hz; no saturation, sharpness, gamma, backlight or colour
// effect.
fakecam::Device Webcam() {
    return Camera("Webcam",
                  {{V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0, 10},
                   {V4L2_CID_CONTRAST, "Contrast", 0, 100, 1, 50, 60},
                   {V4L2_CID_HUE, "Hue", -180, 180, 1, 0, 5},
                   {V4L2_CID_AUTO_WHITE_BALANCE, "WB auto", 0, 1, 1, 1, 0, Boolean},
                   {V4L2_CID_GAIN, "Gain", 0, 255, 1, 32, 40},
                   {V4L2_CID_POWER_LINE_FREQUENCY, "Power", 0, 2, 1, 2, 1, Menu},
                   {V4L2_CID_HUE_AUTO, "Hue auto", 0, 1, 1, 0, 1, Boolean},
                   {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "WB", 2800, 6500, 1, 4600, 5000}});
}

// Runs the dialog; `inside` acts while it is shown and closes it.
bool RunDialog(TCameraQualityForm& form, const QString& name, const std::function<void()>& inside) {
    QTimer::singleShot(0, &form, inside);
    return form.Execute(name);
}

TEST(CameraQuality, ShowsTheCamerasRangesAndValuesWithoutWriting) {
    fakecam::Cameras cameras({Webcam()});
    TCameraQualityForm form;
    const auto row = [&form](int p) { return form.RowOf(p); };
    Writes whileShown{{1, 1}};
    ASSERT_TRUE(RunDialog(form, "Webcam", [&] {
        whileShown = cameras.controlWrites();
        EXPECT_EQ(form.windowTitle(), "Webcam");
        const auto* brightness = row(ProcAmpBrightness);
        EXPECT_TRUE(brightness->Editor->isEnabled());
        EXPECT_EQ(brightness->Editor->MinValue(), -64);
        EXPECT_EQ(brightness->Editor->MaxValue(), 64);
        EXPECT_EQ(brightness->Editor->Value(), 10);
        EXPECT_FALSE(brightness->Auto->isEnabled()); // no automatic brightness
        // Hue is automatic: its box ticked, its editor off.
        EXPECT_TRUE(row(ProcAmpHue)->Auto->isChecked());
        EXPECT_FALSE(row(ProcAmpHue)->Editor->isEnabled());
        EXPECT_EQ(row(ProcAmpWhiteBalance)->Editor->Value(), 5000);
        EXPECT_TRUE(row(ProcAmpWhiteBalance)->Auto->isEnabled());
        EXPECT_FALSE(row(ProcAmpWhiteBalance)->Auto->isChecked());
        EXPECT_FALSE(row(ProcAmpGain)->Auto->isEnabled());
        for (int missing :
             {ProcAmpSaturation, ProcAmpSharpness, ProcAmpGamma, ProcAmpBacklightComp}) {
            EXPECT_FALSE(row(missing)->Editor->isEnabled()) << missing;
            EXPECT_FALSE(row(missing)->Auto->isEnabled()) << missing;
        }
        EXPECT_TRUE(form.PowerLine()->isEnabled());
        EXPECT_EQ(form.PowerLine()->currentText(), "50 Hz");
        EXPECT_FALSE(form.ColorEnable()->isEnabled());
        form.SaveButton()->click();
    }));
    EXPECT_EQ(whileShown, Writes{});
    EXPECT_EQ(form.Tag, 1);
    EXPECT_EQ(cameras.controlWrites(), Writes{}); // saved: nothing put back
}

TEST(CameraQuality, ChangesGoToTheCameraAndCancelRestoresOnlyWhatWasRead) {
    fakecam::Cameras cameras({Webcam()});
    TCameraQualityForm form;
    Writes changes;
    ASSERT_TRUE(RunDialog(form, "Webcam", [&] {
        form.RowOf(ProcAmpBrightness)->Editor->Edit()->setValue(20);
        form.RowOf(ProcAmpWhiteBalance)->Auto->click();
        form.PowerLine()->setCurrentIndex(1);
        changes = cameras.controlWrites();
        form.CancelButton()->click();
    }));
    EXPECT_EQ(changes, (Writes{{V4L2_CID_BRIGHTNESS, 20},
                               {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
                               {V4L2_CID_AUTO_WHITE_BALANCE, 1},
                               {V4L2_CID_POWER_LINE_FREQUENCY, 2}}));
    const Writes all = cameras.controlWrites();
    ASSERT_GE(all.size(), changes.size());
    const Writes restored(all.begin() + long(changes.size()), all.end());
    EXPECT_EQ(restored, (Writes{{V4L2_CID_BRIGHTNESS, 10},
                                {V4L2_CID_CONTRAST, 60},
                                {V4L2_CID_HUE, 5},
                                {V4L2_CID_HUE_AUTO, 1},
                                {V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
                                {V4L2_CID_GAIN, 40},
                                {V4L2_CID_POWER_LINE_FREQUENCY, 1}}));
}

TEST(CameraQuality, DefaultAppliesTheDefaultsWithTheFlagsTheDialogFound) {
    fakecam::Cameras cameras({Webcam()});
    TCameraQualityForm form;
    double shownBrightness = -1;
    ASSERT_TRUE(RunDialog(form, "Webcam", [&] {
        form.DefaultButton()->click();
        shownBrightness = form.RowOf(ProcAmpBrightness)->Editor->Value();
        form.SaveButton()->click();
    }));
    EXPECT_EQ(shownBrightness, 0);
    EXPECT_EQ(cameras.controlWrites(), (Writes{{V4L2_CID_BRIGHTNESS, 0},
                                               {V4L2_CID_CONTRAST, 50},
                                               {V4L2_CID_HUE, 0},
                                               {V4L2_CID_HUE_AUTO, 1},
                                               {V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                               {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600},
                                               {V4L2_CID_GAIN, 32},
                                               {V4L2_CID_POWER_LINE_FREQUENCY, 2}}));
}

TEST(CameraQuality, PowerLineOffOrAutomaticAndTheColourSwitch) {
    // Power line 0 (off) shows the menu disabled; the colour effect black and white unticks the
    // colour switch, and ticking it writes no effect.
    fakecam::Cameras cameras(
        {Camera("Mono", {{V4L2_CID_POWER_LINE_FREQUENCY, "Power", 0, 3, 1, 1, 0, Menu},
                         {V4L2_CID_COLORFX, "Effect", 0, 15, 1, 0, V4L2_COLORFX_BW, Menu}})});
    TCameraQualityForm form;
    ASSERT_TRUE(RunDialog(form, "Mono", [&] {
        EXPECT_FALSE(form.PowerLine()->isEnabled());
        EXPECT_TRUE(form.ColorEnable()->isEnabled());
        EXPECT_FALSE(form.ColorEnable()->isChecked());
        form.ColorEnable()->click();
        form.SaveButton()->click();
    }));
    EXPECT_EQ(cameras.controlWrites(), (Writes{{V4L2_CID_COLORFX, V4L2_COLORFX_NONE}}));
}

TEST(CameraQuality, ACameraWithoutControlsIsRefusedWithTheToolBarsMessage) {
    fakecam::Cameras cameras({Camera("Bare", {})});
    TCameraQualityForm form;
    EXPECT_FALSE(form.Execute("Bare"));
    EXPECT_FALSE(form.Execute("Nobody"));

    TSettingsRecord saved = SettingsRecord;
    SetDefaultSettings(SettingsRecord);
    QStringList messages;
    {
        TRRecorder recorder;
        recorder.MutexName =
            QString("Tavrin_Quality_Test_%1").arg(QCoreApplication::applicationPid());
        recorder.Devices.Cameras = [] { return QStringList{"Bare"}; };
        recorder.Devices.CameraFormats = [](const QString&) {
            TWebCamFormat f;
            f.FPS = 30;
            f.Width = 64;
            f.Height = 32;
            return TWebCamFormats{f};
        };
        recorder.Devices.CameraAvailable = [](const QString&) { return true; };
        recorder.AskUser = [&messages](const QString& text, int, int) {
            messages << text;
            return 1;
        };
        recorder.PopulateCameraMenu();
        QMenu* bare = recorder.CameraMenu()->actions()[0]->menu();
        ASSERT_EQ(bare->actions().last()->text(), "Advanced Settings");
        bare->actions().last()->trigger();
    }
    SettingsRecord = saved;
    EXPECT_EQ(messages, QStringList{"Bare\nThere was an error while accessing the configuration."
                                    "\nPlease try again."});
}

} // namespace
