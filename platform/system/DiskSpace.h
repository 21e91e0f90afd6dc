#pragma once
// Free space, writability and identity of the file system that holds a path.

#include <QString>
#include <cstdint>

namespace platform::system {

// Bytes an unprivileged user may still write on the file system of `path`; -1 when unknown,
// which includes a file system that holds no storage at all (/proc, /sys): its "nothing free"
// says nothing about room.
std::int64_t freeDiskSpace(const QString& path);
// True when a new file can be made in the existing folder `folder` right now: the folder lets
// this process write (whatever its mode says to a privileged user) on a file system that takes
// files. Tried by making a file there and removing it at once.
bool canCreateFileIn(const QString& folder);
// True when both existing paths lie on the same file system.
bool sameFileSystem(const QString& a, const QString& b);

} // namespace platform::system
