#include "recorder/URPreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ProjectSide = 320;
constexpr int FitDefaultWidth = 640, FitDefaultHeight = 480;

// A camera size of 0 stands for `w` x `h` scaled to the screen.
QSize cameraOr(const TRPreviewState& s, int w, int h) {
    if (s.cameraWidth == 0 || s.cameraHeight == 0)
        return QSize(int(w * s.dpiScale), int(h * s.dpiScale));
    return QSize(s.cameraWidth, s.cameraHeight);
}

int videoPercent(const TRPreviewState& s, QSize camera) {
    if (!s.scaleToFit)
        return (s.scale >= 0 && s.scale <= 9 ? s.scale + 1 : 10) * 10;
    if (s.frame.isEmpty())
        return 100;
    const double fit = std::min(double(s.frame.width()) / camera.width(),
                                double(s.frame.height()) / camera.height());
    return std::min(100, int(std::lround(fit * 100)));
}

QPoint centredIn(const QRect& r, QSize size) {
    return QPoint(r.left() + (r.width() - size.width()) / 2,
                  r.top() + (r.height() - size.height()) / 2);
}

} // namespace

QSize PreviewSize(const TRPreviewState& s) {
    const int side = int(ProjectSide * s.dpiScale);
    const QSize camera = cameraOr(s, ProjectSide, ProjectSide);
    const int cw = camera.width(), ch = camera.height();
    if (s.videoMode) {
        const int p = videoPercent(s, camera);
        return QSize(int(std::trunc(cw * p / 100.0)), int(std::trunc(ch * p / 100.0)));
    }
    if (cw <= side && ch <= side)
        return camera;
    const double k = std::min(double(side) / ch, double(side) / cw);
    return QSize(int(std::trunc(cw * k)), int(std::trunc(ch * k)));
}

QPoint PreviewPosition(const TRPreviewState& s, QSize size, QPoint current) {
    if (!s.videoMode || !s.screenRecorded)
        return current;
    const QRect& r = s.frame;
    const int w = size.width(), h = size.height();
    int mx = s.marginX, my = s.marginY;
    if (s.mask == cmCircle || s.mask == cmSquare) {
        // The visible square sits centred in the window: the margins count from it.
        const int side = std::min(w, h);
        mx -= (w - side) / 2;
        my -= (h - side) / 2;
    }
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    if (s.scaleToFit)
        return centredIn(r, size);
    switch (s.position) {
    case 1:
        return QPoint(r.left() + mx, r.top() + my);
    case 2:
        return QPoint(right - w - mx, r.top() + my);
    case 4:
        return QPoint(r.left() + mx, bottom - h - my);
    case 5:
        return QPoint(right - w - mx, bottom - h - my);
    case 0:
    case 3:
        return centredIn(r, size);
    default:
        return current;
    }
}

bool PreviewCanMove(const TRPreviewState& s) {
    return !s.videoMode || !s.screenRecorded || s.position == 0;
}

QRect PreviewFitTarget(const TRPreviewState& s) {
    const QSize camera = cameraOr(s, FitDefaultWidth, FitDefaultHeight);
    const double k = s.frame.isEmpty()
                         ? 1.0
                         : std::min({double(s.frame.width()) / camera.width(),
                                     double(s.frame.height()) / camera.height(), 1.0});
    const QSize size(int(std::trunc(camera.width() * k)), int(std::trunc(camera.height() * k)));
    return QRect(centredIn(s.frame, size), size);
}

QRect PreviewAnimationStep(const QRect& from, const QRect& to, double t) {
    const auto step = [t](int a, int b) { return int(std::trunc(a + (b - a) * t)); };
    return QRect(step(from.left(), to.left()), step(from.top(), to.top()),
                 step(from.width(), to.width()), step(from.height(), to.height()));
}
