/*
 * Adapts the screen, camera, audio and video recorders to the engine interfaces the recorder core
 * works with. The factory makes a new adapter for each request, and the two functions at the end
 * install and remove it. An adapter holds its recorder as a member, passes calls down to it and
 * routes its callbacks up to those of the interface. Where one engine needs another, the interface
 * pointer is cast back to the adapter type to reach the recorder inside, and a pointer of another
 * type counts as none.
 */
#include "capture/URCaptureEngines.h"

#include "capture/UMFAudioRecorder.h"
#include "capture/UMFScreenRecorder.h"
#include "capture/UMFWebCamRecorder.h"
#include "capture/URVideoRecorder.h"
#include "core/URRecorderEngines.h"
#include "media/UWebCamApi.h"
#include "platform/system/OpenFolder.h"

#include <algorithm>

namespace {

class CaptureVideoEngine;

// Forwards the shared clock and switch to an engine with the same calls.
template <class Interface, class Engine> class ClockedEngine : public Interface {
public:
    void SetStartTime(int64_t value) override { engine.SetStartTime(value); }
    void SetPauseTime(int64_t value, bool passed) override { engine.SetPauseTime(value, passed); }
    void SetTotalPause(int64_t value) override { engine.SetTotalPause(value); }
    void SetRecording(bool value) override { engine.SetRecording(value); }
    void Terminate() override { engine.Terminate(); }
    QStringList Failures() const override { return engine.Failures(); }

    // Public because videoOf and SetCursorSource reach through one adapter into another. It is
    // destroyed before the Interface base, so a recorder that stops in its destructor still finds
    // the interface's callbacks.
    Engine engine;

protected:
    void forwardSize() {
        // The interface's callback is looked up at each call, so it may be set or replaced after
        // construction. The lambda keeps this, so an adapter must stay at its address. Inside the
        // template, this-> is needed for the compiler to find a member of the dependent base.
        engine.OnReceiveSize = [this](int sizeKB) {
            if (this->OnReceiveSize)
                this->OnReceiveSize(sizeKB);
        };
    }
};

class CaptureScreenEngine : public ClockedEngine<TRRecorderScreenEngine, TMFScreenRecorder> {
public:
    CaptureScreenEngine() { forwardSize(); }
    // Defined further down because it needs videoOf, which needs the complete CaptureVideoEngine,
    // and that class in turn needs this one complete for its cast.
    void SetParams(const QRect& AInputRect, const QString& AFileBase, uint8_t ACompressMode,
                   bool AHardware, uint8_t ACaptureMethod, int AFramePS, int AQuality,
                   int ABackupMs, TRRecorderVideoEngine* ACompositor,
                   const platform::system::SharedFolder& AFolder) override;
    void StartRecord() override { engine.StartRecord(); }
    void StopRecord() override { engine.StopRecord(); }
    void Abandon() override { engine.Abandon(); }
    void ForgetClicksFrom(uint32_t pressTime) override { engine.ForgetClicksFrom(pressTime); }
    void ForgetClick(uint32_t pressTime, uint32_t releaseTime) override {
        engine.ForgetClick(pressTime, releaseTime);
    }
};

class CaptureVideoEngine : public ClockedEngine<TRRecorderVideoEngine, TRVideoRecorder> {
public:
    CaptureVideoEngine() { forwardSize(); }
    void SetParams(const TRVideoRecorderOptions& AOptions) override { engine.SetParams(AOptions); }
    void Start() override { engine.Start(false); }
    void WaitUntilReady() override { engine.WaitUntilReady(); }
    void SetCursorSource(TRRecorderScreenEngine* AScreen) override {
        // A null screen or one of another type gives null here, which hands the video recorder no
        // cursor source.
        auto* screen = dynamic_cast<CaptureScreenEngine*>(AScreen);
        engine.SetCursorRecorderThread(screen ? screen->engine.CursorRecorderThread() : nullptr);
    }
    bool Stop() override { return engine.Stop(); }
    QString FileName() const override { return engine.FileName(); }
};

// The result is borrowed and lives only as long as the compositor. Callers must expect null, for
// no compositor as well as for one of another type.
TRVideoRecorder* videoOf(TRRecorderVideoEngine* compositor) {
    auto* video = dynamic_cast<CaptureVideoEngine*>(compositor);
    return video ? &video->engine : nullptr;
}

void CaptureScreenEngine::SetParams(const QRect& AInputRect, const QString& AFileBase,
                                    uint8_t ACompressMode, bool AHardware, uint8_t ACaptureMethod,
                                    int AFramePS, int AQuality, int ABackupMs,
                                    TRRecorderVideoEngine* ACompositor,
                                    const platform::system::SharedFolder& AFolder) {
    TRVideoRecorder* video = videoOf(ACompositor);
    // The worker pointer is read at the time of this call, so one that the compositor makes later
    // is not picked up.
    engine.SetParams(AInputRect, AFileBase, ACompressMode, AHardware, ACaptureMethod, AFramePS,
                     AQuality, ABackupMs, video ? video->VideoRecorderThread() : nullptr, AFolder);
}

// The camera's own format of the stored choice, with its exact rate; the stored values when
// the camera no longer offers it.
TWebCamFormat formatOf(const TRCameraChoice& choice) {
    TWebCamFormat format;
    format.Stream = choice.Stream;
    format.Width = choice.Width;
    format.Height = choice.Height;
    format.FPS = choice.FPS;
    format.SubType = choice.SubType;
    format.FormatType = choice.FormatType;
    // Used only when no offered format matches. The choice supplies a whole-number FPS, while the
    // camera's own entry can carry a rate such as 30000/1001, which is why the loop returns the
    // offered entry. A stored FPS of 0 becomes 1.
    format.RateNum = uint32_t(std::max(choice.FPS, 1));
    for (const TWebCamFormat& offered : GetWebCamFormats(choice.Name, false))
        if (offered.SameAs(format))
            return offered;
    return format;
}

class CaptureCameraEngine : public ClockedEngine<TRRecorderCameraEngine, TMFWebCamRecorder> {
public:
    CaptureCameraEngine() {
        forwardSize();
        // The buffer is the recorder's own and the next preview overwrites it, so a receiver that
        // needs the picture longer must copy it.
        engine.OnReceiveData = [this](int width, int height, const uint8_t* buffer) {
            if (OnReceiveData)
                OnReceiveData(width, height, buffer);
        };
    }
    void SetParams(const TRCameraChoice& ACamera, int ABackupMs, const QString& AFileBase,
                   bool AHardware, const platform::system::SharedFolder& AFolder) override {
        engine.SetParams(ACamera.Name, formatOf(ACamera), ABackupMs, AFileBase, AHardware, AFolder);
    }
    // Recording starts switched off: the worker delivers the preview, and frames are recorded once
    // SetRecording turns it on.
    int32_t Start(int AQuality) override { return engine.Start(AQuality, false); }
    void SetQuality(int value) override { engine.SetQuality(value); }
    void SetFileBase(const QString& AFileBase) override { engine.SetFileName(AFileBase); }
    void SetVideoRecorder(TRRecorderVideoEngine* ACompositor) override {
        TRVideoRecorder* video = videoOf(ACompositor);
        // Reaches only a camera worker that exists, and each new worker begins without a live
        // recorder, so this has to follow every Start. Null detaches the live recorder.
        engine.SetVideoRecorderThread(video ? video->VideoRecorderThread() : nullptr);
    }
    void Stop() override { engine.Stop(); }
};

// Written out instead of using ClockedEngine: this recorder reports its size through OnSize, where
// forwardSize sets OnReceiveSize, and the total pause is not passed on to it.
class CaptureAudioEngine : public TRRecorderAudioEngine {
public:
    CaptureAudioEngine() {
        engine.OnSize = [this](int sizeKB) {
            if (OnReceiveSize)
                OnReceiveSize(sizeKB);
        };
        engine.OnLevel = [this](int level) {
            if (OnLevel)
                OnLevel(level);
        };
        engine.OnVolume = [this](int volume, int mute) {
            // The recorder gives the mute state as a number; any value but 0 counts as muted.
            if (OnVolume)
                OnVolume(volume, mute != 0);
        };
    }
    void SetStartTime(int64_t value) override { engine.SetStartTime(value); }
    void SetPauseTime(int64_t value, bool passed) override { engine.SetPauseTime(value, passed); }
    void SetTotalPause(int64_t) override {}
    void SetRecording(bool value) override { engine.SetRecording(value); }
    void Terminate() override { engine.Terminate(); }
    void SetParams(uint32_t ADeviceType, int ASamplesPerSec, int ABytesPerSec, int ABackupMs,
                   const QString& AFileBase, const QString& ADevice,
                   const platform::system::SharedFolder& AFolder) override {
        engine.SetParams(ADeviceType, ASamplesPerSec, ABytesPerSec, ABackupMs, AFileBase, true,
                         ADevice, AFolder);
    }
    void Start() override { engine.Start(false); }
    void SetFileBase(const QString& AFileBase) override { engine.SetFileName(AFileBase); }
    void FeedVideoRecorder(TRRecorderVideoEngine* ACompositor, bool AMicrophone) override {
        // Without a compositor nothing is called, so a buffer handed over earlier stays set.
        TRVideoRecorder* video = videoOf(ACompositor);
        if (video)
            engine.SetVRBuffer(AMicrophone ? video->GetMicBuffer() : video->GetSCBuffer());
    }
    void SetVolume(int value) override { engine.SetVolume(value); }
    void ToggleMute() override { engine.ToggleMute(); }
    void Stop() override { engine.Stop(); }

private:
    TMFAudioRecorder engine;
};

class CaptureEngineFactory : public TRRecorderEngineFactory {
public:
    std::unique_ptr<TRRecorderScreenEngine> CreateScreen() override {
        return std::make_unique<CaptureScreenEngine>();
    }
    std::unique_ptr<TRRecorderCameraEngine> CreateCamera() override {
        return std::make_unique<CaptureCameraEngine>();
    }
    std::unique_ptr<TRRecorderAudioEngine> CreateAudio() override {
        return std::make_unique<CaptureAudioEngine>();
    }
    std::unique_ptr<TRRecorderVideoEngine> CreateVideo() override {
        return std::make_unique<CaptureVideoEngine>();
    }
};

// Has static storage because the core is given a plain pointer to it, which must stay valid for as
// long as it is installed.
CaptureEngineFactory captureFactory;

} // namespace

void InstallCaptureEngines() {
    InstallRecorderEngines(&captureFactory);
}

void RemoveCaptureEngines() {
    // Removes only this factory; one that was installed over it in the meantime stays in place.
    if (RecorderEngines() == &captureFactory)
        InstallRecorderEngines(nullptr);
}
