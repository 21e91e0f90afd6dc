#include "recorder/URRunFiles.h"

#include "core/URTempFolders.h"
#include "platform/system/FileLock.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray NameOf(const QString& file) {
    return QFile::encodeName(QFileInfo(file).fileName());
}

} // namespace

TRRunFileStamps::Stamp TRRunFileStamps::StampOf(const QString& file) const {
    if (FFolder) {
        struct stat info {};
        if (::fstatat(FFolder->descriptor(), NameOf(file).constData(), &info,
                      AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        return {true, qint64(info.st_size),
                QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                               info.st_mtim.tv_nsec / 1'000'000)};
    }
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

void TRRunFileStamps::Note(const QStringList& files) {
    for (const QString& file : files)
        if (!FStamps.contains(file))
            FStamps.insert(file, StampOf(file));
}

QStringList TRRunFileStamps::Written() const {
    QStringList written;
    for (auto it = FStamps.cbegin(); it != FStamps.cend(); ++it) {
        const Stamp now = StampOf(it.key());
        const Stamp& before = it.value();
        if (now.Existed &&
            (!before.Existed || now.Size != before.Size || now.Modified != before.Modified))
            written << it.key();
    }
    written.sort();
    return written;
}

void TRRunFileStamps::RemoveWritten() const {
    for (const QString& file : Written()) {
        if (!FFolder) {
            if (!IsFileLocked(file))
                QFile::remove(file);
        } else if (!platform::system::FileLock::isLockedAt(FFolder->descriptor(), NameOf(file))) {
            FFolder->removeEntry(NameOf(file));
        }
    }
}

void TRRunFileStamps::Clear() {
    FStamps.clear();
    FFolder.reset();
}
