#pragma once
// The bytes of a description on their way to the XML reader. The gate alone decides the text's
// encoding (from its first bytes and the encoding its XML declaration names, which must agree)
// and hands the reader UTF-8 it decoded itself, under a declaration of its own that names no
// encoding and first bytes that show no other form, so the reader never decodes anything the
// gate did not look at. A declaration it cannot read as XML 1.0 writes it is refused. On the way it
// looks for what the reader would spend more than linear time on: a start tag of many attributes
// (the reader compares each with every earlier one) and a document type (whose declared default
// attributes it compares with each start tag's). Text past the first such place is withheld, so the
// reader stops there with an error; Refusal() says why. It also notes where in the bytes each start
// tag begins, so that an element the reader steps to has a byte place in the file whatever the
// encoding, and, for the elements of one depth, how many bytes they take and a hash of those bytes,
// taken as they pass.

#include "core/URByteHash.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>

// How a description's characters are stored.
struct TRXmlEncoding {
    enum class TForm : std::uint8_t { Utf8, Latin1, Utf16, Utf32 };
    TForm Form = TForm::Utf8;
    bool BigEndian = false;

    int UnitBytes() const;
    bool operator==(const TRXmlEncoding&) const = default;
};

// The bytes of one element in the file: from its "<" to the ">" that ends it.
struct TRXmlSpan {
    qint64 Offset = -1;
    qint64 Length = 0;
    std::uint64_t Hash = 0;
};

class TRXmlGate : public QIODevice {
public:
    // Opens for reading over `source`, which is already open and read from where it stands. With
    // `known`, the text is a piece cut from a description of that encoding, from one of its tags
    // on: nothing is taken from its first bytes.
    TRXmlGate(QIODevice& source, int maxAttributes, std::optional<TRXmlEncoding> known = {});

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    // Empty while everything read has passed, else a sentence saying what was refused.
    const QString& Refusal() const { return FRefusal; }
    // The encoding the text was decoded with; valid once anything was read.
    const TRXmlEncoding& Encoding() const { return FEncoding; }
    // The byte offset, from where the source stood, of the "<" of a start tag the reader met
    // with `characters` (UTF-16 units) read before it or with the "<" read as well; -1 when no
    // start tag begins there. Asked in rising order, never further back than the reader's last
    // read.
    qint64 TagOffset(qint64 characters);
    // Keeps the spans of the elements at `depth` (the root is at 1); before anything is read.
    void NoteSpans(int depth) { FSpanDepth = depth; }
    // The span of the element at the noted depth whose "<" is at `offset`, once its end has been
    // read; nothing when none is known. Asked in rising order.
    std::optional<TRXmlSpan> Span(qint64 offset);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class TState {
        Text,
        Open,  // after "<"
        Bang,  // after "<!"
        Tag,   // in a start tag, outside its values
        Value, // in a start tag's quoted value
        Skip,  // in an end tag, a comment, a section or an instruction, up to FCloser
    };
    struct TTag {
        qint64 Characters;
        qint64 Offset;
    };

    // Reads the first bytes and decides the encoding from them and the declaration.
    void Begin();
    // Takes the XML declaration `text` (its units all below 0x80) of a text whose first bytes
    // showed FEncoding, with a byte-order mark or without: refuses a declaration that is not
    // well-formed or names another encoding, else keeps the encoding it names and the
    // declaration the reader reads instead.
    void TakeDeclaration(const QString& text, bool marked);
    // Passes UTF-8 bytes through as they are; returns how many passed.
    qint64 PassUtf8(const char* data, qint64 size);
    // Decodes bytes of any other form into FOut; false once refused.
    bool Decode(const char* data, qint64 size);
    // Steps over a decoded code point of `units` UTF-16 units and `bytes` bytes and hands it
    // on; false when it is refused.
    bool Emit(char32_t code, int units, int bytes);
    void Step(char32_t unit);
    void StepBang(char32_t unit);
    // Whether the unit completes FCloser.
    bool Closes(char32_t unit);
    void Skip(const char* closer);
    void Refuse(const QString& why);
    void NoteTag();
    // A "<" at `offset` in the text outside any tag.
    void OpenTag(qint64 offset);
    // The element that began at depth FDepth + 1 ends with the unit that ends at `end`.
    void CloseElement(qint64 end);
    // Hashes the bytes of the open span up to `end`, which lie in the piece being read.
    void HashTo(qint64 end);

    QIODevice& FSource;
    const int FMaxAttributes;
    std::optional<TRXmlEncoding> FKnown;
    TRXmlEncoding FEncoding;
    bool FBegun = false;
    QString FRefusal;
    TState FState = TState::Text;
    int FAttributes = 0; // of the start tag being read
    char32_t FQuote = 0;
    // The text that ends what is skipped, and how much of it has been seen.
    const char* FCloser = ">";
    int FCloserSeen = 0;
    // The bytes read and the UTF-16 units they decode to before FOffset.
    qint64 FOffset = 0;
    qint64 FCharacters = 0;
    // Where the latest "<" stands.
    TTag FOpen{0, 0};
    // The start tags met and not yet asked for, oldest first.
    std::deque<TTag> FTags;
    // Decoded text not yet handed on, and bytes of a unit not yet whole.
    QByteArray FOut;
    qsizetype FOutAt = 0;
    QByteArray FPartial;
    char16_t FHighSurrogate = 0;
    // What the reader reads in place of the text's XML declaration: one that names no encoding,
    // since the reader reads the UTF-8 the gate hands it.
    QByteArray FDeclaration;
    // The elements open, the unit stepped before the present one, and whether the tag being
    // skipped is an end tag.
    int FDepth = 0;
    char32_t FPrevious = 0;
    bool FEndTag = false;
    // The byte offset just past the unit being stepped.
    qint64 FUnitEnd = 0;
    // The piece of bytes being read and the offset of its first byte.
    const char* FPiece = nullptr;
    qint64 FPieceOffset = 0;
    // The depth whose spans are kept (0: none), the span being hashed and those kept.
    int FSpanDepth = 0;
    bool FSpanOpen = false;
    qint64 FSpanFrom = 0;
    qint64 FHashedTo = 0;
    TRByteHash FHash;
    std::deque<TRXmlSpan> FSpans;
};
