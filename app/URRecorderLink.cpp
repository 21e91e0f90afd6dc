/*
 * Passes the editor's requests on to the recorder and the two settings forms, holding no state of
 * its own beyond the recorder reference. Both recording calls first set the recorder's target
 * fields, then run Execute and return its result.
 */
#include "app/URRecorderLink.h"

#include "core/URProject.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderSettings.h"
#include "recorder/ui/URVideoRecorderSettings.h"

bool TRRecorderToolbarLink::Working() const {
    return FRecorder.Working;
}

void TRRecorderToolbarLink::KeepWindowsTopMost() {
    FRecorder.KeepWindowsTopMost();
}

void TRRecorderToolbarLink::StopRecordingOnEndSession() {
    FRecorder.StopRecordingOnEndSession();
}

void TRRecorderToolbarLink::SetWorking(bool working) {
    FRecorder.Working = working;
}

bool TRRecorderToolbarLink::ScreenQuickSetup() {
    // A form that does not exist yet gives the same false as an Execute that returns false.
    return RRecorderSettings && RRecorderSettings->Execute(true);
}

bool TRRecorderToolbarLink::VideoQuickSetup(const QString& proposal, QString& fileName) {
    // On this path fileName keeps the caller's value.
    if (!VRecorderSettings || !VRecorderSettings->Execute(true, proposal))
        return false;
    fileName = VRecorderSettings->Values().Output.FileName;
    return true;
}

bool TRRecorderToolbarLink::RecordTracks(TRProject& project, int slot, TRRecordedSources& sources) {
    // Execute receives neither folder, project nor slot as arguments, so these fields must be set
    // before it.
    FRecorder.DirTempProject = project.TempFolder;
    FRecorder.ActiveProject = &project;
    FRecorder.ProjectInd = slot;
    const bool recorded = FRecorder.Execute(false, sources.Screen, sources.Camera, sources.Mic,
                                            sources.Sound, QString());
    // The project may be freed next; the recorder must not keep pointing at it.
    FRecorder.ActiveProject = nullptr;
    return recorded;
}

bool TRRecorderToolbarLink::RecordVideo(const QString& folder, const QString& name,
                                        TRRecordedSources& sources, QString& baseName) {
    FRecorder.DirTempProject = folder;
    FRecorder.ActiveProject = nullptr;
    const bool recorded =
        FRecorder.Execute(true, sources.Screen, sources.Camera, sources.Mic, sources.Sound, name);
    // Written even when recorded is false, so the result decides, not the name.
    baseName = FRecorder.filename_recording;
    return recorded;
}

QStringList TRRecorderToolbarLink::TakeScreenshots() {
    QStringList files;
    for (const TRScreenShotRecord& shot : FRecorder.screenshotslist)
        files << shot.FileName;
    // Emptying the list keeps the next call from returning the same files again.
    FRecorder.screenshotslist.clear();
    return files;
}

void TRRecorderToolbarLink::CloseRecorder() {
    // Queued, so close runs from the event loop after this call has returned; Qt drops it if the
    // recorder is destroyed first.
    QMetaObject::invokeMethod(&FRecorder, &TRRecorder::close, Qt::QueuedConnection);
}
