#pragma once
// The output files of an abandoned recording run are deleted, but only what the run wrote: a
// file that was there before the run began (a name the user typed that matches an older
// recording, the tracks of an earlier recording in the project's folder) and that is still as
// it was is left alone. A take's tracks are looked at and removed in the take's folder held
// open, never in whatever folder their paths lead to at that moment.

#include "platform/system/OpenFolder.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <utility>

class TRRunFileStamps {
public:
    // The files noted from now on are entries of `folder`, held open (a take's own): they are
    // looked at and removed there by their names, whatever their paths lead to. Null: by path.
    void SetFolder(platform::system::SharedFolder folder) { FFolder = std::move(folder); }
    // Notes the size and time of change of those of `files` that exist now; a path noted before
    // keeps its first note.
    void Note(const QStringList& files);
    // Of the noted paths, those that exist and were made or changed since they were noted.
    QStringList Written() const;
    // Removes the Written files that no other holder has locked (a writer still at work).
    void RemoveWritten() const;
    // Forgets the notes and the folder.
    void Clear();

private:
    struct Stamp {
        bool Existed = false;
        qint64 Size = 0;
        QDateTime Modified;
    };
    Stamp StampOf(const QString& file) const;
    QHash<QString, Stamp> FStamps;
    platform::system::SharedFolder FFolder;
};
