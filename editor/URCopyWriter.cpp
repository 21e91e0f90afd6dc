/*
 * Passes pieces of a file from callers to one writing thread through a queue guarded by FMutex.
 * Run takes jobs in order and writes them with the mutex released. Opened, File and Error are used
 * on the writing thread alone and need no lock, while Abandoned is atomic because Abandon sets it
 * from outside.
 */
#include "editor/URCopyWriter.h"

#include "platform/system/SaveFile.h"
#include "platform/system/ThreadPriority.h"

#include <utility>

struct TRCopyWriter::TCopy {
    QString Path;
    std::optional<platform::system::FileIdentity> Folder;
    std::atomic<bool> Abandoned{false};
    // The writing thread's.
    bool Opened = false;
    std::unique_ptr<platform::system::SaveFile> File;
    QString Error;
};

TRCopyWriter::TRCopyWriter() {
    // Started in the body, once the members that Run uses are constructed.
    FThread = std::thread([this] {
        // The copy is written while the user works and plays, and gives way to both.
        platform::system::lowerToBackgroundPriority();
        Run();
    });
}

TRCopyWriter::~TRCopyWriter() {
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_one();
    FThread.join();
}

std::shared_ptr<TRCopyWriter::TCopy>
TRCopyWriter::Begin(const QString& path,
                    std::optional<platform::system::FileIdentity> folder) const {
    auto copy = std::make_shared<TCopy>();
    copy->Path = path;
    copy->Folder = folder;
    return copy;
}

bool TRCopyWriter::Hand(const std::shared_ptr<TCopy>& copy, QByteArray& bytes, TDone done) {
    // On failure nothing has been moved out of bytes, and the caller must pass done again with its
    // next try.
    std::unique_lock lock(FMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    FJobs.push_back(TJob{copy, std::exchange(bytes, {}), std::move(done)});
    if (!FSpare.empty()) {
        bytes = std::move(FSpare.back());
        FSpare.pop_back();
    }
    lock.unlock();
    FWake.notify_one();
    return true;
}

void TRCopyWriter::Abandon(const std::shared_ptr<TCopy>& copy) {
    copy->Abandoned = true;
    // Only to drop the file at once: an abandoned copy's file goes with the next job anyway.
    QByteArray nothing;
    Hand(copy, nothing);
}

void TRCopyWriter::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
        // An empty queue here means FStop is set, so jobs still queued at destruction are written
        // first.
        if (FJobs.empty())
            break;
        TJob job = std::move(FJobs.front());
        FJobs.pop_front();
        lock.unlock();
        Write(job);
        job.Bytes.resize(0); // keeps its memory
        lock.lock();
        // Abandon hands over a buffer without memory, which is not worth keeping. Once two spares
        // wait, a third is freed.
        if (job.Bytes.capacity() > 0 && FSpare.size() < SpareBuffers)
            FSpare.push_back(std::move(job.Bytes));
    }
    lock.unlock();
    Leave(nullptr);
}

void TRCopyWriter::Write(TJob& job) {
    Leave(job.Copy);
    FCurrent = job.Copy;
    TCopy& copy = *job.Copy;
    if (copy.Abandoned) {
        Leave(nullptr);
        return;
    }
    if (!std::exchange(copy.Opened, true)) {
        if (copy.Path.isEmpty()) {
            copy.Error = QStringLiteral("the project has no folder");
        } else {
            copy.File = std::make_unique<platform::system::SaveFile>(
                copy.Path, platform::system::FileReplacement::Options{.folder = copy.Folder});
            if (!copy.File->open(QIODevice::WriteOnly))
                copy.Error = copy.File->errorString();
        }
    }
    // The first error stays with the copy: later pieces skip the write, and the last one skips the
    // commit and reports it.
    if (copy.Error.isEmpty() && !job.Bytes.isEmpty() &&
        copy.File->write(job.Bytes) != job.Bytes.size())
        copy.Error = copy.File->errorString();
    // Without Done this is a middle piece, and the file stays open for the next.
    if (!job.Done)
        return;
    if (copy.Error.isEmpty() && !copy.File->commit())
        copy.Error = copy.File->errorString();
    Leave(nullptr);
    job.Done(copy.Error);
}

void TRCopyWriter::Leave(const std::shared_ptr<TCopy>& next) {
    if (!FCurrent || FCurrent == next)
        return;
    // Reset explicitly, since a caller's shared pointer may keep the TCopy itself alive.
    FCurrent->File.reset();
    FCurrent.reset();
}
