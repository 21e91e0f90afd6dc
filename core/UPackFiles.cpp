#include "core/UPackFiles.h"

#include "core/URFormHooks.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/FileCopy.h"
#include "platform/system/OpenFolder.h"
#include "platform/system/ParallelCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

const char* const CannotExtract = "Cannot extract files.";
const char* const ThumbnailName = "project_thumbnail.jpg";
constexpr qint64 HeaderSize = 9;
constexpr qint64 MinimumPackageSize = 6;
constexpr int MaxThumbnailNameLength = 99;

void step(const QString& text) {
    SaveLastStep(SettingsRecord, nullptr, text);
}

void reportInBackground(const QString& error) {
    QString reply;
    SendServerMessage(reply, true, 0, error);
}

template <typename Int> QByteArray littleEndian(Int value) {
    const Int le = qToLittleEndian(value);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

// An entry's name length, name and size: what stands before its bytes.
QByteArray entryHeader(const QByteArray& name, qint64 size) {
    return littleEndian<qint64>(name.size()) + name + littleEndian<qint64>(size);
}

// The size of the package of these files, as they are now.
qint64 plannedPackageSize(const QStringList& files) {
    qint64 size = HeaderSize;
    for (const QString& path : files)
        size += entryHeader(QFileInfo(path).fileName().toUtf8(), 0).size() + FileSizeOf(path);
    return size;
}

template <typename Int> std::optional<Int> readInt(QFile& file) {
    Int le;
    if (file.read(reinterpret_cast<char*>(&le), sizeof le) != sizeof le)
        return std::nullopt;
    return qFromLittleEndian(le);
}

bool hasMagic(QFile& file) {
    if (file.size() < MinimumPackageSize)
        return false;
    char magic[sizeof TPackFiles::Magic];
    return file.read(magic, sizeof magic) == sizeof magic &&
           std::equal(std::begin(magic), std::end(magic), std::begin(TPackFiles::Magic));
}

// A plain file name: no folder part, no drive, not "." or "..", no NUL.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\\') && !name.contains(':') && !name.contains(QChar(0));
}

struct EntryHeader {
    QString name;
    qint64 size = 0;
    qint64 at = 0; // where the bytes start
};

// Reads an entry's name and size; nothing when the entry is damaged: a name length outside
// 1..maxName, a name that is not a plain file name, a negative size or one beyond the package.
std::optional<EntryHeader> readEntryHeader(QFile& package, int maxName) {
    const auto length = readInt<qint64>(package);
    if (!length || *length < 1 || *length > maxName)
        return std::nullopt;
    const QByteArray name = package.read(*length);
    if (name.size() != *length)
        return std::nullopt;
    EntryHeader entry{QString::fromUtf8(name)};
    const auto size = readInt<qint64>(package);
    if (!size || *size < 0 || *size > package.size() - package.pos() ||
        !isPlainFileName(entry.name))
        return std::nullopt;
    entry.size = *size;
    entry.at = package.pos();
    return entry;
}

// Reads the headers of the entries from the package's position on, to its end or to the first
// damaged one (false); `headerBytes` grows by the bytes the headers take.
bool readEntryHeaders(QFile& package, std::vector<EntryHeader>& entries, qint64& headerBytes) {
    while (package.pos() < package.size()) {
        const qint64 start = package.pos();
        const auto entry = readEntryHeader(package, TPackFiles::MaxNameLength);
        if (!entry || !package.seek(entry->at + entry->size))
            return false;
        headerBytes += entry->at - start;
        entries.push_back(*entry);
    }
    return true;
}

using platform::system::CopyJob;
using platform::system::CopyResult;

// The bytes between two checks for a cancel and progress reports: ChunksPerCheck buffers'
// worth, or up to 16 MiB for big files so that a copy of a gigabyte stops rarely (and costs
// what cp's does) while the bar still moves in eighths of the file and a cancel answers within
// a fraction of a second.
qint64 copyChunkFor(qint64 size) {
    constexpr qint64 checkedChunk = qint64(TPackFiles::BufferSize) * TPackFiles::ChunksPerCheck;
    constexpr qint64 largestChunk = qint64(16) << 20;
    return std::clamp(size / 8, checkedChunk, largestChunk);
}

CopyResult copyBytes(QFile& from, QFile& to, qint64 size,
                     const std::function<bool(qint64 copied)>& check, QString* error = nullptr) {
    return platform::system::copyFileBytes(from, to, size, copyChunkFor(size), check, error);
}

// One copy per entry. Entries whose names match without regard to case may be one file on the
// disk: each waits for the one before it, which it then overwrites, as on a one-by-one copy.
std::vector<CopyJob> extractionJobs(const std::vector<EntryHeader>& entries, int package) {
    std::vector<CopyJob> jobs;
    QHash<QString, std::ptrdiff_t> lastWithName;
    for (const EntryHeader& entry : entries) {
        const QString key = entry.name.toCaseFolded();
        jobs.push_back(CopyJob{package, entry.at, entry.size, copyChunkFor(entry.size),
                               lastWithName.value(key, -1)});
        lastWithName.insert(key, std::ptrdiff_t(jobs.size() - 1));
    }
    return jobs;
}

// Creates an entry's file anew in the target folder, never through a link another process put
// at its name: a descriptor, or -1.
int createEntryFile(const platform::system::OpenFolder& target, const QString& name) {
    step("Extract_" + name);
    return target.createFile(QFile::encodeName(name));
}

int roundedPercent(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

TPackFiles::TPackFiles() : TPackFiles(InstalledProgress()) {}

TPackFiles::TPackFiles(TRProgressReporter* progress) : FProgress(progress) {}

void TPackFiles::AddFile(const QString& fileName) {
    const QString path = fileName.trimmed();
    if (!QFileInfo(path).isFile())
        return;
    if (FFiles.contains(path, Qt::CaseInsensitive))
        return;
    FFiles << path;
}

void TPackFiles::ComputeFileSize() {
    FileTotalSize = 0;
    for (const QString& path : FFiles)
        FileTotalSize += FileSizeOf(path);
}

bool TPackFiles::canceledNow() {
    FCanceled = FCanceled || (FProgress && FProgress->IsCanceled());
    return FCanceled;
}

bool TPackFiles::PackTo(const QString& fileName) {
    step("PackTo_" + fileName + "_" + QString::number(FFiles.size()));
    FLastError.clear();
    FCanceled = false;
    if (FileTotalSize <= 0)
        FileTotalSize = 1;
    // Unbuffered: the headers go out in one write each and the bytes are copied between the
    // descriptors, so a buffer of QFile's would only add a copy.
    QFile package(fileName);
    if (!package.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        FLastError = CannotPack;
        return false;
    }
    platform::system::reserveFileSpace(package, plannedPackageSize(FFiles));
    step("PackTo_Sign");
    const QByteArray header = QByteArray(Magic, sizeof Magic) + littleEndian(FTotalTimeMs);
    bool ok = package.write(header) == header.size();
    std::int64_t total = 0;
    for (qsizetype i = 0; ok && i < FFiles.size() && !canceledNow(); ++i)
        ok = packFile(package, FFiles[i], total);
    // Space reserved beyond the last byte written (after a cancel, a failure, a file that shrank
    // since it was measured) is given back.
    ok = package.resize(package.pos()) && ok;
    if (!ok && FLastError.isEmpty() && !FCanceled) {
        FLastError = QString(CannotPack) + "\n\r" + package.errorString();
        reportInBackground(FLastError);
    }
    step("Save_Pack_End_" + FLastError);
    package.close();
    return FLastError.isEmpty() && !FCanceled;
}

bool TPackFiles::packFile(QFile& package, const QString& path, std::int64_t& total) {
    step("PackFile_" + path);
    // Only names that a reader accepts are written.
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray name = fileName.toUtf8();
    if (!isPlainFileName(fileName) || name.size() > MaxNameLength) {
        FLastError = CannotPack;
        return false;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        FLastError = QString(CannotPack) + "\n\r" + source.errorString();
        reportInBackground(FLastError);
        return false;
    }
    const qint64 size = source.size();
    step("PackFile_" + path + "_" + QString::number(package.pos()) + "_" + QString::number(size));
    const QByteArray header = entryHeader(name, size);
    if (package.write(header) != header.size())
        return false;
    QString reason;
    const auto result = copyBytes(
        source, package, size,
        [&](qint64 copied) {
            if (canceledNow())
                return false;
            if (FProgress)
                FProgress->SetProgress(20 +
                                       roundedPercent(double(total + copied) * 40 / FileTotalSize));
            return true;
        },
        &reason);
    if (result == CopyResult::Failed) {
        // A source that shrank or cannot be read would leave a package that lies about its size.
        FLastError = QString(CannotPack) + "\n\r" + reason;
        reportInBackground(FLastError);
        return false;
    }
    total += size;
    return result == CopyResult::Done;
}

bool TPackFiles::Extract(const QString& fileName, const QString& targetDir) {
    FLastError.clear();
    FCanceled = false;
    if (!QFileInfo::exists(fileName)) {
        FLastError = "The file does not exist.";
        return false;
    }
    if (!QDir().mkpath(targetDir)) {
        FLastError = "Cannot create directory.";
        return false;
    }
    const QString target = targetDir.endsWith('/') ? targetDir : targetDir + "/";
    QFile package(fileName);
    if (!package.open(QIODevice::ReadOnly)) {
        FLastError = CannotExtract;
        return false;
    }
    if (!hasMagic(package)) {
        FLastError = "The file is not a valid Tavrin project.";
        return false;
    }
    const auto duration = readInt<std::int32_t>(package);
    if (!duration)
        FLastError = CannotExtract;
    else {
        FTotalTimeMs = *duration;
        step("Extract_Proj_" + fileName);
        if (!extractEntries(package, target))
            reportInBackground(FLastError);
    }
    package.close();
    step("Extract_End_" + FLastError);
    return FLastError.isEmpty() && !FCanceled;
}

bool TPackFiles::extractEntries(QFile& package, const QString& targetDir) {
    const qint64 packageSize = package.size();
    std::vector<EntryHeader> entries;
    qint64 headerBytes = package.pos();
    // A damaged header ends the package: the entries before it are still extracted.
    const bool whole = readEntryHeaders(package, entries, headerBytes);
    if (canceledNow())
        return true;
    // Every entry is made and removed through the folder opened here, whatever is put at its
    // name or at the entries' names meanwhile.
    const platform::system::OpenFolder target = OpenTempFolder(targetDir);
    if (!target.isOpen()) {
        FLastError = CannotExtract;
        return false;
    }
    const auto outcome = platform::system::copyInParallel(
        extractionJobs(entries, package.handle()),
        [&](std::size_t job) { return createEntryFile(target, entries[job].name); },
        [&](qint64 copied) {
            if (canceledNow())
                return false;
            if (FProgress)
                FProgress->SetProgress(
                    roundedPercent(double(headerBytes + copied) * 80 / packageSize));
            return true;
        });
    // Entries stopped part way are taken away: the folder keeps only whole files.
    for (std::size_t job = 0; job < entries.size(); ++job)
        if (outcome.states[job] == platform::system::JobState::Started)
            target.removeEntry(QFile::encodeName(entries[job].name));
    if (outcome.result == CopyResult::Failed || (!whole && !FCanceled)) {
        FLastError = CannotExtract;
        return false;
    }
    return true;
}

bool ReadPackageThumbnail(const QString& packageFile, QByteArray& thumbnail,
                          std::int32_t& durationMs) {
    durationMs = 0;
    thumbnail.clear();
    // A recent project's name may stand for anything by now: a FIFO would hold the start page.
    QFile package;
    if (!platform::system::openRegularFile(package, packageFile,
                                           platform::system::LinkAtRead::Followed) ||
        !hasMagic(package))
        return false;
    const auto duration = readInt<std::int32_t>(package);
    if (!duration)
        return false;
    durationMs = *duration;
    if (package.size() <= HeaderSize)
        return true;
    const qint64 entryStart = package.pos();
    const auto length = readInt<qint64>(package);
    if (!length)
        return false;
    if (*length < 1 || *length > MaxThumbnailNameLength)
        return true;
    package.seek(entryStart);
    const auto entry = readEntryHeader(package, MaxThumbnailNameLength);
    if (!entry)
        return false;
    // Only the size the entry states bounds it otherwise: a sparse package states gigabytes
    // from a few kilobytes on the disk.
    if (entry->name.compare(ThumbnailName, Qt::CaseInsensitive) != 0 ||
        entry->size > MaxThumbnailBytes)
        return true;
    thumbnail = package.read(entry->size);
    if (thumbnail.size() == entry->size)
        return true;
    thumbnail.clear();
    return false;
}
