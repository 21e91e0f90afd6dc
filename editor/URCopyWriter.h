#pragma once
// The thread that writes recovery copies: each into a new file, piece after piece as the UI
// thread hands them over, renamed over the old copy once whole. The UI thread never waits for
// it: a hand-over takes the queue only while nobody holds it (on a busy machine the writing
// thread can be held up for a long time while it holds the queue, and the UI thread with it),
// and a piece that finds the queue taken stays with the UI thread, to go with the next. The
// buffers written come back for the next pieces, so that the UI thread's memory is neither
// freed nor fetched anew on the writing thread's behalf piece after piece.

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TRCopyWriter {
public:
    // Told on the writing thread once a copy is in place (an empty error) or has failed.
    using TDone = std::function<void(const QString& error)>;
    // One copy: the file it goes into, opened with its first piece.
    struct TCopy;

    TRCopyWriter();
    // Writes what was handed over, gives up a copy left unfinished, and ends the thread.
    ~TRCopyWriter();
    TRCopyWriter(const TRCopyWriter&) = delete;
    TRCopyWriter& operator=(const TRCopyWriter&) = delete;

    // A new copy into `path` (empty: the copy fails), written only into the folder `folder`
    // when one is given: a path that leads into any other (the folder was moved and something
    // put at its name) fails the copy. An unfinished copy before it is given up.
    std::shared_ptr<TCopy> Begin(const QString& path,
                                 std::optional<platform::system::FileIdentity> folder = {}) const;
    // Hands `bytes` over to be written next into `copy`, and with `done` puts the copy in place
    // after them. False when the queue is taken: `bytes` stay as they are, to go with the next
    // hand-over. Otherwise `bytes` is an empty buffer, possibly one written before.
    bool Hand(const std::shared_ptr<TCopy>& copy, QByteArray& bytes, TDone done = {});
    // Gives `copy` up: its new file goes, the old copy stays.
    void Abandon(const std::shared_ptr<TCopy>& copy);

    // The written buffers kept for the next pieces.
    static constexpr std::size_t SpareBuffers = 2;

private:
    struct TJob {
        std::shared_ptr<TCopy> Copy;
        QByteArray Bytes;
        TDone Done;
    };

    void Run();
    // Writes the job into its copy (running on the writing thread, without the queue).
    void Write(TJob& job);
    // Drops the file of the copy under way unless it is `next`'s.
    void Leave(const std::shared_ptr<TCopy>& next);

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    std::vector<QByteArray> FSpare;
    bool FStop = false;
    // The copy being written; the writing thread's only.
    std::shared_ptr<TCopy> FCurrent;
    std::thread FThread;
};
