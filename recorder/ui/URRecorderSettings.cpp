/*
 * Lets the user set up what the recorder captures, on pages for screen, camera, audio, screenshots
 * and hotkeys. The constructor builds the widgets once; Execute loads the settings into them for
 * each run, as a wizard or as a plain dialog. applyScreen and applyCamera enable the controls to
 * suit the current ticks, and run both after loading and on the user's changes. Values gathers the
 * choices, which Save stores itself only in a wizard run.
 */
#include "recorder/ui/URRecorderSettings.h"

#include "core/URFrameRates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the first dialog made while none was registered. The dialog does not belong to this
// pointer, and its destructor clears it.
TRRecorderSettings* RRecorderSettings = nullptr;

namespace {

// An explanation under a check box: disabled so that it looks grey, and indented by 20 pixels.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setEnabled(false);
    label->setContentsMargins(20, 0, 0, 4);
    return label;
}

} // namespace

TRRecorderSettings::TRRecorderSettings(QWidget* parent)
    : TRSettingsDialog("TRRecorderSettings", QSize(340, 420), parent) {
    AddPage("Screen", buildScreenPage());
    AddPage("Camera", buildCameraPage());
    AddAudioPage(false);
    auto* shotPage = new QWidget(this);
    auto* shotColumn = new QVBoxLayout(shotPage);
    shotColumn->addWidget(NewScreenshotGroup(shotPage));
    shotColumn->addStretch(1);
    AddPage("Screenshot", shotPage);
    AddHotkeysPage(false);
    // A second dialog does not replace the first one here.
    if (!RRecorderSettings)
        RRecorderSettings = this;
}

TRRecorderSettings::~TRRecorderSettings() {
    // Only the registered dialog clears the pointer, so destroying another leaves it valid.
    if (RRecorderSettings == this)
        RRecorderSettings = nullptr;
}

// Lays out the screen page and connects its rules. The check boxes and lists are empty of settings
// until Execute loads them.
QWidget* TRRecorderSettings::buildScreenPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    edScreen = new QCheckBox("Record the Screen", page);
    cbCMApplication = new QCheckBox("Capture Mode: Application", page);
    lbCMApplication = note("Record an application or a website with high quality. Preserve "
                           "contrast and color variations.",
                           page);
    cbCMVideo = new QCheckBox("Capture Mode: Video", page);
    lbCMVideo = note("Record dynamic content, such as games, videos, or webinars. Recommended "
                     "for long recordings.",
                     page);
    cbCMVideoHA = new QCheckBox("Use Hardware Acceleration", page);
    cbCMVideoHA->setContentsMargins(20, 0, 0, 0);
    cbCaptureQuality = new QComboBox(page);
    AddNumberItems(cbCaptureQuality, VideoQualities, " %");
    cbCaptureRate = new QComboBox(page);
    AddNumberItems(cbCaptureRate, VideoFrameRates, " fps ");
    // Creates the shared screen controls, so it must come before they are placed in the column
    // below.
    screen.Build(page);
    QLabel *lbQuality = nullptr, *lbRate = nullptr;
    column->addWidget(edScreen);
    column->addWidget(cbCMApplication);
    column->addWidget(lbCMApplication);
    column->addWidget(cbCMVideo);
    column->addWidget(lbCMVideo);
    column->addWidget(cbCMVideoHA);
    column->addWidget(LabelledRow("Capture Quality", cbCaptureQuality, &lbQuality));
    column->addWidget(LabelledRow("Capture Rate", cbCaptureRate, &lbRate));
    column->addWidget(
        LabelledRow("Capture Method", screen.cbCaptureMethod, &screen.lbCaptureMethod));
    column->addWidget(screen.edFullScreen);
    column->addWidget(screen.cbFSdisplay);
    column->addStretch(1);
    // These follow the "Record the Screen" box as a group. The hardware box is left out because it
    // depends on the video mode and the hardware as well.
    screenControls = {screen.edFullScreen,    cbCaptureRate,   lbRate,
                      cbCaptureQuality,       lbQuality,       screen.cbCaptureMethod,
                      screen.lbCaptureMethod, cbCMApplication, cbCMVideo};
    // toggled also fires when code changes the box, whereas clicked below fires only for the user.
    // That keeps captureModeClicked from being called again when it sets the other box.
    connect(edScreen, &QCheckBox::toggled, this, &TRRecorderSettings::applyScreen);
    connect(cbCMApplication, &QCheckBox::clicked, this,
            [this] { captureModeClicked(cbCMApplication); });
    connect(cbCMVideo, &QCheckBox::clicked, this, [this] { captureModeClicked(cbCMVideo); });
    return page;
}

QWidget* TRRecorderSettings::buildCameraPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    edCamera = new QCheckBox("Record Camera", page);
    // Must run before the rows below use the camera name and format lists it creates.
    webcam.Build(page, Devices);
    cbCameraQuality = new QComboBox(page);
    AddNumberItems(cbCameraQuality, VideoQualities, " %");
    cbCameraHA = new QCheckBox("Use Hardware Acceleration", page);
    cbCameraShow = new QCheckBox("Preview Camera on screen", page);
    QLabel *lbName = nullptr, *lbFormat = nullptr, *lbQuality = nullptr;
    column->addWidget(edCamera);
    column->addWidget(LabelledRow("Camera Name", webcam.cbCameraName, &lbName));
    column->addWidget(LabelledRow("Camera Format", webcam.cbCameraFormat, &lbFormat));
    column->addWidget(LabelledRow("Capture Quality", cbCameraQuality, &lbQuality));
    column->addWidget(cbCameraHA);
    column->addWidget(cbCameraShow);
    column->addStretch(1);
    // Labels are listed with their fields so that both grey together; the hardware box has its own
    // condition in applyCamera.
    cameraControls = {webcam.cbCameraName, lbName,    webcam.cbCameraFormat, lbFormat,
                      cbCameraQuality,     lbQuality, cbCameraShow};
    connect(edCamera, &QCheckBox::toggled, this, &TRRecorderSettings::applyCamera);
    return page;
}

// False when no check for the encoder has been supplied, which leaves both hardware boxes
// disabled.
bool TRRecorderSettings::hardwareH264() const {
    return Devices.HardwareH264 && Devices.HardwareH264();
}

void TRRecorderSettings::applyScreen() {
    const bool on = edScreen->isEnabled() && edScreen->isChecked();
    for (QWidget* w : screenControls)
        w->setEnabled(on);
    // Comes after the loop, since it relies on whether the video box has just been enabled.
    cbCMVideoHA->setEnabled(cbCMVideo->isEnabled() && cbCMVideo->isChecked() && hardwareH264());
    screen.Apply();
}

// Makes two check boxes behave as one choice. Clicking the ticked "Application" box clears it and
// ticks "Video", so one of the two is on after each click.
void TRRecorderSettings::captureModeClicked(QCheckBox* clicked) {
    QCheckBox* other = clicked == cbCMApplication ? cbCMVideo : cbCMApplication;
    other->setChecked(!clicked->isChecked());
    applyScreen();
}

// A disabled "Record Camera" box counts as off even if it is ticked, which is how a machine
// without cameras gets a grey page.
void TRRecorderSettings::applyCamera() {
    const bool on = edCamera->isEnabled() && edCamera->isChecked();
    for (QWidget* w : cameraControls)
        w->setEnabled(on);
    cbCameraHA->setEnabled(on && hardwareH264());
}

bool TRRecorderSettings::Execute(bool AWizard) {
    const TRSourceButtons on = BeginRun(AWizard);
    TSettingsRecord& s = *Settings;
    cbCMApplication->setChecked(s.CaptureMode == 0);
    cbCMVideo->setChecked(s.CaptureMode == 1);
    cbCMVideoHA->setChecked(s.CaptureModeHA != 0);
    // The text to look for needs the same suffix that AddNumberItems was given, down to the
    // trailing space in " fps ".
    SelectItemOr(cbCaptureRate, QString::number(s.CaptureRate) + " fps ", 6);
    SelectItemOr(cbCaptureQuality, QString::number(s.CaptureQuality) + " %", 3);
    screen.Load(s);
    // Needed here because setting the mode boxes in code does not emit clicked, so nothing else
    // would refresh the hardware box.
    applyScreen();
    const bool cameras = webcam.Load(s);
    // Enabled or disabled before it is ticked, because ticking it may call applyCamera at once,
    // and that reads both states.
    edCamera->setEnabled(cameras);
    edCamera->setChecked(on[1]);
    SelectItemOr(cbCameraQuality, QString::number(s.CameraQuality) + " %", 3);
    cbCameraHA->setChecked(s.CameraHA != 0);
    cbCameraShow->setChecked(s.CameraPreview != 0);
    // toggled fires only on a change, so a box that already had the right state would otherwise
    // leave its controls out of date.
    applyCamera();
    return FinishRun(on, "Screen Recorder Quick Setup", "Screen Recorder Settings");
}

// Passes on list positions, not the numbers shown: the rates and qualities are turned back into
// values by whoever stores them.
TRScreenDialogValues TRRecorderSettings::Values() const {
    TRScreenDialogValues v;
    FillShared(v);
    // One flag is enough for the mode, as the two mode boxes are kept opposite.
    v.CaptureApplication = cbCMApplication->isChecked();
    v.CaptureHA = cbCMVideoHA->isChecked();
    v.CaptureRateIndex = cbCaptureRate->currentIndex();
    v.CaptureQualityIndex = cbCaptureQuality->currentIndex();
    v.CameraQualityIndex = cbCameraQuality->currentIndex();
    v.CameraHA = cbCameraHA->isChecked();
    v.CameraPreview = cbCameraShow->isChecked();
    return v;
}

void TRRecorderSettings::Save() {
    // Outside the wizard nothing is written here; the dialog is only confirmed, and its choices
    // can still be read through Values.
    if (wizard)
        ShowStoredFolders(StoreScreenDialog(*Settings, Values(), true, hardwareH264()));
    Confirm();
}
