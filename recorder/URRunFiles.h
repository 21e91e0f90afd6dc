#pragma once
// The output files of an abandoned recording run are deleted, but only what the run wrote: a
// file that was there before the run began (a name the user typed that matches an older
// recording, the tracks of an earlier recording in the project's folder) and that is still as
// it was is left alone.

#include <QDateTime>
#include <QHash>
#include <QStringList>

class TRRunFileStamps {
public:
    // Notes the size and time of change of those of `files` that exist now; a path noted before
    // keeps its first note.
    void Note(const QStringList& files);
    // Of the noted paths, those that exist and were made or changed since they were noted.
    QStringList Written() const;
    void Clear() { FStamps.clear(); }

private:
    struct Stamp {
        bool Existed = false;
        qint64 Size = 0;
        QDateTime Modified;
    };
    static Stamp StampOf(const QString& file);
    QHash<QString, Stamp> FStamps;
};
