#pragma once
// The output files of an abandoned recording run are deleted, but only those the run made: a
// file that was there before the run began (a name the user typed that matches an older
// recording, the tracks of an earlier recording in the project's folder) is left alone, whatever
// the run did to it.

#include <QHash>
#include <QStringList>

class TRRunFiles {
public:
    // Notes which of `files` exist now; a path noted before keeps its first note.
    void Note(const QStringList& files);
    // Of the noted paths, those that exist now and did not when they were noted.
    QStringList Created() const;
    void Clear() { FExisted.clear(); }

private:
    QHash<QString, bool> FExisted;
};
