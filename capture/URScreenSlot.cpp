#include "capture/URScreenSlot.h"

#include <utility>

void TRScreenSlot::Post(std::shared_ptr<const uint8_t> picture) {
    if (!picture)
        return;
    std::shared_ptr<const uint8_t> previous;
    {
        std::lock_guard lock(FLock);
        previous = std::exchange(FPicture, std::move(picture));
        ++FNumber;
    }
    // The replaced picture goes back to its owner outside the lock.
}

std::shared_ptr<const uint8_t> TRScreenSlot::TakeNewer(uint64_t& seen) const {
    std::lock_guard lock(FLock);
    if (FNumber == seen || !FPicture)
        return nullptr;
    seen = FNumber;
    return FPicture;
}

bool TRScreenSlot::HasData() const {
    std::lock_guard lock(FLock);
    return FPicture != nullptr;
}
