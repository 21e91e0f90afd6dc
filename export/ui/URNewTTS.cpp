/*
 * Runs the modal dialog that turns a text into one WAV file, plays it and exports it. ExecuteNew
 * and ExecuteEdit both pass through Prepare and Run; Run fills the controls from the choices,
 * blocks in exec() and reads the choices back after a confirmation. Whether the file at `filename`
 * exists is the state that ties the parts together: it enables Play, Create and Export, decides
 * whether a conversion succeeded and is tested again before a confirmation counts. Both engines
 * convert while btnConvertClick waits, with FConverting barring a second start. The adapter at the
 * end offers the dialog to the rest of the program as its speech editor.
 */
#include "export/ui/URNewTTS.h"

#include "core/URSettings.h"
#include "core/ui/URFileDialog.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "export/URCloudGoogleTTS.h"
#include "export/URSpeechFiles.h"
#include "export/URTTSTables.h"
#include "export/UTTSSapi.h"
#include "export/ui/URCloudFormKit.h"
#include "export/ui/URExportSummary.h"
#include "export/ui/URGoogleTTSForm.h"
#include "media/UAudioPlayer.h"
#include "objects/URSpeechEditor.h"
#include "platform/system/SaveFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The values serve both as the item positions in cbSpeechApi and as the stored API choice, so
// their order must match the items added in BuildControls.
enum TREngine { EngineSystem, EngineCloud };

QLabel* NamedLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QComboBox* Combo(const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumWidth(Scaled(260, parent));
    return combo;
}

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumWidth(Scaled(88, parent));
    return button;
}

// The room between a caption and its box, on the engine's row and on the pages alike.
int CaptionSpacing(const QWidget* widget) {
    return Scaled(10, widget);
}

// A page of labelled combo boxes above value editors.
QGridLayout* PageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, Scaled(4, page), 0, 0);
    grid->setHorizontalSpacing(CaptionSpacing(page));
    // The second column takes the spare width, so the boxes grow with the dialog while the
    // captions keep their size.
    grid->setColumnStretch(1, 1);
    return grid;
}

// The captions before the boxes take the widest one's width, so that the engine's box and every
// page's boxes start at one x whatever the captions' lengths.
void AlignCaptions(const QWidget* dialog, std::initializer_list<const char*> names) {
    QList<QLabel*> captions;
    int widest = 0;
    for (const char* name : names) {
        // The labels are found by object name at any depth, and the result is used at once. Each
        // name must therefore belong to a label already placed in the dialog.
        auto* caption = dialog->findChild<QLabel*>(QLatin1String(name));
        captions << caption;
        widest = std::max(widest, caption->sizeHint().width());
    }
    for (QLabel* caption : captions)
        caption->setMinimumWidth(widest);
}

// The item whose caption is `text`, else item 0.
int ItemOr0(const QComboBox* combo, const QString& text) {
    return std::max(0, combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// A number as the service takes it: the shortest decimal text with a "." (0.25, 1, -6).
QString ServiceNumber(double value) {
    // QString::number ignores the user's locale, so no decimal comma can reach the service.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TnewTTS::TnewTTS(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tavrin: Text-To-Speech"));
    setObjectName(QStringLiteral("newTTS"));
    BuildControls();
    QStringList voices;
    GetSAPIVoices(voices);
    cbSAPIVoices->addItems(voices);
    // With no voices installed the index is -1, which ConvertSAPI and TakeChoices both test for.
    cbSAPIVoices->setCurrentIndex(voices.isEmpty() ? -1 : 0);
    // Items are added in table order, so an item's index is also its row for GoogleLanguageAt. The
    // change signal is already connected: the first item added becomes current and thereby fills
    // the voice list.
    for (int row = 0; row < GoogleLanguageCount; ++row)
        cbGoogleLanguages->addItem(QString::fromUtf8(GoogleLanguageAt(row).DisplayName));
    cbGoogleLanguages->setCurrentIndex(GoogleLanguageFallback);
    lconvert->hide();
    progress->hide();
    SetConverted(false);
    resize(Scaled(620, this), Scaled(440, this));
}

// The body runs while the child widgets still exist, which StopPlayer needs to hide the progress
// bar.
TnewTTS::~TnewTTS() {
    StopPlayer();
}

void TnewTTS::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Scaled(12, this), Scaled(12, this), Scaled(12, this),
                               Scaled(12, this));
    edText = new QPlainTextEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    layout->addWidget(edText, 1);
    auto* engineRow = new QHBoxLayout;
    engineRow->setSpacing(CaptionSpacing(this));
    engineRow->addWidget(
        NamedLabel(QStringLiteral("lconverter"), QStringLiteral("Converter"), this));
    cbSpeechApi = Combo(QStringLiteral("cbSpeechApi"), this);
    // The system's voices are espeak-ng's; the stored index 0 still means them.
    cbSpeechApi->addItems(
        {QStringLiteral("eSpeak NG"), QStringLiteral("Google Cloud Text-to-Speech")});
    engineRow->addWidget(cbSpeechApi, 1);
    layout->addLayout(engineRow);
    pageViewer = new QStackedWidget(this);
    pageViewer->setObjectName(QStringLiteral("pageViewer"));
    pageSAPI = BuildSapiPage();
    pageGoogle = BuildGooglePage();
    pageViewer->addWidget(pageSAPI);
    pageViewer->addWidget(pageGoogle);
    layout->addWidget(pageViewer);
    layout->addWidget(BuildButtons());
    // Comes after both pages have joined the stack, as their captions are looked up through the
    // dialog.
    AlignCaptions(this, {"lconverter", "lsapivoice", "llanguage", "lvoice"});
    // The engine items were added before this connection, so filling them did not call the
    // handler; ShowChoices calls it itself. The language box is filled later by the constructor
    // and does trigger its handler.
    connect(cbSpeechApi, &QComboBox::currentIndexChanged, this, &TnewTTS::cbSpeechApiChange);
    connect(cbGoogleLanguages, &QComboBox::currentIndexChanged, this,
            &TnewTTS::cbGoogleLanguagesChange);
}

QWidget* TnewTTS::BuildSapiPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageSAPI"));
    QGridLayout* grid = PageGrid(page);
    lsapivoice = NamedLabel(QStringLiteral("lsapivoice"), QStringLiteral("Voice"), page);
    cbSAPIVoices = Combo(QStringLiteral("cbSAPIVoices"), page);
    edRate = ValueEditor(QStringLiteral("edRate"), QStringLiteral("Rate"), QStringLiteral(" "), -10,
                         10, 0, 1, {-10, -5, 0, 5, 10}, page);
    edVolume = ValueEditor(QStringLiteral("edVolume"), QStringLiteral("Volume"),
                           QStringLiteral("%"), 0, 100, 100, 3, {0, 50, 70, 90, 100}, page);
    grid->addWidget(lsapivoice, 0, 0);
    grid->addWidget(cbSAPIVoices, 0, 1);
    grid->addWidget(edRate, 1, 0, 1, 2);
    grid->addWidget(edVolume, 2, 0, 1, 2);
    // The empty fourth row takes the spare height. The stack is as tall as its tallest page, and
    // without this the three rows here would spread out.
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TnewTTS::BuildGooglePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageGoogle"));
    QGridLayout* grid = PageGrid(page);
    cbGoogleLanguages = Combo(QStringLiteral("cbGoogleLanguages"), page);
    cbGoogleVoices = Combo(QStringLiteral("cbGoogleVoices"), page);
    // The rate is edited in percent and divided by 100 when sent, so 25 to 400 becomes 0.25 to 4.
    // The gain below is sent in dB as shown.
    edGoogleRate =
        ValueEditor(QStringLiteral("edGoogleRate"), QStringLiteral("Rate"), QStringLiteral("%"), 25,
                    400, 100, 10, {25, 50, 75, 100, 150, 200, 200, 400}, page);
    edGoogleVolume = ValueEditor(QStringLiteral("edGoogleVolume"), QStringLiteral("Volume Gain"),
                                 QStringLiteral("dB"), -10, 10, 0, 1, {-10, -6, 0, 6, 10}, page);
    grid->addWidget(NamedLabel(QStringLiteral("llanguage"), QStringLiteral("Language"), page), 0,
                    0);
    grid->addWidget(cbGoogleLanguages, 0, 1);
    grid->addWidget(NamedLabel(QStringLiteral("lvoice"), QStringLiteral("Voice"), page), 1, 0);
    grid->addWidget(cbGoogleVoices, 1, 1);
    grid->addWidget(edGoogleRate, 2, 0, 1, 2);
    grid->addWidget(edGoogleVolume, 3, 0, 1, 2);
    return page;
}

QWidget* TnewTTS::BuildButtons() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, Scaled(8, this), 0, 0);
    btnConvert = new QToolButton(bar);
    btnConvert->setObjectName(QStringLiteral("btnConvert"));
    btnConvert->setText(QStringLiteral("Convert"));
    btnConvert->setMinimumWidth(Scaled(100, this));
    // The menu belongs to the dialog and is attached to Convert by cbSpeechApiChange, while the
    // cloud engine is chosen.
    pmGoogle = new QMenu(this);
    QAction* reset = pmGoogle->addAction(QStringLiteral("Reset the Google API key"));
    reset->setObjectName(QStringLiteral("ResettheAPIkey1"));
    connect(reset, &QAction::triggered, this, [] { ResetGoogleSpeechKey(); });
    btnPlay = Button(QStringLiteral("Play"), QStringLiteral("btnPlay"), bar);
    progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    progress->setMaximumWidth(Scaled(120, this));
    lconvert = NamedLabel(QStringLiteral("lconvert"), QStringLiteral("Converting..."), bar);
    activityBar = new QProgressBar(bar);
    activityBar->setObjectName(QStringLiteral("activityBar"));
    activityBar->setTextVisible(false);
    activityBar->setRange(0, 1);
    activityBar->setMaximumWidth(Scaled(100, this));
    activityBar->hide();
    btnExport = Button(QStringLiteral("Export"), QStringLiteral("btnExport"), bar);
    btnCreate = Button(QStringLiteral("Create"), QStringLiteral("btnCreate"), bar);
    btnCreate->setDefault(true);
    btnCancel = Button(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), bar);
    // The casts give the list one element type, which the loop needs to deduce it from pointers to
    // different classes.
    for (QWidget* w : {static_cast<QWidget*>(btnConvert), static_cast<QWidget*>(btnPlay),
                       static_cast<QWidget*>(progress), static_cast<QWidget*>(lconvert),
                       static_cast<QWidget*>(activityBar)})
        row->addWidget(w);
    // What shows only while converting or playing keeps its room when hidden, so the dialog
    // never grows and its buttons never move under the pointer.
    for (QWidget* w : {static_cast<QWidget*>(progress), static_cast<QWidget*>(lconvert),
                       static_cast<QWidget*>(activityBar)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    row->addStretch();
    for (QWidget* w : {btnExport, btnCreate, btnCancel})
        row->addWidget(w);
    connect(btnConvert, &QToolButton::clicked, this, &TnewTTS::btnConvertClick);
    connect(btnPlay, &QPushButton::clicked, this, &TnewTTS::btnPlayClick);
    connect(btnExport, &QPushButton::clicked, this, &TnewTTS::btnExportClick);
    connect(btnCreate, &QPushButton::clicked, this, [this] {
        // Closing a QDialog ends exec() as a rejection, so its result cannot tell Create from
        // Cancel. Tag carries the confirmation and must be set first.
        Tag = 1;
        close();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    return bar;
}

// Puts back what an earlier run may have changed, so one dialog can serve several runs.
// ExecuteEdit sets its own read-only state afterwards.
bool TnewTTS::Prepare(const QString& fileName) {
    filename = fileName.trimmed();
    if (filename.isEmpty())
        return false;
    Tag = 0;
    edText->setReadOnly(false);
    btnConvert->setEnabled(true);
    return true;
}

bool TnewTTS::ExecuteNew(const QString& fileName) {
    if (!Prepare(fileName))
        return false;
    // A file left from before would otherwise count as this speech and allow a confirmation
    // without any conversion.
    QFile::remove(filename);
    edText->setPlainText(QStringLiteral("Sample text"));
    SetConverted(false);
    // Run works on a copy, and the settings record is written after a confirmation, so Cancel
    // leaves the last-used choices alone.
    TRSpeechSettings choices = SpeechSettingsFromRecord(SettingsRecord.TTSSettings);
    btnCreate->setText(QStringLiteral("Create"));
    if (!Run(choices))
        return false;
    SpeechSettingsToRecord(choices, SettingsRecord.TTSSettings);
    return true;
}

// `text` and `choices` keep their values unless the method returns true. The sound has no such
// protection: Convert works on the file itself, so a cancelled dialog can still leave it replaced
// or gone.
bool TnewTTS::ExecuteEdit(const QString& fileName, bool readOnly, QString& text,
                          TRSpeechSettings& choices) {
    if (!Prepare(fileName))
        return false;
    // An existing file makes Play, Export and Modify available at once, without a new conversion.
    SetConverted(QFileInfo(filename).isFile());
    edText->setPlainText(text);
    edText->setReadOnly(readOnly);
    btnCreate->setText(QStringLiteral("Modify"));
    if (!Run(choices))
        return false;
    text = edText->toPlainText().trimmed();
    return true;
}

// Shows `choices`, runs the dialog and, when confirmed with a speech file, takes the choices of
// the engine in use back into them.
bool TnewTTS::Run(TRSpeechSettings& choices) {
    ShowChoices(choices);
    CenterOnMainForm(this);
    exec();
    // The dialog can be closed during playback, which would otherwise go on without it.
    StopPlayer();
    // Both conditions are needed: the user confirmed, and the file is still there at this moment.
    if (Tag != 1 || !QFileInfo(filename).isFile())
        return false;
    TakeChoices(choices);
    return true;
}

void TnewTTS::ShowChoices(const TRSpeechSettings& choices) {
    // A stored value outside the two engines falls back to the system's voices.
    const bool validEngine = choices.API == EngineSystem || choices.API == EngineCloud;
    cbSpeechApi->setCurrentIndex(validEngine ? choices.API : EngineSystem);
    // Called directly because setting an index that is already current emits no signal, and the
    // page and the menu must be right in that case too.
    cbSpeechApiChange();
    const bool voices = cbSAPIVoices->count() > 0;
    for (QWidget* w : {static_cast<QWidget*>(lsapivoice), static_cast<QWidget*>(cbSAPIVoices),
                       static_cast<QWidget*>(edRate), static_cast<QWidget*>(edVolume)})
        w->setEnabled(voices);
    // Without voices the controls of this page stay disabled and their stored choices are not
    // shown.
    if (voices) {
        // A voice not chosen before (or no longer installed) starts as the user's language.
        const int chosen =
            cbSAPIVoices->findText(choices.SAPI_Voice, Qt::MatchExactly | Qt::MatchCaseSensitive);
        cbSAPIVoices->setCurrentIndex(chosen >= 0 ? chosen : std::max(0, GetLocaleSAPIVoice()));
        edRate->SetValue(choices.SAPI_Rate);
        edVolume->SetValue(choices.SAPI_Volume);
    }
    cbGoogleLanguages->setCurrentIndex(FindGoogleLanguage(choices.Google_Language));
    // Rebuilds the voice list even when the language did not change. It must come before the voice
    // is chosen, since it empties the list; a voice the language does not have becomes its first
    // one.
    cbGoogleLanguagesChange();
    cbGoogleVoices->setCurrentIndex(ItemOr0(cbGoogleVoices, choices.Google_VoiceDesc));
    edGoogleRate->SetValue(choices.Google_Rate);
    edGoogleVolume->SetValue(choices.Google_Volume);
}

// Changes the fields of the engine in use and leaves the other engine's as they were, so switching
// back later finds them again. A box with nothing selected also keeps its stored name. Names are
// cut to 255 characters.
void TnewTTS::TakeChoices(TRSpeechSettings& choices) const {
    choices.API = cbSpeechApi->currentIndex();
    if (choices.API == EngineSystem) {
        if (cbSAPIVoices->currentIndex() >= 0)
            choices.SAPI_Voice = cbSAPIVoices->currentText().left(255);
        choices.SAPI_Rate = std::int32_t(edRate->Value());
        choices.SAPI_Volume = std::int32_t(edVolume->Value());
        return;
    }
    if (cbGoogleLanguages->currentIndex() >= 0)
        choices.Google_Language = cbGoogleLanguages->currentText().left(255);
    if (cbGoogleVoices->currentIndex() >= 0)
        choices.Google_VoiceDesc = cbGoogleVoices->currentText().left(255);
    choices.Google_Rate = std::int32_t(edGoogleRate->Value());
    choices.Google_Volume = std::int32_t(edGoogleVolume->Value());
}

void TnewTTS::cbSpeechApiChange() {
    const bool cloud = cbSpeechApi->currentIndex() == EngineCloud;
    pageViewer->setCurrentWidget(cloud ? pageGoogle : pageSAPI);
    // On the cloud page Convert is a split button whose arrow offers the key's reset.
    btnConvert->setMenu(cloud ? pmGoogle : nullptr);
    btnConvert->setPopupMode(cloud ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void TnewTTS::cbGoogleLanguagesChange() {
    const TRGoogleLanguage& language = GoogleLanguageAt(cbGoogleLanguages->currentIndex());
    cbGoogleVoices->clear();
    // The list holds one language's voices, so positions in it differ from rows in the voice
    // table. Each item carries its row as data: if the rows were 7 and 8, items 0 and 1 would hold
    // 7 and 8, and ConvertGoogle reads them back.
    for (int row : GoogleVoiceRows(QString::fromLatin1(language.Code)))
        cbGoogleVoices->addItem(GoogleVoiceAt(row).Label, row);
    cbGoogleVoices->setCurrentIndex(0);
}

// The three buttons share one condition, that a speech file exists.
void TnewTTS::SetConverted(bool converted) {
    for (QPushButton* b : {btnPlay, btnCreate, btnExport})
        b->setEnabled(converted);
}

// Replaces the speech file with a conversion of the current text. Blank text is refused before the
// old file is touched.
void TnewTTS::btnConvertClick() {
    // The cloud conversion runs its own event loop, in which this button can be clicked again; the
    // flag turns such a click away.
    if (FConverting || edText->toPlainText().trimmed().isEmpty())
        return;
    // Playback must end first, because the file it plays is deleted next.
    StopPlayer();
    QFile::remove(filename);
    SetConverted(false);
    FConverting = true;
    activityBar->setRange(0, 0);
    activityBar->show();
    lconvert->show();
    // Lets the busy bar and caption be painted before a conversion that may block. User input is
    // held back, so no click is handled halfway through the preparation.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (cbSpeechApi->currentIndex() == EngineCloud)
        ConvertGoogle();
    else
        ConvertSAPI();
    activityBar->setRange(0, 1);
    activityBar->hide();
    lconvert->hide();
    FConverting = false;
    // Success is judged by the file alone, whichever engine ran. After a failure the file is
    // absent and the buttons stay disabled.
    SetConverted(QFileInfo(filename).isFile());
}

void TnewTTS::ConvertSAPI() {
    // ShowChoices disables the box when there are no voices. The old file is already gone by now,
    // so returning here ends as a conversion without a result.
    if (!cbSAPIVoices->isEnabled() || cbSAPIVoices->currentIndex() < 0)
        return;
    const TRSapiSpeech speech{edText->toPlainText(), cbSAPIVoices->currentText(),
                              int(edRate->Value()), int(edVolume->Value())};
    QString error;
    // The leading :: picks the free function; inside the class the plain name would mean this
    // method.
    if (!::ConvertSAPI(filename, speech, error))
        TRMessageBox(this).Execute(QStringLiteral("The speech could not be made.\r") + error,
                                   TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}

void TnewTTS::ConvertGoogle() {
    const TRGoogleLanguage& language = GoogleLanguageAt(cbGoogleLanguages->currentIndex());
    // With no current voice, item 0 is used. If the list is empty, its data is invalid and toInt()
    // gives 0, the first row of the voice table.
    const int voiceItem = std::max(0, cbGoogleVoices->currentIndex());
    const TRGoogleVoice voice = GoogleVoiceAt(cbGoogleVoices->itemData(voiceItem).toInt());
    TGoogleTTSForm form(this);
    // A rate of 150 is sent as "1.5" and a gain of -6 as "-6". The returned flag is not used,
    // because the file test below and the one in btnConvertClick decide.
    form.ExecuteGoogleTTS(
        filename, edText->toPlainText().trimmed(), QString::fromLatin1(language.Code), voice.Name,
        ServiceNumber(edGoogleRate->Value() / 100), ServiceNumber(edGoogleVolume->Value()));
    if (QFileInfo(filename).isFile())
        FixWavByteRate(filename);
}

// Each click starts from the beginning with a new player, after the previous one has been stopped
// and dropped.
void TnewTTS::btnPlayClick() {
    if (!QFileInfo(filename).isFile())
        return;
    StopPlayer();
    audioplayer = std::make_unique<TAudioPlayer>();
    if (!audioplayer->SetFile(filename)) {
        // A player that could not open the file is not kept, so a player that is held has a file
        // set.
        audioplayer.reset();
        return;
    }
    // Set before Play so that the first positions are not missed. The callback holds `this`, which
    // is sound because the destructor drops the player first.
    audioplayer->OnPosition = [this](TAudioPlayer*, int64_t position) {
        ReceivePosition(position);
    };
    progress->setValue(0);
    progress->show();
    audioplayer->Play(1000, true);
}

void TnewTTS::ReceivePosition(long long position) {
    // A zero duration would make the division below fail.
    if (!audioplayer || audioplayer->Duration() == 0)
        return;
    // Multiplying first keeps the integer percentage exact: 1500 of 6000 gives 150000 / 6000 = 25,
    // while dividing first would give 0. The cap covers a position past the end.
    progress->setValue(int(std::min<long long>(100, position * 100 / audioplayer->Duration())));
    if (progress->value() >= 100)
        StopPlayer();
}

// May be called with no player; it then just hides the bar. Callers use it before the file is
// deleted or played anew and when the dialog ends.
void TnewTTS::StopPlayer() {
    if (audioplayer)
        audioplayer->Stop();
    audioplayer.reset();
    progress->hide();
}

// Caption and pattern alternate, separated by bars. MP3 comes last so that its absence does not
// shift the numbers of the other two, as the chosen number is kept in the settings.
QString TnewTTS::ExportFilter() {
    QString filter = QStringLiteral("Wave File (*.wav)|*.wav|MPEG-4 File (*.m4a)|*.m4a");
    if (SpeechMP3Available())
        filter += QStringLiteral("|MP3 File (*.mp3)|*.mp3");
    return filter;
}

void TnewTTS::btnExportClick() {
    if (!QFileInfo(filename).isFile())
        return;
    const QStringList parts = ExportFilter().split(QLatin1Char('|'));
    QStringList filters;
    // Takes the captions at 0, 2 and 4 and skips the patterns, since Qt reads the pattern from the
    // brackets in the caption.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QFileDialog dialog(this, QString(), GetVideosFolder(SettingsRecord));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    // The stored number counts from 1, the list from 0. A stored 3 where MP3 is not offered makes
    // value() return an empty string instead of reading past the end.
    dialog.selectNameFilter(filters.value(SettingsRecord.TTSExportFilter - 1));
    dialog.selectFile(QStringLiteral("tts"));
    FitFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Adding 1 turns the list position back into the stored numbering: the first filter, at 0, is
    // kept as 1.
    ExportTo(dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1);
}

void TnewTTS::ExportTo(const QString& target, int filterIndex) {
    // Remembered before the export is tried, so the choice of filter survives a failure.
    SettingsRecord.TTSExportFilter = filterIndex;
    // The format follows the name's extension and not the chosen filter; lower case makes ".WAV"
    // and ".wav" equal.
    const QString extension = QFileInfo(target).suffix().toLower();
    QString why;
    bool exported = false;
    if (extension == QLatin1String("wav"))
        exported = platform::system::replaceWithCopy(filename, target, &why);
    else if (extension == QLatin1String("m4a") || extension == QLatin1String("mp3"))
        exported = ExportSpeechEncoded(filename, target, &why);
    else
        return;
    if (!exported) {
        TRMessageBox(this).Execute(QStringLiteral("Cannot export %1: %2").arg(target, why),
                                   TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
        return;
    }
    // The summary is optional: with none set, a successful export ends quietly.
    if (ExportSummary)
        ExportSummary->Execute(target);
}

namespace {

// Adapts the dialog to the editor interface. Every call builds a fresh dialog over the active
// window, so no state passes from one speech to the next.
class TRSpeechEditorDialog : public TRSpeechEditor {
public:
    bool ExecuteEdit(const QString& workFile, bool readOnly, QString& text,
                     TRSpeechSettings& settings) override {
        TnewTTS form(QApplication::activeWindow());
        return form.ExecuteEdit(workFile, readOnly, text, settings);
    }
    bool ExecuteNew(const QString& workFile, QString& text) override {
        TnewTTS form(QApplication::activeWindow());
        if (!form.ExecuteNew(workFile))
            return false;
        // Read from the control while the form still exists, because TnewTTS::ExecuteNew does not
        // hand the text back. On Cancel the caller's text is left untouched.
        text = form.edText->toPlainText();
        return true;
    }
};

} // namespace

void InstallSpeechEditorDialog() {
    // The installer receives a bare pointer, so the object must outlive this call. Being static it
    // lasts until the program ends, and a repeated call installs the same one.
    static TRSpeechEditorDialog editor;
    InstallSpeechEditor(&editor);
}
