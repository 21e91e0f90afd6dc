#pragma once
// The frame both recorder settings dialogs share: a row of tab buttons over the pages, and under
// them, in the quick setup (wizard) only, "Do not show this wizard again", a divider and the
// Back and Next buttons beside Save. Closing the window cancels. The result travels in Tag:
// 0 while shown, 1 after a successful Save. The page shown last stays selected between runs.
// Both dialogs switch the screen and the camera on their own pages, and both have the audio
// page, the screenshots and the hot keys: the frame holds these controls and loads and reads
// them for the dialog.

#include "core/URSettings.h"
#include "recorder/URRecorderDevices.h"
#include "recorder/URSettingsStore.h"
#include "recorder/ui/URSettingsPages.h"

#include <QDialog>
#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QPushButton;
class QStackedWidget;

// Whether the tool bar's Screen, Camera, Voice and Sound buttons are down.
using TRSourceButtons = std::array<bool, 4>;
// The buttons of the tool bar of the program, or all up without one.
TRSourceButtons ToolbarSourceButtons();

class TRSettingsDialog : public QDialog {
    Q_OBJECT
public:
    int Tag = 0;
    // What the dialog works on; tests give their own.
    TSettingsRecord* Settings = &SettingsRecord;
    TRRecorderDevices Devices = TRRecorderDevices::System();
    std::function<TRSourceButtons()> SourceButtons = ToolbarSourceButtons;

    bool Wizard() const { return wizard; }
    int PageIndex() const;
    int PageCount() const;
    // As the tab button does: shows the page and sets Back and Next.
    void ShowPage(int index);
    QAbstractButton* Tab(int index) const;
    QPushButton* BackButton() const { return btnBack; }
    QPushButton* NextButton() const { return btnNext; }
    QPushButton* SaveButton() const { return btnSave; }
    QCheckBox* DoNotShowAgain() const { return cbDoNotShowConfigurator; }
    void Back() { ShowPage(PageIndex() - 1); }
    void Next() { ShowPage(PageIndex() + 1); }

    // Runs `chooser` (a file dialog) with the capture-area frame, the dimming overlay and this
    // dialog out of the way, and shows what it hid again afterwards.
    void RunHidden(const std::function<void()>& chooser);

    QCheckBox* edScreen = nullptr;
    TRScreenChoice screen;
    QCheckBox* edCamera = nullptr;
    TRWebcamChoice webcam;
    TRAudioPage* audio = nullptr;
    TRScreenshotGroup* shots = nullptr;
    TRHotkeysPage* hotkeys = nullptr;

protected:
    TRSettingsDialog(const QString& name, QSize clientSize, QWidget* parent);
    void AddPage(const QString& caption, QWidget* page);
    // The audio page (with the separate-file boxes or without) and the hot keys page (all the
    // keys or those without the camera's).
    void AddAudioPage(bool separateFiles);
    void AddHotkeysPage(bool all);
    // The screenshot controls, whose file dialog runs with the dialog out of the way.
    TRScreenshotGroup* NewScreenshotGroup(QWidget* parent);
    // Save: checks and, in the quick setup, stores; Confirm() closes with the positive result.
    virtual void Save() = 0;
    void Confirm();
    // A run begins in its mode with the screen switch as the run starts it, and returns the
    // sources it starts with: the stored switches in the quick setup, else the tool bar's
    // buttons. It ends by loading the audio page, the screenshots and the hot keys and showing
    // the dialog; true when Save closed it.
    TRSourceButtons BeginRun(bool AWizard);
    bool FinishRun(const TRSourceButtons& on, const QString& wizardCaption,
                   const QString& normalCaption);
    // What the shared controls hold, into the dialog's values.
    template <class Values> void FillShared(Values& v) const {
        v.Sources = SourceValues();
        v.Shot = shots->Values();
        v.Hotkeys = hotkeys->Keys();
        v.DoNotShowAgain = DoNotShowAgainTicked();
    }

    // Each dialog builds its screen and camera pages, and enables their controls as the
    // switches say.
    virtual QWidget* buildScreenPage() = 0;
    virtual QWidget* buildCameraPage() = 0;
    virtual void applyScreen() = 0;
    virtual void applyCamera() = 0;

    bool wizard = false;

private:
    TRSourceButtons SourcesOn(bool AWizard) const;
    TRSourceValues SourceValues() const;
    bool DoNotShowAgainTicked() const;
    // Shows the dialog modally in the mode of the run; true when Save closed it.
    bool RunModal(const QString& wizardCaption, const QString& normalCaption);
    void setWizardControls(bool visible);
    void fitPages();

    bool firsttime = true;
    QButtonGroup* tabs;
    QWidget* tabRow;
    QStackedWidget* pages;
    QCheckBox* cbDoNotShowConfigurator;
    QFrame* pdivider;
    QPushButton *btnBack, *btnNext, *btnSave;
};
