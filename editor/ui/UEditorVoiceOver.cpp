// The voice-over: the microphone is recorded into the project's temporary folder while the
// timeline plays silently from the playhead, so the narrator sees what they speak to. The
// microphone opens before the playback starts but records only from the moment its first
// picture is on the screen and its clock starts (a first picture can take long to paint, a busy
// machine can hold it back) to the moment the clock reaches the end: what is said at a picture
// then lands in the clip at that picture's time. When playback stops (at the end, by Stop or by
// any command that stops it) the recording becomes an audio clip starting where the playhead
// stood, and the playhead goes back there. While the microphone is open, the play button's glyph
// shows its level from green to red.

#include "core/URProject.h"
#include "core/URRecorderEngines.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/ui/URGlyphs.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/URScene.h"
#include "platform/system/OpenFolder.h"

#include <QAction>
#include <QFile>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString VoiceOverBase = "mic";
constexpr int VoiceOverRate = 44100;
constexpr int VoiceOverBytesPerSecond = 24000;
constexpr int VoiceOverBackupMs = 1000;

} // namespace

QColor TEditor::MicLevelColor(int level) {
    // A colour value with red in the low byte: green (0x008000) at 0, red (0x0000FF) at 100.
    const auto value = std::int32_t(std::trunc(32768 - std::clamp(level, 0, 100) * 325.13));
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool TEditor::PlaysSound() const {
    return !Muted() && !FAudioRecorderMic;
}

void TEditor::VoiceOverCommand() {
    if (!ActiveProject || Recording())
        return;
    if (FAudioRecorderMic) {
        Stop();
        return;
    }
    // A playback already running would end the recording at once when it stops.
    Stop();
    if (!SetAsideTracksKeptInProject(*ActiveProject))
        return;
    FStartRecordPlayHead = Timeline.PlayHead;
    StartMic();
    Play();
}

void TEditor::StartMic() {
    TRRecorderEngineFactory* engines = RecorderEngines();
    if (!ActiveProject || FAudioRecorderMic || !engines)
        return;
    // A track an earlier voice-over could not add must not come back as this one; it goes from
    // the folder the project holds, never from another folder put at its name, and the new one
    // is made in that folder too.
    const QString base = ActiveProject->TempFolder + VoiceOverBase;
    const auto held = std::make_shared<const platform::system::OpenFolder>(
        OpenTempFolder(ActiveProject->TempFolder));
    held->removeEntry(QFile::encodeName(VoiceOverBase + ".m4a"));
    FAudioRecorderMic = engines->CreateAudio();
    FAudioRecorderMic->OnLevel = [this](int level) { ReceiveAudioRecorderMicLevel(level); };
    FAudioRecorderMic->SetParams(RecorderAudioMicrophone, VoiceOverRate, VoiceOverBytesPerSecond,
                                 VoiceOverBackupMs, base, SettingsRecord.MicDevice.text(), held);
    FAudioRecorderMic->Start();
    Action("actAddMicRecord")->setChecked(true);
}

void TEditor::SetMicRecording(bool recording) {
    if (!FAudioRecorderMic || FMicRecording == recording)
        return;
    FMicRecording = recording;
    FAudioRecorderMic->SetRecording(recording);
}

void TEditor::StopMic() {
    if (FAudioRecorderMic) {
        // The recording ends with the playback, not when the microphone's threads have ended.
        SetMicRecording(false);
        const std::unique_ptr<TRRecorderAudioEngine> recorder = std::move(FAudioRecorderMic);
        recorder->Stop();
        Action("actAddMicRecord")->setChecked(false);
        if (ActiveProject)
            AddVoiceOver();
    }
    FAudioMicLevel = 0;
    ShowPlaying(Player->Running());
    btnPlay->update();
}

void TEditor::AddVoiceOver() {
    // Each step needs the one before it; a recording that cannot be added leaves nothing.
    try {
        SetPlayHead(FStartRecordPlayHead);
        std::int32_t width = 0, height = 0;
        TRObject* added = ActiveProject->AddMedia(
            otAudio, ActiveProject->TempFolder + VoiceOverBase + ".m4a", width, height);
        if (added)
            SetSelectedObject(added, true);
    } catch (const std::exception&) {
    }
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}

void TEditor::ReceiveAudioRecorderMicLevel(int level) {
    FAudioMicLevel = level;
    btnPlay->setIcon(GlyphIcon(GlyphStop, MicLevelColor(level)));
}

void TEditor::CreateVoiceOverCommand() {
    QAction* voiceOver = Action("actAddMicRecord");
    voiceOver->setCheckable(true);
    connect(voiceOver, &QAction::triggered, this, &TEditor::VoiceOverCommand);
    // Given after the insert commands' own rules, so this one decides.
    Rule({"actAddMicRecord"},
         [this] { return ActiveProject && !Recording() && RecorderEngines() != nullptr; });
    CheckRule("actAddMicRecord", [this] { return FAudioRecorderMic != nullptr; });
}
