// The recorder tool bar's Draw button: drawing on the screen follows the screen source, shows the
// drawing tool bar beside the frame and holds the tool keys while it is on.

#include "recorder/URDrawer.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QBoxLayout>
#include <QStackedWidget>
#include <QToolButton>

void TRRecorder::putDrawButton(QWidget* page, QWidget* after) {
    auto* row = static_cast<QBoxLayout*>(page->layout());
    btnDraw->setParent(page);
    row->insertWidget(row->indexOf(after) + 1, btnDraw);
    btnScreenshot->setParent(page);
    row->insertWidget(row->indexOf(btnDraw) + 1, btnScreenshot);
    btnDraw->show();
    btnScreenshot->show();
}

void TRRecorder::startDrawer() {
    // A run starts without drawing, whatever the last run ended with.
    FLastBtnDrawDown = false;
    FDrawer = std::make_unique<TRDrawer>(SettingsRecord);
    Frame()->SetDrawMode(false);
    Frame()->drawer = FDrawer.get();
    if (drawerbuttons) {
        drawerbuttons->Init();
        drawerbuttons->ForceVisibleOnScreen();
    }
}

void TRRecorder::stopDrawer() {
    setDrawing(false);
    btnDraw->setChecked(false);
    Frame()->drawer = nullptr;
    FDrawer.reset();
}

bool TRRecorder::fullScreenRecording() const {
    return SettingsRecord.FullScreen && pageViewer->currentWidget() == pageRecord;
}

void TRRecorder::setDrawing(bool on) {
    TrecordWindow* frame = Frame();
    if (frame->DrawMode() != on)
        frame->SetDrawMode(on);
    registerToolHotkeys(on);
    if (!drawerbuttons)
        return;
    placeDrawerButtons();
}

bool TRRecorder::drawerButtonsRecorded() const {
    if (pageViewer->currentWidget() != pageRecord || btnPause->isChecked() ||
        !btnScreen->isChecked())
        return false;
    const QRect picture = SettingsRecord.FullScreen
                              ? Frame()->GetFullScreenRect(SettingsRecord.FullScreenDisplay)
                              : Frame()->GetCaptureRect();
    return picture.intersects(drawerbuttons->frameGeometry());
}

void TRRecorder::placeDrawerButtons() {
    if (!drawerbuttons)
        return;
    // Inside the picture while it is recorded the tool bar would be recorded with it: it waits
    // for a pause, and the tools stay on their keys meanwhile.
    if (!Frame()->DrawMode() || drawerButtonsRecorded()) {
        drawerbuttons->hide();
        return;
    }
    drawerbuttons->show();
    drawerbuttons->ForceVisibleOnScreen();
    drawerbuttons->raise();
}

void TRRecorder::btnDrawClick() {
    if (!btnScreen->isChecked())
        btnDraw->setChecked(false);
    const bool down = btnDraw->isChecked();
    // The frame is hidden while the whole screen is recorded; drawing needs it back. It shows
    // only in its drawing shape, and goes before it takes its frame shape again.
    if (!down && fullScreenRecording())
        Frame()->hide();
    setDrawing(down);
    if (down && fullScreenRecording())
        Frame()->show();
    FLastBtnDrawDown = down;
}

void TRRecorder::UpdateBtnDrawState() {
    if (btnScreen->isChecked()) {
        btnDraw->setEnabled(true);
        btnDraw->setChecked(FLastBtnDrawDown);
        if (FLastBtnDrawDown) {
            setDrawing(true);
            return;
        }
    } else {
        btnDraw->setChecked(false);
        btnDraw->setEnabled(false);
    }
    setDrawing(false);
}

void TRRecorder::CancelDrawMode() {
    btnDraw->setChecked(false);
    if (fullScreenRecording())
        Frame()->hide();
    setDrawing(false);
    FLastBtnDrawDown = false;
}
