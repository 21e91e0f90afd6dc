// The recorder tool bar's system-wide hot keys: grabbing the keys of the settings for the run,
// showing them in the buttons' hints, reporting keys another program holds, and what a press
// does on each page.

#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "platform/system/HotKeys.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URRecorder.h"

#include <QApplication>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>

namespace {

using platform::system::HotKeyResult;

// Indexes of the settings' hot key table that the tool bar acts on.
enum RecorderHotkey { hkStartStop = 0, hkPause = 1, hkMute = 4 };

bool messageBoxShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
        return w->isVisible() && qobject_cast<TRMessageBox*>(w) != nullptr;
    });
}

} // namespace

bool TRRecorder::RegisterHotkeys() {
    if (!FHotKeys) {
        FHotKeys = std::make_unique<platform::system::HotKeys>();
        connect(FHotKeys.get(), &platform::system::HotKeys::Activated, this,
                &TRRecorder::HotkeyPressed);
    }
    QString failures;
    // Only keys with an action on this tool bar are grabbed: a grab takes the key from every
    // other program for as long as the tool bar is up.
    const auto grab = [&](int index, std::initializer_list<QToolButton*> hinted) {
        const TRHotkey& key = SettingsRecord.RecorderHotkeys[index];
        if (!key.Enable)
            return;
        const QString text = HotkeyToText(key);
        switch (FHotKeys->Register(index, key.fsModifiers, key.vk)) {
        case HotKeyResult::Registered:
            for (QToolButton* button : hinted)
                button->setToolTip(button->toolTip() + " (" + text + ")");
            break;
        case HotKeyResult::NoDisplay: // no X server: the recorder says so before it runs
            break;
        case HotKeyResult::Taken:
        case HotKeyResult::NoKey:
            failures += QString("The hotkey [%1] is not available.\n").arg(text);
            break;
        }
    };
    btnRec->setToolTip("Click to start the recording");
    btnStop->setToolTip("Click to stop the recording");
    grab(hkStartStop, {btnRec, btnStop});
    btnPause->setToolTip("Click to pause/resume the recording");
    grab(hkPause, {btnPause});
    imgMic->setToolTip("Mute/Unmute");
    grab(hkMute, {imgMic});
    if (failures.isEmpty())
        return true;
    inform(failures + "You can either try another hotkey or close the application which is "
                      "using it.");
    return false;
}

void TRRecorder::UnregisterHotkeys() {
    if (FHotKeys)
        FHotKeys->UnregisterAll();
}

void TRRecorder::HotkeyPressed(int index) {
    if (messageBoxShown())
        return;
    QWidget* page = pageViewer->currentWidget();
    switch (index) {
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
    default:
        break;
    }
}
