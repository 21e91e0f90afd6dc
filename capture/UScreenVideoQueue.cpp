/*
 * Pictures circulate as raw pointers between the capture and one writer thread, while FPictures
 * owns them until the queue goes. Canvas takes one from FFree or makes one, Write puts it in
 * FQueued, and Run encodes it and returns it to FFree. FLock guards these lists and the stop flag,
 * and the one condition FChanged announces every change to them, so each waiter checks its own
 * condition again.
 */
#include "capture/UScreenVideoQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

TScreenVideoQueue::TScreenVideoQueue(int width, int height)
    : FWidth(width), FHeight(height), FPictureBytes(std::size_t(width) * std::size_t(height) * 4) {}

TScreenVideoQueue::~TScreenVideoQueue() {
    Join();
}

// The thread starts only after the file opened; a thread that is not joinable is how Write and
// Stop know there is no writer.
bool TScreenVideoQueue::Start(int qstep, int backupTimeMs, const QString& fileName,
                              platform::system::SharedFolder folder) {
    FWriter.Folder = std::move(folder);
    if (!FWriter.StartWrite(FWidth, FHeight, qstep, backupTimeMs, fileName, true))
        return false;
    FThread = std::thread([this] { Run(); });
    return true;
}

uint8_t* TScreenVideoQueue::Canvas() {
    std::unique_lock lock(FLock);
    if (FFree.empty() && FPictures.size() < MaxPictures) {
        // Not cleared: the capture overwrites every byte.
        FPictures.push_back(std::make_unique_for_overwrite<uint8_t[]>(FPictureBytes));
        return FPictures.back().get();
    }
    FChanged.wait(lock, [this] { return !FFree.empty(); });
    uint8_t* picture = FFree.back();
    FFree.pop_back();
    return picture;
}

void TScreenVideoQueue::Write(uint8_t* picture, int64_t mt) {
    // Without a writer the picture must return to the pool, or Canvas would block for good after
    // the fifth.
    if (!FThread.joinable()) {
        Release(picture);
        return;
    }
    std::lock_guard lock(FLock);
    FQueued.emplace_back(picture, mt);
    FChanged.notify_all();
}

void TScreenVideoQueue::Release(uint8_t* picture) {
    std::lock_guard lock(FLock);
    FFree.push_back(picture);
    FChanged.notify_all();
}

void TScreenVideoQueue::Prefill() {
    // The first touch of a fresh picture's pages costs the capture as much as the copy itself:
    // the pictures a steady recording keeps in use are touched here while it sets up instead.
    for (std::size_t i = 0; i < PrefilledPictures; ++i) {
        auto picture = std::make_unique_for_overwrite<uint8_t[]>(FPictureBytes);
        std::memset(picture.get(), 0, FPictureBytes);
        std::lock_guard lock(FLock);
        // Canvas may have grown the pool during the unlocked memset, so the limit is checked
        // again.
        if (FPictures.size() >= MaxPictures)
            return;
        FFree.push_back(picture.get());
        FPictures.push_back(std::move(picture));
        FChanged.notify_all();
    }
}

void TScreenVideoQueue::Run() {
    Prefill();
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FStopping || !FQueued.empty(); });
        // Stopping alone does not end the loop: with two pictures queued, both are encoded first.
        if (FQueued.empty())
            return;
        const auto [picture, mt] = FQueued.front();
        FQueued.pop_front();
        // The picture is in neither list now, so encoding needs no lock.
        lock.unlock();
        FBytes += std::max(0, FWriter.AddFrame(picture, FWidth * 4, int(mt)));
        lock.lock();
        FFree.push_back(picture);
        FChanged.notify_all();
    }
}

void TScreenVideoQueue::Join() {
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FChanged.notify_all();
    }
    FThread.join();
}

void TScreenVideoQueue::Stop(int64_t endMs, bool endsThere) {
    // Read before Join, after which the thread is never joinable.
    const bool started = FThread.joinable();
    Join();
    if (started)
        FWriter.StopWrite(int(endMs), endsThere);
}
