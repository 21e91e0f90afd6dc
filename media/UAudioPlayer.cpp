/*
 * Plays a reader's sound on a thread that tops up the device stream every few milliseconds and
 * posts the time played back to the owner. Play hands that thread a raw pointer to the reader and
 * references to FStream and FTerminated, so whatever replaces, seeks or frees these goes through
 * Stop, which joins the thread first. The usual order is SetFile, optionally Prepare, then Play.
 * At tempo 1000 the reader fills the device blocks directly; at another tempo TempoSource stands
 * between them.
 */
#include "media/UAudioPlayer.h"

#include "media/UCircleBuffer.h"
#include "media/UMFAudioResampler.h"
#include "platform/audio/Connection.h"
#include "platform/audio/Stream.h"
#include "platform/system/Clock.h"
#include "platform/system/Messages.h"

#include <algorithm>
#include <chrono>

namespace audio = platform::audio;
namespace msg = platform::system::msg;

namespace {

// Both the pause between two passes of the playback loop and the least advance between two
// position reports.
constexpr int StepMs = 30;
// Sound queued ahead of the listener: several polling steps, so that a late step does not run
// the device dry, and little enough that the device takes it in small blocks.
constexpr int QueuedMs = 200;

// The device stream in the player's format; null without a device.
std::unique_ptr<audio::PlaybackStream> OpenStream(uint32_t samplesPerSecond, uint16_t channels) {
    // A missing device becomes a null stream here, because an exception that left the playback
    // thread would end the process.
    try {
        return std::make_unique<audio::PlaybackStream>(
            audio::StreamFormat{int(samplesPerSecond), channels}, std::string(), QueuedMs);
    } catch (const audio::AudioError&) {
        return nullptr;
    }
}

// Frames for the device at another tempo: the reader's sound through the tempo changer (or
// the resampler, without the pitch), queued in a ring that grows as needed.
class TempoSource {
public:
    TempoSource(const TAudioPlayerRecord& data) : FData(data), FRing(0) {
        // The output rate carries the tempo: 48000 Hz at tempo 2000 asks for 24000 Hz, so a second
        // of input becomes half a second at the device's rate.
        FResampler.SetParams(data.SamplesPerSecond,
                             uint32_t(int64_t(data.SamplesPerSecond) * 1000 / data.Tempo),
                             data.NumChannels, data.NumChannels, data.Tempo);
        FInput.resize(size_t(data.Tempo) * data.NumChannels);
    }

    void Fill(int16_t* target, size_t frames) {
        const int bytes = int(frames * FData.NumChannels * 2);
        // One pass reads Tempo frames, which makes about 1000 frames of output at whatever tempo.
        // The flags can be ignored: past the end the reader delivers silence, so the ring goes on
        // filling.
        while (FRing.CanReadCount() < bytes) {
            uint32_t flags = 0;
            FData.audioreader->LoadData(uint32_t(FData.Tempo),
                                        reinterpret_cast<uint8_t*>(FInput.data()), flags);
            FOutput.clear();
            if (FData.AudioPitch)
                FResampler.ResamplePreservePitch(FInput.data(), uint32_t(FData.Tempo), FOutput);
            else
                FResampler.Resample(FInput.data(), uint32_t(FData.Tempo), FOutput);
            FRing.Reserve(int(FOutput.size() * 2));
            FRing.Write(FOutput.data(), int(FOutput.size() * 2));
        }
        FRing.Read(target, bytes);
    }

private:
    TAudioPlayerRecord FData;
    TMFAudioResampler FResampler;
    TCircleBuffer FRing;
    std::vector<int16_t> FInput, FOutput;
};

} // namespace

TAudioPlayer::TAudioPlayer() : HWin(std::make_unique<platform::system::MessageReceiver>()) {
    HWin->on(msg::AudioPlayer, [this](int64_t wParam, int64_t lParam) {
        // Stored before the handler runs, so that PositionTime already belongs to the position
        // being reported.
        FPositionTime = lParam;
        if (OnPosition)
            OnPosition(this, wParam);
    });
    try {
        const audio::StreamFormat format = audio::defaultPlaybackFormat();
        FFormat = 1;
        FSamplesPerSecond = uint32_t(format.sampleRate);
        FNumChannels = uint16_t(format.channels);
        FBitsPerSample = 16;
    } catch (const audio::AudioError&) {
    }
}

TAudioPlayer::~TAudioPlayer() {
    Stop();
}

bool TAudioPlayer::SetFile(const QString& AFileName, int64_t AFileOffset, int64_t AFileSize,
                           int AIndex) {
    // The playback thread may still be reading from the old reader, which the next line destroys.
    // Opening a file also resets speed and volume, so SetReaderSpeed and SetVolume have to be
    // called after SetFile.
    Stop();
    audioreader = std::make_unique<TAudioReader>();
    FIsValid = FSamplesPerSecond > 0 &&
               audioreader->OpenFile(AFileName, AFileOffset, AFileSize, AIndex) &&
               audioreader->SetFormat(FSamplesPerSecond, FNumChannels, FBitsPerSample);
    return FIsValid;
}

void TAudioPlayer::SetReaderSpeed(int ASpeed, bool APreservePitch) {
    if (!FIsValid)
        return;
    Stop(); // the playback thread must not read while the speed changer is replaced
    audioreader->SetSpeed(ASpeed, APreservePitch);
}

void TAudioPlayer::Prepare() {
    if (FIsValid && !FAudioPlayerThread.joinable() && !FPrepared.valid())
        FPrepared = std::async(std::launch::async, OpenStream, FSamplesPerSecond, FNumChannels);
}

void TAudioPlayer::Play(int ATempo, bool APitch) {
    if (!FIsValid || !audioreader)
        return;
    // Stop is called only for a running playback, since it would also throw away the stream that
    // Prepare has connected.
    if (FAudioPlayerThread.joinable())
        Stop();
    TAudioPlayerRecord data;
    data.audioreader = audioreader.get();
    // Decided once per playback: a handler assigned later gets no reports until the next Play.
    data.HWin = OnPosition ? HWin.get() : nullptr;
    data.SamplesPerSecond = FSamplesPerSecond;
    data.NumChannels = FNumChannels;
    data.Tempo = ATempo > 0 ? ATempo : 1000;
    data.AudioPitch = APitch;
    // An earlier Stop leaves this true; it has to be cleared before the thread starts, or the loop
    // would end at once.
    FTerminated = false;
    FAudioPlayerThread =
        std::thread(Execute, data, std::move(FPrepared), std::ref(FStream), std::cref(FTerminated));
}

void TAudioPlayer::Stop() {
    if (FAudioPlayerThread.joinable()) {
        // The thread looks at the flag once per pass, so the join can take a pause of StepMs, or
        // longer while a device is still being opened.
        FTerminated = true;
        FAudioPlayerThread.join();
    }
    FPrepared = {}; // waits for a connection under way and lets it go
    FStream.reset();
}

void TAudioPlayer::SetPosition(int64_t AMs) {
    if (!FIsValid)
        return;
    Stop();
    audioreader->SetPosition(AMs);
}

void TAudioPlayer::SetVolume(float AVolume) {
    // Needs no Stop, as the reader loads its volume atomically. Sound already queued for the
    // device keeps the old gain, so a change is heard with a short delay.
    if (FIsValid)
        audioreader->SetVolume(std::max(AVolume, 0.0f));
}

void TAudioPlayer::Execute(TAudioPlayerRecord data, std::future<TStream> prepared, TStream& stream,
                           const std::atomic<bool>& Terminated) {
    stream =
        prepared.valid() ? prepared.get() : OpenStream(data.SamplesPerSecond, data.NumChannels);
    if (!stream)
        return; // no device: nothing plays
    std::unique_ptr<TempoSource> tempo;
    if (data.Tempo != 1000)
        tempo = std::make_unique<TempoSource>(data);
    const size_t frameBytes = size_t(data.NumChannels) * 2;
    std::vector<int16_t> block;
    bool started = false;
    int64_t posted = 0;
    while (!Terminated) {
        // Rounded down to whole frames, so a write never splits the channels of one frame.
        const size_t available = stream->writableBytes() / frameBytes;
        if (available > 0) {
            block.resize(available * data.NumChannels);
            if (tempo) {
                tempo->Fill(block.data(), available);
            } else {
                uint32_t flags = 0; // past the end the reader gives silence: play on until Stop
                data.audioreader->LoadData(uint32_t(available),
                                           reinterpret_cast<uint8_t*>(block.data()), flags);
            }
            stream->write(block.data(), available * frameBytes);
        }
        if (!started) {
            // Started after the first block is written, so that the device has sound to begin
            // with.
            stream->start();
            started = true;
        } else if (data.HWin) {
            // Counts device time, not file time: at tempo 2000, a position of 1000 ms means about
            // 2000 ms of the file have been heard.
            const int64_t position = stream->playedMs();
            if (position > posted + StepMs) {
                platform::system::postMessage(data.HWin, msg::AudioPlayer, position,
                                              int64_t(platform::system::monotonicMilliseconds()));
                posted = position;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(StepMs));
    }
    stream->stop();
}
