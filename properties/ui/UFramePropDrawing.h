#pragma once
// The inspector frame of the drawing annotations: "Create" or "Edit" opens the drawing window
// over the object's media frame (the editor window dimmed meanwhile), and the animation is set
// on or off with its speed and easing. Play previews the drawing on the editor's player from
// the keyframe's start until the drawing is complete. Every change records one undo step.

#include "properties/ui/UFramePropBase.h"

#include <functional>

class QCheckBox;
class QMenu;
class QPushButton;
class QToolButton;
class TDrawerEditorForm;
class TRGPEditEx;
class TRPropDrawing;

// Plays the project from `start` to `end` on the editor's player (or stops a playback); the
// editor installs it.
using TRDrawingPlay = std::function<void(std::int32_t start, std::int32_t end)>;
void InstallDrawingPlay(TRDrawingPlay play);
// Where the preview of a drawing of `duration` ms that starts at `start` ends: the drawing
// runs at the media speed (per mille), and never past the object's `end`.
std::int32_t DrawingPreviewEnd(std::int32_t start, std::int32_t duration, std::int32_t speed,
                               std::int32_t end);

class TFramePropDrawing : public TFramePropBase {
    Q_OBJECT
public:
    explicit TFramePropDrawing(QWidget* parent = nullptr);

    void Init() override;
    // The drawing window the edit button opens (null: the program's one).
    void SetEditorForm(TDrawerEditorForm* form) { FForm = form; }

    QPushButton* EditButton() const { return btnEdit; }
    QCheckBox* AnimateCheck() const { return edAnimate; }
    TRGPEditEx* SpeedEdit() const { return edSpeed; }
    QToolButton* EaseButton() const { return btnEase; }
    QToolButton* PlayButton() const { return btnPlay; }
    QMenu* EaseMenu() const { return pmEase; }

protected:
    void LoadControls() override;
    void SaveControls() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TRPropDrawing* Group() const;
    void SetCheckEaseMenu(int ease);
    void ChooseEase(int ease);
    void UpdateAnimateCaption();
    void Edit();
    void Play();
    void LayoutControls();

    TDrawerEditorForm* FForm = nullptr;
    QPushButton* btnEdit;
    QCheckBox* edAnimate;
    QToolButton* btnEase;
    QToolButton* btnPlay;
    TRGPEditEx* edSpeed;
    QMenu* pmEase;
};
