#include "core/URTempFolders.h"

#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/FileLock.h"
#include "platform/system/OpenFolder.h"
#include "platform/system/PrivateFolder.h"
#include "platform/system/SaveFile.h"
#include "platform/system/Shell.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

using platform::system::FileIdentity;
using platform::system::FileLock;
using platform::system::OpenFolder;

namespace {

int folderCounter = 1;

// A project folder this process holds: its lock, and whether the folder was adopted (found
// left by a run, rather than made by this one).
struct HeldFolder {
    std::unique_ptr<FileLock> Lock;
    bool Adopted = false;
};

// The folders this process holds, by cleaned path.
std::map<QString, HeldFolder>& heldFolders() {
    // Never destroyed: a project that outlives main (a static one) still releases its folder.
    static auto* folders = new std::map<QString, HeldFolder>;
    return *folders;
}

// The folders the recovery search judged and offered, by cleaned path: what is opened as the
// recovery of a path must still be that very folder.
std::map<QString, FileIdentity>& judgedFolders() {
    static auto* folders = new std::map<QString, FileIdentity>;
    return *folders;
}

QString lockKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether the recovery search judged another folder than `folder` at `path`.
bool JudgedElsewhere(const QString& path, const OpenFolder& folder) {
    const auto& judged = judgedFolders();
    const auto found = judged.find(lockKey(path));
    return found != judged.end() && folder.identity() != found->second;
}

// Keeps the lock on the folder at `path` for this process; false when it is not owned.
bool holdFolder(const QString& path, std::unique_ptr<FileLock> lock, bool adopted) {
    if (!lock->owned())
        return false;
    judgedFolders().erase(lockKey(path));
    heldFolders().emplace(lockKey(path), HeldFolder{std::move(lock), adopted});
    return true;
}

// The mark a project's folder gets when it is made: the start's clean-up empties no folder
// without it, so a folder of the user's traded in at a numbered name is never taken for one a
// run left.
const QByteArray& ProjectFolderMark() {
    static const QByteArray mark = QByteArrayLiteral("tavrin.project-folder");
    return mark;
}

bool deleteFolder(const OpenFolder& parent, const QByteArray& name);

// Deletes what it can in the open folder; true when something had to be kept. Every step is
// taken relative to the folder's descriptor and no link is followed: whatever another process
// trades in at a name meanwhile, nothing outside the folder is touched.
bool deleteContents(const OpenFolder& folder) {
    bool kept = false;
    for (const OpenFolder::Entry& entry : folder.entries()) {
        if (entry.folder)
            kept |= !deleteFolder(folder, entry.name);
        else if (FileLock::isLockedAt(folder.descriptor(), entry.name))
            kept = true;
        else
            folder.removeEntry(entry.name);
    }
    return kept;
}

// Empties the open folder, which stands as `name` in `parent`, and removes it; false when
// something was kept. A folder another holder has locked is left whole.
bool deleteOpenFolder(const OpenFolder& parent, const QByteArray& name, const OpenFolder& folder) {
    if (FileLock::isLockedAt(folder.descriptor(), "."))
        return false;
    folder.openToOwner();
    if (deleteContents(folder))
        return false;
    const std::optional<FileIdentity> identity = folder.identity();
    return identity && parent.removeFolder(name, *identity);
}

// Deletes the sub-folder `name` of `parent` with what it holds; false when something was kept.
bool deleteFolder(const OpenFolder& parent, const QByteArray& name) {
    OpenFolder folder = parent.folder(name);
    if (!folder.isOpen() && parent.openToOwner(name))
        folder = parent.folder(name);
    if (!folder.isOpen()) // a link or a file traded in meanwhile goes as itself
        return parent.removeEntry(name) || errno == ENOENT;
    return deleteOpenFolder(parent, name, folder);
}

std::optional<FileIdentity> heldIdentity(const QString& path) {
    const auto& held = heldFolders();
    const auto found = held.find(lockKey(path));
    if (found == held.end())
        return std::nullopt;
    return found->second.Lock->identity();
}

bool isTempRoot(const QString& path) {
    return lockKey(path) == lockKey(TempRoot);
}

// What the recovery search reads of a folder: when the newest of its recoverable files was last
// written (milliseconds since the epoch; nothing for a folder that holds none of them) and
// whether a failed recovery gave it up. Read from the folder's listing through its descriptor,
// with a look at the few files that count.
struct FolderState {
    std::optional<qint64> Written;
    bool GivenUp = false;
};

std::optional<QSet<QString>> takenTrackNames(const OpenFolder& folder);

FolderState folderState(const OpenFolder& folder, const std::vector<OpenFolder::Entry>& entries) {
    FolderState state;
    const auto noteWritten = [&](const QByteArray& name) {
        if (const std::optional<qint64> written = folder.writtenAt(name))
            state.Written =
                std::max(state.Written.value_or(std::numeric_limits<qint64>::min()), *written);
    };
    const QStringList& recoverable = RecoverableFileNames();
    std::vector<const OpenFolder::Entry*> renamed;
    for (const OpenFolder::Entry& entry : entries) {
        if (entry.folder)
            continue;
        const QString name = QFile::decodeName(entry.name);
        if (IsNotRecoveredNote(name)) {
            state.GivenUp = true;
            return state;
        }
        if (recoverable.contains(name))
            noteWritten(entry.name);
        else if (recoverable.contains(RecorderTrackName(name)))
            renamed.push_back(&entry);
    }
    // A take killed while its load renamed its tracks holds them under either name; media taken
    // into a project has names of the same form, and only the record of taken tracks tells them
    // apart. It is read only for a folder holding such a name; a record that cannot be read
    // tells nothing, and the folder is offered rather than a take lost unseen.
    if (!renamed.empty()) {
        const std::optional<QSet<QString>> taken = takenTrackNames(folder);
        for (const OpenFolder::Entry* entry : renamed)
            if (!taken || taken->contains(QFile::decodeName(entry->name)))
                noteWritten(entry->name);
    }
    return state;
}

// Whether the folder, opened at a name of the root, can be one a run of the program left: a
// folder of the user's own on the root's very mount. Another user's folder, or a folder (of the
// user's too) mounted at the name, never is.
bool CouldBeLeftByARun(const OpenFolder& root, const OpenFolder& folder) {
    return folder.isOpen() && folder.ownedByUser() && folder.onMountOf(root);
}

} // namespace

// The per-user default root: the system's temporary folder is shared by every user.
QString DefaultTempRoot() {
    return DefaultTempFolder() + "/QMBTemp/";
}

QString DefaultTempFolder() {
    return platform::system::knownFolderPath(platform::system::KnownFolder::Cache) + "/Tavrin";
}

namespace {

QString EffectiveTempFolder(const QString& setting) {
    const QString folder = QDir::cleanPath(setting.trimmed());
    if (folder.isEmpty() || folder == QDir::cleanPath(GetWindowsTempPath()))
        return QDir::cleanPath(DefaultTempFolder());
    return folder;
}

} // namespace

bool SameTempFolder(const QString& a, const QString& b) {
    return EffectiveTempFolder(a) == EffectiveTempFolder(b);
}

void SetupTempRoot() {
    const QString stored = SettingsRecord.TempStorageFolder.text();
    const bool named = !stored.trimmed().isEmpty() &&
                       QDir::cleanPath(stored) != QDir::cleanPath(GetWindowsTempPath());
    QString error;
    if (named) {
        TempRoot = stored + "/QMBTemp/";
        if (QFileInfo(stored).isDir() && UsableTempRoot(error))
            return;
    }
    TempRoot = DefaultTempRoot();
    QDir().mkpath(QFileInfo(QDir::cleanPath(TempRoot)).absolutePath());
    UsableTempRoot(error);
}

bool UsableTempRoot(QString& error) {
    if (TempRoot.isEmpty()) {
        error = QStringLiteral("No temporary folder is set up.");
        return false;
    }
    QString reason;
    if (platform::system::makePrivateFolder(TempRoot, reason) ==
            platform::system::FolderCreation::Failed ||
        !platform::system::ensurePrivateFolder(TempRoot, reason)) {
        error = QStringLiteral("Cannot use the temporary folder %1: %2.").arg(TempRoot, reason);
        return false;
    }
    return true;
}

bool IsProjectTempFolder(const QString& path) {
    const QString root = lockKey(TempRoot);
    const QString folder = lockKey(path);
    return !TempRoot.isEmpty() && folder.startsWith(root + '/') &&
           !folder.mid(root.size() + 1).contains('/') && platform::system::isFolderItself(path);
}

void ResetTempFolderCounter() {
    folderCounter = 1;
}

QString NewProjectTempFolder(QString* error) {
    QString reason;
    if (!UsableTempRoot(reason)) {
        if (error)
            *error = reason;
        return {};
    }
    // Creation fails on a name that already exists, which skips the numbers in use (without a
    // listing of the root, which holds thousands of folders after many crashes) and keeps two
    // instances from sharing a number; any other failure (no room, no right to write) ends the
    // search.
    // The folder is made, opened and locked through the root's descriptor, and locked through
    // its own: the project holds the very folder it made, whatever is traded in at its name.
    const OpenFolder root = OpenFolder::at(TempRoot);
    for (int number = folderCounter; number > 0; ++number) {
        const QString name = QString::number(number);
        const OpenFolder made = root.makeFolder(QFile::encodeName(name), S_IRWXU);
        if (!made.isOpen() && errno != EEXIST) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const QString folder = TempRoot + name + "/";
        if (!made.isOpen() || !holdFolder(folder, std::make_unique<FileLock>(made), false))
            continue;
        made.mark(ProjectFolderMark());
        folderCounter = number + 1;
        return folder;
    }
    if (error)
        *error =
            QStringLiteral("Cannot create a temporary folder in %1: %2.").arg(TempRoot, reason);
    return {};
}

void ReleaseTempFolder(const QString& path) {
    const auto found = heldFolders().find(lockKey(path));
    if (found == heldFolders().end())
        return;
    // A folder adopted and let go stays the one its path leads to for this run: what is done
    // with it next (a note that gives it up) goes into that folder alone.
    if (const std::optional<FileIdentity> identity = found->second.Lock->identity();
        identity && found->second.Adopted)
        judgedFolders()[found->first] = *identity;
    heldFolders().erase(found);
}

bool LockTempFolder(const QString& path) {
    return heldFolders().count(lockKey(path)) ||
           holdFolder(path, std::make_unique<FileLock>(path), true);
}

namespace {

bool IsWrittenByTheProgram(const QString& name);

// Removes from an adopted folder only what the program writes into its folders (regular files
// of its names, none another holder has locked), and the folder itself when that left it
// empty: what it holds besides was never the program's to remove.
void RemoveProgramsFiles(const OpenFolder& parent, const QByteArray& name,
                         const OpenFolder& folder) {
    for (const OpenFolder::Entry& entry : folder.entries())
        if (entry.file && IsWrittenByTheProgram(QFile::decodeName(entry.name)) &&
            !FileLock::isLockedAt(folder.descriptor(), entry.name))
            folder.removeEntry(entry.name);
    if (const std::optional<FileIdentity> identity = folder.identity();
        identity && folder.entries().empty())
        parent.removeFolder(name, *identity);
}

} // namespace

void DeleteTempFolder(const QString& path) {
    const std::optional<FileIdentity> held = heldIdentity(path);
    bool adopted = false;
    // Let go here, not given back to the search's judgement: the folder goes.
    if (auto released = heldFolders().extract(lockKey(path)); !released.empty())
        adopted = released.mapped().Adopted;
    QByteArray name;
    const OpenFolder parent = OpenFolder::holding(path, name);
    const OpenFolder folder = parent.folder(name);
    // Only the folder this process made or adopted goes: what was traded in at its name stays.
    if (!folder.isOpen() || (held && folder.identity() != held))
        return;
    if (adopted)
        RemoveProgramsFiles(parent, name, folder);
    else if (!isTempRoot(path))
        deleteOpenFolder(parent, name, folder);
    else if (!FileLock::isLockedAt(folder.descriptor(), "."))
        deleteContents(folder);
}

QString TempFolderTakenAway(const QString& path) {
    const std::optional<FileIdentity> made = heldIdentity(path);
    if (!made || OpenFolder::at(path).identity() == made)
        return {};
    return QStringLiteral("The temporary folder %1 is no longer the project's own: it was moved "
                          "or replaced. Nothing is written into it.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(path)));
}

std::optional<FileIdentity> HeldTempFolderIdentity(const QString& path) {
    return heldIdentity(path);
}

OpenFolder OpenTempFolder(const QString& path) {
    const auto& held = heldFolders();
    const auto found = held.find(lockKey(path));
    if (found != held.end())
        return TempFolderTakenAway(path).isEmpty() ? found->second.Lock->folder() : OpenFolder();
    OpenFolder folder = OpenFolder::at(path);
    // A folder the recovery search judged is opened only while its name still leads to it.
    return JudgedElsewhere(path, folder) ? OpenFolder() : std::move(folder);
}

bool CopyIntoTempFolder(const QString& source, const QString& folder, const QString& name) {
    const std::optional<FileIdentity> identity = OpenTempFolder(folder).identity();
    return identity && platform::system::replaceWithCopy(
                           source, QDir(folder).filePath(name), nullptr,
                           {.links = platform::system::LinkAtName::Replaced, .folder = identity});
}

bool IsFileLocked(const QString& fileName) {
    return QFileInfo::exists(fileName) && FileLock::isLocked(fileName);
}

void ListSubfolders(const QString& path, QStringList& list) {
    list.clear();
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        list << name.toLower();
    list.sort();
}

const QStringList& RecoverableFileNames() {
    static const QStringList names = {"project.xml", "screen.mp4", "screen.tvf", "screen.tcf",
                                      "camera.mp4",  "camera.tvf", "mic.m4a",    "sound.m4a"};
    return names;
}

QString RecorderTrackName(const QString& name) {
    static const QRegularExpression taken(QStringLiteral("^m[0-9]+_[0-9]+_(.+)$"));
    if (!name.startsWith('m'))
        return {};
    const QRegularExpressionMatch match = taken.match(name);
    if (!match.hasMatch())
        return {};
    const QString recorded = match.captured(1);
    const QString track =
        recorded.endsWith(QLatin1String(".part")) ? recorded.chopped(5) : recorded;
    // The description heads the list; it is no track.
    const QStringList& recoverable = RecoverableFileNames();
    return track != recoverable.first() && recoverable.contains(track) ? recorded : QString();
}

namespace {

// Far more than the names of every take a session could load.
constexpr qint64 MaxTakenTracksBytes = qint64(1) << 20;

} // namespace

const QString& TakenTracksFileName() {
    // One name a line, added to before each rename.
    static const QString name = QStringLiteral("taken tracks.txt");
    return name;
}

bool NoteTakenTrackNames(const QString& folder, const QStringList& names) {
    const QByteArray lines = (names.join('\n') + '\n').toUtf8();
    // In the file before the caller renames anything: a kill right after finds the names. Only
    // in the folder the project holds, never through a link at the record's name.
    return OpenTempFolder(folder).appendTo(QFile::encodeName(TakenTracksFileName()), lines);
}

QString TakenTracksRecordRefusal(const QString& folder) {
    if (QString taken = TempFolderTakenAway(folder); !taken.isEmpty())
        return taken;
    const int refusal =
        OpenTempFolder(folder).appendRefusal(QFile::encodeName(TakenTracksFileName()));
    if (refusal == 0)
        return {};
    return QStringLiteral("The folder holds %1, which is %2: the names of the take's tracks "
                          "cannot be noted in it.")
        .arg(TakenTracksFileName(), refusal == EMLINK
                                        ? QStringLiteral("also a file elsewhere (a hard link)")
                                        : QStringLiteral("not a file of its own"));
}

namespace {

std::optional<QSet<QString>> takenTrackNames(const OpenFolder& folder) {
    const QByteArray record = QFile::encodeName(TakenTracksFileName());
    const std::optional<QByteArray> bytes =
        platform::system::readRegularFileIn(folder, record, MaxTakenTracksBytes);
    if (!bytes) {
        if (folder.contains(record))
            return std::nullopt;
        return QSet<QString>();
    }
    const QStringList names = QString::fromUtf8(*bytes).split('\n', Qt::SkipEmptyParts);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

std::optional<QSet<QString>> TakenTrackNames(const QString& folder) {
    return takenTrackNames(OpenTempFolder(folder));
}

const QString& NotRecoveredFileName() {
    static const QString name = QStringLiteral("not recovered.txt");
    return name;
}

QStringList FindRecoveryFolders() {
    QString error;
    if (!FirstInstance || !QFileInfo(TempRoot).isDir() || !UsableTempRoot(error))
        return {};
    struct Found {
        qint64 Written;
        QString Name;
    };
    std::vector<Found> found;
    const OpenFolder root = OpenFolder::at(TempRoot);
    for (const OpenFolder::Entry& entry : root.entries()) {
        if (!entry.folder)
            continue;
        // Judged, and closed to others, through one descriptor: whatever is traded in at the
        // name meanwhile, only the folder that holds the work is closed.
        const OpenFolder folder = root.folder(entry.name);
        if (!CouldBeLeftByARun(root, folder))
            continue;
        const FolderState state = folderState(folder, folder.entries());
        if (state.Written && !state.GivenUp &&
            !FileLock::isLockedAt(folder.descriptor(), QByteArrayLiteral(".")) &&
            platform::system::ensurePrivateFolder(folder, error)) {
            found.push_back({*state.Written, QFile::decodeName(entry.name)});
            judgedFolders()[lockKey(TempRoot + found.back().Name)] = *folder.identity();
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.Written != b.Written)
            return a.Written > b.Written;
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    QStringList result;
    result.reserve(qsizetype(found.size()));
    for (const Found& each : found)
        result << TempRoot + each.Name + "/";
    return result;
}

QString FindRecoveryFolder() {
    QString why;
    for (const QString& path : FindRecoveryFolders())
        if (AdoptRecoveryFolder(path, why))
            return path;
    return {};
}

namespace {

// Writes the note under `name`, in place of an earlier note, into the folder `folder` alone;
// false when the write fails or the name now leads into another folder.
bool WriteNote(const QString& name, const QByteArray& note, const FileIdentity& folder) {
    platform::system::FileReplacement replacement(
        name, {.links = platform::system::LinkAtName::Replaced, .folder = folder});
    if (!replacement.prepare())
        return false;
    QFile file;
    return file.open(replacement.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
           file.write(note) == note.size() && file.flush() && replacement.commit();
}

// "not recovered.txt", then "not recovered (2).txt", "not recovered (3).txt" ...
QString NoteName(int number) {
    if (number == 1)
        return NotRecoveredFileName();
    return QStringLiteral("not recovered (%1).txt").arg(number);
}

} // namespace

bool IsNotRecoveredNote(const QString& name) {
    static const QRegularExpression numbered(QStringLiteral("^not recovered \\([0-9]+\\)\\.txt$"));
    // The search asks this of every file of every folder: most names end at the first test.
    return name == NotRecoveredFileName() ||
           (name.startsWith(QLatin1String("not recovered (")) && numbered.match(name).hasMatch());
}

namespace {

// Why the open folder is none a run left (empty when it may be one): it holds, at any depth
// below `at`, what the program never writes there.
QString RecoveryFolderRefusal(const OpenFolder& folder, const QString& at) {
    for (const OpenFolder::Entry& entry : folder.entries()) {
        const QString name = at + QFile::decodeName(entry.name);
        if (entry.file)
            continue;
        const OpenFolder inner = entry.folder ? folder.folder(entry.name) : OpenFolder();
        if (!inner.isOpen())
            return QStringLiteral("The folder holds %1, which is neither a file nor a folder.")
                .arg(name);
        if (QString refusal = RecoveryFolderRefusal(inner, name + '/'); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

} // namespace

QString RecoveryFolderRefusal(const OpenFolder& folder) {
    if (!folder.isOpen())
        return QStringLiteral("The folder is a link or no folder.");
    return RecoveryFolderRefusal(folder, QString());
}

bool AdoptRecoveryFolder(const QString& path, QString& why) {
    const bool held = heldFolders().count(lockKey(path));
    // Judged, locked and held as the very folder the search judged (when it did), opened once.
    const OpenFolder folder = held ? OpenTempFolder(path) : OpenFolder::at(path);
    why = TempFolderTakenAway(path);
    if (why.isEmpty() && JudgedElsewhere(path, folder))
        why = QStringLiteral("The folder %1 is no longer the one found at the start: another "
                             "folder was put at its name. Nothing in it is opened.")
                  .arg(QDir::toNativeSeparators(QDir::cleanPath(path)));
    if (why.isEmpty())
        why = RecoveryFolderRefusal(folder);
    if (!why.isEmpty())
        return false;
    if (held)
        return true;
    if (!holdFolder(path, std::make_unique<FileLock>(folder), true))
        return false;
    // Locked where it stands, it is the project's only while its name still leads to it.
    why = TempFolderTakenAway(path);
    if (why.isEmpty())
        return true;
    ReleaseTempFolder(path);
    return false;
}

bool GiveUpRecoveryFolder(const QString& path, const QString& reason) {
    if (!IsProjectTempFolder(path))
        return false;
    const QByteArray note =
        QStringLiteral("Tavrin could not recover the work kept in this folder after it closed "
                       "unexpectedly (%1), on %2.\nThe files stay here for you to keep or delete; "
                       "Tavrin does not offer them again.\n")
            .arg(reason.simplified(), QDateTime::currentDateTime().toString(Qt::ISODate))
            .toUtf8();
    // The note goes into the folder this process holds there, or else the one at the path now,
    // whatever is traded in at its name meanwhile.
    const std::optional<FileIdentity> identity = OpenTempFolder(path).identity();
    if (!identity)
        return false;
    // Whatever stands at a note's name (a folder, a FIFO, a link) stays as it is and only moves
    // the note to the next name: the folder leaves the offer all the same.
    const QDir folder(path);
    for (int number = 1;; ++number) {
        const QFileInfo entry(folder.filePath(NoteName(number)));
        const bool taken = entry.exists() || entry.isSymLink();
        if (!taken || (entry.isFile() && !entry.isSymLink()))
            return WriteNote(entry.filePath(), note, *identity);
    }
}

namespace {

// Whether the program itself writes a file of this name into a project's folder: the
// description, the recorder's tracks, its cursor journal and the sound caches computed beside
// them, the record of taken tracks and the note of a failed recovery, the package's thumbnail
// and the package itself, the speech and export sound work files, and the copies of media
// taken into the project ("m", the object, "_", a tick, "_", a name) with their caches.
bool IsNameOfTheProgram(const QString& name) {
    static const QSet<QString> names = [] {
        QSet<QString> fixed(RecoverableFileNames().begin(), RecoverableFileNames().end());
        fixed << QStringLiteral("screen.tcf.part") << TakenTracksFileName()
              << QStringLiteral("project_thumbnail.jpg") << QStringLiteral("project.qmb")
              << QStringLiteral("tts.wav");
        for (const char* work : {"ntmp.wav", "nrtmp.wav", "nstmp.wav", "nrstmp.wav"})
            fixed << QLatin1String(work);
        for (const char* track : {"screen", "camera", "mic", "sound"})
            for (const char* cache : {".waveform", ".loudness"})
                fixed << QLatin1String(track) + QLatin1String(cache);
        return fixed;
    }();
    static const QRegularExpression media(QStringLiteral("^m[0-9]+_[0-9]+_."));
    return names.contains(name) || IsNotRecoveredNote(name) || media.match(name).hasMatch();
}

// The same for a name that may be the work file of one of those a write left behind: a dot,
// the name, a dot, a random part and ".part" (the picture writer adds the picture's extension).
bool IsWrittenByTheProgram(const QString& name) {
    static const QRegularExpression work(
        QStringLiteral("^\\.(.+)\\.[0-9a-z]+\\.part(\\.[0-9a-z]+)?$"));
    const QRegularExpressionMatch match = work.match(name);
    return IsNameOfTheProgram(name) || (match.hasMatch() && IsNameOfTheProgram(match.captured(1)));
}

// The names a run numbers its folders with: a decimal number as the program writes it.
bool IsNumberedName(const QByteArray& name) {
    bool numbered = false;
    const uint number = name.toUInt(&numbered);
    return numbered && QByteArray::number(number) == name;
}

// Removes the numbered folder `name` of the root when it is one a run left holding files but
// nothing to recover. It is opened once and judged, emptied and locked through that descriptor
// (another instance never adopts it meanwhile): what was traded in at its name afterwards is
// never touched, and the folder itself goes only while its name still holds it. A folder that
// holds anything the program never writes there (a note of the user's, a folder, a link) is
// left whole.
void RemoveIfUnrecoverable(const OpenFolder& root, const QByteArray& name) {
    const OpenFolder folder = root.folder(name);
    // Held by a running Tavrin (this one included) when the lock cannot be had.
    if (!CouldBeLeftByARun(root, folder) || !folder.marked(ProjectFolderMark()) ||
        !FileLock::lockWhileOpen(folder))
        return;
    const std::vector<OpenFolder::Entry> entries = folder.entries();
    const bool onlyTheProgramsFiles =
        std::all_of(entries.begin(), entries.end(), [](const OpenFolder::Entry& entry) {
            return entry.file && IsWrittenByTheProgram(QFile::decodeName(entry.name));
        });
    // An empty folder is RemoveEmptyTempFolders'.
    if (entries.empty() || !onlyTheProgramsFiles)
        return;
    const FolderState state = folderState(folder, entries);
    if (state.Written || state.GivenUp)
        return;
    for (const OpenFolder::Entry& entry : entries)
        folder.removeEntry(entry.name);
    if (const std::optional<FileIdentity> identity = folder.identity())
        root.removeFolder(name, *identity);
}

// Removes the numbered folder `name` of the root when it is one a run made and it is empty. It
// is opened once and judged and locked through that descriptor, and goes only while its name
// still holds it: a folder of the user's traded in at the name is never removed.
void RemoveIfEmpty(const OpenFolder& root, const QByteArray& name) {
    const OpenFolder folder = root.folder(name);
    if (!CouldBeLeftByARun(root, folder) || !folder.marked(ProjectFolderMark()) ||
        !folder.entries().empty())
        return;
    ReleaseTempFolder(TempRoot + QFile::decodeName(name)); // the program is closing
    // Held by another running Tavrin when the lock cannot be had; filled meanwhile, it stays.
    if (!FileLock::lockWhileOpen(folder) || !folder.entries().empty())
        return;
    if (const std::optional<FileIdentity> identity = folder.identity())
        root.removeFolder(name, *identity);
}

// Calls `work` with the root and the name of each numbered folder in it, when this is the first
// instance and the root is usable.
template <typename Work> void ForEachNumberedFolder(Work work) {
    QString error;
    if (!FirstInstance || !QFileInfo(TempRoot).isDir() || !UsableTempRoot(error))
        return;
    const OpenFolder root = OpenFolder::at(TempRoot);
    for (const OpenFolder::Entry& entry : root.entries())
        if (entry.folder && IsNumberedName(entry.name))
            work(root, entry.name);
}

} // namespace

void RemoveUnrecoverableTempFolders() {
    ForEachNumberedFolder(RemoveIfUnrecoverable);
}

void RemoveEmptyTempFolders() {
    ForEachNumberedFolder(RemoveIfEmpty);
}

QString FilterFileNameChars(const QString& text) {
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '.' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            result += c;
    }
    return result;
}

QString LeftoverTempFoldersTag() {
    QStringList folders;
    ListSubfolders(TempRoot, folders);
    return folders.isEmpty() ? QString() : "_F" + QString::number(folders.size());
}
