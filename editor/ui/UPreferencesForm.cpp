/*
 * Builds the preferences form in code and carries values between its controls and the global
 * SettingsRecord. Execute runs the cycle: Load fills the controls, the modal run lets the user
 * edit them, and Store copies them back only when Tag is 1. Until then the record is untouched, so
 * the handlers for loudness, folder choice and reset change only what is shown. The folder's label
 * doubles as the storage for the chosen path, which Store reads back from its text.
 */
#include "editor/ui/UPreferencesForm.h"

#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/ui/URDialogButtons.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "platform/system/Shell.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(StyleFont(9, true));
    return label;
}

QCheckBox* Switch(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// The member function of the same name hides this one inside the class, which is why it is called
// there as ::Load. Any non-zero byte ticks the box.
void Load(QCheckBox* box, std::uint8_t value) {
    box->setChecked(value != 0);
}

// Yields only 0 or 1, so a stored 2 loads as ticked and is saved back as 1.
std::uint8_t Stored(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

// The folder row's least width, in design pixels.
constexpr int FolderWidth = 260;

// Drops the fraction toward zero instead of rounding: 4.9 is stored as 4.
std::int32_t Truncated(const TRGPEditEx* editor) {
    return std::int32_t(std::trunc(editor->Value()));
}

} // namespace

TPreferencesForm::TPreferencesForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TPreferencesForm");
    // The control pointers have no initial values; BuildForm sets them all and must run before
    // Load, Store or Execute touches them.
    BuildForm();
}

// Makes one number row with its limits, unit, default and snap menu. The caller gives it an object
// name and places it in the layout.
TRGPEditEx* TPreferencesForm::ValueEditor(const QString& caption, int minimum, int maximum,
                                          const QString& unit, int defaultValue, int snapDelta,
                                          const QList<int>& snapValues) {
    auto* editor = new TRGPEditEx(this);
    editor->SetCaption(caption);
    editor->SetMinMaxValues(minimum, maximum);
    editor->SetUM(unit);
    editor->SetDefaultValue(defaultValue);
    editor->SetSnapDelta(snapDelta);
    // The menu offers only values the editor can take.
    QList<int> inRange;
    for (int value : snapValues)
        if (value >= minimum && value <= maximum)
            inRange << value;
    editor->SetSnapValues(inRange);
    editor->setMinimumWidth(Scaled(300, this));
    editor->setFixedHeight(Scaled(25, this));
    // The values are set while the dialog opens: nothing to slide.
    editor->SetAnimate(false);
    return editor;
}

void TPreferencesForm::BuildForm() {
    setWindowTitle("Preferences");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    EdCfu = Switch("EdCfu", "Automatically check for updates", this);
    edShowSRconfigurator = Switch("edShowSRconfigurator", "Show screen recorder quick setup", this);
    edShowVRconfigurator = Switch("edShowVRconfigurator", "Show video recorder quick setup", this);
    // With limits of 1 to 60, the menu keeps 5, 10, 30 and 60 and drops 120 and above.
    edObject = ValueEditor("Object", 1, 60, "s", 5, 1, {5, 10, 30, 60, 120, 180, 240, 300});
    edObject->setObjectName("edObject");
    edTransition = ValueEditor("Transition", 0, 3000, "ms", 500, 10, {100, 500, 1000, 2000, 3000});
    edTransition->setObjectName("edTransition");
    edAnimation = ValueEditor("Animation", 100, 3000, "ms", 500, 10, {100, 500, 1000, 2000, 3000});
    edAnimation->setObjectName("edAnimation");
    edCMDelete = Switch("edCMDelete", "Delete", this);
    edCMTrim = Switch("edCMTrim", "Trim", this);
    edCMSplit = Switch("edCMSplit", "Split", this);

    edFilePath = new QLabel(this);
    edFilePath->setObjectName("edFilePath");
    edFilePath->setCursor(Qt::PointingHandCursor);
    edFilePath->setToolTip("Open the folder");
    edFilePath->setMinimumWidth(Scaled(FolderWidth, this));
    // A label has no click signal, so its mouse events are caught in eventFilter.
    edFilePath->installEventFilter(this);
    btnFolder = new QToolButton(this);
    btnFolder->setObjectName("btnFolder");
    btnFolder->setToolTip("Select folder");
    btnFolder->setText("...");
    btnReset = new QToolButton(this);
    btnReset->setObjectName("btnReset");
    btnReset->setToolTip("Reset");
    btnReset->setIcon(GlyphIcon(GlyphReset, QColor(TRStyleColors::Text)));
    btnReset->setAutoRaise(true);

    edLoudness = Switch("edLoudness", "Normalize perceived loudness", this);
    edLoudnessV = ValueEditor("Loudness", -23, -6, "LUFS", -14, 1, {-23, -18, -14, -10, -6});
    edLoudnessV->setObjectName("edLoudnessV");

    // No other line here sets Tag to 1, so Execute's test for Save depends on the buttons made
    // with it.
    std::tie(btnSave, btnCancel) = MakeDialogButtons(this, this, "Save", Tag);

    // The inner layouts are made without a parent; the main layout takes ownership when they are
    // added to it.
    auto* folder = new QHBoxLayout;
    folder->addWidget(edFilePath, 1);
    folder->addWidget(btnFolder);
    folder->addWidget(btnReset);
    auto* confirmations = new QHBoxLayout;
    for (QCheckBox* box : {edCMDelete, edCMTrim, edCMSplit})
        confirmations->addWidget(box);
    confirmations->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(18, this), Scaled(14, this), Scaled(18, this),
                               Scaled(12, this));
    layout->setSpacing(Scaled(6, this));
    layout->addWidget(EdCfu);
    layout->addWidget(edShowSRconfigurator);
    layout->addWidget(edShowVRconfigurator);
    layout->addSpacing(Scaled(8, this));
    layout->addWidget(Heading("Default durations:", this));
    layout->addWidget(edObject);
    layout->addWidget(edTransition);
    layout->addWidget(edAnimation);
    layout->addSpacing(Scaled(8, this));
    layout->addWidget(Heading("Confirmation messages:", this));
    layout->addLayout(confirmations);
    layout->addSpacing(Scaled(8, this));
    layout->addWidget(Heading("Temporary storage folder", this));
    layout->addLayout(folder);
    layout->addSpacing(Scaled(8, this));
    layout->addWidget(edLoudness);
    layout->addWidget(edLoudnessV);
    layout->addSpacing(Scaled(10, this));
    layout->addLayout(buttons);

    // The clicked signal comes from the user's action and not from setChecked, so Load has to call
    // LoudnessClick itself.
    connect(edLoudness, &QCheckBox::clicked, this, &TPreferencesForm::LoudnessClick);
    connect(btnFolder, &QToolButton::clicked, this, &TPreferencesForm::FolderClick);
    connect(btnReset, &QToolButton::clicked, this, &TPreferencesForm::ResetClick);
}

void TPreferencesForm::Load() {
    const TSettingsRecord& s = SettingsRecord;
    ::Load(EdCfu, s.CheckUpdates);
    ::Load(edShowSRconfigurator, s.ShowRecorderWizard);
    ::Load(edShowVRconfigurator, s.ShowVideoWizard);
    ::Load(edCMDelete, s.ConfirmDelete);
    ::Load(edCMTrim, s.ConfirmTrim);
    ::Load(edCMSplit, s.ConfirmSplit);
    ::Load(edLoudness, s.NormalizeLoudness);
    // The durations are loaded in the units of their editors, seconds for objects and milliseconds
    // for transitions and animations, with no conversion here or in Store.
    edObject->SetValue(s.DefaultObjectDuration);
    edTransition->SetValue(s.DefaultTransitionDuration);
    edAnimation->SetValue(s.DefaultAnimationDuration);
    edLoudnessV->SetValue(s.TargetLoudness);
    // An empty setting or the system's temporary folder means the program's default folder.
    const QString folder = s.TempStorageFolder.text();
    ShowFolder(SameTempFolder(folder, DefaultTempFolder()) ? DefaultTempFolder() : folder);
    // Brings the loudness row's enabled state in line with the box just loaded.
    LoudnessClick();
}

// Copies the controls into the global record. The folder comes last because an unchanged one ends
// the method early; whatever must be stored in every case belongs above that test.
void TPreferencesForm::Store() {
    TSettingsRecord& s = SettingsRecord;
    s.CheckUpdates = Stored(EdCfu);
    s.ShowRecorderWizard = Stored(edShowSRconfigurator);
    s.ShowVideoWizard = Stored(edShowVRconfigurator);
    s.ConfirmDelete = Stored(edCMDelete);
    s.ConfirmTrim = Stored(edCMTrim);
    s.ConfirmSplit = Stored(edCMSplit);
    s.NormalizeLoudness = Stored(edLoudness);
    // The loudness target keeps its fraction, unlike the durations below, which are cut to whole
    // numbers.
    s.TargetLoudness = float(edLoudnessV->Value());
    s.DefaultObjectDuration = Truncated(edObject);
    s.DefaultTransitionDuration = Truncated(edTransition);
    s.DefaultAnimationDuration = Truncated(edAnimation);
    // Compared as folders by SameTempFolder rather than as plain text; when they match, the stored
    // text stays as it was and no restart is asked for.
    if (SameTempFolder(edFilePath->text(), s.TempStorageFolder.text()))
        return;
    TRMessageBox(this).Execute("Please restart the application.", TRMessageBox::MB_OK,
                               TRMessageBox::MB_ICONWARNING);
    s.TempStorageFolder.setText(edFilePath->text().left(255));
}

bool TPreferencesForm::Execute() {
    Load();
    // Cleared before the modal run so that closing the window without a button counts as not
    // saved.
    Tag = 0;
    exec();
    if (Tag != 1)
        return false;
    Store();
    return true;
}

// Switches the three parts of the loudness row on or off with the box. The number itself is kept
// while disabled, and Store still saves it.
void TPreferencesForm::LoudnessClick() {
    const bool on = edLoudness->isChecked();
    edLoudnessV->Caption()->setEnabled(on);
    edLoudnessV->TrackBar()->setEnabled(on);
    edLoudnessV->Edit()->setEnabled(on);
}

void TPreferencesForm::FolderClick() {
    // The choice starts from the folder shown, not from wherever the program was started.
    const QString folder = QFileDialog::getExistingDirectory(
        this, "Select temporary storage folder", edFilePath->text());
    // An empty string means the user cancelled, and the folder shown stays.
    if (!folder.isEmpty())
        ShowFolder(folder);
}

void TPreferencesForm::ResetClick() {
    // Only the label changes; the record follows if the user saves.
    ShowFolder(DefaultTempFolder());
}

void TPreferencesForm::ShowFolder(const QString& folder) {
    // The text is set first because the size hint below is measured from it. A hint of 500 against
    // a scaled minimum of 260 gives 500, and a short path chosen later brings the row back to 260.
    edFilePath->setText(folder);
    // A set minimum outweighs the label's own: a longer path widens the row, and the dialog with
    // it, rather than being cut off.
    edFilePath->setMinimumWidth(
        std::max(Scaled(FolderWidth, this), edFilePath->sizeHint().width()));
}

// Makes the folder label act like a link: a release of a mouse button over it opens the folder,
// and the pointer entering or leaving switches the highlight colour.
bool TPreferencesForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFilePath) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            platform::system::openPath(edFilePath->text());
            // The click is used up here; the Enter and Leave events go on to the label after the
            // colour change.
            return true;
        case QEvent::Enter:
            // Padding to six hexadecimal digits keeps leading zeros: a value of 0x00FF80 would
            // give #00ff80, where ff80 alone would be read as a different colour.
            edFilePath->setStyleSheet(
                QString("color: #%1;").arg(TRStyleColors::Highlight, 6, 16, QChar('0')));
            break;
        case QEvent::Leave:
            // An empty style sheet drops the highlight and returns the label to its inherited
            // colour.
            edFilePath->setStyleSheet(QString());
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
