#pragma once
// How the C library's allocator keeps memory for a program that frees and takes again large
// pictures from frame to frame.

namespace platform::system {

// Keeps the memory of freed large blocks (pictures, frames, their layers) in the process for the
// next ones of their size. By default the allocator hands a large block back to the system when
// it is freed, and the next one comes as fresh pages: a page fault at the first touch of each
// page, which the system fills with zeros, and at each hand-back a flush of the address caches
// of every thread, all of it system work repeated for every frame. Call once at start-up, before
// any thread starts.
void keepFreedMemory();

} // namespace platform::system
