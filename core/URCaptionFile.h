#pragma once
// SubRip caption files (".srt"): the text of a list of caption records and back.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One caption while a file is written or read: times in milliseconds from the project's start.
struct TRCaptionRecord {
    std::int32_t TimeStart = 0;
    std::int32_t TimeEnd = 0;
    QString Caption;

    bool operator==(const TRCaptionRecord&) const = default;
};
using TRCaptionRecords = std::vector<TRCaptionRecord>;

// Sentences on what a read or an import mended: the first MaxShown kept whole, the others only
// counted, so that a file with a fault in every entry gives a message of bounded length.
struct TRImportNotes {
    static constexpr qsizetype MaxShown = 5;
    QStringList Shown;
    qint64 Unshown = 0;

    void Add(const QString& note);
    TRImportNotes& operator+=(const TRImportNotes& notes);
    bool IsEmpty() const { return Shown.isEmpty(); }
    // The shown notes, then "And N more." when there are others.
    QStringList Lines() const;
};

// What a read found: the complete captions before the first failing line, and that line
// (1-based; 0 when the whole text was read), and what was mended on the way.
struct TRSubRipRead {
    TRCaptionRecords Captions;
    int ErrorLine = 0;
    TRImportNotes Notes;
};

// The largest caption file read: far beyond any real one, small enough to hold in memory.
inline constexpr qint64 MaxSubRipFileBytes = qint64(64) << 20;

// Orders captions by start time; captions that start together keep their order.
void SortCaptionsByStart(TRCaptionRecords& captions);
// "hh:mm:ss,zzz"; hours keep counting past 24 (and past 99 with more digits).
QString FormatSubRipTime(std::int32_t milliseconds);
// The file as written: UTF-8 with a byte-order mark, CR LF after every line, the captions
// numbered from 1 in order of start time (captions that start together keep their order).
QByteArray WriteSubRip(TRCaptionRecords captions);
// Reads the bytes of a file: a byte-order mark selects UTF-8 or UTF-16; without one the bytes
// are UTF-8, or Windows-1252 where they are no valid UTF-8. Blank lines between entries are
// skipped. An entry is an index line of any number (or none), the time line and its text lines
// up to a blank line or the end of the file; one that ends before its first text line is
// ignored. A cue that ends before it starts is swapped, with a note. Pure: bytes in, captions
// out, in time linear in the size.
TRSubRipRead ReadSubRip(const QByteArray& bytes);

// Writes the file; throws std::runtime_error when it cannot be written.
void SaveSubRipFile(const QString& fileName, const TRCaptionRecords& captions);
// Reads the file; throws std::runtime_error when it cannot be read, is no regular file (a pipe,
// a device) or is larger than MaxSubRipFileBytes.
TRSubRipRead LoadSubRipFile(const QString& fileName);
// The message of a failed import: "Cannot import <file> file." CR "Parse error at line N."
QString SubRipImportError(const QString& fileName, int line);
