#pragma once
// The frame both recorder settings dialogs share: a row of tab buttons over the pages, and under
// them, in the quick setup (wizard) only, "Do not show this wizard again", a divider and the
// Back and Next buttons beside Save. Closing the window cancels. The result travels in Tag:
// 0 while shown, 1 after a successful Save. The page shown last stays selected between runs.

#include "core/URSettings.h"
#include "recorder/URRecorderDevices.h"
#include "recorder/URSettingsStore.h"

#include <QDialog>
#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QPushButton;
class QStackedWidget;

class QCheckBox;
struct TRScreenChoice;
struct TRWebcamChoice;
class TRAudioPage;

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

protected:
    TRSettingsDialog(const QString& name, QSize clientSize, QWidget* parent);
    void AddPage(const QString& caption, QWidget* page);
    // Shows the dialog modally in the mode given; true when Save closed it.
    bool RunModal(bool AWizard, const QString& wizardCaption, const QString& normalCaption);
    // Save: checks and, in the quick setup, stores; Confirm() closes with the positive result.
    virtual void Save() = 0;
    void Confirm();
    // The sources a run starts with: the stored switches in the quick setup, else the tool
    // bar's buttons.
    TRSourceButtons SourcesOn(bool AWizard) const;
    // The sources as both dialogs show them.
    static TRSourceValues SourceValues(const QCheckBox* screen, const QCheckBox* camera,
                                       const TRScreenChoice& choice, const TRWebcamChoice& webcam,
                                       const TRAudioPage& audio);

    bool wizard = false;

private:
    void setWizardControls(bool visible);

    bool firsttime = true;
    QButtonGroup* tabs;
    QWidget* tabRow;
    QStackedWidget* pages;
    QCheckBox* cbDoNotShowConfigurator;
    QFrame* pdivider;
    QPushButton *btnBack, *btnNext, *btnSave;
};
