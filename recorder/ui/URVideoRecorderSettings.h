#pragma once
// The video recorder's settings dialog: the screen with the cursor effects, the webcam overlay,
// the audio sources, the logos, the output file with the screenshots, and all twenty hot keys.
// As the quick setup (wizard) its Save stores the choices; opened from the tool bar, Save only
// confirms and the tool bar takes the values (Values()). While it is edited from the tool bar
// the webcam preview shows the overlay controls live.

#include "recorder/URCameraLook.h"
#include "recorder/ui/URSettingsDialog.h"
#include "recorder/ui/URVideoRecorderPages.h"

class QCheckBox;
class TRRecorderSettings;

class TRVideoRecorderSettings : public TRSettingsDialog, public TRCameraLookSource {
    Q_OBJECT
public:
    explicit TRVideoRecorderSettings(QWidget* parent = nullptr);
    ~TRVideoRecorderSettings() override;

    // AVR_FileName starts the output name in the quick setup; from the tool bar the name is the
    // tool bar's current one.
    bool Execute(bool AWizard, const QString& AVR_FileName);
    TRVideoDialogValues Values() const;
    std::optional<TRCameraOverlayValues> LiveCameraLook() const override;

    // The missing-folder message (text); the program's message box by default.
    std::function<void(const QString& text)> ShowError;

    TRCursorControls cursor;
    TRCameraControls camera;
    TRLogoControls logo, logoSS;
    TROutputControls output;

protected:
    void Save() override;
    QWidget* buildScreenPage() override;
    QWidget* buildCameraPage() override;
    void applyScreen() override;
    void applyCamera() override;

private:
    QWidget* buildLogoPage();
    QWidget* buildOutputPage();
    void loadCamera(const TSettingsRecord& s, bool on);
    // Redraws the webcam preview from the controls while edited from the tool bar.
    void liveUpdate();

    QList<QWidget*> cameraChoice;
};

// The dialog of the program; null before it is created.
extern TRVideoRecorderSettings* VRecorderSettings;
