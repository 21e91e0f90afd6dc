#include "core/URRecordWriter.h"

#include <utility>

TRRecordWriter::TRRecordWriter(Write write)
    : FWrite(std::move(write)), FThread([this] { Run(); }) {}

TRRecordWriter::~TRRecordWriter() {
    {
        std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TRRecordWriter::Post(QByteArray record) {
    {
        std::lock_guard lock(FLock);
        FWaiting = std::move(record);
    }
    FChanged.notify_all();
}

void TRRecordWriter::Drain() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FWaiting && !FWriting; });
}

void TRRecordWriter::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FWaiting || FClosing; });
        if (!FWaiting)
            return;
        const QByteArray record = *std::exchange(FWaiting, std::nullopt);
        FWriting = true;
        lock.unlock();
        FWrite(record);
        lock.lock();
        FWriting = false;
        FChanged.notify_all();
    }
}
