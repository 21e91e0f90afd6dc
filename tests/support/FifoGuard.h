#pragma once
// A guard for code that must never wait on a FIFO: while the guard lives, a FIFO that the code
// under test opens and waits on is freed after a bounded wait, by opening its other end (a
// reader then reads its end, a writer writes into the pipe), and the guard remembers that it
// had to. Code that never waits finishes long before the wait ends and the guard does nothing,
// so a test asserts !Freed(): a regression fails the test instead of hanging it.

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FifoGuard {
public:
    FifoGuard(const QString& fifo, std::chrono::seconds patience)
        : name_(QFile::encodeName(fifo)), patience_(patience), watch_([this] { Watch(); }) {}
    ~FifoGuard() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watch_.join();
        for (const int fd : readEnds_)
            ::close(fd);
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // True once the code under test waited on the FIFO for the whole patience.
    bool Freed() const {
        const std::lock_guard lock(mutex_);
        return freed_;
    }

    // Makes a FIFO at `path`; true when it was made.
    static bool Make(const QString& path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, patience_, [this] { return done_; })) {
            freed_ = true;
            // A read end frees a waiting writer (and takes what it writes, kept open until the
            // guard ends so that the writer never writes into a pipe nobody reads); a write end
            // opened and closed at once frees a waiting reader, which then reads the end.
            const int readEnd = ::open(name_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (readEnd >= 0)
                readEnds_.push_back(readEnd);
            const int writeEnd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writeEnd >= 0)
                ::close(writeEnd);
        }
    }

    const QByteArray name_;
    const std::chrono::seconds patience_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool freed_ = false;
    std::vector<int> readEnds_;
    std::thread watch_;
};
