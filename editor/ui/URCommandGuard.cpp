/*
 * Holds the program's single recorder link and lets callers use it without testing for null. Also
 * decides whether a command's confirmation is shown or skipped.
 */
#include "editor/ui/URCommandGuard.h"

#include "editor/ui/UREditorDialogs.h"

namespace {

// Not owned: whoever installs a link must keep it alive or install null before destroying it.
TRRecorderLink* Link = nullptr;

} // namespace

void InstallRecorderLink(TRRecorderLink* link) {
    Link = link;
}

TRRecorderLink* InstalledRecorderLink() {
    return Link;
}

bool Recording() {
    return Link && Link->Working();
}

void KeepRecorderInFront() {
    if (Recording())
        Link->KeepWindowsTopMost();
}

void RescueRecordingAtSessionEnd() {
    if (Link)
        Link->StopRecordingOnEndSession();
}

bool ConfirmCommand(QWidget* parent, const QString& text, TRConfirmationMessage confirmation) {
    const std::uint8_t* flag = ConfirmationFlag(confirmation);
    // A null flag means the class has no switch, so the question is asked.
    if (flag && *flag == 0)
        return true;
    return EditorDialogs().Confirm(parent, text, confirmation) == TRMessageBox::IDYES;
}

bool ConfirmObjectCommand(QWidget* parent, const QString& verb, QString objectName,
                          TRConfirmationMessage confirmation) {
    // Non-breaking spaces stop the message box from splitting a name such as "My Clip" at its
    // space.
    objectName.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return ConfirmCommand(
        parent, QString("Are you sure you want to %1 this object (%2)?").arg(verb, objectName),
        confirmation);
}

bool Unavailable() {
    return false;
}
