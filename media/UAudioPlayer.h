// Plays one media file's sound through the default playback device, optionally at another
// tempo, and reports the time played to its owner on the owner's thread.
#pragma once

#include "media/UAudioReader.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace platform::audio {
class PlaybackStream;
}
namespace platform::system {
class MessageReceiver;
}

class QObject;
class TAudioPlayer;

// Milliseconds the device has played since playback started (what was heard, not what was
// queued), on the owner's thread.
using TAudioPlayerPositionEvent = std::function<void(TAudioPlayer* Sender, int64_t Position)>;

// What Play hands to the playback thread.
struct TAudioPlayerRecord {
    TAudioReader* audioreader = nullptr;
    QObject* HWin = nullptr; // receives the position messages; none without a handler at Play
    uint32_t SamplesPerSecond = 0;
    uint16_t NumChannels = 0;
    int Tempo = 1000;
    bool AudioPitch = true;
};

class TAudioPlayer {
public:
    // Looks up the default playback device's format; without one the player never becomes
    // valid.
    TAudioPlayer();
    virtual ~TAudioPlayer();
    TAudioPlayer(const TAudioPlayer&) = delete;
    TAudioPlayer& operator=(const TAudioPlayer&) = delete;

    // Opens the file's sound in the device's format; True when the player can play it.
    bool SetFile(const QString& AFileName, int64_t AFileOffset = 0, int64_t AFileSize = 0,
                 int AIndex = FirstAudioStream);
    // Stops a playback first.
    void SetReaderSpeed(int ASpeed, bool APreservePitch);
    // Starts connecting to the playback device ahead of Play, which then only has to start the
    // sound: a connection takes tens of milliseconds, and the sound would start that much after
    // the picture. It connects on a thread of its own, so that many players prepare at once
    // without holding up the caller. Without a device Play tries again.
    void Prepare();
    // Plays from the reader's position at ATempo per mille (0 or less: 1000), keeping the
    // pitch when APitch. A playing player is stopped first.
    void Play(int ATempo, bool APitch);
    // Ends a playback and lets the device go.
    void Stop();

    bool IsValid() const { return FIsValid; }
    bool Running() const { return FIsValid && audioreader && FAudioPlayerThread.joinable(); }
    // A stream connected (or connecting) by Prepare for the next Play.
    bool Prepared() const { return FPrepared.valid(); }
    int64_t Duration() const { return audioreader ? audioreader->Duration() : 0; }
    int64_t Position() const { return audioreader ? audioreader->Position() : 0; }
    // Stops and seeks.
    void SetPosition(int64_t AMs);
    // The gain of what is played, at least 0. A gain above 1 amplifies and saturates exactly as
    // the export does (ApplyAudioGain), so the preview sounds as the exported file will.
    void SetVolume(float AVolume);
    uint32_t SamplesPerSecond() const { return FSamplesPerSecond; }
    uint16_t NumChannels() const { return FNumChannels; }

    TAudioPlayerPositionEvent OnPosition;
    // When the position OnPosition is reporting was measured, in ms on the shared monotonic
    // clock: the report reaches the owner's thread only when that thread gets to it.
    int64_t PositionTime() const { return FPositionTime; }

private:
    using TStream = std::unique_ptr<platform::audio::PlaybackStream>;
    static void Execute(TAudioPlayerRecord AudioPlayerData, std::future<TStream> prepared,
                        TStream& stream, const std::atomic<bool>& Terminated);

    uint16_t FFormat = 0;
    uint32_t FSamplesPerSecond = 0;
    uint16_t FNumChannels = 0;
    uint16_t FBitsPerSample = 0;
    std::unique_ptr<TAudioReader> audioreader;
    std::unique_ptr<platform::system::MessageReceiver> HWin;
    // The stream Prepare is connecting, until Play hands it to the playback thread.
    std::future<TStream> FPrepared;
    // The device stream; the playback thread takes the prepared one or makes its own.
    TStream FStream;
    int64_t FPositionTime = 0;
    bool FIsValid = false;
    std::thread FAudioPlayerThread;
    std::atomic<bool> FTerminated{false};
};
