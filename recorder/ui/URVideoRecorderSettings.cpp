/*
 * Assembles the video recorder's settings dialog from control groups and moves values between them
 * and the settings record. The constructor wires the callbacks and builds the pages; Execute then
 * loads the groups, applies the enabling rules and hands the run to FinishRun. Edits to the camera
 * overlay go through liveUpdate to the camera preview, which can read the unsaved look back from
 * this dialog. Save checks the output folder first, and Values gathers what the controls hold into
 * one plain structure.
 */
#include "recorder/ui/URVideoRecorderSettings.h"

#include "core/ui/URMessageBox.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

// Points to the first dialog constructed while no other holds the slot; that dialog's destructor
// resets it to null.
TRVideoRecorderSettings* VRecorderSettings = nullptr;

namespace {

// Default for ShowError, which Save calls through a replaceable function and skips when it is
// empty.
void showFolderError(const QString& text) {
    TRMessageBox box;
    box.Execute(text, TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}

} // namespace

TRVideoRecorderSettings::TRVideoRecorderSettings(QWidget* parent)
    : TRSettingsDialog("TRVideoRecorderSettings", QSize(350, 500), parent),
      ShowError(showFolderError) {
    // One wrapper serves all four groups that open file dialogs, so each chooser goes through this
    // dialog's RunHidden.
    const auto hidden = [this](const std::function<void()>& chooser) { RunHidden(chooser); };
    camera.RunHidden = logo.RunHidden = logoSS.RunHidden = output.RunHidden = hidden;
    camera.Changed = [this] { liveUpdate(); };
    AddPage("Screen", buildScreenPage());
    AddPage("Camera", buildCameraPage());
    AddAudioPage(true);
    AddPage("Logo", buildLogoPage());
    AddPage("Output", buildOutputPage());
    AddHotkeysPage(true);
    if (!VRecorderSettings)
        VRecorderSettings = this;
}

TRVideoRecorderSettings::~TRVideoRecorderSettings() {
    // The preview holds a plain pointer to its look source, so it has to be released before this
    // object goes. The comparison leaves another dialog's registration alone.
    if (previewCamera && previewCamera->LookSource() == this)
        previewCamera->SetLookSource(nullptr);
    if (VRecorderSettings == this)
        VRecorderSettings = nullptr;
}

QWidget* TRVideoRecorderSettings::buildScreenPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    edScreen = new QCheckBox("Record the Screen", page);
    screen.Build(page);
    column->addWidget(edScreen);
    column->addWidget(
        LabelledRow("Capture Method", screen.cbCaptureMethod, &screen.lbCaptureMethod));
    column->addWidget(screen.edFullScreen);
    column->addWidget(screen.cbFSdisplay);
    cursor.Build(page, column);
    column->addStretch(1);
    connect(edScreen, &QCheckBox::toggled, this, &TRVideoRecorderSettings::applyScreen);
    return page;
}

QWidget* TRVideoRecorderSettings::buildCameraPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    edCamera = new QCheckBox("Record Camera", page);
    webcam.Build(page, Devices);
    QLabel *lbName = nullptr, *lbFormat = nullptr;
    column->addWidget(edCamera);
    column->addWidget(LabelledRow("Camera Name", webcam.cbCameraName, &lbName));
    column->addWidget(LabelledRow("Camera Format", webcam.cbCameraFormat, &lbFormat));
    camera.Build(page, column);
    column->addStretch(1);
    // Must follow the LabelledRow calls, which fill in the two label pointers; collected earlier
    // they would be null and applyCamera would dereference them.
    cameraChoice = {webcam.cbCameraName, lbName, webcam.cbCameraFormat, lbFormat};
    connect(edCamera, &QCheckBox::toggled, this, &TRVideoRecorderSettings::applyCamera);
    return page;
}

QWidget* TRVideoRecorderSettings::buildLogoPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    logo.Build(page, column, "Add logo overlay to video", "px");
    column->addSpacing(12);
    logoSS.Build(page, column, "Add logo overlay to screenshot", QString());
    column->addStretch(1);
    return page;
}

QWidget* TRVideoRecorderSettings::buildOutputPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    output.Build(page, column);
    column->addSpacing(8);
    column->addWidget(new QLabel("Screenshot", page));
    column->addWidget(NewScreenshotGroup(page));
    column->addStretch(1);
    return page;
}

void TRVideoRecorderSettings::applyScreen() {
    // A checked box that is disabled counts as off, so the dependent controls follow what can
    // really be chosen, not the tick alone.
    const bool on = edScreen->isEnabled() && edScreen->isChecked();
    screen.edFullScreen->setEnabled(on);
    screen.cbCaptureMethod->setEnabled(on);
    screen.lbCaptureMethod->setEnabled(on);
    screen.Apply();
    cursor.Apply(on);
}

void TRVideoRecorderSettings::applyCamera() {
    const bool on = edCamera->isEnabled() && edCamera->isChecked();
    for (QWidget* w : cameraChoice)
        w->setEnabled(on);
    camera.Apply(on);
}

// Keeps the stored choice ticked even when webcam.Load reports no camera: with `on` true and no
// webcam, the box stays checked but disabled, and applyCamera works out false.
void TRVideoRecorderSettings::loadCamera(const TSettingsRecord& s, bool on) {
    edCamera->setChecked(on);
    const bool cameras = webcam.Load(s);
    edCamera->setEnabled(cameras);
    // Without a webcam the overlay controls keep what they showed.
    if (cameras)
        camera.Load(s);
    // Called explicitly because toggled fires only when the tick changes, and not at all for
    // setEnabled; without it the controls could keep the state of an earlier run.
    applyCamera();
}

bool TRVideoRecorderSettings::Execute(bool AWizard, const QString& AVR_FileName) {
    Tag = 1; // quiet: loading is no edit the preview should follow
    const TRSourceButtons on = BeginRun(AWizard);
    TSettingsRecord& s = *Settings;
    screen.Load(s);
    cursor.Load(s);
    applyScreen();
    loadCamera(s, on[1]);
    // In a normal run with a live recorder, the recorder's own file name wins and the argument is
    // ignored; the wizard uses the argument.
    output.Load(s, AWizard || !RRecorder ? AVR_FileName : RRecorder->filename_recording);
    logo.Load(s.Logo != 0, s.LogoFileName.text(), s.LogoPosition, s.LogoMarginsX, s.LogoMarginsY,
              s.LogoOpacity, s.LogoScale);
    logoSS.Load(s.LogoSS != 0, s.LogoFileNameSS.text(), s.LogoPositionSS, s.LogoMarginsXSS,
                s.LogoMarginsYSS, s.LogoOpacitySS, s.LogoScaleSS);
    // Registered after the camera controls are loaded, so the preview doesn't read stale values.
    // The wizard never registers.
    if (previewCamera && !AWizard)
        previewCamera->SetLookSource(this);
    return FinishRun(on, "Video Recorder Quick Setup", "Video Recorder Settings");
}

TRVideoDialogValues TRVideoRecorderSettings::Values() const {
    TRVideoDialogValues v;
    FillShared(v);
    v.Cursor = cursor.Values();
    v.Camera = camera.Values();
    v.MicFile = audio->MicFile();
    v.SoundFile = audio->SoundFile();
    v.Output = output.Values();
    v.Logo = logo.Values();
    v.LogoSS = logoSS.Values();
    return v;
}

// Reads the controls rather than the settings record, so the preview can show edits before they
// are saved. A wizard or a hidden dialog gives no look.
std::optional<TRCameraOverlayValues> TRVideoRecorderSettings::LiveCameraLook() const {
    if (wizard || !isVisible())
        return std::nullopt;
    return camera.Values();
}

void TRVideoRecorderSettings::liveUpdate() {
    if (wizard || Tag == 1 || !previewCamera || !previewCamera->isVisible())
        return;
    // State is refreshed first because update() merely schedules the repaint, which should then
    // draw the new look.
    previewCamera->UpdateState();
    previewCamera->update();
}

// Nothing is stored or confirmed until the folder passes; on failure the dialog stays as it is for
// another try. A path to an existing file fails too, since isDir() is false for it.
void TRVideoRecorderSettings::Save() {
    const QString folder = output.edFolder->Path();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (ShowError)
            ShowError("The output folder doesn't exist.\r" + folder + "\r" +
                      "Please enter a valid location.");
        return;
    }
    // The wizard writes the values into the settings here, before Confirm, and shows the folders
    // that StoreVideoDialog returns.
    if (wizard)
        ShowStoredFolders(StoreVideoDialog(*Settings, Values(), true));
    Confirm();
}
