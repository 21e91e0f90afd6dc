// The recorder tool bar docking beside the capture area, so that it is not recorded; its own
// moves are told apart from the user's drags by the place it last docked at.

#include "recorder/URToolbarDocking.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>

void TRRecorder::TryRePosition() {
    TrecordWindow* frame = Frame();
    TRDockPlace place{frameGeometry(),
                      frame->GetCaptureRect(),
                      frame->GetFullScreenRect(SettingsRecord.FullScreenDisplay),
                      {}};
    for (QScreen* screen : QGuiApplication::screens())
        place.workAreas << screen->availableGeometry();
    const QRect target = ::TryRePosition(place, SettingsRecord.ToolbarAlignment, FDock);
    if (target.topLeft() == place.toolbar.topLeft())
        return;
    FDockedAt = target.topLeft();
    move(target.topLeft());
}

void TRRecorder::dockForRecording() {
    FDock.reposition = true;
    TryRePosition();
    if (FDock.lastreposition != DockInside)
        return;
    // No room beside the area: the tool bar would be recorded, so it steps aside.
    showMinimized();
    QEventLoop wait;
    QTimer::singleShot(SettleMs, &wait, &QEventLoop::quit);
    wait.exec();
}

void TRRecorder::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Any move but to where the docking put it is the user's: the tool bar then stays put.
    if (frameGeometry().topLeft() != FDockedAt)
        FDock.reposition = false;
}
