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

// Hands the free memory every thread's heap keeps back to the system. Call when a large piece of
// work has ended (a take, a closed project): the memory it freed is otherwise kept until pictures
// of its size come again, and the heaps of the threads that held it stay as large as their peak.
void giveBackFreedMemory();

} // namespace platform::system
