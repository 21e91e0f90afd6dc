#include "platform/system/SaveFile.h"

#include <QFile>
#include <sys/stat.h>

namespace platform::system {

bool replaceableFile(const QString& path, QString* why) {
    // What cannot be looked at is left to the write, which fails with its own reason.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    if (why)
        *why = QStringLiteral("it is not a regular file.");
    return false;
}

bool SaveFile::open(OpenMode mode) {
    QString why;
    if ((mode & WriteOnly) && !replaceableFile(fileName(), &why)) {
        setErrorString(why);
        return false;
    }
    return QSaveFile::open(mode);
}

} // namespace platform::system
