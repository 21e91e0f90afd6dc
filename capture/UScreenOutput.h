#pragma once
// The output stage of the screen worker: the screen-video file (mode 0), an H.264 MP4 at a
// constant frame rate (mode 1) or the live recorder's mailbox (mode 255). Pictures are 32-bit
// BGRA of the capture size, top row first.

#include "capture/URBufferMailbox.h"
#include "capture/UScreenTrack.h"
#include "capture/UScreenVideoQueue.h"
#include "media/UMFencoder.h"
#include "platform/system/OpenFolder.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The screen-video quantiser step of a quality 0..100: Trunc((100 - Q) × 20 / 50), clamped to
// the codec's 0..35.
int ScreenQStep(int quality);
// The frame slot of media time mt: mt × fps div 1000. Slots are exact periods of 1000 / fps ms,
// so they never run back where the rate does not divide a second (a whole-millisecond period
// would give 60 fps 63 slots a second, and the first pictures of each second would share the
// last slots of the one before and be lost).
int64_t FrameSlot(int64_t mt, int fps);

enum : uint8_t { ScreenModeTVF = 0, ScreenModeMP4 = 1, ScreenModeLive = 255 };

// What the output stage reaches outside the worker: the live recorder's mailbox and the
// receiver of the output size, both owned by others. The owner cuts the link before it frees
// them; a worker that outlived its stop then reaches nothing.
class TScreenOutputLink {
public:
    TScreenOutputLink(TRBufferMailbox* mailbox, QObject* sizeReceiver)
        : FMailbox(mailbox), FSizeReceiver(sizeReceiver) {}
    void SetScreenData(const uint8_t* picture, int width, int height, int stride);
    void SetScreenPicture(std::shared_ptr<const uint8_t> picture, int width, int height,
                          int stride);
    void PostSize(int64_t kilobytes);
    // No hand-over begins after the cut; one in progress is waited for up to waitMs. One that
    // takes longer is inside a mailbox whose own worker hangs, and a hung worker is never
    // freed.
    void Cut(int waitMs);

private:
    std::timed_mutex FLock;
    std::atomic<bool> FCut{false};
    TRBufferMailbox* const FMailbox;
    QObject* const FSizeReceiver;
};

struct TScreenOutputParams {
    int Width = 0;
    int Height = 0;
    QString FileName; // base name, without extension
    // The folder the file is made in, held open (a take's own); none: FileName's folder.
    platform::system::SharedFolder Folder;
    uint8_t Mode = ScreenModeTVF;
    bool UseHardware = false;
    int FramePS = 30;
    int Quality = 80;
    int BackupTimeMs = 0;
    // The numbers mode 1's encoder calls are known by: the capture path's.
    TScreenTrackSteps Steps = ChangeDrivenSteps;
    // The mailbox of mode 255 and the receiver of the output size in kilobytes.
    std::shared_ptr<TScreenOutputLink> Link;
};

class TScreenOutput {
public:
    using EncoderFactory = std::function<std::unique_ptr<TMFEncoder>()>;
    using ResultSink = std::function<void(int32_t hr, int step)>;

    // `stopping` tells the mode-1 catch-up to give up when the worker is being terminated;
    // `recorded`, the recording's time now, keeps mode 1's hand-overs going while the capture
    // hands over nothing.
    TScreenOutput(const TScreenOutputParams& params, ResultSink result,
                  std::function<bool()> stopping, TScreenTrack::Clock recorded = {});
    ~TScreenOutput();
    TScreenOutput(const TScreenOutput&) = delete;
    TScreenOutput& operator=(const TScreenOutput&) = delete;

    // The H.264 encoder of mode 1 (tests install a fake).
    EncoderFactory CreateEncoder;

    // Opens the file or the encoder. An encoder that cannot start is dropped: the stage then
    // writes nothing, and StartError says why.
    void Prepare();
    QString StartError() const { return FStartError; }
    // Mode 0: the picture to capture into (Stride() bytes per row). Handing it to AddChanged
    // passes it on without a copy; a picture that did not come from here is copied. Null in
    // the other modes, which take lent pictures.
    uint8_t* Canvas();
    // A changed picture of the event-driven path: at most one picture per frame slot in mode 0
    // (and one more once recording went off in it), the newest of a slot kept pending until a
    // later one leaves a slot empty or recording goes off.
    void AddChanged(const uint8_t* picture, int64_t mt);
    // A picture of the paced path, taken once per frame period: written whole in mode 0.
    void AddPaced(const uint8_t* picture, int64_t mt);
    // Modes 1 and 255: a picture the grabber lent out, taken at mt, of the capture size
    // (Stride() bytes per row, its alpha bytes undefined), handed to the track or the mailbox
    // without a copy; it goes back to the grabber once they let it go. Mode 0 takes its
    // pictures from Canvas().
    void AddLent(std::shared_ptr<const uint8_t> picture, int64_t mt);
    // Modes 1 and 255: the grabber's pictures held at once at most, the one the capture takes
    // next among them: in mode 1 those the track holds (TScreenTrack::PicturesHeld), in mode 255
    // the mailbox's newest and the one the compositor shows. 0 in mode 0.
    int PicturesLentMost() const;
    // Mode 1: the track's encoder is so far behind that a picture taken now would only replace
    // one waiting for it: none is taken, and it counts as left out
    // (TScreenTrack::LeaveOutWhileBehind, for a `costly` grab once a picture waits). False in
    // the other modes.
    bool LeaveOutWhileBehind(bool costly = false);
    // The screen has not changed up to mt. In mode 1 the last picture is written again into the
    // slots that passed until the file keeps it: the encoder and the container let a picture out
    // only as later ones follow it, so that a still screen's last picture is in the file should
    // the program die.
    void AddStill(int64_t mt);
    // Recording went off at mt (a pause, the stop): every picture taken goes to the file's
    // writes now, without waiting for the close. Mode 1 hands them over
    // (TScreenTrack::SwitchedOff); mode 0 writes its pending picture, the newest of the last
    // slot, which a picture after a pause may then follow in that slot.
    void SwitchedOff(int64_t mt);
    // Mode 1 encodes on a thread of its own (TScreenTrack): returns once it has taken every
    // picture handed over so far. Nothing in other modes.
    void Settle();
    // Writes what is left and closes the output; endMs is the recording's duration. Returns
    // what the user is told of a track cut short by a failed write; empty when none was.
    // `status` is told each step of the closing: 3 once the screen-video file is closed; for
    // the H.264 track 4 before its finish, 5 once it is finished and 6 once its encoder and
    // pictures are freed.
    // The file ends at endMs, whatever it was handed for later: the H.264 track's (see
    // TMFEncoder::EndAt) and the screen-video file (see TVideoWriterTVC::StopWrite); call before
    // Close with the same endMs.
    void EndAt(int64_t endMs);
    QString Close(
        int64_t endMs, const std::function<void(int status)>& status = [](int) {});
    // Mode 1: the pictures left out unencoded because the encoder was behind, so far (all of
    // them once closed).
    int64_t LeftOut() const;

private:
    // Mode 0: no picture is pending any more.
    void ClearPending();
    // Mode 0: the pending picture, if any, goes to the file.
    void WritePending();
    int Stride() const { return FParams.Width * 4; }
    // The picture as one of the file queue's own: the canvas itself, else a copy.
    uint8_t* Adopt(const uint8_t* picture);
    void WriteFrame(const uint8_t* picture, int64_t mt);
    void AddSlotted(const uint8_t* picture, int64_t mt);
    void PostSize(int64_t mt, int64_t bytes);

    TScreenOutputParams FParams;
    ResultSink FResult;
    std::function<bool()> FStopping;
    TScreenTrack::Clock FRecorded;
    std::unique_ptr<TScreenVideoQueue> FQueue;
    std::unique_ptr<TScreenTrack> FTrack;
    uint8_t* FCanvas = nullptr; // mode 0: the queue's picture handed out
    int64_t FLastSlot = -1;
    uint8_t* FPending = nullptr; // mode 0: the newest picture of the last written slot
    int64_t FPendingTime = 0;
    int64_t FLastSizeTime = 0;
    int64_t FLeftOut = 0;    // the closed track's
    bool FEndsThere = false; // mode 0: Close cuts what was taken after its end (EndAt)
    QString FStartError;
};
