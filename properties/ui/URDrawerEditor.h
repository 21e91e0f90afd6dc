#pragma once
// The modal "Drawing" window: a column of tools, the drawing canvas over one media frame, the
// animation settings with a preview, Save and Cancel. The chosen tool and every tool's colour
// and size live in the settings record and carry over from one edit to the next. Created once
// at start-up and reused for every edit.

#include "core/URSettings.h"
#include "objects/URDrawTools.h"
#include "platform/render/Bitmap.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TRColorButton;
class TRDrawerEditor;
class TRGPEditEx;

class TDrawerEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TDrawerEditorForm(QWidget* parent = nullptr,
                               TSettingsRecord& settings = SettingsRecord);
    ~TDrawerEditorForm() override;

    // Shows the window over `media` with a copy of `tools`; true when the user saved.
    bool Execute(const platform::render::BitmapPtr& media, bool animate, std::int32_t speed,
                 std::int32_t ease, const TRDrawToolEditorArray& tools);
    // Prepares an edit without showing the window (what Execute does before it shows it).
    void Prepare(const platform::render::BitmapPtr& media, bool animate, std::int32_t speed,
                 std::int32_t ease, const TRDrawToolEditorArray& tools);
    // After a saving Execute: the settings and the visible tools, appended to `tools`.
    void RetrieveData(bool& animate, std::int32_t& speed, std::int32_t& ease,
                      TRDrawToolEditorArray& tools) const;
    // Frees the canvas of the last edit.
    void ReleaseCanvas();

    void StopPreview();
    void UpdateAnimateControls();
    void UpdateSizeMenu();
    void SetCheckEaseMenu(int ease);

    // The millisecond clock of the preview (replaceable for tests).
    std::function<std::uint32_t()> Clock;

    TRDrawerEditor* Canvas() const { return drawer; }
    QToolButton* ToolButton(TRDrawTool kind) const { return FToolButtons[kind - dtLine]; }
    TRColorButton* ColorButton() const { return btnColor; }
    QToolButton* SizeButton() const { return btnSize; }
    QMenu* SizeMenu() const { return pmSize; }
    QMenu* EaseMenu() const { return pmEase; }
    QCheckBox* AnimateCheck() const { return ckAnimate; }
    TRGPEditEx* SpeedEdit() const { return edSpeed; }
    QToolButton* PlayButton() const { return btnPlay; }
    QProgressBar* Progress() const { return progress; }
    // Shown once the drawing refused a stroke or a point because it is full.
    QLabel* FullLabel() const { return lbFull; }
    QTimer* PlayTimer() const { return TimerPlay; }
    QToolButton* OperationButton(int operation) const { return FOperations[operation - 1]; }
    QPushButton* SaveButton() const { return btnSave; }
    QPushButton* CancelButton() const { return btnCancel; }

public Q_SLOTS:
    void PlayTick();

private:
    QWidget* BuildToolColumn();
    QWidget* BuildBottomBar();
    void SelectTool(int tool);
    void ShowToolControls();
    void ChooseSize(QAction* item);
    void ChooseEase(int ease);
    void Operate(int operation);
    void Play();
    int CurrentTool() const;

    TSettingsRecord& FSettings;
    bool FLoading = false;
    int FResult = 0; // 1: saved
    std::uint32_t StartPlayTime = 0;
    std::uint32_t TotalPlayTime = 0;
    TRDrawerEditor* drawer = nullptr;

    QWidget* panelTools = nullptr;
    QWidget* pScene = nullptr;
    QWidget* panelButtons = nullptr;
    std::array<QToolButton*, 7> FToolButtons{};
    TRColorButton* btnColor = nullptr;
    QToolButton* btnSize = nullptr;
    QMenu* pmSize = nullptr;
    std::array<QToolButton*, 3> FOperations{};
    QCheckBox* ckAnimate = nullptr;
    TRGPEditEx* edSpeed = nullptr;
    QToolButton* btnEase = nullptr;
    QMenu* pmEase = nullptr;
    QToolButton* btnPlay = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lbFull = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* TimerPlay;
};

// The drawing's easing choices (Linear, Cubic, Expo) as checkable items of `menu`, each calling
// `choose` with its easing code.
void FillDrawingEaseMenu(QMenu& menu, const std::function<void(int ease)>& choose);

// The program's drawing window (the first one made), null before start-up made it.
extern TDrawerEditorForm* DrawerEditorForm;
