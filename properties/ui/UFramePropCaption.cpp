/*
 * Edits a caption's text, style and speech, and keeps track of whether the stored speech still
 * fits the text. LoadControls fills the widgets from the group and SaveControls writes them back,
 * while edits are reported through PropertyChanged. Typing clears FTTSAudioOk, which turns on the
 * button's warning; GenerateAudio sets it again once the caption has taken a new sound. Group
 * casts FProperty without a check, so the slots that can run without a group test the pointer
 * first.
 */
#include "properties/ui/UFramePropCaption.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropCaption.h"
#include "objects/kinds/URCaption.h"
#include "properties/ui/UFramePropText.h"
#include "properties/ui/URSpeechFlow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TFramePropCaption::TFramePropCaption(QWidget* parent)
    : TFramePropBase(undoCaption, parent), FCaption(new QPlainTextEdit(Container())),
      FBold(GlyphToggle(0xe238, "btnBold", "Bold", Container())),
      FItalic(GlyphToggle(0xe23f, "btnItalic", "Italic", Container())),
      FSpeech(new QCheckBox("Text-To-Speech", Container())),
      FGenerate(new QPushButton("Generate Audio", Container())) {
    setObjectName("TFramePropCaption");
    resize(Scaled(451, this), Scaled(200, this));
    Panel()->setObjectName("panelCaption");
    Panel()->SetCaption("Caption");
    Panel()->SetUseCheckBox(false);
    FCaption->setObjectName("edCaption");
    FSpeech->setObjectName("edTextToSpeech");
    FGenerate->setObjectName("btnTTS");
    // textChanged also fires when LoadControls sets the text, so TextEdited has to test Loading.
    // The buttons and the speech box use clicked, which setChecked does not emit.
    connect(FCaption, &QPlainTextEdit::textChanged, this, &TFramePropCaption::TextEdited);
    connect(FBold, &QToolButton::clicked, this, &TFramePropCaption::PropertyChanged);
    connect(FItalic, &QToolButton::clicked, this, &TFramePropCaption::PropertyChanged);
    connect(FSpeech, &QCheckBox::clicked, this, &TFramePropCaption::SpeechClicked);
    connect(FGenerate, &QPushButton::clicked, this, &TFramePropCaption::GenerateAudio);
}

void TFramePropCaption::Init() {
    SetContainerHeight(Scaled(150, this));
    TFramePropBase::Init();
    // Places the controls once here, so they have their positions without waiting for a resize
    // event.
    LayoutControls();
}

TRPropCaption& TFramePropCaption::Group() const {
    return static_cast<TRPropCaption&>(*FProperty);
}

void TFramePropCaption::LoadControls() {
    FCaption->setPlainText(
        QString(Group().FCaption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FBold->setChecked(Group().FBold);
    FItalic->setChecked(Group().FItalic);
    FSpeech->setChecked(Group().FTTS);
    FGenerate->setEnabled(FSpeech->isChecked());
    SetGenerateButtonColor();
}

// Reverses the line-end change made on loading: a stored "a" CR LF "b" is edited as "a" LF "b" and
// written back with CR LF. A lone LF in the stored text comes back as CR LF too.
void TFramePropCaption::SaveControls() {
    // The memo shows CR LF line ends as plain line breaks.
    Group().FCaption = FCaption->toPlainText().replace('\n', QStringLiteral("\r\n"));
    Group().FBold = FBold->isChecked();
    Group().FItalic = FItalic->isChecked();
    Group().FTTS = FSpeech->isChecked();
    EditorServices().RepaintTimeline();
}

void TFramePropCaption::TextEdited() {
    // Text set by LoadControls must not count as an edit, or merely showing a caption would mark
    // its speech as out of date.
    if (Loading() || !FProperty || !FObject || !ActiveProject())
        return;
    // Cleared before PropertyChanged, so the change is reported with the flag already down.
    Group().FTTSAudioOk = false;
    SetGenerateButtonColor();
    PropertyChanged();
}

void TFramePropCaption::SpeechClicked() {
    FGenerate->setEnabled(FSpeech->isChecked());
    PropertyChanged();
}

void TFramePropCaption::SetGenerateButtonColor() {
    // Without a group nothing is stale, and the test also keeps Group from dereferencing null.
    const bool stale = FProperty && !Group().FTTSAudioOk;
    // A property that was never set reads as false, so a fresh button with good speech returns
    // here. The early return also spares a repolish on each keystroke after the first.
    if (FGenerate->property("warning").toBool() == stale)
        return;
    FGenerate->setProperty("warning", stale);
    // Qt does not restyle a widget when a dynamic property changes, so rules that depend on
    // "warning" need this unpolish and polish.
    FGenerate->style()->unpolish(FGenerate);
    FGenerate->style()->polish(FGenerate);
}

void TFramePropCaption::GenerateAudio() {
    TRProject* project = ActiveProject();
    // The cast gives null for an object of another kind, and the check below then ends the call.
    auto* caption = dynamic_cast<TRCaption*>(FObject);
    if (Loading() || !project || !FProperty || !caption)
        return;
    TRPropCaption& group = Group();
    const auto change =
        EditSpeech(*project, *caption, group.FTTSAudioOk, true, group.FCaption, group.FTTSRecord);
    // A speech the caption could not take (it has told the user why) leaves the group as it
    // was: marked good only with the sound it was made for.
    if (!change || !caption->UpdateMedia(change->WorkFile))
        return;
    // The text that came back with the speech is stored beside its settings, so text and sound
    // belong together when the flag is set.
    group.FCaption = change->Text;
    group.FTTSRecord = change->Settings;
    group.FTTSAudioOk = true;
    SetGenerateButtonColor();
    project->SetModified(true);
    EditorServices().RepaintTimeline();
    EditorServices().UpdateNameProperties();
    // Recorded so that undoing an earlier change never drops the new speech for good.
    RecordChange(*project);
}

void TFramePropCaption::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropCaption::LayoutControls() {
    const int left = Scaled(20, this), row = Scaled(25, this), gap = Scaled(5, this);
    // The margin is taken off both sides: at a width of 451 and a scale of one, 451 - 2 * 20
    // leaves 411.
    const int inner = width() - 2 * left;
    Container()->resize(width(), Container()->height());
    FCaption->setGeometry(left, gap, inner, Scaled(80, this));
    // QRect::bottom is top + height - 1. At a scale of one the text ends at 84, the style row
    // starts at 89 and the speech row at 119. That row ends at 144, within the container height of
    // 150 set in Init.
    const int styleTop = FCaption->geometry().bottom() + gap;
    FBold->move(left, styleTop);
    FItalic->move(FBold->geometry().right() + gap, styleTop);
    const int speechTop = styleTop + row + gap;
    FSpeech->setGeometry(left, speechTop, inner / 2, row);
    const int buttonWidth = Scaled(130, this);
    // Lines the button's right edge up with that of the text box.
    FGenerate->setGeometry(left + inner - buttonWidth, speechTop, buttonWidth, row);
    PanelResize();
}
