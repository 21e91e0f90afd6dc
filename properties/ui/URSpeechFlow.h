#pragma once
// Making new speech for a caption or a speech clip: the speech editor runs on the project's
// work file "tts.wav"; a confirmed speech is taken only when it can be read and the clip,
// lengthened or shortened to it, still fits on its track.

#include "objects/URSpeechSettings.h"

#include <optional>

class TRObject;
class TRProject;

struct TRSpeechChange {
    QString Text;
    TRSpeechSettings Settings;
    // The work file holding the new speech.
    QString WorkFile;
};

// The work file starts as a copy of the object's current speech when `keepCurrent`, else
// absent. Nothing when the editor is cancelled or missing, the file is missing, unreadable or
// empty, or the clip would no longer fit (the project has told the user so).
std::optional<TRSpeechChange> EditSpeech(TRProject& project, const TRObject& object,
                                         bool keepCurrent, bool readOnly, const QString& text,
                                         const TRSpeechSettings& settings);
