#include "platform/system/BoundedRead.h"

#include "platform/system/OpenFolder.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

namespace {

constexpr qint64 PieceBytes = qint64(1) << 20;

} // namespace

namespace {

// Opens the regular file `name` of the folder `folder` (AT_FDCWD for a path) as openRegularFile
// does; `flags` are the open's own beyond reading without waiting.
bool openRegularAt(QFile& file, int folder, const QByteArray& name, int flags, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Opening a FIFO for reading waits for a writer unless told not to.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0)
        return fail(errno == ELOOP && (flags & O_NOFOLLOW)
                        ? QStringLiteral("it is not a regular file.")
                        : qt_error_string(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is not a regular file."));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, LinkAtRead links, QString* why) {
    return openRegularAt(file, AT_FDCWD, QFile::encodeName(path),
                         links == LinkAtRead::Refused ? O_NOFOLLOW : 0, why);
}

bool openRegularFile(QFile& file, const OpenFolder& folder, const QByteArray& name, QString* why) {
    return openRegularAt(file, folder.descriptor(), name, O_NOFOLLOW, why);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* why) {
    const auto fail = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString tooLarge = QStringLiteral("it is larger than %1 MB.").arg(maxBytes >> 20);
    QFile file;
    if (!openRegularFile(file, path, LinkAtRead::Followed, why))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > maxBytes)
        return fail(tooLarge);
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
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (data.size() > maxBytes)
        return fail(tooLarge);
    return data;
}

} // namespace platform::system
