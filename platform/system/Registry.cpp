/*
 * Keeps settings as files: a key is a folder below the configuration root and a value is a file in
 * it. Text goes through the binary calls as UTF-8. Both kinds of write fill a work file that takes
 * the value's name only on commit, so a write that fails earlier leaves the old value in place.
 */
#include "platform/system/Registry.h"

#include "platform/system/BoundedRead.h"
#include "platform/system/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

namespace {

QString configRoot() {
    // An empty variable counts as unset. With /tmp/c in it, the key "Tavrin" lives in
    // /tmp/c/Tavrin.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + "/.config";
}

// The name gets joined to the key's folder, so a slash or ".." could lead out of it.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count =
            ::write(fd, data.constData() + written, size_t(data.size() - written));
        // A call may take only part: if 4 of 10 bytes went out, the next one starts at 4 with 6
        // left. An interrupted call is repeated, and a count of 0 ends the loop as a failure so
        // that it cannot spin.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// A folder only the user may enter: created so, or narrowed when it already exists.
bool privateFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    // mkpath leaves the mode of an existing folder alone, hence the separate step; only the last
    // level is narrowed.
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

// Written to a work file made with mode 0600 that then takes the value's name (over a link
// itself, never through it: the value stays private wherever the link pointed).
bool replacePrivately(const QString& path, const QByteArray& data) {
    FileReplacement::Options options;
    options.links = LinkAtName::Replaced;
    options.mode = S_IRUSR | S_IWUSR;
    FileReplacement replacement(path, options);
    // The order matters: the handle is valid only after prepare, and without a commit the
    // destructor removes the work file.
    return replacement.prepare() && writeAll(replacement.handle(), data) && replacement.commit();
}

} // namespace

RegistryKey::RegistryKey(const QString& keyName) : folder_(configRoot() + "/" + keyName) {}

bool RegistryKey::exists() const {
    return QDir(folder_).exists();
}

bool RegistryKey::create() const {
    return QDir().mkpath(folder_);
}

QString RegistryKey::valuePath(const QString& valueName) const {
    return folder_ + "/" + valueName;
}

std::optional<QByteArray> RegistryKey::readBinary(const QString& valueName, qint64 maxBytes) const {
    if (!isPlainName(valueName))
        return std::nullopt;
    return readRegularFile(valuePath(valueName), maxBytes);
}

bool RegistryKey::writeBinary(const QString& valueName, const QByteArray& data) const {
    if (!isPlainName(valueName) || !create())
        return false;
    platform::system::SaveFile file(valuePath(valueName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    // SaveFile gathers small writes, so a full disk may show up only here.
    return file.commit();
}

bool RegistryKey::writePrivate(const QString& valueName, const QByteArray& data) const {
    return isPlainName(valueName) && privateFolder(folder_) &&
           replacePrivately(valuePath(valueName), data);
}

std::optional<QString> RegistryKey::readString(const QString& valueName) const {
    const auto data = readBinary(valueName);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

bool RegistryKey::writeString(const QString& valueName, const QString& text) const {
    return writeBinary(valueName, text.toUtf8());
}

} // namespace platform::system
