/*
 * Passes pictures between threads by swapping shared pointers under a lock and numbering the
 * posts, so a reader's `seen` tells whether a newer one waits.
 */
#include "capture/URScreenSlot.h"

#include <utility>

void TRScreenSlot::Post(std::shared_ptr<const uint8_t> picture) {
    if (!picture)
        return;
    std::shared_ptr<const uint8_t> previous;
    {
        std::lock_guard lock(FLock);
        if (FNumber == 0)
            FFirst = picture;
        previous = std::exchange(FPicture, std::move(picture));
        ++FNumber;
    }
    // The replaced picture goes back to its owner outside the lock.
}

std::shared_ptr<const uint8_t> TRScreenSlot::TakeNewer(uint64_t& seen) {
    std::shared_ptr<const uint8_t> first; // let go outside the lock
    std::lock_guard lock(FLock);
    if (FNumber == seen || !FPicture)
        return nullptr;
    // After three posts the first take gives picture 1 and sets `seen` to 1; the next gives
    // picture 3.
    if (seen == 0 && FFirst) {
        seen = 1;
        return std::exchange(FFirst, nullptr);
    }
    first = std::exchange(FFirst, nullptr);
    seen = FNumber;
    return FPicture;
}

bool TRScreenSlot::HasData() const {
    std::lock_guard lock(FLock);
    return FPicture != nullptr;
}
