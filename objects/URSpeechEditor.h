#pragma once
// The speech editor form belongs to the speech service of the export; the inspector's caption
// and speech frames and the editor's Text-To-Speech command reach it through this interface,
// which that layer installs.

#include "objects/URSpeechSettings.h"

class TRSpeechEditor {
public:
    virtual ~TRSpeechEditor() = default;
    // Runs the editor modally on `workFile`, which may already hold the current speech. With
    // `readOnly` only the voice can change, not the text. True when the user made the speech
    // into `workFile` and confirmed; `text` and `settings` then hold what was confirmed.
    virtual bool ExecuteEdit(const QString& workFile, bool readOnly, QString& text,
                             TRSpeechSettings& settings) = 0;
    // Runs the editor modally for a new speech into `workFile`, which it deletes first, with
    // the last-used voice of the settings. True when the user made the speech and confirmed;
    // `text` then holds the text spoken and the settings' speech choices what was chosen.
    virtual bool ExecuteNew(const QString& workFile, QString& text) = 0;
};

// The installed editor; null until one is installed (nothing can be spoken then).
TRSpeechEditor* InstalledSpeechEditor();
// Installs `editor` (null: none).
void InstallSpeechEditor(TRSpeechEditor* editor);
