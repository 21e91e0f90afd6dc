#pragma once
// Recording fakes of the capture engines: every call lands in one shared log as
// "<engine>.<call>[ value]", so a test reads the order in which the tool bar drove them.

#include "core/URRecorderEngines.h"
#include "platform/system/OpenFolder.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

struct FakeEngineLog {
    QStringList calls;
    int cameraResult = 0;        // what the camera's Start answers
    bool videoWritesFile = true; // what the compositor's Stop answers
    TRVideoRecorderOptions lastOptions;
    QString lastScreenFile;
    int lastScreenMode = -1;
    int lastScreenRate = -1;
    QRect lastScreenRect;
    QMap<QString, QStringList> failures; // what each engine reports after its stop, by name
    // The folder each engine was given to make its files in, by name.
    QMap<QString, platform::system::SharedFolder> folders;
    // Called as an engine is switched on or off, before it returns (a wait of the engine's).
    std::function<void(const QString& engine, bool recording)> switched;
    // Called as the compositor is waited for until it is ready (its set-up's time).
    std::function<void()> settingUp;

    // The run switches the engines on at a countdown's end from a thread of its own: a test
    // reads the calls while that thread may log through `snapshot`.
    mutable std::mutex lock;

    void add(const QString& engine, const QString& call, const QString& value = {}) {
        const std::lock_guard held(lock);
        calls << engine + "." + call + (value.isEmpty() ? QString() : " " + value);
    }
    QStringList snapshot() const {
        const std::lock_guard held(lock);
        return calls;
    }
    // The calls of one kind, in order ("Recording true", "TotalPause", ...).
    QStringList of(const QString& call) const {
        QStringList found;
        for (const QString& c : calls)
            if (c.section('.', 1).startsWith(call))
                found << c;
        return found;
    }
};

template <class Interface> class FakeClocked : public Interface {
public:
    FakeClocked(FakeEngineLog& log, QString name) : log(log), name(std::move(name)) {}
    void SetStartTime(int64_t v) override { log.add(name, "StartTime", QString::number(v)); }
    void SetPauseTime(int64_t v, bool passed) override {
        log.add(name, "PauseTime", QString::number(v) + (passed ? " passed" : ""));
    }
    void SetTotalPause(int64_t v) override { log.add(name, "TotalPause", QString::number(v)); }
    void SetRecording(bool v) override {
        log.add(name, "Recording", v ? "true" : "false");
        if (log.switched)
            log.switched(name, v);
    }
    void Terminate() override { log.add(name, "Terminate"); }
    QStringList Failures() const override { return log.failures.value(name); }

protected:
    FakeEngineLog& log;
    QString name;
};

class FakeScreen : public FakeClocked<TRRecorderScreenEngine> {
public:
    using FakeClocked::FakeClocked;
    void SetParams(const QRect& r, const QString& file, uint8_t mode, bool, uint8_t, int fps, int,
                   int, TRRecorderVideoEngine* compositor,
                   const platform::system::SharedFolder& folder) override {
        log.folders[name] = folder;
        log.lastScreenFile = file;
        log.lastScreenMode = mode;
        log.lastScreenRate = fps;
        log.lastScreenRect = r;
        log.add(name, "SetParams", compositor ? "compositor" : "file");
    }
    void StartRecord() override { log.add(name, "StartRecord"); }
    void StopRecord() override { log.add(name, "StopRecord"); }
    void Abandon() override { log.add(name, "Abandon"); }
    void ForgetClicksFrom(uint32_t pressTime) override {
        log.add(name, "ForgetClicksFrom", QString::number(pressTime));
    }
    void ForgetClick(uint32_t pressTime, uint32_t releaseTime) override {
        log.add(name, "ForgetClick",
                QString::number(pressTime) + " " + QString::number(releaseTime));
    }
};

class FakeCamera : public FakeClocked<TRRecorderCameraEngine> {
public:
    using FakeClocked::FakeClocked;
    void SetParams(const TRCameraChoice&, int, const QString&, bool,
                   const platform::system::SharedFolder& folder) override {
        log.folders[name] = folder;
        log.add(name, "SetParams");
    }
    int32_t Start(int) override {
        log.add(name, "Start");
        return log.cameraResult;
    }
    void SetQuality(int v) override { log.add(name, "Quality", QString::number(v)); }
    void SetFileBase(const QString& file) override { log.add(name, "FileBase", file); }
    void SetVideoRecorder(TRRecorderVideoEngine* c) override {
        log.add(name, "VideoRecorderThread", c ? "set" : "none");
    }
    void Stop() override { log.add(name, "Stop"); }
};

class FakeAudio : public FakeClocked<TRRecorderAudioEngine> {
public:
    using FakeClocked::FakeClocked;
    void SetParams(uint32_t type, int, int bytes, int, const QString& file, const QString& device,
                   const platform::system::SharedFolder& folder) override {
        name = type == RecorderAudioMicrophone ? "mic" : "sound";
        log.folders[name] = folder;
        log.add(name, "SetParams", QString::number(bytes) + " " + file + " " + device);
    }
    void Start() override { log.add(name, "Start"); }
    void SetFileBase(const QString& file) override { log.add(name, "FileBase", file); }
    void FeedVideoRecorder(TRRecorderVideoEngine*, bool mic) override {
        log.add(name, "SetVRBuffer", mic ? "mic" : "sc");
    }
    void SetVolume(int v) override { log.add(name, "Volume", QString::number(v)); }
    void ToggleMute() override { log.add(name, "ToggleMute"); }
    void Stop() override { log.add(name, "Stop"); }
};

class FakeVideo : public FakeClocked<TRRecorderVideoEngine> {
public:
    using FakeClocked::FakeClocked;
    void SetParams(const TRVideoRecorderOptions& o) override {
        log.lastOptions = o;
        log.add(name, "SetParams");
    }
    void Start() override { log.add(name, "Start"); }
    void WaitUntilReady() override {
        log.add(name, "WaitUntilReady");
        if (log.settingUp)
            log.settingUp();
    }
    void SetCursorSource(TRRecorderScreenEngine* s) override {
        log.add(name, "SetCursorRecorderThread", s ? "screen" : "none");
    }
    bool Stop() override {
        log.add(name, "Stop");
        return log.videoWritesFile;
    }
    QString FileName() const override { return log.videoWritesFile ? "out.mp4" : QString(); }
};

class FakeEngineFactory : public TRRecorderEngineFactory {
public:
    FakeEngineLog log;
    TRRecorderScreenEngine* lastScreen = nullptr;
    std::unique_ptr<TRRecorderScreenEngine> CreateScreen() override {
        log.add("screen", "Create");
        auto screen = std::make_unique<FakeScreen>(log, "screen");
        lastScreen = screen.get();
        return screen;
    }
    TRRecorderCameraEngine* lastCamera = nullptr;
    std::unique_ptr<TRRecorderCameraEngine> CreateCamera() override {
        log.add("camera", "Create");
        auto camera = std::make_unique<FakeCamera>(log, "camera");
        lastCamera = camera.get();
        return camera;
    }
    std::unique_ptr<TRRecorderAudioEngine> CreateAudio() override {
        return std::make_unique<FakeAudio>(log, "audio");
    }
    std::unique_ptr<TRRecorderVideoEngine> CreateVideo() override {
        log.add("video", "Create");
        return std::make_unique<FakeVideo>(log, "video");
    }
};

// Installs a fake factory for one test and removes it again.
class InstalledFakeEngines {
public:
    InstalledFakeEngines() { InstallRecorderEngines(&factory); }
    ~InstalledFakeEngines() { InstallRecorderEngines(nullptr); }
    FakeEngineFactory factory;
};
