#include "platform/system/BoundedRead.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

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
    // One byte more than allowed tells a file that grew since without reading it whole.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (data.size() > maxBytes)
        return fail(tooLarge);
    return data;
}

} // namespace platform::system
