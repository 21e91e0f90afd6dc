#include "recorder/URRecordingRun.h"

#include "core/URTempFolders.h"
#include "platform/system/Allocator.h"
#include "platform/system/Clock.h"
#include "recorder/URRecorderOptions.h"

#include <QDir>
#include <QScopedValueRollback>
#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {

constexpr int SamplesPerSecond = 44100;
constexpr int ProjectAudioBytesPS = 24000;
constexpr int MicBackupMs = 1000;
constexpr uint8_t CompositorOnly = 255;

int64_t counterMs() {
    const int64_t frequency = std::max<int64_t>(platform::system::performanceFrequency(), 1);
    return platform::system::performanceCounter() * 1000 / frequency;
}

QString digit(bool on) {
    return on ? "1" : "0";
}

} // namespace

int64_t UserMoment(std::optional<uint32_t> displayTime, int64_t now, uint32_t displayNow) {
    if (!displayTime)
        return now;
    const auto ago = int32_t(displayNow - *displayTime);
    return ago >= -DisplayClockSlackMs && ago <= UserMomentAgoLimitMs ? now - std::max(ago, 0)
                                                                      : now;
}

TRRecordingRun::TRRecordingRun(TSettingsRecord& settings, TRRunSetup setup)
    : FSettings(settings), FSetup(std::move(setup)) {
    if (!FSetup.VideoMode)
        FTakeFolder =
            std::make_shared<const platform::system::OpenFolder>(OpenTempFolder(FSetup.DirTemp));
    NowMs = counterMs;
    Breadcrumb = [this](const QString& text) { NoteLastStep(FSettings, nullptr, text); };
}

TRRecordingRun::~TRRecordingRun() {
    // Whatever is still open closes quietly: the run's steps ended with its stop.
    Breadcrumb = nullptr;
    Info = nullptr;
    Stop();
}

TRRecorderEngineFactory* TRRecordingRun::factory() const {
    return RecorderEngines();
}

void TRRecordingRun::step(const QString& text) const {
    if (Breadcrumb)
        Breadcrumb(text);
}

void TRRecordingRun::bindSize(TRRecorderEngine& engine, TRSizeSource source) {
    engine.OnReceiveSize = [this, source](int kb) {
        FSizes[size_t(source)] = uint32_t(std::max(kb, 0));
        if (OnSize)
            OnSize(source, FSizes[size_t(source)]);
    };
}

QString TRRecordingRun::sideFile(bool wanted, const QString& name) const {
    return wanted ? QDir(FSetup.RecordingsFolder).filePath(name) : QString();
}

int32_t TRRecordingRun::OpenCamera() {
    if (FCamera)
        return 0;
    if (!factory())
        return -1;
    auto camera = factory()->CreateCamera();
    camera->OnReceiveData = [this](int w, int h, const uint8_t* buffer) {
        if (OnCameraFrame)
            OnCameraFrame(w, h, buffer);
    };
    bindSize(*camera, TRSizeSource::Camera);
    const TSettingsRecord& s = FSettings;
    TRCameraChoice choice{s.CameraName.text(), s.CameraStream,  s.CameraFPS,       s.CameraWidth,
                          s.CameraHeight,      s.CameraSubType, s.CameraFormatType};
    const QString file = FSetup.VideoMode ? sideFile(s.CameraFile != 0, FSetup.Names.Camera)
                                          : QDir(FSetup.DirTemp).filePath("camera");
    const bool hardware = !FSetup.VideoMode && FSetup.HardwareH264 && s.CameraHA != 0;
    camera->SetParams(choice, 0, file, hardware, FTakeFolder);
    const int32_t result = camera->Start(s.CameraQuality);
    if (result == 0) {
        FCamera = std::move(camera);
        FCameraFile = FSetup.VideoMode ? file : QString();
    }
    return result;
}

void TRRecordingRun::CloseCamera() {
    if (!FCamera)
        return;
    FCamera->OnReceiveData = nullptr;
    FCamera->Stop();
    FFailures << FCamera->Failures();
    FCamera.reset();
    FCameraFile.clear();
}

int TRRecordingRun::micBytesPerSecond() const {
    if (!FSetup.VideoMode)
        return ProjectAudioBytesPS;
    switch (FSettings.OutputAudioBitrate) {
    case 0:
        return 12000;
    case 1:
        return 16000;
    case 2:
        return 20000;
    default:
        return 24000;
    }
}

std::unique_ptr<TRRecorderAudioEngine>
TRRecordingRun::openAudio(uint32_t type, const QString& file, const QString& device, int bytesPS) {
    if (!factory())
        return nullptr;
    auto audio = factory()->CreateAudio();
    audio->SetParams(type, SamplesPerSecond, bytesPS, MicBackupMs, file, device, FTakeFolder);
    return audio;
}

bool TRRecordingRun::OpenMic() {
    if (FMic)
        return true;
    const QString file = FSetup.VideoMode ? sideFile(FSettings.MicFile != 0, FSetup.Names.Mic)
                                          : QDir(FSetup.DirTemp).filePath("mic");
    FMic =
        openAudio(RecorderAudioMicrophone, file, FSettings.MicDevice.text(), micBytesPerSecond());
    if (!FMic)
        return false;
    FMicFile = FSetup.VideoMode ? file : QString();
    FMic->OnLevel = [this](int level) {
        if (OnMicLevel)
            OnMicLevel(level);
    };
    FMic->OnVolume = [this](int volume, bool mute) {
        if (OnMicVolume)
            OnMicVolume(volume, mute);
    };
    bindSize(*FMic, TRSizeSource::Mic);
    FMic->Start();
    return true;
}

void TRRecordingRun::CloseMic() {
    if (FMic)
        FMic->Stop();
    FMic.reset();
    FMicFile.clear();
}

bool TRRecordingRun::OpenSound() {
    if (FSound)
        return true;
    const QString file = FSetup.VideoMode ? sideFile(FSettings.SoundFile != 0, FSetup.Names.Sound)
                                          : QDir(FSetup.DirTemp).filePath("sound");
    FSound = openAudio(RecorderAudioSystemSound, file, FSettings.SoundDevice.text(),
                       micBytesPerSecond());
    if (!FSound)
        return false;
    FSoundFile = FSetup.VideoMode ? file : QString();
    FSound->OnLevel = [this](int level) {
        if (OnSoundLevel)
            OnSoundLevel(level);
    };
    bindSize(*FSound, TRSizeSource::Sound);
    FSound->Start();
    return true;
}

void TRRecordingRun::CloseSound() {
    if (FSound)
        FSound->Stop();
    FSound.reset();
    FSoundFile.clear();
}

void TRRecordingRun::ToggleMicMute() {
    if (FMic)
        FMic->ToggleMute();
}

void TRRecordingRun::SetMicVolume(int value) {
    if (FMic)
        FMic->SetVolume(value);
}

void TRRecordingRun::startCompositor(bool AScreen, const QSize& input) {
    step("Recorder Start Record_VideoRecorder");
    TRVideoRunSources sources;
    sources.Screen = AScreen;
    sources.Input = input;
    sources.CameraOpen = FCamera != nullptr;
    sources.Mic = FMic != nullptr;
    sources.Sound = FSound != nullptr;
    sources.OutputFileName = QDir(FSetup.RecordingsFolder).filePath(FSetup.Names.Recording);
    FVideo = factory()->CreateVideo();
    FVideo->SetParams(BuildVideoRecorderOptions(FSettings, sources));
    bindSize(*FVideo, TRSizeSource::Recording);
    FVideo->Start();
}

void TRRecordingRun::startScreen(const QRect& AInput) {
    const TSettingsRecord& s = FSettings;
    FScreen = factory()->CreateScreen();
    if (FSetup.VideoMode)
        FScreen->SetParams(AInput, QString(), CompositorOnly, false, s.CaptureMethod,
                           s.OutputFramePS, s.OutputVideoQuality, 0, FVideo.get(), nullptr);
    else
        FScreen->SetParams(AInput, QDir(FSetup.DirTemp).filePath("screen"), s.CaptureMode,
                           FSetup.HardwareH264 && s.CaptureModeHA != 0, s.CaptureMethod,
                           s.CaptureRate, s.CaptureQuality, 0, nullptr, FTakeFolder);
    bindSize(*FScreen, TRSizeSource::Screen);
    FScreen->StartRecord();
    if (FVideo)
        FVideo->SetCursorSource(FScreen.get());
}

void TRRecordingRun::switchOn() {
    // The sound engines hear the start before the screen is switched on: on a busy machine its
    // first picture takes seconds, and they keep their sources' sound of that time.
    for (TRRecorderEngine* engine :
         std::initializer_list<TRRecorderEngine*>{FMic.get(), FSound.get()})
        if (engine)
            engine->SetStartTime(FStartTime);
    if (FScreen) {
        FScreen->SetStartTime(FStartTime);
        FScreen->SetRecording(true);
    }
    if (FCamera) {
        FCamera->SetStartTime(FStartTime);
        FCamera->SetQuality(FSetup.VideoMode ? FSettings.OutputVideoQuality
                                             : FSettings.CameraQuality);
        if (FVideo && !FScreen)
            FCamera->SetVideoRecorder(FVideo.get());
        FCamera->SetRecording(true);
    }
    if (FMic) {
        if (FVideo)
            FMic->FeedVideoRecorder(FVideo.get(), true);
        FMic->SetRecording(true);
    }
    if (FSound) {
        if (FVideo)
            FSound->FeedVideoRecorder(FVideo.get(), false);
        FSound->SetRecording(true);
    }
    if (FVideo) {
        FVideo->SetStartTime(FStartTime);
        FVideo->SetRecording(true);
    }
}

void TRRecordingRun::nameSideFiles() {
    // The engines opened for the meters and the preview took the names of that moment.
    const auto rename = [this](auto* engine, QString& file, const QString& name) {
        if (!engine || file.isEmpty())
            return;
        file = sideFile(true, name);
        engine->SetFileBase(file);
    };
    rename(FCamera.get(), FCameraFile, FSetup.Names.Camera);
    rename(FMic.get(), FMicFile, FSetup.Names.Mic);
    rename(FSound.get(), FSoundFile, FSetup.Names.Sound);
}

void TRRecordingRun::Prepare(bool AScreen, const QRect& AInput) {
    if (FRecording || FPrepared || FStopping || !factory())
        return;
    FPrepared = true;
    FSizes.fill(0);
    FFailures.clear();
    nameSideFiles();
    if (FSetup.VideoMode)
        startCompositor(AScreen, AInput.size());
    step("Recorder Start Record_Screen");
    if (AScreen)
        startScreen(AInput);
}

void TRRecordingRun::StartAt(int64_t startAt, std::function<void()> aside, int asideAheadMs) {
    if (FRecording || FStopping || !FPrepared || FStarter.joinable())
        return;
    FStarterCalledOff = false;
    FStarter = std::thread([this, startAt, aside = std::move(aside), asideAheadMs] {
        if (aside && waitUntil(startAt - asideAheadMs))
            aside();
        if (waitUntil(startAt))
            beginTake(false);
    });
}

bool TRRecordingRun::waitUntil(int64_t time) {
    std::unique_lock lock(FStarterLock);
    for (;;) {
        if (FStarterCalledOff)
            return false;
        const int64_t left = time - NowMs();
        if (left <= 0)
            return true;
        // The clock is read again at least every few tens of milliseconds: it is the shared
        // one, not the one the wait runs on.
        FStarterWake.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(left, 50)));
    }
}

void TRRecordingRun::disarm() {
    if (!FStarter.joinable())
        return;
    {
        const std::lock_guard lock(FStarterLock);
        FStarterCalledOff = true;
    }
    FStarterWake.notify_all();
    FStarter.join();
}

void TRRecordingRun::beginTake(bool compositorReady) {
    // The compositor sets itself up (its encoder opening) beside the screen engine: a take that
    // starts at once starts once it is done, so that its first frame is composed as the take
    // starts, not a set-up later with the first picture held until then. A take at a time (a
    // countdown's end) begins then: the compositor had the countdown to set up, and one a busy
    // machine holds up longer composes the take's first picture, which the screen keeps for it,
    // as its first frame, and the sound from the start.
    if (FVideo && compositorReady)
        FVideo->WaitUntilReady();
    // The recording's time starts as its engines are switched on, nothing between them: a take
    // whose clock ran ahead of its engines would show its first picture over a moment before it.
    FStartTime = FOnSince = NowMs();
    FPausedTime = 0;
    FLastPauseTime = 0;
    switchOn();
}

void TRRecordingRun::Start(bool AScreen, const QRect& AInput) {
    if (FRecording || FStopping || !factory())
        return;
    // A start at a time of the run's own switches the engines on then.
    const bool armed = FStarter.joinable();
    if (!armed)
        Prepare(AScreen, AInput);
    step("Recorder Start Record_Init");
    if (armed)
        FStarter.join();
    else
        beginTake(true);
    FRecording = true;
    FPaused = false;
    step("Recorder Start Record_" + digit(FSetup.VideoMode) + digit(AScreen) +
         digit(FCamera != nullptr) + digit(FMic != nullptr) + digit(FSound != nullptr) + "_End");
}

void TRRecordingRun::Abandon() {
    disarm();
    if (FScreen)
        FScreen->Abandon();
}

void TRRecordingRun::ForgetStoppingClick(uint32_t pressTime) {
    if (FScreen)
        FScreen->ForgetClicksFrom(pressTime);
}

void TRRecordingRun::ForgetPauseClick(uint32_t pressTime, uint32_t releaseTime) {
    if (FScreen)
        FScreen->ForgetClick(pressTime, releaseTime);
}

void TRRecordingRun::Pause() {
    PauseAt(NowMs());
}

void TRRecordingRun::PauseAt(int64_t at) {
    if (!FRecording || FPaused)
        return;
    // The recording pauses, or ends, when the user says so, however long an engine then takes to
    // settle (the screen waits for its first picture, late on a busy machine): its tracks end at
    // this moment, and the engines that count their own time (the sounds, and the live video,
    // whose picture would otherwise outlast its sound by that wait) are switched off first.
    // The engines hear that moment before they are switched off: the screen's picture of the
    // screen as it is at the switch-off is stamped within the recording.
    // A moment before now is one the user acted at: the sounds, which count their own time,
    // end there too.
    const int64_t now = NowMs();
    FLastPauseTime = std::min(std::max(at, FOnSince), now);
    const bool passed = FLastPauseTime < now;
    for (TRRecorderEngine* engine : std::initializer_list<TRRecorderEngine*>{
             FScreen.get(), FCamera.get(), FVideo.get(), FMic.get(), FSound.get()})
        if (engine)
            engine->SetPauseTime(FLastPauseTime, passed);
    for (TRRecorderEngine* engine : std::initializer_list<TRRecorderEngine*>{
             FMic.get(), FSound.get(), FVideo.get(), FScreen.get(), FCamera.get()})
        if (engine)
            engine->SetRecording(false);
    FPaused = true;
}

void TRRecordingRun::Resume() {
    if (!FRecording || !FPaused)
        return;
    FOnSince = NowMs();
    FPausedTime += FOnSince - FLastPauseTime;
    FPaused = false;
    for (TRRecorderEngine* engine : std::initializer_list<TRRecorderEngine*>{
             FScreen.get(), FCamera.get(), FMic.get(), FSound.get(), FVideo.get()}) {
        if (!engine)
            continue;
        if (engine != FMic.get() && engine != FSound.get())
            engine->SetTotalPause(FPausedTime);
        engine->SetRecording(true);
    }
}

int64_t TRRecordingRun::RecordedMs() const {
    if (!FRecording)
        return 0;
    const int64_t end = FPaused ? FLastPauseTime : NowMs();
    return end - FStartTime - FPausedTime;
}

uint32_t TRRecordingRun::WrittenKB() const {
    uint32_t sum = 0;
    for (uint32_t kb : FSizes)
        sum += kb;
    return sum;
}

bool TRRecordingRun::Stop(const QString& caption, int seconds) {
    // The waiting form lets events through while an engine closes: a stop asked for then (the
    // stop key pressed again, the session's end) leaves the engines to the stop that runs.
    if (FStopping)
        return true;
    const QScopedValueRollback stopping(FStopping, true);
    disarm();
    const QString tail = caption + "_" + QString::number(seconds);
    // Each engine's step is noted before it closes, so that a hang names its engine.
    const auto closing = [this](const QString& crumb, bool open, const char* text) {
        step(crumb);
        if (open && Info)
            Info(QString::fromLatin1(text));
        return open;
    };
    if (FVideo)
        FVideo->SetCursorSource(nullptr);
    step("StopRecording_Terminate:" + caption);
    for (TRRecorderEngine* engine : std::initializer_list<TRRecorderEngine*>{
             FScreen.get(), FCamera.get(), FMic.get(), FSound.get(), FVideo.get()})
        if (engine)
            engine->Terminate();
    if (closing("StopRecording_Screen:" + tail, FScreen != nullptr,
                "Closing the screen recorder...")) {
        FScreen->StopRecord();
        FFailures << FScreen->Failures();
    }
    FScreen.reset();
    if (closing("StopRecording_Camera:" + tail, FCamera != nullptr,
                "Closing the camera recorder..."))
        FCamera->SetRecording(false);
    CloseCamera();
    closing("StopRecording_Mic:" + tail, FMic != nullptr, "Closing the voice recorder...");
    CloseMic();
    closing("StopRecording_Sound:" + tail, FSound != nullptr, "Closing the sound recorder...");
    CloseSound();
    bool written = true;
    if (closing("StopRecording_VideoRecorder:" + tail, FVideo != nullptr,
                "Closing the video recorder...")) {
        written = FVideo->Stop();
        FOutputFile = written ? FVideo->FileName() : QString();
        FFailures << FVideo->Failures();
    }
    FVideo.reset();
    FRecording = false;
    FPrepared = false;
    FPaused = false;
    // The take's pictures and buffers are freed: what they held goes back to the system.
    platform::system::giveBackFreedMemory();
    return written;
}
