/*
 * Runs a modal dialog that adjusts the picture controls of one camera and writes each change to it
 * at once. Execute opens the camera, LoadRanges reads ranges and present values into defaultvalues
 * and initialvalues, and ShowValues fills the controls from either record. Since the handlers
 * write straight through FProcAmp, Save merely keeps what is already set, while closing in another
 * way writes initialvalues back. FLoading is the shared guard that stops signals raised while the
 * controls are being filled from reaching the camera.
 */
#include "recorder/ui/URCameraQuality.h"

#include "core/ui/URGPEditEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>

namespace {

// The editors start at the form's edge (their captions keep a margin of their own) and the form
// is wide enough for "Backlight Comp" beside the track bar in the program's font.
constexpr int ClientWidth = 400, ClientHeight = 388;
constexpr int RowLeft = 0, RowWidth = 336, RowHeight = 22, AutoLeft = 345, LabelLeft = 30;

// Cuts toward zero, so -3.7 becomes -3; the camera takes whole numbers while the editors hold
// doubles.
int32_t whole(double value) {
    return int32_t(std::trunc(value));
}

} // namespace

TCameraQualityForm::TCameraQualityForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CameraQualityForm");
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    buildForm();
}

TCameraQualityForm::~TCameraQualityForm() = default;

void TCameraQualityForm::buildForm() {
    lbAuto = new QLabel("Auto", this);
    lbAuto->setGeometry(AutoLeft - 4, 18, 40, 18);
    const std::pair<int, const char*> rows[] = {{ProcAmpBrightness, "Brightness"},
                                                {ProcAmpContrast, "Contrast"},
                                                {ProcAmpHue, "Hue"},
                                                {ProcAmpSaturation, "Saturation"},
                                                {ProcAmpSharpness, "Sharpness"},
                                                {ProcAmpGamma, "Gamma"},
                                                {ProcAmpWhiteBalance, "White Balance"},
                                                {ProcAmpBacklightComp, "Backlight Comp"},
                                                {ProcAmpGain, "Gain"}};
    FRows.reserve(std::size(rows));
    // Nine rows, 25 pixels apart, put the last one at 240, above the power line controls at 280. A
    // further row would still end above them, at 287 only if they are moved down.
    int top = 40;
    for (const auto& [property, caption] : rows) {
        addRow(property, caption, top);
        top += 25;
    }
    lbPowerLine = new QLabel("PowerLine Frequency (Anti-Flicker)", this);
    lbPowerLine->setGeometry(LabelLeft, 280, 220, 22);
    cbPowerLine = new QComboBox(this);
    cbPowerLine->addItems({"50 Hz", "60 Hz"});
    cbPowerLine->setGeometry(AutoLeft - 95, 280, 90, 24);
    // The camera's values start at 1: "50 Hz" at position 0 writes 1 and "60 Hz" writes 2. This
    // signal also fires when code changes the selection, hence the FLoading test; -1 means nothing
    // is selected.
    connect(cbPowerLine, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FLoading && index >= 0)
            FProcAmp.Set(ProcAmpPowerLine, index + 1, ProcAmpManual);
    });
    lbColorEnable = new QLabel("ColorEnable", this);
    lbColorEnable->setGeometry(LabelLeft, 312, 220, 22);
    ckColorEnable = new QCheckBox(this);
    ckColorEnable->setGeometry(AutoLeft, 312, 22, 22);
    connect(ckColorEnable, &QCheckBox::clicked, this, [this](bool checked) {
        if (!FLoading)
            FProcAmp.Set(ProcAmpColorEnable, checked ? 1 : 0, ProcAmpManual);
    });
    auto* pButtons = new QWidget(this);
    pButtons->setObjectName("pButtons");
    pButtons->setGeometry(0, ClientHeight - 44, ClientWidth, 44);
    btnDefault = new QPushButton("Default", pButtons);
    btnDefault->setToolTip("Restore to defaults");
    btnDefault->setGeometry(12, 9, 80, 26);
    btnSave = new QPushButton("Save", pButtons);
    btnSave->setGeometry(ClientWidth - 184, 9, 80, 26);
    btnSave->setDefault(true);
    btnClose = new QPushButton("Cancel", pButtons);
    btnClose->setGeometry(ClientWidth - 92, 9, 80, 26);
    connect(btnDefault, &QPushButton::clicked, this, &TCameraQualityForm::btnDefaultClick);
    // Tag tells Execute how the dialog ended. It is 0 from the start, so Escape or the window's
    // close button counts as Cancel.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        Tag = 1;
        accept();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
}

void TCameraQualityForm::addRow(int property, const QString& caption, int top) {
    auto* editor = new TRGPEditEx(this);
    editor->SetCaption(caption);
    editor->SetAnimate(false);
    editor->setGeometry(RowLeft, top, RowWidth, RowHeight);
    auto* box = new QCheckBox(this);
    box->setGeometry(AutoLeft, top, 22, RowHeight);
    FRows.push_back({property, editor, box});
    // The lambdas capture a copy of the row, not a reference into FRows, so they stay valid if the
    // vector moves its elements.
    const Row& row = FRows.back();
    connect(editor, &TRGPEditEx::Changed, this, [this, row] { editorChange(row); });
    connect(box, &QCheckBox::clicked, this, [this, row] { autoClick(row); });
}

const TCameraQualityForm::Row* TCameraQualityForm::RowOf(int property) const {
    for (const Row& row : FRows)
        if (row.Property == property)
            return &row;
    return nullptr;
}

// False means only that the camera could not be opened; a cancelled dialog still returns true. The
// initial values must be written back before Close, while the camera is still open.
bool TCameraQualityForm::Execute(const QString& ACameraName) {
    Tag = 0;
    setWindowTitle(ACameraName);
    if (!FProcAmp.Open(ACameraName))
        return false;
    LoadRanges();
    ShowValues(initialvalues);
    exec();
    // Not saved: the camera returns to its state before the dialog.
    if (Tag == 0)
        ApplyValues(initialvalues);
    FProcAmp.Close();
    return true;
}

// Needs an open camera. Both records are emptied first so that no entry from an earlier camera is
// shown or written back.
void TCameraQualityForm::LoadRanges() {
    defaultvalues = {};
    initialvalues = {};
    for (const Row& row : FRows)
        loadRow(row);
    loadMenuControls();
}

void TCameraQualityForm::loadRow(const Row& row) {
    TProcAmpRange range;
    int32_t value = 0, flag = 0;
    // Both reads must succeed. Otherwise the row is disabled and gets no entry in either record,
    // so ShowValues and ApplyValues pass over it.
    const bool known =
        FProcAmp.GetRange(row.Property, range) && FProcAmp.Get(row.Property, value, flag);
    row.Editor->setEnabled(known);
    row.Auto->setEnabled(known && range.CanAuto);
    if (!known)
        return;
    row.Editor->SetMinMaxValues(range.Minimum, range.Maximum);
    // The caption's menu offers to go back to the value the camera had.
    row.Editor->SetDefaultValue(value);
    row.Editor->SetSnapValues({value});
    row.Editor->SetSnapDelta(0);
    // The default entry pairs the range's default value with the flag read now, so Default keeps
    // the automatic or manual mode the camera had on opening.
    defaultvalues[row.Property] = {range.Default, flag, true};
    initialvalues[row.Property] = {value, flag, true};
}

void TCameraQualityForm::loadMenuControls() {
    const std::tuple<int, QLabel*, QWidget*> controls[] = {
        {ProcAmpPowerLine, lbPowerLine, cbPowerLine},
        {ProcAmpColorEnable, lbColorEnable, ckColorEnable}};
    for (const auto& [property, label, control] : controls) {
        TProcAmpRange range;
        int32_t value = 0, flag = 0;
        const bool known =
            FProcAmp.GetRange(property, range) && FProcAmp.Get(property, value, flag);
        label->setEnabled(known);
        control->setEnabled(known);
        if (!known)
            continue;
        defaultvalues[property] = {range.Default, flag, true};
        initialvalues[property] = {value, flag, true};
    }
}

// Entries not marked as read leave their controls alone. Clearing FLoading at the end also ends
// the guard that btnDefaultClick sets.
void TCameraQualityForm::ShowValues(const TCameraQualityRecord& values) {
    FLoading = true;
    for (const Row& row : FRows) {
        const TCameraQualityPair& pair = values[row.Property];
        if (!pair.Read)
            continue;
        row.Editor->SetValue(pair.Value);
        // The box must be set before autoClick, which reads it to lock or free the editor; with
        // FLoading set, that call writes nothing to the camera.
        row.Auto->setChecked(row.Auto->isEnabled() && pair.Flag == ProcAmpAuto);
        if (row.Auto->isEnabled())
            autoClick(row);
    }
    const TCameraQualityPair& power = values[ProcAmpPowerLine];
    if (power.Read) {
        // Only 1 and 2 have an item in the list: 2 selects position 1, "60 Hz". Any other value,
        // such as 0, disables the box and clears its selection.
        const bool choice = power.Value == 1 || power.Value == 2;
        cbPowerLine->setEnabled(choice);
        lbPowerLine->setEnabled(choice);
        cbPowerLine->setCurrentIndex(choice ? power.Value - 1 : -1);
    }
    if (values[ProcAmpColorEnable].Read)
        ckColorEnable->setChecked(values[ProcAmpColorEnable].Value == 1);
    FLoading = false;
}

void TCameraQualityForm::ApplyValues(const TCameraQualityRecord& values) {
    // Only what the camera gave is written back; results are not checked.
    for (int property : ProcAmpProperties)
        if (values[property].Read)
            FProcAmp.Set(property, values[property].Value, values[property].Flag);
}

// Serves both the user's click and ShowValues. Automatic mode locks the editor, and the value it
// shows is sent along with the new flag.
void TCameraQualityForm::autoClick(const Row& row) {
    if (!row.Auto->isEnabled())
        return;
    const bool automatic = row.Auto->isChecked();
    row.Editor->setEnabled(!automatic);
    if (!FLoading)
        FProcAmp.Set(row.Property, whole(row.Editor->Value()),
                     automatic ? ProcAmpAuto : ProcAmpManual);
}

// A value set by hand switches the property to manual.
void TCameraQualityForm::editorChange(const Row& row) {
    if (!FLoading)
        FProcAmp.Set(row.Property, whole(row.Editor->Value()), ProcAmpManual);
}

// The defaults go to the camera at once, but initialvalues stays untouched, so Cancel still brings
// back the state from before the dialog.
void TCameraQualityForm::btnDefaultClick() {
    FLoading = true;
    ApplyValues(defaultvalues);
    ShowValues(defaultvalues);
}
