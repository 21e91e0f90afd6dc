#pragma once
// Files made for the user (exports, recordings, pictures) carry the permissions the user's own
// programs give a new file: read and write as the file-creation mask (umask) allows. Work files
// in the private temporary folders are made readable by their owner only; a file delivered from
// there is opened up with this.

#include <QString>

namespace platform::system {

// The permission bits a new file of the user gets: 0666 less the process's umask.
unsigned userFileMode();
// Gives the file at `path` those permissions; false with the reason in `error` when it cannot.
bool giveUserFileMode(const QString& path, QString* error = nullptr);

} // namespace platform::system
