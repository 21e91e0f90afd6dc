#pragma once
// The inspector frame of the text animation: the kind with the rows it uses (movement, scale,
// fade and spin for the custom kinds; direction and outline for the reveal and slide kinds),
// the letter interval and duration, the easing curve and a button that plays the animation
// once. While the object's text is off the whole frame is greyed and closed (UpdateEnabled).

#include "properties/ui/UFramePropRows.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QMenu;
class QToolButton;
class TRPropTextAnimation;

class TFramePropTextAnimation : public TFramePropRows {
    Q_OBJECT
public:
    explicit TFramePropTextAnimation(QWidget* parent = nullptr);

    void Init() override;
    // Enables or greys (and closes) the frame.
    void UpdateEnabled(bool enabled);

    QComboBox* NameBox() const { return FName; }
    QMenu* EaseMenu() const { return FEaseMenu; }
    QToolButton* PlayButton() const { return FPlay; }
    // Direction codes 1..6: left, down, up, right, centre rectangle, centre circle.
    QAbstractButton* DirectionButton(int code) const { return FDirections[code - 1]; }
    // Movement codes 1..5: left, down, up, right, centre.
    QAbstractButton* MovementButton(int code) const { return FMovements[code - 1]; }
    QComboBox* OutlineBox() const { return FOutline; }
    QWidget* Row(const char* name) const;

protected:
    void LoadOthers() override;
    void SaveOthers() override;

private:
    void NameChange();
    void EaseClick(int ease);
    void PlayClick();
    void MovementClick(QAbstractButton* button);
    // The rows the kind shown uses.
    void LayoutKind();
    TRPropTextAnimation& Group() const;

    QComboBox* FName;
    QToolButton* FPlay;
    QToolButton* FEase;
    QMenu* FEaseMenu;
    QAbstractButton* FDirections[6];
    QAbstractButton* FMovements[5];
    QCheckBox* FFade;
    QCheckBox* FSpin;
    QComboBox* FOutline;
    QWidget* FDirectionRow;
    QWidget* FMovementRow;
    QWidget* FFadeRow;
    QWidget* FOutlineRow;
    int FEaseValue = 0;
};
