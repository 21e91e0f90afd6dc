#include "platform/system/OpenFolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace platform::system {

namespace {

// A folder itself, opened without waiting and without following a link at `name`.
int openFolderAt(int folder, const char* name) {
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// The path without the trailing '/' that would have the system follow a link at its end.
QByteArray withoutTrailingSlash(const QString& path) {
    QByteArray name = QFile::encodeName(path);
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    return name;
}

// The path's folder and its last name; false (no name) when the path names no entry.
bool splitPath(const QString& path, QByteArray& parent, QByteArray& name) {
    const QByteArray full = withoutTrailingSlash(path);
    const qsizetype slash = full.lastIndexOf('/');
    name = full.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        name.clear();
        return false;
    }
    parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : full.left(slash);
    return true;
}

// The kind of a listed entry as the listing tells it, or else as the entry itself is (never
// what a link there names): DT_DIR, DT_REG, or another.
unsigned char entryKind(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat info {};
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
}

// Why an entry of this status takes no bytes added (an errno), or 0: only a regular file that
// has no other name, which could lie outside the folder, does.
int appendRefusalOf(const struct stat& entry) {
    if (S_ISREG(entry.st_mode))
        return entry.st_nlink == 1 ? 0 : EMLINK;
    return S_ISLNK(entry.st_mode) ? ELOOP : S_ISDIR(entry.st_mode) ? EISDIR : EINVAL;
}

// A name no other process knows, for a folder on its way in or out: one trading names can
// neither put anything at it nor take what stands there.
QByteArray privateName() {
    return ".tavrin-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

// The identity of the entry `name` itself when it is a folder (never what a link there names).
std::optional<FileIdentity> folderIdentityAt(int folder, const char* name) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

// The extended attribute that carries a mark (the user's namespace, which needs no privilege).
QByteArray markAttribute(const QByteArray& mark) {
    return "user." + mark;
}

// The mount the descriptor's file lies on, where the system tells it.
std::optional<std::uint64_t> mountOf(int fd) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return info.stx_mnt_id;
}

} // namespace

std::optional<FileIdentity> identityOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

OpenFolder OpenFolder::at(const QString& path) {
    const QByteArray name = withoutTrailingSlash(path);
    if (name.isEmpty())
        return {};
    return OpenFolder(openFolderAt(AT_FDCWD, name.constData()));
}

OpenFolder OpenFolder::holding(const QString& path, QByteArray& name) {
    QByteArray parent;
    if (!splitPath(path, parent, name))
        return {};
    return OpenFolder(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
}

OpenFolder OpenFolder::of(int fd) {
    if (fd < 0)
        return {};
    return OpenFolder(openFolderAt(fd, "."));
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

OpenFolder OpenFolder::folder(const QByteArray& name) const {
    if (fd_ < 0)
        return {};
    return OpenFolder(openFolderAt(fd_, name.constData()));
}

OpenFolder OpenFolder::makeFolder(const QByteArray& name, unsigned mode) const {
    if (fd_ < 0) {
        errno = EBADF;
        return {};
    }
    // A taken name, which a search for a free one meets most often, costs no folder made.
    if (contains(name)) {
        errno = EEXIST;
        return {};
    }
    // Made and opened under a private name, then put at its name without replacing anything:
    // whatever is traded in at the name, the folder opened is the one made.
    const QByteArray made = privateName();
    if (::mkdirat(fd_, made.constData(), mode_t(mode)) != 0)
        return {};
    OpenFolder opened = folder(made);
    const std::optional<FileIdentity> identity = opened.identity();
    if (identity && renameEntry(made, name))
        return opened;
    const int refusal = errno;
    ::unlinkat(fd_, made.constData(), AT_REMOVEDIR);
    errno = refusal;
    return {};
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
    std::vector<Entry> result;
    // The listing reads through a descriptor of its own, from the start.
    const int listed = fd_ < 0 ? -1 : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return result;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return result;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const unsigned char kind = entryKind(fd_, *entry);
        result.push_back({name, kind == DT_DIR, kind == DT_REG});
    }
    ::closedir(dir);
    return result;
}

bool OpenFolder::contains(const QByteArray& name) const {
    struct stat info {};
    return fd_ >= 0 && ::fstatat(fd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<qint64> OpenFolder::writtenAt(const QByteArray& name) const {
    struct stat info {};
    if (fd_ < 0 || ::fstatat(fd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
}

bool OpenFolder::ownedByUser() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_uid == ::geteuid();
}

bool OpenFolder::onMountOf(const OpenFolder& other) const {
    const std::optional<FileIdentity> mine = identity();
    const std::optional<FileIdentity> theirs = other.identity();
    if (!mine || !theirs || mine->device != theirs->device)
        return false;
    const std::optional<std::uint64_t> mount = mountOf(fd_);
    const std::optional<std::uint64_t> otherMount = mountOf(other.fd_);
    return !mount || !otherMount || *mount == *otherMount;
}

bool OpenFolder::removeEntry(const QByteArray& name) const {
    return fd_ >= 0 && ::unlinkat(fd_, name.constData(), 0) == 0;
}

bool OpenFolder::removeFolder(const QByteArray& name, const FileIdentity& expected) const {
    if (fd_ < 0 || folderIdentityAt(fd_, name.constData()) != expected)
        return false;
    // Moved first to a private name, where no trade reaches it, and removed there only when it
    // is the folder expected: what was traded in at the name meanwhile goes back, whole.
    const QByteArray away = privateName();
    if (!renameEntry(name, away))
        return false;
    if (folderIdentityAt(fd_, away.constData()) == expected &&
        ::unlinkat(fd_, away.constData(), AT_REMOVEDIR) == 0)
        return true;
    renameEntry(away, name);
    return false;
}

bool OpenFolder::moveEntry(const QByteArray& from, const OpenFolder& into,
                           const QByteArray& to) const {
    if (fd_ < 0 || into.fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (::renameat2(fd_, from.constData(), into.fd_, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse a taken name in the rename itself: looked at just before.
    struct stat taken {};
    if (::fstatat(into.fd_, to.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::renameat(fd_, from.constData(), into.fd_, to.constData()) == 0;
}

bool OpenFolder::linkEntry(const QByteArray& from, const OpenFolder& into,
                           const QByteArray& to) const {
    if (fd_ < 0 || into.fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return ::linkat(fd_, from.constData(), into.fd_, to.constData(), 0) == 0;
}

bool OpenFolder::appendTo(const QByteArray& name, const QByteArray& bytes) const {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const int file =
        ::openat(fd_, name.constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    struct stat info {};
    const int refusal = ::fstat(file, &info) == 0 ? appendRefusalOf(info) : EINVAL;
    bool written = refusal == 0;
    if (!written)
        errno = refusal;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += count;
    }
    ::close(file);
    return written;
}

int OpenFolder::appendRefusal(const QByteArray& name) const {
    struct stat info {};
    if (fd_ < 0)
        return EBADF;
    if (::fstatat(fd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    return appendRefusalOf(info);
}

int OpenFolder::createFile(const QByteArray& name) const {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    struct stat info {};
    if (::fstatat(fd_, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(info.st_mode) && ::unlinkat(fd_, name.constData(), 0) != 0 && errno != ENOENT)
        return -1;
    return ::openat(fd_, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
}

bool OpenFolder::renameEntry(const QByteArray& from, const QByteArray& to) const {
    return moveEntry(from, *this, to);
}

bool OpenFolder::openToOwner(const QByteArray& name) const {
    if (fd_ < 0)
        return false;
    // A descriptor of the folder itself that needs no right on it: the folder this is for may
    // let its owner neither read nor enter it.
    const int folder =
        ::openat(fd_, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    // A descriptor opened with O_PATH takes no mode change itself; its entry in /proc names
    // the very folder it has open.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folder);
    const bool opened =
        ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
        ::fchmodat(AT_FDCWD, self.constData(), (info.st_mode & 07777) | S_IRWXU, 0) == 0;
    ::close(folder);
    return opened;
}

bool OpenFolder::openToOwner() const {
    struct stat info {};
    return fd_ >= 0 && ::fstat(fd_, &info) == 0 &&
           ((info.st_mode & S_IRWXU) == S_IRWXU || setMode((info.st_mode & 07777) | S_IRWXU));
}

bool OpenFolder::mark(const QByteArray& mark) const {
    return fd_ >= 0 && ::fsetxattr(fd_, markAttribute(mark).constData(), "1", 1, 0) == 0;
}

bool OpenFolder::marked(const QByteArray& mark) const {
    return fd_ >= 0 && ::fgetxattr(fd_, markAttribute(mark).constData(), nullptr, 0) >= 0;
}

bool OpenFolder::setMode(unsigned mode) const {
    return fd_ >= 0 && ::fchmod(fd_, mode_t(mode)) == 0;
}

SharedFolder folderOfFile(const SharedFolder& held, const QString& path, QByteArray& name) {
    if (!held)
        return std::make_shared<const OpenFolder>(OpenFolder::holding(path, name));
    QByteArray parent;
    splitPath(path, parent, name);
    return held;
}

} // namespace platform::system
