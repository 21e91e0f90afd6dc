#include "platform/system/Allocator.h"

#include <malloc.h>

namespace platform::system {

namespace {

// Blocks from this size on are still mapped on their own and handed back when freed: the
// allocator's largest (a 4K picture is larger).
constexpr int kMappedFrom = 32 * 1024 * 1024;
// Free memory at the top of the allocator's heaps beyond this is handed back to the system:
// enough for a frame's layers at 4K.
constexpr int kKeptFree = 256 * 1024 * 1024;

} // namespace

void keepFreedMemory() {
    // A fixed threshold also stops the allocator from moving it with every block freed.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
}

void giveBackFreedMemory() {
    malloc_trim(0);
}

} // namespace platform::system
