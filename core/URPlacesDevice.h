#pragma once
// A device that hands a file's bytes on to an XML reader and tells where in the file an element
// the reader stepped to begins, as a byte offset: the reader counts characters, and a character
// of UTF-8 text takes one to four bytes. The bytes behind the latest place asked for are let go,
// so memory follows the reader's reach, never the file.

#include <QByteArray>
#include <QIODevice>

class TRPlacesDevice : public QIODevice {
public:
    // Opens for reading `source`, which must be open and read from nowhere else meanwhile.
    explicit TRPlacesDevice(QIODevice& source);

    // The byte offset of the "<" of an element whose start tag the reader, decoding UTF-8, met
    // with `characters` read before it or with the "<" read as well; -1 when the byte there is
    // no "<" (the text is not UTF-8) or lies further back than the device keeps. Asked in rising
    // order.
    qint64 TagOffset(qint64 characters);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Walks the kept bytes until `characters` have gone before the first of them, dropping
    // those walked; false when they run out first.
    bool WalkTo(qint64 characters);
    // Drops the first `bytes` kept bytes, counting their characters.
    void Drop(qsizetype bytes);
    bool AtTag() const { return !FKept.isEmpty() && FKept.front() == '<'; }

    QIODevice& FSource;
    QByteArray FKept;       // the bytes read and not yet walked
    qint64 FKeptAt = 0;     // the offset of the first of them
    qint64 FCharacters = 0; // the characters before it
    bool FBegun = false;    // the file's first bytes were read (and a byte order mark dropped)
};
