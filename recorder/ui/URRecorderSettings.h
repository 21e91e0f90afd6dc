#pragma once
// The screen recorder's settings dialog: which sources a project-mode recording takes, how the
// screen is captured into its track, the devices, the screenshots and the hot keys. As the quick
// setup (wizard) its Save stores the choices; opened from the tool bar, Save only confirms and
// the tool bar takes the values (Values()) and applies them to the open sources.

#include "recorder/ui/URSettingsDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TRRecorderSettings : public TRSettingsDialog {
    Q_OBJECT
public:
    explicit TRRecorderSettings(QWidget* parent = nullptr);
    ~TRRecorderSettings() override;

    bool Execute(bool AWizard);
    TRScreenDialogValues Values() const;

    QCheckBox *cbCMApplication, *cbCMVideo, *cbCMVideoHA;
    QLabel *lbCMApplication, *lbCMVideo;
    QComboBox *cbCaptureQuality, *cbCaptureRate, *cbCameraQuality;
    QCheckBox *cbCameraHA, *cbCameraShow;

protected:
    void Save() override;
    QWidget* buildScreenPage() override;
    QWidget* buildCameraPage() override;
    void applyScreen() override;
    void applyCamera() override;

private:
    void captureModeClicked(QCheckBox* clicked);
    bool hardwareH264() const;

    QList<QWidget*> screenControls, cameraControls;
};

// The dialog of the program; null before it is created.
extern TRRecorderSettings* RRecorderSettings;
