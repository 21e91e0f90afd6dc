#include "platform/system/PrivateFolder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

FolderCreation makePrivateFolder(const QString& path, QString& error) {
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
        return FolderCreation::Created;
    if (errno == EEXIST)
        return FolderCreation::Exists;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return FolderCreation::Failed;
}

namespace {

// The path without the trailing '/' that would have lstat follow a link at its end.
QByteArray entryName(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    return name;
}

} // namespace

bool isFolderItself(const QString& path) {
    struct stat info {};
    return ::lstat(entryName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ensurePrivateFolder(const QString& path, QString& error) {
    const QByteArray name = entryName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = QStringLiteral("not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = QStringLiteral("owned by another user");
        return false;
    }
    if ((info.st_mode & 0777) != S_IRWXU && ::chmod(name.constData(), S_IRWXU) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace platform::system
