#pragma once
// The webcam preview: a frameless ARGB window above the others that shows the camera at the size,
// place, shape, border, opacity and mirroring the overlay will have in the recording (video
// mode), or the plain camera picture shrunk into a small square (project mode). Where the
// settings place it, it lets every click through; elsewhere the user drags it.

#include "recorder/URCameraLook.h"
#include "recorder/URPreviewGeometry.h"
#include "recorder/URPreviewPicture.h"

#include <QImage>
#include <QWidget>

class QVariantAnimation;

class TpreviewCamera : public QWidget {
    Q_OBJECT
public:
    explicit TpreviewCamera(QWidget* parent = nullptr);
    ~TpreviewCamera() override;

    // Shown when forced, or when the recorder records to a video or previews the camera.
    void ShowAnimate(bool AForce);
    void HideAnimate();
    void UpdateState();
    // Follows the capture area where the settings place the preview.
    void TryReposition();
    // The camera-fit key: into the capture area and back, animated; ignored while it runs.
    void MoveAnimate();
    bool Fitted() const { return ScaleToFit; }
    bool Animating() const { return FMoveWorking; }
    // The latest camera picture; the window repaints with it.
    void SetCameraFrame(const QImage& frame);
    TRPreviewState State() const;
    // Where the look comes from while a settings dialog is edited; null: the settings.
    void SetLookSource(const TRCameraLookSource* source) { FLookSource = source; }
    const TRCameraLookSource* LookSource() const { return FLookSource; }
    TRCameraOverlayValues Look() const;
    // Leaves the fitted place; the next state update puts the preview where the look says.
    void CancelFit() { ScaleToFit = false; }
    // Frees the replacement background; the recorder calls it when its run ends.
    void CleanUpBackgroundMemory() { FPicture.CleanUpBackgroundMemory(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool VideoMode() const;

    QImage FCamera;
    TRPreviewPicture FPicture;
    const TRCameraLookSource* FLookSource = nullptr;
    bool ScaleToFit = false;
    bool FMoveWorking = false;
    bool FDown = false;
    QPoint FDownP;
    QRect ScaleFrom;
};

// The preview of the program; null before it is created.
extern TpreviewCamera* previewCamera;
