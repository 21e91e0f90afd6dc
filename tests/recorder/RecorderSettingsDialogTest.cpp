// The recorder's two settings dialogs on scripted devices and a private settings record: stored
// values shown by their items or by the fallback items, the quick setup's Save touching only the
// dialog's own fields, a cancelled or tool-bar run storing nothing, hot key capture, the
// controls that follow the output format and the overlay's enabling rules, the missing output
// folder, the tool bar's copy with its fallbacks, and the webcam preview following the controls.
#include "core/UREditorServices.h"
#include "core/URUtils.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URGPEditEx.h"
#include "media/URExportFormats.h"
#include "platform/camera/Devices.h"
#include "recorder/ui/URHotkeyEdit.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URSettingsPages.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SettingsReadBack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Range = std::pair<std::size_t, std::size_t>; // first byte, one past the last
// Gives a field's bytes as a half-open range, so two neighbouring fields never share a byte. Only
// the field itself is covered: a field missing from a list of ranges counts as foreign, and the
// byte checks below then report it when a dialog writes it.
#define FIELD(name)                                                                                \
    Range {                                                                                        \
        offsetof(TSettingsRecord, name),                                                           \
            offsetof(TSettingsRecord, name) + sizeof(TSettingsRecord::name)                        \
    }

// Builds a camera mode as a device would report it. FormatType is not set here; a test that has to
// store it copies it from the returned value, so that all six values match the offered mode.
TWebCamFormat Format(int fps, int width, int height, const TRGuid& subType, int stream = 0) {
    TWebCamFormat f;
    f.Stream = stream;
    f.FPS = fps;
    f.Width = width;
    f.Height = height;
    f.SubType = subType;
    return f;
}

// Scripts each device query the dialogs make, so a test needs no hardware. Volume changes go to
// `volumes` through a captured pointer, which must outlive the returned object; with null they are
// dropped.
TRRecorderDevices FakeDevices(std::vector<std::pair<QString, float>>* volumes = nullptr) {
    TRRecorderDevices d;
    // "Cam A" is listed twice on purpose, at index 0 and index 2, to show which of two equal names
    // a stored name picks.
    d.Cameras = [] { return QStringList{"Cam A", "Cam B", "Cam A"}; };
    // "Cam B" has two modes that differ in all the values passed to Format, the stream included,
    // and every other name has a single one. A mode stored for Cam B therefore has no match once
    // the webcam changes to Cam A.
    d.CameraFormats = [](const QString& name) {
        if (name == "Cam B")
            return TWebCamFormats{Format(30, 640, 480, MFVideoFormat_YUY2),
                                  Format(15, 1280, 720, MFVideoFormat_NV12, 1)};
        return TWebCamFormats{Format(30, 320, 240, MFVideoFormat_YUY2)};
    };
    // Flow 1 answers with the two microphones, any other flow with the one loudspeaker.
    d.AudioDevices = [](int flow) {
        return flow == 1 ? QStringList{"Mic 1", "Mic 2"} : QStringList{"Speakers"};
    };
    // Volumes are fractions of 1, while the dialog shows percent: 0.4 for "Mic 2" appears as 40.
    // The other devices get a different value, so a dialog that asked for the wrong device would
    // show 90.
    d.AudioVolume = [](int, const QString& name) {
        return std::optional<float>(name == "Mic 2" ? 0.4f : 0.9f);
    };
    d.SetAudioVolume = [volumes](int, const QString& name, float v) {
        if (volumes)
            volumes->push_back({name, v});
    };
    d.HardwareH264 = [] { return true; };
    return d;
}

// An editor that notes which of its folder lists it was asked to show.
class FolderWatcher : public TREditorServices {
public:
    // Keeps the calls in the order they came. Tests compare the whole list, so a swapped order or
    // a second call fails as well.
    QStringList shown;
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    void ShowRecordingsFolder() override { shown << "recordings"; }
    void ShowImagesFolder() override { shown << "images"; }
};

// Runs `inside` once the dialog shows; it must close the dialog.
template <class Dialog, class Run>
bool WhileShown(Dialog& dialog, const std::function<void()>& inside, Run run) {
    // The timer has to be started before run(), because run() returns only when the dialog closes;
    // the dialog's own event loop then fires it. `inside` is copied into the timer's function,
    // while the dialog is held by reference and must outlive the run.
    QTimer::singleShot(0, &dialog, [&dialog, inside] {
        inside();
        // Many tests pass an `inside` that only reads controls and returns. They rely on this
        // reject to end the run, which then counts as cancelled. An ASSERT that fails in `inside`
        // leaves only that function, so control still arrives here.
        if (dialog.isVisible()) // a failed check must not leave the dialog open
            dialog.reject();
    });
    return run();
}

// Every byte outside `allowed` is `pattern` in `after`.
void ExpectOnlyChanged(const TSettingsRecord& after, unsigned char pattern,
                       const std::vector<Range>& allowed) {
    // Reads the record as raw bytes, so fields nobody listed are compared too, without this helper
    // having to know them by name.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&after);
    for (std::size_t i = 0; i < sizeof(TSettingsRecord); ++i) {
        bool inside = false;
        for (const Range& r : allowed)
            inside = inside || (i >= r.first && i < r.second);
        if (!inside) {
            // Stops at the first wrong byte instead of reporting thousands. ASSERT leaves only
            // this helper, so the calling test goes on to its own field checks. The byte number
            // can be looked up against the field offsets.
            ASSERT_EQ(bytes[i], pattern) << "byte " << i;
        }
    }
}

// Writes `pattern` over every byte outside `allowed`.
void Scribble(TSettingsRecord& s, unsigned char pattern, const std::vector<Range>& allowed) {
    // The counterpart of ExpectOnlyChanged: both must get the same pattern and the same ranges, or
    // bytes that were never scribbled over are reported as changed.
    auto* bytes = reinterpret_cast<unsigned char*>(&s);
    for (std::size_t i = 0; i < sizeof(TSettingsRecord); ++i) {
        bool inside = false;
        for (const Range& r : allowed)
            inside = inside || (i >= r.first && i < r.second);
        if (!inside)
            bytes[i] = pattern;
    }
}

// Both ends are inclusive, while a Range excludes its end, hence the `last + 1`. Entries 0 to 2
// run from the array's start to the start of entry 3, and 4 to 19 begin one entry later, so using
// both leaves exactly entry 3 out.
Range HotkeyEntries(int first, int last) {
    const std::size_t base = offsetof(TSettingsRecord, RecorderHotkeys);
    return {base + std::size_t(first) * sizeof(TRHotkey),
            base + std::size_t(last + 1) * sizeof(TRHotkey)};
}

// Both dialogs work on the one private record below and live as long as the test. A control
// therefore keeps its state from one run to the next unless Execute loads it again, and some tests
// use that.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The format table is global. It is copied before every row is enabled, so the tests don't
        // depend on the encoders of this machine, and TearDown puts the copy back for later tests.
        savedFormats = ExportFormatTable;
        for (TRExportFormat& row : ExportFormatTable)
            row.Enabled = true;
        SetDefaultSettings(settings);
        // The video dialog's Save refuses an output folder that doesn't exist. Both lists
        // therefore get a directory that lasts as long as the test, or Save would leave the dialog
        // open and the run would end as cancelled.
        settings.ImagesFolders.Slots[1].setText(folder.path());
        settings.RecordingsFolders.Slots[1].setText(folder.path());
        screen.Settings = &settings;
        screen.Devices = FakeDevices(&volumes);
        video.Settings = &settings;
        video.Devices = FakeDevices(&volumes);
        // Collects the texts, so a test can compare the exact messages and also see that there was
        // just one.
        video.ShowError = [this](const QString& text) { errors << text; };
    }
    void TearDown() override { ExportFormatTable = savedFormats; }

    // Gives Execute's result: true after a Save that was accepted, false after a cancel or when
    // `inside` left the dialog open.
    bool RunScreen(bool wizard, const std::function<void()>& inside) {
        return WhileShown(screen, inside, [&] { return screen.Execute(wizard); });
    }
    bool RunVideo(bool wizard, const std::function<void()>& inside, const QString& name = "clip") {
        return WhileShown(video, inside, [&] { return video.Execute(wizard, name); });
    }

    std::array<TRExportFormat, ExportFormatCount> savedFormats;
    QTemporaryDir folder;
    TSettingsRecord settings{};
    // Declared before the dialogs, as their scripted devices hold a pointer to it. Members are
    // destroyed in reverse order, so the dialogs go first.
    std::vector<std::pair<QString, float>> volumes;
    QStringList errors;
    TRRecorderSettings screen;
    TRVideoRecorderSettings video;
};

TEST_F(SettingsDialogTest, StoredValuesShowTheirItemsOrTheFallbacks) {
    struct Case {
        std::int32_t rate, quality, display, method;
        QString rateItem, qualityItem;
        int methodIndex;
    };
    const Case cases[] = {
        {60, 90, 0, 0, "60 fps ", "90 %", 0},
        {15, 55, -1, 1, "30 fps ", "80 %", 1}, // not in the lists: 30 fps and 80 %
        {1, 50, 7, 9, "1 fps ", "50 %", 1},    // no 8th monitor; a method past the list
    };
    // The same two dialogs' records are refilled for each case, so a case also shows that a
    // fallback chosen in the last run doesn't stick. Going from 15 to 1 fps must show "1 fps ",
    // not the 30 fps of the run before.
    for (const Case& c : cases) {
        settings.CaptureRate = c.rate;
        settings.CaptureQuality = c.quality;
        settings.CameraQuality = c.quality;
        settings.FullScreenDisplay = c.display;
        // The stored method is one byte wide. Value 9 has no item in a list of two and ends at
        // index 1, which is also where the valid value 1 goes.
        settings.CaptureMethod = std::uint8_t(c.method);
        RunScreen(true, [&] {
            EXPECT_EQ(screen.cbCaptureRate->currentText(), c.rateItem);
            EXPECT_EQ(screen.cbCaptureQuality->currentText(), c.qualityItem);
            EXPECT_EQ(screen.cbCameraQuality->currentText(), c.qualityItem);
            // One monitor here: every stored display shows the first.
            EXPECT_EQ(screen.screen.cbFSdisplay->currentText(), "Display 1");
            EXPECT_EQ(screen.screen.cbCaptureMethod->currentIndex(), c.methodIndex);
            EXPECT_EQ(screen.screen.cbCaptureMethod->count(), 2);
        });
    }
    // The video dialog gets values outside its lists: 15 and 7 fps and 65 % end at 30 fps, 10 fps
    // and 80 %. These are the fallbacks for showing a stored value. Saving a list without a
    // selection has its own: 25 fps for the video rate and 60 % for the quality.
    settings.CameraScale = 12;
    settings.CameraMask = -3;
    settings.CameraPosition = 6;
    settings.OutputFramePS = 15;
    settings.OutputFrameGIF = 7;
    settings.OutputVideoQuality = 65;
    settings.OutputFrameMode = 4;
    settings.CEId = 3;
    RunVideo(true, [&] {
        EXPECT_EQ(video.camera.cbCameraScale->currentText(), "100 %");
        EXPECT_EQ(video.camera.cbCameraMask->currentText(), "Rectangle");
        EXPECT_EQ(video.camera.cbCameraPosition->currentText(), "Custom (free move)");
        EXPECT_EQ(video.output.cbFrameRate->currentText(), "30 fps ");
        EXPECT_EQ(video.output.cbFramerateGIF->currentText(), "10 fps ");
        EXPECT_EQ(video.output.cbQuality->currentText(), "80 %");
        EXPECT_EQ(video.output.cbFrameRateMode->currentText(), "VFR");
        EXPECT_EQ(video.output.cbFrameRateMode->toolTip(), "Variable Frame Rate");
        EXPECT_EQ(video.cursor.cbCEname->currentText(), "Highlight effect");
    });
}

TEST_F(SettingsDialogTest, WebcamsAndFormatsFollowTheStoredChoice) {
    // The stored webcam is chosen by its exact name (the last of equal names), its format by all
    // six values; a format that is no longer offered gives the first one.
    settings.CameraName.setText("Cam B");
    // Repeats the second mode scripted for Cam B. All six values are stored from it, so the dialog
    // has to find index 1 and not settle for the first mode.
    const TWebCamFormat second = Format(15, 1280, 720, MFVideoFormat_NV12, 1);
    settings.CameraStream = second.Stream;
    settings.CameraFPS = second.FPS;
    settings.CameraWidth = second.Width;
    settings.CameraHeight = second.Height;
    settings.CameraSubType = second.SubType;
    settings.CameraFormatType = second.FormatType;
    RunScreen(true, [&] {
        EXPECT_EQ(screen.webcam.cbCameraName->currentIndex(), 1);
        EXPECT_EQ(screen.webcam.cbCameraFormat->count(), 2);
        EXPECT_EQ(screen.webcam.cbCameraFormat->currentText(), "15 fps, 1280 x 720, NV12,1");
    });
    // The record still describes Cam B's 1280 x 720 mode. Cam A offers only 320 x 240, so nothing
    // matches and the format falls to index 0, while the name picks index 2, the later of the two
    // equal entries.
    settings.CameraName.setText("Cam A");
    RunScreen(true, [&] {
        EXPECT_EQ(screen.webcam.cbCameraName->currentIndex(), 2);
        EXPECT_EQ(screen.webcam.cbCameraFormat->currentIndex(), 0);
    });
    // A webcam that is no longer plugged in gives the first one in the list and not an empty
    // selection.
    settings.CameraName.setText("Gone");
    RunScreen(true, [&] { EXPECT_EQ(screen.webcam.cbCameraName->currentIndex(), 0); });
    // No webcam: "Record Camera" cannot be ticked, and the video dialog's overlay controls keep
    // what they showed.
    screen.Devices.Cameras = [] { return QStringList(); };
    video.Devices.Cameras = screen.Devices.Cameras;
    // Stored as on, so an unticked result below can only come from the missing webcam.
    settings.RecordCamera = 1;
    // The greyed list says why it is empty.
    RunScreen(true, [&] {
        EXPECT_FALSE(screen.edCamera->isEnabled());
        EXPECT_FALSE(screen.webcam.cbCameraName->isEnabled());
        EXPECT_EQ(screen.webcam.cbCameraName->currentIndex(), -1);
        EXPECT_EQ(screen.webcam.cbCameraName->placeholderText(), "No camera found");
    });
    // Read after the run has ended: the dialog's values say no camera although the record still
    // says 1.
    EXPECT_EQ(screen.Values().Sources.Camera, false);
    // Set before the run and different from the stored 1. Index 3 surviving shows that the overlay
    // values aren't loaded from the record while there is no webcam.
    video.camera.cbCameraMask->setCurrentIndex(3);
    settings.CameraMask = 1;
    RunVideo(true, [&] {
        EXPECT_FALSE(video.edCamera->isEnabled());
        EXPECT_EQ(video.webcam.cbCameraName->placeholderText(), "No camera found");
        EXPECT_EQ(video.camera.cbCameraMask->currentIndex(), 3);
        EXPECT_FALSE(video.camera.cbCameraMask->isEnabled());
    });
}

TEST_F(SettingsDialogTest, QuickSetupSaveWritesOnlyTheScreenDialogsFields) {
    // Neither 0 nor 1, so even a stray switch written to a foreign field shows up against it.
    constexpr unsigned char pattern = 0xA5;
    const std::vector<Range> own = {
        FIELD(ShowRecorderWizard), FIELD(RecordScreen),     FIELD(FullScreen),
        FIELD(FullScreenDisplay),  FIELD(CaptureMode),      FIELD(CaptureModeHA),
        FIELD(CaptureRate),        FIELD(CaptureQuality),   FIELD(CaptureMethod),
        FIELD(RecordCamera),       FIELD(CameraName),       FIELD(CameraStream),
        FIELD(CameraFPS),          FIELD(CameraWidth),      FIELD(CameraHeight),
        FIELD(CameraSubType),      FIELD(CameraFormatType), FIELD(CameraQuality),
        FIELD(CameraHA),           FIELD(CameraPreview),    FIELD(RecordMic),
        FIELD(MicDevice),          FIELD(MuteSound),        FIELD(UnmuteSound),
        FIELD(RecordSound),        FIELD(SoundDevice),      FIELD(ScreenshotFormat),
        FIELD(ScreenshotName),     FIELD(ImagesFolders),    FIELD(ScreenshotCursor),
        FIELD(ScreenshotCamera),   FIELD(ScreenshotSound),  HotkeyEntries(0, 2),
        HotkeyEntries(4, 19)};
    // All four sources are on, so each source's group of values is really stored and the list
    // above is put to the test in full.
    settings.RecordScreen = settings.RecordCamera = settings.RecordMic = settings.RecordSound = 1;
    settings.CaptureRate = 15; // shows 30 fps, saved as 30
    settings.CaptureMode = 0;
    // The scribbling happens once the dialog is open and has loaded its values. A Save that wrote
    // back a whole record copied at the start would bring the old bytes back over the pattern and
    // fail the check.
    const bool saved = RunScreen(true, [&] {
        // Whatever else changes meanwhile (the camera-fit key included) is not the dialog's.
        Scribble(settings, pattern, own);
        screen.cbCMVideo->click();
        screen.webcam.cbCameraName->setCurrentIndex(1);
        // Lists Cam B's modes at this point, so that the next line finds a second item to select.
        // The list of a webcam with one mode has no index 1.
        screen.webcam.ListFormats();
        screen.webcam.cbCameraFormat->setCurrentIndex(1);
        screen.audio->cbMic->setCurrentIndex(1);
        // Typed with blanks and a colon, and the test sends no focus change afterwards. The stored
        // name must still come out as "shot1".
        screen.shots->edFilenameSS->setText(" shot:1 ");
        QTest::keyClick(screen.hotkeys->Edit(1), Qt::Key_F2,
                        Qt::ControlModifier | Qt::ShiftModifier);
        screen.DoNotShowAgain()->setChecked(true);
        screen.SaveButton()->click();
    });
    // Has to hold before the byte check means anything: a cancelled run writes nothing, so the
    // pattern would be intact without any proof.
    ASSERT_TRUE(saved);
    ExpectOnlyChanged(settings, pattern, own);
    EXPECT_EQ(settings.RecordScreen, 1);
    EXPECT_EQ(settings.CaptureMode, 1);
    EXPECT_EQ(settings.CaptureRate, 30);
    EXPECT_EQ(settings.CameraName.text(), "Cam B");
    EXPECT_EQ(settings.CameraWidth, 1280);
    EXPECT_EQ(settings.CameraStream, 1);
    EXPECT_EQ(settings.MicDevice.text(), "Mic 2");
    EXPECT_EQ(settings.ScreenshotName.text(), "shot1");
    // The modifiers are the bits of the Windows hot key functions: Alt 1, Control 2, Shift 4.
    // Control with Shift is 2 + 4 = 6, and 113 is the virtual key code of F2.
    EXPECT_EQ(settings.RecorderHotkeys[1].fsModifiers, 6u);
    EXPECT_EQ(settings.RecorderHotkeys[1].vk, 113u);
    // Ticking "do not show again" is stored inverted, as 0 in the switch that shows the quick
    // setup.
    EXPECT_EQ(settings.ShowRecorderWizard, 0);
}

TEST_F(SettingsDialogTest, QuickSetupSaveWritesOnlyTheVideoDialogsFields) {
    constexpr unsigned char pattern = 0x5A;
    // Unlike the screen dialog's list, this one takes the whole hot key array, since the video
    // dialog also has the row for entry 3. The logo fields belong to it as well, even when the
    // logo is off.
    const std::vector<Range> own = {FIELD(ShowVideoWizard),
                                    FIELD(RecordScreen),
                                    FIELD(CaptureMethod),
                                    FIELD(FullScreen),
                                    FIELD(FullScreenDisplay),
                                    FIELD(ShowCursor),
                                    FIELD(ScaleCursor),
                                    FIELD(CursorEffect),
                                    FIELD(CEId),
                                    FIELD(CEColor),
                                    FIELD(CESize),
                                    FIELD(CEOpacity),
                                    FIELD(CEZoom),
                                    FIELD(LeftClick),
                                    FIELD(LEColor),
                                    FIELD(LESize),
                                    FIELD(RightClick),
                                    FIELD(REColor),
                                    FIELD(RESize),
                                    FIELD(RecordCamera),
                                    FIELD(CameraName),
                                    FIELD(CameraStream),
                                    FIELD(CameraFPS),
                                    FIELD(CameraWidth),
                                    FIELD(CameraHeight),
                                    FIELD(CameraSubType),
                                    FIELD(CameraFormatType),
                                    FIELD(CameraFile),
                                    FIELD(CameraScale),
                                    FIELD(CameraMask),
                                    FIELD(CameraPosition),
                                    FIELD(CameraMarginX),
                                    FIELD(CameraMarginY),
                                    FIELD(CameraBorderWidth),
                                    FIELD(CameraBorderColor),
                                    FIELD(CameraFlipH),
                                    FIELD(CameraFlipV),
                                    FIELD(CameraOpacity),
                                    FIELD(CameraChroma),
                                    FIELD(CameraChColor),
                                    FIELD(CameraChTol),
                                    FIELD(CameraBack),
                                    FIELD(CameraBackFile),
                                    FIELD(CameraBackScaleMode),
                                    FIELD(CameraBackBlur),
                                    FIELD(RecordMic),
                                    FIELD(MicDevice),
                                    FIELD(MicFile),
                                    FIELD(MuteSound),
                                    FIELD(UnmuteSound),
                                    FIELD(RecordSound),
                                    FIELD(SoundDevice),
                                    FIELD(SoundFile),
                                    FIELD(OutputFormat),
                                    FIELD(OutputFramePS),
                                    FIELD(OutputFrameMode),
                                    FIELD(OutputVideoQuality),
                                    FIELD(RecordingsFolders),
                                    FIELD(OutputBkColor),
                                    FIELD(OutputAudioBitrate),
                                    FIELD(OutputFrameGIF),
                                    FIELD(OutputGifOptimize),
                                    FIELD(OutputGifColor),
                                    FIELD(OutputWebOptimize),
                                    FIELD(Logo),
                                    FIELD(LogoFileName),
                                    FIELD(LogoPosition),
                                    FIELD(LogoMarginsX),
                                    FIELD(LogoMarginsY),
                                    FIELD(LogoOpacity),
                                    FIELD(LogoScale),
                                    FIELD(LogoSS),
                                    FIELD(LogoFileNameSS),
                                    FIELD(LogoPositionSS),
                                    FIELD(LogoMarginsXSS),
                                    FIELD(LogoMarginsYSS),
                                    FIELD(LogoOpacitySS),
                                    FIELD(LogoScaleSS),
                                    FIELD(ScreenshotFormat),
                                    FIELD(ScreenshotName),
                                    FIELD(ImagesFolders),
                                    FIELD(ScreenshotCursor),
                                    FIELD(ScreenshotCamera),
                                    FIELD(ScreenshotSound),
                                    FIELD(RecorderHotkeys)};
    settings.RecordScreen = settings.RecordCamera = 1;
    // Switched off but with a file name, to show at the end that saving with the logo off doesn't
    // wipe the file the user had chosen.
    settings.Logo = 0;
    settings.LogoFileName.setText("/kept.png");
    const bool saved = RunVideo(true, [&] {
        Scribble(settings, pattern, own);
        video.output.cbFrameRate->setCurrentIndex(-1);    // nothing selected: 25 fps
        video.output.cbFramerateGIF->setCurrentIndex(-1); // and 10 fps
        video.camera.cbCameraScale->setCurrentIndex(4);
        video.camera.btnFlipV->click();
        // Entry 3 is the one the screen dialog must leave alone; here a key typed into it has to
        // arrive in the record.
        QTest::keyClick(video.hotkeys->Edit(3), Qt::Key_Z, Qt::AltModifier);
        video.SaveButton()->click();
    });
    ASSERT_TRUE(saved);
    ExpectOnlyChanged(settings, pattern, own);
    // The stored rate could be shown when the dialog opened, but the selection was taken away
    // before Save. The result is the fallback for an empty selection, not the earlier value.
    EXPECT_EQ(settings.OutputFramePS, 25);
    EXPECT_EQ(settings.OutputFrameGIF, 10);
    EXPECT_EQ(settings.CameraScale, 4);
    EXPECT_EQ(settings.CameraFlipV, 1);
    EXPECT_EQ(settings.RecorderHotkeys[3].fsModifiers, 1u);
    // For letters the virtual key code equals the capital's character code, here 90.
    EXPECT_EQ(settings.RecorderHotkeys[3].vk, std::uint32_t('Z'));
    EXPECT_EQ(settings.Logo, 0);
    EXPECT_EQ(settings.LogoFileName.text(), "/kept.png");
}

// The quick setup's Save shows the folders it put first in the editor's lists; after the tool
// bar's dialog the tool bar does that, once it copied the values.
TEST_F(SettingsDialogTest, TheQuickSetupShowsTheFoldersItPutFirstInTheEditor) {
    FolderWatcher editor;
    InstallEditorServices(&editor);
    // Runs also when an ASSERT leaves the test early. The guard is declared after the editor, so
    // it takes the global pointer away before the editor is destroyed.
    const auto uninstall = qScopeGuard([] { InstallEditorServices(nullptr); });
    struct Case {
        const char* what;
        bool video, wizard;
        const char* shotName;
        QStringList shown;
    };
    // The video dialog reports the recordings folder before the images folder. A screenshot name
    // of blanks only reports no images folder, and a tool-bar run reports nothing although it was
    // saved.
    const Case cases[] = {
        {"screen quick setup", false, true, "shot", {"images"}},
        {"screen quick setup with a blank screenshot name", false, true, "  ", {}},
        {"screen settings from the tool bar", false, false, "shot", {}},
        {"video quick setup", true, true, "shot", {"recordings", "images"}},
        {"video settings from the tool bar", true, false, "shot", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One editor serves all the cases, so its list has to start empty each time or the folders
        // of earlier cases would add up.
        editor.shown.clear();
        TRSettingsDialog& dialog = c.video ? static_cast<TRSettingsDialog&>(video) : screen;
        const auto save = [&] {
            dialog.shots->edFilenameSS->setText(c.shotName);
            dialog.SaveButton()->click();
        };
        // Three of the cases expect an empty list, which a cancelled run would give too. Only a
        // run that was really saved makes that result count.
        ASSERT_TRUE(c.video ? RunVideo(c.wizard, save) : RunScreen(c.wizard, save));
        EXPECT_EQ(editor.shown, c.shown);
    }
}

TEST_F(SettingsDialogTest, ClosingOrTheToolBarsSaveStoresNothing) {
    const TSettingsRecord before = settings;
    struct Case {
        bool wizard, save;
    };
    // The combination left out, the quick setup with Save, is the only one meant to write the
    // record. The two cancelled runs return false and the tool bar's Save returns true, yet all
    // three must leave the same bytes.
    for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        const bool screenResult = RunScreen(c.wizard, [&] {
            // Each run changes a box and a key or a list first, so there is something that could
            // wrongly reach the record.
            screen.edScreen->click();
            QTest::keyClick(screen.hotkeys->Edit(0), Qt::Key_F9);
            c.save ? screen.SaveButton()->click() : screen.reject();
        });
        const bool videoResult = RunVideo(c.wizard, [&] {
            video.edScreen->click();
            video.output.cbQuality->setCurrentIndex(0);
            c.save ? video.SaveButton()->click() : video.reject();
        });
        EXPECT_EQ(screenResult, c.save);
        EXPECT_EQ(videoResult, c.save);
        EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << c.wizard << c.save;
    }
    // The edits of a cancelled run are gone at the next one.
    RunScreen(false, [&] {
        // F9 was typed into this row in every run above, the saved one included. The dialog must
        // load the key from the record again and not keep its last edit.
        EXPECT_EQ(screen.hotkeys->Keys()[0].vk, before.RecorderHotkeys[0].vk);
        screen.reject();
    });
}

TEST_F(SettingsDialogTest, HotKeysAreTakenByPressingThem) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t fsModifiers, vk;
    };
    const Case cases[] = {
        {Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier, 6, 113},
        {Qt::Key_A, Qt::AltModifier, 1, 65},
        {Qt::Key_5, Qt::ControlModifier | Qt::AltModifier, 3, 53},
    };
    TRHotkeyEdit edit;
    for (const Case& c : cases) {
        // Starts every case from an empty key with its switch on, so no case can pass on what the
        // previous one left.
        edit.SetHotkey(TRHotkey{0, 0, 1, {}});
        QTest::keyClick(&edit, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(edit.Hotkey().fsModifiers, c.fsModifiers) << c.key;
        EXPECT_EQ(edit.Hotkey().vk, c.vk) << c.key;
        EXPECT_EQ(edit.Hotkey().Enable, 1) << "a key press leaves the switch alone";
        EXPECT_EQ(edit.text(), HotkeyToText(edit.Hotkey()));
    }
    // A lone modifier is no hot key: the key stays.
    QTest::keyClick(&edit, Qt::Key_Shift, Qt::ShiftModifier);
    // 53 is the "5" of the last case. Had Shift alone been taken as a key, or cleared the field,
    // the code would differ.
    EXPECT_EQ(edit.Hotkey().vk, 53u);
    // The check boxes switch their keys and edits; the screen dialog has no camera-fit row.
    settings.RecorderHotkeys[2].Enable = 1;
    RunScreen(false, [&] {
        // The rows keep the record's own numbering, so the screen dialog has a gap at 3 and
        // answers null there. Code that walks the rows by index must allow for that.
        EXPECT_EQ(screen.hotkeys->Edit(3), nullptr);
        EXPECT_EQ(screen.hotkeys->Check(3), nullptr);
        screen.hotkeys->Check(2)->click();
        EXPECT_FALSE(screen.hotkeys->Edit(2)->isEnabled());
        // The keys follow the box at once, before Save. The edit is only greyed, as a key that is
        // off should not take presses.
        EXPECT_EQ(screen.hotkeys->Keys()[2].Enable, 0);
        screen.SaveButton()->click();
    });
    // After a tool-bar run the result is found in Values() and not in the record, which waits for
    // the tool bar to copy it.
    EXPECT_EQ(screen.Values().Hotkeys[2].Enable, 0);
}

TEST_F(SettingsDialogTest, TheWheelScrollsTheToolListEightPixelsANotch) {
    RunScreen(false, [&] {
        screen.ShowPage(4);
        QScrollArea* list = screen.hotkeys->ToolList();
        list->setFixedHeight(60); // shorter than its rows, wherever the dialog is shown
        // The new height affects the scroll bar's range only after the layout has run, so pending
        // events are handled before the range is read.
        QApplication::processEvents();
        QScrollBar* bar = list->verticalScrollBar();
        // The furthest position expected below is 24. With a shorter range the bar would stop at
        // its end and a wrong step could pass unseen.
        ASSERT_GT(bar->maximum(), 24);
        struct Case {
            int delta, expected;
        };
        // The positions add up: one notch down goes from 0 to 8, two notches in one event to 24,
        // and one notch up back to 16.
        for (const Case c : {Case{-120, 8}, Case{-240, 24}, Case{120, 16}}) {
            const QPointF at(10, 10);
            // Qt counts 120 units of angle for a notch, and a negative value scrolls down. The
            // pixel delta is left empty, as with an ordinary mouse wheel.
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &wheel);
            EXPECT_EQ(bar->value(), c.expected) << c.delta;
        }
        screen.reject();
    });
}

TEST_F(SettingsDialogTest, OutputControlsFollowTheFormat) {
    // A format's code is its row plus one: row 1 is code 2 here, and row 6 is code 7 further down.
    ExportFormatTable[1].Enabled = false; // code 2 cannot be written here
    settings.OutputFormat = 5;            // WMV is never offered: the first item
    RunVideo(false, [&] {
        QList<int> codes;
        for (int i = 0; i < video.output.cbFormat->count(); ++i)
            codes << video.output.cbFormat->itemData(i).toInt();
        // Codes 2 and 5 are missing, so an item's index no longer follows from its code: code 6
        // sits at index 3. The code must be read from the item's data.
        EXPECT_EQ(codes, (QList<int>{1, 3, 4, 6, 7}));
        EXPECT_EQ(video.output.cbFormat->currentIndex(), 0);
        struct Case {
            int code;
            bool frameRate, gifRate, bitrate, gifOptimise, gifColour, webpOptimise;
        };
        // Codes 1 and 4 are the video kinds, 6 is the one with the GIF options and 7 the one with
        // the WebP option. Code 4 comes last, to show that the controls hidden for 6 and 7 come
        // back.
        const Case cases[] = {
            {1, true, false, true, false, false, false},
            {6, false, true, false, true, true, false},
            {7, false, true, false, false, false, true},
            {4, true, false, true, false, false, false},
        };
        // The page needn't be the one on display. isVisibleTo asks whether a control would show if
        // this ancestor did, so a hidden page doesn't turn every answer into false.
        QWidget* page = video.output.cbFormat->parentWidget()->parentWidget();
        for (const Case& c : cases) {
            // Looked up by code, since the index depends on which formats can be written.
            video.output.cbFormat->setCurrentIndex(video.output.cbFormat->findData(c.code));
            EXPECT_EQ(video.output.cbFrameRate->isVisibleTo(page), c.frameRate) << c.code;
            EXPECT_EQ(video.output.cbFramerateGIF->isVisibleTo(page), c.gifRate) << c.code;
            EXPECT_EQ(video.output.cbAudioBitrate->isVisibleTo(page), c.bitrate) << c.code;
            EXPECT_EQ(video.output.cbOptimizeGif->isVisibleTo(page), c.gifOptimise) << c.code;
            EXPECT_EQ(video.output.btnGifColor->isVisibleTo(page), c.gifColour) << c.code;
            EXPECT_EQ(video.output.cbOptimizeWebP->isVisibleTo(page), c.webpOptimise) << c.code;
            EXPECT_TRUE(video.output.cbQuality->isVisibleTo(page)) << c.code;
            EXPECT_TRUE(video.output.cbFrameRateMode->isVisibleTo(page)) << c.code;
        }
        // The transparent colour only for "Transparency" and "All".
        for (int optimise : {0, 1, 2, 3}) {
            // The format is still code 4, so these controls are hidden at this point. The colour
            // button's enabling follows the list all the same and is right when the user goes back
            // to GIF.
            video.output.cbOptimizeGif->setCurrentIndex(optimise);
            EXPECT_EQ(video.output.btnGifColor->isEnabled(), optimise >= 2) << optimise;
        }
        video.output.cbFrameRateMode->setCurrentIndex(1);
        EXPECT_EQ(video.output.cbFrameRateMode->toolTip(), "Constant Frame Rate");
        video.reject();
    });
    // No WebP encoder: the WebP screenshot item cannot be chosen.
    ExportFormatTable[6].Enabled = false;
    RunScreen(false, [&] {
        // An item is switched off through the combo box's own model, as QComboBox has no call for
        // it. The cast gives null for another kind of model, hence the check before the items are
        // used.
        auto* model = qobject_cast<QStandardItemModel*>(screen.shots->cbFormatSS->model());
        ASSERT_NE(model, nullptr);
        // The screenshot list greys a format it cannot write and keeps its place, whereas the
        // video list leaves it out. Indexes in the screenshot list therefore stay the same
        // whatever encoders exist.
        EXPECT_FALSE(model->item(6)->isEnabled());
        EXPECT_TRUE(model->item(1)->isEnabled()); // PNG is always written
        screen.reject();
    });
}

TEST_F(SettingsDialogTest, ScreenAndCameraEnablingRules) {
    RunScreen(false, [&] {
        // The controls for the capture modes and the display depend on this box, as its unticking
        // further down shows, so it is set first.
        screen.edScreen->setChecked(true);
        screen.cbCMApplication->click(); // one capture mode excludes the other
        EXPECT_NE(screen.cbCMApplication->isChecked(), screen.cbCMVideo->isChecked());
        // Unticked first, so the click is sure to tick it whatever the earlier click left; a click
        // on a ticked box would switch it off instead.
        screen.cbCMVideo->setChecked(false);
        screen.cbCMVideo->click();
        EXPECT_FALSE(screen.cbCMApplication->isChecked());
        EXPECT_TRUE(screen.cbCMVideoHA->isEnabled());
        screen.cbCMApplication->click();
        EXPECT_FALSE(screen.cbCMVideoHA->isEnabled());
        screen.screen.edFullScreen->setChecked(false);
        EXPECT_FALSE(screen.screen.cbFSdisplay->isEnabled());
        // The display list needs two boxes at once. Full screen stays ticked from here on, so when
        // the list greys out after the next change it is the screen source that did it.
        screen.screen.edFullScreen->setChecked(true);
        EXPECT_TRUE(screen.screen.cbFSdisplay->isEnabled());
        screen.edScreen->setChecked(false);
        EXPECT_FALSE(screen.screen.cbFSdisplay->isEnabled());
        EXPECT_FALSE(screen.cbCaptureRate->isEnabled());
        EXPECT_FALSE(screen.lbCMVideo->isEnabled()); // the notes stay grey
        screen.reject();
    });
    settings.RecordCamera = 1;
    RunVideo(true, [&] {
        TRCameraControls& c = video.camera;
        EXPECT_TRUE(video.edCamera->isChecked());
        // Position 0 is a fixed place and leaves no use for margins. Position 4 is the free one,
        // where both margins can be edited.
        c.cbCameraPosition->setCurrentIndex(0);
        EXPECT_FALSE(c.edCameraX->isEnabled());
        EXPECT_FALSE(c.edCameraY->isEnabled());
        c.cbCameraPosition->setCurrentIndex(4);
        EXPECT_TRUE(c.edCameraX->isEnabled());
        // The background depends on the colour key: with both ticked its list opens, and without
        // the key the box, the list and the blur are all greyed, although the background box was
        // not touched.
        c.edCameraCK->setChecked(true);
        c.edCameraBackground->setChecked(true);
        EXPECT_TRUE(c.cbCameraBack->isEnabled());
        c.edCameraCK->setChecked(false); // takes the background with it
        EXPECT_FALSE(c.edCameraBackground->isEnabled());
        EXPECT_FALSE(c.cbCameraBack->isEnabled());
        EXPECT_FALSE(c.edCameraBackBlurSize->isEnabled());
        // The position is still the free one, which alone would enable the margins. The camera's
        // own box comes before that rule and greys them too.
        video.edCamera->setChecked(false);
        EXPECT_FALSE(c.cbCameraMask->isEnabled());
        EXPECT_FALSE(c.edCameraX->isEnabled());
        // The cursor effects: the kind decides between the colour with opacity and the zoom.
        QWidget* page = video.cursor.cbCEname->window();
        // Index 1 is the kind with a zoom and index 0 the kind with a colour. The controls that
        // don't apply are hidden and not just greyed.
        video.cursor.cbCEname->setCurrentIndex(1);
        EXPECT_TRUE(video.cursor.edCEZoom->isVisibleTo(page));
        EXPECT_FALSE(video.cursor.edCEOpacity->isVisibleTo(page));
        video.cursor.cbCEname->setCurrentIndex(0);
        EXPECT_FALSE(video.cursor.edCEZoom->isVisibleTo(page));
        EXPECT_TRUE(video.cursor.btnCEColor->isVisibleTo(page));
        // The logo groups follow their own boxes.
        video.logo.edLogo->setChecked(false);
        // The two logos are set to opposite states, so a group wired to the other one's box would
        // fail both checks.
        video.logoSS.edLogo->setChecked(true);
        EXPECT_FALSE(video.logo.cbLogoScale->isEnabled());
        EXPECT_TRUE(video.logoSS.cbLogoScale->isEnabled());
        EXPECT_EQ(video.logo.cbLogoScale->itemText(14), "300 %");
        video.reject();
    });
}

TEST_F(SettingsDialogTest, NamesLoseTheCharactersAFileNameCannotHold) {
    RunVideo(false, [&] {
        struct Case {
            QString typed, kept;
        };
        const Case cases[] = {{" a:b?c ", "abc"}, {"x/y\\z*\"<>|,w", "xyzw"}, {"plain", "plain"}};
        for (QLineEdit* edit : {video.output.edFilename, video.shots->edFilenameSS})
            for (const Case& c : cases) {
                edit->setText(c.typed);
                // setText doesn't move the focus, so the event that comes when the user leaves the
                // field is sent by hand to trigger the check of the name.
                QFocusEvent leave(QEvent::FocusOut);
                QApplication::sendEvent(edit, &leave);
                EXPECT_EQ(edit->text(), c.kept) << c.typed.toStdString();
            }
        video.reject();
    });
}

TEST_F(SettingsDialogTest, AMissingOutputFolderKeepsTheDialogOpen) {
    for (bool wizard : {true, false}) {
        errors.clear();
        // Taken anew in each pass, because the first one, the quick setup, really saves and so
        // changes the record.
        const TSettingsRecord before = settings;
        const QString gone = folder.path() + "/gone";
        bool stillOpen = false;
        const bool saved = RunVideo(wizard, [&] {
            video.output.edFolder->SetPath(gone);
            video.SaveButton()->click();
            // Noted here and checked after the run, when the dialog has closed and can no longer
            // tell.
            stillOpen = video.isVisible();
            // The same run goes on with a folder that exists. The second Save must be accepted,
            // which shows that a refusal leaves the dialog usable.
            video.output.edFolder->SetPath(folder.path());
            video.SaveButton()->click();
        });
        EXPECT_TRUE(stillOpen) << wizard;
        EXPECT_TRUE(saved) << wizard;
        // The list holds exactly one text: the refused Save reports once and the accepted one adds
        // nothing.
        EXPECT_EQ(errors, QStringList{"The output folder doesn't exist.\r" + gone +
                                      "\rPlease enter a valid location."});
        if (!wizard) {
            EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
        }
    }
}

// Every value either dialog stores, with every control at an end it offers, reads back the same
// at the next start: the webcam's and the logos' margins to the left and above among them, and
// the rates of the fastest and the slowest mode a camera can report (an interval of one in
// 2^32 - 1 seconds, and of 2^32 - 1 seconds, which rounds to 0 fps).
TEST_F(SettingsDialogTest, EveryValueTheDialogsStoreReadsBackAtTheNextStart) {
    // Turns a fraction into the whole rate the camera code would report. (2^32 - 1) / 1 is too
    // large for the stored field and is expected as INT32_MAX; 1 / (2^32 - 1) gives 0.
    const auto rate = [](std::uint32_t num, std::uint32_t den) {
        return platform::camera::FrameRate{num, den}.rounded();
    };
    const TWebCamFormats modes = {Format(rate(UINT32_MAX, 1), 640, 480, MFVideoFormat_YUY2),
                                  Format(rate(1, UINT32_MAX), 320, 240, MFVideoFormat_NV12)};
    // Makes sure the slow mode really is the 0 fps case before anything relies on it.
    ASSERT_EQ(modes.back().FPS, 0);
    screen.Devices.CameraFormats = [modes](const QString&) { return modes; };
    video.Devices.CameraFormats = screen.Devices.CameraFormats;
    // Every source and both logos on, so that every group of values is stored.
    settings.RecordScreen = settings.RecordCamera = settings.RecordMic = settings.RecordSound = 1;
    settings.Logo = settings.LogoSS = 1;
    const TSettingsRecord base = settings;
    // The starting record must read back unchanged by itself. Otherwise a difference found later
    // could not be put down to the dialogs.
    ASSERT_EQ(ChangedAtNextStart(base), std::vector<std::string>{});
    for (const TRControlEnd end :
         {TRControlEnd::Lowest, TRControlEnd::Highest, TRControlEnd::Switched}) {
        SCOPED_TRACE(int(end));
        // Both dialogs start from the same record, here and again before the video run, so a value
        // one of them stores can't be blamed on the other.
        settings = base;
        ASSERT_TRUE(RunScreen(true, [&] {
            SetControlsTo(screen, end);
            screen.SaveButton()->click();
        }));
        EXPECT_EQ(ChangedAtNextStart(settings), std::vector<std::string>{}) << "screen recorder";
        settings = base;
        ASSERT_TRUE(RunVideo(true, [&] {
            SetControlsTo(video, end);
            video.SaveButton()->click();
        }));
        EXPECT_EQ(ChangedAtNextStart(settings), std::vector<std::string>{}) << "video recorder";
        if (end == TRControlEnd::Lowest) {
            EXPECT_EQ(settings.CameraMarginX, -3840);
            EXPECT_EQ(settings.CameraMarginY, -2160);
            EXPECT_EQ(settings.LogoMarginsXSS, -3840);
            // For a list, the lowest end is its first item. The first mode is the fastest one, so
            // "Lowest" stores the largest rate and "Highest" the 0 of the last mode.
            EXPECT_EQ(settings.CameraFPS, INT32_MAX);
        }
        if (end == TRControlEnd::Highest) {
            EXPECT_EQ(settings.CameraFPS, 0);
        }
    }
}

TEST_F(SettingsDialogTest, TheToolBarsCopyTakesTheFallbacks) {
    // A confirmed tool-bar dialog hands over combos without a selection; the copy fills them
    // from the tables' fallbacks: 30 fps and 60 % for the screen, 25 fps and 10 fps for video.
    settings.CaptureRate = 5;
    settings.CaptureQuality = 90;
    settings.RecordScreen = 1;
    // Gives the tool bar's four source buttons with only the first, the screen, switched on.
    screen.SourceButtons = [] { return TRSourceButtons{true, false, false, false}; };
    ASSERT_TRUE(RunScreen(false, [&] {
        screen.cbCaptureRate->setCurrentIndex(-1);
        screen.cbCaptureQuality->setCurrentIndex(-1);
        screen.SaveButton()->click();
    }));
    // In a tool-bar run this call does the writing, and Save only accepted the dialog. The lists
    // without a selection pass through Values() and are filled in here: 30 fps and 60 %, not the
    // 80 % used for showing an unknown quality.
    StoreScreenDialog(settings, screen.Values(), false, false);
    EXPECT_EQ(settings.CaptureRate, 30);
    EXPECT_EQ(settings.CaptureQuality, 60);
    video.SourceButtons = screen.SourceButtons;
    ASSERT_TRUE(RunVideo(false, [&] {
        video.output.cbFrameRate->setCurrentIndex(-1);
        video.output.cbFramerateGIF->setCurrentIndex(-1);
        video.output.cbQuality->setCurrentIndex(-1);
        video.SaveButton()->click();
    }));
    // The video rate falls back to 25 fps where the screen's gives 30; the quality is 60 % for
    // both.
    StoreVideoDialog(settings, video.Values(), false);
    EXPECT_EQ(settings.OutputFramePS, 25);
    EXPECT_EQ(settings.OutputFrameGIF, 10);
    EXPECT_EQ(settings.OutputVideoQuality, 60);
}

TEST_F(SettingsDialogTest, TheMicrophoneVolumeIsTheDevicesOwn) {
    settings.RecordMic = 1;
    settings.MicDevice.setText("Mic 2");
    RunScreen(true, [&] {
        // 0.4f is not exactly 0.4, and widened to double it gives slightly more than 40 percent.
        // The expected value is worked out the same way, as a plain 40 would be too far off for
        // this comparison.
        EXPECT_DOUBLE_EQ(screen.audio->edVolume->Value(), double(0.4f) * 100);
        EXPECT_TRUE(volumes.empty()) << "showing the volume sets nothing";
        // While the track bar is still sliding, its own steps could mix with the edit on the next
        // line. Waiting leaves that edit as the only change of volume.
        WaitForAnimations(); // the track bar's slide to the shown volume
        // Goes to the device at once, as 70 / 100 = 0.7. The dialog is then cancelled, and the
        // change still stands, since the volume belongs to the device and not to the record.
        screen.audio->edVolume->Edit()->setValue(70);
        screen.reject();
    });
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].first, "Mic 2");
    EXPECT_FLOAT_EQ(volumes[0].second, 0.7f);
}

TEST_F(SettingsDialogTest, ThePreviewFollowsTheControlsOnlyWhileEditedFromTheToolBar) {
    TpreviewCamera preview;
    settings.CameraScale = 2;
    // The preview reads the program's global record, not the test's private one. The old value is
    // kept so that it can be put back at the end.
    const std::int32_t savedScale = SettingsRecord.CameraScale;
    SettingsRecord.CameraScale = 2; // what the preview reads when the dialog is not edited
    // Only the second button, the camera, is on, so the overlay's controls are in use during the
    // tool-bar run.
    video.SourceButtons = [] { return TRSourceButtons{false, true, false, false}; };
    RunVideo(false, [&] {
        video.camera.cbCameraScale->setCurrentIndex(6);
        video.camera.btnFlipH->click();
        // The preview shows the unsaved controls right away, with nothing written to either
        // record.
        EXPECT_EQ(preview.Look().Scale, 6);
        EXPECT_TRUE(preview.Look().FlipH);
        video.reject();
    });
    // After the cancel the preview reads the global record again. The private record holds the
    // same 2, so the edited 6 is gone on both sides.
    EXPECT_EQ(preview.Look().Scale, 2);
    RunVideo(true, [&] {
        video.camera.cbCameraScale->setCurrentIndex(7);
        EXPECT_EQ(preview.Look().Scale, 2) << "the quick setup leaves the preview alone";
        video.reject();
    });
    // Reached even when a check above fails, because this test uses only EXPECT, which doesn't
    // leave the function.
    SettingsRecord.CameraScale = savedScale;
}

TEST_F(SettingsDialogTest, ThePickerTakesBlackButNotACancelledPick) {
    settings.RecordCamera = 1;
    settings.CameraChroma = 1;
    settings.CameraChColor = 0x00FF00;
    struct Case {
        std::int64_t picked;
        std::uint32_t stored;
    };
    // The pick is 64 bits wide, so -1 for a cancelled pick differs from every colour. Testing for
    // 0 instead would lose black, the second case.
    const Case cases[] = {{0x0000FF, 0x0000FF}, {0, 0}, {-1, 0x00FF00}};
    for (const Case& c : cases) {
        // The function refers to the current case, and the picker is clicked within the same pass,
        // while that case still exists.
        InstallColorPick([&c](QWidget*) { return c.picked; });
        RunVideo(true, [&] {
            video.camera.btnPicker->click();
            EXPECT_FALSE(video.camera.btnPicker->isChecked()) << "the button pops up again";
            video.SaveButton()->click();
        });
        EXPECT_EQ(settings.CameraChColor, c.stored) << c.picked;
        // Each pass starts from the same green. In the last case it must still be there, which
        // wouldn't be proved if an earlier pick had remained.
        settings.CameraChColor = 0x00FF00;
    }
    // The installed function is global and refers to a local array, so it has to go before the
    // test returns.
    InstallColorPick(nullptr);
}

TEST(LinkLabel, OpensOnlyWhatExistsElseAsksForAFile) {
    QTemporaryDir dir;
    QStringList opened;
    int asked = 0;
    TRLinkLabel label;
    // Returns true, as if the path had been opened, and launches nothing.
    label.Opener = [&opened](const QString& path) {
        opened << path;
        return true;
    };
    label.Chooser = [&asked] { ++asked; };
    struct Case {
        QString path;
        bool opens;
    };
    // Only the directory that exists may be opened. A missing file, an empty path, a relative path
    // that leads nowhere and a web address all ask for a file instead, so the label never starts a
    // browser here.
    const Case cases[] = {{dir.path(), true},
                          {dir.path() + "/missing.png", false},
                          {"", false},
                          {"relative/dir", false},
                          {"https://example.com/x", false}};
    for (const Case& c : cases) {
        opened.clear();
        label.SetPath(c.path);
        // The tool tip shows the path as it was set, even when a click won't open it.
        EXPECT_EQ(label.toolTip(), c.path);
        label.Click();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.path.toStdString();
    }
    // Four of the five paths asked, once each. The count isn't reset between cases, so a question
    // asked for the existing directory as well would make it five.
    EXPECT_EQ(asked, 4);
}

} // namespace
