/*
 * Remembers the region the program's windows cover in the area, later subtracts what they cover
 * now and asks the repaint watcher whether that difference was painted. With no watcher the answer
 * is yes at once.
 */
#include "recorder/ui/URLeavingArea.h"

#include "platform/capture/Windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

TRLeavingArea::TRLeavingArea(const QRect& area) : area(area) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        !platform::capture::compositingManagerRunning())
        return;
    before = shownInArea();
    if (!before.isEmpty())
        repaints.emplace();
}

bool TRLeavingArea::Cleared() {
    // Taken anew at each call, so a window still moving away enlarges the region to wait for.
    return !repaints || repaints->cover(before - shownInArea());
}

QRegion TRLeavingArea::shownInArea() const {
    QRegion shown;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        // internalWinId creates no native window, as winId would.
        if (!w->isVisible() || w->isMinimized() || !w->internalWinId())
            continue;
        // A shaped window (the capture frame) shows its shape; the window manager's frame
        // around a window shows beside it.
        const QRegion own = w->mask().isEmpty() ? QRegion(w->geometry())
                                                : w->mask().translated(w->geometry().topLeft());
        shown += own + (QRegion(w->frameGeometry()) - w->geometry());
    }
    return shown.intersected(area);
}
