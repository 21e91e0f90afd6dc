// The insert and import commands: new objects at the playhead (each one undo step, selected
// once added), pictures, videos and sounds from files, and speech from the speech editor. The
// voice-over lives with the play control (UEditorVoiceOver.cpp).
//
// A command that fails inside the project or an object ends quietly: an object that cannot load
// its file has already told the user, and nothing half-made stays in the project.

#include "core/URProject.h"
#include "core/URSettings.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URScene.h"
#include "graphics/URSVGUtils.h"
#include "objects/URSpeechEditor.h"
#include "objects/kinds/URAudioTTS.h"
#include "objects/kinds/URImage.h"
#include "objects/kinds/URMediaHooks.h"

#include <QAction>
#include <QFileInfo>
#include <QToolButton>
#include <exception>

namespace {

// The file the speech editor writes a new speech into, in the project's folder.
const QString SpeechWorkFile = QStringLiteral("tts.wav");

} // namespace

void TEditor::ConnectInsertCommands() {
    const struct {
        const char* Name;
        TRObjectType Type;
    } objects[] = {{"actAddShape", otShape},
                   {"actAddText", otText},
                   {"actAddSketch", otSketch},
                   {"actaddKeystroke", otKeystroke},
                   {"actaddBlur", otBlur},
                   {"actAddZoomArea", otZoomArea},
                   {"actaddTransition", otTransition},
                   {"actAddVideoAction", otVideoAction}};
    for (const auto& command : objects)
        connect(Action(command.Name), &QAction::triggered, this,
                [this, type = command.Type] { InsertObjectCommand(type); });
    connect(Action("actAddClosedCaption"), &QAction::triggered, this,
            &TEditor::InsertCaptionCommand);
    connect(Action("actAddImage"), &QAction::triggered, this, &TEditor::ImportImageCommand);
    connect(Action("actAddVideo"), &QAction::triggered, this,
            [this] { ImportMediaCommand(otVideo); });
    connect(Action("actAddAudio"), &QAction::triggered, this,
            [this] { ImportMediaCommand(otAudio); });
    connect(Action("actAddTTS"), &QAction::triggered, this, &TEditor::TextToSpeechCommand);
}

void TEditor::RepaintAfterInsert() {
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}

void TEditor::InsertObjectCommand(TRObjectType type) {
    if (!ActiveProject)
        return;
    Stop();
    try {
        if (TRObject* object = ActiveProject->AddObjectOfType(type))
            SetSelectedObject(object, true);
    } catch (const std::exception&) {
        return;
    }
    RepaintAfterInsert();
}

void TEditor::InsertCaptionCommand() {
    if (!ActiveProject)
        return;
    Stop();
    try {
        if (TRObject* caption = ActiveProject->AddCaption())
            SetSelectedObject(caption, true);
    } catch (const std::exception&) {
        return;
    }
    RepaintAfterInsert();
}

void TEditor::ImportImageCommand() {
    if (!ActiveProject)
        return;
    Stop();
    const QString fileName = ChooseMediaFile(ImageFileFilter(IsSVGSupported()));
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    try {
        // An animation plays as a video; every other picture is one still image.
        const TRObjectType type = GetImageFrameCount(fileName) > 1 ? otVideo : otImage;
        std::int32_t width = 0, height = 0;
        if (TRObject* object = ActiveProject->AddMedia(type, fileName, width, height))
            SetSelectedObject(object, true);
    } catch (const std::exception&) {
        // The object reported what it could not open.
    }
    RepaintAfterInsert();
}

void TEditor::ImportMediaCommand(TRObjectType type) {
    if (!ActiveProject)
        return;
    Stop();
    try {
        // Without a file name the new object asks for its file itself.
        std::int32_t width = 0, height = 0;
        if (TRObject* object = ActiveProject->AddMedia(type, QString(), width, height))
            SetSelectedObject(object, true);
    } catch (const std::exception&) {
        // The object reported what it could not open.
    }
    RepaintAfterInsert();
}

void TEditor::TextToSpeechCommand() {
    if (!ActiveProject)
        return;
    Stop();
    TRSpeechEditor* editor = InstalledSpeechEditor();
    if (!editor || ActiveProject->TempFolder.isEmpty())
        return;
    try {
        QString text;
        const QString workFile = ActiveProject->TempFolder + SpeechWorkFile;
        if (!editor->ExecuteNew(workFile, text))
            return;
        std::int32_t width = 0, height = 0;
        auto* speech =
            dynamic_cast<TRAudioTTS*>(ActiveProject->AddMedia(otAudioTTS, workFile, width, height));
        if (!speech)
            return;
        speech->SetTextData(text, SettingsRecord.TTSSettings);
        SetSelectedObject(speech, true);
    } catch (const std::exception&) {
        return;
    }
    RepaintAfterInsert();
}
