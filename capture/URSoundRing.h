#pragma once
// The ring of one sound source that a sound engine writes and a reader takes in its own time: a
// sound track's writer, or the live video recorder, which also asks whether the engine feeds it. An
// engine that feeds the ring writes sound for every moment recorded: its source's sound, and
// silence for what the source never handed over. While it does, what the ring lacks is still on
// its way (waiting at the sound server, or in an engine left unscheduled on a busy machine) and
// the reader waits for it; once the engine has ended, nothing more comes. A reader that falls
// behind (a live recorder a busy machine leaves unscheduled for seconds) loses nothing: the ring
// grows to hold what it has not read yet, up to a few minutes of sound.

#include "media/UCircleBuffer.h"

#include <atomic>

class TRSoundRing : public TCircleBufferThread {
public:
    // The ring grows up to about this size (three minutes of 44.1 kHz 16-bit stereo), at most
    // doubling it once more.
    static constexpr int GrowsUpTo = 32 << 20;

    explicit TRSoundRing(int BuffSize) : TCircleBufferThread(BuffSize) {}

    // Writes all of Buffer, growing the ring when it lacks the room, or nothing once it has grown
    // to GrowsUpTo. Only the one engine that feeds the ring writes into it.
    int Write(const void* Buffer, int Count) override;

    // An engine feeds the ring from now on.
    void Attach();
    // The engine that fed the ring ended: it writes nothing more.
    void Detach();
    // Whether an engine feeds the ring.
    bool Fed() const;
    // Whether an engine fed the ring and has ended.
    bool Ended() const;

private:
    enum class TFeed { Never, Fed, Ended };
    std::atomic<TFeed> FFeed{TFeed::Never};
};
