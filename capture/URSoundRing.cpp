#include "capture/URSoundRing.h"

int TRSoundRing::Write(const void* Buffer, int Count) {
    // The ring's size changes only here, on the one writer's thread: the reader only makes room.
    if (CanWriteCount() < Count && Size() < GrowsUpTo)
        Reserve(Count);
    return TCircleBufferThread::Write(Buffer, Count);
}

void TRSoundRing::Attach() {
    FFeed = TFeed::Fed;
}

void TRSoundRing::Detach() {
    TFeed fed = TFeed::Fed;
    FFeed.compare_exchange_strong(fed, TFeed::Ended);
}

bool TRSoundRing::Fed() const {
    return FFeed == TFeed::Fed;
}

bool TRSoundRing::Ended() const {
    return FFeed == TFeed::Ended;
}
