#pragma once
// The shape-kind controls the shape, sketch and progress-bar frames share: the type button
// opening a gallery of the kinds an object type offers, the adjust track bar with its preset
// menu, and the angle dial that takes the track bar's place for the speech balloons (whose
// adjust value is the tail's position round the rectangle).

#include "core/URPropBase.h"

#include <QIcon>
#include <QList>
#include <QObject>

class QMenu;
class QSlider;
class QToolButton;
class QWidget;
class TRDial;
class TRGalleryMenu;

// The dial angle (degrees) that shows a balloon's tail position `roundness` (0 .. 0.5);
// `current` for any other value.
int BalloonAngle(double roundness, int current);
// The balloon tail position for a dial angle of 0 .. 360 degrees.
double BalloonRoundness(int degrees);

class TRShapeKindControls : public QObject {
    Q_OBJECT
public:
    // The controls on `parent`; the gallery pops up from `owner`.
    TRShapeKindControls(QWidget* parent, QWidget* owner);

    QToolButton* Button() const { return FButton; }
    TRGalleryMenu* Gallery() const { return FGallery; }
    QSlider* Adjust() const { return FAdjust; }
    QMenu* AdjustMenu() const { return FAdjustMenu; }
    TRDial* Angle() const { return FAngle; }

    // One gallery entry per catalogue row allowed for `type`, with the `large` icons in the
    // gallery and the `small` ones on the button (neither owned).
    void Fill(TRObjectType type, const QList<QIcon>* large, const QList<QIcon>* small);
    // Selects the entry of kind `name` (the first entry when none is) and shows its kind.
    void Select(const QString& name);
    // The selected entry's kind name (the first entry's when none is selected), shown.
    QString SelectedKind();
    // The adjust value the controls give, or `current` for a kind without one.
    float Roundness(float current) const;
    // The dial at the balloon position `roundness` when it is shown.
    void ShowAngle(float roundness);
    // Without adjusting (the progress bar, whose adjust value is its progress) the track bar
    // and the dial never show.
    void SetAdjustable(bool adjustable) { FAdjustable = adjustable; }
    // Places the button at `left`, `top` and the track bar or dial after it up to `right`.
    void Layout(int left, int top, int right, int height);

Q_SIGNALS:
    // The kind or the dial changed.
    void Changed();
    // The adjust track bar moved.
    void AdjustChanged();

private:
    // Button icon and hint, track bar or dial for catalogue row `row`.
    void ShowKind(int row);

    QToolButton* FButton;
    TRGalleryMenu* FGallery;
    QSlider* FAdjust;
    QMenu* FAdjustMenu;
    TRDial* FAngle;
    const QList<QIcon>* FSmall = nullptr;
    bool FAdjustable = true;
};
