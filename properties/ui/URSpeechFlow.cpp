#include "properties/ui/URSpeechFlow.h"

#include "core/URProject.h"
#include "media/UAudioReader.h"
#include "objects/URSpeechEditor.h"

#include <QFile>

namespace {

// The length of the file's first sound stream in ms; 0 when it cannot be read.
std::int32_t SpeechDuration(const QString& fileName) {
    try {
        TAudioReader reader;
        if (!reader.OpenFile(fileName, 0, 0, FirstAudioStream))
            return 0;
        return static_cast<std::int32_t>(reader.Duration());
    } catch (...) {
        return 0;
    }
}

void PrepareWorkFile(const QString& workFile, const QString& current, bool keepCurrent) {
    QFile::remove(workFile);
    if (keepCurrent)
        QFile::copy(current, workFile);
}

} // namespace

std::optional<TRSpeechChange> EditSpeech(TRProject& project, const TRObject& object,
                                         bool keepCurrent, bool readOnly, const QString& text,
                                         const TRSpeechSettings& settings) {
    TRSpeechEditor* editor = InstalledSpeechEditor();
    if (!editor)
        return std::nullopt;
    TRSpeechChange change{text, settings, project.TempFolder + "tts.wav"};
    PrepareWorkFile(change.WorkFile, project.TempFolder + object.MediaName(), keepCurrent);
    if (!editor->ExecuteEdit(change.WorkFile, readOnly, change.Text, change.Settings) ||
        !QFile::exists(change.WorkFile))
        return std::nullopt;
    const std::int32_t duration = SpeechDuration(change.WorkFile);
    if (duration == 0 || !project.TestChangeTTSText(&object, duration))
        return std::nullopt;
    return change;
}
