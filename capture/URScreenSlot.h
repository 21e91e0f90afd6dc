#pragma once
// The newest screen picture of the live recorder, held rather than copied: the screen worker
// posts pictures it lends out, the compositor takes the newest one it does not hold yet. A
// picture stays unchanged while either side holds it, so neither copies it under a lock.
// The recording's first picture is kept for the compositor's first take: the compositor, an
// encoder at the normal priority, may come to its first frame late on a busy machine, and that
// frame, the recording's start, must show the start.

#include <cstdint>
#include <memory>
#include <mutex>

class TRScreenSlot {
public:
    // Replaces the picture; it becomes the next number (the empty slot holds number 0).
    void Post(std::shared_ptr<const uint8_t> picture);
    // The newest picture unless its number is `seen`, which then becomes the newest number;
    // null when the reader holds the newest already or nothing was posted. The first take
    // (`seen` 0) is the first picture posted, numbered 1, while no reader took it.
    std::shared_ptr<const uint8_t> TakeNewer(uint64_t& seen);
    bool HasData() const;

private:
    mutable std::mutex FLock;
    std::shared_ptr<const uint8_t> FPicture;
    std::shared_ptr<const uint8_t> FFirst; // until the first take
    uint64_t FNumber = 0;
};
