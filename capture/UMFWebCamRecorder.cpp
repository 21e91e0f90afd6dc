/*
 * Runs one camera on a worker thread and turns its frames into a preview, pictures for a live
 * recorder and an H.264 track. The owner builds the worker around a one-frame ring and two message
 * links. Each frame is decoded, copied for the encoder while recording, converted to BGRA,
 * recorded and written to the ring, and a posted message then makes the owner read it. File name,
 * live recorder pointer and error text cross threads under their own locks; encoder, session and
 * frame buffers belong to the worker. A stop ends the worker first and closes the links before it
 * frees the receivers.
 */
#include "capture/UMFWebCamRecorder.h"

#include "capture/URVideoRecorder.h"
#include "core/URSettings.h"
#include "media/UCircleBuffer.h"
#include "media/UMFEncoderH264.h"
#include "platform/camera/CaptureSession.h"
#include "platform/system/Messages.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>

namespace camera = platform::camera;
namespace msg = platform::system::msg;

namespace {

bool Is(const TRGuid& a, const TRGuid& b) {
    return SameGuid(a, b);
}

// The three layouts here must match the FNativeInput test in Prepare. Any other layout gets the
// last encoder, which HandleFrame feeds with the converted BGRA picture.
std::unique_ptr<TMFEncoder> MakeEncoder(const TRGuid& subType) {
    if (Is(subType, MFVideoFormat_YUY2))
        return std::make_unique<TMFEncoderH264_YUY2>();
    if (Is(subType, MFVideoFormat_NV12))
        return std::make_unique<TMFEncoderH264_NV12>();
    if (Is(subType, MFVideoFormat_I420))
        return std::make_unique<TMFEncoderH264_I420>();
    return std::make_unique<TMFEncoderH264Ex>();
}

} // namespace

TMFWebCamRecorderThread::TMFWebCamRecorderThread(
    const QString& WebCamName, const TWebCamFormat& WebCamFormat, int ABackupTimeMs,
    const QString& FileName, bool ACompressHA, std::shared_ptr<TReceiverLink> HWin,
    std::shared_ptr<TReceiverLink> HWinSize,
    std::shared_ptr<TCircleBufferThread> CircleBufferCapture, int AQuality, bool ARecording)
    : FWebCamName(WebCamName), FWebCamFormat(WebCamFormat), FFileName(FileName),
      FCompressHA(ACompressHA), FBackupTimeMs(ABackupTimeMs), FQuality(AQuality),
      FHWin(std::move(HWin)), FHWinSize(std::move(HWinSize)),
      FCircleBufferCapture(std::move(CircleBufferCapture)) {
    // Set before the thread exists, so the first decoded frame can already be recorded.
    if (ARecording)
        StartRecording();
}

TMFWebCamRecorderThread::~TMFWebCamRecorderThread() {
    // Execute uses members of this class, and they are destroyed before the base class, so the
    // worker has to be ended and waited for here.
    Terminate();
    WaitFor(60000);
}

QString TMFWebCamRecorderThread::GetStatus() const {
    return CaptureStatusText(Started(), Terminated(), Finished(), Recording(), m_status(), m_hr(),
                             m_step(), QLatin1Char('-'));
}

QString TMFWebCamRecorderThread::OpenError() const {
    std::lock_guard lock(FErrorLock);
    return FOpenError;
}

// Prepare allocates the encode buffer only for a non-empty name, and StartEncoder reads the name
// at the first recorded frame. A rename therefore works from one non-empty name to another, up to
// that frame.
void TMFWebCamRecorderThread::SetFileName(const QString& FileName) {
    const std::lock_guard lock(FFileLock);
    FFileName = FileName;
}

QString TMFWebCamRecorderThread::FileName() const {
    const std::lock_guard lock(FFileLock);
    return FFileName;
}

void TMFWebCamRecorderThread::OpenDevice() {
    QString error;
    try {
        const auto target = ResolveWebCam(FWebCamName, FWebCamFormat);
        if (!target) {
            error = QStringLiteral("camera not found");
        } else {
            FSession = std::make_unique<camera::CaptureSession>(
                target->Path, camera::Mode{target->PixelFormat,
                                           target->Width,
                                           target->Height,
                                           {target->RateNum, target->RateDen}});
            // Success leaves here, so the lines after the try run only for a camera that was not
            // found or that threw.
            return;
        }
    } catch (const camera::CameraError& e) {
        error = QString::fromUtf8(e.what());
    }
    std::lock_guard lock(FErrorLock);
    // The text is stored before the flag goes up, so a thread that sees OpenFailed also finds the
    // reason.
    FOpenError = error;
    FOpenFailed = true;
}

void TMFWebCamRecorderThread::Prepare() {
    W = FWebCamFormat.Width;
    H = FWebCamFormat.Height;
    EW = WebCamEncodeSide(W);
    EH = WebCamEncodeSide(H);
    const int stride = FSession ? FSession->stride() : 0;
    // A missing stride falls back to two bytes per pixel, 1280 for a width of 640.
    FFrames.Setup(FWebCamFormat.SubType, W, H, stride > 0 ? stride : W * 2);
    FEncoderType = FFrames.DecodedType();
    FNativeInput = Is(FEncoderType, MFVideoFormat_YUY2) || Is(FEncoderType, MFVideoFormat_NV12) ||
                   Is(FEncoderType, MFVideoFormat_I420);
    // An empty buffer also tells HandleFrame that no file is written. Four bytes per pixel fit
    // BGRA, the largest layout copied here; YUY2 needs two and the planar ones one and a half.
    if (!FileName().isEmpty())
        FEncodeBuffer.assign(size_t(EW) * size_t(EH) * 4, 0);
    FBufferARGB.assign(size_t(W) * size_t(H) * 4, 0);
}

// The status numbers rise with progress: 1 after the open attempt, 2 prepared, 3 polling, 4 loop
// left, 5 to 8 inside Finish, 9 done. GetStatus thus shows how far a worker that does not end has
// come.
void TMFWebCamRecorderThread::Execute() {
    OpenDevice();
    SetStatus(1);
    // Without a picture size there is nothing to allocate or convert. The camera is released and
    // the worker idles until it is told to end, as every other worker does.
    if (FWebCamFormat.Width <= 0 || FWebCamFormat.Height <= 0) {
        FSession.reset();
        while (!Terminated())
            SleepMs(PollMs);
        return;
    }
    Prepare();
    SetStatus(2);
    while (!Terminated()) {
        Poll();
        // Moves the recorded length on even when no frame came, so that Finish can fill up a
        // stalled camera's track. With the clock at 12000, a start at 5000 and 2000 of pauses, it
        // is 5000 ms.
        if (FRecording && !FFirst)
            FLastT = std::max<int64_t>(0, CaptureClockMs() - FStartTime - FTotalPause);
        SetStatus(3);
    }
    SetStatus(4);
    Finish();
    SetStatus(9);
}

void TMFWebCamRecorderThread::Poll() {
    // A camera that did not open fails every read at once: the worker polls on without frames
    // and ends as with any camera, so a stop's breadcrumbs tell how far it got.
    if (FSession) {
        try {
            // The wait for a frame is bounded, so a stalled camera never holds up the stop.
            FSession->nextFrame(PollMs, [this](const camera::Frame& frame) { HandleFrame(frame); });
            return;
        } catch (const camera::CameraError&) {
        }
    }
    // Reached without a session or after a failed read; the sleep keeps the loop in Execute from
    // spinning.
    SleepMs(PollMs);
}

void TMFWebCamRecorderThread::HandleFrame(const camera::Frame& frame) {
    const uint8_t* data = frame.data;
    size_t bytes = frame.bytes;
    if (!FFrames.Decode(data, bytes))
        return;
    // One reading of the flag per frame: the frame copied for the encoder is the one written.
    // A frame past an end told as passed shows what came after the user's act.
    const bool recording = FRecording && !PastPassedEnd();
    // The native copy is taken from the decoded frame, while the BGRA copy further down has to
    // wait until ToBgra has filled its buffer. FNativeInput lets just one of them run.
    if (recording && !FEncodeBuffer.empty() && FNativeInput)
        CopyNative(data, bytes);
    if (!FFrames.ToBgra(data, bytes, FBufferARGB.data()))
        return;
    if (recording && !FEncodeBuffer.empty() && !FNativeInput)
        CopyBgraForEncoder();
    if (recording)
        Record(frame.timeMs);
    // The message goes out only when the ring reports bytes written, so none is posted for a
    // picture that did not go in.
    if (FCircleBufferCapture && FHWin &&
        FCircleBufferCapture->Write(FBufferARGB.data(), int(FBufferARGB.size())) > 0)
        FHWin->Post(msg::WebcamPreviewFrame);
}

void TMFWebCamRecorderThread::CopyNative(const uint8_t* data, size_t bytes) {
    uint8_t* out = FEncodeBuffer.data();
    if (Is(FEncoderType, MFVideoFormat_YUY2)) {
        // YUY2 is packed at two bytes per pixel, so a single copy of EW * 2 bytes per row crops
        // the whole picture.
        CopyPictureRows(data, bytes, FFrames.DecodedStride(), out, EW * 2, EW * 2, EH);
        return;
    }
    // Planar pictures are cropped plane by plane: the luma plane, then the chroma plane(s).
    const int stride = FFrames.DecodedStride();
    // The source plane spans all H rows, not the EH rows that are copied. With H at 481, an offset
    // built from EH would start the chroma one row too early.
    const size_t lumaBytes = size_t(stride) * size_t(H);
    // A frame shorter than its luma plane stops here; the unsigned subtraction for the bytes left
    // would otherwise wrap to a huge number.
    if (!CopyPictureRows(data, bytes, stride, out, EW, EW, EH) || bytes < lumaBytes)
        return;
    out += size_t(EW) * size_t(EH);
    const uint8_t* chroma = data + lumaBytes;
    const size_t left = bytes - lumaBytes;
    if (Is(FEncoderType, MFVideoFormat_NV12)) {
        // NV12 interleaves both chroma parts, so a row is as wide as a luma row and only the
        // number of rows is halved.
        CopyPictureRows(chroma, left, stride, out, EW, EW, EH / 2);
        return;
    }
    // I420 example with a 641 x 481 picture and stride 641: the chroma stride is 321 and a plane
    // holds 321 * 241 = 77361 bytes, of which 320 x 240 are copied. The output planes are packed
    // without padding, so the second one starts 76800 bytes after the first.
    const int cstride = (stride + 1) / 2;
    const size_t planeBytes = size_t(cstride) * size_t((H + 1) / 2);
    if (!CopyPictureRows(chroma, left, cstride, out, EW / 2, EW / 2, EH / 2) || left < planeBytes)
        return;
    CopyPictureRows(chroma + planeBytes, left - planeBytes, cstride,
                    out + size_t(EW / 2) * (EH / 2), EW / 2, EW / 2, EH / 2);
}

void TMFWebCamRecorderThread::CopyBgraForEncoder() {
    // Odd sides lose their last column or row: at W 641 a source row has 2564 bytes and 2560 are
    // copied.
    CopyPictureRows(FBufferARGB.data(), FBufferARGB.size(), W * 4, FEncodeBuffer.data(), EW * 4,
                    EW * 4, EH);
}

// Runs at the first recorded frame, so the quality and file name in force at that moment are the
// ones used.
void TMFWebCamRecorderThread::StartEncoder() {
    FEncoder = CreateEncoder ? CreateEncoder(FEncoderType) : MakeEncoder(FEncoderType);
    FEncoder->UseHardware = FCompressHA;
    FEncoder->UseVFR = false;
    FEncoder->Recoverable = true;
    FEncoder->Folder = Folder;
    FEncoder->SetParams(EW, EH, std::max(FWebCamFormat.FPS, 1), FQuality, false, 44100, 96,
                        FileName());
    if (const int32_t hr = FEncoder->StartEncode(); hr != MF_S_OK) {
        // A failed encoder never moves its clock: the camera goes on for the preview and the
        // live recorder, and nothing is written.
        SetResult(hr, 1);
        const QString reason = FEncoder->LastError();
        SetFailure(QStringLiteral("The camera track could not be written: ") +
                   (reason.isEmpty() ? QStringLiteral("the encoder did not start") : reason));
        // Record and Finish test this pointer, so later frames skip the file. FFirst is already
        // false, so no second start is tried.
        FEncoder.reset();
    }
}

// Encoder times are in units of 100 ns and t is in ms, hence the division by 10'000. At 25 fps,
// with the next slot at 40 ms and t at 200, the slots at 40, 80 and 120 are filled; the one at 160
// ends at 200 and is left for the caller's frame.
void TMFWebCamRecorderThread::FillGapsTo(int64_t t, int step) {
    // While recording at most ten minutes of slots per frame and never past a stop; the end
    // fills up to the recording's length. A clock that does not move ends either.
    const bool recording = step == 3;
    const int64_t maxSlots = recording ? int64_t(std::max(FWebCamFormat.FPS, 1)) * 600 : INT64_MAX;
    for (int64_t n = 0; n < maxSlots && (!recording || !Terminated()); ++n) {
        const int64_t start = FEncoder->SampleVideoStart();
        if ((start + FEncoder->SampleVideoDuration()) / 10'000 >= t)
            return;
        SetResult(FEncoder->AddVideoFrame(nullptr), step);
        if (FEncoder->SampleVideoStart() == start)
            return;
    }
}

void TMFWebCamRecorderThread::Record(int64_t frameTime) {
    int64_t t = std::max<int64_t>(0, frameTime - FStartTime - FTotalPause);
    if (FFirst) {
        FFirst = false;
        // The first picture opens the track at 0 however late the camera delivered it. Later
        // frames keep their clock time, so the delay is filled with repeats of this picture.
        t = 0;
        if (!FileName().isEmpty())
            StartEncoder();
        if (FEncoder)
            SetResult(FEncoder->AddVideoFrame(FEncodeBuffer.data()), 2);
    } else if (FEncoder) {
        // A frame ahead of the next slot is skipped; a late one follows gap slots.
        if (t >= FEncoder->SampleVideoStart() / 10'000) {
            FillGapsTo(t, 3);
            SetResult(FEncoder->AddVideoFrame(FEncodeBuffer.data()), 4);
        }
        if (FHWinSize && t - FLastSizeT > 500 && !Terminated()) {
            FHWinSize->Post(msg::WebcamFileSize,
                            int64_t(FEncoder->GetVideoCompressedSize() / 1024));
            FLastSizeT = t;
        }
    }
    // Execute may already have moved FLastT past this frame's timestamp, and the recorded length
    // must not go back.
    FLastT = std::max(FLastT, t);
    std::lock_guard lock(FVideoRecorderLock);
    // Both tests and the hand-over happen under the lock; CutVideoRecorder relies on that. The
    // live recorder gets its picture whether or not an encoder runs.
    if (FVideoRecorderThread && !FVideoRecorderCut)
        FVideoRecorderThread->SetCameraData(FBufferARGB.data());
}

void TMFWebCamRecorderThread::SetVideoRecorderThread(TRVideoRecorderThread* value) {
    // Waits for a hand-over in progress, so after this returns the worker no longer uses the
    // previous recorder.
    std::lock_guard lock(FVideoRecorderLock);
    FVideoRecorderThread = value;
}

void TMFWebCamRecorderThread::CutVideoRecorder(int waitMs) {
    // The flag goes up before the lock is tried: a later hand-over sees the flag, and an earlier
    // one still holds the lock. Getting the lock once therefore proves that none is left, and it
    // can be released at once.
    FVideoRecorderCut = true;
    // Polled rather than a timed lock, which the thread sanitizer does not see taken.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!FVideoRecorderLock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FVideoRecorderLock.unlock();
}

void TMFWebCamRecorderThread::Finish() {
    if (FEncoder) {
        // A start still at 0 means that no slot has been written. The last copied picture is
        // offered again, because gap slots need a picture to repeat.
        if (FEncoder->SampleVideoStart() == 0)
            SetResult(FEncoder->AddVideoFrame(FEncodeBuffer.data()), 5);
        // The file lasts as long as the recording, also when the camera stalled at its end.
        // What was encoded between the user's act and the moment the program came to it (an end
        // told as passed) is not the take's: the file ends at that act.
        const bool endsBack = EndPassedTold();
        // With FLastT at 5300 and a passed end at 5000, the fill stops at 5000 and EndAt sets the
        // same end. Both must come before StopEncode.
        FillGapsTo(endsBack ? std::min(FLastT, EndTime()) : FLastT, 5);
        if (endsBack)
            FEncoder->EndAt(EndTime());
        SetStatus(5);
        SetResult(FEncoder->StopEncode(), 6);
        SetStatus(6);
        FEncoder.reset();
    }
    SetStatus(7);
    FEncodeBuffer.clear();
    SetStatus(8);
    FSession.reset();
}

TMFWebCamRecorder::TMFWebCamRecorder() = default;

// Stops while the receivers, the ring and the callbacks are still alive.
TMFWebCamRecorder::~TMFWebCamRecorder() {
    if (FWebCamThread)
        Stop();
}

void TMFWebCamRecorder::SetParams(const QString& InputWebCamName,
                                  const TWebCamFormat& InputWebCamFormat, int ABackupTimeMs,
                                  const QString& FileName, bool ACompressHA,
                                  platform::system::SharedFolder AFolder) {
    FWebCamName = InputWebCamName;
    FWebCamFormat = InputWebCamFormat;
    FBackupTimeMs = ABackupTimeMs;
    FFileName = FileName;
    FCompressHA = ACompressHA;
    FFolder = std::move(AFolder);
}

void TMFWebCamRecorder::ShowPreview() {
    const int w = FWebCamFormat.Width, h = FWebCamFormat.Height;
    if (w <= 0 || h <= 0 || !OnReceiveData || !FCircleBufferCapture)
        return;
    const int bytes = w * h * 4;
    // Only a complete picture is shown, 1228800 bytes at 640 x 480; a message that finds less in
    // the ring is passed over.
    if (FCircleBufferCapture->Read(FBufferARGB.data(), bytes) == bytes)
        OnReceiveData(w, h, FBufferARGB.data());
}

int32_t TMFWebCamRecorder::Start(int AQuality, bool ARecording) {
    if (FWebCamThread)
        Stop();
    // Cleared after the stop above, which adds the previous worker's failure to this list.
    FFailures.clear();
    FQuality = AQuality;
    using platform::system::MessageReceiver;
    FHWin = std::make_unique<MessageReceiver>();
    FHWinLink = std::make_shared<TReceiverLink>(FHWin.get());
    FHWin->on(msg::WebcamPreviewFrame, [this](int64_t, int64_t) {
        try {
            ShowPreview();
        } catch (...) {
            // A failing preview must not disturb the recording.
        }
    });
    // Negative sides count as zero and the ring still gets one byte; the worker then idles in
    // Execute.
    const int frameBytes = std::max(FWebCamFormat.Width, 0) * std::max(FWebCamFormat.Height, 0) * 4;
    FCircleBufferCapture = std::make_shared<TCircleBufferThread>(std::max(frameBytes, 1));
    FBufferARGB.assign(size_t(frameBytes), 0);
    FHWinSize = std::make_unique<MessageReceiver>();
    FHWinSizeLink = std::make_shared<TReceiverLink>(FHWinSize.get());
    FHWinSize->on(msg::WebcamFileSize, [this](int64_t wParam, int64_t) {
        try {
            if (OnReceiveSize)
                OnReceiveSize(int(wParam));
        } catch (...) {
        }
    });
    FWebCamThread = std::make_unique<TMFWebCamRecorderThread>(
        FWebCamName, FWebCamFormat, FBackupTimeMs, FFileName, FCompressHA, FHWinLink, FHWinSizeLink,
        FCircleBufferCapture, FQuality, ARecording);
    // The worker reads these two without a lock, so they must be set before its thread starts.
    FWebCamThread->CreateEncoder = CreateEncoder;
    FWebCamThread->Folder = FFolder;
    FWebCamThread->Start();
    return 0;
}

void TMFWebCamRecorder::SetRecording(bool value) {
    if (!FWebCamThread)
        return;
    if (value)
        FWebCamThread->StartRecording();
    else
        FWebCamThread->StopRecording();
}

void TMFWebCamRecorder::SetStartTime(int64_t value) {
    if (FWebCamThread)
        FWebCamThread->SetStartTime(value);
}

void TMFWebCamRecorder::SetPauseTime(int64_t value, bool passed) {
    if (FWebCamThread)
        FWebCamThread->SetPauseTime(value, passed);
}

void TMFWebCamRecorder::SetTotalPause(int64_t value) {
    if (FWebCamThread)
        FWebCamThread->SetTotalPause(value);
}

void TMFWebCamRecorder::SetQuality(int value) {
    // The worker reads the quality only in StartEncoder, so a change made later leaves the running
    // encoder as it is.
    FQuality = value;
    if (FWebCamThread)
        FWebCamThread->SetQuality(value);
}

void TMFWebCamRecorder::SetFileName(const QString& FileName) {
    // A camera opened without a name has no encode buffer in its worker, so a name given now is
    // ignored.
    if (FFileName.isEmpty())
        return;
    FFileName = FileName;
    if (FWebCamThread)
        FWebCamThread->SetFileName(FileName);
}

void TMFWebCamRecorder::SetVideoRecorderThread(TRVideoRecorderThread* value) {
    if (FWebCamThread)
        FWebCamThread->SetVideoRecorderThread(value);
}

void TMFWebCamRecorder::Terminate() {
    // Only asks the worker to end; waiting for it and freeing the receivers is left to Stop.
    if (FWebCamThread)
        FWebCamThread->Terminate();
}

void TMFWebCamRecorder::Stop() {
    const QString prefix = SettingsRecord.LastStep.text();
    const QString step = prefix + QStringLiteral(":CameraRecorderThread");
    Breadcrumb(step);
    if (FWebCamThread) {
        // The reference is used after the pointer has been moved away: a worker that missed the
        // limit is still running and is not freed.
        TMFWebCamRecorderThread& thread = *FWebCamThread;
        thread.Terminate();
        const QString status = thread.GetStatus();
        Breadcrumb(step + QStringLiteral("_wf_") + status);
        if (status.size() > 5)
            SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_wf_") + status);
        if (thread.OpenFailed())
            SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_open_") +
                              thread.OpenError());
        if (const QString failure = thread.Failure(); !failure.isEmpty())
            FFailures << failure;
        // A worker that does not end keeps its share of the ring and reaches neither the windows
        // nor the live recorder, which are freed after the stop.
        if (!FinishWorker(std::move(FWebCamThread), prefix, QStringLiteral(":CameraRecorderThread"),
                          Breadcrumb, StopLimitMs))
            thread.CutVideoRecorder(StopLimitMs);
    }
    Breadcrumb(step + QStringLiteral("_deallocate"));
    // Closed before the receivers go, so a worker that runs on finds a closed link instead of a
    // freed receiver. Resetting the ring gives up only the owner's share.
    CloseLink(FHWinLink);
    CloseLink(FHWinSizeLink);
    FHWin.reset();
    FHWinSize.reset();
    FCircleBufferCapture.reset();
    FBufferARGB.clear();
    Breadcrumb(step + QStringLiteral("_end"));
}
