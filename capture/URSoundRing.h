#pragma once
// The live video recorder's ring of one sound source, and whether a sound engine feeds it. An
// engine that feeds the ring writes sound for every moment recorded: its source's sound, and
// silence for what the source never handed over. While it does, what the ring lacks is still on
// its way (waiting at the sound server, or in an engine left unscheduled on a busy machine) and
// the reader waits for it; once the engine has ended, nothing more comes.

#include "media/UCircleBuffer.h"

#include <atomic>

class TRSoundRing : public TCircleBufferThread {
public:
    explicit TRSoundRing(int BuffSize) : TCircleBufferThread(BuffSize) {}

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
