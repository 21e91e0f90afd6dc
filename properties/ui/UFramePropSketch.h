#pragma once
// The inspector frame of a sketch's drawing: the shape kind with its adjust value (sliding to a
// loaded value), the stroke's brush, thickness, blur and flips, and the timing (draw time,
// parallel sub-paths, loop with its pause, alternate direction, easing), with a Play button
// that previews the drawing on the timeline. The header keeps only its expanded state.

#include "properties/ui/UFramePropStroke.h"

#include <memory>

class QMenu;
class QToolButton;
class TIKPropertyAnimation;
class TRPropSketch;

class TFramePropSketch : public TFramePropStroke {
    Q_OBJECT
public:
    explicit TFramePropSketch(QWidget* parent = nullptr);
    ~TFramePropSketch() override;

    void Init() override;
    QToolButton* Toggle(const char* name) const;
    QMenu* EaseMenu() const { return FEaseMenu; }
    // True while the adjust track bar slides to a loaded value.
    bool Sliding() const { return FSliding; }

protected:
    void LoadOthers() override;
    void SaveOthers() override;

private:
    TRPropSketch* Group() const;
    void ExpandedChanged();
    void LoopClick();
    void PlayClick();
    void SlideAdjust(float roundness);
    // Parallel drawing is offered only for kinds of several sub-paths.
    void UpdateParallel();

    QToolButton* FFlipH;
    QToolButton* FFlipV;
    QToolButton* FParallel;
    QToolButton* FLoop;
    QToolButton* FRevert;
    QToolButton* FEase;
    QToolButton* FPlay;
    QMenu* FEaseMenu;
    std::unique_ptr<TIKPropertyAnimation> FAnimation;
    bool FSliding = false;
};
