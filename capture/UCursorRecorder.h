#pragma once
// The cursor worker of a screen recording: a sample of the pointer's position and shape every
// 1000 div fps - 5 ms and one at every button transition, the pointer shapes met (each stored
// once), and the cursor-track file "<base>.tcf". While the recording runs the unfinished track
// goes record by record to a new file of its own beside it (TCursorReader::UnfinishedName), made
// at the recording's start in place of any an earlier killed recording left, so a killed
// recording keeps its own samples, without the clicks it was told to forget, and an older
// finished track of the name is left as it was; the finished track takes the name when the
// recording ends, unless it was abandoned, and then no unfinished track of the name stays. The live
// compositor asks it for the cursor at a media time instead while a live recording runs.

#include "capture/UCaptureWorker.h"
#include "capture/URCursorSource.h"
#include "media/UCursorReader.h"
#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class TLittleEndianWriter;

namespace platform::capture {
class PointerWatcher;
}

// Shape kind of a colour pointer with straight alpha.
inline constexpr uint32_t PointerShapeColour = 82;

class TCursorRecorderThread : public TCaptureWorker, public TRCursorSource {
public:
    // `display` names the X display (empty: $DISPLAY). The track files are made in `folder`
    // when one is given (a take's own, held open: whatever the file name's folder leads to
    // meanwhile), else in the file name's folder.
    TCursorRecorderThread(QPoint origin, const QString& outputFileName, int framePS,
                          int backupTimeMs, uint8_t captureMethod, const QByteArray& display = {},
                          platform::system::SharedFolder folder = {});
    ~TCursorRecorderThread() override;

    // The cursor at ATimeMs (position interpolated between samples), its shape (width and
    // height 0 when hidden or unknown) and the latest left and right clicks; false while fewer
    // than two samples exist.
    bool GetCursor(int ATimeMs, TCursorRecord& ACursor, TPointerShape& APointer,
                   TCursorRecord& ALastLCcursor, TCursorRecord& ALastRCcursor) override;
    // The recording is thrown away: its end writes no finished track (the unfinished one is left
    // for the run's clean-up). Call before Terminate.
    void Abandon() { FAbandoned = true; }
    // The button presses and releases from `pressTime` on (the display's event time of the
    // press that stopped the recording, on the recorder's own controls) are the user's handling
    // of the recorder, not recorded content: their samples stay as plain pointer samples, and
    // they count as no click. Call before Terminate.
    void ForgetClicksFrom(uint32_t pressTime);
    // The button presses and releases from `pressTime` up to and including `releaseTime` (one
    // click on the recorder's own controls that paused or resumed the recording) are no clicks
    // either; those after it stay. Whether the worker took them already or takes them later.
    void ForgetClick(uint32_t pressTime, uint32_t releaseTime);
    // The sampling interval of a frame rate.
    static int SampleInterval(int framePS);
    // The file's bytes for a shape table and samples.
    static QByteArray CursorFileBytes(const std::vector<TPointerShape>& pointers,
                                      const std::vector<TCursorRecord>& cursors);

protected:
    void Execute() override;

private:
    // `eventTime` is the display's time of the button transition (unused without one).
    void SampleCursor(uint32_t AButtons, QPoint position, uint32_t eventTime = 0);
    // The display's event times whose button transitions count as no click: from `From` up to
    // and including `Until`, or on without end.
    struct ForgottenSpan {
        uint32_t From;
        std::optional<uint32_t> Until;
        bool Holds(uint32_t eventTime) const;
    };
    void Forget(const ForgottenSpan& span);
    bool Forgotten(uint32_t eventTime) const;
    // The latest left and right click as a new sample leaves them; none yet.
    void NoteClick(const TCursorRecord& sample);
    void ClearLastClicks();
    void UpdatePointer(platform::capture::PointerWatcher& watcher);
    void SaveCursorFile();
    // The unfinished track, one record at a time.
    void OpenJournal();
    void WriteJournal(const TLittleEndianWriter& records);
    void JournalShape(const TPointerShape& shape);
    void JournalSample(const TCursorRecord& sample);
    // The sample numbered `sampleIndex` (its place in FCursors) holds no click after all.
    void JournalNoClick(std::size_t sampleIndex);

    QPoint FOrigin;
    QString FOutputFileName;
    int FFramePS;
    QByteArray FDisplay;
    std::mutex FCS;
    std::vector<TCursorRecord> FCursors;
    std::vector<TPointerShape> FPointers;
    std::vector<uint32_t> FSerials; // the server's number of each shape
    int m_lastPos = 0;
    int m_lastPointer = -1;
    bool m_hidden = false;
    TCursorRecord m_lastLC, m_lastRC;
    // Where each button sample lies in FCursors and the display's time of its transition.
    struct ButtonSample {
        std::size_t Index;
        uint32_t EventTime;
    };
    std::vector<ButtonSample> FButtonSamples;
    std::vector<ForgottenSpan> FForgotten;
    QFile FJournal;
    platform::system::SharedFolder FFolder;
    // The folder the journal stands in, opened once: the journal is made and removed there,
    // whatever is put at the folder's name meanwhile.
    platform::system::SharedFolder FJournalFolder;
    QByteArray FJournalName;
    std::atomic<bool> FAbandoned{false};
};
