#include "platform/system/FileLock.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::system {

namespace {

// A descriptor of the path that can carry a lock (read-only works for files and folders alike).
// Opened without waiting: a FIFO found where a file was looked for would wait for a writer.
int openForLock(int folder, const QByteArray& name) {
    return ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

int openForLock(const QString& path) {
    return openForLock(AT_FDCWD, QFile::encodeName(path));
}

// 0 when locked, otherwise the errno of the refusal.
int lockNow(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

FileLock::FileLock(const QString& path) {
    take(openForLock(path));
}

FileLock::FileLock(const OpenFolder& folder) {
    // A descriptor of its own: the lock goes with it, whatever becomes of the folder's.
    take(folder.isOpen() ? openForLock(folder.descriptor(), ".") : -1);
}

void FileLock::take(int fd) {
    if (fd < 0)
        return;
    if (lockNow(fd) == 0)
        fd_ = fd;
    else
        ::close(fd);
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// Whether another holder has the lock on what the descriptor opened; the descriptor is closed.
bool probeAndClose(int fd) {
    if (fd < 0)
        return false;
    const bool locked = lockNow(fd) == EWOULDBLOCK;
    ::close(fd); // closing drops a lock this probe may have taken
    return locked;
}

} // namespace

bool FileLock::isLocked(const QString& path) {
    return probeAndClose(openForLock(path));
}

bool FileLock::isLockedAt(int folder, const QByteArray& name) {
    return probeAndClose(openForLock(folder, name));
}

bool FileLock::lockWhileOpen(const OpenFolder& folder) {
    return folder.isOpen() && lockNow(folder.descriptor()) == 0;
}

} // namespace platform::system
