#pragma once
// Writes whole settings records on a thread of its own, so that the thread that hands them over
// never waits for the disk: a sync on a busy disk can take seconds, and the moments it would hold
// up (a recording's start, its stop) are the user's. Records reach the disk in the order they
// were handed over, never an older one after a newer; a record still waiting when a newer one
// comes is replaced by it, so a disk slower than the records keeps up with the newest, and the
// last record handed over is always the last written.

#include <QByteArray>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TRRecordWriter {
public:
    using Write = std::function<void(const QByteArray& record)>;

    explicit TRRecordWriter(Write write);
    // Writes the record still waiting, then ends the thread.
    ~TRRecordWriter();
    TRRecordWriter(const TRRecordWriter&) = delete;
    TRRecordWriter& operator=(const TRRecordWriter&) = delete;

    // Returns at once; the record is written after the one being written now.
    void Post(QByteArray record);
    // Returns once the last record posted so far is written.
    void Drain();

private:
    void Run();

    Write FWrite;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::optional<QByteArray> FWaiting;
    bool FWriting = false, FClosing = false;
    std::thread FThread;
};
