#include "capture/URSoundRing.h"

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
