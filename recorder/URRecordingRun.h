#pragma once
// The engine side of one recording run: the source engines opened for the meters and the
// preview, and at REC all engines started on one clock. The compositor (video mode) is made
// and started first, then the screen engine with the compositor; every engine gets one start
// time; recording is switched on, paused and stopped in the order screen, camera, microphone,
// system sound, compositor, and a stop terminates all five before it stops and frees them.

#include "core/URRecorderEngines.h"
#include "core/URSettings.h"
#include "platform/system/OpenFolder.h"
#include "recorder/URRecorderCaption.h"

#include <QRect>
#include <QStringList>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct TRRunSetup {
    bool VideoMode = false;
    // Project mode: where the tracks go. The run holds this folder open from its start (the
    // project's own, through the lock the project holds on it) and every track is made in that
    // very folder, whatever the name leads to meanwhile.
    QString DirTemp;
    QString RecordingsFolder; // video mode: where the output and side files go
    TRRunNames Names;
    bool HardwareH264 = false;
};

// The moment on the run's clock, which reads `now`, at which the user pressed a key or a button,
// by the display's stamp of the press (`displayTime`) and the display's clock now
// (`displayNow`): the display stamps its events by the system's monotonic clock in milliseconds,
// 32 bits wide, so the two are compared across its wrap. Without a stamp, or with one that lies
// ahead by more than DisplayClockSlackMs (a coarse display clock) or back by more than
// UserMomentAgoLimitMs (another clock's), the moment is now.
inline constexpr int UserMomentAgoLimitMs = 10000;
inline constexpr int DisplayClockSlackMs = 1000;
int64_t UserMoment(std::optional<uint32_t> displayTime, int64_t now, uint32_t displayNow);

// The engines whose written size the run adds up.
enum class TRSizeSource { Screen, Camera, Mic, Sound, Recording };

class TRRecordingRun {
public:
    TRRecordingRun(TSettingsRecord& settings, TRRunSetup setup);
    ~TRRecordingRun();
    TRRecordingRun(const TRRecordingRun&) = delete;
    TRRecordingRun& operator=(const TRRecordingRun&) = delete;

    // Opening and closing the sources before and during a recording. A camera that cannot be
    // opened gives its error code (no engine is kept).
    int32_t OpenCamera();
    void CloseCamera();
    bool OpenMic();
    void CloseMic();
    bool OpenSound();
    void CloseSound();
    bool CameraOpen() const { return FCamera != nullptr; }
    bool MicOpen() const { return FMic != nullptr; }
    bool SoundOpen() const { return FSound != nullptr; }

    // The engine protocol. AScreen: record the rectangle AInput.
    // Makes and starts the engines of the recording, idle: what they set up (the compositor's
    // encoder, the screen's grabber) takes its time before the take starts, during a countdown.
    // Start then takes what was prepared; the rectangle cannot change in between.
    void Prepare(bool AScreen, const QRect& AInput);
    bool Prepared() const { return FPrepared; }
    // The prepared engines are switched on by the run itself at `startAt` (the shared clock), on
    // a thread of its own: the take begins then, however late the caller comes to Start, which
    // then takes the take that began. `aside` runs on that thread `asideAheadMs` before it, so
    // that what must leave the screen asks to go in time whatever holds the caller up.
    void StartAt(int64_t startAt, std::function<void()> aside, int asideAheadMs);
    void Start(bool AScreen, const QRect& AInput);
    void Pause();
    // Pauses, or ends before a stop, at `at` on the run's clock (the user's press, which the
    // program may come to late), within the recording's last span up to now: every engine's
    // track ends there, and what the engines take after it is left out.
    void PauseAt(int64_t at);
    void Resume();
    // The recording is thrown away: the stop that follows leaves older files of the tracks'
    // names as they were. Call before Stop.
    void Abandon();
    // The recording was stopped by a click on the tool bar whose press came at `pressTime` (the
    // display's event time): that click is not part of the recording. Call before Stop.
    void ForgetStoppingClick(uint32_t pressTime);
    // The recording is paused or resumed by a click on the tool bar, its press at `pressTime`
    // and its release at `releaseTime` (the display's event times): that click is not part of
    // the recording. Call before Pause or Resume.
    void ForgetPauseClick(uint32_t pressTime, uint32_t releaseTime);
    // Stops and frees every engine (also when nothing records), noting each step with the tool
    // bar's caption and the recorded seconds and telling which engine closes. False when the
    // compositor ran and wrote no file. A stop asked for while one runs (from Info, which may
    // let events through) returns true at once: the running stop ends the engines and reports.
    // A take set up, armed or started then (the countdown's end, the start key) is not: the
    // engines the stop ends are never switched on again, and no starter outlives the stop.
    bool Stop(const QString& caption = QString(), int seconds = 0);

    bool Recording() const { return FRecording; }
    bool Paused() const { return FPaused; }
    // Recording time without the pauses, up to now or to the running pause.
    int64_t RecordedMs() const;
    int64_t StartTime() const { return FStartTime; }
    int64_t TotalPause() const { return FPausedTime; }
    uint32_t WrittenKB() const;
    uint32_t SizeOf(TRSizeSource source) const { return FSizes[size_t(source)]; }
    QString OutputFile() const { return FOutputFile; }
    // Project mode: the take's folder the run holds open, where every track is made; null in
    // video mode.
    const platform::system::SharedFolder& TakeFolder() const { return FTakeFolder; }
    // Where the output and side files of a recording still to start go.
    void SetOutput(const QString& recordingsFolder, const TRRunNames& names) {
        FSetup.RecordingsFolder = recordingsFolder;
        FSetup.Names = names;
    }
    // What went wrong with the tracks of the last recording, one sentence each (after Stop).
    QStringList Failures() const { return FFailures; }

    void ToggleMicMute();
    void SetMicVolume(int value);

    // Events of the engines, on the UI thread.
    std::function<void(TRSizeSource, uint32_t kb)> OnSize;
    std::function<void(int level)> OnMicLevel, OnSoundLevel;
    std::function<void(int volume, bool mute)> OnMicVolume;
    std::function<void(int width, int height, const uint8_t* buffer)> OnCameraFrame;
    // Breadcrumbs, on the UI thread; by default the step is recorded in the settings, which are
    // written behind (NoteLastStep): the start and the stop never wait for the disk.
    std::function<void(const QString& step)> Breadcrumb;
    // The line the waiting form shows while an engine closes.
    std::function<void(const QString& info)> Info;
    // The shared clock in ms; by default the performance counter.
    std::function<int64_t()> NowMs;

private:
    TRRecorderEngineFactory* factory() const;
    void step(const QString& text) const;
    void bindSize(TRRecorderEngine& engine, TRSizeSource source);
    std::unique_ptr<TRRecorderAudioEngine> openAudio(uint32_t type, const QString& file,
                                                     const QString& device, int bytesPS);
    void startCompositor(bool AScreen, const QSize& input);
    void startScreen(const QRect& AInput);
    void switchOn();
    // The take's time 0, now (once the compositor can compose, with `compositorReady`), and every
    // engine switched on.
    void beginTake(bool compositorReady);
    // On the starter's thread: until the clock reads `time`; false when the start was called
    // off.
    bool waitUntil(int64_t time);
    // Calls off a start not yet begun and waits for the starter's thread.
    void disarm();
    int micBytesPerSecond() const;
    QString sideFile(bool wanted, const QString& name) const;
    // The side files take the names of the recording about to start.
    void nameSideFiles();

    TSettingsRecord& FSettings;
    TRRunSetup FSetup;
    // Project mode: DirTemp, held open; null in video mode.
    platform::system::SharedFolder FTakeFolder;
    std::unique_ptr<TRRecorderVideoEngine> FVideo;
    std::unique_ptr<TRRecorderScreenEngine> FScreen;
    std::unique_ptr<TRRecorderCameraEngine> FCamera;
    std::unique_ptr<TRRecorderAudioEngine> FMic, FSound;
    // Video mode: the side file each open engine writes; empty for none.
    QString FCameraFile, FMicFile, FSoundFile;
    std::array<uint32_t, 5> FSizes{};
    int64_t FStartTime = 0, FPausedTime = 0, FLastPauseTime = 0;
    // When recording was last switched on: the take's start or the last resume.
    int64_t FOnSince = 0;
    bool FRecording = false, FPaused = false, FStopping = false, FPrepared = false;
    QString FOutputFile;
    QStringList FFailures;
    std::thread FStarter;
    std::mutex FStarterLock;
    std::condition_variable FStarterWake;
    bool FStarterCalledOff = false;
};
