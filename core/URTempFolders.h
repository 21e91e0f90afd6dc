#pragma once
// The project temporary folders: one numbered folder per open project below TempRoot, the search
// for a folder that a crashed run left behind, and their clean-up.
//
// Linux has no mandatory file locks, so "in use" is told by advisory locks: a running Tavrin
// holds a lock on every project folder it works in (and a recorder on every file it writes), and
// no other instance adopts, deletes or removes what is locked.

#include "platform/system/OpenFolder.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Sets TempRoot below the temporary storage folder that the user's settings name, or else (or
// when that one cannot be used) to the per-user root "Tavrin/QMBTemp" in the user's cache
// folder. The root is private: mode 0700 and owned by the user.
void SetupTempRoot();
// The per-user root "<cache>/Tavrin/QMBTemp/".
QString DefaultTempRoot();
// The folder a default root lives in: what the preferences show for an empty setting.
QString DefaultTempFolder();
// Whether two settings of the temporary folder give the same root (empty, the system's
// temporary folder and the default folder all give the default one).
bool SameTempFolder(const QString& a, const QString& b);
// Creates TempRoot (one level) when it is missing and checks that it is a folder of the user's
// own that no one else can enter; false with the reason otherwise.
bool UsableTempRoot(QString& error);
// True for a folder directly below TempRoot (never TempRoot itself, a folder elsewhere or a link
// to one).
bool IsProjectTempFolder(const QString& path);

// Creates the next free numbered folder below TempRoot (mode 0700), locks it for this process
// and returns it (ending with '/'). Numbers are never reused within one run. Empty, with the
// reason in `error`, when the root cannot be used or no folder can be made in it.
QString NewProjectTempFolder(QString* error = nullptr);
// Deletes the folder's contents and the folder itself, sparing files in use (and the folders
// above them). A folder locked by another holder is left whole; TempRoot itself is never removed.
// The tree is walked through open descriptors and no link is ever followed; a folder this process
// locked goes only while its name still holds it (what was put there instead stays).
void DeleteTempFolder(const QString& path);
// Empty while `path` names the very folder this process locked there (or a folder it holds no
// lock on); otherwise the message that tells why nothing may be written into it: it was moved
// away or something else, a link to a folder elsewhere say, was put at its name.
QString TempFolderTakenAway(const QString& path);
// The folder this process locked at `path`, whatever stands at the path now; nothing when it
// holds no lock there.
std::optional<platform::system::FileIdentity> HeldTempFolderIdentity(const QString& path);
// The folder this process locked at `path`, opened anew through its lock, while the path still
// leads to it; closed when something else stands there now (it was moved away, or a link put at
// its name). A folder this process holds no lock on is opened at the path, never through a link
// at its end. What is renamed or removed in a project's folder goes through it.
platform::system::OpenFolder OpenTempFolder(const QString& path);
// Copies the regular file `source` into the project folder at `folder` as `name` (in place of a
// file of that name), written only into the folder OpenTempFolder gives; false when it cannot.
bool CopyIntoTempFolder(const QString& source, const QString& folder, const QString& name);
// True when the file exists and another holder has it locked.
bool IsFileLocked(const QString& fileName);

// Every project folder below TempRoot that holds a project description or a recorded track, is
// not in use by a running Tavrin and was never given up by a failed recovery: the one written
// last first (folders written at the same moment in text order). Empty in a second instance.
// Only a folder of the user's own on the root's mount counts (never one mounted at its name);
// each is opened once, judged and closed to others (mode 0700) through that descriptor, and
// never locked: the search reads only a few entries of each folder. Each folder it finds is
// remembered as the one it judged: opened later for the recovery (AdoptRecoveryFolder,
// OpenTempFolder), its path leads to nothing else.
QStringList FindRecoveryFolders();
// The first of FindRecoveryFolders that this process can adopt, adopted; empty when there is
// none.
QString FindRecoveryFolder();
// The file that marks a folder whose recovery failed: it explains, to whoever looks into the
// folder, why its files are there; the search passes such folders over.
const QString& NotRecoveredFileName();
// True for the name of such a note: NotRecoveredFileName, or "not recovered (N).txt" where
// something else stood at that name.
bool IsNotRecoveredNote(const QString& name);
// Takes a project folder below TempRoot out of the recovery for good, keeping its files, with
// `reason` in its note (under the first name of a note where one can be written, whatever stands
// at the others); false when no note can be written (or the folder is not one).
bool GiveUpRecoveryFolder(const QString& path, const QString& reason);
// Why the open folder is no folder a run of the program left (empty when it may be one): no
// folder, or a folder holding, at any depth, what the program never writes there (a link, a
// FIFO, a socket, a device). Opening such an entry could wait for ever or lead out of the
// folder. Judged through the folder's descriptor, whatever is traded in at its names.
QString RecoveryFolderRefusal(const platform::system::OpenFolder& folder);
// Locks, for the recovery's load, the very folder the recovery search judged at `path` (or,
// where it judged none, the folder at the path now), judged again through one descriptor and
// held only while its name still leads to it; false, with the reason in `why` (empty when
// another holder has it), when it is another folder now, what a run leaves never holds, or
// locked. A folder held already is taken while its name still leads to it. The project's close
// removes from an adopted folder only the files of names the program writes there, and the
// folder only when that empties it.
bool AdoptRecoveryFolder(const QString& path, QString& why);
// Locks a project folder for this process (a project adopting an existing folder); false when
// another holder already has it.
bool LockTempFolder(const QString& path);
// Gives up this process's lock on the folder; the folder and its files stay.
void ReleaseTempFolder(const QString& path);
// Removes the project folders that are empty and not in use (first instance only).
void RemoveEmptyTempFolders();
// Removes the project folders a run left holding files but nothing the recovery offers (no
// description, no recorded track) and no note of a failed recovery: the copies of media taken
// into a new project whose run ended before its first recovery copy. Only numbered folders of the
// user's own on the root's mount (never a folder mounted at a numbered name) that hold nothing
// but regular files of names the program writes there, and that no running Tavrin holds, go;
// each is opened once and judged, locked and emptied through that descriptor, and removed only
// while its name still holds it. Empty folders are RemoveEmptyTempFolders' (first instance
// only).
void RemoveUnrecoverableTempFolders();

// The names of the subfolders of a folder, lower-cased and sorted as text.
void ListSubfolders(const QString& path, QStringList& list);
// The names whose presence makes a folder recoverable, in the order they are tested. A recorded
// track also counts under the name a project's load gives it (see RecorderTrackName) when the
// folder's record of taken tracks lists that name.
const QStringList& RecoverableFileNames();
// The recorder's own name of a recorded track (one of RecoverableFileNames but the description,
// or its unfinished journal: that name and ".part") that a project's load took in under a name of
// its own, "m<object>_<tick>_" before the recorder's name; empty for every other name.
QString RecorderTrackName(const QString& name);
// Adds `names`, the names a take's load is about to give the recorded tracks in `folder`, to the
// folder's record of them; false when the record could not be written, and then the tracks are
// not to be renamed. Media taken into a project gets names of the same form: only the record
// tells a take's tracks from media named after one ("screen.mp4").
bool NoteTakenTrackNames(const QString& folder, const QStringList& names);
// The names the folder's record of taken tracks holds; none without a record, and nothing at
// all when something stands at the record's name that cannot be read as one (a folder, a file
// too large or unreadable): then which tracks were taken is not known.
std::optional<QSet<QString>> TakenTrackNames(const QString& folder);
// The record's name in a project folder.
const QString& TakenTracksFileName();
// Why the names of a take's tracks cannot be added to the folder's record of them, told to the
// user: what stands at the record's name is no file of the folder's own (a second name of a
// file elsewhere, a folder); empty when they can, or no record stands there yet.
QString TakenTracksRecordRefusal(const QString& folder);
// The text with only '.', digits and ASCII letters kept, in their order.
QString FilterFileNameChars(const QString& text);
// "_F" and the number of folders below TempRoot when there are any, else empty.
QString LeftoverTempFoldersTag();

// Starts the folder numbering again at 1, as a new run does.
void ResetTempFolderCounter();
