#pragma once
// A take killed in its first moments: its tracks were opened and their headers written, but not
// one of them holds a sample yet (the first fragment of a recording's MP4 and M4A tracks is
// written about a second in). Such a folder holds nothing of the user's; the recovery tells the
// user the recording was too short to keep and removes it, rather than failing on it.

#include "platform/system/OpenFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// True when the recorded track (a name of RecordableTrackNames) holds not one sample: an empty
// file; an MP4 or M4A holding only its header boxes ("ftyp", "moov", padding), the last of them
// possibly cut short, and no fragment or media data; a screen-video file holding only its zero
// head. False for anything else, a file that cannot be read or one of another name included:
// what is not known to be empty is kept.
bool TrackHoldsNothing(const QString& fileName);
// The same for the entry `name` of the open folder, read through it (never through a link).
bool TrackHoldsNothing(const platform::system::OpenFolder& folder, const QString& name);

// The names of a recording's tracks in a project folder, as the recorder writes them.
const QStringList& RecordableTrackNames();

// True when `take`, the project folder opened once at `folder` below TempRoot, still stands
// there and is a take that holds nothing, judged through that descriptor: no other holder uses
// it, it holds no project description, at least one recorded track, every track holding
// nothing, and no file beside them but the cursor journal that went with the (empty) screen
// track. Such a folder is safe to remove. False when `folder` names another folder now (one
// traded in, a mount) or none.
bool TakeTooShortToKeep(const platform::system::OpenFolder& take, const QString& folder);

// When the take in `folder` began: the earliest moment one of its tracks was made or last
// written (its tracks are made as the recording starts); invalid when the folder holds none.
QDateTime TakeStartTime(const QString& folder);

// Removes the take in `take`, the folder a recovery opened at `folder`, when TakeTooShortToKeep
// accepts it: judged and emptied (file by known name) through that very folder, locked
// meanwhile, and then removed from the root while `folder` still names it. False, removing
// nothing, when it is no such take; false too when it could not be removed whole.
bool ClearTooShortTake(const platform::system::OpenFolder& take, const QString& folder);

// Removes from a project folder the recorded tracks that hold nothing, and the cursor journal
// with a screen track that holds nothing: what a recovery could not load of them never will.
// Returns the names removed.
QStringList RemoveTracksHoldingNothing(const QString& folder);

// The message that offers a recovered project. It tells the user when the take's picture was
// lost: a screen track held nothing and was removed (`removed`, as RemoveTracksHoldingNothing
// returned it) and no other screen track is left in `folder`.
QString RecoveredProjectMessage(const QString& folder, const QStringList& removed);
