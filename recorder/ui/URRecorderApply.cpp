// The tool bar's Settings button: the dialog of the current mode, and a confirmed dialog's
// values copied into the settings and applied to the frame and the open sources.
#include "recorder/URRecordingRun.h"
#include "recorder/URSettingsStore.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URRecorderWidgets.h"
#include "recorder/ui/URVideoRecorderSettings.h"

// Runs the dialog for the current mode between releasing the hot keys and grabbing them again, so
// changed keys take effect on return. A confirmed dialog is applied in a fixed order: chosen
// sources are closed, the values are stored, then the sources are brought in line with the choice.
// Storing has to come before that last step, because the frame is set up from SettingsRecord and
// not from the dialog's values.
void TRRecorder::SettingsClicked() {
    UnregisterHotkeys();
    RecordToVideo ? applyVideoRecorderSettings() : applyScreenRecorderSettings();
    RegisterHotkeys();
}

void TRRecorder::applyScreenRecorderSettings() {
    TRRecorderSettings* dialog = RRecorderSettings;
    if (!dialog || !dialog->Execute(false))
        return;
    const TRScreenDialogValues v = dialog->Values();
    const bool screenWasDown = btnScreen->isChecked();
    closeChosenSources(v.Sources);
    // With no HardwareH264 callback set, the test stops before the call and false is stored.
    const bool hardware = Devices.HardwareH264 && Devices.HardwareH264();
    ShowStoredFolders(StoreScreenDialog(SettingsRecord, v, false, hardware));
    applySources(v.Sources, screenWasDown);
    UpdateCaption();
}

void TRRecorder::applyVideoRecorderSettings() {
    TRVideoRecorderSettings* dialog = VRecorderSettings;
    if (!dialog)
        return;
    // A cancelled dialog stores nothing and leaves the sources alone; only the preview is
    // refreshed.
    if (!dialog->Execute(false, filename_recording)) {
        if (previewCamera) {
            previewCamera->UpdateState();
            previewCamera->update();
        }
        return;
    }
    if (previewCamera)
        previewCamera->CancelFit();
    const TRVideoDialogValues v = dialog->Values();
    const bool screenWasDown = btnScreen->isChecked();
    closeChosenSources(v.Sources);
    ShowStoredFolders(StoreVideoDialog(SettingsRecord, v, false));
    const QString name = RecordingBaseName(v.Output.FileName);
    // The name the dialog was shown is no choice: it still takes the time of the recording.
    if (!name.isEmpty() && name != Names.Recording)
        FChosenName = filename_recording = Names.Recording = name;
    // The output goes where and by the name the dialog says.
    if (FRun)
        FRun->SetOutput(SettingsRecord.RecordingsFolders.Slots[1].text(), Names);
    applySources(v.Sources, screenWasDown);
    UpdateCaption();
}

// Stops just the sources that stay chosen, so that applySources starts them afresh with the stored
// settings. The ones no longer chosen are stopped there.
void TRRecorder::closeChosenSources(const TRSourceValues& v) {
    if (v.Camera && btnCamera->isChecked())
        stopCamera();
    if (v.Mic)
        stopMic();
    if (v.Sound)
        stopSound();
}

void TRRecorder::applyScreenSource(bool chosen, bool screenWasDown) {
    const TSettingsRecord& s = SettingsRecord;
    TrecordWindow* frame = Frame();
    if (chosen) {
        if (screenWasDown) {
            if (s.FullScreen)
                frame->SetFullScreen(s.FullScreenDisplay, true);
            else
                frame->RestoreFullScreen();
        } else if (s.FullScreen) {
            frame->SetFullScreen(s.FullScreenDisplay, false);
        } else {
            ShowRecordWindow(true);
        }
        btnScreen->setChecked(true);
        PopulateScreenMenu();
    } else {
        btnScreen->setChecked(false);
        ShowRecordWindow(false);
        if (s.FullScreen)
            frame->RestoreFullScreen();
    }
    // Must follow setChecked: it reads btnScreen to decide whether drawing resumes as it last was
    // or is switched off and its button disabled.
    UpdateBtnDrawState();
}

void TRRecorder::applyCameraSource(bool chosen) {
    if (!chosen) {
        btnCamera->setChecked(false);
        stopCamera();
        return;
    }
    PopulateCameraMenu();
    // The button is not checked here; the result of the start goes to cameraOpened.
    cameraOpened(startCamera());
}

// Handles unchosen sources too. With Mic false and Sound true, closeChosenSources stopped only the
// sound; here the microphone is stopped and the sound started again.
void TRRecorder::applySources(const TRSourceValues& v, bool screenWasDown) {
    applyScreenSource(v.Screen, screenWasDown);
    applyCameraSource(v.Camera);
    btnMic->setChecked(v.Mic);
    if (v.Mic) {
        PopulateMicMenu();
        startMic();
    } else {
        stopMic();
    }
    btnSound->setChecked(v.Sound);
    if (v.Sound) {
        startSound();
        PopulateSCMenu();
    } else {
        stopSound();
    }
}
