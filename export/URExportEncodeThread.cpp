#include "export/URExportEncodeThread.h"

TRExportEncodeThread::TRExportEncodeThread() : FThread([this] { Loop(); }) {}

TRExportEncodeThread::~TRExportEncodeThread() {
    {
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return !FJob; });
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TRExportEncodeThread::Start(std::function<void()> job) {
    {
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return !FJob; });
        FJob = std::move(job);
    }
    FWake.notify_all();
}

void TRExportEncodeThread::Wait() {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return !FJob; });
}

void TRExportEncodeThread::Loop() {
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || FJob; });
        if (!FJob)
            return;
        lock.unlock();
        FJob();
        lock.lock();
        FJob = nullptr;
        FWake.notify_all();
    }
}
