#include "recorder/URToolbarDocking.h"

#include <algorithm>

namespace {

constexpr int Gap = 5;
constexpr int InsideLift = 35; // above the area's bottom edge, clear of a task bar

// Edges as the placement counts them: right and bottom are one past the last pixel.
int right(const QRect& r) {
    return r.x() + r.width();
}
int bottom(const QRect& r) {
    return r.y() + r.height();
}

bool isSide(int side) {
    return side >= taTop && side <= taRight;
}

} // namespace

bool DockFitsOnSide(const TRDockPlace& p, int side) {
    const QRect& c = p.capture;
    const QRect& m = p.monitor;
    const int w = p.toolbar.width(), h = p.toolbar.height();
    switch (side) {
    case taTop:
        return c.y() - m.y() > h + Gap;
    case taBottom:
        return bottom(m) - bottom(c) > h + Gap;
    case taLeft:
        return c.x() - m.x() > w + Gap;
    case taRight:
        return right(m) - right(c) > w + Gap;
    default:
        return false;
    }
}

QRect DockOnSide(const TRDockPlace& p, int side) {
    const QRect& c = p.capture;
    const QRect& m = p.monitor;
    const int w = p.toolbar.width(), h = p.toolbar.height();
    int left = c.x(), top = bottom(c) - h;
    switch (side) {
    case taTop:
        return QRect(c.x(), c.y() - h - Gap, w, h);
    case taBottom:
        return QRect(c.x(), bottom(c) + Gap, w, h);
    case taLeft:
        left = c.x() - w - Gap;
        break;
    case taRight:
        left = right(c) + Gap;
        break;
    default: // inside, centred in the area
        top = bottom(c) - h - InsideLift;
        left = std::min(c.x() + (c.width() - w) / 2, right(m) - w);
        break;
    }
    return QRect(left, std::min(top, bottom(m) - h), w, h);
}

QRect KeepToolbarOnScreen(const TRDockPlace& p, const QRect& toolbar) {
    const bool seen = std::any_of(p.workAreas.begin(), p.workAreas.end(),
                                  [&](const QRect& area) { return area.intersects(toolbar); });
    return seen ? toolbar : QRect(QPoint(1, 1), toolbar.size());
}

QRect TryRePosition(const TRDockPlace& p, int alignment, TRDockState& state) {
    const auto place = [&](int side) {
        state.lastreposition = side;
        state.reposition = true;
        return DockOnSide(p, side);
    };
    if (alignment == taAuto && (p.toolbar.intersects(p.capture) || state.reposition)) {
        if (DockFitsOnSide(p, state.lastreposition))
            return KeepToolbarOnScreen(p, place(state.lastreposition));
        for (int side : {taBottom, taTop, taLeft, taRight})
            if (DockFitsOnSide(p, side))
                return place(side);
        return KeepToolbarOnScreen(p, place(DockInside));
    }
    if (isSide(alignment) && DockFitsOnSide(p, alignment))
        return place(alignment);
    return KeepToolbarOnScreen(p, p.toolbar);
}
