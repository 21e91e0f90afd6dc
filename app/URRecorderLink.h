#pragma once
// The editor's commands reach the recorder tool bar through this link: the editor and the
// recorder sit side by side, so the program joins them.

#include "editor/ui/URCommandGuard.h"

class TRRecorder;

class TRRecorderToolbarLink : public TRRecorderLink {
public:
    explicit TRRecorderToolbarLink(TRRecorder& recorder) : FRecorder(recorder) {}

    bool Working() const override;
    void KeepWindowsTopMost() override;
    void StopRecordingOnEndSession() override;
    void SetWorking(bool working) override;
    bool ScreenQuickSetup() override;
    bool VideoQuickSetup(const QString& proposal, QString& fileName) override;
    bool RecordTracks(TRProject& project, int slot, TRRecordedSources& sources) override;
    bool RecordVideo(const QString& folder, const QString& name, TRRecordedSources& sources,
                     QString& baseName) override;
    QStringList TakeScreenshots() override;
    void CloseRecorder() override;

private:
    TRRecorder& FRecorder;
};
