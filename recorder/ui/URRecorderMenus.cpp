// The recorder tool bar's source menus and its docking menu: what the screen, camera, microphone
// and system-sound menus offer, built from the devices and the settings, and what their items do.

#include "core/URFrameRates.h"
#include "core/URPropProjectSize.h"
#include "recorder/URRecordingRun.h"
#include "recorder/ui/URCameraQuality.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordWindow.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderIcons.h"
#include "recorder/ui/URRecorderWidgets.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

namespace {

// The screen menu's item kinds, kept in each item's "kind" property.
const char* const KindProperty = "kind";
// The kind decides how screenMenuAction reads an item's tag: a screen index for Display, a 1-based
// number for Preset, a slot for Recent, a position in the window list for FitTo and FitApp, and
// the value itself for Mode, Rate, Quality and Method.
enum class ScreenItem {
    Display,
    ExitFull,
    Preset,
    Recent,
    FitTo,
    FitApp,
    Mode,
    Rate,
    Quality,
    Method
};

// The item gets no handler of its own; its kind and tag are all that screenMenuAction needs to act
// on it. It starts checkable, so callers adding a plain command switch that off on the returned
// action.
QAction* addItem(QMenu* menu, const QString& caption, ScreenItem kind, int tag,
                 bool checked = false) {
    QAction* item = menu->addAction(caption);
    item->setData(tag);
    item->setProperty(KindProperty, int(kind));
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

// Splits the name at its brackets into tab-separated columns. With 1280 by 720 and the name
// "[16:9] wide" the result is "1280 x 720", two spaces, a tab, "16:9", a tab, " wide" and ten
// spaces.
QString presetCaption(const TRProjectSizePreset& preset) {
    const QString name = QString::fromUtf8(preset.Name);
    const QString size =
        QString::number(preset.Width) + " x " + QString::number(preset.Height) + "  \t";
    const int open = name.indexOf('['), close = name.indexOf(']');
    // The second test also covers a missing closing bracket, where close is -1; the name is then
    // shown whole.
    if (open < 0 || close < open)
        return size + name;
    return size + name.mid(open + 1, close - open - 1) + "\t" + name.mid(close + 1) +
           QString(10, ' ');
}

// Common formats get their tag here, with its leading comma and space; the rest are left to
// WebCamSubTypeTag.
QString subTypeTag(const TRGuid& subType) {
    if (SameGuid(subType, MFVideoFormat_YUY2))
        return ", YUY2";
    if (SameGuid(subType, MFVideoFormat_NV12))
        return ", NV12";
    if (SameGuid(subType, MFVideoFormat_UYVY))
        return ", UYVY";
    if (SameGuid(subType, MFVideoFormat_I420))
        return ", I420";
    if (SameGuid(subType, MFVideoFormat_RGB32))
        return ", RGB32";
    if (SameGuid(subType, MFVideoFormat_ARGB32))
        return ", ARGB";
    if (SameGuid(subType, MFVideoFormat_RGB24))
        return ", RGB24";
    return WebCamSubTypeTag(subType);
}

// Compared as text with what GUIDToString returns, so the braces and the upper-case digits matter.
const QString VideoInfoHeader2 = "{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}";

// Tick exactly one item among its siblings.
void tickAmongSiblings(QAction* chosen, QMenu* menu) {
    // Separators and items that are not checkable, such as "Exit Full Screen", are passed over and
    // keep their state.
    for (QAction* item : menu->actions())
        if (item->isCheckable())
            item->setChecked(item == chosen);
}

// The reverse of storeFormat, apart from the camera's name. Both copy the same six fields, so a
// field added to one belongs in the other too, or the stored format may no longer match the one
// that was chosen.
TWebCamFormat storedFormat(const TSettingsRecord& s) {
    TWebCamFormat f;
    f.Stream = s.CameraStream;
    f.Width = s.CameraWidth;
    f.Height = s.CameraHeight;
    f.FPS = s.CameraFPS;
    f.SubType = s.CameraSubType;
    f.FormatType = s.CameraFormatType;
    return f;
}

// The format's own fields are stored rather than its position in the list, so the choice can be
// found again when a camera lists its formats in another order.
void storeFormat(TSettingsRecord& s, const QString& name, const TWebCamFormat& f) {
    s.CameraName.setText(name);
    s.CameraStream = f.Stream;
    s.CameraWidth = f.Width;
    s.CameraHeight = f.Height;
    s.CameraFPS = f.FPS;
    s.CameraSubType = f.SubType;
    s.CameraFormatType = f.FormatType;
}

} // namespace

// A 640 x 480 YUY2 format at 30 fps on stream 1 reads "30 fps, 640 x 480, YUY2,1"; stream 0 is
// left out, and a VideoInfoHeader2 format ends in an asterisk.
QString CameraFormatCaption(const TWebCamFormat& f) {
    QString caption = QString::number(f.FPS) + " fps, " + QString::number(f.Width) + " x " +
                      QString::number(f.Height) + subTypeTag(f.SubType);
    if (f.Stream != 0)
        caption += "," + QString::number(f.Stream);
    if (GUIDToString(f.FormatType) == VideoInfoHeader2)
        caption += "*";
    return caption;
}

// Rebuilds the whole menu from the settings, the screens and the open windows. "Full Screen" must
// stay the first entry, because unselectFullScreen and the Display case of screenMenuAction reach
// it as actions()[0].
void TRRecorder::PopulateScreenMenu() {
    TSettingsRecord& s = SettingsRecord;
    PopupMenuScreen->clear();
    QMenu* full = PopupMenuScreen->addMenu("Full Screen");
    full->menuAction()->setCheckable(true);
    full->menuAction()->setChecked(s.FullScreen != 0);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The caption counts from 1 and the tag from 0: "Display 2" carries tag 1, which is what
    // FullScreenDisplay stores.
    for (int n = 0; n < screens.size(); ++n)
        addItem(full, "Display " + QString::number(n + 1), ScreenItem::Display, n,
                s.FullScreen && s.FullScreenDisplay == n);
    full->addSeparator();
    // Not being checkable sets this item apart from the displays, and its kind is how later code
    // finds it to enable or disable it.
    QAction* exitFull = addItem(full, "Exit Full Screen", ScreenItem::ExitFull, 0);
    exitFull->setCheckable(false);
    exitFull->setEnabled(s.FullScreen != 0);
    QMenu* presets = PopupMenuScreen->addMenu("Presets");
    // The tag is the preset's index plus one; screenMenuAction takes the one off again.
    for (int i = 0; i < ProjectSizePresetCount; ++i)
        addItem(presets, presetCaption(ProjectSizePresets[i]), ScreenItem::Preset, i + 1)
            ->setCheckable(false);
    QMenu* recent = PopupMenuScreen->addMenu("Recent Areas");
    for (int i = 0; i < 10; ++i) {
        const TRRectI& r = s.RecentAreas[i];
        // An all-zero rectangle marks an unused slot. The tag stays the slot number, so a gap does
        // not shift the areas after it: with slots 0 and 2 filled, the tags are 0 and 2.
        if (r == TRRectI{0, 0, 0, 0})
            continue;
        // An area from 100,50 to 900,650 reads "800 x 600", three spaces, a tab, then "100,50".
        addItem(recent,
                QString::number(r.Right - r.Left) + " x " + QString::number(r.Bottom - r.Top) +
                    "   \t" + QString::number(r.Left) + "," + QString::number(r.Top),
                ScreenItem::Recent, i)
            ->setCheckable(false);
    }
    // Read once and used for both application menus below, so the same tag means the same window
    // in "Fit To Application" and "Resize Application".
    const QStringList windows = Frame()->ListAppWindows();
    if (!windows.isEmpty()) {
        QMenu* fit = PopupMenuScreen->addMenu("Fit To Application");
        for (int i = 0; i < windows.size(); ++i)
            addItem(fit, windows[i], ScreenItem::FitTo, i)->setCheckable(false);
    }
    PopupMenuScreen->addSeparator();
    // Mode, rate and quality are offered only when not recording straight to video; the capture
    // method is offered in both cases.
    if (!RecordToVideo) {
        QMenu* mode = PopupMenuScreen->addMenu("Capture Mode");
        addItem(mode, "Application", ScreenItem::Mode, 0, s.CaptureMode == 0);
        addItem(mode, "Video", ScreenItem::Mode, 1, s.CaptureMode == 1);
        QMenu* rate = PopupMenuScreen->addMenu("Capture Rate");
        // The rate itself is the tag. A stored rate that is not in the list leaves no item ticked.
        for (int fps : VideoFrameRates)
            addItem(rate, QString::number(fps) + " fps ", ScreenItem::Rate, fps,
                    fps == s.CaptureRate);
        QMenu* quality = PopupMenuScreen->addMenu("Capture Quality");
        for (int q : VideoQualities)
            addItem(quality, QString::number(q) + " %", ScreenItem::Quality, q,
                    q == s.CaptureQuality);
    }
    QMenu* method = PopupMenuScreen->addMenu("Capture Method");
    addItem(method, "Copy", ScreenItem::Method, 0, s.CaptureMethod == 0);
    addItem(method, "Shared memory (recommended)", ScreenItem::Method, 1, s.CaptureMethod == 1);
    if (!windows.isEmpty()) {
        PopupMenuScreen->addSeparator();
        QMenu* resize = PopupMenuScreen->addMenu("Resize Application");
        for (int i = 0; i < windows.size(); ++i)
            addItem(resize, windows[i], ScreenItem::FitApp, i)->setCheckable(false);
        // Checked at each opening, because the full-screen setting can change while this menu
        // stays as built.
        connect(PopupMenuScreen, &QMenu::aboutToShow, resize,
                [resize] { resize->menuAction()->setEnabled(SettingsRecord.FullScreen == 0); });
    }
}

// Clears the setting and corrects the existing menu in place instead of rebuilding it, so the
// action being handled stays alive.
void TRRecorder::unselectFullScreen() {
    SettingsRecord.FullScreen = 0;
    const QList<QAction*> top = PopupMenuScreen->actions();
    // The menu may still be empty or lack its full-screen submenu; the setting is cleared all the
    // same.
    if (top.size() < 3 || !top[0]->menu())
        return;
    top[0]->setChecked(false);
    for (QAction* item : top[0]->menu()->actions()) {
        // The displays are the checkable items here. The separator has no kind and reads as 0,
        // which is Display, so it is not taken for the exit item.
        if (item->isCheckable())
            item->setChecked(false);
        else if (item->property(KindProperty).toInt() == int(ScreenItem::ExitFull))
            item->setEnabled(false);
    }
}

// Carries out a choice from the screen menu. Choices that place the frame go on to the code after
// the switch, which turns screen recording on; those that only change a capture setting return
// early.
void TRRecorder::screenMenuAction(QAction* action) {
    // Separators and submenu headings carry no kind, so they end here.
    if (!action || !action->property(KindProperty).isValid())
        return;
    TSettingsRecord& s = SettingsRecord;
    TrecordWindow* frame = Frame();
    const int tag = action->data().toInt();
    // Read before anything changes, since the button is switched on below and the cases need its
    // earlier state.
    const bool wasDown = btnScreen->isChecked();
    switch (ScreenItem(action->property(KindProperty).toInt())) {
    case ScreenItem::Display: {
        QMenu* full = PopupMenuScreen->actions()[0]->menu();
        PopupMenuScreen->actions()[0]->setChecked(true);
        tickAmongSiblings(action, full);
        for (QAction* item : full->actions())
            if (item->property(KindProperty).toInt() == int(ScreenItem::ExitFull))
                item->setEnabled(true);
        // Both settings are written before the frame is moved, so code that reads them during
        // SetFullScreen finds the new display.
        s.FullScreen = 1;
        s.FullScreenDisplay = tag;
        frame->SetFullScreen(tag, wasDown);
        break;
    }
    // Full screen is cleared first, then the frame is restored and its size updated. The record
    // window is shown only if screen recording was off.
    case ScreenItem::ExitFull:
        unselectFullScreen();
        frame->RestoreFullScreen();
        frame->UpdateSize();
        if (!wasDown)
            ShowRecordWindow(true);
        break;
    case ScreenItem::Preset: {
        unselectFullScreen();
        // Undoes the plus one of PopulateScreenMenu: tag 5 gives index 4. The clamp keeps an odd
        // tag within indices 0 to 15.
        const TRProjectSizePreset& preset = ProjectSizePresets[std::clamp(tag, 1, 16) - 1];
        frame->SetNewSize(preset.Width, preset.Height);
        ShowRecordWindow(true);
        break;
    }
    case ScreenItem::Recent: {
        unselectFullScreen();
        const TRRectI& r = s.RecentAreas[std::clamp(tag, 0, 9)];
        // The stored area holds edges while QRect takes a width and a height, hence the
        // subtractions: 100,50 to 900,650 becomes 800 x 600 at 100,50.
        frame->SetCaptureBoundsRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
        // A stored area may lie where there is no screen any more, so it is brought into view
        // before the window is shown.
        frame->ForceVisibleOnScreen();
        ShowRecordWindow(true);
        break;
    }
    case ScreenItem::FitTo:
    case ScreenItem::FitApp:
        unselectFullScreen();
        // FitTo fits the frame to the window and FitApp the window to the frame; the steps around
        // them are shared.
        if (ScreenItem(action->property(KindProperty).toInt()) == ScreenItem::FitTo)
            frame->FitToApp(tag);
        else
            frame->FitAppTo(tag);
        ShowRecordWindow(true);
        break;
    case ScreenItem::Mode:
    case ScreenItem::Rate:
    case ScreenItem::Quality:
    case ScreenItem::Method: {
        const auto kind = ScreenItem(action->property(KindProperty).toInt());
        if (kind == ScreenItem::Mode)
            s.CaptureMode = uint8_t(tag);
        else if (kind == ScreenItem::Rate)
            s.CaptureRate = tag;
        else if (kind == ScreenItem::Quality)
            s.CaptureQuality = tag;
        else
            s.CaptureMethod = uint8_t(tag);
        // Each of these items was created by its submenu's addAction, which makes the submenu its
        // parent and so the holder of its siblings.
        if (auto* menu = qobject_cast<QMenu*>(action->parent()))
            tickAmongSiblings(action, menu);
        UpdateCaption();
        // Leaves without touching the screen button: changing a capture setting must not start
        // recording the screen.
        return;
    }
    }
    btnScreen->setChecked(true);
    UpdateBtnDrawState();
    UpdateCaption();
    // With the screen now recorded, a video's camera overlay takes its place in the new area
    // and no longer takes the mouse.
    if (previewCamera)
        previewCamera->UpdateState();
}

// Rebuilds the camera list with one submenu per camera, and makes sure a usable format is stored.
// Other code must cope with itemPreviewCamera being null, as it stays so without a camera or when
// recording to video.
void TRRecorder::PopulateCameraMenu() {
    TSettingsRecord& s = SettingsRecord;
    PopupMenuCamera->clear();
    // clear() deletes the action, so the old pointer must not outlive it.
    itemPreviewCamera = nullptr;
    const QStringList cameras = Devices.Cameras();
    btnCamera->setEnabled(!cameras.isEmpty());
    if (cameras.isEmpty()) {
        showCameraHint(QString());
        return;
    }
    // Only a hint about the missing camera is reset here; any other tool tip stays.
    if (btnCamera->toolTip().endsWith(NoCameraText))
        showCameraHint(QString());
    bool ticked = false;
    for (const QString& name : cameras) {
        QMenu* camera = PopupMenuCamera->addMenu(name);
        camera->menuAction()->setCheckable(true);
        const TWebCamFormats formats = Devices.CameraFormats(name);
        // With no camera stored yet, the first format 640 pixels wide is taken. Storing it also
        // sets the name, so later cameras in the loop leave the choice alone.
        if (s.CameraName.isEmpty())
            for (const TWebCamFormat& f : formats)
                if (f.Width == 640) {
                    storeFormat(s, name, f);
                    break;
                }
        // Read after the default above may have been stored, so that the default is ticked in this
        // same pass.
        const TWebCamFormat chosen = storedFormat(s);
        for (int i = 0; i < int(formats.size()); ++i) {
            QAction* item = camera->addAction(CameraFormatCaption(formats[size_t(i)]));
            item->setCheckable(true);
            item->setData(i);
            // The name is compared as well, because two cameras can offer equal formats.
            const bool same = s.CameraName.text() == name && formats[size_t(i)].SameAs(chosen);
            item->setChecked(same);
            if (same) {
                camera->menuAction()->setChecked(true);
                ticked = true;
            }
            connect(item, &QAction::triggered, this, [this, item] { cameraFormatChosen(item); });
        }
        // The callback is optional, so it is tested before it is called.
        if (Devices.CameraAvailable && Devices.CameraAvailable(name)) {
            camera->addSeparator();
            connect(camera->addAction("Advanced Settings"), &QAction::triggered, this,
                    [this, camera] { cameraQualityClick(camera->title()); });
        }
    }
    // The stored format is gone: the first camera's first format becomes the choice, quietly.
    QMenu* first = PopupMenuCamera->actions()[0]->menu();
    if (!ticked && first && first->actions().size() > 2) {
        // trigger() runs cameraFormatChosen before it returns. The flag makes that handler store
        // and tick the choice without restarting the camera, and must be cleared straight after so
        // that the user's next click does restart it.
        menuByProgram = true;
        first->actions()[0]->trigger();
        menuByProgram = false;
    }
    if (!RecordToVideo) {
        // This separator also ends the list of cameras for cameraFormatChosen, so entries that are
        // not cameras belong below it.
        PopupMenuCamera->addSeparator();
        QMenu* quality = PopupMenuCamera->addMenu("Capture Quality");
        for (int q : VideoQualities) {
            QAction* item = quality->addAction(QString::number(q) + " %");
            item->setCheckable(true);
            item->setChecked(q == s.CameraQuality);
            connect(item, &QAction::triggered, this, [this, item, quality, q] {
                SettingsRecord.CameraQuality = q;
                // Qt has already flipped the clicked item; ticking it again keeps a click on the
                // current quality from leaving none ticked.
                tickAmongSiblings(item, quality);
                UpdateCaption();
            });
        }
        itemPreviewCamera = PopupMenuCamera->addAction("Preview Camera");
        itemPreviewCamera->setCheckable(true);
        itemPreviewCamera->setChecked(s.CameraPreview != 0);
        connect(itemPreviewCamera, &QAction::triggered, this, &TRRecorder::previewCameraClick);
    }
}

void TRRecorder::previewCameraClick() {
    // The item's own toggle is undone: the tick shows the preview's state.
    const bool shown = previewCamera && previewCamera->isVisible();
    itemPreviewCamera->setChecked(shown);
    // The preview is switched only with a preview window, a run whose camera is open and the
    // screen button on. Otherwise the click changes nothing but the restored tick.
    if (!previewCamera || !FRun || !FRun->CameraOpen() || !btnScreen->isChecked())
        return;
    if (shown)
        previewCamera->HideAnimate();
    else
        previewCamera->ShowAnimate(true);
    // Setting and tick both follow from the state read before the switch, so they do not depend on
    // how far the animation has got.
    SettingsRecord.CameraPreview = shown ? 0 : 1;
    itemPreviewCamera->setChecked(!shown);
}

void TRRecorder::cameraQualityClick(const QString& title) {
    // The title is copied first because remove() edits the string in place.
    const QString name = QString(title).remove('&').trimmed();
    TCameraQualityForm form(this);
    if (!form.Execute(name))
        inform(name + "\nThere was an error while accessing the configuration.\nPlease try again.");
}

// Finds the camera by its submenu's title and the format by the item's index, stores both, then
// moves the ticks. A click by the user also restarts the camera.
void TRRecorder::cameraFormatChosen(QAction* action) {
    auto* submenu = qobject_cast<QMenu*>(action->parent());
    if (!submenu)
        return;
    const QString name = submenu->title().remove('&').trimmed();
    const TWebCamFormats formats = Devices.CameraFormats(name);
    const int index = action->data().toInt();
    // The formats are asked for again here, so an index from when the menu was built may no longer
    // fit.
    if (index < 0 || index >= int(formats.size()))
        return;
    storeFormat(SettingsRecord, name, formats[size_t(index)]);
    for (QAction* top : PopupMenuCamera->actions()) {
        // Below the separator come the quality and preview entries, whose ticks must survive a
        // change of format.
        if (top->isSeparator())
            break;
        top->setChecked(top->menu() == submenu);
        if (top->menu())
            for (QAction* item : top->menu()->actions())
                item->setChecked(item == action);
    }
    if (!menuByProgram) {
        // An open camera is stopped first so that the new one starts with the format just stored.
        stopCamera();
        cameraOpened(startCamera());
    }
    UpdateCaption();
}

namespace {

// An endpoint menu: one item per device, ticked when it is the stored one.
QList<QAction*> fillEndpoints(QMenu* menu, const QStringList& devices, const QString& stored) {
    // Just the device items are returned, so callers can connect and test them without the entries
    // they add later.
    QList<QAction*> items;
    for (const QString& name : devices) {
        QAction* item = menu->addAction(name);
        item->setCheckable(true);
        item->setChecked(name == stored);
        items << item;
    }
    return items;
}

// An empty list gives false; both callers have returned by then if there are no devices, so
// items[0] exists when they fall back to it.
bool anyChecked(const QList<QAction*>& items) {
    return std::any_of(items.begin(), items.end(), [](QAction* a) { return a->isChecked(); });
}

} // namespace

// Fills the menu with the microphones, adds "Mute" and falls back to the first device when the
// stored one is not listed. Without devices the button is disabled and the stored name is kept for
// when the device returns.
void TRRecorder::PopulateMicMenu() {
    PopupMenuMic->clear();
    // Deleted by clear(), and not created again if no device is found.
    micMute = nullptr;
    const QStringList devices = Devices.AudioDevices(1);
    btnMic->setEnabled(!devices.isEmpty());
    if (devices.isEmpty())
        return;
    const QList<QAction*> items =
        fillEndpoints(PopupMenuMic, devices, SettingsRecord.MicDevice.text());
    for (QAction* item : items)
        connect(item, &QAction::triggered, this, [this, item] { micChosen(item); });
    PopupMenuMic->addSeparator();
    micMute = PopupMenuMic->addAction("Mute");
    micMute->setCheckable(true);
    // Reflects the run at the time the menu is built; muting needs an open microphone.
    micMute->setEnabled(FRun && FRun->MicOpen());
    connect(micMute, &QAction::triggered, this, [this] {
        // The click has already flipped the tick, so it is set back to the real mute state before
        // the run is asked to change it. Without a run nothing else happens.
        micMute->setChecked(FAudioMicMute);
        if (FRun)
            FRun->ToggleMicMute();
    });
    if (!anyChecked(items)) {
        // As with the camera, micChosen then stores and ticks the first device but neither
        // restarts the microphone nor switches its button on.
        menuByProgram = true;
        items[0]->trigger();
        menuByProgram = false;
    }
}

void TRRecorder::micChosen(QAction* action) {
    SettingsRecord.MicDevice.setText(action->text().remove('&'));
    for (QAction* item : PopupMenuMic->actions())
        item->setChecked(item == action);
    // Choosing a microphone by hand also means wanting it recorded: it is restarted on the new
    // device and its button goes on.
    if (!menuByProgram) {
        stopMic();
        startMic();
        btnMic->setChecked(true);
    }
    UpdateCaption();
}

// Works like PopulateMicMenu, without a mute entry; the argument 0 asks for the sound devices,
// where the microphone menu passes 1.
void TRRecorder::PopulateSCMenu() {
    PopupMenuSC->clear();
    const QStringList devices = Devices.AudioDevices(0);
    btnSound->setEnabled(!devices.isEmpty());
    if (devices.isEmpty())
        return;
    const QList<QAction*> items =
        fillEndpoints(PopupMenuSC, devices, SettingsRecord.SoundDevice.text());
    for (QAction* item : items)
        connect(item, &QAction::triggered, this, [this, item] { soundChosen(item); });
    if (!anyChecked(items)) {
        // Keeps soundChosen from starting the sound capture when the program itself picks the
        // first device.
        menuByProgram = true;
        items[0]->trigger();
        menuByProgram = false;
    }
}

void TRRecorder::soundChosen(QAction* action) {
    SettingsRecord.SoundDevice.setText(action->text().remove('&'));
    for (QAction* item : PopupMenuSC->actions())
        item->setChecked(item == action);
    // The device name is stored before this point, so the restart can pick up the new one.
    if (!menuByProgram) {
        stopSound();
        startSound();
        btnSound->setChecked(true);
    }
    UpdateCaption();
}

// Built once and then kept; showAlignment refreshes its ticks and the button's icon from the
// setting.
void TRRecorder::buildAlignmentMenu() {
    PopupMenuAlignment = new QMenu(titleAlignment);
    auto* group = new QActionGroup(PopupMenuAlignment);
    // Tags 0 to 5 are the values stored in ToolbarAlignment and the positions AlignmentGlyph
    // draws; 1000 only marks the separator.
    const std::pair<const char*, int> items[] = {{"None", 0}, {"Auto", 1},   {"-", 1000},
                                                 {"Top", 2},  {"Bottom", 3}, {"Left", 4},
                                                 {"Right", 5}};
    for (const auto& [caption, tag] : items) {
        if (tag == 1000) {
            PopupMenuAlignment->addSeparator();
            continue;
        }
        QAction* action = PopupMenuAlignment->addAction(caption);
        action->setData(tag);
        action->setCheckable(true);
        group->addAction(action);
    }
    connect(PopupMenuAlignment, &QMenu::triggered, this, [this](QAction* action) {
        // Stored first, because showAlignment reads the choice back from the settings.
        SettingsRecord.ToolbarAlignment = action->data().toInt();
        showAlignment();
        TryRePosition();
    });
    connect(titleAlignment, &QToolButton::clicked, this, [this] {
        // popup() expects global coordinates, so the button's lower left corner is mapped before
        // the menu opens there.
        PopupMenuAlignment->popup(titleAlignment->mapToGlobal(titleAlignment->rect().bottomLeft()));
    });
    showAlignment();
}

void TRRecorder::showAlignment() {
    // A separator has no data and would read as 0, ticking it along with "None"; hence the
    // separate test.
    for (QAction* action : PopupMenuAlignment->actions())
        action->setChecked(!action->isSeparator() &&
                           action->data().toInt() == SettingsRecord.ToolbarAlignment);
    titleAlignment->setIcon(
        AlignmentIcon(SettingsRecord.ToolbarAlignment, titleAlignment->iconSize()));
}
