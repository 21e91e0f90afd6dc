/*
 * Edits the project's caption style and offers the commands to delete, export and import captions.
 * Sizes and opacities are bound through table rows, while font, colours and alignment are copied
 * by LoadOthers and SaveOthers. The colour buttons, their names and their group fields are matched
 * by index. Delete and Export go straight to the editor services; Import asks for a file here and
 * hands it to ImportFile, whose non-empty result is shown as an error.
 */
#include "properties/ui/UFramePropClosedCaptioning.h"

#include "core/UREditorServices.h"
#include "core/URFileFilter.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "objects/URProjectCaptions.h"
#include "objects/URPropClosedCaptioning.h"
#include "properties/ui/UFramePropText.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

const TREditorRow FontSizeRow = {
    "edFontSize",
    "Font Size",
    int(TRPropClosedCaptioning::MinFontSize),
    int(TRPropClosedCaptioning::MaxFontSize),
    "",
    32,
    5,
    {14, 32, 64, 96, 192},
    1,
    FieldOf<TRPropClosedCaptioning, &TRPropClosedCaptioning::FFontSize>};
const TREditorRow OutlineRow = {
    "edOutlineSize",
    "Size",
    0,
    int(TRPropClosedCaptioning::MaxOutlineSize),
    "px",
    0,
    1,
    {0, 2, 5, 10, 15, 20},
    1,
    FieldOf<TRPropClosedCaptioning, &TRPropClosedCaptioning::FOutlineSize>};
// The background and the window show their opacity alike, each from its own field.
template <float TRPropClosedCaptioning::*Field> TREditorRow CaptionOpacityRow(const char* name) {
    // The two opacity rows differ just in object name and field, so a change to the range or snaps
    // here reaches both.
    const QList<int> snaps = {0, 25, 50, 75, 100};
    return {name, "Opacity", 0, int(TRPropClosedCaptioning::MaxOpacity), "%", 100,
            5,    snaps,     1, FieldOf<TRPropClosedCaptioning, Field>};
}
const TREditorRow BackOpacityRow =
    CaptionOpacityRow<&TRPropClosedCaptioning::FBackOpacity>("edBackOpacity");
const TREditorRow WindowOpacityRow =
    CaptionOpacityRow<&TRPropClosedCaptioning::FWindowOpacity>("edWindowOpacity");

// Same order as ColorFields and as the colour rows of the constructor: font, outline, background,
// window. Moving an entry in one place alone would tie a button to the wrong colour.
constexpr const char* ColorNames[] = {"edFontColor", "edOutlineColor", "edBackColor",
                                      "edWindowColor"};

// Pointers to members, so one loop can load or save the four colours: with i = 2,
// Group().*ColorFields[i] is FBackColor.
TColor TRPropClosedCaptioning::*const ColorFields[] = {
    &TRPropClosedCaptioning::FFontColor, &TRPropClosedCaptioning::FOutlineColor,
    &TRPropClosedCaptioning::FBackColor, &TRPropClosedCaptioning::FWindowColor};

QPushButton* CommandButton(const char* name, const QString& caption, const QString& hint) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

} // namespace

TFramePropClosedCaptioning::TFramePropClosedCaptioning(QWidget* parent)
    : TFramePropRows(undoClosedCaptioning, "TFramePropClosedCaptioning", "panelCC",
                     "Closed Captioning", parent),
      FFont(new QFontComboBox),
      FDelete(CommandButton("btnDelete", "Delete", "Delete All Captions")),
      FExport(CommandButton("btnExport", "Export", "Export Captions")),
      FImport(CommandButton("btnImport", "Import", "Import Captions")) {
    FFont->setObjectName("cbfontname");
    // The width is the frame's, not the longest family name: it must not change with the fonts
    // a machine happens to have installed.
    FFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FFont->setMinimumWidth(Scaled(200, this));
    for (int i = 0; i < 4; ++i) {
        FColors[i] = new TRColorButton;
        FColors[i]->setObjectName(ColorNames[i]);
        connect(FColors[i], &TRColorButton::Changed, this,
                &TFramePropClosedCaptioning::PropertyChanged);
    }
    // A QButtonGroup is exclusive by default, so checking one alignment button releases the one
    // before it.
    auto* alignGroup = new QButtonGroup(this);
    // FAlign has four places and the Alignment row below names four buttons, so
    // HorizontalAlignCount has to be four.
    for (int i = 0; i < HorizontalAlignCount; ++i) {
        FAlign[i] = HorizontalAlignButton(i, nullptr);
        alignGroup->addButton(FAlign[i], i);
        connect(FAlign[i], &QToolButton::clicked, this,
                &TFramePropClosedCaptioning::PropertyChanged);
    }
    AddRow("Font", {FFont});
    AddRow("Font Color", {FColors[0]});
    AddEditor(FontSizeRow);
    AddRow("Outline Color", {FColors[1]});
    AddEditor(OutlineRow);
    AddRow("Background Color", {FColors[2]});
    AddEditor(BackOpacityRow);
    AddRow("Window Color", {FColors[3]});
    AddEditor(WindowOpacityRow);
    AddRow("Alignment", {FAlign[0], FAlign[1], FAlign[2], FAlign[3]});
    AddRow(QString(), {FDelete, FExport, FImport});
    // currentFontChanged can also fire when LoadOthers sets the font, unlike the clicked signal
    // used for the alignment buttons.
    connect(FFont, &QFontComboBox::currentFontChanged, this,
            &TFramePropClosedCaptioning::PropertyChanged);
    connect(FDelete, &QPushButton::clicked, this, [] { EditorServices().DeleteCaptions(); });
    connect(FExport, &QPushButton::clicked, this, [] { EditorServices().ExportCaptions(); });
    connect(FImport, &QPushButton::clicked, this, &TFramePropClosedCaptioning::ImportClick);
}

// Needs a current group: FProperty is dereferenced and cast without a check.
TRPropClosedCaptioning& TFramePropClosedCaptioning::Group() const {
    return static_cast<TRPropClosedCaptioning&>(*FProperty);
}

void TFramePropClosedCaptioning::LoadOthers() {
    FFont->setCurrentFont(QFont(Group().FFontName));
    for (int i = 0; i < 4; ++i)
        FColors[i]->SetColor(ToQColor(Group().*ColorFields[i]));
    // A stored fraction stays as it is until the next change stores whole pixels.
    Editor("edOutlineSize")->SetValue(Group().FOutlineSize);
    // In an exclusive group Qt ignores setChecked(false) on the checked button. The old choice is
    // released when the matching button is checked, so a value that matches no button leaves the
    // old one down.
    for (int i = 0; i < HorizontalAlignCount; ++i)
        FAlign[i]->setChecked(HorizontalAlignValue(i) == Group().FAlignmentH);
}

void TFramePropClosedCaptioning::SaveOthers() {
    Group().FFontName = FFont->currentFont().family();
    for (int i = 0; i < 4; ++i)
        Group().*ColorFields[i] = ToTColor(FColors[i]->Color());
    // Drops the fraction toward zero, so 2.7 is stored as 2.
    Group().FOutlineSize = std::trunc(Group().FOutlineSize);
    // With no button checked, the stored alignment stays as it was.
    for (int i = 0; i < HorizontalAlignCount; ++i)
        if (FAlign[i]->isChecked())
            Group().FAlignmentH = HorizontalAlignValue(i);
}

// Turns a failed import into text instead of letting the exception out into the Qt slot that
// called it. An empty result also stands for having no active project, which ImportClick rules out
// beforehand.
QString TFramePropClosedCaptioning::ImportFile(const QString& fileName) {
    TRProject* project = ActiveProject();
    if (!project)
        return {};
    try {
        // The message gets the bare file name, while the import itself needs the full path.
        return CaptionImportMessage(QFileInfo(fileName).fileName(),
                                    ImportProjectCaptions(*project, fileName));
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

void TFramePropClosedCaptioning::ImportClick() {
    if (!ActiveProject())
        return;
    // Comes ahead of the dialog, whose exec holds this slot until the user has closed it.
    EditorServices().Stop();
    // Caption files are looked for among the user's videos, whatever was imported last.
    QFileDialog dialog(this, QString(), GetVideosFolder(SettingsRecord),
                       QtFileFilter("SubRip file (*.srt)|*.srt"));
    // Limits the choice to one file that exists, which is why taking the first selected name below
    // is enough.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("srt");
    FitFileDialogColumns(dialog);
    // The empty test must come before first(), which may not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString message = ImportFile(dialog.selectedFiles().first());
    if (message.isEmpty())
        return;
    TRMessageBox box(this);
    box.Execute(message, TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}
