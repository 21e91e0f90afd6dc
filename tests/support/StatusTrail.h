// Follows the statuses a capture worker passes through: each status set (a status set again in
// a row counts once) goes into a trail, in order, with what a test notes on the worker's thread
// between them (an encoder call, say). The statuses are what a stop's breadcrumbs and hang
// reports carry, so each must be set where its step is done.
#pragma once

#include <QString>
#include <QStringList>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

class StatusTrail {
public:
    void Note(const QString& entry) {
        std::lock_guard lock(FLock);
        FEntries << entry;
    }
    // The entries separated by spaces.
    std::string Text() const {
        std::lock_guard lock(FLock);
        return FEntries.join(QLatin1Char(' ')).toStdString();
    }
    bool Contains(const QString& entry) const {
        std::lock_guard lock(FLock);
        return FEntries.contains(entry);
    }

private:
    mutable std::mutex FLock;
    QStringList FEntries;
};

// A worker whose statuses go to a trail. Wait for it to end before it goes: a status set while
// it is being destroyed would reach the worker's own type only.
template <class Worker> class Trailed : public Worker {
public:
    template <class... Args>
    explicit Trailed(StatusTrail& trail, Args&&... args)
        : Worker(std::forward<Args>(args)...), FTrail(trail) {}

    // The entry for a status, run on the worker's thread as it is set; by default its number.
    std::function<QString(int status)> Mark;

protected:
    void SetStatus(int status) override {
        const bool again = FNoted && status == Worker::m_status();
        Worker::SetStatus(status);
        FNoted = true;
        if (!again)
            FTrail.Note(Mark ? Mark(status) : QString::number(status));
    }

private:
    StatusTrail& FTrail;
    bool FNoted = false;
};

// The sockets this process holds open now: a worker's connection to the X server is one.
inline int OpenSockets() {
    int sockets = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return -1;
    char target[64];
    while (const dirent* entry = readdir(fds)) {
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length > 0 && QLatin1String(target, int(length)).startsWith(QLatin1String("socket:")))
            ++sockets;
    }
    closedir(fds);
    return sockets;
}

// A mark for Trailed::Mark: the status's number, followed by "!" once the process holds fewer
// sockets than it did when `connected` was set (the status at which the worker is connected to
// the X server).
inline std::function<QString(int status)> MarkClosedConnection(int connected) {
    return [connected, sockets = -1](int status) mutable {
        const int now = OpenSockets();
        if (status == connected)
            sockets = now;
        return QString::number(status) + (now < sockets ? "!" : "");
    };
}
