#pragma once
// An exclusive advisory lock (flock) on a file or a folder. Linux has no mandatory locks, so
// "in use" means "some process holds this lock": every writer that must not lose its file or
// folder to another process's clean-up takes one. The lock ends with the object or the process,
// even by a crash.

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::system {

class FileLock {
public:
    // Tries to take the lock on an existing file or folder at once; owned() tells the outcome.
    explicit FileLock(const QString& path);
    // Tries to take the lock on the open folder itself at once, wherever it stands now.
    explicit FileLock(const OpenFolder& folder);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool owned() const { return fd_ >= 0; }
    void release();
    // What the lock was taken on (it stays the same object whatever later stands at its path);
    // nothing when the lock is not owned.
    std::optional<FileIdentity> identity() const { return identityOf(fd_); }
    // The folder the lock was taken on, opened anew through the lock (wherever it stands now);
    // closed when the lock is not owned or was taken on a file.
    OpenFolder folder() const { return OpenFolder::of(fd_); }

    // True when the file or folder exists and another holder (another process, or another
    // FileLock of this one) has it locked.
    static bool isLocked(const QString& path);
    // The same for the entry `name` of an open folder ("." for the folder itself), never through
    // a link at the name.
    static bool isLockedAt(int folder, const QByteArray& name);
    // Takes the lock on the open folder through its own descriptor, held until that folder is
    // closed; false when another holder (another lock of this process too) has it.
    static bool lockWhileOpen(const OpenFolder& folder);

private:
    // Keeps the descriptor when its lock can be taken at once; closes it otherwise.
    void take(int fd);

    int fd_ = -1;
};

} // namespace platform::system
