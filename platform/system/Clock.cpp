/*
 * Turns one steady clock, read in nanoseconds, into the counter, millisecond and tick readings, so
 * that setting the system date moves none of them.
 */
#include "platform/system/Clock.h"

#include <chrono>
#include <ctime>

namespace platform::system {

namespace {
using Clock = std::chrono::steady_clock;
}

std::int64_t performanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::int64_t performanceFrequency() {
    return 1'000'000'000;
}

double monotonicMilliseconds() {
    return static_cast<double>(performanceCounter()) / 1e6;
}

double threadCpuMilliseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

// The cast keeps the low 32 bits: 4294967301 ms reads as 5.
std::uint32_t tickCount() {
    return static_cast<std::uint32_t>(performanceCounter() / 1'000'000);
}

} // namespace platform::system
