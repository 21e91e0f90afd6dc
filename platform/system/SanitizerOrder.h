#pragma once
// Hand-overs between threads that a library built without the thread sanitizer orders through
// atomics and locks of its own (Qt's event queue, its thread pool), told to the sanitizer where
// they happen: it then checks what the threads do on either side instead of reporting the
// hand-over itself as a race. Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define TAVRIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVRIN_THREAD_SANITIZER 1
#endif
#endif

#if defined(TAVRIN_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::system {

// What this thread did up to here comes before what any thread does after takenOver(token).
inline void handedOver([[maybe_unused]] const void* token) {
#if defined(TAVRIN_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void takenOver([[maybe_unused]] const void* token) {
#if defined(TAVRIN_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace platform::system
