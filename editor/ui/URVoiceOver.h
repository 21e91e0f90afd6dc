#pragma once
// The voice-over records the microphone while the timeline plays. The microphone recorder is one
// of the capture engines, which sit beside the editor, so the program installs how to start one.

#include <QString>
#include <functional>
#include <memory>

// A running microphone recording.
class TRVoiceOverRecorder {
public:
    virtual ~TRVoiceOverRecorder() = default;
    // Ends the recording and finishes its file.
    virtual void Stop() = 0;
};

// Starts recording the microphone into `fileName` plus the recorder's own extension (".m4a");
// null when no recording could be started.
using TRVoiceOverStarter =
    std::function<std::unique_ptr<TRVoiceOverRecorder>(const QString& fileName)>;

// Installs the starter (empty: the voice-over cannot record).
void InstallVoiceOverStarter(TRVoiceOverStarter starter);

// The installed starter's recording; null without one.
std::unique_ptr<TRVoiceOverRecorder> StartVoiceOverRecorder(const QString& fileName);
