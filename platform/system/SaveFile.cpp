#include "platform/system/SaveFile.h"

#include "platform/system/FileCopy.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::system {

namespace {

const QString NotRegular = QStringLiteral("it is not a regular file.");
const QString ElsewhereFolder = QStringLiteral("its folder is no longer the one it was.");

// Links followed before a name counts as a loop, as the kernel's own limit.
constexpr int MaxLinks = 40;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset(int f = -1) {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray baseOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether an entry seen without following it may be replaced: a regular file; with the link
// itself replaced, also a link to a regular file or to nothing (`folder`/`name` name the entry,
// to follow the link from where it stands).
bool mayReplace(const struct stat& entry, int folder, const QByteArray& name, LinkAtName links) {
    if (S_ISREG(entry.st_mode))
        return true;
    if (links != LinkAtName::Replaced || !S_ISLNK(entry.st_mode))
        return false;
    struct stat target {};
    if (::fstatat(folder, name.constData(), &target, 0) != 0)
        return errno == ENOENT;
    return S_ISREG(target.st_mode);
}

// The longest entry name the folder takes (bytes).
qsizetype nameLimit(int folder) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : NAME_MAX;
}

} // namespace

QByteArray leadingBytes(const QByteArray& name, qsizetype size) {
    if (name.size() <= size)
        return name;
    qsizetype end = std::max<qsizetype>(size, 0);
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

struct FileReplacement::State {
    QString target;
    Options options;
    Descriptor folder; // where the replaced entry stands
    QByteArray name;   // the entry's name in it
    QByteArray work;   // the work file's name in it
    QString folderPath;
    Descriptor file;
    bool existed = false;
    dev_t workDevice = 0; // the work file made, to know it again under its name
    ino_t workNode = 0;

    // Removes the work file, but only while its name still holds the file made for it: after a
    // trade that another program crossed it may hold that program's entry.
    void removeWork() {
        struct stat entry {};
        if (!work.isEmpty() && folder.fd >= 0 &&
            ::fstatat(folder.fd, work.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            entry.st_dev == workDevice && entry.st_ino == workNode)
            ::unlinkat(folder.fd, work.constData(), 0);
        work.clear();
        file.reset();
    }

    bool fail(QString* why, const QString& text) {
        if (why)
            *why = text;
        return false;
    }

    // Follows the target's links to the entry a write replaces; the folder stays open.
    bool resolve(QString* why, struct stat& entry) {
        QByteArray path = QFile::encodeName(target);
        if (path.isEmpty())
            return fail(why, errnoText(ENOENT));
        for (int links = 0;; ++links) {
            const QByteArray parent = parentOf(path);
            const bool held = links == 0 && options.in;
            folder.reset(
                held ? ::openat(options.in->descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.fd < 0)
                return fail(why, errnoText(errno));
            if (options.folder && identityOf(folder.fd) != options.folder)
                return fail(why, ElsewhereFolder);
            name = baseOf(path);
            folderPath = QFile::decodeName(parent);
            if (name.isEmpty() || name == "." || name == "..")
                return fail(why, errnoText(EISDIR));
            if (::fstatat(folder.fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    return fail(why, errnoText(errno));
                existed = false;
                return true;
            }
            existed = true;
            if (!S_ISLNK(entry.st_mode) || options.links == LinkAtName::Replaced)
                break;
            if (links == MaxLinks)
                return fail(why, errnoText(ELOOP));
            std::vector<char> text(size_t(entry.st_size > 0 ? entry.st_size : 255) + 2);
            const ssize_t length =
                ::readlinkat(folder.fd, name.constData(), text.data(), text.size() - 1);
            if (length < 0)
                return fail(why, errnoText(errno));
            const QByteArray link(text.data(), length);
            path = link.startsWith('/') ? link : parent + '/' + link;
        }
        if (!mayReplace(entry, folder.fd, name, options.links))
            return fail(why, NotRegular);
        return true;
    }

    bool makeWork(QString* why, const struct stat& entry) {
        const QByteArray suffix = QFile::encodeName(options.workSuffix);
        const qsizetype limit = nameLimit(folder.fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The entry's name, as far as it fits in the folder's longest name beside the
            // marks that tell the work file apart: the user's name may be as long as any.
            const QByteArray unique =
                '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + suffix;
            const QByteArray candidate =
                '.' + leadingBytes(name, limit - 1 - unique.size()) + unique;
            const int fd = ::openat(folder.fd, candidate.constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return fail(why, errnoText(errno));
            file.reset(fd);
            work = candidate;
            struct stat made {};
            if (::fstat(fd, &made) == 0) {
                workDevice = made.st_dev;
                workNode = made.st_ino;
            }
            std::optional<unsigned> mode = options.mode;
            if (!mode && existed && S_ISREG(entry.st_mode))
                mode = unsigned(entry.st_mode & 07777);
            if (mode && ::fchmod(fd, mode_t(*mode)) != 0) {
                const int error = errno;
                removeWork();
                return fail(why, errnoText(error));
            }
            return true;
        }
        return fail(why, errnoText(EEXIST));
    }

    // Gives the work file the entry's name; what stands there is replaced only when it may be.
    bool place(QString* why) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (::renameat2(folder.fd, work.constData(), folder.fd, name.constData(),
                            RENAME_NOREPLACE) == 0)
                return true;
            if (errno == EINVAL || errno == ENOSYS)
                return placeLookingFirst(why);
            if (errno != EEXIST)
                return fail(why, errnoText(errno));
            if (::renameat2(folder.fd, work.constData(), folder.fd, name.constData(),
                            RENAME_EXCHANGE) != 0) {
                if (errno == ENOENT)
                    continue; // gone again meanwhile: try to make it anew
                if (errno == EINVAL || errno == ENOSYS)
                    return placeLookingFirst(why);
                return fail(why, errnoText(errno));
            }
            // The work name now holds what stood at the name.
            struct stat old {};
            if (::fstatat(folder.fd, work.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                mayReplace(old, folder.fd, work, options.links)) {
                ::unlinkat(folder.fd, work.constData(), 0);
                work.clear();
                return true;
            }
            // Not ours to replace: it goes back where it stood; the new file is dropped (when
            // the trade back fails, the work name keeps what it holds).
            ::renameat2(folder.fd, work.constData(), folder.fd, name.constData(), RENAME_EXCHANGE);
            return fail(why, NotRegular);
        }
        return fail(why, errnoText(EBUSY));
    }

    // For file systems that cannot trade two names in one step.
    bool placeLookingFirst(QString* why) {
        struct stat entry {};
        if (::fstatat(folder.fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            !mayReplace(entry, folder.fd, name, options.links))
            return fail(why, NotRegular);
        if (::renameat(folder.fd, work.constData(), folder.fd, name.constData()) != 0)
            return fail(why, errnoText(errno));
        work.clear();
        return true;
    }
};

FileReplacement::FileReplacement(const QString& target) : FileReplacement(target, Options{}) {}

FileReplacement::FileReplacement(const QString& target, Options options)
    : state_(std::make_unique<State>()) {
    state_->target = target;
    state_->options = std::move(options);
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::prepare(QString* why) {
    discard();
    struct stat entry {};
    return state_->resolve(why, entry) && state_->makeWork(why, entry);
}

int FileReplacement::handle() const {
    return state_->file.fd;
}

QString FileReplacement::workPath() const {
    if (state_->work.isEmpty())
        return {};
    return state_->folderPath + QLatin1Char('/') + QFile::decodeName(state_->work);
}

bool FileReplacement::commit(QString* why) {
    State& s = *state_;
    if (s.file.fd < 0)
        return s.fail(why, errnoText(EBADF));
    const bool synced = ::fsync(s.file.fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(s.file.fd) == 0;
    const int closeError = errno;
    s.file.fd = -1;
    if (!synced || !closed) {
        s.removeWork();
        return s.fail(why, errnoText(synced ? closeError : syncError));
    }
    if (s.place(why))
        return true;
    s.removeWork();
    return false;
}

void FileReplacement::discard() {
    state_->removeWork();
}

bool replaceWithCopy(const QString& source, const QString& target, QString* why,
                     FileReplacement::Options options) {
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const Descriptor from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (from.fd < 0 || ::fstat(from.fd, &status) != 0)
        return fail(errnoText(errno));
    if (!S_ISREG(status.st_mode))
        return fail(NotRegular);
    FileReplacement replacement(target, std::move(options));
    if (!replacement.prepare(why))
        return false;
    std::int64_t fromAt = 0;
    std::int64_t toAt = 0;
    std::vector<char> buffer;
    const std::int64_t copied =
        copyRange(from.fd, fromAt, replacement.handle(), toAt, status.st_size, buffer);
    if (copied != status.st_size)
        return fail(copyFailureText(copied));
    return replacement.commit(why);
}

SaveFile::SaveFile(const QString& name, FileReplacement::Options options)
    : name_(name), options_(std::move(options)) {}

SaveFile::~SaveFile() = default;

bool SaveFile::open(OpenMode mode) {
    if (isOpen() || !(mode & WriteOnly) || (mode & (Append | NewOnly | ExistingOnly))) {
        setErrorString(QStringLiteral("Unsupported open mode"));
        return false;
    }
    auto replacement = std::make_unique<FileReplacement>(name_, options_);
    QString why;
    if (!replacement->prepare(&why)) {
        setErrorString(why);
        return false;
    }
    replacement_ = std::move(replacement);
    failed_ = false;
    return QIODevice::open(mode | Unbuffered);
}

void SaveFile::close() {
    cancelWriting();
}

qint64 SaveFile::size() const {
    struct stat status {};
    if (!replacement_ || ::fstat(replacement_->handle(), &status) != 0)
        return 0;
    return std::max<qint64>(status.st_size, pendingAt_ + pending_.size());
}

bool SaveFile::seek(qint64 pos) {
    if (!replacement_ || pos < 0)
        return false;
    return QIODevice::seek(pos);
}

qint64 SaveFile::readData(char* data, qint64 maxSize) {
    if (!replacement_ || !flushPending())
        return -1;
    for (;;) {
        const ssize_t count = ::pread(replacement_->handle(), data, size_t(maxSize), pos());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            setErrorString(errnoText(errno));
        return count;
    }
}

// Writers such as the XML stream hand over a few bytes at a time: they are gathered and go to
// the file in large pieces, as a buffered file's would.
qint64 SaveFile::writeData(const char* data, qint64 size) {
    if (!replacement_ || failed_)
        return -1;
    if (pos() != pendingAt_ + pending_.size() && !flushPending())
        return -1;
    if (pending_.isEmpty())
        pendingAt_ = pos();
    pending_.append(data, size);
    if (pending_.size() >= PendingLimit && !flushPending())
        return -1;
    return size;
}

bool SaveFile::flushPending() {
    qint64 written = 0;
    while (written < pending_.size()) {
        const ssize_t count = ::pwrite(replacement_->handle(), pending_.constData() + written,
                                       size_t(pending_.size() - written), pendingAt_ + written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            setErrorString(errnoText(count < 0 ? errno : ENOSPC));
            failed_ = true;
            pending_.clear();
            return false;
        }
        written += count;
    }
    pending_.clear();
    return true;
}

bool SaveFile::commit() {
    if (!replacement_)
        return false;
    flushPending();
    std::unique_ptr<FileReplacement> replacement = std::move(replacement_);
    QIODevice::close();
    if (failed_)
        return false;
    QString why;
    if (replacement->commit(&why))
        return true;
    setErrorString(why);
    return false;
}

void SaveFile::cancelWriting() {
    pending_.clear();
    replacement_.reset();
    if (isOpen())
        QIODevice::close();
}

} // namespace platform::system
