#include "platform/system/UserFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::system {

namespace {

// The kernel reports the mask in the process status; reading it there leaves it untouched,
// where umask() would have to set it for a moment under the feet of other threads.
bool maskFromStatus(unsigned& mask) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("Umask:")) {
            bool ok = false;
            mask = line.mid(6).trimmed().toUInt(&ok, 8);
            return ok;
        }
    }
    return false;
}

} // namespace

unsigned userFileMode() {
    unsigned mask = 0;
    if (!maskFromStatus(mask)) {
        const mode_t current = ::umask(022);
        ::umask(current);
        mask = current;
    }
    return 0666u & ~mask;
}

bool giveUserFileMode(const QString& path, QString* error) {
    if (::chmod(QFile::encodeName(path).constData(), mode_t(userFileMode())) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace platform::system
