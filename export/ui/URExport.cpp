/*
 * Builds the export dialog, fills it from the active project's export options and writes the
 * user's choices back once they are accepted. Execute drives it: Prepare copies the options into
 * tmpoptions and loads the controls, exec runs the dialog, and Store saves what Collected reads
 * from the controls, but only when btnCreateClick has set Tag to 1. The chosen format decides
 * which controls are shown and enabled, so cbformatChange calls many of the other handlers. Those
 * handlers read the enabled state of other controls, which makes their order matter. FSizeGuard
 * and FRangeGuard silence the paired fields while code sets both of them.
 */
#include "export/ui/URExport.h"

#include "core/UREditorServices.h"
#include "core/URFileFilter.h"
#include "core/URFrameRates.h"
#include "core/URPropProjectSize.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URColorButton.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URGlyphButton.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "export/URExportRun.h"
#include "export/ui/URCloudFormKit.h"
#include "media/UREncoderProbe.h"
#include "media/URExportFormats.h"
#include "platform/system/DiskSpace.h"
#include "platform/system/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Points at the first dialog constructed while none was registered, and owns nothing. The
// destructor clears it only for that same dialog, so destroying a second one leaves it alone.
Trexport* ExportDialog = nullptr;

namespace {

// 24 x 60 x 60 x 1000. The last time a QTime can hold is one millisecond less, 23:59:59.999.
constexpr int MsPerDay = 86400000;
// These two are positions in the frame-rate lists, not rates, so a change to VideoFrameRates or
// GifFrameRates has to be matched here.
constexpr int DefaultFrameRateItem = 6;    // 30 fps
constexpr int DefaultGifFrameRateItem = 5; // 15 fps

// The modes and the forward speed name what the format carries: a sound-only file reverses and
// speeds up its sound alone.
struct TModeNames {
    QStringList Modes;
    QString Speed;
};
// The entries of both mode lists stand in the same order, because the index alone is stored and
// tested: 0 is forward, 1 reversed, 2 both.
const TModeNames VideoNames{
    {"Export Video", "Export Reversed Video", "Export Video + Reversed Video"}, "Video speed"};
const TModeNames AudioNames{
    {"Export Audio", "Export Reversed Audio", "Export Audio + Reversed Audio"}, "Audio speed"};

// A TColor keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation: 0x0080FF becomes red 255, green 128, blue 0.
QColor ToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The inverse of ToQColor. The shifts bind tighter than the bitwise or, so red 255, green 128,
// blue 0 gives 0x0080FF. Alpha is dropped.
TColor ToTColor(const QColor& color) {
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

QComboBox* Combo(const QString& name, const QStringList& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QCheckBox* Check(const QString& name, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// Keeps the order of `rates`, so an item's index is also its index in the array. LoadVideo and
// Collected depend on that to turn rates into items and back.
QStringList RateItems(const auto& rates) {
    QStringList items;
    for (int rate : rates)
        items << QString::number(rate) + QStringLiteral(" fps ");
    return items;
}

// The item showing `rate` in a frame-rate list, or `fallback`.
int RateItem(const auto& rates, int rate, int fallback) {
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate)
            return int(i);
    return fallback;
}

// Clamps because QTime turns invalid outside a single day: a negative value gives 00:00:00.000,
// and 86400000 or more gives 23:59:59.999.
QTime TimeOf(std::int32_t ms) {
    return QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, MsPerDay - 1));
}

std::int32_t MsOf(const QTimeEdit* edit) {
    return edit->time().msecsSinceStartOfDay();
}

// A colour swatch is drawn at a quarter of its opacity while it cannot be used.
void EnableSwatch(TRColorButton* swatch, bool enabled) {
    swatch->setEnabled(enabled);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(swatch->graphicsEffect());
    // The effect is made on the first call and belongs to the swatch from then on. Later calls
    // find it again and change only its opacity.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(swatch);
        swatch->setGraphicsEffect(effect);
    }
    effect->setOpacity(enabled ? 1.0 : 0.25);
}

// Protects against a stored index that the list doesn't have: with three modes, a stored 5 or -1
// selects `fallback` instead of leaving the combo without a selection.
void SetIndex(QComboBox* combo, int index, int fallback) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : fallback);
}

} // namespace

Trexport::Trexport(QWidget* parent) : QDialog(parent) {
    setObjectName("Trexport");
    setWindowTitle(QStringLiteral("Export"));
    setFont(StyleFont());
    setStyleSheet(CloudFormStyleSheet());
    if (!ExportDialog)
        ExportDialog = this;

    // The groups fill their combo boxes before connecting them, so no handler runs while the
    // dialog is half built. That matters because cbformatChange reaches into widgets of several
    // groups and into the button row, which is created last.
    CreateOutputGroup();
    CreateVideoGroup();
    CreateAudioGroup();
    CreateHtmlGroup();
    auto* columns = new QHBoxLayout;
    columns->setSpacing(Scaled(10, this));
    auto* left = new QVBoxLayout;
    left->addWidget(gbOutputFile);
    left->addWidget(gbHtml);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(gbVideo);
    right->addWidget(gbAudio);
    right->addStretch();
    // The speed editors' captions need the wider column.
    gbVideo->setMinimumWidth(Scaled(262, this));
    gbAudio->setMinimumWidth(Scaled(262, this));
    columns->addLayout(left, 1);
    columns->addLayout(right);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(Scaled(10, this), Scaled(8, this), Scaled(10, this), 0);
    body->addLayout(columns, 1);
    body->addWidget(CreateRangeRow());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body, 1);
    layout->addWidget(CreateButtonRow());
    // The design's width, or where the font is wider, the width that shows every list's
    // longest item whole (the video sizes, the modes).
    ensurePolished();
    // The size hint is right only after ensurePolished has applied the style sheet and its fonts.
    // The height is fixed, so rows added to a group have to fit into it.
    setFixedSize(std::max(Scaled(570, this), layout->sizeHint().width()), Scaled(466, this));
}

Trexport::~Trexport() {
    if (ExportDialog == this)
        ExportDialog = nullptr;
}

// ---- building ----

void Trexport::CreateOutputGroup() {
    gbOutputFile = new QGroupBox(QStringLiteral(" Output File "), this);
    gbOutputFile->setObjectName("gbOutputFile");
    cbformat = Combo("cbformat", {}, gbOutputFile);
    edFilename = new QLineEdit(gbOutputFile);
    edFilename->setObjectName("edFilename");
    edFilePath = Label("edFilePath", {}, gbOutputFile);
    edFilePath->setCursor(Qt::PointingHandCursor);
    edFilePath->setStyleSheet("QLabel#edFilePath { color: #00A1A1; }"
                              "QLabel#edFilePath:hover { color: #3FD5D5; }");
    edFilePath->setMinimumWidth(Scaled(60, this));
    edFilePath->installEventFilter(this);
    btnFolder = new QToolButton(gbOutputFile);
    btnFolder->setObjectName("btnFolder");
    btnFolder->setIcon(CloudIcon(TRCloudIcon::FolderOpen));
    btnFolder->setToolTip(QStringLiteral("Select Folder"));
    btnFolder->setAutoRaise(true);
    cbMode = Combo("cbMode", VideoNames.Modes, gbOutputFile);
    // Both speed editors offer the same presets, within the range of 25 to 400 that the two calls
    // below pass.
    const QList<int> speeds{25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350};
    edVideoSpeed =
        ValueEditor("edVideoSpeed", VideoNames.Speed, "%", 25, 400, 100, 10, speeds, gbOutputFile);
    edReverseSpeed =
        ValueEditor("edReverseSpeed", "Reverse speed", "%", 25, 400, 100, 10, speeds, gbOutputFile);

    auto* grid = new QGridLayout(gbOutputFile);
    grid->addWidget(Label("lformat", "Format", gbOutputFile), 0, 0);
    grid->addWidget(cbformat, 0, 1, 1, 2);
    grid->addWidget(Label("lname", "Name", gbOutputFile), 1, 0);
    grid->addWidget(edFilename, 1, 1, 1, 2);
    grid->addWidget(Label("lfolder", "Folder", gbOutputFile), 2, 0);
    grid->addWidget(edFilePath, 2, 1);
    grid->addWidget(btnFolder, 2, 2);
    grid->addWidget(Label("lbMode", "Mode", gbOutputFile), 3, 0);
    grid->addWidget(cbMode, 3, 1, 1, 2);
    grid->addWidget(edVideoSpeed, 4, 0, 1, 3);
    grid->addWidget(edReverseSpeed, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setContentsMargins(Scaled(6, this), grid->contentsMargins().top(), Scaled(6, this),
                             grid->contentsMargins().bottom());

    // currentIndexChanged also fires when code changes the index, but not when the index stays the
    // same. The loading code therefore calls the matching handlers itself instead of relying on
    // the signal.
    connect(cbformat, &QComboBox::currentIndexChanged, this, &Trexport::cbformatChange);
    connect(edFilename, &QLineEdit::editingFinished, this, &Trexport::edFilenameExit);
    connect(btnFolder, &QToolButton::clicked, this, &Trexport::btnFolderClick);
    connect(cbMode, &QComboBox::currentIndexChanged, this, &Trexport::cbModeChange);
    connect(edVideoSpeed, &TRGPEditEx::Changed, this, &Trexport::edVideoSpeedChange);
    connect(edReverseSpeed, &TRGPEditEx::Changed, this, &Trexport::edReverseSpeedChange);
}

void Trexport::CreateVideoGroup() {
    gbVideo = new QGroupBox(QStringLiteral(" Video "), this);
    gbVideo->setObjectName("gbVideo");
    cbFramerate = Combo("cbFramerate", RateItems(VideoFrameRates), gbVideo);
    cbFramerateGIF = Combo("cbFramerateGIF", RateItems(GifFrameRates), gbVideo);
    cbFrameRateMode = Combo("cbFrameRateMode", {"CFR", "VFR"}, gbVideo);
    // The two fixed entries come first, so preset n sits at item n + 2. cbSizeChange subtracts
    // that 2 again and tests for item 1 as the custom size, so a new fixed entry would shift both.
    QStringList sizes{"Project Size", "Custom Size"};
    for (const TRProjectSizePreset& preset : ProjectSizePresets)
        sizes << QStringLiteral("%1 x %2  %3")
                     .arg(preset.Width)
                     .arg(preset.Height)
                     .arg(QString::fromUtf8(preset.Name));
    cbSize = Combo("cbSize", sizes, gbVideo);
    // The range holds for values set by code as well: setValue pulls a width of 80 up to 100 and
    // one of 5000 down to the maximum. Collected reads these fields only for the custom size, so a
    // project size outside the range is not stored in its clamped form.
    const auto spin = [this](const QString& name, const QString& hint, int maximum) {
        auto* edit = new QSpinBox(gbVideo);
        edit->setObjectName(name);
        edit->setToolTip(hint);
        edit->setRange(100, maximum);
        edit->setSuffix(QStringLiteral(" px"));
        return edit;
    };
    edWidth = spin("edWidth", "Width", 3840);
    edHeight = spin("edHeight", "Height", 2160);
    btnAspectRatio = new TRGlyphButton(GlyphLink, gbVideo);
    btnAspectRatio->setObjectName("btnAspectRatio");
    btnAspectRatio->setToolTip(QStringLiteral("Aspect ratio"));
    cbScale = Combo("cbScale", {"Do Not Scale", "Scale", "Scale To Fit"}, gbVideo);
    btnColor = new TRColorButton(gbVideo);
    btnColor->setObjectName("btnColor");
    btnColor->setToolTip(QStringLiteral("Background Color"));
    edVideoQuality = ValueEditor("edVideoQuality", "Quality", "%", 50, 100, 80, 2,
                                 {50, 60, 70, 80, 90}, gbVideo);
    pOptimize = new QWidget(gbVideo);
    pOptimize->setObjectName("pOptimize");
    lboptimize = Label("lboptimize", "Optimize", pOptimize);
    cbOptimizeGif = Combo("cbOptimizeGif", {"None", "Changes", "Transparency", "All"}, pOptimize);
    btnGifColor = new TRColorButton(pOptimize);
    btnGifColor->setObjectName("btnGifColor");
    btnGifColor->setToolTip(QStringLiteral("Transparent Color"));
    cbOptimizeWebP = Combo("cbOptimizeWebP", {"None", "Changes"}, pOptimize);
    auto* optimize = new QHBoxLayout(pOptimize);
    optimize->setContentsMargins(0, 0, 0, 0);
    optimize->addWidget(lboptimize);
    optimize->addWidget(cbOptimizeGif, 1);
    optimize->addWidget(cbOptimizeWebP, 1);
    optimize->addWidget(btnGifColor);

    auto* grid = new QGridLayout(gbVideo);
    grid->addWidget(Label("lframerate", "Frame rate", gbVideo), 0, 0);
    // Both frame-rate lists share one grid cell. cbformatChange shows exactly one of them, and
    // each keeps its own selection while it is hidden.
    grid->addWidget(cbFramerate, 0, 1);
    grid->addWidget(cbFramerateGIF, 0, 1);
    grid->addWidget(Label("lbFrameRateMode", "Mode", gbVideo), 0, 2);
    grid->addWidget(cbFrameRateMode, 0, 3);
    grid->addWidget(Label("lsize", "Size", gbVideo), 1, 0);
    grid->addWidget(cbSize, 1, 1, 1, 3);
    auto* dimensions = new QHBoxLayout;
    dimensions->addWidget(edWidth, 1);
    dimensions->addWidget(btnAspectRatio);
    dimensions->addWidget(edHeight, 1);
    grid->addLayout(dimensions, 2, 1, 1, 3);
    auto* scale = new QHBoxLayout;
    scale->addWidget(cbScale, 1);
    scale->addWidget(btnColor);
    grid->addLayout(scale, 3, 1, 1, 3);
    auto* quality = new QVBoxLayout;
    // PlaceOptimizeRow finds this layout by its object name to swap the two rows, so the name has
    // to match there.
    quality->setObjectName("qualityRows");
    quality->addWidget(edVideoQuality);
    quality->addWidget(pOptimize);
    grid->addLayout(quality, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(Scaled(4, this));
    grid->setContentsMargins(Scaled(6, this), grid->contentsMargins().top(), Scaled(6, this),
                             grid->contentsMargins().bottom());

    connect(cbFrameRateMode, &QComboBox::currentIndexChanged, this,
            &Trexport::cbFrameRateModeChange);
    connect(cbSize, &QComboBox::currentIndexChanged, this, &Trexport::cbSizeChange);
    connect(edWidth, &QSpinBox::valueChanged, this, &Trexport::edWidthChange);
    connect(edHeight, &QSpinBox::valueChanged, this, &Trexport::edHeightChange);
    connect(btnAspectRatio, &TRGlyphButton::toggled, this, &Trexport::btnAspectRatioClick);
    connect(cbScale, &QComboBox::currentIndexChanged, this, &Trexport::cbScaleChange);
    connect(cbOptimizeGif, &QComboBox::currentIndexChanged, this, &Trexport::cbOptimizeGifChange);
    // The colours are kept as TColor members beside the buttons, since Collected reads FColor and
    // FGifColor and not the swatches.
    connect(btnColor, &TRColorButton::Changed, this,
            [this] { FColor = ToTColor(btnColor->Color()); });
    connect(btnGifColor, &TRColorButton::Changed, this,
            [this] { FGifColor = ToTColor(btnGifColor->Color()); });
}

void Trexport::CreateAudioGroup() {
    gbAudio = new QGroupBox(QStringLiteral(" Audio "), this);
    gbAudio->setObjectName("gbAudio");
    edAudio = Check("edAudio", "Include Audio", gbAudio);
    laudiobitrate = Label("laudiobitrate", "Bit rate", gbAudio);
    // The three bit-rate lists share one cell, and the format picks the visible one. Their indexes
    // are not interchangeable: 192 Kbps is item 3 here but item 4 in the MP3 list.
    cbAudioBitrate =
        Combo("cbAudioBitrate", {"96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps"}, gbAudio);
    cbAudioBitrateMP3 = Combo("cbAudioBitrateMP3",
                              {"96 Kbps", "112 Kbps", "128 Kbps", "160 Kbps", "192 Kbps",
                               "224 Kbps", "256 Kbps", "320 Kbps"},
                              gbAudio);
    cbAudioBitrateWAV = Combo("cbAudioBitrateWAV", {"1411 Kbps"}, gbAudio);
    edAudioPitch = Check("edAudioPitch", "Preserve pitch", gbAudio);
    edAudioPitchReversed = Check("edAudioPitchReversed", "Preserve pitch (reversed)", gbAudio);
    edNormalizeL = Check("edNormalizeL", "Normalize perceived loudness", gbAudio);
    edAudioLoudness = ValueEditor("edAudioLoudness", "Loudness", "LUFS", -23, -6,
                                  SettingsRecord.TargetLoudness, 1, {-23, -18, -14, -10}, gbAudio);
    edAudioVolume = ValueEditor("edAudioVolume", "Volume", "%", 0, 200, 100, 5,
                                {0, 25, 50, 75, 100, 125, 150, 175}, gbAudio);

    auto* grid = new QGridLayout(gbAudio);
    grid->addWidget(edAudio, 0, 0, 1, 2);
    grid->addWidget(laudiobitrate, 1, 0);
    grid->addWidget(cbAudioBitrate, 1, 1);
    grid->addWidget(cbAudioBitrateMP3, 1, 1);
    grid->addWidget(cbAudioBitrateWAV, 1, 1);
    grid->addWidget(edAudioPitch, 2, 0, 1, 2);
    grid->addWidget(edAudioPitchReversed, 3, 0, 1, 2);
    grid->addWidget(edNormalizeL, 4, 0, 1, 2);
    // Loudness and volume occupy the same cell, and edNormalizeLClick keeps exactly one of them
    // visible.
    grid->addWidget(edAudioLoudness, 5, 0, 1, 2);
    grid->addWidget(edAudioVolume, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // clicked fires for the user's clicks but not for setChecked, so code that ticks these boxes
    // has to call the handlers itself, as LoadAudio does.
    connect(edAudio, &QCheckBox::clicked, this, &Trexport::edAudioClick);
    connect(edNormalizeL, &QCheckBox::clicked, this, &Trexport::edNormalizeLClick);
}

void Trexport::CreateHtmlGroup() {
    gbHtml = new QGroupBox(QStringLiteral(" HTML File "), this);
    gbHtml->setObjectName("gbHtml");
    edHtml5 = Check("edHtml5", "Generate HTML file", gbHtml);
    edcontrols = Check("edcontrols", "Show video controls", gbHtml);
    cbatstart = Combo("cbatstart", {"Autoplay", "Play Button"}, gbHtml);
    cbatend = Combo("cbatend", {"Loop Playback", "Stop", "Replay Button", "Go to URL"}, gbHtml);
    edurl = new QLineEdit(gbHtml);
    edurl->setObjectName("edurl");

    auto* grid = new QGridLayout(gbHtml);
    grid->addWidget(edHtml5, 0, 0, 1, 2);
    grid->addWidget(edcontrols, 1, 0, 1, 2);
    // This label and "latend" have no member of their own. edHtml5Click looks them up by these
    // names and uses the result unchecked, so renaming one here without changing it there would
    // dereference null.
    grid->addWidget(Label("latstart", "At start", gbHtml), 2, 0);
    grid->addWidget(cbatstart, 2, 1);
    grid->addWidget(Label("latend", "At end", gbHtml), 3, 0);
    grid->addWidget(cbatend, 3, 1);
    grid->addWidget(edurl, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(edHtml5, &QCheckBox::clicked, this, &Trexport::edHtml5Click);
    connect(edcontrols, &QCheckBox::clicked, this, &Trexport::cbSelectionClick);
    connect(cbatend, &QComboBox::currentIndexChanged, this, &Trexport::cbatendChange);
}

QWidget* Trexport::CreateRangeRow() {
    auto* row = new QWidget(this);
    cbSelection = Check("cbSelection", "Time range selection", row);
    btnPaste = new QToolButton(row);
    btnPaste->setObjectName("btnPaste");
    btnPaste->setIcon(CloudIcon(TRCloudIcon::Copy));
    btnPaste->setToolTip(QStringLiteral("Paste timeline selection"));
    btnPaste->setAutoRaise(true);
    const auto time = [row](const QString& name, const QString& hint) {
        auto* edit = new QTimeEdit(row);
        edit->setObjectName(name);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
        edit->setToolTip(hint);
        return edit;
    };
    edTimeStart = time("edTimeStart", "Start time");
    edTimeEnd = time("edTimeEnd", "End time");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, Scaled(4, this), 0, Scaled(4, this));
    layout->addWidget(cbSelection);
    layout->addWidget(btnPaste);
    layout->addStretch();
    layout->addWidget(edTimeStart);
    layout->addWidget(Label("lTimeTo", QStringLiteral("-"), row));
    layout->addWidget(edTimeEnd);

    connect(cbSelection, &QCheckBox::clicked, this, &Trexport::cbSelectionClick);
    connect(btnPaste, &QToolButton::clicked, this, &Trexport::btnPasteClick);
    connect(edTimeStart, &QTimeEdit::timeChanged, this, &Trexport::edTimeStartChange);
    connect(edTimeEnd, &QTimeEdit::timeChanged, this, &Trexport::edTimeEndChange);
    return row;
}

QWidget* Trexport::CreateButtonRow() {
    btnCreate = CloudButton(QStringLiteral("Export"), QStringLiteral("btnCreate"), this);
    btnCreate->setDefault(true);
    btnCancel = CloudButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    lbinstall = Label("lbinstall", "Please install HEVC Video Extensions  and restart!", this);
    lbinstall->hide();
    QWidget* bar = CloudBottomBar(this, {lbinstall}, {btnCreate, btnCancel});
    connect(btnCreate, &QPushButton::clicked, this, &Trexport::btnCreateClick);
    // Tag is cleared before the dialog closes, so Execute returns false and nothing is stored.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
    return bar;
}

// ---- Execute ----

bool Trexport::Execute(bool selection, std::int32_t start, std::int32_t end) {
    if (!Prepare(selection, start, end))
        return false;
    CenterOnMainForm(this);
    exec();
    if (Tag != 1)
        return false;
    Store();
    return true;
}

// Loads every control from the project's options. The order matters: the file name and the format
// list must be in place before LoadAudio calls cbformatChange, which fits the extension to the
// format, and the mode and speeds must be set before cbModeChange judges which editors are usable.
bool Trexport::Prepare(bool selection, std::int32_t start, std::int32_t end) {
    FProject = EditorServices().ActiveProject();
    if (!FProject)
        return false;
    tmpoptions = FProject->ExportOptions();
    // Closing the window without a button leaves Tag untouched, so it has to start at 0 or a 1
    // from an earlier run would count as an export.
    Tag = 0;
    edFilename->setText(tmpoptions.FileName.isEmpty() ? FProject->ObjectName()
                                                      : tmpoptions.FileName);
    if (!EncoderProbeDone())
        GetHardwareH264Available(); // runs the probe and publishes its flags
    FillFormats();
    edHtml5->setChecked(tmpoptions.Html);
    edcontrols->setChecked(tmpoptions.Html_Controls);
    SetIndex(cbatstart, tmpoptions.Html_AtStart_Action, 1);
    SetIndex(cbatend, tmpoptions.Html_AtEnd_Action, 2);
    edurl->setText(tmpoptions.Html_AtEnd_URL);
    SetFolder(tmpoptions.FilePath.isEmpty() ? GetVideosFolder(SettingsRecord)
                                            : tmpoptions.FilePath);
    SetIndex(cbMode, tmpoptions.ExportMode, 0);
    // Speeds are stored in tenths of a percent: 1500 is shown as 150 %. Collected multiplies by 10
    // again.
    edVideoSpeed->SetValue(tmpoptions.MediaSpeed / 10);
    edReverseSpeed->SetValue(tmpoptions.ReversedSpeed / 10);
    cbModeChange();
    LoadVideo();
    LoadAudio();
    LoadRange(selection, start, end);
    return true;
}

// Lists the usable formats, plus those shown although they can't be used now. The format code goes
// into the item's data because skipped rows make positions and codes differ: if code 2 is left
// out, code 3 sits at index 1.
void Trexport::FillFormats() {
    // Clearing and filling would otherwise fire cbformatChange before the other controls are
    // loaded. LoadAudio calls it once they are.
    const QSignalBlocker filling(cbformat);
    cbformat->clear();
    for (int code = 1; code <= ExportFormatCount; ++code) {
        const TRExportFormat& row = ExportFormatTable[code - 1];
        if (row.Enabled || row.ShowWhenUnavailable)
            cbformat->addItem(row.Name, code);
    }
    // A stored format that is no longer in the list falls back to the first one shown.
    const int stored = cbformat->findData(tmpoptions.Format);
    cbformat->setCurrentIndex(stored >= 0 ? stored : 0);
}

void Trexport::LoadVideo() {
    SetIndex(cbFramerate, RateItem(VideoFrameRates, tmpoptions.FramePS, DefaultFrameRateItem),
             DefaultFrameRateItem);
    SetIndex(cbFramerateGIF,
             RateItem(GifFrameRates, tmpoptions.FramePSGIF, DefaultGifFrameRateItem),
             DefaultGifFrameRateItem);
    SetIndex(cbFrameRateMode, tmpoptions.FrameMode, 0);
    cbFrameRateModeChange();
    edVideoQuality->SetValue(tmpoptions.Quality);
    // cbSizeChange and the aspect-ratio handlers work from projW and projH, so they are read
    // before either can run.
    FProject->GetProjectSize(projW, projH);
    // A stored size of zero means none was chosen yet, so the custom size starts from the
    // project's. This goes into tmpoptions only; Collected begins with the project's own options
    // and keeps the zeros unless the custom size is selected.
    if (tmpoptions.Width == 0 || tmpoptions.Height == 0) {
        tmpoptions.Width = projW;
        tmpoptions.Height = projH;
    }
    {
        // Blocked so that cbSizeChange runs exactly once, from the call below, whether or not the
        // index changes.
        const QSignalBlocker loading(cbSize);
        SetIndex(cbSize, tmpoptions.VideoSize, 0);
    }
    cbSizeChange();
    SetIndex(cbScale, tmpoptions.Scale, 0);
    FColor = tmpoptions.Color;
    btnColor->SetColor(ToQColor(FColor));
    cbScaleChange();
    SetIndex(cbOptimizeGif, tmpoptions.GifOptimize, 1);
    FGifColor = tmpoptions.GifColor;
    btnGifColor->SetColor(ToQColor(FGifColor));
    SetIndex(cbOptimizeWebP, tmpoptions.WebPOptimize, 1);
}

void Trexport::LoadAudio() {
    edAudio->setChecked(tmpoptions.Audio);
    SetIndex(cbAudioBitrate, tmpoptions.AudioBitrate, 3);
    SetIndex(cbAudioBitrateMP3, tmpoptions.AudioBitrateMP3, 4);
    edAudioPitch->setChecked(tmpoptions.AudioPitch);
    edAudioPitchReversed->setChecked(tmpoptions.AudioPitchReversed);
    edNormalizeL->setChecked(tmpoptions.AudioNormalizeLoudness);
    edAudioLoudness->SetDefaultValue(SettingsRecord.TargetLoudness);
    edAudioLoudness->SetValue(tmpoptions.AudioLoudness);
    // The volume is stored as a factor and shown in percent: 0.5 becomes 50, and Collected divides
    // by 100.
    edAudioVolume->SetValue(double(tmpoptions.AudioVolume) * 100);
    edNormalizeLClick();
    // Applies the selected format to all groups. It comes after the check boxes are loaded because
    // it reads edAudio and may tick it for a sound-only format.
    cbformatChange();
    if (edAudio->isEnabled())
        UpdateAudioControls();
}

// Fills the time range, either from the arguments or from the stored options. A stored end of 0
// means the end of the project, and a later one is cut to it: 90000 in a project of 60000 ms
// becomes 60000. The arguments are limited only to a single day by TimeOf.
void Trexport::LoadRange(bool selection, std::int32_t start, std::int32_t end) {
    FProjectEnd = FProject->TimeEnd();
    // Without the guard, setting the start first would compare it with the old end: a new start of
    // 10 s against an end still at 5 s would be pulled back to 5 s.
    FRangeGuard = true;
    if (selection) {
        cbSelection->setChecked(true);
        edTimeStart->setTime(TimeOf(start));
        edTimeEnd->setTime(TimeOf(end));
    } else {
        cbSelection->setChecked(tmpoptions.Selection);
        edTimeStart->setTime(TimeOf(tmpoptions.SelTimeStart));
        const std::int32_t stored =
            tmpoptions.SelTimeEnd == 0 ? FProjectEnd : tmpoptions.SelTimeEnd;
        edTimeEnd->setTime(TimeOf(std::min(stored, FProjectEnd)));
    }
    FRangeGuard = false;
    // setChecked doesn't trigger the click handler, so the time fields and the paste button are
    // enabled or disabled here.
    cbSelectionClick();
    edTimeEnd->setToolTip(QStringLiteral("End time\nProject duration: ") +
                          FormatTimeFrames(FProjectEnd));
}

// Reads the controls into a copy of the project's options without changing the project. Options
// that have no control here, or whose control doesn't apply, keep their stored value.
// ReplaceAllowed uses the result before the dialog is accepted and Store uses it afterwards.
TRProjectExportOptions Trexport::Collected() const {
    TRProjectExportOptions options = FProject->ExportOptions();
    if (const int code = SelectedFormat())
        options.Format = code;
    options.FileName = edFilename->text();
    options.FilePath = FFolder;
    options.Html = edHtml5->isChecked();
    options.Html_Controls = edcontrols->isChecked();
    options.Html_AtStart_Action = cbatstart->currentIndex();
    options.Html_AtEnd_Action = cbatend->currentIndex();
    options.Html_AtEnd_URL = edurl->text();
    if (cbMode->currentIndex() >= 0)
        options.ExportMode = cbMode->currentIndex();
    options.MediaSpeed = std::int32_t(std::trunc(edVideoSpeed->Value() * 10));
    options.ReversedSpeed = std::int32_t(std::trunc(edReverseSpeed->Value() * 10));
    options.Selection = cbSelection->isChecked();
    // With the range switched off the stored times are kept, so ticking the box in a later export
    // brings the earlier range back.
    if (options.Selection) {
        options.SelTimeStart = MsOf(edTimeStart);
        options.SelTimeEnd = MsOf(edTimeEnd);
    }
    // An empty selection gives index -1, which would wrap to a huge unsigned index; max turns it
    // into the first rate.
    options.FramePS = VideoFrameRates[std::size_t(std::max(cbFramerate->currentIndex(), 0))];
    options.FramePSGIF = GifFrameRates[std::size_t(std::max(cbFramerateGIF->currentIndex(), 0))];
    options.FrameMode = cbFrameRateMode->currentIndex();
    options.Quality = std::int32_t(std::trunc(edVideoQuality->Value()));
    options.AspectRatio = btnAspectRatio->isChecked();
    options.VideoSize = cbSize->currentIndex();
    options.Scale = cbScale->currentIndex();
    // Only the custom size is stored as numbers. For the project size and the presets the fields
    // merely display the values, and VideoSize carries the choice.
    if (options.VideoSize == 1) {
        options.Width = edWidth->value();
        options.Height = edHeight->value();
    }
    options.Color = FColor;
    options.GifOptimize = cbOptimizeGif->currentIndex();
    options.GifColor = FGifColor;
    options.WebPOptimize = cbOptimizeWebP->currentIndex();
    options.Audio = edAudio->isChecked();
    options.AudioBitrate = cbAudioBitrate->currentIndex();
    options.AudioBitrateMP3 = cbAudioBitrateMP3->currentIndex();
    options.AudioPitch = edAudioPitch->isChecked();
    options.AudioPitchReversed = edAudioPitchReversed->isChecked();
    options.AudioNormalizeLoudness = edNormalizeL->isChecked();
    options.AudioLoudness = float(edAudioLoudness->Value());
    options.AudioVolume = float(edAudioVolume->Value() / 100);
    return options;
}

void Trexport::Store() {
    if (!FProject)
        return;
    tmpoptions = Collected();
    // The folder is recorded even when the options turn out unchanged and the function returns
    // early below.
    AddVideosFolder(SettingsRecord, tmpoptions.FilePath);
    EditorServices().ShowVideosFolder();
    // The options are saved with the project: exporting again as before changes nothing in it,
    // and a project just saved stays saved.
    if (FProject->ExportOptions() == tmpoptions)
        return;
    FProject->SetModified(true);
    FProject->ExportOptions() = tmpoptions;
}

// Returns the selected format's code, or 0 when there is none. An empty list yields invalid data,
// which toInt turns into 0, so callers test for 0 before indexing ExportFormatTable with code - 1.
int Trexport::SelectedFormat() const {
    const int code = cbformat->currentData().toInt();
    return code >= 1 && code <= ExportFormatCount ? code : 0;
}

// ---- handlers ----

bool Trexport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFilePath && event->type() == QEvent::MouseButtonRelease &&
        QFileInfo(FFolder).isDir())
        platform::system::openPath(FFolder);
    return QDialog::eventFilter(watched, event);
}

// Adapts the whole dialog to the selected format. Each group is enabled or disabled before the
// handlers that look at its controls, because isEnabled also reports false for a child of a
// disabled parent. Calling those handlers too early would leave swatches and pitch boxes in the
// state of the previous format.
void Trexport::cbformatChange() {
    const int code = SelectedFormat();
    if (!code)
        return;
    const TRExportFormat& row = ExportFormatTable[code - 1];
    const QFileInfo name(edFilename->text());
    // Only the last suffix is replaced: "my.clip.mp4" keeps "my.clip" and gets the new extension.
    // An empty name stays empty instead of turning into a bare extension.
    if (!name.fileName().isEmpty() && '.' + name.suffix() != row.Ext)
        edFilename->setText(name.completeBaseName() + row.Ext);
    // Codes 6 and 7 take the animated-image path: their own frame rates, the optimise row in place
    // of the quality row, and no choice of audio.
    const bool animated = code == 6 || code == 7;
    NameModes(row.HasVideo);
    gbVideo->setEnabled(row.HasVideo);
    cbSizeChange();
    cbScaleChange();
    cbOptimizeGifChange();
    gbAudio->setEnabled(row.HasAudio);
    if (!row.HasVideo)
        edAudio->setChecked(true);
    // UpdateAudioControls and both speed handlers read this enabled state, so they have to follow
    // it.
    edAudio->setEnabled(!animated);
    UpdateAudioControls();
    edVideoSpeedChange();
    edReverseSpeedChange();
    cbFramerateGIF->setVisible(animated);
    cbFramerate->setVisible(!animated);
    pOptimize->setVisible(animated);
    cbOptimizeGif->setVisible(code == 6);
    btnGifColor->setVisible(code == 6);
    cbOptimizeWebP->setVisible(code == 7);
    PlaceOptimizeRow(animated);
    edVideoQuality->setVisible(!animated);
    if (!animated) {
        UpdateAudioControls();
        cbAudioBitrate->setVisible(code != 9 && code != 10);
        cbAudioBitrateWAV->setVisible(code == 9);
        cbAudioBitrateMP3->setVisible(code == 10);
    }
    edHtml5->setEnabled(code >= 1 && code <= 4);
    edHtml5Click();
    // ReplaceAllowed uses FProject without a check and relies on the button being disabled while
    // there is no project. A listed format that can't be used now also disables it, and the hint
    // below appears for such a row.
    btnCreate->setEnabled(row.Enabled && FProject);
    lbinstall->setVisible(!btnCreate->isEnabled() && row.ShowWhenUnavailable);
}

// Renames the items in place instead of refilling the list, which keeps the current index and so
// the user's chosen mode.
void Trexport::NameModes(bool video) {
    const TModeNames& names = video ? VideoNames : AudioNames;
    for (int item = 0; item < names.Modes.size(); ++item)
        cbMode->setItemText(item, names.Modes[item]);
    edVideoSpeed->SetCaption(names.Speed);
}

// For GIF and WebP the optimise row takes the quality row's place.
void Trexport::PlaceOptimizeRow(bool inQualitysPlace) {
    auto* rows = gbVideo->findChild<QVBoxLayout*>("qualityRows");
    const bool optimizeFirst = rows->indexOf(pOptimize) < rows->indexOf(edVideoQuality);
    // Returns when the order is already right, so switching between the two animated formats
    // doesn't touch the layout.
    if (optimizeFirst == inQualitysPlace)
        return;
    rows->removeWidget(pOptimize);
    // With pOptimize removed, the quality row is alone at index 0, so inserting at 0 puts the
    // optimise row above it and inserting at 1 puts it back below.
    rows->insertWidget(inQualitysPlace ? 0 : 1, pOptimize);
}

bool Trexport::Message(const QString& text) {
    TRMessageBox box(this);
    box.Execute(text, TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
    return false;
}

// Checks the folder, the write access, the name and existing files in that order. The first
// failure returns with the dialog still open, so the user can correct the entry. Tag becomes 1
// only after all of them pass.
void Trexport::btnCreateClick() {
    const QString folder = FFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Message(QStringLiteral("The destination folder doesn't exist.\r") + folder +
                QStringLiteral("\rPlease enter a valid location."));
        return;
    }
    // Said before the export runs for minutes only to fail at the copy.
    if (!platform::system::canCreateFileIn(folder)) {
        Message(CannotWriteFolderMessage(folder));
        return;
    }
    // The name is cleaned here too, not only when the field is left.
    const QString typed = edFilename->text();
    edFilenameExit();
    // A name that is only an extension, such as ".mp4", has an empty base name and is refused like
    // a blank one.
    if (QFileInfo(edFilename->text()).completeBaseName().trimmed().isEmpty()) {
        Message(QStringLiteral("The filename is incorrect.\r") + typed + QStringLiteral("\r"));
        return;
    }
    if (!ReplaceAllowed())
        return;
    Tag = 1;
    accept();
}

// Every file the run would write over is named, one question each; a No keeps them all.
bool Trexport::ReplaceAllowed() {
    // The targets come from the current controls through Collected, because nothing has been
    // stored yet at this point.
    for (const QString& target : ExportTargets(Collected(), FProject->ObjectName())) {
        if (!QFileInfo::exists(target))
            continue;
        TRMessageBox box(this);
        if (box.Execute(QDir::toNativeSeparators(target) +
                            QStringLiteral(" already exists.\rDo you want to replace it?"),
                        TRMessageBox::MB_YESNO,
                        TRMessageBox::MB_ICONWARNING) != TRMessageBox::IDYES)
            return false;
    }
    return true;
}

// Lets the user pick folder and name together in a save dialog that opens on the current file.
// Cancelling changes neither of them.
void Trexport::btnFolderClick() {
    const int code = SelectedFormat();
    if (!code)
        return;
    const TRExportFormat& row = ExportFormatTable[code - 1];
    QFileDialog dialog(this, QString(), QDir(FFolder).filePath(edFilename->text()),
                       QtFileFilter(row.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The table's extension includes the dot, while a default suffix is given without it, hence
    // mid(1).
    dialog.setDefaultSuffix(row.Ext.mid(1));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QFileInfo chosen(dialog.selectedFiles().first());
    SetFolder(chosen.absolutePath() + '/');
    edFilename->setText(chosen.fileName());
}

void Trexport::edFilenameExit() {
    edFilename->setText(ReplaceInvalidFileNameChars(edFilename->text()));
}

void Trexport::btnPasteClick() {
    std::int32_t start = -1, end = -1;
    // Without a timeline selection the range stays as it is.
    if (!EditorServices().TimelineSelection(start, end))
        return;
    FRangeGuard = true;
    // The two ends may come in either order: 8000 and 3000 give a range from 3 s to 8 s. The guard
    // keeps the handlers from limiting the first value against the old second one.
    edTimeStart->setTime(TimeOf(std::min(start, end)));
    edTimeEnd->setTime(TimeOf(std::max(start, end)));
    FRangeGuard = false;
}

void Trexport::cbSelectionClick() {
    const bool range = cbSelection->isChecked();
    edTimeStart->setEnabled(range);
    edTimeEnd->setEnabled(range);
    // The values are discarded; only whether a selection exists decides if there is something to
    // paste.
    std::int32_t start = -1, end = -1;
    btnPaste->setEnabled(range && EditorServices().TimelineSelection(start, end));
}

void Trexport::edTimeStartChange() {
    if (FRangeGuard)
        return;
    // A start past the end is pulled back to it: 12 s against an end of 10 s becomes 10 s. The
    // blocker keeps this correction from firing the handler again.
    if (edTimeStart->time() > edTimeEnd->time()) {
        const QSignalBlocker guard(edTimeStart);
        edTimeStart->setTime(edTimeEnd->time());
    }
}

// Keeps an edited end from preceding the start and then from passing the project's end. The
// project's end is applied last and so has the final word.
void Trexport::edTimeEndChange() {
    if (FRangeGuard)
        return;
    const QSignalBlocker guard(edTimeEnd);
    if (edTimeEnd->time() < edTimeStart->time())
        edTimeEnd->setTime(edTimeStart->time());
    if (MsOf(edTimeEnd) > FProjectEnd)
        edTimeEnd->setTime(TimeOf(FProjectEnd));
}

void Trexport::cbModeChange() {
    const int mode = cbMode->currentIndex();
    // The forward speed is unused in mode 1 and the reverse speed in mode 0. The enabled states
    // are set first because the two handlers called below read them.
    edVideoSpeed->setEnabled(mode != 1);
    edReverseSpeed->setEnabled(mode == 1 || mode == 2);
    edVideoSpeedChange();
    edReverseSpeedChange();
}

void Trexport::edVideoSpeedChange() {
    // At 100 % there is no pitch shift to prevent, so the box is of use only at other speeds and
    // with audio on. The value is truncated first, so 100.4 still counts as 100.
    edAudioPitch->setEnabled(std::trunc(edVideoSpeed->Value()) != 100 && edAudio->isEnabled() &&
                             edAudio->isChecked() && edVideoSpeed->isEnabled());
}

void Trexport::edReverseSpeedChange() {
    edAudioPitchReversed->setEnabled(std::trunc(edReverseSpeed->Value()) != 100 &&
                                     edAudio->isEnabled() && edAudio->isChecked() &&
                                     edReverseSpeed->isEnabled());
}

void Trexport::cbFrameRateModeChange() {
    cbFrameRateMode->setToolTip(cbFrameRateMode->currentIndex() == 1
                                    ? QStringLiteral("Variable Frame Rate")
                                    : QStringLiteral("Constant Frame Rate"));
}

// A long folder is shown shortened in its middle; the hint holds it whole.
void Trexport::SetFolder(const QString& folder) {
    FFolder = folder;
    edFilePath->setToolTip(folder);
    edFilePath->setText(
        edFilePath->fontMetrics().elidedText(folder, Qt::ElideMiddle, Scaled(175, this)));
}

// Sets both fields without the aspect lock interfering. With the lock on in a 1920 x 1080 project,
// a size of 1080 x 1080 would otherwise end up 1920 wide, since setting the height would recompute
// the width.
void Trexport::SetSize(int width, int height) {
    FSizeGuard = true;
    edWidth->setValue(width);
    edHeight->setValue(height);
    FSizeGuard = false;
}

// Shows the size behind the selected item and unlocks the fields only for the custom one. It also
// runs on a format change, so it has to give a valid result for any index, including -1, which is
// treated as the project size.
void Trexport::cbSizeChange() {
    const int item = cbSize->currentIndex();
    const bool custom = item == 1;
    if (item <= 0)
        SetSize(projW, projH);
    else if (custom)
        SetSize(tmpoptions.Width, tmpoptions.Height);
    else {
        const TRProjectSizePreset& preset =
            ProjectSizePresets[std::clamp(item - 2, 0, ProjectSizePresetCount - 1)];
        SetSize(preset.Width, preset.Height);
    }
    edWidth->setEnabled(custom);
    edHeight->setEnabled(custom);
    btnAspectRatio->setEnabled(custom);
    btnAspectRatio->setChecked(custom && tmpoptions.AspectRatio);
    // Called directly so that the glyph is right even when the checked state didn't change.
    btnAspectRatioClick();
    // Scaling is offered only for a size other than the project's own. cbScaleChange then reads
    // this state for the background swatch.
    cbScale->setEnabled(item > 0);
    cbScaleChange();
}

void Trexport::edWidthChange() {
    // projW is the divisor below, so the zero test is needed as well as the guard and the lock.
    if (FSizeGuard || !btnAspectRatio->isChecked() || projW == 0)
        return;
    const QSignalBlocker guard(edHeight);
    // In a 1920 x 1080 project a width of 1280 gives 1280 x 1080 / 1920 = 720. The division
    // truncates, and the 64-bit product can't overflow for large sizes. The field's own range
    // still applies to the result.
    edHeight->setValue(int(std::int64_t(edWidth->value()) * projH / projW));
}

void Trexport::edHeightChange() {
    if (FSizeGuard || !btnAspectRatio->isChecked() || projH == 0)
        return;
    // Without the blocker the new width would recompute the height being typed: in a 1920 x 1080
    // project 563 gives a width of 1000, which would turn the height into 562.
    const QSignalBlocker guard(edWidth);
    edWidth->setValue(int(std::int64_t(edHeight->value()) * projW / projH));
}

void Trexport::btnAspectRatioClick() {
    btnAspectRatio->SetGlyphIndex(btnAspectRatio->isChecked() ? GlyphLink : GlyphUnlink);
}

void Trexport::cbScaleChange() {
    // Only item 1, "Scale", or a disabled list turns the background colour off.
    EnableSwatch(btnColor, cbScale->isEnabled() && cbScale->currentIndex() != 1);
}

void Trexport::cbOptimizeGifChange() {
    const int item = cbOptimizeGif->currentIndex();
    // The transparent colour applies to items 2 and 3, "Transparency" and "All".
    EnableSwatch(btnGifColor, cbOptimizeGif->isEnabled() && (item == 2 || item == 3));
}

void Trexport::edAudioClick() {
    const int code = SelectedFormat();
    if (!code)
        return;
    // For these codes the box can't be cleared: the click is undone here, before the controls that
    // depend on it are updated. setChecked doesn't emit clicked, so the handler isn't entered
    // again.
    if (code >= 7)
        edAudio->setChecked(true);
    UpdateAudioControls();
    edVideoSpeedChange();
    edReverseSpeedChange();
}

// Enables the audio settings only while the box is both ticked and usable. The two pitch boxes are
// left out because they also depend on the speeds, so callers that change edAudio run the speed
// handlers too.
void Trexport::UpdateAudioControls() {
    const bool on = edAudio->isChecked() && edAudio->isEnabled();
    for (QWidget* control : std::initializer_list<QWidget*>{
             laudiobitrate, cbAudioBitrate, cbAudioBitrateMP3, cbAudioBitrateWAV, edNormalizeL,
             edAudioLoudness, edAudioVolume})
        control->setEnabled(on);
}

void Trexport::edNormalizeLClick() {
    edAudioLoudness->setVisible(edNormalizeL->isChecked());
    edAudioVolume->setVisible(!edNormalizeL->isChecked());
}

void Trexport::edHtml5Click() {
    // The enabled state counts as well, since cbformatChange disables the box for formats outside
    // codes 1 to 4 but leaves its tick, which then returns with a suitable format.
    const bool on = edHtml5->isEnabled() && edHtml5->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{edcontrols, gbHtml->findChild<QLabel*>("latstart"),
                                         cbatstart, gbHtml->findChild<QLabel*>("latend"), cbatend})
        control->setEnabled(on);
    cbatendChange();
}

void Trexport::cbatendChange() {
    // Item 3 is "Go to URL", the only end action that uses the address.
    edurl->setEnabled(edHtml5->isEnabled() && edHtml5->isChecked() && cbatend->currentIndex() == 3);
}
