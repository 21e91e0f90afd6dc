#include "capture/UScreenOutput.h"

#include "media/UMFEncoderH264.h"
#include "platform/system/Messages.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

int ScreenQStep(int quality) {
    return std::clamp((100 - quality) * 20 / 50, 0, 35);
}

int64_t FrameSlot(int64_t mt, int fps) {
    return mt * fps / 1000;
}

void TScreenOutputLink::SetScreenData(const uint8_t* picture, int width, int height, int stride) {
    std::lock_guard lock(FLock);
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
    FCut = true;
    if (FLock.try_lock_for(std::chrono::milliseconds(waitMs)))
        FLock.unlock();
}

TScreenOutput::TScreenOutput(const TScreenOutputParams& params, ResultSink result,
                             std::function<bool()> stopping)
    : CreateEncoder([] { return std::make_unique<TMFEncoderH264Ex>(); }), FParams(params),
      FResult(std::move(result)), FStopping(std::move(stopping)) {}

TScreenOutput::~TScreenOutput() = default;

void TScreenOutput::Prepare() {
    if (FParams.Mode == ScreenModeTVF) {
        FQueue = std::make_unique<TScreenVideoQueue>(FParams.Width, FParams.Height);
        FQueue->Start(ScreenQStep(FParams.Quality), FParams.BackupTimeMs, FParams.FileName);
    } else if (FParams.Mode == ScreenModeMP4) {
        FW2 = FParams.Width - FParams.Width % 2;
        FH2 = FParams.Height - FParams.Height % 2;
        FEncoderPicture.assign(std::size_t(FW2) * FH2 * 4, 128);
        FEncoder = CreateEncoder();
        FEncoder->UseHardware = FParams.UseHardware;
        FEncoder->UseVFR = false;
        FEncoder->Recoverable = true;
        FEncoder->SetParams(FW2, FH2, FParams.FramePS, FParams.Quality, false, 44100, 96,
                            FParams.FileName);
        if (const int32_t hr = FEncoder->StartEncode(); hr != MF_S_OK) {
            // A failed encoder never moves its clock: nothing can be written.
            FResult(hr, 1);
            FStartError = FEncoder->LastError();
            if (FStartError.isEmpty())
                FStartError = QStringLiteral("the encoder did not start");
            FEncoder.reset();
        }
    }
}

uint8_t* TScreenOutput::Canvas() {
    if (FQueue) {
        if (!FCanvas)
            FCanvas = FQueue->Canvas();
        return FCanvas;
    }
    FPicture.resize(std::size_t(Stride()) * FParams.Height);
    return FPicture.data();
}

uint8_t* TScreenOutput::Adopt(const uint8_t* picture) {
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
        PostSize(mt);
    } else if (FParams.Mode == ScreenModeMP4) {
        AddConstantRate(picture, mt);
    } else if (FParams.Mode == ScreenModeLive && FParams.Link) {
        FParams.Link->SetScreenData(picture, FParams.Width, FParams.Height, Stride());
    }
}

void TScreenOutput::AddLent(std::shared_ptr<const uint8_t> picture) {
    if (FParams.Mode == ScreenModeLive && FParams.Link && picture)
        FParams.Link->SetScreenPicture(std::move(picture), FParams.Width, FParams.Height, Stride());
}

void TScreenOutput::WriteFrame(const uint8_t* picture, int64_t mt) {
    if (FQueue)
        FQueue->Write(Adopt(picture), mt);
}

void TScreenOutput::AddSlotted(const uint8_t* picture, int64_t mt) {
    if (!FQueue)
        return;
    const int64_t slot = FrameSlot(mt, FParams.FramePS);
    if (slot > FLastSlot) {
        // A pending picture is shown during the slots left empty before this one.
        if (FPending && slot - FLastSlot > 1)
            FQueue->Write(std::exchange(FPending, nullptr), FPendingTime);
        ClearPending();
        WriteFrame(picture, mt);
        FLastSlot = slot;
        PostSize(mt);
        return;
    }
    uint8_t* newer = Adopt(picture);
    ClearPending();
    FPending = newer;
    FPendingTime = mt;
}

void TScreenOutput::CopyToEncoderPicture(const uint8_t* picture) {
    for (int y = 0; y < FH2; ++y)
        std::memcpy(FEncoderPicture.data() + std::size_t(y) * FW2 * 4,
                    picture + std::size_t(y) * Stride(), std::size_t(FW2) * 4);
}

int64_t TScreenOutput::SlotEndMs() const {
    return (FEncoder->SampleVideoStart() + FEncoder->SampleVideoDuration()) / 10000;
}

void TScreenOutput::Encode(const uint8_t* picture, int step) {
    FResult(FEncoder->AddVideoFrame(picture), step);
}

void TScreenOutput::FillSlot(int pictureStep, int gapStep) {
    if (!FWritten)
        EncodeNewPicture(pictureStep);
    else if (RepeatsPicture())
        Encode(FEncoderPicture.data(), pictureStep);
    else
        Encode(nullptr, gapStep);
}

void TScreenOutput::EncodeNewPicture(int step) {
    Encode(FEncoderPicture.data(), step);
    FWritten = true;
    FHeldUntil = FEncoder->GetVideoStatistics().samplesReceived;
}

bool TScreenOutput::RepeatsPicture() {
    return FEncoder->GetVideoStatistics().samplesStored < FHeldUntil;
}

void TScreenOutput::FillTo(int64_t untilMs, int64_t maxSlots, bool stoppable, int pictureStep,
                           int gapStep) {
    for (int64_t n = 0; n < maxSlots && SlotEndMs() < untilMs && !(stoppable && FStopping()); ++n) {
        const int64_t before = FEncoder->SampleVideoStart();
        FillSlot(pictureStep, gapStep);
        if (FEncoder->SampleVideoStart() == before)
            return;
    }
}

void TScreenOutput::AddConstantRate(const uint8_t* picture, int64_t mt) {
    if (!FEncoder)
        return;
    // The slots before the first picture (the capture starting late on a busy machine) hold
    // it: nothing the screen never showed is recorded.
    if (!FPictured) {
        CopyToEncoderPicture(picture);
        FPictured = true;
    }
    if (mt < FEncoder->SampleVideoStart() / 10000) {
        CopyToEncoderPicture(picture);
        FWritten = false;
    } else {
        // At most ten minutes of slots per picture: a clock far ahead is caught up over the
        // following pictures instead of holding the capture loop.
        FillTo(mt, int64_t(FParams.FramePS) * 600, true, 2, 3);
        CopyToEncoderPicture(picture);
        EncodeNewPicture(4);
    }
    if (!FStopping())
        PostSize(mt);
}

void TScreenOutput::AddStill(int64_t mt) {
    if (FParams.Mode == ScreenModeMP4 && FEncoder && FPictured)
        FillTo(mt, int64_t(FParams.FramePS) * 600, true, 2, 3);
}

void TScreenOutput::Close(int64_t endMs) {
    if (FQueue) {
        if (FPending)
            FQueue->Write(std::exchange(FPending, nullptr), FPendingTime);
        FQueue->Stop(endMs);
        FQueue.reset();
        FCanvas = nullptr;
    }
    if (FEncoder) {
        // Every picture taken goes into the file first: a kill during the tail or the finish
        // then loses none, and the tail's slots after a picture the file keeps are gaps
        // rather than the picture encoded again. Should this write fail, the finish still
        // writes what it can.
        FEncoder->CutFragment();
        // The tail reaches the recording's end, so the video is never shorter than its sound.
        FillTo(endMs, INT64_MAX, false, 5, 6);
        Encode(FEncoderPicture.data(), 7);
        FResult(FEncoder->StopEncode(), 8);
        FEncoder.reset();
    }
}

void TScreenOutput::PostSize(int64_t mt) {
    if (!FParams.Link || mt <= FLastSizeTime + 500)
        return;
    const int64_t bytes = FEncoder ? int64_t(FEncoder->GetVideoCompressedSize())
                          : FQueue ? FQueue->Bytes()
                                   : 0;
    FParams.Link->PostSize(bytes / 1024);
    FLastSizeTime = mt;
}
