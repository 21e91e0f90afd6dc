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

// The bounds moved the least that puts them wholly inside `area`; larger ones take its left or
// top edge.
QRect within(const QRect& r, const QRect& area) {
    const int left = std::max(area.x(), std::min(r.x(), right(area) - r.width()));
    const int top = std::max(area.y(), std::min(r.y(), bottom(area) - r.height()));
    return {QPoint(left, top), r.size()};
}

// How much of `r` lies on `area`.
qint64 overlap(const QRect& r, const QRect& area) {
    const QRect common = r.intersected(area);
    return qint64(common.width()) * common.height();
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
    const int w = p.toolbar.width(), h = p.toolbar.height();
    int left = c.x(), top = bottom(c) - h;
    switch (side) {
    case taTop:
        top = c.y() - h - Gap;
        break;
    case taBottom:
        top = bottom(c) + Gap;
        break;
    case taLeft:
        left = c.x() - w - Gap;
        break;
    case taRight:
        left = right(c) + Gap;
        break;
    default: // inside, centred in the area
        top = bottom(c) - h - InsideLift;
        left = c.x() + (c.width() - w) / 2;
        break;
    }
    // Room is measured on the settings' full-screen monitor, which need not be the area's: a
    // place wholly on it stands. Any other place hangs off a monitor and moves wholly onto the
    // area's monitor.
    const QRect placed(left, top, w, h);
    if (p.monitor.contains(placed))
        return placed;
    const QRect onAreaMonitor = within(placed, p.areaMonitor);
    if (side == DockInside || !onAreaMonitor.intersects(p.capture))
        return onAreaMonitor;
    // A place hanging across the edge between the two monitors would be pushed over the area:
    // it moves onto the monitor where the room was found instead. A side that fits has the room
    // between the area and that monitor's edge, so the tool bar only moves away from the area.
    return within(placed, p.monitor);
}

QRect KeepToolbarOnScreen(const TRDockPlace& p, const QRect& toolbar) {
    const auto most = std::max_element(
        p.workAreas.begin(), p.workAreas.end(),
        [&](const QRect& a, const QRect& b) { return overlap(toolbar, a) < overlap(toolbar, b); });
    if (most == p.workAreas.end() || !most->intersects(toolbar))
        return QRect(QPoint(1, 1), toolbar.size());
    // Partly on a monitor, wholly on the one it is most on: no control hangs off its edge.
    return within(toolbar, *most);
}

QRect TryRePosition(const TRDockPlace& p, int alignment, TRDockState& state) {
    const auto place = [&](int side) {
        state.lastreposition = side;
        state.reposition = true;
        return DockOnSide(p, side);
    };
    // A docked tool bar is wholly on a monitor already.
    if (alignment == taAuto && (p.toolbar.intersects(p.capture) || state.reposition)) {
        if (DockFitsOnSide(p, state.lastreposition))
            return place(state.lastreposition);
        for (int side : {taBottom, taTop, taLeft, taRight})
            if (DockFitsOnSide(p, side))
                return place(side);
        return place(DockInside);
    }
    if (isSide(alignment) && DockFitsOnSide(p, alignment))
        return place(alignment);
    return KeepToolbarOnScreen(p, p.toolbar);
}
