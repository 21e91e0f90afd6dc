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

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, QString* why) {
    const auto fail = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString tooLarge = QStringLiteral("it is larger than %1 MB.").arg(maxBytes >> 20);
    // Opening a FIFO for reading waits for a writer unless told not to.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(qt_error_string(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is not a regular file."));
    }
    if (status.st_size > maxBytes) {
        ::close(fd);
        return fail(tooLarge);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    // Read in pieces, as far as one byte more than allowed, which tells a file that grew since
    // without reading it whole: asked for the limit at once, the device would set aside the
    // limit's memory before reading a byte.
    QByteArray data;
    data.reserve(qsizetype(status.st_size) + 1);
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
