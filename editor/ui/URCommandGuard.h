#pragma once
// What every editor command obeys: most commands refuse to act while the recorder tool bar
// records, and confirmations of a class the user switched off answer Yes without a question.
// The recorder lives beside the editor, so the program installs the link to it.

#include "core/ui/URMessageBox.h"

#include <QString>

class QWidget;

// The recorder tool bar as the editor's commands see it.
class TRRecorderLink {
public:
    virtual ~TRRecorderLink() = default;
    // True while a recording runs.
    virtual bool Working() const = 0;
    // Brings the camera preview and the recorder's tool bars to the front.
    virtual void KeepWindowsTopMost() = 0;
    // The session ends: a running recording is stopped and what it recorded kept.
    virtual void StopRecordingOnEndSession() = 0;
};

// Installs the link (null: no recorder, so nothing ever records).
void InstallRecorderLink(TRRecorderLink* link);

// The guard of the commands: true while a recording runs.
bool Recording();

// When the program loses the focus during a recording, the recorder's windows stay in front.
void KeepRecorderInFront();

// At the end of the session: the recorder keeps what it was recording.
void RescueRecordingAtSessionEnd();

// Asks a Yes/No warning of class `confirmation` through the editor's dialogs; true only for
// Yes. A class switched off answers Yes at once.
bool ConfirmCommand(QWidget* parent, const QString& text, TRConfirmationMessage confirmation);

// The rule of a command whose handler is not part of the program yet: it stays disabled.
bool Unavailable();
