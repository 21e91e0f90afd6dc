// Threads that spin while they live: a test that is about load makes it with these, on the cores
// its process may use, and stops it before it ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

// The cores this process may run on, at least one. A process pinned to two cores of eight (a CI
// machine's) loads those two with a loop each, as the program's own threads would meet on a
// machine of two cores; hardware_concurrency() counts all eight, and eight loops on two cores
// starve the program far past what the test means and every test running beside it.
inline unsigned UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::max(1, CPU_COUNT(&cores)));
}

class BusyLoops {
public:
    explicit BusyLoops(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    ~BusyLoops() {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};
