// The recorder tool bar's system-wide hot keys: grabbing the keys of the settings for the run,
// showing them in the buttons' hints, reporting keys another program holds, and what a press
// does on each page.

#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "platform/system/HotKeys.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordDrawer.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

using platform::system::HotKeyResult;

// Indexes of the settings' hot key table that the tool bar acts on.
enum RecorderHotkey {
    hkStartStop = 0,
    hkPause = 1,
    hkCameraShow = 2,
    hkCameraFit = 3,
    hkMute = 4,
    hkScreenshot = 5,
    hkDraw = 6,
    hkFirstTool = 7, // tools 0..9, then undo, redo and clear
    hkLastTool = 19
};

bool messageBoxShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
        return w->isVisible() && qobject_cast<TRMessageBox*>(w) != nullptr;
    });
}

} // namespace

void TRRecorder::ensureHotKeys() {
    if (FHotKeys)
        return;
    FHotKeys = std::make_unique<platform::system::HotKeys>();
    connect(FHotKeys.get(), &platform::system::HotKeys::Activated, this,
            [this](int id, std::uint32_t time) { HotkeyPressed(id, time); });
}

QString TRRecorder::grabHotkey(int index, std::initializer_list<QToolButton*> hinted, bool always) {
    const TRHotkey& key = SettingsRecord.RecorderHotkeys[index];
    if (!key.Enable && !always)
        return {};
    const QString text = HotkeyToText(key);
    switch (FHotKeys->Register(index, key.fsModifiers, key.vk)) {
    case HotKeyResult::Registered:
        for (QToolButton* button : hinted)
            button->setToolTip(button->toolTip() + " (" + text + ")");
        return {};
    case HotKeyResult::NoDisplay: // no X server: the recorder says so before it runs
        return {};
    case HotKeyResult::Taken:
    case HotKeyResult::NoKey:
        break;
    }
    return QString("The hotkey [%1] is not available.\n").arg(text);
}

bool TRRecorder::reportHotkeyFailures(const QString& failures) {
    if (failures.isEmpty())
        return true;
    inform(failures + "You can either try another hotkey or close the application which is "
                      "using it.");
    return false;
}

bool TRRecorder::RegisterHotkeys() {
    ensureHotKeys();
    // Only keys with an action on this tool bar are grabbed: a grab takes the key from every
    // other program for as long as the tool bar is up.
    QString failures;
    btnRec->setToolTip("Click to start the recording");
    btnStop->setToolTip("Click to stop the recording");
    failures += grabHotkey(hkStartStop, {btnRec, btnStop});
    btnPause->setToolTip("Click to pause/resume the recording");
    failures += grabHotkey(hkPause, {btnPause});
    failures += grabHotkey(hkCameraShow, {});
    failures += grabHotkey(hkCameraFit, {});
    imgMic->setToolTip("Mute/Unmute");
    failures += grabHotkey(hkMute, {imgMic});
    btnScreenshot->setToolTip("Click to take a screenshot");
    failures += grabHotkey(hkScreenshot, {btnScreenshot});
    btnDraw->setToolTip("Click to draw");
    failures += grabHotkey(hkDraw, {btnDraw});
    return reportHotkeyFailures(failures);
}

void TRRecorder::registerToolHotkeys(bool on) {
    // The tool keys are held only while drawing is on, whatever their Enable flag.
    if (!on || !drawerbuttons) {
        if (FHotKeys)
            for (int index = hkFirstTool; index <= hkLastTool; ++index)
                FHotKeys->Unregister(index);
        return;
    }
    ensureHotKeys();
    QString failures;
    for (int index = hkFirstTool; index <= hkLastTool; ++index) {
        QToolButton* button = toolHotkeyButton(index);
        button->setToolTip(button->toolTip().section(" (", 0, 0));
        failures += grabHotkey(index, {button}, true);
    }
    reportHotkeyFailures(failures);
}

QToolButton* TRRecorder::toolHotkeyButton(int index) const {
    const int tool = index - hkFirstTool;
    return tool < 10 ? drawerbuttons->ToolButton(tool) : drawerbuttons->OperationButton(tool - 9);
}

void TRRecorder::UnregisterHotkeys() {
    if (FHotKeys)
        FHotKeys->UnregisterAll();
}

void TRRecorder::HotkeyPressed(int index, std::optional<uint32_t> time) {
    if (messageBoxShown())
        return;
    const QScopedValueRollback pressedAt(hotkeyTime, time);
    // A key that comes after the countdown's end, before its last tick, is for the take, which
    // began then.
    if (pageViewer->currentWidget() == pageCountDown)
        countdownTick();
    QWidget* page = pageViewer->currentWidget();
    const bool working = page == pageStart || page == pageRecord;
    if (index >= hkDraw && index <= hkLastTool) {
        if (working)
            drawHotkey(index);
        return;
    }
    switch (index) {
    case hkCameraShow:
    case hkCameraFit:
        cameraHotkey(index);
        break;
    case hkMute:
        if (FRun && FRun->MicOpen())
            FRun->ToggleMicMute();
        break;
    case hkStartStop: // nothing during the countdown
        if (page == pageStart)
            btnRec->click();
        else if (page == pageRecord)
            btnStop->click();
        break;
    case hkPause:
        if (page == pageRecord)
            btnPause->click();
        break;
    case hkScreenshot:
        if (working) {
            btnScreenshot->setDown(true);
            ScreenshotClicked();
            btnScreenshot->setDown(false);
        }
        break;
    default:
        break;
    }
}

void TRRecorder::drawHotkey(int index) {
    if (!btnScreen->isChecked())
        return;
    if (index == hkDraw) {
        btnDraw->click();
        return;
    }
    // A tool key presses its tool bar button exactly as a click does.
    if (btnDraw->isChecked() && drawerbuttons)
        toolHotkeyButton(index)->click();
}

void TRRecorder::cameraHotkey(int index) {
    if (!previewCamera || !FRun || !FRun->CameraOpen() || !btnScreen->isChecked())
        return;
    if (index == hkCameraFit) {
        if (RecordToVideo)
            previewCamera->MoveAnimate();
        return;
    }
    previewCamera->isVisible() ? previewCamera->HideAnimate() : previewCamera->ShowAnimate(true);
}
