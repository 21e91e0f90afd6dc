// A thread that works beside what a benchmark measures (a screen that changes, a disk writer, a
// second X client) until the object goes.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

class LoadThread {
public:
    // Runs `work` on the thread; it returns once its flag is set.
    explicit LoadThread(std::function<void(const std::atomic<bool>& stop)> work)
        : Thread([this, work = std::move(work)] { work(Stop); }) {}
    ~LoadThread() {
        Stop = true;
        Thread.join();
    }
    LoadThread(const LoadThread&) = delete;
    LoadThread& operator=(const LoadThread&) = delete;

private:
    std::atomic<bool> Stop{false};
    std::thread Thread;
};
