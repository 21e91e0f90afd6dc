#include "properties/ui/UFramePropAudioTTS.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/ui/URGPPanelEx.h"
#include "core/ui/URStyle.h"
#include "objects/URPropAudioTTS.h"
#include "objects/kinds/URAudio.h"
#include "properties/ui/URSpeechFlow.h"

#include <QLabel>
#include <QPushButton>

TFramePropAudioTTS::TFramePropAudioTTS(QWidget* parent)
    : TFramePropBase(undoAudioTTS, parent), FLabel(new QLabel("Text", Container())),
      FEdit(new QPushButton("Edit", Container())) {
    setObjectName("TFramePropAudioTTS");
    resize(Scaled(451, this), Scaled(40, this));
    Panel()->setObjectName("panelAudioTTS");
    FLabel->setObjectName("lbtext");
    FEdit->setObjectName("btnEdit");
    connect(FEdit, &QPushButton::clicked, this, &TFramePropAudioTTS::EditSpeechClick);
}

void TFramePropAudioTTS::Init() {
    SetContainerHeight(Scaled(31, this));
    UsePlainPanel();
    TFramePropBase::Init();
    LayoutControls();
}

TRPropAudioTTS& TFramePropAudioTTS::Group() const {
    return static_cast<TRPropAudioTTS&>(*FProperty);
}

void TFramePropAudioTTS::EditSpeechClick() {
    TRProject* project = ActiveProject();
    auto* clip = dynamic_cast<TRAudio*>(FObject);
    if (Loading() || !project || !FProperty || !clip)
        return;
    TRPropAudioTTS& group = Group();
    // The editor starts from the clip's current speech; the text may change too.
    const auto change = EditSpeech(*project, *clip, true, false, group.FText, group.FTTSRecord);
    // The text and voice change only with the sound they speak; a speech the clip could not
    // take (it has told the user why) changes nothing.
    if (!change || !clip->UpdateMedia(change->WorkFile))
        return;
    group.FText = change->Text;
    group.FTTSRecord = change->Settings;
    project->SetModified(true);
    EditorServices().RepaintTimeline();
    EditorServices().UpdateNameProperties();
    // Recorded so that undoing an earlier change never drops the new speech for good.
    RecordChange(*project);
}

void TFramePropAudioTTS::resizeEvent(QResizeEvent* event) {
    TFramePropBase::resizeEvent(event);
    LayoutControls();
}

void TFramePropAudioTTS::LayoutControls() {
    const int row = Scaled(25, this), top = Scaled(3, this);
    Container()->resize(width(), Container()->height());
    FLabel->setGeometry(Scaled(30, this), top, Scaled(100, this), row);
    const int buttonWidth = Scaled(100, this);
    FEdit->setGeometry(width() - Scaled(20, this) - buttonWidth, top, buttonWidth, row);
    PanelResize();
}
