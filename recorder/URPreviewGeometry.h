#pragma once
// The webcam preview's size and place: in video mode exactly the pixels and the spot the camera
// overlay will have in the output, in project mode the camera shrunk into a small square; the
// camera-fit key's target inside the capture area and the steps of its animation. Pure geometry.

#include <QPoint>
#include <QRect>
#include <QSize>

enum TRCameraMask { cmRectangle, cmRoundRect, cmEllipse, cmCircle, cmSquare };

struct TRPreviewState {
    bool videoMode = false;
    bool screenRecorded = false; // the Screen button is down
    int cameraWidth = 0, cameraHeight = 0;
    int scale = 9; // 0..9: 10 % .. 100 %
    int mask = cmRectangle;
    int position = 0; // 0 custom, 1 top-left, 2 top-right, 3 centre, 4 bottom-left, 5 bottom-right
    int marginX = 0, marginY = 0;
    bool scaleToFit = false;
    QRect frame;           // the capture-area frame's window bounds
    double dpiScale = 1.0; // the screen's pixels per inch / 96
};

QSize PreviewSize(const TRPreviewState& s);
// The preview's top-left for a preview of `size`; `current` where nothing places it.
QPoint PreviewPosition(const TRPreviewState& s, QSize size, QPoint current);
// The user may drag the preview, and it takes the mouse, only where nothing places it.
bool PreviewCanMove(const TRPreviewState& s);
// The camera fitted into the frame, never enlarged, centred.
QRect PreviewFitTarget(const TRPreviewState& s);
// The bounds at normalised time t of the move from `from` to `to`.
QRect PreviewAnimationStep(const QRect& from, const QRect& to, double t);
