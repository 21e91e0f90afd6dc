/*
 * Builds the groups of controls that the recorder's settings dialogs share and moves values
 * between those controls and plain records. In each group the controls are made first, by Build or
 * a constructor, because the later steps use them without null checks. Load then fills them, the
 * Apply steps grey out whatever depends on a switch, and Fill, Values or Keys reads the result
 * back without changing a control. Device lists and the microphone volume come through the
 * callbacks in TRRecorderDevices, each of which is tested before use since it may be unset.
 * Setting a control from code can emit the same signals as a user's click, so the loading code
 * blocks those signals, flags them or repeats the dependent step at its end.
 */
#include "recorder/ui/URSettingsPages.h"

#include "core/URUtils.h"
#include "core/ui/URGPEditEx.h"
#include "media/URExportFormats.h"
#include "recorder/URScreenCapture.h"
#include "recorder/ui/URHotkeyEdit.h"
#include "recorder/ui/URLinkLabel.h"
#include "recorder/ui/URRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Cleans a name field when the focus leaves it.
class NameCleaner : public QObject {
public:
    using QObject::QObject;
    // Runs before the field handles the event itself, so the text is already replaced when the
    // field reacts to losing the focus.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->setText(ReplaceInvalidFileNameChars(edit->text()));
        // False lets the event go on to the field, which still has to do its own focus handling.
        return false;
    }
};

// The place in this list is the format number kept in the settings: 0 is Bitmap, 3 is JPEG.
// Inserting or moving a line changes the meaning of stored numbers.
const QStringList ScreenshotFormats = {"Bitmap (.bmp)",     "Portable Network Graphics (.png)",
                                       "GIF Image (.gif)",  "JPEG Image (.jpg)",
                                       "TIFF Image (.tif)", "High Efficiency Image File (.heif)",
                                       "WebP Image (.webp)"};
// Must keep the order and length of ScreenshotFormats, because chooseFolder picks the filter with
// the index of the format combo.
const QStringList ScreenshotFilters = {"Bitmap (*.bmp)",     "Portable Network Graphics (*.png)",
                                       "GIF Image (*.gif)",  "JPEG Image (*.jpg)",
                                       "TIFF Image (*.tif)", "High Efficiency Image File (*.heif)",
                                       "WebP Image (*.webp)"};
// The place of WebP in ScreenshotFormats, counted from 0. It belongs to a different numbering from
// the code on the next line, which ExportFormat takes.
constexpr int WebPShot = 6;
constexpr int WebPFormatCode = 7;

// Selects the item equal to `wanted` (the last such), else the first.
void selectNameOrFirst(QComboBox* combo, const QString& wanted) {
    // Starting at 0 makes the first item the answer when nothing matches. The loop has no break,
    // so of two devices with the same name the later one wins.
    int found = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == wanted)
            found = i;
    // An empty combo has no item 0, so it gets -1, Qt's value for no selection.
    combo->setCurrentIndex(combo->count() > 0 ? found : -1);
}

// Turns a combo index into a name. Nothing comes back for -1, when no item is chosen, or for an
// index past the end of a list that has become shorter since it was shown.
std::optional<QString> deviceAt(const QStringList& names, int index) {
    if (index < 0 || index >= names.size())
        return std::nullopt;
    return names[index];
}

} // namespace

// The finished text is also what SelectItemOr searches for, so a caller must use the same suffix
// in both places, down to a trailing blank.
void AddNumberItems(QComboBox* combo, std::span<const int> values, const QString& suffix) {
    for (int value : values)
        combo->addItem(QString::number(value) + suffix);
}

// The fallback is handed on unchecked; the caller has to name an item that the combo really holds.
void SelectItemOr(QComboBox* combo, const QString& text, int fallback) {
    const int found = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(found >= 0 ? found : fallback);
}

// Guards against stored indexes that no longer fit, such as 2 in a combo that now has two items.
// In an empty combo even a fallback of 0 ends as no selection.
void SelectIndexOr(QComboBox* combo, int index, int fallback) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : fallback);
}

void CleanNameOnLeave(QLineEdit* edit) {
    // The filter is a child of the field and is deleted along with it, so nobody has to keep a
    // pointer to it.
    edit->installEventFilter(new NameCleaner(edit));
}

TRGPEditEx* ValueEdit(QWidget* parent, const QString& caption, double lo, double hi,
                      const QString& unit, double byDefault, const QList<int>& snaps) {
    auto* edit = new TRGPEditEx(parent);
    edit->SetCaption(caption);
    edit->SetMinMaxValues(lo, hi);
    edit->SetUM(unit);
    edit->SetDefaultValue(byDefault);
    edit->SetSnapDelta(5);
    edit->SetSnapValues(snaps);
    edit->SetValue(byDefault);
    // The size the editor has right after construction becomes its least width and its fixed
    // height. A layout may widen it but can neither squeeze it nor stretch it upwards.
    edit->setMinimumWidth(edit->width());
    edit->setFixedHeight(edit->height());
    return edit;
}

QWidget* LabelledRow(const QString& text, QWidget* field, QLabel** label) {
    // The row takes over the field's parent before the field itself moves into the row below, so
    // the field must already have been made on its page.
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // At least 90 pixels line the fields up; a longer caption keeps its whole text.
    layout->setColumnMinimumWidth(0, 90);
    layout->setColumnStretch(1, 1);
    auto* caption = new QLabel(text, row);
    // The page is as wide as the longest item, which the dialog makes room for.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(caption, 0, 0);
    field->setParent(row);
    layout->addWidget(field, 0, 1);
    // The caption is handed out only on request, for callers that grey or hide it together with
    // the field.
    if (label)
        *label = caption;
    return row;
}

// ---- screen ----

void TRScreenChoice::Build(QWidget* parent) {
    edFullScreen = new QCheckBox("Full Screen", parent);
    cbFSdisplay = new QComboBox(parent);
    cbCaptureMethod = new QComboBox(parent);
    // Both methods work on every X server this program runs on.
    cbCaptureMethod->addItems({"Copy", "Shared memory (recommended)"});
    // This struct is no QObject, so the combo serves as the connection's context and the
    // connection ends with it. The lambda holds `this`, hence the struct must stay at its address
    // while the controls live.
    QObject::connect(edFullScreen, &QCheckBox::toggled, cbFSdisplay, [this] { Apply(); });
}

void TRScreenChoice::Load(const TSettingsRecord& s) {
    // Qt emits toggled only when the tick really changes. If the box already has the stored state,
    // Apply does not run from here and the display combo keeps its enabled state.
    edFullScreen->setChecked(s.FullScreen != 0);
    const int method = s.CaptureMethod;
    // A number above the last method becomes the last one: with two items a stored 4 gives min(4,
    // 1) = 1.
    cbCaptureMethod->setCurrentIndex(std::min(method, cbCaptureMethod->count() - 1));
    // The list is rebuilt on each load because the number of screens can change. Captions count
    // from 1 and the stored index from 0, so a stored 1 selects "Display 2", or "Display 1" when
    // only one screen is left.
    cbFSdisplay->clear();
    const int monitors = int(QGuiApplication::screens().size());
    for (int n = 1; n <= monitors; ++n)
        cbFSdisplay->addItem("Display " + QString::number(n));
    SelectIndexOr(cbFSdisplay, s.FullScreenDisplay, 0);
}

void TRScreenChoice::Apply() {
    // Also looks at whether the box itself is enabled, so code that greys edFullScreen has to call
    // Apply afterwards.
    cbFSdisplay->setEnabled(edFullScreen->isEnabled() && edFullScreen->isChecked());
}

void TRScreenChoice::Fill(TRSourceValues& v) const {
    v.FullScreen = edFullScreen->isChecked();
    // Read even while the combo is greyed, so the chosen display is handed on when full screen is
    // off.
    v.FullScreenDisplay = cbFSdisplay->currentIndex();
    v.CaptureMethod = cbCaptureMethod->currentIndex();
}

// ---- webcam ----

void TRWebcamChoice::Build(QWidget* parent, TRRecorderDevices& devices) {
    // Only the address is kept; the devices object must outlive this struct, as Load and
    // ListFormats go through it.
    Devices = &devices;
    cbCameraName = new QComboBox(parent);
    cbCameraFormat = new QComboBox(parent);
    // The activated signal comes from the user's choice alone, not from setCurrentIndex, so Load
    // can select a camera without listing the formats twice.
    QObject::connect(cbCameraName, &QComboBox::activated, cbCameraName, [this] { ListFormats(); });
}

bool TRWebcamChoice::Load(const TSettingsRecord& s) {
    // Name and format are remembered beyond this call. When the user moves to another camera and
    // back, ListFormats can find the stored format again.
    storedName = s.CameraName.text();
    stored.Stream = s.CameraStream;
    stored.FPS = s.CameraFPS;
    stored.Width = s.CameraWidth;
    stored.Height = s.CameraHeight;
    stored.SubType = s.CameraSubType;
    stored.FormatType = s.CameraFormatType;
    cbCameraName->clear();
    const QStringList names = Devices->Cameras ? Devices->Cameras() : QStringList();
    cbCameraName->addItems(names);
    // The greyed list says why it is empty.
    cbCameraName->setPlaceholderText(names.isEmpty() ? NoCameraText : QString());
    selectNameOrFirst(cbCameraName, storedName);
    ListFormats();
    return !names.isEmpty();
}

// Keeps the combo and `formats` in step: item i of one describes entry i of the other, which Fill
// relies on. Both are emptied first, so without a camera both stay empty.
void TRWebcamChoice::ListFormats() {
    cbCameraFormat->clear();
    formats.clear();
    if (cbCameraName->count() == 0)
        return;
    if (cbCameraName->currentIndex() < 0)
        cbCameraName->setCurrentIndex(0);
    const QString name = cbCameraName->currentText();
    if (Devices->CameraFormats)
        formats = Devices->CameraFormats(name);
    // The first format is the default, and -1 stands for a camera that reports none.
    int chosen = formats.empty() ? -1 : 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        cbCameraFormat->addItem(CameraFormatCaption(formats[i]));
        // The stored format counts only for the stored camera. Once a match beyond item 0 is
        // taken, the last test refuses further ones: with matches at 2 and 5, item 2 stays chosen.
        if (name == storedName && formats[i].SameAs(stored) && chosen == 0)
            chosen = int(i);
    }
    cbCameraFormat->setCurrentIndex(chosen);
}

void TRWebcamChoice::Fill(TRSourceValues& v) const {
    const int name = cbCameraName->currentIndex();
    // With no camera chosen the record keeps both the name and the format it came with.
    if (name < 0 || name >= cbCameraName->count())
        return;
    v.CameraName = cbCameraName->itemText(name);
    const int format = cbCameraFormat->currentIndex();
    if (format >= 0 && format < int(formats.size()))
        v.CameraFormat = formats[std::size_t(format)];
}

// ---- audio ----

TRAudioPage::TRAudioPage(bool withFiles, TRRecorderDevices& d, QWidget* parent)
    : QWidget(parent), devices(d) {
    auto* column = new QVBoxLayout(this);
    edMic = new QCheckBox("Record voice-over Narration", this);
    cbMic = new QComboBox(this);
    edMute = new QCheckBox("Play a sound when muting the microphone", this);
    edUnmute = new QCheckBox("Play a sound when unmuting the microphone", this);
    edVolume = ValueEdit(this, "Volume", 0, 100, "", 100, {0, 50, 60, 70, 80, 90, 100});
    edSound = new QCheckBox("Record System Sound", this);
    cbSound = new QComboBox(this);
    column->addWidget(edMic);
    column->addWidget(cbMic);
    // Without files the two separate-file pointers stay null, which is why the other methods test
    // them before use.
    if (withFiles) {
        edMicFile = new QCheckBox("Save audio track as a separate file (.m4a)", this);
        column->addWidget(edMicFile);
    }
    column->addWidget(edMute);
    column->addWidget(edUnmute);
    column->addWidget(edVolume);
    column->addSpacing(12);
    column->addWidget(edSound);
    column->addWidget(cbSound);
    if (withFiles) {
        edSoundFile = new QCheckBox("Save audio track as a separate file (.m4a)", this);
        column->addWidget(edSoundFile);
    }
    column->addStretch(1);
    // The signals are connected last, after ValueEdit has set its default of 100, so building the
    // page never reaches volumeChanged.
    connect(edMic, &QCheckBox::toggled, this, &TRAudioPage::Apply);
    connect(edSound, &QCheckBox::toggled, this, &TRAudioPage::Apply);
    connect(cbMic, &QComboBox::currentIndexChanged, this, &TRAudioPage::micChosen);
    connect(edVolume, &TRGPEditEx::Changed, this, &TRAudioPage::volumeChanged);
}

void TRAudioPage::Load(const TSettingsRecord& s, bool micOn, bool soundOn) {
    // Fills one source, where flow 1 means microphones and 0 system sound. Without a device the
    // box is both greyed and unticked, whatever `on` says. The result tells whether a device
    // exists.
    const auto load = [this](int flow, QCheckBox* source, QComboBox* list, bool on,
                             const QString& stored) {
        // Clearing and refilling would otherwise send currentIndexChanged for passing selections,
        // and each would make micChosen ask a device for its volume.
        const QSignalBlocker quiet(list);
        list->clear();
        const QStringList names = devices.AudioDevices ? devices.AudioDevices(flow) : QStringList();
        source->setEnabled(!names.isEmpty());
        source->setChecked(on && !names.isEmpty());
        list->addItems(names);
        selectNameOrFirst(list, stored);
        return !names.isEmpty();
    };
    if (load(1, edMic, cbMic, micOn, s.MicDevice.text())) {
        edMute->setChecked(s.MuteSound != 0);
        edUnmute->setChecked(s.UnmuteSound != 0);
        if (edMicFile)
            edMicFile->setChecked(s.MicFile != 0);
    }
    // The call to load has to stand on the left of the test: it fills the sound list even when
    // there is no separate-file box.
    if (load(0, edSound, cbSound, soundOn, s.SoundDevice.text()) && edSoundFile)
        edSoundFile->setChecked(s.SoundFile != 0);
    // Done by hand because the list's signals were blocked, and because toggled does not come for
    // a box that already had the wanted state.
    micChosen();
    Apply();
}

void TRAudioPage::Apply() {
    const bool mic = edMic->isEnabled() && edMic->isChecked();
    // The casts give the braced list a single element type; a mix of combo, box and editor
    // pointers would not compile.
    for (QWidget* w : {static_cast<QWidget*>(cbMic), static_cast<QWidget*>(edMute),
                       static_cast<QWidget*>(edUnmute), static_cast<QWidget*>(edVolume)})
        w->setEnabled(mic);
    if (edMicFile)
        edMicFile->setEnabled(mic);
    const bool sound = edSound->isEnabled() && edSound->isChecked();
    cbSound->setEnabled(sound);
    if (edSoundFile)
        edSoundFile->setEnabled(sound);
}

void TRAudioPage::micChosen() {
    if (cbMic->currentIndex() < 0 || !devices.AudioVolume)
        return;
    if (const std::optional<float> volume = devices.AudioVolume(1, cbMic->currentText())) {
        // The flag stops volumeChanged from sending the value just read straight back to the
        // device. The device counts from 0 to 1 and the editor in percent, so 0.4 shows as 40.
        // When no volume is reported, the editor keeps its number.
        volumeByProgram = true;
        edVolume->SetValue(double(*volume) * 100);
        volumeByProgram = false;
    }
}

void TRAudioPage::volumeChanged() {
    // The endpoint's own volume, set at once; it is no setting and stays when cancelled.
    if (volumeByProgram || cbMic->currentIndex() < 0 || !devices.SetAudioVolume)
        return;
    // Back from percent to the device's scale: 70 becomes 0.7.
    devices.SetAudioVolume(1, cbMic->currentText(), float(edVolume->Value() / 100));
}

void TRAudioPage::Fill(TRSourceValues& v) const {
    v.Mic = edMic->isEnabled() && edMic->isChecked();
    v.Sound = edSound->isEnabled() && edSound->isChecked();
    // The device at the chosen place of a list read again now.
    const auto fresh = [this](int flow) {
        return devices.AudioDevices ? devices.AudioDevices(flow) : QStringList();
    };
    // A source that is off leaves its device in the record untouched. If the third device was
    // chosen and the fresh list holds two, deviceAt yields no name.
    if (v.Mic)
        v.MicDevice = deviceAt(fresh(1), cbMic->currentIndex());
    if (v.Sound)
        v.SoundDevice = deviceAt(fresh(0), cbSound->currentIndex());
    v.MuteSound = edMute->isChecked();
    v.UnmuteSound = edUnmute->isChecked();
}

bool TRAudioPage::MicFile() const {
    // False when the page was built without files. Only the tick counts, so a ticked box that is
    // greyed still answers true.
    return edMicFile && edMicFile->isChecked();
}

bool TRAudioPage::SoundFile() const {
    return edSoundFile && edSoundFile->isChecked();
}

// ---- screenshots ----

TRScreenshotGroup::TRScreenshotGroup(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    cbFormatSS = new QComboBox(this);
    cbFormatSS->addItems(ScreenshotFormats);
    edFilenameSS = new QLineEdit(this);
    CleanNameOnLeave(edFilenameSS);
    edFolderSS = new TRLinkLabel(this);
    btnFolderSS = new QToolButton(this);
    btnFolderSS->setText("...");
    btnFolderSS->setToolTip("Folder");
    cbShowCursorSS = new QCheckBox("Show mouse cursor", this);
    cbCameraShotSS = new QCheckBox("Take a second snapshot using the camera", this);
    cbPlaySoundSS = new QCheckBox("Play camera shutter sound while capturing", this);
    column->addWidget(LabelledRow("Format", cbFormatSS));
    column->addWidget(LabelledRow("Name", edFilenameSS));
    // The link label and its button are wrapped in one widget, since LabelledRow takes a single
    // field. The stretch of 1 gives the label the spare width.
    auto* folder = new QWidget(this);
    auto* folderRow = new QHBoxLayout(folder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(edFolderSS, 1);
    folderRow->addWidget(btnFolderSS);
    edFolderSS->setParent(folder);
    btnFolderSS->setParent(folder);
    column->addWidget(LabelledRow("Folder", folder));
    column->addWidget(cbShowCursorSS);
    column->addWidget(cbCameraShotSS);
    column->addWidget(cbPlaySoundSS);
    connect(btnFolderSS, &QToolButton::clicked, this, &TRScreenshotGroup::chooseFolder);
}

void TRScreenshotGroup::Load(TSettingsRecord& s) {
    // A format this machine cannot write is not offered; WebP also needs the video encoder the
    // export probe found.
    if (auto* model = qobject_cast<QStandardItemModel*>(cbFormatSS->model()))
        for (int i = 0; i < model->rowCount(); ++i)
            model->item(i)->setEnabled(ScreenshotFormatAvailable(i) &&
                                       (i != WebPShot || ExportFormat(WebPFormatCode)->Enabled));
    // Formats that cannot be written were greyed above, not removed, so the combo's index still
    // equals the stored format number.
    SelectIndexOr(cbFormatSS, s.ScreenshotFormat, 0);
    edFilenameSS->setText(s.ScreenshotName.text());
    edFolderSS->SetPath(GetImagesFolder(s));
    cbShowCursorSS->setChecked(s.ScreenshotCursor != 0);
    cbCameraShotSS->setChecked(s.ScreenshotCamera != 0);
    cbPlaySoundSS->setChecked(s.ScreenshotSound != 0);
}

TRScreenshotValues TRScreenshotGroup::Values() const {
    TRScreenshotValues v;
    v.Format = cbFormatSS->currentIndex();
    v.Name = edFilenameSS->text();
    v.Folder = edFolderSS->Path();
    v.Cursor = cbShowCursorSS->isChecked();
    v.Camera = cbCameraShotSS->isChecked();
    v.Sound = cbPlaySoundSS->isChecked();
    return v;
}

void TRScreenshotGroup::chooseFolder() {
    const auto choose = [this] {
        // With nothing selected the index is -1, which would reach outside the filter list; the
        // first filter is used instead.
        const int format = std::max(0, cbFormatSS->currentIndex());
        const QString start = QDir(edFolderSS->Path()).filePath(edFilenameSS->text());
        // A save dialog lets the user set folder and name in one go; nothing is written here. An
        // empty answer means cancelled and leaves both fields alone.
        const QString chosen = QFileDialog::getSaveFileName(window(), QString(), start,
                                                            ScreenshotFilters[format], nullptr);
        if (chosen.isEmpty())
            return;
        const QFileInfo file(chosen);
        edFolderSS->SetPath(file.absolutePath());
        // Only the last extension is cut, so "shot.v2.png" leaves "shot.v2" as the name.
        edFilenameSS->setText(file.completeBaseName());
    };
    // RunHidden is optional; while it is unset the dialog simply opens directly.
    RunHidden ? RunHidden(choose) : choose();
}

// ---- hot keys ----

namespace {

// `entry` is the key's index in the hot key table, not the row on the page; the two part ways once
// a row is left out.
struct SwitchRow {
    int entry;
    const char* caption;
    const char* hint;
};
const SwitchRow SwitchRows[] = {
    {0, "Start/Stop Recording", "Start/Stop Recording"},
    {1, "Pause Recording", "Pause/Resume Recording"},
    {2, "Show/Hide Camera", "Show/Hide Camera"},
    {3, "Fit Camera", "Fit Camera"},
    {4, "Mute Microphone", "Mute/Unmute Microphone"},
    {5, "Take Screenshot", "Take Screenshot"},
    {6, "Start/Stop Drawing ", "Start/Stop Drawing"},
};
// These rows take the table entries from 7 on in this order: "No Drawing" is entry 7, "Eraser" 16
// and "Clear" 19. Reordering them would attach stored keys to other tools.
const char* const ToolRows[] = {"No Drawing", "Line",        "Arrow",     "Rectangle", "Ellipse",
                                "Pen",        "Highlighter", "Numbering", "Text",      "Eraser",
                                "Undo",       "Redo",        "Clear"};

} // namespace

TRHotkeysPage::TRHotkeysPage(bool withCameraFit, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const SwitchRow& r : SwitchRows) {
        // The skipped entry keeps null pointers in both arrays, which the loops below test for.
        // `row` is counted separately, so the grid shows no gap.
        if (r.entry == 3 && !withCameraFit)
            continue;
        auto* check = new QCheckBox(r.caption, this);
        auto* edit = new TRHotkeyEdit(this);
        edit->setToolTip(r.hint);
        checks[std::size_t(r.entry)] = check;
        edits[std::size_t(r.entry)] = edit;
        grid->addWidget(check, row, 0);
        grid->addWidget(edit, row++, 1);
        connect(check, &QCheckBox::toggled, this, &TRHotkeysPage::checksChanged);
    }
    column->addLayout(grid);
    tools = new QScrollArea(this);
    tools->setObjectName("DrawerTools");
    tools->setWidgetResizable(true);
    auto* list = new QWidget(tools);
    list->setObjectName("PageTools");
    auto* toolGrid = new QGridLayout(list);
    for (int i = 0; i < int(std::size(ToolRows)); ++i) {
        auto* edit = new TRHotkeyEdit(list);
        edits[std::size_t(7 + i)] = edit;
        toolGrid->addWidget(new QLabel(ToolRows[i], list), i, 0);
        toolGrid->addWidget(edit, i, 1);
    }
    tools->setWidget(list);
    // A scroll area receives its wheel events on the viewport, so the filter has to sit there and
    // not on the area.
    tools->viewport()->installEventFilter(this);
    column->addWidget(tools, 1);
}

bool TRHotkeysPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tools->viewport() || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    // Qt reports 120 for one notch, positive when turned away from the user. A delta of 240 is 2
    // notches and lowers the bar's value by 16.
    const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
    QScrollBar* bar = tools->verticalScrollBar();
    bar->setValue(bar->value() - 8 * notches);
    // Taking the event keeps the scroll area from adding its own, larger or smaller, step.
    return true;
}

QCheckBox* TRHotkeysPage::Check(int entry) const {
    // Any index is allowed here, and those outside the array give null.
    return entry >= 0 && entry < int(checks.size()) ? checks[std::size_t(entry)] : nullptr;
}

void TRHotkeysPage::Load(const TRHotkey (&keys)[RecorderHotkeyCount]) {
    // The whole table is kept, so entries without a row come back unchanged from Keys.
    std::copy(std::begin(keys), std::end(keys), loaded.begin());
    // Each setChecked may call checksChanged, which would copy ticks into edits whose keys are not
    // loaded yet. The flag holds that back, and one pass follows when all rows are filled.
    loading = true;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (!edits[i])
            continue;
        edits[i]->SetHotkey(keys[i]);
        if (i < checks.size() && checks[i])
            checks[i]->setChecked(keys[i].Enable != 0);
    }
    loading = false;
    checksChanged();
}

void TRHotkeysPage::checksChanged() {
    if (loading)
        return;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (!checks[i])
            continue;
        // The first call puts the tick into the hot key edit, the second greys the widget. The
        // constructor sets edit and box together, so a box that exists has its edit.
        edits[i]->SetEnable(checks[i]->isChecked());
        edits[i]->setEnabled(checks[i]->isChecked());
    }
}

TRHotkeyTable TRHotkeysPage::Keys() const {
    TRHotkeyTable keys = loaded;
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (edits[i])
            keys[i] = edits[i]->Hotkey();
    return keys;
}
