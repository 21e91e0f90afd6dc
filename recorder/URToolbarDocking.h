#pragma once
// Where the recorder tool bar docks so that it does not cover what is recorded: beside the
// capture area on a side where it fits (Auto) or on the side the user chose, else inside the
// area; never, not even in part, off a monitor, and beside the area never on it. Pure geometry
// on screen rectangles.

#include <QList>
#include <QRect>

enum TRToolbarAlignment { taNone, taAuto, taTop, taBottom, taLeft, taRight };
inline constexpr int DockInside = 99;

// What the docking remembers between placements.
struct TRDockState {
    bool reposition = false; // the tool bar stands where the docking put it
    int lastreposition = taBottom;
};

struct TRDockPlace {
    QRect toolbar;          // the tool bar's bounds
    QRect capture;          // the capture area (or the webcam overlay)
    QRect monitor;          // the full-screen monitor of the settings, where room is measured
    QRect areaMonitor;      // the monitor that holds the capture area
    QList<QRect> workAreas; // every monitor's work area
};

bool DockFitsOnSide(const TRDockPlace& place, int side);
// The tool bar's bounds on that side (or inside the area): wholly on the monitor where room was
// measured, or else moved wholly onto the monitor that holds the area; beside the area, moved
// back onto the monitor where room was measured where that move would cover the area.
QRect DockOnSide(const TRDockPlace& place, int side);
// The bounds moved to (1, 1) when they meet no work area, or else wholly onto the work area
// they are most on.
QRect KeepToolbarOnScreen(const TRDockPlace& place, const QRect& toolbar);
// The tool bar's new bounds by the alignment setting; updates the state.
QRect TryRePosition(const TRDockPlace& place, int alignment, TRDockState& state);
