#include "capture/URVideoRecorder.h"

#include "capture/UREncoderThread.h"
#include "core/URSettings.h"
#include "media/UCircleBuffer.h"
#include "media/UMFApi.h"
#include "media/UMFEncoderH264.h"
#include "platform/system/Messages.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// The compositor could not be set up: the recording composes nothing and writes no file.
constexpr int32_t E_VR_GRAPHICS = int32_t(0x88990001);
constexpr int StepGraphics = 10;
constexpr int StepHandOver = 11;

} // namespace

int RecorderOutputFormat(int format, bool video) {
    switch (format) {
    case VideoOutputH264:
    case VideoOutputH264Hardware:
    case VideoOutputHEVC:
    case VideoOutputHEVCHardware:
        return format;
    case VideoOutputGIF:
    case VideoOutputWebP:
        return video ? format : VideoOutputH264;
    default:
        return VideoOutputH264;
    }
}

int RecorderAudioBytesPS(int code) {
    static constexpr int rates[] = {12000, 16000, 20000, 24000};
    return code >= 0 && code <= 3 ? rates[code] : 24000;
}

void MixAudio(const int16_t* a, int16_t* b, int samples) {
    for (int i = 0; i < samples; ++i)
        b[i] = int16_t(std::clamp(int(a[i]) + int(b[i]), -32700, 32700));
}

std::unique_ptr<TMFEncoder> CreateRecorderEncoder(int format) {
    std::unique_ptr<TMFEncoder> encoder;
    if (format == VideoOutputHEVC || format == VideoOutputHEVCHardware)
        encoder = std::make_unique<TMFEncoderH265>();
    else
        encoder = std::make_unique<TMFEncoderH264Ex>();
    encoder->UseHardware = format == VideoOutputH264Hardware || format == VideoOutputHEVCHardware;
    encoder->RealTime = true;
    return encoder;
}

int64_t TRRecorderClock::NowMs() {
    return CaptureClockMs();
}

void TRRecorderClock::SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TRVideoRecorderThread::TRVideoRecorderThread(const TRVideoRecorderOptions& Data,
                                             std::shared_ptr<TReceiverLink> AHWinSize,
                                             std::shared_ptr<TRRecorderClock> clock)
    : FData(Data), FHWinSize(std::move(AHWinSize)),
      FClock(clock ? std::move(clock) : std::make_shared<TRRecorderClock>()), FCompositor(Data),
      FResult(std::make_shared<TRVideoRecordingResult>()) {
    const TRVideoLayout& l = FCompositor.Layout();
    if (l.Screen)
        FScreenBuffer = std::make_unique<TRScreenSlot>();
    if (l.Camera)
        FCameraBuffer =
            std::make_unique<TRBufferThread>(FData.CameraWidth * FData.CameraHeight * 4);
    m_audio = FData.RecordMic || FData.RecordSC;
    if (FData.RecordMic)
        FMicBuffer = std::make_shared<TRSoundRing>(RingBytes);
    if (FData.RecordSC)
        FSCBuffer = std::make_shared<TRSoundRing>(RingBytes);
}

TRVideoRecorderThread::~TRVideoRecorderThread() {
    Join();
}

void TRVideoRecorderThread::SetScreenData(const uint8_t* picture, int width, int height,
                                          int stride) {
    if (!FScreenBuffer || !picture || width != FData.ScreenWidth || height != FData.ScreenHeight)
        return;
    const size_t row = size_t(width) * 4;
    std::shared_ptr<uint8_t[]> packed(new uint8_t[row * size_t(height)]);
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.get() + size_t(y) * row, picture + size_t(y) * size_t(stride), row);
    FScreenBuffer->Post(std::shared_ptr<const uint8_t>(packed, packed.get()));
}

void TRVideoRecorderThread::SetScreenPicture(std::shared_ptr<const uint8_t> picture, int width,
                                             int height, int stride) {
    if (!FScreenBuffer || !picture || width != FData.ScreenWidth || height != FData.ScreenHeight)
        return;
    if (stride != width * 4)
        SetScreenData(picture.get(), width, height, stride);
    else
        FScreenBuffer->Post(std::move(picture));
}

void TRVideoRecorderThread::SetCameraData(const uint8_t* PSource) {
    if (FCameraBuffer && PSource)
        FCameraBuffer->Write(PSource);
}

void TRVideoRecorderThread::SetCursorRecorderThread(TRCursorSource* ACursorRecorderThread) {
    // The compositor asks the source under this lock, so once the store is made nobody uses
    // the previous source any more.
    std::lock_guard lock(FCursorLock);
    CursorRecorderThread = ACursorRecorderThread;
}

int64_t TRVideoRecorderThread::ClockMs() const {
    return FClock->NowMs();
}

int64_t TRVideoRecorderThread::UpdateMediaTime() const {
    return RecordedUntil(FClock->NowMs()) - FStartTime - FTotalPause;
}

void TRVideoRecorderThread::Ready() {
    const std::lock_guard lock(FReadyLock);
    FReady = true;
    FReadySignal.notify_all();
}

void TRVideoRecorderThread::WaitUntilReady(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::unique_lock lock(FReadyLock);
    // The worker's end is not signalled: it is looked at every few milliseconds.
    while (!FReady && !Finished() && std::chrono::steady_clock::now() < deadline)
        FReadySignal.wait_for(lock, std::chrono::milliseconds(10));
}

void TRVideoRecorderThread::WaitForFirstFrame() {
    const auto hasData = [this] {
        return FScreenBuffer ? FScreenBuffer->HasData()
                             : !FCameraBuffer || FCameraBuffer->HasData();
    };
    for (int i = 0; i < 1000 && !hasData() && !Terminated(); ++i)
        FClock->SleepMs(1);
}

void TRVideoRecorderThread::ComposeAt(int ATime) {
    std::lock_guard lock(FCursorLock);
    FCompositor.ComposeFrame(ATime, CursorRecorderThread);
}

void TRVideoRecorderThread::ReadAndCompose(int ATime) {
    FCompositor.ReadSourceFrames(FScreenBuffer.get(), FCameraBuffer.get());
    ComposeAt(ATime);
}

void TRVideoRecorderThread::AddFrame(TMFEncoder& encoder, const uint8_t* frame, int step) {
    if (const int32_t hr = encoder.AddVideoFrame(frame); hr != MF_S_OK)
        SetResult(hr, step);
}

void TRVideoRecorderThread::HandOver(TMFEncoder& encoder) {
    if (const int32_t hr = encoder.HandOverFragment(); hr == E_MF_ENCODER)
        SetResult(hr, StepHandOver);
    FSoundHandedOverMs = encoder.SampleaudioStartMS();
}

void TRVideoRecorderThread::Execute() {
    StartupMF();
    const bool video = FCompositor.Layout().Video;
    if (video && !FCompositor.InitGraphics()) {
        SetResult(E_VR_GRAPHICS, StepGraphics);
        Ready();
        while (!Terminated())
            FClock->SleepMs(5);
    } else {
        FData.OutputFormat = RecorderOutputFormat(FData.OutputFormat, video);
        SetStatus(1);
        if (FData.OutputFormat == VideoOutputGIF || FData.OutputFormat == VideoOutputWebP)
            RunQueue();
        else
            RunMp4();
    }
    SetStatus(16);
    ShutdownMF();
    SetStatus(17);
}

void TRVideoRecorderThread::RunMp4() {
    const TRVideoLayout& l = FCompositor.Layout();
    std::unique_ptr<TMFEncoder> encoder = CreateEncoder(FData.OutputFormat);
    SetStatus(2);
    encoder->UseVFR = false;
    encoder->Recoverable = true;
    encoder->SetParams(l.VideoW, l.VideoH, FData.OutputFramePS, FData.OutputVideoQuality, m_audio,
                       44100, RecorderAudioBytesPS(FData.OutputAudioBitrate), FData.OutputFileName);
    if (const int32_t hr = encoder->StartEncode(); hr != MF_S_OK) {
        // Nothing can be written: the worker idles until it is terminated.
        SetResult(hr, 1);
        encoder.reset();
    }
    SetStatus(3);
    Ready();
    bool first = true, lag = false;
    while (!Terminated()) {
        // Past an end told as passed nothing more is composed: the screen and the sound then are
        // of the time after the user's act.
        if (!Recording() || !encoder || PastPassedEnd()) {
            FClock->SleepMs(5);
        } else if (first) {
            Mp4FirstPass(*encoder);
            first = false;
        } else {
            Mp4Pass(*encoder, lag);
        }
    }
    SetStatus(14);
    if (!encoder)
        return;
    // The recording ends at the switch-off, however far its last pass got: a worker left
    // unscheduled across the stop still lasts the recorded time, its last picture held.
    const int64_t end = UpdateMediaTime();
    // Slots without a picture count only once a picture follows them: the last slot holds the
    // last picture again.
    if (l.Video && FCompositor.OutputData()) {
        const int D = int(encoder->SampleVideoDuration() / 10'000);
        for (int64_t S = encoder->SampleVideoStart(); S == 0 || S / 10'000 + D <= end;) {
            const bool last = S == 0 || S / 10'000 + 2 * D > end;
            AddFrame(*encoder, last ? FCompositor.OutputData() : nullptr, last ? 8 : 5);
            if (encoder->SampleVideoStart() == std::exchange(S, encoder->SampleVideoStart()))
                break;
        }
    }
    // The pictures are all taken: they go into the file before the sound's last moments are
    // waited for, so a kill during that wait or the finish loses none of them. Should this
    // write fail, the finish still writes what it can.
    if (l.Video)
        encoder->CutFragment();
    if (m_audio)
        FinishAudio(*encoder, l.Video ? encoder->SampleVideoStartMS() : end);
    // What was composed and encoded between the user's act and the moment the program came to
    // it is not the take's.
    if (EndPassedTold())
        encoder->EndAt(end);
    const int32_t hr = encoder->StopEncode();
    if (hr != MF_S_OK)
        SetResult(hr, 8);
    FResult->Written = hr == MF_S_OK && QFileInfo::exists(encoder->FileName());
    FResult->FileName = encoder->FileName();
    SetStatus(15);
}

void TRVideoRecorderThread::Mp4FirstPass(TMFEncoder& encoder) {
    SetStatus(4);
    if (!FCompositor.Layout().Video)
        return;
    WaitForFirstFrame();
    ReadAndCompose(0);
    AddFrame(encoder, FCompositor.OutputData(), 2);
    const int D = int(encoder.SampleVideoDuration() / 10'000);
    int64_t mt = UpdateMediaTime();
    // In constant frame mode the time between the start and the first picture is filled with
    // it while short. In variable mode the slots pass without a picture, so the next pass reads
    // the newest one: composing the first again for each slot would, on a machine where an
    // encode takes a slot's time, chase the clock and hold that picture over newer ones.
    const bool constant = FData.OutputFrameMode != RecorderFrameModeVariable;
    for (int S = encoder.SampleVideoStartMS(); mt < 500 && S + D < mt;
         S = encoder.SampleVideoStartMS()) {
        if (constant && mt - S - D < 100) {
            ComposeAt(S);
            AddFrame(encoder, FCompositor.OutputData(), 3);
        } else {
            AddFrame(encoder, nullptr, 4);
        }
        mt = UpdateMediaTime();
    }
    HandOver(encoder);
    // A loaded machine takes a second and more over the first picture (its encoder's first key
    // frame of the whole picture); the sound of that time goes to the file's writes now, not
    // after the next picture's encode as well, so that a kill meanwhile keeps it.
    if (m_audio) {
        FeedAudio(encoder, UpdateMediaTime());
        HandOver(encoder);
    }
}

void TRVideoRecorderThread::Mp4Pass(TMFEncoder& encoder, bool& lag) {
    const bool video = FCompositor.Layout().Video;
    const int D = int(encoder.SampleVideoDuration() / 10'000);
    int64_t mt = UpdateMediaTime();
    SetStatus(5);
    bool pictured = false;
    if (video) {
        for (int S = encoder.SampleVideoStartMS(); S + D < mt && !Terminated();
             S = encoder.SampleVideoStartMS()) {
            SetStatus(6);
            if (mt - S - D > 100)
                lag = true;
            if (FData.OutputFrameMode == RecorderFrameModeVariable || lag) {
                AddFrame(encoder, nullptr, 5);
            } else {
                ComposeAt(S);
                AddFrame(encoder, FCompositor.OutputData(), 6);
                pictured = true;
            }
        }
        if (mt >= encoder.SampleVideoStartMS()) {
            SetStatus(7);
            ReadAndCompose(encoder.SampleVideoStartMS());
            AddFrame(encoder, FCompositor.OutputData(), 7);
            pictured = true;
            SetStatus(8);
        }
    }
    // The pass's pictures, and the sound fed before them, go to the file's writes before the
    // pass's sound is encoded: a loaded machine holds a pass up for a second and more (the
    // sound's encode too, of all the sound that came meanwhile), and a kill meanwhile then keeps
    // every picture encoded before it, instead of the file's fragment in progress keeping them in
    // memory until it is full.
    if (pictured)
        HandOver(encoder);
    SetStatus(9);
    if (m_audio)
        FeedAudio(encoder, mt);
    SetStatus(10);
    mt = UpdateMediaTime();
    const uint64_t size = (video ? encoder.GetVideoCompressedSize() : 0) +
                          (m_audio ? encoder.GetAudioCompressedSize() : 0);
    PostSize(mt, size);
    SetStatus(video ? 12 : 13);
    const int64_t next = video ? encoder.SampleVideoStartMS() : encoder.SampleaudioStartMS();
    FClock->SleepMs(mt < next ? int(std::min<int64_t>(next - mt, 30)) : 1);
}

void TRVideoRecorderThread::PostSize(int64_t mt, uint64_t bytes) {
    if (!FHWinSize || mt - FLastMessage <= 500 || Terminated())
        return;
    SetStatus(11);
    FLastMessage = mt;
    FHWinSize->Post(platform::system::msg::VideoRecorderFileSize, int64_t(bytes / 1024));
}

void TRVideoRecorderThread::FeedAudio(TMFEncoder& encoder, int64_t mt) {
    // Every chunk the rings hold is taken. A pass that took only some would leave the sound
    // behind whenever passes come further apart than those chunks last (a busy machine starving
    // this thread between its encodes), ever further, until the rings overflowed and lost the
    // sound the take ended without. What is taken goes to the file's writes SoundHandOverMs at
    // a time, the rest with the next pass's pictures.
    while (FeedAudioChunk(encoder, mt))
        if (encoder.SampleaudioStartMS() - FSoundHandedOverMs >= SoundHandOverMs)
            HandOver(encoder);
}

void TRVideoRecorderThread::DropAhead(TCircleBufferThread* ring, TRSoundFeed& feed, int64_t lagMs) {
    // A source holding more than the picture's clock asks for (a late backlog after it fell
    // silent) would run ahead: its oldest surplus is dropped.
    if (!ring)
        return;
    const int64_t allowed = (std::max<int64_t>(lagMs, 0) + AheadLimitMs) * 44100 / 1000 * 4;
    const int64_t surplus = (ring->CanReadCount() - allowed) / 4 * 4;
    if (surplus <= 0)
        return;
    std::vector<uint8_t> dropped(static_cast<size_t>(surplus));
    feed.Take(ring, dropped.data(), int(surplus));
}

void TRVideoRecorderThread::TRSoundFeed::Watch(const TCircleBufferThread* ring, int64_t mt) {
    if (!ring)
        return;
    const int held = ring->CanReadCount();
    if (held > Held)
        Rhythm.HandedOver(mt);
    Held = held;
}

bool TRVideoRecorderThread::TRSoundFeed::MayBeLate(const TRSoundRing* ring, int bytes, int64_t mt,
                                                   int64_t at, int64_t fedLateMs) const {
    if (!ring || ring->CanReadCount() >= bytes)
        return false;
    // The engine feeding the ring writes silence itself for what its source never handed over:
    // what the ring lacks is still at the sound server or in an engine left unscheduled, however
    // long the ring has not grown.
    if (ring->Fed())
        return mt - at <= fedLateMs;
    return !ring->Ended() && !Rhythm.Stalled(mt);
}

void TRVideoRecorderThread::TRSoundFeed::Take(TCircleBufferThread* ring, uint8_t* into, int bytes) {
    Held -= ring->Read(into, bytes);
}

bool TRVideoRecorderThread::FeedAudioChunk(TMFEncoder& encoder, int64_t mt, int64_t fedLateMs) {
    const int bytes = encoder.AudioChunkBytes();
    const int64_t at = encoder.SampleaudioStartMS();
    // Sources hand their sound over in bursts (a busy machine, a source of fixed latency): a
    // source is waited for while its sound may be merely late, and a burst is taken when it
    // comes, for silence standing in for it would leave a gap where the burst's sound belongs.
    FMicFeed.Watch(FMicBuffer.get(), mt);
    FSCFeed.Watch(FSCBuffer.get(), mt);
    // Ahead is measured against the clock now: a pass's media time grows stale while a busy
    // machine holds its encodes up, and sound the engines wrote meanwhile is not ahead.
    const int64_t now = std::max(mt, UpdateMediaTime());
    DropAhead(FMicBuffer.get(), FMicFeed, now - at);
    DropAhead(FSCBuffer.get(), FSCFeed, now - at);
    const bool micReady = FMicBuffer && FMicBuffer->CanReadCount() >= bytes;
    const bool scReady = FSCBuffer && FSCBuffer->CanReadCount() >= bytes;
    const bool ready = (!FMicBuffer || micReady) && (!FSCBuffer || scReady);
    const bool late = FMicFeed.MayBeLate(FMicBuffer.get(), bytes, mt, at, fedLateMs) ||
                      FSCFeed.MayBeLate(FSCBuffer.get(), bytes, mt, at, fedLateMs);
    // A source that stalled gives silence, so the sound keeps the picture's pace.
    if (!ready && (late || mt - at <= SilenceAfterMs))
        return false;
    pAudioData.assign(size_t(bytes), 0);
    pAudioDatamix.assign(size_t(bytes), 0);
    if (micReady)
        FMicFeed.Take(FMicBuffer.get(), pAudioData.data(), bytes);
    if (scReady)
        FSCFeed.Take(FSCBuffer.get(), pAudioDatamix.data(), bytes);
    const uint8_t* chunk = pAudioData.data();
    int step = 9;
    if (FMicBuffer && FSCBuffer) {
        MixAudio(reinterpret_cast<const int16_t*>(pAudioData.data()),
                 reinterpret_cast<int16_t*>(pAudioDatamix.data()), bytes / 2);
        chunk = pAudioDatamix.data();
        step = 8;
    } else if (FSCBuffer) {
        chunk = pAudioDatamix.data();
    }
    if (const int32_t hr = encoder.AddAudioFrame(chunk); hr != MF_S_OK)
        SetResult(hr, step);
    return true;
}

void TRVideoRecorderThread::FinishAudio(TMFEncoder& encoder, int64_t end) {
    // What the rings still hold up to the end, then silence, so that the sound ends within one
    // chunk of it. The sound engines stop alongside and hand over the sound of the last moments
    // as they end, however far behind the picture it is: a ring an engine feeds is waited for as
    // long as the engine's end may take, another source as long as it may keep its sound.
    const int64_t chunkMs = int64_t(encoder.AudioChunkFrames()) * 1000 / 44100;
    const int64_t waitFrom = FClock->NowMs();
    // The sound taken goes to the file's writes whenever the rest is waited for, and all of it
    // before the finish: a kill during that wait (seconds for a late source) or the finish then
    // loses none of it.
    while (encoder.SampleaudioStartMS() + chunkMs <= end) {
        const int64_t late = end + SilenceAfterMs + 1 - encoder.SampleaudioStartMS();
        const int64_t waited = FClock->NowMs() - waitFrom;
        if (!FeedAudioChunk(encoder, end + SilenceAfterMs + 1 + waited, late + FinishWaitMs)) {
            HandOver(encoder);
            FClock->SleepMs(5);
        }
    }
    HandOver(encoder);
}

void TRVideoRecorderThread::RunQueue() {
    const TRVideoLayout& l = FCompositor.Layout();
    const int fps = FData.OutputFrameGIF > 0 ? FData.OutputFrameGIF : 10;
    TREncoderThread queue(FData.OutputFormat, l.VideoW, l.VideoH, fps, FData.OutputVideoQuality,
                          FData.OutputGifOptimize, FData.OutputWebOptimize, FData.OutputGifColor,
                          FData.OutputFileName);
    if (CreateQueueEncoder)
        queue.CreateEncoder = CreateQueueEncoder;
    queue.Start();
    int sleep = 10;
    SetStatus(2);
    Ready();
    bool first = true;
    while (!Terminated()) {
        if (Recording() && !PastPassedEnd()) {
            int64_t mt = 0;
            if (first) {
                SetStatus(4);
                WaitForFirstFrame();
            } else {
                mt = UpdateMediaTime();
            }
            ReadAndCompose(int(mt));
            queue.AddVideoFrame(int(mt), FCompositor.OutputData());
            SetStatus(first ? 3 : 4);
            first = false;
            PostSize(mt, queue.CompressedSize());
            // Frames are taken on a grid of whole periods of media time, the next one in the
            // slot after this one's: the encoder gives each frame a slot of its own and fills the
            // slots a late frame missed, so a worker held up takes no frames for those it
            // missed, and the file lasts as long as the recording.
            const int64_t due = ((mt * fps / 1000 + 1) * 1000 + fps - 1) / fps;
            sleep = int(std::max<int64_t>(1, due - UpdateMediaTime()));
        }
        FClock->SleepMs(sleep);
    }
    SetStatus(5);
    queue.Terminate();
    SetStatus(6);
    while (!queue.WaitFor(1000)) {
    }
    if (queue.m_hr() != 0)
        SetResult(queue.m_hr(), queue.m_step());
    FResult->Written = queue.WroteFile() && QFileInfo::exists(queue.FileName());
    FResult->FileName = queue.FileName();
    FResult->DroppedFrames = queue.Dropped();
}

TRVideoRecorder::TRVideoRecorder() = default;

TRVideoRecorder::~TRVideoRecorder() {
    if (FVideoRecorderThread)
        Stop();
}

std::unique_ptr<TRVideoRecorderThread>
TRVideoRecorder::CreateThread(std::shared_ptr<TReceiverLink> sizeReceiver) {
    return std::make_unique<TRVideoRecorderThread>(FData, std::move(sizeReceiver));
}

int32_t TRVideoRecorder::Start(bool) {
    if (FVideoRecorderThread)
        Stop();
    auto receiver = std::make_unique<platform::system::MessageReceiver>();
    receiver->on(platform::system::msg::VideoRecorderFileSize, [this](int64_t wParam, int64_t) {
        try {
            if (OnReceiveSize)
                OnReceiveSize(int(wParam));
        } catch (...) {
            // A failing size display must not disturb the recording.
        }
    });
    FHWinSize = std::move(receiver);
    FHWinSizeLink = std::make_shared<TReceiverLink>(FHWinSize.get());
    FFileName.clear();
    FFailures.clear();
    FVideoRecorderThread = CreateThread(FHWinSizeLink);
    FVideoRecorderThread->Start();
    return 0;
}

void TRVideoRecorder::WaitUntilReady() {
    if (FVideoRecorderThread)
        FVideoRecorderThread->WaitUntilReady(ReadyLimitMs);
}

bool TRVideoRecorder::Stop() {
    const QString prefix = SettingsRecord.LastStep.text();
    const QString step = prefix + QStringLiteral(":VideoRecorderThread");
    Breadcrumb(step);
    bool written = false;
    if (FVideoRecorderThread) {
        TRVideoRecorderThread& thread = *FVideoRecorderThread;
        const auto result = thread.Result();
        thread.Terminate();
        const QString status = thread.GetStatus();
        Breadcrumb(step + QStringLiteral("_wf_") + status);
        if (status.size() > 6)
            SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_wf_") + status +
                              QStringLiteral(" : ") + FData.OutputFileName + QStringLiteral(".") +
                              QString::number(FData.OutputFormat));
        // The result is read only once the worker has ended.
        // Its wait breadcrumb tells the seconds waited.
        if (FinishWorker(std::move(FVideoRecorderThread), prefix,
                         QStringLiteral(":VideoRecorderThread"), Breadcrumb, StopLimitMs, nullptr,
                         TWaitCount::Seconds)) {
            ReportDroppedFrames(result->DroppedFrames, step);
            if (result->Written) {
                written = true;
                FFileName = result->FileName;
            }
        }
    }
    Breadcrumb(step + QStringLiteral("_DeallocateHWnd"));
    // A worker left running reaches the receiver no more.
    CloseLink(FHWinSizeLink);
    FHWinSize.reset();
    Breadcrumb(step + QStringLiteral("_EndStop"));
    return written;
}

void TRVideoRecorder::ReportDroppedFrames(int dropped, const QString& step) {
    if (dropped <= 0)
        return;
    Breadcrumb(step + QStringLiteral("_dropped_") + QString::number(dropped));
    SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_dropped_") +
                      QString::number(dropped));
    FFailures << QStringLiteral("%1 frames were left out of the recording: the encoder could not "
                                "keep up.")
                     .arg(dropped);
}

void TRVideoRecorder::Terminate() {
    if (FVideoRecorderThread)
        FVideoRecorderThread->Terminate();
}

std::shared_ptr<TRSoundRing> TRVideoRecorder::GetMicBuffer() const {
    return FVideoRecorderThread ? FVideoRecorderThread->MicBuffer() : nullptr;
}

std::shared_ptr<TRSoundRing> TRVideoRecorder::GetSCBuffer() const {
    return FVideoRecorderThread ? FVideoRecorderThread->SCBuffer() : nullptr;
}

void TRVideoRecorder::SetCursorRecorderThread(TRCursorSource* ACursorRecorderThread) {
    if (FVideoRecorderThread)
        FVideoRecorderThread->SetCursorRecorderThread(ACursorRecorderThread);
}

void TRVideoRecorder::SetStartTime(int64_t value) {
    if (FVideoRecorderThread)
        FVideoRecorderThread->SetStartTime(value);
}

void TRVideoRecorder::SetPauseTime(int64_t value, bool passed) {
    if (FVideoRecorderThread)
        FVideoRecorderThread->SetPauseTime(value, passed);
}

void TRVideoRecorder::SetTotalPause(int64_t value) {
    if (FVideoRecorderThread)
        FVideoRecorderThread->SetTotalPause(value);
}

void TRVideoRecorder::SetRecording(bool value) {
    if (!FVideoRecorderThread)
        return;
    if (value)
        FVideoRecorderThread->StartRecording();
    else
        FVideoRecorderThread->StopRecording();
}
