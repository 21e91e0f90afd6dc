#pragma once
// The audio recorder: one recording device (a microphone) or what one playback device plays
// (its monitor, "system sound"), converted to 16-bit stereo at the destination rate. The capture
// thread writes it into the file ring, which the writer thread encodes to an AAC track
// ("<name>.m4a"), and into the live video recorder's ring when one is handed over. It reports
// the peak level (2025), the microphone's volume and mute (3025) and the track's size (2027).
//
// The track follows the recording clock: while recording, sound that does not arrive (the
// device stalls, the server drops data, the device goes away) becomes silence once the source
// has handed over nothing for well beyond its own rhythm of hand-overs, and sound that arrives
// ahead of the clock waits until it is due, so the track is as long as the time recorded without
// the pauses. The clock runs from the recording's start: the start time the owner gives, which
// every track of a recording shares, or without one the moment recording is first switched on;
// the time before the engine was switched on or its device opened is silence.

#include "capture/UCaptureWorker.h"
#include "capture/USourceRhythm.h"
#include "platform/system/OpenFolder.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TCircleBufferThread;
class TMFAudioResampler;
class TRSoundRing;
class TMFEncoder;
namespace platform::audio {
class CaptureStream;
}
namespace platform::system {
class MessageReceiver;
}

// Device types: the data flow the recorder records.
inline constexpr uint32_t AudioDeviceSystemSound = 0; // a playback device's monitor
inline constexpr uint32_t AudioDeviceMicrophone = 1;  // a recording device

class TMFAudioRecorderThread : public TCaptureWorker {
public:
    // A track later than the recording clock by more than this is padded with silence once the
    // source stalls.
    static constexpr int ClockToleranceMs = 100;

    // AHWin receives the level and volume messages (none when null). Recording starts off,
    // whatever ARecording says; the owner switches it on. The thread shares the ring and the
    // link, so that one left running after its stop still has them.
    TMFAudioRecorderThread(uint32_t ADeviceType, int ASamplesPerSecDest,
                           std::shared_ptr<TCircleBufferThread> ACircleBuffer,
                           std::shared_ptr<TReceiverLink> AHWin, const QString& AMicName,
                           bool ARecording);
    ~TMFAudioRecorderThread() override;

    // The live video recorder's ring; every converted packet also goes there while recording,
    // and so does the silence for sound the server never had. The ring knows it is fed until
    // the thread ends (or failed to open its device).
    void SetVRBuffer(std::shared_ptr<TRSoundRing> ABuffer);
    // The volume in percent of this recording's own stream from the microphone (0 for system
    // sound or before the stream is open); the device's own volume is left as it is.
    int Volume() const;
    // Sets the stream's volume and posts it (microphone only).
    void SetVolume(int APercent);
    // Flips the stream's mute and posts it (microphone only).
    void ToggleMute();

    // The device could not be opened; nothing is recorded.
    bool OpenFailed() const { return FOpenFailed; }
    // Why the device could not be opened.
    QString OpenError() const;
    // The server's id of the device recorded (set once the thread has looked it up).
    QString DeviceId() const;
    // The source's rate and channels as the stream delivers them (0 before it is open).
    int SourceRate() const { return FSamplesPerSecSource; }
    int SourceChannels() const { return FNumChannelsSource; }

    // Called on the capture thread when the device cannot be opened.
    std::function<void(const QString& error)> OnOpenFailed;
    // Asked on the capture thread before each read of the stream; while it answers true, the
    // read is left out, as if nothing had arrived yet. Tests leave the sound waiting so, as a busy
    // system leaves the connection's own thread unscheduled while the capture thread runs.
    std::function<bool()> ReadsHeld;
    // Asked like ReadsHeld, and before each count of what the server holds for the stream; while
    // it answers true, the server is as one a busy machine leaves unscheduled: it has handed
    // over nothing more and counts nothing it has not handed over.
    std::function<bool()> ServerHeld;
    // Called on the capture thread once it has written the whole track, the sound of the stop's
    // last moments included: nothing more goes into the ring.
    std::function<void()> OnTrackWritten;
    // Called on the capture thread before OnTrackWritten when the track ends at an end told as
    // passed, with the track's length in ms: what was written past it is not the take's.
    std::function<void(int64_t ms)> OnTrackEnd;

protected:
    void Execute() override;

private:
    // Looks up the device, opens a stream on it; false (with the reason kept) when that fails.
    bool CreateRecorder();
    // StartTrack once recording was first switched on, whether or not it is on now.
    void StartTrackIfSwitchedOn();
    // The first switch-on seen: counts the time from the recording's start up to the last look
    // (or the switch-on, if later), as the sound the source gave before, silence where that
    // does not reach back.
    void StartTrack();
    // Keeps the `frames` just read, before the track started, for StartTrack.
    void KeepBeforeTheTrack(uint32_t frames);
    void CaptureLoop();
    // Takes everything the stream holds now, into the track up to `expected` frames (and the
    // hold beyond) when `keep`, for the level either way; the source frames that came.
    int64_t Drain(bool keep, int64_t expected);
    // Whether the track is further behind the clock than sound may merely be late.
    bool Lagging(int64_t expected) const;
    // Frames (at the destination rate) the server recorded for the stream that are not read yet;
    // `countedAt`, when given, receives the clock reading at which the server counted them.
    int64_t UnreadFrames(int64_t* countedAt = nullptr);
    // Pads silence for the part of the recorded time whose sound the server never had.
    void PadMissing(int64_t expected);
    // Before `frames` (at the source's rate) handed over after silence stood in for the source go
    // into the track: pads silence for the rest of the recorded time before them whose sound the
    // server never had.
    void PadGapBefore(uint32_t frames);
    // Whether the track still lacks sound of the recorded time that may yet arrive.
    bool Owed(int64_t expected) const;
    // How long sound of the recorded time may still arrive after its last hand-over.
    int64_t LatePatienceMs() const;
    // Whether the reads and counts of the stream are held (ReadsHeld, ServerHeld).
    bool Held(bool counting) const;
    void PostLevel(const int16_t* samples, size_t count);
    // Posts the stream's volume and mute to the window (FStreamLock held).
    void PostVolume();
    // The ms recorded by the clock reading `now`, without advancing the recording clock.
    int64_t RecordedMsAt(int64_t now) const;
    // Advances the recording clock; returns the frames the track should hold by now.
    int64_t ExpectedFrames();
    // Converts a packet into the hold.
    void Deliver(const int16_t* frames, uint32_t count);
    void Hold(const int16_t* frames, uint32_t count);
    // Writes what the hold has up to `expected` frames of track.
    void Release(int64_t expected);
    void Write(const int16_t* frames, uint32_t count);
    std::shared_ptr<TRSoundRing> VRBuffer() const;
    // Tells the live video recorder's ring, now and later, that nothing more comes.
    void EndFeed();
    // Pads silence up to `target` frames.
    void PadTo(int64_t target);
    // The frames of the track up to the moment recording stopped at.
    int64_t EndFrames() const;
    void Finish();

    const uint32_t FDeviceType;
    const QString FMicName;
    const std::shared_ptr<TCircleBufferThread> FSaveBuffer;
    mutable std::mutex FVRLock;
    std::shared_ptr<TRSoundRing> FVRBuffer; // under FVRLock
    bool FFeedEnded = false;                // under FVRLock
    const std::shared_ptr<TReceiverLink> FHWin;
    const int FSamplesPerSecDest;
    std::atomic<int> FSamplesPerSecSource{0}, FNumChannelsSource{0};

    mutable std::mutex FStreamLock; // FStream's creation and end against the volume calls
    std::unique_ptr<platform::audio::CaptureStream> FStream;
    std::unique_ptr<TMFAudioResampler> FResampler;
    std::vector<int16_t> pBufferAudio;          // one second of source frames
    std::vector<int16_t> pBufferAudioResampled; // converted frames of one packet
    std::vector<int16_t> FSilence;              // a buffer of zeros for padding
    std::vector<int16_t> FHold;                 // converted sound not yet due
    // Source frames handed over before the track started, the newest up to PrerollMs of them.
    std::vector<int16_t> FPreroll;
    int64_t FHeldFrames = 0;

    // The recording clock: ms recorded so far and the clock reading it was last advanced at.
    int64_t FRecordedMs = 0;
    int64_t FLastClock = 0;
    int64_t FRecordedUpTo = 0;       // the clock reading FRecordedMs counts up to
    TSourceRhythm FRhythm;           // on the clock readings at which the source handed over sound
    int64_t FLastRecordingClock = 0; // clock reading of the last look that counted recorded time
    int64_t FFramesWritten = 0;
    bool FEndsInSilence = false; // the track's last frames are silence standing in for sound
    bool FTrackStarted = false;
    bool FLevelFlag = true;

    mutable std::mutex FInfoLock;
    QString FDeviceId, FOpenError;
    std::atomic<bool> FOpenFailed{false};
};

// The writer: takes the file ring in blocks of 1/30 s, encodes them to "<name>.m4a" and reports
// the file's size (2027) at most every 500 ms. The encoder and the file are made at the first
// block; what was encoded is handed to the file's writes (a kill then keeps it) every
// HandOverBlocks blocks while sound keeps coming, and once the ring has given no whole block for
// IdleMs. After it is terminated, or told that the capture thread
// has written the whole track, it encodes what the ring still holds, the last part padded to a
// whole block, and finishes the file.
class TMFAudioSaver : public TCaptureWorker {
public:
    static constexpr int IdleMs = 100;
    // About a quarter of a second: the most of a steady sound that waits for the file's writes,
    // which a kill loses (the container would otherwise hold a second of it in the fragment
    // being filled).
    static constexpr int HandOverBlocks = 8;

    // Set once the capture thread has written the whole track: the file is finished then, not
    // when the stop gets to the writer after the other engines (a kill meanwhile loses nothing,
    // not even the sound the encoder holds). Shared, so that a capture thread left running by
    // its stop may still set it after the writer is gone.
    const std::shared_ptr<std::atomic<bool>> TrackWritten =
        std::make_shared<std::atomic<bool>>(false);
    // The track's length in ms when it ends at an end told as passed (set before TrackWritten):
    // the finished file leaves out what was written past it. -1: the file keeps all.
    const std::shared_ptr<std::atomic<int64_t>> TrackEndMs =
        std::make_shared<std::atomic<int64_t>>(-1);

    TMFAudioSaver(std::shared_ptr<TCircleBufferThread> AAudioBuffer, const QString& AFileName,
                  int AAudioFramePS, int AAudioBytesPS, int ABackupTimeMs, bool AMp4aFile,
                  std::shared_ptr<TReceiverLink> AHWin);
    ~TMFAudioSaver() override;

    QString GetStatus() const override;
    // Renames the file before the first block is written.
    void SetFileName(const QString& AFileName);
    QString FileName() const;

    // Makes the AAC encoder; tests give their own.
    std::function<std::unique_ptr<TMFEncoder>()> CreateEncoder;
    // The folder the file is made in (see TMFEncoder::Folder); set before Start.
    platform::system::SharedFolder Folder;

protected:
    void Execute() override;

private:
    // Encodes one block of `bytes` (a whole block, or the last part padded with silence).
    void EncodeBlock(int bytes);
    int BlockBytes() const;

    const std::shared_ptr<TCircleBufferThread> FAudioBuffer;
    QString FFileName; // under FFileLock
    mutable std::mutex FFileLock;
    const int FAudioFramePS, FAudioBytesPS, FBackupTimeMs;
    const bool FMp4aFile;
    const std::shared_ptr<TReceiverLink> FHWin;
    std::unique_ptr<TMFEncoder> FEncoder;
    std::vector<uint8_t> FBlock;
    int64_t FLastSize = 0;
    bool FSizeSent = false;
};

class TMFAudioRecorder {
public:
    TMFAudioRecorder();
    virtual ~TMFAudioRecorder();
    TMFAudioRecorder(const TMFAudioRecorder&) = delete;
    TMFAudioRecorder& operator=(const TMFAudioRecorder&) = delete;

    // AFileName without extension; empty: no file and no writer. AMicName: the device's name
    // (recording device for the microphone, playback device for system sound); empty or not
    // found: the server's default device. AMp4aFile and ABackupTimeMs are kept for the callers.
    // The file goes into AFolder when one is given (the take's own folder, held open: whatever
    // AFileName's folder leads to meanwhile), else into AFileName's folder.
    void SetParams(uint32_t ADeviceType, int AAudioFramePS, int AAudioBytesPS, int ABackupTimeMs,
                   const QString& AFileName, bool AMp4aFile, const QString& AMicName,
                   platform::system::SharedFolder AFolder = {});
    // The recording's start on the shared clock (CaptureClockMs), given before recording is
    // switched on: the track starts there.
    void SetStartTime(int64_t value);
    // The track ends at an end told as passed (see TRRecorderEngine::SetPauseTime); any other
    // ends where recording is switched off.
    void SetPauseTime(int64_t value, bool passed);
    // Starts the threads; recording stays off until SetRecording(true).
    void Start(bool ARecording = false);
    void SetRecording(bool value);
    // Renames the file of an engine opened with one, before it records.
    void SetFileName(const QString& AFileName);
    int Volume() const;
    void SetVolume(int value);
    void ToggleMute();
    // Hands the live video recorder's ring to the running capture thread.
    void SetVRBuffer(std::shared_ptr<TRSoundRing> ABuffer);
    // Asks the capture thread to end without waiting; the writer ends in Stop, after it has
    // taken everything the capture thread wrote.
    void Terminate();
    // Ends both threads with a breadcrumb at every step and reports failures (the device that
    // could not be opened, a failing encoder).
    void Stop();

    TMFAudioRecorderThread* RecorderThread() const { return FAudioRecorderThread.get(); }
    QString FileName() const { return FFileName; }

    // Events, delivered on the thread that called Start; set them before Start.
    std::function<void(int level)> OnLevel;             // peak 0..100
    std::function<void(int volume, int mute)> OnVolume; // microphone volume 0..100, mute flag
    std::function<void(int sizeKB)> OnSize;             // the track's size
    std::function<void(const QString& error)> OnError;  // the device could not be opened
    TBreadcrumbSink Breadcrumb = DefaultBreadcrumbSink();
    int StopLimitMs = 10000; // how long a stop waits for each thread
    // Makes the writer's encoder; null for the AAC encoder.
    std::function<std::unique_ptr<TMFEncoder>()> CreateEncoder;

private:
    void MakeWindows();
    void StopRecorderThread(const QString& prefix);
    void StopSaver(const QString& prefix);

    uint32_t FDeviceType = AudioDeviceMicrophone;
    QString FFileName;
    platform::system::SharedFolder FFolder;
    bool FMp4aFile = true;
    QString FMicName;
    int FAudioFramePS = 44100;
    int FAudioBytesPS = 24000;
    int FBackupTimeMs = 1000;
    std::shared_ptr<TCircleBufferThread> FAudioBuffer;
    std::unique_ptr<TMFAudioRecorderThread> FAudioRecorderThread;
    std::unique_ptr<TMFAudioSaver> FAudioSaver;
    std::unique_ptr<platform::system::MessageReceiver> FHWin, FHWinSize;
    // The threads' ways to FHWin and FHWinSize, closed before those are freed.
    std::shared_ptr<TReceiverLink> FHWinLink, FHWinSizeLink;
};
