#pragma once
// What every editor command obeys: most commands refuse to act while the recorder tool bar
// records, and confirmations of a class the user switched off answer Yes without a question.
// The recorder lives beside the editor, so the program installs the link to it.

#include "core/ui/URMessageBox.h"

#include <QString>
#include <QStringList>

class QWidget;
class TRProject;

// The sources one recording took.
struct TRRecordedSources {
    bool Screen = false, Camera = false, Mic = false, Sound = false;
};

// The recorder tool bar as the editor's commands see it. A link without a recorder behind it
// records nothing.
class TRRecorderLink {
public:
    virtual ~TRRecorderLink() = default;
    // True while a recording runs.
    virtual bool Working() const = 0;
    // Brings the camera preview and the recorder's tool bars to the front.
    virtual void KeepWindowsTopMost() = 0;
    // The session ends: a running recording is stopped and what it recorded kept.
    virtual void StopRecordingOnEndSession() = 0;
    // A recording command begins (true) or ends: while it runs every guard holds.
    virtual void SetWorking(bool) {}
    // Runs the screen recorder's quick setup before a recording of raw tracks. True when the
    // user saved it; a cancelled setup leaves the settings as they were.
    virtual bool ScreenQuickSetup() { return false; }
    // Runs the video recorder's quick setup with `proposal` in its output name box. True when
    // the user saved it; `fileName` then holds that box as the user left it.
    virtual bool VideoQuickSetup(const QString& /*proposal*/, QString& /*fileName*/) {
        return false;
    }
    // Runs the tool bar for one recording of raw tracks into `project`'s folder; `slot` is the
    // editor slot the project takes afterwards. True when something was recorded.
    virtual bool RecordTracks(TRProject&, int /*slot*/, TRRecordedSources&) { return false; }
    // Runs the tool bar for one recording straight into a file in `folder`, named `name` when
    // that is not empty. True when something was recorded; `baseName` then holds the file's
    // name without folder and extension.
    virtual bool RecordVideo(const QString& /*folder*/, const QString& /*name*/, TRRecordedSources&,
                             QString& /*baseName*/) {
        return false;
    }
    // The files of the screenshots the last run took; the recorder forgets them.
    virtual QStringList TakeScreenshots() { return {}; }
    // Asks the recorder tool bar to close once the events now waiting are handled, so that a
    // running recording ends before the editor may close.
    virtual void CloseRecorder() {}
};

// Installs the link (null: no recorder, so nothing ever records).
void InstallRecorderLink(TRRecorderLink* link);
// The installed link, or null.
TRRecorderLink* InstalledRecorderLink();

// The guard of the commands: true while a recording runs.
bool Recording();

// When the program loses the focus during a recording, the recorder's windows stay in front.
void KeepRecorderInFront();

// At the end of the session: the recorder keeps what it was recording.
void RescueRecordingAtSessionEnd();

// Asks a Yes/No warning of class `confirmation` through the editor's dialogs; true only for
// Yes. A class switched off answers Yes at once.
bool ConfirmCommand(QWidget* parent, const QString& text, TRConfirmationMessage confirmation);

// Asks whether to `verb` the one object named `objectName`, as ConfirmCommand does. The name is
// kept on one line: the box wraps the question around it, never through it.
bool ConfirmObjectCommand(QWidget* parent, const QString& verb, QString objectName,
                          TRConfirmationMessage confirmation);

// The rule of a command whose handler is not part of the program yet: it stays disabled.
bool Unavailable();
