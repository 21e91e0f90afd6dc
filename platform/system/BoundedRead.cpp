#include "platform/system/BoundedRead.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

namespace {

constexpr qint64 PieceBytes = qint64(1) << 20;

bool failWith(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

// Opens the regular file `name` of the folder `folder` (or AT_FDCWD) read-only into `file`.
bool openRegularAt(QFile& file, int folder, const QByteArray& name, LinkAtRead links,
                   QString* why) {
    // Opening a FIFO for reading waits for a writer unless told not to.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == LinkAtRead::Refused ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, name.constData(), flags);
    if (fd < 0)
        return failWith(why, errno == ELOOP && links == LinkAtRead::Refused
                                 ? QStringLiteral("it is not a regular file.")
                                 : qt_error_string(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return failWith(why, QStringLiteral("it is not a regular file."));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(why, file.errorString());
    }
    return true;
}

// The bytes of the open file, at most `maxBytes` of them.
std::optional<QByteArray> readBounded(QFile& file, qint64 maxBytes, QString* why) {
    const QString tooLarge = QStringLiteral("it is larger than %1 MB.").arg(maxBytes >> 20);
    const qint64 size = file.size();
    if (size > maxBytes) {
        failWith(why, tooLarge);
        return std::nullopt;
    }
    // Read in pieces, as far as one byte more than allowed, which tells a file that grew since
    // without reading it whole: asked for the limit at once, the device would set aside the
    // limit's memory before reading a byte.
    QByteArray data;
    data.reserve(qsizetype(size) + 1);
    while (data.size() <= maxBytes) {
        const QByteArray piece =
            file.read(std::min<qint64>(PieceBytes, maxBytes + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (file.error() != QFileDevice::NoError || data.size() > maxBytes) {
        failWith(why, file.error() != QFileDevice::NoError ? file.errorString() : tooLarge);
        return std::nullopt;
    }
    return data;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, LinkAtRead links, QString* why) {
    return openRegularAt(file, AT_FDCWD, QFile::encodeName(path), links, why);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* why) {
    QFile file;
    if (!openRegularFile(file, path, LinkAtRead::Followed, why))
        return std::nullopt;
    return readBounded(file, maxBytes, why);
}

bool openRegularFile(QFile& file, const OpenFolder& folder, const QByteArray& name, QString* why) {
    return openRegularAt(file, folder.isOpen() ? folder.descriptor() : -1, name,
                         LinkAtRead::Refused, why);
}

std::optional<QByteArray> readRegularFileIn(const OpenFolder& folder, const QByteArray& name,
                                            qint64 maxBytes, QString* why) {
    QFile file;
    if (!openRegularFile(file, folder, name, why))
        return std::nullopt;
    return readBounded(file, maxBytes, why);
}

} // namespace platform::system
