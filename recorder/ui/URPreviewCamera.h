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
    // The values being edited in the video recorder settings dialog win over the settings in
    // video mode while it answers; null: the settings alone. The source sets null again before
    // it goes away.
    void SetCameraLookSource(const TRCameraLookSource* source) { FLookSource = source; }
    // The look the preview shows now.
    TRCameraLook CameraLook() const;
    // Frees the replacement background; the recorder calls it when its run ends.
    void CleanUpBackgroundMemory() { FPicture.CleanUpBackgroundMemory(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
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
