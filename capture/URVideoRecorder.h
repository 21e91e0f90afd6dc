#pragma once
// The live video recorder: one finished video instead of track files. Its worker takes the
// newest screen or camera picture, composes each output frame (URVideoCompositor) and encodes
// the frames on the encoder's slot grid: MP4 (H.264 or HEVC) with the microphone and system
// sound, which the audio engines write into two rings that the worker mixes, or animated GIF
// or WebP through the encoder queue (UREncoderThread), without sound. Sound keeps the
// picture's clock: the sound of a ring an engine feeds is waited for, for the engine itself puts
// silence where its source's sound is missing; a ring without one is waited for as long as its
// sound may be merely late in the rhythm of its hand-overs, a source that stalled becomes
// silence, and what a source holds beyond 100 ms ahead of the picture is dropped.

#include "capture/UCaptureWorker.h"
#include "capture/URBufferMailbox.h"
#include "capture/URCursorSource.h"
#include "capture/URScreenSlot.h"
#include "capture/URSoundRing.h"
#include "capture/URVideoCompositor.h"
#include "capture/URVideoRecorderOptions.h"
#include "capture/USourceRhythm.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TCircleBufferThread;
class TMFEncoder;
class TRBufferThread;

// The output format the recorder writes: an unknown code is MP4 (H.264), and GIF or WebP
// without a picture is MP4 too.
int RecorderOutputFormat(int format, bool video);
// Bytes per second of the sound stream by the bit-rate code (0..3).
int RecorderAudioBytesPS(int code);
// Adds `a` into `b` sample by sample, saturated to ±32700.
void MixAudio(const int16_t* a, int16_t* b, int samples);
// The MP4 encoder of a format (1..4).
std::unique_ptr<TMFEncoder> CreateRecorderEncoder(int format);

// The time the recorder's loop runs on; tests give a clock of their own.
class TRRecorderClock {
public:
    virtual ~TRRecorderClock() = default;
    virtual int64_t NowMs();
    virtual void SleepMs(int ms);
};

// What a finished recording left behind.
struct TRVideoRecordingResult {
    bool Written = false; // the file was written and closed
    QString FileName;
    int DroppedFrames = 0; // GIF and WebP: frames left out while the encoder was behind
};

class TRVideoRecorderThread : public TCaptureWorker, public TRBufferMailbox {
public:
    // Rings of 8 s of 44.1 kHz 16-bit stereo to begin with: sound waited for up to
    // FedLateLimitMs behind the picture and the engine's largest hand-over (a second) fit, and
    // the other source's sound gathers meanwhile. A ring grows while this worker is left
    // unscheduled for longer (TRSoundRing).
    static constexpr int RingBytes = 1411200;
    // Silence stands in for a stalled source only while the sound is this far behind the
    // picture.
    static constexpr int SilenceAfterMs = 250;
    // Sound further ahead of the picture than this is dropped.
    static constexpr int AheadLimitMs = 100;
    // The sound of a ring an engine feeds is waited for while it is at most this far behind the
    // picture: the engine pads a stalled source within the longest rhythm of hand-overs and its
    // patience; an engine later than that is taken for stuck, and silence stands in.
    static constexpr int FedLateLimitMs =
        int(TSourceRhythm::LongestMs + TSourceRhythm::StallMs) + 700;
    // At the end, the sound of a ring an engine still feeds is waited for this long: the engine
    // ends alongside, once the sound of the last moments came or its source's patience and last
    // chance ran out.
    static constexpr int FinishWaitMs =
        int(2 * TSourceRhythm::LongestMs + TSourceRhythm::StallMs) + 700;
    // A pass that takes more sound than this at once (one a loaded machine held up) hands it to
    // the file's writes that much at a time.
    static constexpr int SoundHandOverMs = 250;

    // AHWinSize receives the file's size (none when null).
    TRVideoRecorderThread(const TRVideoRecorderOptions& Data,
                          std::shared_ptr<TReceiverLink> AHWinSize,
                          std::shared_ptr<TRRecorderClock> clock = {});
    ~TRVideoRecorderThread() override;

    // A screen picture of the capture size (mode 255 of the screen worker), copied.
    void SetScreenData(const uint8_t* picture, int width, int height, int stride) override;
    // The same held without a copy; the compositor makes it opaque as it reads it.
    void SetScreenPicture(std::shared_ptr<const uint8_t> picture, int width, int height,
                          int stride) override;
    // A camera picture of the camera size, packed rows.
    void SetCameraData(const uint8_t* PSource);
    // Shared with the sound engines that write them: one left running after its stop still has
    // its ring.
    const std::shared_ptr<TRSoundRing>& MicBuffer() const { return FMicBuffer; }
    const std::shared_ptr<TRSoundRing>& SCBuffer() const { return FSCBuffer; }
    // Returns only when no call into the previous source runs.
    void SetCursorRecorderThread(TRCursorSource* ACursorRecorderThread);

    const TRVideoLayout& Layout() const { return FCompositor.Layout(); }
    std::shared_ptr<const TRVideoRecordingResult> Result() const { return FResult; }
    // Waits until the worker is ready to compose its first frame (its graphics and encoder set
    // up, or found unable to be), at most limitMs or until the worker ends.
    void WaitUntilReady(int limitMs);

    // Makes the MP4 encoder of a format; tests give their own.
    std::function<std::unique_ptr<TMFEncoder>(int format)> CreateEncoder = CreateRecorderEncoder;
    // Makes the GIF/WebP queue's encoder; null for the queue's own.
    std::function<std::unique_ptr<TMFEncoder>(int format)> CreateQueueEncoder;

protected:
    void Execute() override;
    int64_t ClockMs() const override;

private:
    // Media time now, held at the switch-off while recording is off: no picture or sound is due
    // past the recording's end.
    int64_t UpdateMediaTime() const;
    void WaitForFirstFrame();
    void ReadAndCompose(int ATime);
    void ComposeAt(int ATime);
    void AddFrame(TMFEncoder& encoder, const uint8_t* frame, int step);
    // Puts what was encoded so far into the file's writes.
    void HandOver(TMFEncoder& encoder);
    void RunMp4();
    void Mp4FirstPass(TMFEncoder& encoder);
    void Mp4Pass(TMFEncoder& encoder, bool& lag);
    void FeedAudio(TMFEncoder& encoder, int64_t mt);
    // One chunk of the mixed sound at media time `mt`, unless a source whose sound may be merely
    // late lacks it: the sound of a ring an engine feeds while at most `fedLateMs` behind `mt`.
    bool FeedAudioChunk(TMFEncoder& encoder, int64_t mt, int64_t fedLateMs = FedLateLimitMs);

    // A ring's fill as last seen and the rhythm in which its source adds to it, on media time.
    struct TRSoundFeed {
        TSourceRhythm Rhythm;
        int Held = 0;
        // Notes a hand-over at `mt` if the ring grew since it was last seen.
        void Watch(const TCircleBufferThread* ring, int64_t mt);
        // Whether the source may still hand over the sound the ring lacks at media time `at`.
        bool MayBeLate(const TRSoundRing* ring, int bytes, int64_t mt, int64_t at,
                       int64_t fedLateMs) const;
        // Reads up to `bytes` out of the ring into `into`.
        void Take(TCircleBufferThread* ring, uint8_t* into, int bytes);
    };
    void DropAhead(TCircleBufferThread* ring, TRSoundFeed& feed, int64_t lagMs);
    // Feeds the sound up to media time `end`.
    void FinishAudio(TMFEncoder& encoder, int64_t end);
    void PostSize(int64_t mt, uint64_t bytes);
    void RunQueue();
    // Tells WaitUntilReady.
    void Ready();

    TRVideoRecorderOptions FData;
    std::shared_ptr<TReceiverLink> FHWinSize;
    std::shared_ptr<TRRecorderClock> FClock;
    TRVideoCompositor FCompositor;
    std::unique_ptr<TRScreenSlot> FScreenBuffer;
    std::unique_ptr<TRBufferThread> FCameraBuffer;
    std::shared_ptr<TRSoundRing> FMicBuffer, FSCBuffer;
    TRSoundFeed FMicFeed, FSCFeed;
    std::vector<uint8_t> pAudioData, pAudioDatamix;
    std::mutex FCursorLock;
    TRCursorSource* CursorRecorderThread = nullptr;
    std::shared_ptr<TRVideoRecordingResult> FResult;
    int64_t FLastMessage = 0;
    int64_t FSoundHandedOverMs = 0; // the sound's end at the last hand-over
    bool m_audio = false;
    std::mutex FReadyLock;
    std::condition_variable FReadySignal;
    bool FReady = false;
};

class TRVideoRecorder {
public:
    TRVideoRecorder();
    virtual ~TRVideoRecorder();
    TRVideoRecorder(const TRVideoRecorder&) = delete;
    TRVideoRecorder& operator=(const TRVideoRecorder&) = delete;

    void SetParams(const TRVideoRecorderOptions& Data) { FData = Data; }
    // Stops a worker that still runs, then creates and starts a new one; 0.
    int32_t Start(bool ARecording = true);
    // Ends the worker with a breadcrumb at every step and reports failures. True when the
    // recording's file was written (FileName() names it); false when no file is there.
    bool Stop();
    void Terminate();

    // The rings for the audio engines; null without a worker or when that source is off.
    std::shared_ptr<TRSoundRing> GetMicBuffer() const;
    std::shared_ptr<TRSoundRing> GetSCBuffer() const;
    void SetCursorRecorderThread(TRCursorSource* ACursorRecorderThread);
    void SetStartTime(int64_t value);
    // See TRRecorderEngine::SetPauseTime.
    void SetPauseTime(int64_t value, bool passed = false);
    void SetTotalPause(int64_t value);
    void SetRecording(bool value);
    TRVideoRecorderThread* VideoRecorderThread() const { return FVideoRecorderThread.get(); }
    // Waits until the worker is ready to compose its first frame, at most ReadyLimitMs.
    void WaitUntilReady();
    // The file the last recording wrote; empty when none.
    QString FileName() const { return FFileName; }
    // What went wrong with the last recording's output, for the user (valid after the stop).
    QStringList Failures() const { return FFailures; }

    std::function<void(int sizeKB)> OnReceiveSize;
    TBreadcrumbSink Breadcrumb = DefaultBreadcrumbSink();
    int StopLimitMs = 30000; // how long a stop waits for the worker (the queue drains first)
    int ReadyLimitMs = 3000; // how long WaitUntilReady waits for the worker

protected:
    virtual std::unique_ptr<TRVideoRecorderThread>
    CreateThread(std::shared_ptr<TReceiverLink> sizeReceiver);
    TRVideoRecorderOptions FData;

private:
    void ReportDroppedFrames(int dropped, const QString& step);

    std::unique_ptr<QObject> FHWinSize;
    // The worker's way to FHWinSize, closed before it is freed.
    std::shared_ptr<TReceiverLink> FHWinSizeLink;
    std::unique_ptr<TRVideoRecorderThread> FVideoRecorderThread;
    QString FFileName;
    QStringList FFailures;
};
