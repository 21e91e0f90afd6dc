/*
 * Passes the screen worker's pictures to the sink that FParams.Mode selects: a file queue, an
 * encoder track with its own thread, or a mailbox reached through a link that can be cut. Prepare
 * builds the queue or the track, and has to run before pictures arrive in those two modes. Mode 0
 * works with raw pointers to pictures of the queue, each going back to it through Write or
 * Release, while lent pictures travel as shared pointers. Close writes what is pending, ends the
 * sink and frees it.
 */
#include "capture/UScreenOutput.h"

#include "media/UMFEncoderH264.h"
#include "platform/system/Messages.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

// Quality 80 gives 20 * 20 / 50 = 8 and 100 gives 0; at 12 and below the clamp holds the step at
// 35.
int ScreenQStep(int quality) {
    return std::clamp((100 - quality) * 20 / 50, 0, 35);
}

// At 30 fps, 33 ms is still slot 0 (990 / 1000) and 34 ms is slot 1.
int64_t FrameSlot(int64_t mt, int fps) {
    return mt * fps / 1000;
}

void TScreenOutputLink::SetScreenData(const uint8_t* picture, int width, int height, int stride) {
    std::lock_guard lock(FLock);
    // FCut is read under the lock, so a call that was waiting for it during a cut sees the flag.
    // The lock stays held through the mailbox call, which is what lets Cut wait for it.
    if (!FCut && FMailbox)
        FMailbox->SetScreenData(picture, width, height, stride);
}

void TScreenOutputLink::SetScreenPicture(std::shared_ptr<const uint8_t> picture, int width,
                                         int height, int stride) {
    std::lock_guard lock(FLock);
    if (!FCut && FMailbox)
        FMailbox->SetScreenPicture(std::move(picture), width, height, stride);
}

void TScreenOutputLink::PostSize(int64_t kilobytes) {
    std::lock_guard lock(FLock);
    if (!FCut)
        platform::system::postMessage(FSizeReceiver, platform::system::msg::ScreenRecorderFileSize,
                                      kilobytes);
}

void TScreenOutputLink::Cut(int waitMs) {
    // Set before the wait: otherwise new hand-overs could still begin while Cut waits for the
    // current one.
    FCut = true;
    if (FLock.try_lock_for(std::chrono::milliseconds(waitMs)))
        FLock.unlock();
}

TScreenOutput::TScreenOutput(const TScreenOutputParams& params, ResultSink result,
                             std::function<bool()> stopping, TScreenTrack::Clock recorded)
    : CreateEncoder([] { return std::make_unique<TMFEncoderH264Ex>(); }), FParams(params),
      FResult(std::move(result)), FStopping(std::move(stopping)), FRecorded(std::move(recorded)) {}

TScreenOutput::~TScreenOutput() {
    // The track's thread reports the size through this stage: it ends first.
    FTrack.reset();
}

void TScreenOutput::Prepare() {
    if (FParams.Mode == ScreenModeTVF) {
        FQueue = std::make_unique<TScreenVideoQueue>(FParams.Width, FParams.Height);
        FQueue->Start(ScreenQStep(FParams.Quality), FParams.BackupTimeMs, FParams.FileName,
                      FParams.Folder);
    } else if (FParams.Mode == ScreenModeMP4) {
        std::unique_ptr<TMFEncoder> encoder = CreateEncoder();
        encoder->UseHardware = FParams.UseHardware;
        encoder->UseVFR = false;
        encoder->Recoverable = true;
        encoder->InputStride = Stride();
        encoder->Folder = FParams.Folder;
        // Odd sizes lose their last column or row, as 4:2:0 video needs even ones: 1367 becomes
        // 1366. InputStride keeps the full width, so rows are still found.
        encoder->SetParams(FParams.Width - FParams.Width % 2, FParams.Height - FParams.Height % 2,
                           FParams.FramePS, FParams.Quality, false, 44100, 96, FParams.FileName);
        if (const int32_t hr = encoder->StartEncode(); hr != MF_S_OK) {
            // A failed encoder never moves its clock: nothing can be written.
            FResult(hr, 1);
            FStartError = encoder->LastError();
            if (FStartError.isEmpty())
                FStartError = QStringLiteral("the encoder did not start");
            return;
        }
        // The size callback runs on the track's thread, the only one that touches FLastSizeTime in
        // mode 1.
        FTrack = std::make_unique<TScreenTrack>(
            std::move(encoder), Stride(), FResult, FParams.Steps, FStopping,
            [this](int64_t mt, uint64_t bytes) { PostSize(mt, int64_t(bytes)); }, FRecorded);
    }
}

uint8_t* TScreenOutput::Canvas() {
    if (FQueue && !FCanvas)
        FCanvas = FQueue->Canvas();
    return FCanvas;
}

uint8_t* TScreenOutput::Adopt(const uint8_t* picture) {
    // The canvas is given up here, so the next Canvas() call fetches another picture and the
    // capture can't draw over one already queued.
    if (picture == FCanvas) {
        FCanvas = nullptr;
        return const_cast<uint8_t*>(picture);
    }
    uint8_t* own = FQueue->Canvas();
    std::memcpy(own, picture, std::size_t(Stride()) * FParams.Height);
    return own;
}

void TScreenOutput::ClearPending() {
    if (FPending)
        FQueue->Release(FPending);
    FPending = nullptr;
}

void TScreenOutput::AddChanged(const uint8_t* picture, int64_t mt) {
    if (FParams.Mode == ScreenModeTVF)
        AddSlotted(picture, mt);
    else
        AddPaced(picture, mt);
}

void TScreenOutput::AddPaced(const uint8_t* picture, int64_t mt) {
    if (FParams.Mode == ScreenModeTVF) {
        WriteFrame(picture, mt);
        PostSize(mt, FQueue ? FQueue->Bytes() : 0);
    } else if (FParams.Mode == ScreenModeLive && FParams.Link) {
        FParams.Link->SetScreenData(picture, FParams.Width, FParams.Height, Stride());
    }
}

void TScreenOutput::AddLent(std::shared_ptr<const uint8_t> picture, int64_t mt) {
    if (!picture)
        return;
    if (FTrack)
        FTrack->Add(std::move(picture), mt);
    else if (FParams.Mode == ScreenModeLive && FParams.Link)
        FParams.Link->SetScreenPicture(std::move(picture), FParams.Width, FParams.Height, Stride());
}

int TScreenOutput::PicturesLentMost() const {
    if (FParams.Mode == ScreenModeMP4)
        return int(TScreenTrack::PicturesHeld(std::size_t(Stride()) * FParams.Height)) + 1;
    return FParams.Mode == ScreenModeLive ? 3 : 0;
}

bool TScreenOutput::LeaveOutWhileBehind(bool costly) {
    return FTrack && FTrack->LeaveOutWhileBehind(costly);
}

void TScreenOutput::WriteFrame(const uint8_t* picture, int64_t mt) {
    if (FQueue)
        FQueue->Write(Adopt(picture), mt);
}

void TScreenOutput::AddSlotted(const uint8_t* picture, int64_t mt) {
    if (!FQueue)
        return;
    // At 30 fps, pictures at 0, 10 and 20 ms share slot 0: the first is written, the last stays
    // pending. One at 34 ms (slot 1) discards it; one at 70 ms (slot 2) has it written first, with
    // its own time 20.
    const int64_t slot = FrameSlot(mt, FParams.FramePS);
    if (slot > FLastSlot) {
        // A pending picture is shown during the slots left empty before this one.
        if (slot - FLastSlot > 1)
            WritePending();
        ClearPending();
        WriteFrame(picture, mt);
        FLastSlot = slot;
        PostSize(mt, FQueue->Bytes());
        return;
    }
    uint8_t* newer = Adopt(picture);
    ClearPending();
    FPending = newer;
    FPendingTime = mt;
}

void TScreenOutput::AddStill(int64_t mt) {
    if (FTrack)
        FTrack->AddStill(mt);
}

void TScreenOutput::SwitchedOff(int64_t mt) {
    WritePending();
    if (FTrack)
        FTrack->SwitchedOff(mt);
}

void TScreenOutput::Settle() {
    if (FTrack)
        FTrack->Settle();
}

void TScreenOutput::WritePending() {
    // FPending is cleared as Write takes the picture, so ClearPending can't release it as well.
    if (FPending)
        FQueue->Write(std::exchange(FPending, nullptr), FPendingTime);
}

void TScreenOutput::EndAt(int64_t endMs) {
    FEndsThere = true;
    if (FTrack)
        FTrack->EndAt(endMs);
}

QString TScreenOutput::Close(int64_t endMs, const std::function<void(int status)>& status) {
    if (FQueue) {
        WritePending();
        FQueue->Stop(endMs, FEndsThere);
        FQueue.reset();
        FCanvas = nullptr;
        status(3);
    }
    QString failure;
    if (FTrack) {
        failure = FTrack->Close(endMs, status);
        // Read after the track's Close, which joins the thread that may still be counting, and
        // before the track is freed.
        FLeftOut = FTrack->LeftOut();
        FTrack.reset();
        status(6);
    }
    return failure;
}

int64_t TScreenOutput::LeftOut() const {
    return FTrack ? FTrack->LeftOut() : FLeftOut;
}

void TScreenOutput::PostSize(int64_t mt, int64_t bytes) {
    // Paced by recording time: after a post at 510 ms the next needs more than 1010. Sizes in
    // between are dropped.
    if (!FParams.Link || mt <= FLastSizeTime + 500)
        return;
    FParams.Link->PostSize(bytes / 1024);
    FLastSizeTime = mt;
}
