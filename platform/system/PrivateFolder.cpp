/*
 * Creates folders for their owner alone and judges existing ones by owner and mode.
 * makePrivateFolder leaves an existing entry unjudged, so a caller that gets Exists still needs
 * ensurePrivateFolder, whose path form opens the folder and hands it to the descriptor form.
 */
#include "platform/system/PrivateFolder.h"

#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

FolderCreation makePrivateFolder(const QString& path, QString& error) {
    // The umask can only take bits away from 0700, so the new folder is at no moment open to
    // others.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
        return FolderCreation::Created;
    if (errno == EEXIST)
        return FolderCreation::Exists;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return FolderCreation::Failed;
}

bool isFolderItself(const QString& path) {
    QByteArray name;
    const OpenFolder parent = OpenFolder::holding(path, name);
    struct stat info {};
    return parent.isOpen() &&
           ::fstatat(parent.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

bool ensurePrivateFolder(const QString& path, QString& error) {
    // Judged and closed through one descriptor: a folder traded in at the name afterwards keeps
    // its mode.
    return ensurePrivateFolder(OpenFolder::at(path), error);
}

bool ensurePrivateFolder(const OpenFolder& folder, QString& error) {
    struct stat info {};
    if (!folder.isOpen() || ::fstat(folder.descriptor(), &info) != 0) {
        error = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("not a folder")
                                                   : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Ownership comes before the mode, so another user's folder is refused without being changed.
    if (info.st_uid != ::geteuid()) {
        error = QStringLiteral("owned by another user");
        return false;
    }
    // Only the permission bits count: 0755 differs from 0700 and is narrowed, while 02700 passes
    // as it is.
    if ((info.st_mode & 0777) != S_IRWXU && !folder.setMode(S_IRWXU)) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace platform::system
