#include "capture/UMFScreenRecorder.h"

#include "capture/UScreenTrack.h"
#include "core/URSettings.h"
#include "platform/capture/Screen.h"
#include "platform/system/Messages.h"
#include "platform/system/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

using platform::capture::GrabMethod;
using platform::capture::ScreenGrabber;

TMFScreenRecorderThread::TMFScreenRecorderThread(const QRect& captureRect,
                                                 const TScreenOutputParams& output,
                                                 uint8_t captureMethod, const QByteArray& display)
    : FCaptureRect(captureRect), FOutput(output), FCaptureMethod(captureMethod), FDisplay(display) {
}

TMFScreenRecorderThread::~TMFScreenRecorderThread() {
    Join();
}

QString TMFScreenRecorderThread::LastStrError() const {
    std::lock_guard lock(FErrorLock);
    return FLastStrError;
}

void TMFScreenRecorderThread::SetLastStrError(const QString& text) {
    std::lock_guard lock(FErrorLock);
    FLastStrError = text;
}

void TMFScreenRecorderThread::Execute() {
    // The user's work must not keep the screen from being taken; the encoders this thread starts
    // run at the normal priority.
    platform::system::raiseToMultimediaPriority();
    const char* display = FDisplay.isEmpty() ? nullptr : FDisplay.constData();
    std::unique_ptr<ScreenGrabber> grabber;
    if (FCaptureMethod != CaptureMethodGetImage) {
        grabber = std::make_unique<ScreenGrabber>(FCaptureRect, GrabMethod::SharedMemory, display);
        SetLastStrError(grabber->trail());
        if (!grabber->ready()) {
            grabber.reset();
            FInitErr = true;
        }
    }
    // The paced path (GetImage, chosen or the fallback) numbers its encoder calls its own way.
    TScreenOutputParams params = FOutput;
    if (!grabber)
        params.Steps = PacedSteps;
    // The track's clock stops at the end a pause or a stop told: while the switch-off waits for
    // the screen's last picture (a copying grab on a busy machine takes a good part of a second)
    // a still screen's catch-up never shows the last picture past it.
    TScreenOutput output(
        params, [this](int32_t hr, int step) { SetResult(hr, step); },
        [this] { return Terminated(); }, [this] { return WithinEnd(RecordedMediaTime()); });
    if (CreateEncoder)
        output.CreateEncoder = CreateEncoder;
    if (grabber) {
        ExecuteChanges(*grabber, output);
        grabber.reset();
        SetStatus(8);
    } else {
        // The paced grabber goes with this scope; the paced path has no status 8.
        ScreenGrabber paced(FCaptureRect, GrabMethod::GetImage, display);
        ExecutePaced(paced, output);
    }
    SetStatus(9);
}

bool TMFScreenRecorderThread::LendsPictures() const {
    return FOutput.Mode != ScreenModeTVF;
}

void TMFScreenRecorderThread::CloseOutput(TScreenOutput& output) {
    SetStatus(2);
    // What was taken between the user's act and the moment the program came to it is not the
    // take's.
    if (EndPassedTold())
        output.EndAt(EndTime());
    if (const QString failure = output.Close(EndTime(), [this](int status) { SetStatus(status); });
        !failure.isEmpty())
        SetFailure(failure);
    *FLeftOut = output.LeftOut();
    SetStatus(7);
}

void TMFScreenRecorderThread::Prepare(TScreenOutput& output) {
    output.Prepare();
    if (!output.StartError().isEmpty())
        SetFailure(QStringLiteral("The screen track could not be written: ") + output.StartError());
}

bool TMFScreenRecorderThread::Regain(ScreenGrabber& grabber) {
    if (grabber.rebuild())
        return true;
    SetLastStrError(grabber.trail());
    SleepMs(10);
    return false;
}

bool TMFScreenRecorderThread::takePicture(ScreenGrabber& grabber, uint8_t* picture,
                                          std::shared_ptr<const uint8_t>* lent, int64_t& mt) {
    const std::lock_guard<std::mutex> taking(FTakeLock);
    if (!FRecording || PastPassedEnd())
        return false;
    if (lent ? !(*lent = grabber.grabShared()) : !grabber.grab(picture))
        return false;
    // Only the switch-on's picture is the recording's start; one the worker took is stamped with
    // the moment it was taken, or asked for.
    mt = TakenAt();
    FPictured = true;
    FLastAsked = false;
    FPicturedSignal.notify_all();
    return true;
}

bool TMFScreenRecorderThread::StampWhileRecording(int64_t& mt) {
    const std::lock_guard<std::mutex> taking(FTakeLock);
    if (!FRecording || PastPassedEnd())
        return false;
    mt = TakenAt();
    return true;
}

int64_t TMFScreenRecorderThread::TakenAt() {
    // A worker that comes to the grab late stamps the moment it was asked for: the pause or the
    // stop ends the recording there. One that grabs after the pause time was told, before the
    // switch-off, stamps that end: the picture the switch-off asks for then takes its place.
    const int64_t mt = WithinEnd(RecordedMediaTime());
    FLastStampMt = FLastAsked ? std::min(mt, FAskedMt) : mt;
    return FLastStampMt;
}

void TMFScreenRecorderThread::AnswerWithoutPicture() {
    const std::lock_guard<std::mutex> taking(FTakeLock);
    FLastAsked = false;
    FPicturedSignal.notify_all();
}

void TMFScreenRecorderThread::SwitchOn() {
    {
        std::unique_lock<std::mutex> taking(FTakeLock);
        // The worker leaves its grabber alone until recording is on, once it has readied the
        // memory of the picture it is at (it readies no more): the grabber is this thread's then.
        if (ScreenGrabber* grabber = std::exchange(FSwitchOnGrabber, nullptr)) {
            FPicturedSignal.wait(taking, [this] { return !FLendingAhead; });
            // The changes reported so far are taken in: the picture holds them, and the worker
            // takes no second picture of them.
            grabber->waitForChange(0);
            if (LendsPictures()) {
                FSwitchOnLent = grabber->grabShared();
                FSwitchOnWaits = FSwitchOnLent != nullptr;
            } else {
                FSwitchOnCopy.resize(std::size_t(grabber->stride()) * FCaptureRect.height());
                FSwitchOnWaits = grabber->grab(FSwitchOnCopy.data());
            }
            if (FSwitchOnWaits) {
                FHasChanges = true;
                FPictured = true;
                FPicturedSignal.notify_all();
            }
        }
    }
    StartRecording();
}

bool TMFScreenRecorderThread::HandOverSwitchOnPicture(TScreenOutput& output) {
    std::shared_ptr<const uint8_t> lent;
    std::vector<uint8_t> copy;
    {
        const std::lock_guard<std::mutex> taking(FTakeLock);
        if (!std::exchange(FSwitchOnWaits, false))
            return false;
        lent = std::move(FSwitchOnLent);
        copy = std::move(FSwitchOnCopy);
    }
    HandingOver();
    if (lent)
        output.AddLent(std::move(lent), 0);
    else
        output.AddChanged(copy.data(), 0);
    return true;
}

void TMFScreenRecorderThread::BlankUntil(TScreenOutput& output, int64_t mt) {
    if (FrameSlot(mt, std::max(1, FOutput.FramePS)) == 0)
        return;
    const std::size_t bytes = std::size_t(FCaptureRect.width()) * 4 * FCaptureRect.height();
    const std::shared_ptr<uint8_t[]> black(new uint8_t[bytes]());
    if (LendsPictures())
        output.AddLent(std::shared_ptr<const uint8_t>(black, black.get()), 0);
    else
        output.AddChanged(black.get(), 0);
}

void TMFScreenRecorderThread::HandingOver() const {
    if (WhileHandingOver)
        WhileHandingOver();
}

void TMFScreenRecorderThread::TellSwitchOff(TScreenOutput& output, bool& wasOn) {
    // The switch-off comes after the end told, by as long as the last picture took.
    if (std::exchange(wasOn, false))
        output.SwitchedOff(WithinEnd(RecordedMediaTime()));
}

bool TMFScreenRecorderThread::SwitchedOn(bool& before) const {
    if (!std::exchange(before, false))
        return false;
    if (WhenSwitchedOn)
        WhenSwitchedOn();
    return true;
}

void TMFScreenRecorderThread::WaitForFirstPicture(int limitMs) {
    WaitUnlessEnded(limitMs, [this] { return FPictured; });
}

void TMFScreenRecorderThread::WaitUntilReady(int limitMs) {
    WaitUnlessEnded(limitMs, [this] { return FReady; });
}

bool TMFScreenRecorderThread::IsReady() {
    const std::lock_guard<std::mutex> taking(FTakeLock);
    return FReady;
}

void TMFScreenRecorderThread::TakeLastPicture(int limitMs) {
    {
        const std::lock_guard<std::mutex> taking(FTakeLock);
        // A picture now would show what came after an end told as passed.
        if (!FRecording || !FPictured || PastPassedEnd())
            return;
        // Never before a picture already taken: the pictures' times only go forward.
        FAskedMt = std::max(WithinEnd(RecordedMediaTime()), FLastStampMt);
        FLastAsked = true;
    }
    FPicturedSignal.notify_all();
    WaitUnlessEnded(limitMs, [this] { return !FLastAsked; });
    // A worker that did not come in time takes nothing more for this ask.
    const std::lock_guard<std::mutex> taking(FTakeLock);
    FLastAsked = false;
}

void TMFScreenRecorderThread::WaitUnlessEnded(int limitMs, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::unique_lock<std::mutex> lock(FTakeLock);
    // The worker's end is not signalled: it is looked at every few milliseconds.
    while (!done() && !Finished() && !Terminated() && std::chrono::steady_clock::now() < deadline)
        FPicturedSignal.wait_for(lock, std::chrono::milliseconds(10));
}

void TMFScreenRecorderThread::WaitForGrab(int64_t ms) {
    std::unique_lock<std::mutex> lock(FTakeLock);
    FPicturedSignal.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(ms, 100)),
                             [this] { return FLastAsked.load(); });
}

void TMFScreenRecorderThread::Ready(TScreenOutput& output, ScreenGrabber& grabber) {
    // Capturing from here on: a stop while the output opens (a slow encoder start) reads 1.
    SetStatus(1);
    Prepare(output);
    {
        const std::lock_guard<std::mutex> taking(FTakeLock);
        FSwitchOnGrabber = &grabber;
        FReady = true;
    }
    FPicturedSignal.notify_all();
    LendAhead(output, grabber);
}

void TMFScreenRecorderThread::LendAhead(const TScreenOutput& output, ScreenGrabber& grabber) {
    if (!LendsPictures())
        return;
    const int most = output.PicturesLentMost();
    for (int readied = 0; readied < most && !Terminated();) {
        {
            // The grabber is lent to the readying while FLendingAhead, not under the lock: a
            // switch-on or a wait for the ready would hardly ever get the lock between two
            // pictures.
            const std::lock_guard<std::mutex> taking(FTakeLock);
            if (FSwitchOnGrabber != &grabber)
                return;
            FLendingAhead = true;
        }
        const bool lent = grabber.lendAhead();
        {
            const std::lock_guard<std::mutex> taking(FTakeLock);
            FLendingAhead = false;
        }
        FPicturedSignal.notify_all();
        if (!lent)
            return;
        ++readied;
        if (WhileLendingAhead)
            WhileLendingAhead(readied, most);
    }
}

void TMFScreenRecorderThread::Retire() {
    const std::lock_guard<std::mutex> taking(FTakeLock);
    FSwitchOnGrabber = nullptr;
}

void TMFScreenRecorderThread::ExecuteChanges(ScreenGrabber& grabber, TScreenOutput& output) {
    bool first = true;
    // The H.264 track and the live recorder take one picture per frame period: pictures taken
    // more often would only replace each other in the track's frame slot or the mailbox, so
    // changes within a period share one picture.
    const bool lends = LendsPictures();
    const int period = lends ? 1000 / std::max(1, FOutput.FramePS) : 0;
    int64_t nextGrab = 0;
    int64_t lastPictureMt = 0; // the switch-on's picture is at 0
    bool on = false;           // recording was on at the last look
    bool neverOn = true;       // recording not yet found on
    Ready(output, grabber);
    while (!Terminated()) {
        // Everything is looked at afresh once the worker first finds recording on.
        if (FRecording && SwitchedOn(neverOn))
            continue;
        // The switch-on's picture goes first, before anything else the worker does, also when
        // recording went off again before the worker ran.
        if (HandOverSwitchOnPicture(output)) {
            first = false;
            nextGrab = period > 0 ? FRecordingSince + period : 0;
            continue;
        }
        // Past an end told as passed the screen shows what came after the user's act: recording
        // is as good as off.
        if (!FRecording || PastPassedEnd()) {
            TellSwitchOff(output, on);
            SleepMs(first ? 1 : 5);
            continue;
        }
        on = true;
        if (grabber.lost() && !Regain(grabber))
            continue;
        // A pause or a stop that asks for the screen as it is gets it at once, off the grid of
        // periods: a change since the last picture is grabbed, else that picture shows it.
        const bool asked = FLastAsked;
        if (const int64_t early = nextGrab - CaptureClockMs(); early > 0 && !asked) {
            WaitForGrab(early);
            continue;
        }
        // The wait paces the loop: a picture is taken only when the rectangle changed, or when
        // the track would show a still screen's picture once more (DAMAGE does not tell of
        // every change: a window of another depth than the screen's, which the server composes
        // onto it itself, can change the screen unreported); that picture, taken anew, costs
        // the same encode and shows what the screen showed by then.
        int64_t mt = 0;
        const bool stillDue =
            !first && !asked && RecordedMediaTime() - lastPictureMt >= TScreenTrack::HandOverMs;
        if (!grabber.waitForChange(asked ? 0 : 17) && !stillDue) {
            if (asked)
                AnswerWithoutPicture();
            else if (!first && StampWhileRecording(mt)) {
                HandingOver();
                output.AddStill(mt);
            }
            continue;
        }
        // A picture the track's encoder could not reach before a newer one replaced it is not
        // grabbed: on a busy machine the grab's cost falls on the X server and this thread, which
        // share the processor with the encoder. The change stays with the grabber for the next
        // period. A pause or a stop that asks for the screen as it is always gets its picture.
        if (lends && !asked && output.LeaveOutWhileBehind()) {
            *FLeftOut = output.LeftOut();
            nextGrab = std::max(nextGrab + period, CaptureClockMs());
            continue;
        }
        // The track and the live recorder hold the grabber's own picture: it is neither copied
        // here nor into the queue or the mailbox.
        std::shared_ptr<const uint8_t> lent;
        uint8_t* picture = lends ? nullptr : output.Canvas();
        // A change no picture took (recording went off, the grab failed) stays with the
        // grabber, which reports it again at the next wait.
        if (!takePicture(grabber, picture, lends ? &lent : nullptr, mt))
            continue;
        lastPictureMt = mt;
        // The grid of periods holds the rate even when a picture comes a little late.
        nextGrab = period > 0 ? std::max(nextGrab + period, CaptureClockMs()) : 0;
        FHasChanges = true;
        HandingOver();
        if (std::exchange(first, false))
            BlankUntil(output, mt);
        if (lends)
            output.AddLent(std::move(lent), mt);
        else
            output.AddChanged(picture, mt);
    }
    Retire();
    // A stop that came before the worker ran still finds the switch-on's picture in the track.
    HandOverSwitchOnPicture(output);
    CloseOutput(output);
}

void TMFScreenRecorderThread::ExecutePaced(ScreenGrabber& grabber, TScreenOutput& output) {
    const int period = 1000 / std::max(1, FOutput.FramePS);
    const bool lends = LendsPictures();
    std::vector<uint8_t> picture(lends ? 0 : std::size_t(grabber.stride()) * FCaptureRect.height(),
                                 0);
    std::shared_ptr<const uint8_t> lent;
    bool first = true, neverOn = true;
    FHasChanges = true;
    bool on = false;
    Ready(output, grabber);
    while (!Terminated()) {
        // Everything is looked at afresh once the worker first finds recording on.
        if (FRecording && SwitchedOn(neverOn))
            continue;
        // The switch-on's picture goes first, before anything else the worker does, also when
        // recording went off again before the worker ran.
        if (HandOverSwitchOnPicture(output)) {
            first = false;
            WaitUnlessEnded(int(std::max<int64_t>(1, period + FRecordingSince - CaptureClockMs())),
                            [this] { return FLastAsked.load(); });
            continue;
        }
        // Past an end told as passed the screen shows what came after the user's act: recording
        // is as good as off.
        if (!FRecording || PastPassedEnd()) {
            TellSwitchOff(output, on);
            SleepMs(period / 2);
            continue;
        }
        on = true;
        const int64_t t0 = CaptureClockMs();
        // While a picture waits for the track's encoder no other is grabbed: a copying grab of
        // the whole screen takes this thread (raised above the rest of the program where the
        // system allows) a good part of a frame period, time that the encoder and the sound's
        // writers lack on a busy machine, for a picture that would only wait behind it or
        // replace it. The period passes without a picture; a pause or a stop that asks for the
        // screen as it is always gets one.
        if (lends && !FLastAsked && output.LeaveOutWhileBehind(true)) {
            *FLeftOut = output.LeftOut();
            WaitUnlessEnded(period, [this] { return FLastAsked.load(); });
            continue;
        }
        if (grabber.lost() && !Regain(grabber))
            continue;
        // A failed grab leaves the previous picture, which is passed on; after a pause, nothing.
        std::shared_ptr<const uint8_t> taken;
        int64_t mt = 0;
        if (!takePicture(grabber, picture.data(), lends ? &taken : nullptr, mt) &&
            !StampWhileRecording(mt))
            continue;
        if (taken)
            lent = std::move(taken);
        HandingOver();
        if (std::exchange(first, false))
            BlankUntil(output, mt);
        if (lends)
            output.AddLent(lent, mt);
        else
            output.AddPaced(picture.data(), mt);
        // A pause or a stop that asks for the screen as it is gets it at once.
        WaitUnlessEnded(int(std::max<int64_t>(1, period + t0 - CaptureClockMs())),
                        [this] { return FLastAsked.load(); });
    }
    Retire();
    // A stop that came before the worker ran still finds the switch-on's picture in the track.
    HandOverSwitchOnPicture(output);
    CloseOutput(output);
}

TMFScreenRecorder::TMFScreenRecorder() = default;

TMFScreenRecorder::~TMFScreenRecorder() {
    if (FScreenRecorderThread || FCursorRecorderThread)
        StopRecord();
}

void TMFScreenRecorder::SetParams(const QRect& InputRect, const QString& OutputFileName,
                                  uint8_t ACompressMode, bool ACompressHA, uint8_t ACaptureMethod,
                                  int FramePs, int Quality, int ABackupTimeMs,
                                  TRBufferMailbox* AVideoRecorderThread,
                                  platform::system::SharedFolder AFolder) {
    FCaptureRect = InputRect;
    FOutputFileName = OutputFileName;
    FFolder = std::move(AFolder);
    FCompressMode = ACompressMode;
    FCompressHA = ACompressHA;
    FCaptureMethod = ACaptureMethod;
    FFramePS = FramePs;
    FQuality = Quality;
    FBackupTimeMs = ABackupTimeMs;
    FVideoRecorderThread = AVideoRecorderThread;
}

std::unique_ptr<TMFScreenRecorderThread> TMFScreenRecorder::CreateScreenThread() {
    TScreenOutputParams output;
    output.Width = FCaptureRect.width();
    output.Height = FCaptureRect.height();
    output.FileName = FOutputFileName;
    output.Folder = FFolder;
    output.Mode = FCompressMode;
    output.UseHardware = FCompressHA;
    output.FramePS = FFramePS;
    output.Quality = FQuality;
    output.BackupTimeMs = FBackupTimeMs;
    output.Link = FLink;
    return std::make_unique<TMFScreenRecorderThread>(FCaptureRect, output, FCaptureMethod, Display);
}

std::unique_ptr<TCursorRecorderThread> TMFScreenRecorder::CreateCursorThread() {
    // In video mode the base name is empty, so no track file is written.
    const QString base = FCompressMode == ScreenModeLive ? QString() : FOutputFileName;
    return std::make_unique<TCursorRecorderThread>(FCaptureRect.topLeft(), base, FFramePS,
                                                   FBackupTimeMs, FCaptureMethod, Display, FFolder);
}

void TMFScreenRecorder::StartRecord() {
    FHWinSize = std::make_unique<platform::system::MessageReceiver>();
    FHWinSize->on(platform::system::msg::ScreenRecorderFileSize, [this](int64_t wParam, int64_t) {
        try {
            if (OnReceiveSize)
                OnReceiveSize(int(wParam));
        } catch (...) {
            // A failing size display must not disturb the recording.
        }
    });
    FLink = std::make_shared<TScreenOutputLink>(FVideoRecorderThread, FHWinSize.get());
    FFailures.clear();
    FCursorRecorderThread = CreateCursorThread();
    FScreenRecorderThread = CreateScreenThread();
    FCursorRecorderThread->Start();
    FScreenRecorderThread->Start();
    FScreenRecorderThread->WaitUntilReady(ReadyLimitMs);
}

std::array<TCaptureWorker*, 2> TMFScreenRecorder::Workers() const {
    return {FScreenRecorderThread.get(), FCursorRecorderThread.get()};
}

void TMFScreenRecorder::SetStartTime(int64_t value) {
    for (TCaptureWorker* w : Workers())
        if (w)
            w->SetStartTime(value);
}

void TMFScreenRecorder::SetPauseTime(int64_t value, bool passed) {
    // The pointer's samples end where the pictures do.
    for (TCaptureWorker* w : Workers())
        if (w)
            w->SetPauseTime(value, passed);
}

void TMFScreenRecorder::SetTotalPause(int64_t value) {
    for (TCaptureWorker* w : Workers())
        if (w)
            w->SetTotalPause(value);
}

void TMFScreenRecorder::SetRecording(bool value) {
    // Capture starts before the cursor and pauses after it, so the track stays within the
    // span of the pictures.
    if (value) {
        if (FScreenRecorderThread)
            FScreenRecorderThread->SwitchOn();
        if (FCursorRecorderThread)
            FCursorRecorderThread->StartRecording();
    } else {
        if (FScreenRecorderThread) {
            FScreenRecorderThread->WaitForFirstPicture(FirstPictureLimitMs);
            FScreenRecorderThread->TakeLastPicture(FirstPictureLimitMs);
        }
        if (FCursorRecorderThread)
            FCursorRecorderThread->StopRecording();
        if (FScreenRecorderThread)
            FScreenRecorderThread->StopRecording();
    }
}

void TMFScreenRecorder::Abandon() {
    if (FCursorRecorderThread)
        FCursorRecorderThread->Abandon();
}

void TMFScreenRecorder::ForgetClicksFrom(uint32_t pressTime) {
    if (FCursorRecorderThread)
        FCursorRecorderThread->ForgetClicksFrom(pressTime);
}

void TMFScreenRecorder::ForgetClick(uint32_t pressTime, uint32_t releaseTime) {
    if (FCursorRecorderThread)
        FCursorRecorderThread->ForgetClick(pressTime, releaseTime);
}

void TMFScreenRecorder::Terminate() {
    if (FScreenRecorderThread)
        FScreenRecorderThread->Terminate();
    if (FCursorRecorderThread)
        FCursorRecorderThread->Terminate();
}

void TMFScreenRecorder::StopScreenThread(const QString& prefix) {
    const QString step = prefix + QStringLiteral(":ScreenRecorderThread");
    Breadcrumb(step);
    if (!FScreenRecorderThread)
        return;
    TMFScreenRecorderThread& thread = *FScreenRecorderThread;
    thread.Terminate();
    const QString status = thread.GetStatus();
    Breadcrumb(step + QStringLiteral("_wf_") + status);
    if (status.size() > 5)
        SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_wf_") + status);
    if (thread.InitErr())
        SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_initerr_") +
                          thread.LastStrError());
    if (!thread.HasChanges())
        SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_changes_") +
                          thread.LastStrError());
    // The worker finishes the track's file as it ends: a failure of its writes is known then.
    // One that never ends tells the failure it had so far.
    const QString failedSoFar = thread.Failure();
    const auto leftOut = thread.LeftOut();
    if (!FinishWorker(std::move(FScreenRecorderThread), prefix,
                      QStringLiteral(":ScreenRecorderThread"), Breadcrumb, StopLimitMs,
                      &FFailures) &&
        !failedSoFar.isEmpty())
        FFailures << failedSoFar;
    // Pictures the encoder could not keep up with were left out rather than held in memory,
    // where a kill would lose them all.
    if (const int64_t dropped = *leftOut; dropped > 0)
        Breadcrumb(step + QStringLiteral("_dropped_") + QString::number(dropped));
    // A worker left behind keeps its output stage; from now on it reaches neither the size
    // receiver nor the live recorder's mailbox, which are freed after the stop.
    FLink->Cut(StopLimitMs);
}

void TMFScreenRecorder::StopCursorThread(const QString& prefix) {
    const QString step = prefix + QStringLiteral(":CursorRecorderThread");
    Breadcrumb(step);
    if (!FCursorRecorderThread)
        return;
    FCursorRecorderThread->Terminate();
    Breadcrumb(step + QStringLiteral("_wf_") + FCursorRecorderThread->GetStatus());
    FinishWorker(std::move(FCursorRecorderThread), prefix, QStringLiteral(":CursorRecorderThread"),
                 Breadcrumb, StopLimitMs);
}

void TMFScreenRecorder::StopRecord() {
    const QString prefix = SettingsRecord.LastStep.text();
    // The capture thread ends first, so every picture is taken before the track is written.
    StopScreenThread(prefix);
    StopCursorThread(prefix);
    Breadcrumb(prefix + QStringLiteral(":DeallocateHWnd"));
    FHWinSize.reset();
    Breadcrumb(prefix + QStringLiteral(":EndStopRecord"));
}
