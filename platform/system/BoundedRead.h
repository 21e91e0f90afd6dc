#pragma once
// Reading a whole file whose name may stand for anything: only a regular file is read (a FIFO
// would block the reader until a writer comes, a device never ends), and only up to a size.
// The file is opened without waiting and judged by what was opened, so a name swapped for a
// FIFO between a look and the read cannot block either.

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace platform::system {

// What an open does with a link at the name: reads the file it names, or refuses it (a folder
// that holds only what the program wrote there holds no link, and one must not lead out of it).
enum class LinkAtRead { Followed, Refused };

// Opens the regular file at `path` read-only into `file`, without waiting; false, with the
// reason in `why` when given ("it is not a regular file." or the system's reason), when it is
// missing, unreadable, not a regular file or (refused) a link.
bool openRegularFile(QFile& file, const QString& path, LinkAtRead links, QString* why = nullptr);
// The same for the entry `name` of the open folder, never through a link: the file read is one
// of that very folder, whatever stands at its path.
bool openRegularFile(QFile& file, const OpenFolder& folder, const QByteArray& name,
                     QString* why = nullptr);

// The bytes of the file at `path`, or nothing, with the reason in `why` when given ("it is not a
// regular file.", "it is larger than N MB." or the system's reason it cannot be opened or read),
// when it is missing, unreadable, not a regular file or longer than `maxBytes`.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          QString* why = nullptr);
// The same for the entry `name` of an open folder, never through a link at the name (a link
// there is "not a regular file").
std::optional<QByteArray> readRegularFileIn(const OpenFolder& folder, const QByteArray& name,
                                            qint64 maxBytes, QString* why = nullptr);

} // namespace platform::system
