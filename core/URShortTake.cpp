#include "core/URShortTake.h"

#include "core/URTempFolders.h"
#include "platform/system/BoundedRead.h"
#include "platform/system/FileLock.h"
#include "platform/system/OpenFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <optional>

using platform::system::FileIdentity;
using platform::system::OpenFolder;

namespace {

const QString& CursorJournalName() {
    // The unfinished cursor track the screen recorder journals beside "screen.tcf".
    static const QString name = QStringLiteral("screen.tcf.part");
    return name;
}

bool IsScreenTrack(const QString& name) {
    return name == QLatin1String("screen.mp4") || name == QLatin1String("screen.tvf");
}

bool ScreenTrackLeft(const QDir& dir) {
    return QFileInfo::exists(dir.filePath("screen.mp4")) ||
           QFileInfo::exists(dir.filePath("screen.tvf"));
}

// The boxes a fragmented MP4 writes before its first fragment: its type, the sample-less index
// and padding. Anything else (a fragment, media data, an index of fragments) may hold samples.
bool IsHeaderBox(const char* type) {
    static constexpr std::array<const char*, 5> header = {"ftyp", "moov", "free", "skip", "wide"};
    for (const char* name : header)
        if (std::equal(type, type + 4, name))
            return true;
    return false;
}

// An MP4 of header boxes only. A box cut short by the end of the file is the header still being
// written when the recorder died; the first box must be the file type, so that bytes of another
// kind are never taken for an empty track.
bool Mp4HoldsNothing(QFile& file) {
    const qint64 size = file.size();
    qint64 at = 0;
    // The header is a handful of boxes; a file of many is no header.
    for (int box = 0; box < 64; ++box) {
        if (size - at < 8)
            return true; // a box's head cut short holds no sample
        if (!file.seek(at))
            return false;
        char head[16];
        const qint64 wanted = size - at >= 16 ? 16 : 8;
        if (file.read(head, wanted) != wanted)
            return false;
        const char* type = head + 4;
        if ((box == 0 && !std::equal(type, type + 4, "ftyp")) || !IsHeaderBox(type))
            return false;
        quint64 length = qFromBigEndian<quint32>(head);
        if (length == 1) {
            if (wanted < 16)
                return true; // the large size itself is cut short
            length = qFromBigEndian<quint64>(head + 8);
            if (length < 16)
                return false;
        } else if (length == 0) {
            return true; // a header box that runs to the end of the file
        } else if (length < 8) {
            return false;
        }
        if (length >= quint64(size - at))
            return true; // the last box, whole or cut short
        at += qint64(length);
    }
    return false;
}

// A screen-video file whose head (index position and size, both 0 until the finish) is all
// that was written, or part of it.
bool ScreenVideoHoldsNothing(QFile& file) {
    constexpr qint64 headBytes = 16;
    if (file.size() > headBytes)
        return false;
    const QByteArray head = file.readAll();
    return head.size() == file.size() && head.count('\0') == head.size();
}

// The judgement of an open track file; `name` is its name in the take.
bool OpenTrackHoldsNothing(QFile& file, const QString& name) {
    if (file.size() == 0)
        return true;
    return name.endsWith(QLatin1String(".tvf")) ? ScreenVideoHoldsNothing(file)
                                                : Mp4HoldsNothing(file);
}

// Whether the open folder holds a regular file (not a link) at `name`.
bool HoldsRegularFile(const OpenFolder& folder, const QString& name) {
    QFile file;
    return platform::system::openRegularFile(file, folder, QFile::encodeName(name));
}

bool ScreenTrackLeft(const OpenFolder& folder) {
    return folder.contains("screen.mp4") || folder.contains("screen.tvf");
}

// The root, opened, when the open folder `take` stands at `folder`, a name of the root, on the
// root's own mount (nothing is mounted there) and the user's; closed otherwise. The take's name
// in the root goes to `name`.
OpenFolder StandsInTheRoot(const OpenFolder& take, const QString& folder, QByteArray& name) {
    OpenFolder root = OpenFolder::holding(folder, name);
    const std::optional<FileIdentity> identity = take.identity();
    if (!identity || !IsProjectTempFolder(folder) || root.folder(name).identity() != identity ||
        !take.onMountOf(root) || !take.ownedByUser())
        return {};
    return root;
}

// What TakeTooShortToKeep judges of the take's entries.
bool HoldsOnlyEmptyTracks(const OpenFolder& take) {
    bool tracks = false;
    for (const OpenFolder::Entry& entry : take.entries()) {
        const QString name = QFile::decodeName(entry.name);
        if (name == CursorJournalName() && HoldsRegularFile(take, name))
            continue;
        if (!TrackHoldsNothing(take, name))
            return false;
        tracks = true;
    }
    return tracks;
}

} // namespace

const QStringList& RecordableTrackNames() {
    static const QStringList names = {"screen.mp4", "screen.tvf", "camera.mp4",
                                      "camera.tvf", "mic.m4a",    "sound.m4a"};
    return names;
}

bool TrackHoldsNothing(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    QFile file;
    return RecordableTrackNames().contains(name) &&
           platform::system::openRegularFile(file, fileName,
                                             platform::system::LinkAtRead::Refused) &&
           OpenTrackHoldsNothing(file, name);
}

bool TrackHoldsNothing(const OpenFolder& folder, const QString& name) {
    QFile file;
    return RecordableTrackNames().contains(name) &&
           platform::system::openRegularFile(file, folder, QFile::encodeName(name)) &&
           OpenTrackHoldsNothing(file, name);
}

bool TakeTooShortToKeep(const OpenFolder& take, const QString& folder) {
    QByteArray name;
    return StandsInTheRoot(take, folder, name).isOpen() &&
           !platform::system::FileLock::isLockedAt(take.descriptor(), ".") &&
           HoldsOnlyEmptyTracks(take);
}

QDateTime TakeStartTime(const QString& folder) {
    QDateTime start;
    const auto earlier = [&start](const QDateTime& time) {
        if (time.isValid() && (!start.isValid() || time < start))
            start = time;
    };
    const QDir dir(folder);
    for (const QString& name : RecordableTrackNames()) {
        const QFileInfo track(dir.filePath(name));
        if (!track.isFile())
            continue;
        // Not every file system keeps the moment a file was made.
        earlier(track.birthTime());
        earlier(track.lastModified());
    }
    return start;
}

bool ClearTooShortTake(const OpenFolder& take, const QString& folder) {
    QByteArray name;
    const OpenFolder root = StandsInTheRoot(take, folder, name);
    // Judged and emptied through the folder the recovery opened, whatever stands at its name
    // meanwhile; no other holder takes it up in between.
    const platform::system::FileLock lock(take);
    if (!root.isOpen() || !lock.owned() || !HoldsOnlyEmptyTracks(take))
        return false;
    QStringList names = RecordableTrackNames();
    names << CursorJournalName();
    for (const QString& track : names)
        take.removeEntry(QFile::encodeName(track));
    // Fails, keeping it, when anything else came into the folder meanwhile or its name now
    // holds another folder.
    return root.removeFolder(name, *take.identity());
}

QStringList RemoveTracksHoldingNothing(const QString& folder) {
    // Judged and removed only in the folder the project holds, whatever stands at its name
    // meanwhile.
    const OpenFolder held = OpenTempFolder(folder);
    const auto remove = [&held](const QString& name) {
        return held.removeEntry(QFile::encodeName(name));
    };
    QStringList removed;
    bool screen = false;
    for (const QString& name : RecordableTrackNames())
        if (TrackHoldsNothing(held, name) && remove(name)) {
            removed << name;
            screen = screen || IsScreenTrack(name);
        }
    if (screen && !ScreenTrackLeft(held) && remove(CursorJournalName()))
        removed << CursorJournalName();
    return removed;
}

QString RecoveredProjectMessage(const QString& folder, const QStringList& removed) {
    QString message = QStringLiteral(
        "It seems that one project has closed unexpectedly. Please save it in another folder.");
    const bool screenRemoved = std::any_of(removed.begin(), removed.end(), IsScreenTrack);
    if (screenRemoved && !ScreenTrackLeft(QDir(folder)))
        message += QStringLiteral("\rThe recording's picture was lost: the program stopped "
                                  "before the first picture of the screen was saved.");
    return message;
}
