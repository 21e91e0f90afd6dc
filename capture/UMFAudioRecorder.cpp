#include "capture/UMFAudioRecorder.h"

#include "capture/URSoundRing.h"
#include "core/URSettings.h"
#include "media/UCircleBuffer.h"
#include "media/UMFAudioApi.h"
#include "media/UMFAudioResampler.h"
#include "media/UMFencoderAAC.h"
#include "platform/audio/Connection.h"
#include "platform/audio/Devices.h"
#include "platform/audio/Stream.h"
#include "platform/system/Messages.h"
#include "platform/system/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace audio = platform::audio;
namespace msg = platform::system::msg;

namespace {

constexpr int DestChannels = 2;
constexpr int DestBytesPerFrame = 4;
// The server hands over what it recorded about every 10 ms; the loop looks every 5 ms.
constexpr int FragmentMs = 10;
constexpr int PollMs = 5;
// Sound that arrives ahead of the clock (servers and devices may hand over seconds at once)
// waits in a hold of this many seconds and goes out as the clock advances.
constexpr int HoldSeconds = 4;
// The sound a source gave before the recording's switch-on that is kept for the time from the
// recording's start to it: this much before the start, once the start is told, and everything
// from the start on, up to a minute (the engines' switch-on may come seconds after the start, as
// the screen's first picture is taken on a busy machine). A source that hands its sound over
// seldom has handed over none of the time since its last hand-over: what is kept reaches back
// its rhythm further.
constexpr int PrerollMs = 1000;
constexpr int PrerollSinceStartMs = 60000;
// Besides a source that stalled (TSourceRhythm), silence stands in for sound once the track has
// fallen this far behind the clock beyond the source's rhythm although sound flows (a device
// clock slower than ours). Sound that is merely late must not be padded for: it would then wait
// in the hold and play that much later than its picture, and the hold would drop its end.
constexpr int LagLimitMs = 500;
// A source that handed over its sound up to the switch-off keeps handing it over: what the
// recorded time still lacks then is only late, held up at a sound server or in this thread that a
// busy machine leaves unscheduled (for hundreds of ms on loaded cores), and is waited for this
// much beyond the source's rhythm after the last hand-over.
constexpr int LateAtStopMs = 2000;

int Percent(float scalar) {
    return int(std::lround(double(scalar) * 100));
}

// The id of the device to record: a recording device, or the monitor of a playback device.
std::string ResolveDevice(uint32_t deviceType, const QString& name) {
    if (deviceType == AudioDeviceMicrophone) {
        const QString id = GetAudioDeviceId(eCapture, name);
        return id.isEmpty() ? audio::defaultDeviceId(audio::Flow::Capture) : id.toStdString();
    }
    QString sink = GetAudioDeviceId(eRender, name);
    if (sink.isEmpty())
        sink = QString::fromStdString(audio::defaultDeviceId(audio::Flow::Render));
    return GetLoopbackDeviceId(sink).toStdString();
}

} // namespace

TMFAudioRecorderThread::TMFAudioRecorderThread(uint32_t ADeviceType, int ASamplesPerSecDest,
                                               std::shared_ptr<TCircleBufferThread> ACircleBuffer,
                                               std::shared_ptr<TReceiverLink> AHWin,
                                               const QString& AMicName, bool)
    : FDeviceType(ADeviceType), FMicName(AMicName), FSaveBuffer(std::move(ACircleBuffer)),
      FHWin(std::move(AHWin)), FSamplesPerSecDest(std::max(ASamplesPerSecDest, 1)) {}

TMFAudioRecorderThread::~TMFAudioRecorderThread() {
    Terminate();
    WaitFor(60000);
    // A thread never started writes nothing either.
    EndFeed();
}

void TMFAudioRecorderThread::SetVRBuffer(std::shared_ptr<TRSoundRing> ABuffer) {
    std::lock_guard lock(FVRLock);
    if (FVRBuffer)
        FVRBuffer->Detach();
    FVRBuffer = std::move(ABuffer);
    if (FVRBuffer && !FFeedEnded)
        FVRBuffer->Attach();
}

std::shared_ptr<TRSoundRing> TMFAudioRecorderThread::VRBuffer() const {
    std::lock_guard lock(FVRLock);
    return FVRBuffer;
}

void TMFAudioRecorderThread::EndFeed() {
    std::lock_guard lock(FVRLock);
    FFeedEnded = true;
    if (FVRBuffer)
        FVRBuffer->Detach();
}

QString TMFAudioRecorderThread::OpenError() const {
    std::lock_guard lock(FInfoLock);
    return FOpenError;
}

QString TMFAudioRecorderThread::DeviceId() const {
    std::lock_guard lock(FInfoLock);
    return FDeviceId;
}

// The microphone's volume and mute are this recording's own (its stream at the sound server):
// the device keeps what the user set for every other program, and the change ends with the
// recording.
int TMFAudioRecorderThread::Volume() const {
    std::lock_guard lock(FStreamLock);
    if (FDeviceType != AudioDeviceMicrophone || !FStream)
        return 0;
    try {
        const auto volume = FStream->volume();
        return volume ? Percent(volume->scalar) : 0;
    } catch (const audio::AudioError&) {
        return 0;
    }
}

void TMFAudioRecorderThread::SetVolume(int APercent) {
    std::lock_guard lock(FStreamLock);
    if (FDeviceType != AudioDeviceMicrophone || !FStream)
        return;
    try {
        FStream->setVolume(float(APercent) / 100);
        PostVolume();
    } catch (const audio::AudioError&) {
    }
}

void TMFAudioRecorderThread::ToggleMute() {
    std::lock_guard lock(FStreamLock);
    if (FDeviceType != AudioDeviceMicrophone || !FStream)
        return;
    try {
        // The mute that is read is the one that is written, so a second toggle undoes the first.
        if (const auto volume = FStream->volume())
            FStream->setMute(!volume->muted);
        PostVolume();
    } catch (const audio::AudioError&) {
    }
}

void TMFAudioRecorderThread::PostVolume() {
    if (!FHWin)
        return;
    if (const auto volume = FStream->volume())
        FHWin->Post(msg::EndpointVolumeChange, std::llrint(double(volume->scalar) * 100),
                    volume->muted ? 1 : 0);
}

bool TMFAudioRecorderThread::CreateRecorder() {
    try {
        const std::string id = ResolveDevice(FDeviceType, FMicName);
        {
            std::lock_guard lock(FInfoLock);
            FDeviceId = QString::fromStdString(id);
        }
        const auto device = id.empty() ? std::nullopt : audio::findDevice(audio::Flow::Capture, id);
        if (!device)
            throw audio::AudioError("no recording device");
        SetStatus(2);
        // The server converts whatever the device records to 16-bit samples at the device's
        // own rate; more than two channels are mixed down to stereo by the server as well.
        const audio::StreamFormat format{device->sampleRate,
                                         std::clamp(device->channels, 1, DestChannels)};
        auto stream = std::make_unique<audio::CaptureStream>(format, id, FragmentMs);
        FSamplesPerSecSource = format.sampleRate;
        FNumChannelsSource = format.channels;
        std::lock_guard lock(FStreamLock);
        FStream = std::move(stream);
        if (FDeviceType == AudioDeviceMicrophone)
            PostVolume();
        return true;
    } catch (const audio::AudioError& error) {
        std::lock_guard lock(FInfoLock);
        FOpenError = QString::fromUtf8(error.what());
        return false;
    }
}

void TMFAudioRecorderThread::Execute() {
    SetStatus(1);
    if (!CreateRecorder()) {
        // A thread that could not record stays at 2 to its end, whichever step failed.
        SetStatus(2);
        EndFeed();
        FOpenFailed = true;
        if (OnOpenFailed)
            OnOpenFailed(OpenError());
        while (!Terminated())
            SleepMs(10);
        return;
    }
    platform::system::raiseToMultimediaPriority();
    SetStatus(3);
    const int rate = FSamplesPerSecSource, channels = FNumChannelsSource;
    if (rate != FSamplesPerSecDest || channels != DestChannels) {
        FResampler = std::make_unique<TMFAudioResampler>();
        FResampler->SetParams(uint32_t(rate), uint32_t(FSamplesPerSecDest), uint16_t(channels),
                              DestChannels, 1000);
    }
    pBufferAudio.resize(size_t(rate) * size_t(channels));
    pBufferAudioResampled.reserve(size_t(FSamplesPerSecDest) * DestChannels);
    FSilence.assign(size_t(FSamplesPerSecDest / 10) * DestChannels, 0);
    FHold.assign(size_t(FSamplesPerSecDest) * HoldSeconds * DestChannels, 0);
    FLastClock = CaptureClockMs();
    FRhythm.Start(FLastClock);
    StartTrackIfSwitchedOn();
    SetStatus(4);
    CaptureLoop();
    SetStatus(6);
    Finish();
    // A monitor source needs no playback stream kept running beside it: there is none to stop.
    SetStatus(7);
    if (OnTrackWritten)
        OnTrackWritten();
    EndFeed();
    SetStatus(8);
    {
        std::lock_guard lock(FStreamLock);
        FStream.reset();
    }
    SetStatus(9);
}

void TMFAudioRecorderThread::StartTrackIfSwitchedOn() {
    if (!FTrackStarted && FFirstRecordingSince != 0)
        StartTrack();
}

void TMFAudioRecorderThread::StartTrack() {
    // Recording switched on while the device was still opening, or a recording whose engines were
    // switched on one after another (seconds apart on a busy machine, where taking the screen's
    // first picture holds the switch-on of the engines after it): the track starts at the
    // recording's start all the same, so that what is recorded from then on stays at its time (a
    // voice-over with the picture it narrates, a recording's sound with its video).
    FTrackStarted = true;
    const int64_t since = FRecordingSince;
    // A pause before this first look (Pause pressed as the recording started) is no recorded
    // time: the track runs from the start to the first switch-on, then from the last one. A
    // thread that first looks after the switch-off (its device opened late) counts up to there.
    const int64_t first = FFirstRecordingSince;
    const int64_t start = FStartTime > 0 ? std::min<int64_t>(FStartTime, first) : first;
    FRecordedUpTo = RecordedUntil(std::max(FLastClock, since));
    FRecordedMs = std::max<int64_t>(FRecordedUpTo - start - (since - first), 0);
    // The sound the source gave before is the sound of that time: the stream runs on without a
    // break into what the server still holds for it (on its way, or left unread by a thread
    // kept waiting), so it ends where that begins, at the moment the server counted it. Silence
    // stands only for what of that time it does not reach back to.
    int64_t countedAt = 0;
    const int64_t unread = UnreadFrames(&countedAt);
    const int64_t reached =
        std::max<int64_t>(RecordedMsAt(countedAt) * FSamplesPerSecDest / 1000 - unread, 0);
    const int64_t sourceRate = std::max<int>(FSamplesPerSecSource, 1);
    const int64_t channels = std::max<int>(FNumChannelsSource, 1);
    const int64_t keptFrames = std::min<int64_t>(int64_t(FPreroll.size()) / channels,
                                                 reached * sourceRate / FSamplesPerSecDest);
    PadTo(reached - keptFrames * FSamplesPerSecDest / sourceRate);
    // A second at a time, so that the hold, which takes a few seconds, never overflows.
    const int16_t* kept = FPreroll.data() + FPreroll.size() - size_t(keptFrames * channels);
    for (int64_t done = 0; done < keptFrames; done += sourceRate) {
        const int64_t n = std::min(sourceRate, keptFrames - done);
        Deliver(kept + done * channels, uint32_t(n));
        Release(reached);
    }
    FPreroll = {};
}

void TMFAudioRecorderThread::KeepBeforeTheTrack(uint32_t frames) {
    const size_t channels = size_t(std::max<int>(FNumChannelsSource, 1));
    const int64_t start = FStartTime;
    const int64_t keptMs =
        PrerollMs + FRhythm.Ms() +
        (start > 0 ? std::clamp<int64_t>(CaptureClockMs() - start, 0, PrerollSinceStartMs) : 0);
    const size_t most = size_t(int64_t(FSamplesPerSecSource) * keptMs / 1000) * channels;
    FPreroll.insert(FPreroll.end(), pBufferAudio.begin(),
                    pBufferAudio.begin() + std::ptrdiff_t(frames * channels));
    // Cut back only once twice as much is kept: the front is not moved at every hand-over.
    if (FPreroll.size() > 2 * most)
        FPreroll.erase(FPreroll.begin(), FPreroll.end() - std::ptrdiff_t(most));
}

void TMFAudioRecorderThread::CaptureLoop() {
    while (!Terminated()) {
        StartTrackIfSwitchedOn();
        // The clock is read before the stream: whatever the stream held by then is in the track
        // before the track is measured against the clock, however long the thread is then left
        // unscheduled.
        const int64_t expected = ExpectedFrames();
        const bool owed = !FRecording && Owed(expected);
        const int64_t handedOverFrames = Drain(FRecording || owed, expected);
        const bool handedOver = handedOverFrames > 0;
        if (handedOver)
            FRhythm.HandedOver(FLastClock,
                               handedOverFrames * 1000 / std::max<int>(FSamplesPerSecSource, 1));
        // Sound handed over ahead of the clock waits in the hold until the clock reaches it,
        // whether or not more came this turn.
        Release(expected);
        // What a packet taken for the recorded time holds beyond it is sound of the pause.
        if (owed)
            FHeldFrames = 0;
        if (FRecording && FHeldFrames == 0 && Lagging(expected))
            PadMissing(expected);
        if (!handedOver)
            SleepMs(PollMs);
    }
}

int64_t TMFAudioRecorderThread::Drain(bool keep, int64_t expected) {
    const size_t frameBytes = size_t(FNumChannelsSource) * 2;
    bool any = false;
    int64_t total = 0;
    while (true) {
        const size_t got =
            Held(false) ? 0
                        : FStream->read(pBufferAudio.data(), pBufferAudio.size() * sizeof(int16_t));
        const uint32_t frames = uint32_t(got / frameBytes);
        if (frames == 0)
            return total;
        if (keep && !any && FEndsInSilence)
            PadGapBefore(frames);
        any = true;
        total += frames;
        if (FLevelFlag)
            PostLevel(pBufferAudio.data(), size_t(frames) * size_t(FNumChannelsSource));
        FLevelFlag = !FLevelFlag;
        if (keep) {
            // Released packet by packet, so that a long backlog never overfills the hold.
            Deliver(pBufferAudio.data(), frames);
            Release(expected);
        } else if (!FTrackStarted) {
            KeepBeforeTheTrack(frames);
        }
    }
}

bool TMFAudioRecorderThread::Lagging(int64_t expected) const {
    const int64_t tolerance = int64_t(FSamplesPerSecDest) * ClockToleranceMs / 1000;
    const int64_t lagLimit = int64_t(FSamplesPerSecDest) * (FRhythm.Ms() + LagLimitMs) / 1000;
    return FFramesWritten < expected - tolerance &&
           (FRhythm.Stalled(FLastClock) || FFramesWritten < expected - lagLimit);
}

int64_t TMFAudioRecorderThread::UnreadFrames(int64_t* countedAt) {
    const int64_t asked = CaptureClockMs();
    const audio::CaptureStream::Unread unread =
        Held(true) ? audio::CaptureStream::Unread{} : FStream->unread();
    // The server counted after it was asked and before its answer was read.
    if (countedAt)
        *countedAt = std::max(asked, CaptureClockMs() - unread.ageMs);
    const int64_t sourceFrames = int64_t(unread.bytes / (size_t(FNumChannelsSource) * 2));
    return sourceFrames * FSamplesPerSecDest / std::max<int>(FSamplesPerSecSource, 1);
}

void TMFAudioRecorderThread::PadMissing(int64_t expected) {
    // Sound the server holds for the stream was recorded: it comes, and keeps its time. Only
    // what the server never had is silence. What the server counts trails the clock by the way
    // of the sound through it, which a loaded machine lengthens: a gap shorter than a stall may
    // be that, and is left for the sound.
    const int64_t missing = expected - FFramesWritten - UnreadFrames();
    if (missing > int64_t(FSamplesPerSecDest) * TSourceRhythm::StallMs / 1000)
        PadTo(FFramesWritten + missing);
}

void TMFAudioRecorderThread::PadGapBefore(uint32_t frames) {
    // Sound that comes after silence stood in for a source (a stream's first sound, a source that
    // resumes) starts where the server began to have sound again: the rest of the recorded time
    // before it that the server never had is silence as well, in its place. Left for later, the
    // sound would play early, and silence standing in for that time later on would cut into the
    // middle of it. The silence is only lengthened up to the sound, never put inside it. The sound
    // reaches up to the moment the server counts what it still holds for the stream, however long
    // the thread was held since its last look at the clock, or the connection's thread before it
    // asked or read the answer. Sound held ahead of the clock has nothing missing before it.
    if (FHeldFrames > 0)
        return;
    const int64_t arrived =
        int64_t(frames) * FSamplesPerSecDest / std::max<int>(FSamplesPerSecSource, 1);
    const auto lagAt = [&](int64_t now) {
        return RecordedMsAt(now) * FSamplesPerSecDest / 1000 - FFramesWritten - arrived;
    };
    if (lagAt(CaptureClockMs()) <= 0)
        return;
    int64_t countedAt = 0;
    const int64_t unread = UnreadFrames(&countedAt);
    if (const int64_t missing = lagAt(countedAt) - unread; missing > 0)
        PadTo(FFramesWritten + missing);
}

bool TMFAudioRecorderThread::Owed(int64_t expected) const {
    // Sound still on its way when recording was switched off (a pause, the stop) belongs to the
    // recorded time, as long as it may be merely late.
    return FFramesWritten + FHeldFrames < expected &&
           FLastClock - FLastRecordingClock <= LatePatienceMs();
}

int64_t TMFAudioRecorderThread::LatePatienceMs() const {
    // A track that ends in silence stands in for a source that stalled: only its rhythm's
    // patience is left to it.
    return FRhythm.PatienceMs() + (FEndsInSilence ? 0 : LateAtStopMs);
}

bool TMFAudioRecorderThread::Held(bool counting) const {
    return (ServerHeld && ServerHeld()) || (!counting && ReadsHeld && ReadsHeld());
}

void TMFAudioRecorderThread::PostLevel(const int16_t* samples, size_t count) {
    if (!FHWin)
        return;
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    FHWin->Post(msg::AudioLevel, std::lround(peak * 100.0 / 32768.0));
}

int64_t TMFAudioRecorderThread::RecordedMsAt(int64_t now) const {
    // Recorded time runs up to the switch-off, however late the loop looks after it (a thread
    // left unscheduled across the stop): the sound of that time is in the track, not silence
    // after it. The time before a switch-on the loop did not look at is not recorded time.
    const int64_t from = std::max<int64_t>(FLastClock, FRecordingSince);
    return FRecordedMs + std::max<int64_t>(RecordedUntil(now) - from, 0);
}

int64_t TMFAudioRecorderThread::ExpectedFrames() {
    const int64_t now = CaptureClockMs();
    if (const int64_t recorded = RecordedMsAt(now); recorded > FRecordedMs) {
        FRecordedMs = recorded;
        FRecordedUpTo = RecordedUntil(now);
        // Sound still on its way is waited for from this look on.
        FLastRecordingClock = now;
    }
    FLastClock = now;
    return FRecordedMs * FSamplesPerSecDest / 1000;
}

void TMFAudioRecorderThread::Deliver(const int16_t* frames, uint32_t count) {
    if (!FResampler) {
        Hold(frames, count);
        return;
    }
    pBufferAudioResampled.clear();
    const uint32_t made = FResampler->Resample(frames, count, pBufferAudioResampled);
    Hold(pBufferAudioResampled.data(), made);
}

void TMFAudioRecorderThread::Hold(const int16_t* frames, uint32_t count) {
    // What does not fit is lost, as when the server drops data; the clock pads it.
    const int64_t room = int64_t(FHold.size()) / DestChannels - FHeldFrames;
    const int64_t n = std::min<int64_t>(count, room);
    std::copy_n(frames, n * DestChannels, FHold.begin() + FHeldFrames * DestChannels);
    FHeldFrames += n;
}

void TMFAudioRecorderThread::Release(int64_t expected) {
    const int64_t n = std::clamp<int64_t>(expected - FFramesWritten, 0, FHeldFrames);
    if (n == 0)
        return;
    Write(FHold.data(), uint32_t(n));
    FEndsInSilence = false;
    std::copy(FHold.begin() + n * DestChannels, FHold.begin() + FHeldFrames * DestChannels,
              FHold.begin());
    FHeldFrames -= n;
}

void TMFAudioRecorderThread::Write(const int16_t* frames, uint32_t count) {
    const int bytes = int(count) * DestBytesPerFrame;
    if (FSaveBuffer)
        FSaveBuffer->Write(frames, bytes);
    if (const std::shared_ptr<TRSoundRing> ring = VRBuffer())
        ring->Write(frames, bytes);
    FFramesWritten += count;
}

void TMFAudioRecorderThread::PadTo(int64_t target) {
    const int64_t chunk = int64_t(FSilence.size()) / DestChannels;
    if (FFramesWritten < target)
        FEndsInSilence = true;
    while (FFramesWritten < target)
        Write(FSilence.data(), uint32_t(std::min(chunk, target - FFramesWritten)));
}

void TMFAudioRecorderThread::Finish() {
    // A thread ended before it looked at the recording (its device opened as the take ended)
    // still writes the take's track.
    StartTrackIfSwitchedOn();
    const int64_t expected = ExpectedFrames();
    if (FRecordedMs == 0)
        return;
    // The sound of the last moments is still on its way: a sound server hands it over only
    // after the moment it was recorded and its stream's latency, later when a busy machine holds
    // the server or this thread up. It is waited for until it has arrived, the stream failed, or
    // nothing has come for as long as it may merely be late, counted from its last hand-over (a
    // server that hands the last moments over slowly is still handing them over), and the server
    // holds nothing more for the stream. The whole wait stays within the source's patience and
    // the longest rhythm, well within the time a stop gives the thread.
    int64_t lastHandOver = FLastClock;
    const int64_t lastChance = FLastClock + FRhythm.PatienceMs() + TSourceRhythm::LongestMs;
    while (Owed(expected)) {
        const bool handedOver = Drain(true, expected);
        const int64_t now = CaptureClockMs();
        if (handedOver)
            lastHandOver = now;
        if (now >= lastChance || !FStream->good() ||
            (!handedOver && now - lastHandOver >= LatePatienceMs() && UnreadFrames() == 0))
            break;
        if (handedOver)
            continue;
        // The worker is already told to end, so its own sleep would not wait: polling
        // without a pause would keep a core busy and the sound server's lock taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    if (FResampler) {
        pBufferAudioResampled.clear();
        const uint32_t made = FResampler->Flush(pBufferAudioResampled);
        Hold(pBufferAudioResampled.data(), made);
    }
    // The track ends with the recorded time: what is held beyond it is dropped, what is
    // missing is silence. Sound written past an end told as passed (the stop key's press, which
    // the program came to late) is left out of the finished file.
    const int64_t end = EndFrames();
    Release(end);
    PadTo(end);
    if (EndPassedTold() && OnTrackEnd)
        OnTrackEnd(end * 1000 / FSamplesPerSecDest);
}

int64_t TMFAudioRecorderThread::EndFrames() const {
    // The recorded time was counted up to the thread's last look, which may lie past the moment
    // recording stopped at.
    const int64_t overshoot =
        FRecording ? 0
                   : std::max<int64_t>(
                         FRecordedUpTo - std::max<int64_t>(FRecordingUntil, FRecordingSince), 0);
    return std::max<int64_t>(FRecordedMs - overshoot, 0) * FSamplesPerSecDest / 1000;
}

TMFAudioSaver::TMFAudioSaver(std::shared_ptr<TCircleBufferThread> AAudioBuffer,
                             const QString& AFileName, int AAudioFramePS, int AAudioBytesPS,
                             int ABackupTimeMs, bool AMp4aFile,
                             std::shared_ptr<TReceiverLink> AHWin)
    : FAudioBuffer(std::move(AAudioBuffer)), FFileName(AFileName), FAudioFramePS(AAudioFramePS),
      FAudioBytesPS(AAudioBytesPS), FBackupTimeMs(ABackupTimeMs), FMp4aFile(AMp4aFile),
      FHWin(std::move(AHWin)) {}

TMFAudioSaver::~TMFAudioSaver() {
    Terminate();
    WaitFor(60000);
}

QString TMFAudioSaver::GetStatus() const {
    // The writer's text has no recording digit, and "-" before the failing step.
    QString text = CaptureStatusText(Started(), Terminated(), Finished(), false, m_status(), m_hr(),
                                     m_step(), QLatin1Char('-'));
    return text.remove(3, 1);
}

void TMFAudioSaver::SetFileName(const QString& AFileName) {
    const std::lock_guard lock(FFileLock);
    FFileName = AFileName;
}

QString TMFAudioSaver::FileName() const {
    const std::lock_guard lock(FFileLock);
    return FFileName;
}

int TMFAudioSaver::BlockBytes() const {
    return FEncoder ? FEncoder->AudioChunkBytes() : FAudioFramePS / 30 * DestBytesPerFrame;
}

void TMFAudioSaver::EncodeBlock(int bytes) {
    if (!FEncoder) {
        SetStatus(3);
        FEncoder = CreateEncoder ? CreateEncoder() : std::make_unique<TMFEncoderAAC>();
        FEncoder->Recoverable = true;
        FEncoder->Folder = Folder;
        FEncoder->SetParams(0, 0, 30, 0, true, FAudioFramePS, FAudioBytesPS, FileName());
        SetResult(FEncoder->StartEncode(), 1);
    }
    const int block = BlockBytes();
    FBlock.assign(size_t(block), 0);
    SetStatus(4);
    FAudioBuffer->Read(FBlock.data(), std::min(bytes, block));
    SetStatus(5);
    SetStatus(6);
    SetResult(FEncoder->AddAudioFrame(FBlock.data()), 2);
    SetStatus(7);
}

void TMFAudioSaver::Execute() {
    SetStatus(1);
    // Nothing to start for the encoder library here.
    SetStatus(2);
    auto lastSize = std::chrono::steady_clock::now();
    auto lastBlock = lastSize;
    bool handedOver = true;
    int blocksSinceHandOver = 0;
    const auto handOver = [&] {
        SetResult(FEncoder->HandOverFragment(), 4);
        handedOver = true;
        blocksSinceHandOver = 0;
    };
    const auto ending = [this] { return Terminated() || *TrackWritten; };
    while (!ending()) {
        while (FAudioBuffer->CanReadCount() > BlockBytes() && !ending()) {
            EncodeBlock(BlockBytes());
            handedOver = false;
            if (++blocksSinceHandOver >= HandOverBlocks)
                handOver();
            const auto now = lastBlock = std::chrono::steady_clock::now();
            if (FHWin && (!FSizeSent || now - lastSize > std::chrono::milliseconds(500))) {
                SetStatus(8);
                FHWin->Post(msg::AudioFileSize, int64_t(FEncoder->GetAudioCompressedSize() / 1024));
                FSizeSent = true;
                lastSize = now;
            }
            SetStatus(9);
        }
        // Sound stops coming at a pause, at the stop (while the capture thread still waits for
        // the last sound of a source that hands over seldom) and between the hand-overs of such a
        // source: what was encoded goes to the file then, rather than waiting in the fragment
        // being filled for sound that may come seconds later, or only at the writer's end.
        if (!handedOver &&
            std::chrono::steady_clock::now() - lastBlock >= std::chrono::milliseconds(IdleMs))
            handOver();
        SleepMs(30);
    }
    SetStatus(10);
    // What the capture thread wrote before it ended goes into the file too.
    while (FAudioBuffer->CanReadCount() >= BlockBytes()) {
        EncodeBlock(BlockBytes());
        SetStatus(9);
    }
    if (const int rest = FAudioBuffer->CanReadCount(); rest > 0) {
        EncodeBlock(rest);
        SetStatus(9);
    }
    if (FEncoder) {
        SetStatus(11);
        if (const int64_t end = *TrackEndMs; end >= 0)
            FEncoder->EndAt(end);
        SetResult(FEncoder->StopEncode(), 3);
        SetStatus(12);
        FEncoder.reset();
        SetStatus(13);
    }
    FBlock = {};
    SetStatus(14);
    SetStatus(15);
}

TMFAudioRecorder::TMFAudioRecorder() = default;

TMFAudioRecorder::~TMFAudioRecorder() {
    if (FAudioRecorderThread || FAudioSaver)
        Stop();
}

void TMFAudioRecorder::SetParams(uint32_t ADeviceType, int AAudioFramePS, int AAudioBytesPS,
                                 int ABackupTimeMs, const QString& AFileName, bool AMp4aFile,
                                 const QString& AMicName, platform::system::SharedFolder AFolder) {
    FDeviceType = ADeviceType;
    FAudioFramePS = AAudioFramePS;
    FAudioBytesPS = AAudioBytesPS;
    FBackupTimeMs = ABackupTimeMs;
    FFileName = AFileName;
    FMp4aFile = AMp4aFile;
    FMicName = AMicName;
    FFolder = std::move(AFolder);
}

void TMFAudioRecorder::MakeWindows() {
    using platform::system::MessageReceiver;
    // A failing event handler must not disturb the recording.
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (...) {
        }
    };
    FHWin = std::make_unique<MessageReceiver>();
    FHWinLink = std::make_shared<TReceiverLink>(FHWin.get());
    FHWin->on(msg::AudioLevel, [this, guarded](int64_t wParam, int64_t) {
        guarded([&] {
            if (OnLevel)
                OnLevel(int(wParam));
        });
    });
    FHWin->on(msg::EndpointVolumeChange, [this, guarded](int64_t wParam, int64_t lParam) {
        guarded([&] {
            if (OnVolume)
                OnVolume(int(wParam), int(lParam));
        });
    });
    if (!FFileName.isEmpty() && OnSize) {
        FHWinSize = std::make_unique<MessageReceiver>();
        FHWinSizeLink = std::make_shared<TReceiverLink>(FHWinSize.get());
        FHWinSize->on(msg::AudioFileSize, [this, guarded](int64_t wParam, int64_t) {
            guarded([&] { OnSize(int(wParam)); });
        });
    }
}

void TMFAudioRecorder::Start(bool) {
    if (FAudioRecorderThread || FAudioSaver)
        Stop();
    MakeWindows();
    if (!FFileName.isEmpty()) {
        // Ten seconds of sound, grown rather than dropping any when the writer falls behind or a
        // late switch-on hands over the seconds before it at once.
        FAudioBuffer = std::make_shared<TRSoundRing>(40 * FAudioFramePS);
        FAudioSaver =
            std::make_unique<TMFAudioSaver>(FAudioBuffer, FFileName, FAudioFramePS, FAudioBytesPS,
                                            FBackupTimeMs, FMp4aFile, FHWinSizeLink);
        FAudioSaver->CreateEncoder = CreateEncoder;
        FAudioSaver->Folder = FFolder;
        FAudioSaver->Start();
    }
    FAudioRecorderThread = std::make_unique<TMFAudioRecorderThread>(
        FDeviceType, FAudioFramePS, FAudioBuffer, OnLevel ? FHWinLink : nullptr, FMicName, false);
    if (FAudioSaver) {
        FAudioRecorderThread->OnTrackEnd = [end = FAudioSaver->TrackEndMs](int64_t ms) {
            *end = ms;
        };
        FAudioRecorderThread->OnTrackWritten = [written = FAudioSaver->TrackWritten] {
            *written = true;
        };
    }
    FAudioRecorderThread->OnOpenFailed = [this, link = FHWinLink](const QString& error) {
        link->Invoke([this, error] {
            try {
                if (OnError)
                    OnError(error);
            } catch (...) {
            }
        });
    };
    FAudioRecorderThread->Start();
}

void TMFAudioRecorder::SetStartTime(int64_t value) {
    if (FAudioRecorderThread)
        FAudioRecorderThread->SetStartTime(value);
}

void TMFAudioRecorder::SetPauseTime(int64_t value, bool passed) {
    if (FAudioRecorderThread && passed)
        FAudioRecorderThread->SetPauseTime(value, passed);
}

void TMFAudioRecorder::SetRecording(bool value) {
    if (!FAudioRecorderThread)
        return;
    if (value)
        FAudioRecorderThread->StartRecording();
    else
        FAudioRecorderThread->StopRecording();
}

void TMFAudioRecorder::SetFileName(const QString& AFileName) {
    if (FFileName.isEmpty())
        return;
    FFileName = AFileName;
    if (FAudioSaver)
        FAudioSaver->SetFileName(AFileName);
}

int TMFAudioRecorder::Volume() const {
    return FAudioRecorderThread ? FAudioRecorderThread->Volume() : 0;
}

void TMFAudioRecorder::SetVolume(int value) {
    if (FAudioRecorderThread)
        FAudioRecorderThread->SetVolume(value);
}

void TMFAudioRecorder::ToggleMute() {
    if (FAudioRecorderThread)
        FAudioRecorderThread->ToggleMute();
}

void TMFAudioRecorder::SetVRBuffer(std::shared_ptr<TRSoundRing> ABuffer) {
    if (FAudioRecorderThread)
        FAudioRecorderThread->SetVRBuffer(std::move(ABuffer));
}

void TMFAudioRecorder::Terminate() {
    if (FAudioRecorderThread)
        FAudioRecorderThread->Terminate();
}

void TMFAudioRecorder::StopRecorderThread(const QString& prefix) {
    const QString step = prefix + QStringLiteral(":AudioRecorderThread");
    Breadcrumb(step);
    if (!FAudioRecorderThread)
        return;
    TMFAudioRecorderThread& thread = *FAudioRecorderThread;
    thread.Terminate();
    Breadcrumb(step + QStringLiteral("_wf_") + thread.GetStatus());
    if (thread.OpenFailed())
        SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_open_") +
                          thread.DeviceId() + QLatin1Char('_') + thread.OpenError());
    FinishWorker(std::move(FAudioRecorderThread), prefix, QStringLiteral(":AudioRecorderThread"),
                 Breadcrumb, StopLimitMs);
}

void TMFAudioRecorder::StopSaver(const QString& prefix) {
    if (!FAudioSaver)
        return;
    const QString step = prefix + QStringLiteral(":AudioSaverThread");
    FAudioSaver->Terminate();
    const QString status = FAudioSaver->GetStatus();
    Breadcrumb(step + QStringLiteral("_wf_") + status);
    if (status.size() > 6)
        SendCaptureReport(QStringLiteral("Error:") + step + QStringLiteral("_wf_") + status);
    // The writer's own text names its free step with a capital letter.
    FinishWorker(
        std::move(FAudioSaver), prefix, QStringLiteral(":AudioSaverThread"),
        [this, step](const QString& crumb) {
            Breadcrumb(crumb == step + QStringLiteral("_free") ? step + QStringLiteral("_Free")
                                                               : crumb);
        },
        StopLimitMs);
}

void TMFAudioRecorder::Stop() {
    const QString prefix = SettingsRecord.LastStep.text();
    // The capture thread ends first, so the writer takes everything it wrote.
    StopRecorderThread(prefix);
    StopSaver(prefix);
    Breadcrumb(prefix + QStringLiteral(":AudioRecorder_free"));
    // A thread left running keeps its share of the ring and reaches neither window.
    FAudioBuffer.reset();
    CloseLink(FHWinLink);
    CloseLink(FHWinSizeLink);
    FHWin.reset();
    FHWinSize.reset();
    Breadcrumb(prefix + QStringLiteral(":AudioRecorder_End"));
}
