#pragma once
// The screen recorder: a facade on the user-interface thread with two workers, the capture
// thread (pictures of the capture rectangle into the output stage) and the cursor thread.
// The capture thread takes a picture when the X server reports a change in the rectangle
// (shared memory, method 1) or one per frame period by GetImage (method 0, also the fallback
// when shared memory or change reports are missing).

#include "capture/UCaptureWorker.h"
#include "capture/UCursorRecorder.h"
#include "capture/UScreenOutput.h"
#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::capture {
class ScreenGrabber;
}
namespace platform::system {
class MessageReceiver;
}

enum : uint8_t { CaptureMethodGetImage = 0, CaptureMethodChanges = 1 };

class TMFScreenRecorderThread : public TCaptureWorker {
public:
    TMFScreenRecorderThread(const QRect& captureRect, const TScreenOutputParams& output,
                            uint8_t captureMethod, const QByteArray& display = {});
    ~TMFScreenRecorderThread() override;

    // Switches recording on. The first time, the picture of the screen at this moment is grabbed
    // here, on the caller's thread, and becomes the recording's first picture at media time 0,
    // however long the worker then takes to hand it on: a busy machine can leave the worker
    // unscheduled for seconds, and a first picture it grabbed itself would show a later moment.
    void SwitchOn();
    // A picture was taken since the loop began.
    bool HasChanges() const { return FHasChanges; }
    // Waits until the first picture of the recording is taken, at most limitMs or until the
    // worker ends: a recording paused or stopped at once still holds a picture of the screen.
    void WaitForFirstPicture(int limitMs);
    // Waits until the grabber and the output are set up (the encoder open), at most limitMs or
    // until the worker ends: a recording switched on then takes its first picture at once.
    void WaitUntilReady(int limitMs);
    // The grabber and the output are set up. The status tells no such thing: it is 1 from the
    // moment the output begins to open.
    bool IsReady();
    // A pause or a stop: the recording holds the screen as it is now, however long a busy
    // machine kept the worker from its last grab. Asks the worker for a picture taken at once,
    // stamped no later than now, unless the screen has not changed since its last one (the
    // change-driven method) or it has taken none yet, and waits for it at most limitMs or until
    // the worker ends. Call before StopRecording.
    void TakeLastPicture(int limitMs);
    // A pause or a stop waits for its picture.
    bool LastPictureAsked() const { return FLastAsked; }
    // The change-driven method could not be set up and GetImage was used.
    bool InitErr() const { return FInitErr; }
    // What the set-up or the latest rebuild of the grabber did.
    QString LastStrError() const;
    // The pictures the H.264 track left out unencoded because its encoder was behind: those the
    // capture did not take for it so far while recording, all of them once the track is closed;
    // shared, so that it is read after the worker is freed.
    std::shared_ptr<const std::atomic<int64_t>> LeftOut() const { return FLeftOut; }

    TScreenOutput::EncoderFactory CreateEncoder; // the H.264 encoder of mode 1 when set
    // Runs between a picture's (or a still screen's) time stamp and its hand-over to the
    // output, where a busy machine may hold the worker for a while: tests hold it here.
    std::function<void()> WhileHandingOver;
    // Runs on the worker when it first finds recording on, before it does anything for it, where
    // a busy machine may leave it unscheduled for seconds: tests hold it here.
    std::function<void()> WhenSwitchedOn;
    // Runs on the worker after each picture's memory it readied before the take (`readied` of
    // at most `most`), the grabber free for the switch-on again: tests hold it here.
    std::function<void(int readied, int most)> WhileLendingAhead;

protected:
    void Execute() override;

private:
    void ExecuteChanges(platform::capture::ScreenGrabber& grabber, TScreenOutput& output);
    void ExecutePaced(platform::capture::ScreenGrabber& grabber, TScreenOutput& output);
    // Rebuilds a lost grabber; false (after 10 ms) while that fails.
    bool Regain(platform::capture::ScreenGrabber& grabber);
    // Grabs the picture unless recording has stopped; a pause waits for a grab under way. With
    // `lent`, the picture is one the grabber lends out, into *lent; else it goes to `picture`.
    // Its media time goes to mt, stamped before a stop can end the recording: a worker held up
    // after the grab never stamps a picture after the recording's end.
    bool takePicture(platform::capture::ScreenGrabber& grabber, uint8_t* picture,
                     std::shared_ptr<const uint8_t>* lent, int64_t& mt);
    // The media time now into mt, unless recording has stopped (false), stamped as takePicture
    // stamps.
    bool StampWhileRecording(int64_t& mt);
    // Under FTakeLock: the media time of what is taken now, no later than a pause or a stop
    // that asked for it, nor than the end a pause time told for this switch-off sets.
    int64_t TakenAt();
    // The screen has not changed since the last picture: a pause or a stop that asked for one
    // has what it waits for.
    void AnswerWithoutPicture();
    // Hands the picture the switch-on grabbed to the output, at media time 0; false when none
    // waits.
    bool HandOverSwitchOnPicture(TScreenOutput& output);
    // Before a first picture the worker took itself at mt past the first frame slot (the
    // switch-on could not grab one): a black picture at 0, so that the later moment is not
    // shown from the recording's start.
    void BlankUntil(TScreenOutput& output, int64_t mt);
    void HandingOver() const;
    // At a look that finds recording off: when it was on at the look before (`wasOn`, cleared
    // here), tells the output the moment it went off, so that its pictures go to the file then
    // rather than when the stop closes the output.
    void TellSwitchOff(TScreenOutput& output, bool& wasOn);
    // Runs WhenSwitchedOn the first time it is called (`before` set); true then.
    bool SwitchedOn(bool& before) const;
    // The output holds the grabber's own pictures (the H.264 track and the live recorder);
    // the screen-video file takes copies into pictures of its own queue.
    bool LendsPictures() const;
    void Prepare(TScreenOutput& output);
    // Closes the output (statuses 2 to 7); a track cut short by a failed write is the worker's
    // failure.
    void CloseOutput(TScreenOutput& output);
    // Waits until `done` (under FTakeLock), at most limitMs or until the worker ends.
    void WaitUnlessEnded(int limitMs, const std::function<bool()>& done);
    // The worker's wait for its next grab, for up to ms (at most 100, so that it sees its end in
    // time): only a pause or a stop that asks for a picture ends it early. No wake-up in between:
    // on a busy machine each one takes the processor from the encoder and the X server.
    void WaitForGrab(int64_t ms);
    // Prepares the output and tells WaitUntilReady; the first switch-on may grab with `grabber`
    // until the worker ends. Then readies the grabber's memory (LendAhead).
    void Ready(TScreenOutput& output, platform::capture::ScreenGrabber& grabber);
    // While the switch-on has not taken `grabber`: the memory of the pictures the output holds
    // at once at most, each written once by the server (ScreenGrabber::lendAhead), so that the
    // take's first grabs take no longer than later ones. After the ready, so that the take's
    // start never waits for it: one picture's memory at a time, which a switch-on waits for at
    // most; the pictures it did not come to make their memory as they come.
    void LendAhead(const TScreenOutput& output, platform::capture::ScreenGrabber& grabber);
    // The worker ends: no switch-on grabs with its grabber any more.
    void Retire();
    void SetLastStrError(const QString& text);

    QRect FCaptureRect;
    TScreenOutputParams FOutput;
    uint8_t FCaptureMethod;
    QByteArray FDisplay;
    std::atomic<bool> FHasChanges{false}, FInitErr{false};
    std::shared_ptr<std::atomic<int64_t>> FLeftOut = std::make_shared<std::atomic<int64_t>>(0);
    // Under FTakeLock: a picture was taken, the worker is ready to take one, a pause or a stop
    // asks for a picture of media time FAskedMt at the latest (the worker looks at the flag
    // without the lock), and the signal of any of them.
    bool FPictured = false;
    bool FReady = false;
    std::atomic<bool> FLastAsked{false};
    int64_t FAskedMt = 0;
    int64_t FLastStampMt = 0; // under FTakeLock: the media time of the latest picture taken
    // Under FTakeLock: the grabber the first switch-on grabs with (the worker uses it only once
    // recording is on, or to ready a picture's memory while FLendingAhead), and what it grabbed,
    // waiting for the worker.
    platform::capture::ScreenGrabber* FSwitchOnGrabber = nullptr;
    bool FLendingAhead = false;
    std::shared_ptr<const uint8_t> FSwitchOnLent;
    std::vector<uint8_t> FSwitchOnCopy;
    bool FSwitchOnWaits = false;
    std::condition_variable FPicturedSignal;
    mutable std::mutex FErrorLock;
    QString FLastStrError;
};

class TMFScreenRecorder {
public:
    TMFScreenRecorder();
    virtual ~TMFScreenRecorder();
    TMFScreenRecorder(const TMFScreenRecorder&) = delete;
    TMFScreenRecorder& operator=(const TMFScreenRecorder&) = delete;

    // The track files go into AFolder when one is given (the take's own folder, held open:
    // whatever OutputFileName's folder leads to meanwhile), else into OutputFileName's folder.
    void SetParams(const QRect& InputRect, const QString& OutputFileName, uint8_t ACompressMode,
                   bool ACompressHA, uint8_t ACaptureMethod, int FramePs, int Quality,
                   int ABackupTimeMs, TRBufferMailbox* AVideoRecorderThread,
                   platform::system::SharedFolder AFolder = {});
    // Creates and starts the workers; they stay idle until Recording is set.
    void StartRecord();
    void SetStartTime(int64_t value);
    // See TRRecorderEngine::SetPauseTime.
    void SetPauseTime(int64_t value, bool passed = false);
    void SetTotalPause(int64_t value);
    void SetRecording(bool value);
    void Terminate();
    // Ends both workers with a breadcrumb at every step and reports failures.
    void StopRecord();
    // The recording is thrown away: its end writes no finished cursor track. Call before
    // Terminate.
    void Abandon();
    // The click that stopped the recording, its press at the display's event time `pressTime`,
    // and any button transition after it are no clicks of the track. Call before Terminate.
    void ForgetClicksFrom(uint32_t pressTime);
    // The click that paused or resumed the recording, from its press at `pressTime` up to and
    // including its release at `releaseTime`, is no click of the track.
    void ForgetClick(uint32_t pressTime, uint32_t releaseTime);

    // What went wrong with the tracks of the last recording, for the user (valid after the
    // stop).
    QStringList Failures() const { return FFailures; }

    TCursorRecorderThread* CursorRecorderThread() const { return FCursorRecorderThread.get(); }
    TMFScreenRecorderThread* ScreenRecorderThread() const { return FScreenRecorderThread.get(); }

    std::function<void(int sizeKB)> OnReceiveSize;
    TBreadcrumbSink Breadcrumb = DefaultBreadcrumbSink();
    QByteArray Display;      // the X display; empty for $DISPLAY
    int StopLimitMs = 10000; // how long a stop waits for each worker
    // How long a pause or a stop waits for the recording's first picture, and then for its
    // picture of the screen at that moment.
    int FirstPictureLimitMs = 5000;
    // How long StartRecord waits for the screen worker to be ready to take its first picture:
    // the recording's clock starts after it, so that the picture starts with the sound.
    int ReadyLimitMs = 3000;

protected:
    virtual std::unique_ptr<TMFScreenRecorderThread> CreateScreenThread();
    virtual std::unique_ptr<TCursorRecorderThread> CreateCursorThread();

    QRect FCaptureRect;
    QString FOutputFileName;
    platform::system::SharedFolder FFolder;
    int FFramePS = 30;
    uint8_t FCompressMode = ScreenModeTVF;
    bool FCompressHA = false;
    int FQuality = 80;
    uint8_t FCaptureMethod = CaptureMethodChanges;
    TRBufferMailbox* FVideoRecorderThread = nullptr;
    int FBackupTimeMs = 0;
    std::unique_ptr<platform::system::MessageReceiver> FHWinSize;
    std::shared_ptr<TScreenOutputLink>
        FLink; // the screen worker's way to FHWinSize and the mailbox

private:
    void StopScreenThread(const QString& prefix);
    void StopCursorThread(const QString& prefix);
    // Both workers, which share the recording's clock (null where none runs).
    std::array<TCaptureWorker*, 2> Workers() const;

    std::unique_ptr<TCursorRecorderThread> FCursorRecorderThread;
    std::unique_ptr<TMFScreenRecorderThread> FScreenRecorderThread;
    QStringList FFailures;
};
