#pragma once
// Reads a large XML file one element at a time: the elements a caller takes are read into a
// tree of the caller's, so that memory follows the largest element taken, not the file.

#include "core/URXmlGate.h"
#include "core/URXmlTree.h"

#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// What TRXmlElementStream::Take keeps of an element: the elements of another name are passed
// over as the file is read, never built, and a tree past its bound ends the read at once.
struct TRTakeRules {
    // The names of the taken element's children that are kept; empty: every child.
    QStringList Children;
    // With a name: the children of the kept child of that name are not kept but handed to
    // Streamed, each in a tree of its own as soon as it has been read, so that an element of
    // many such children is never held whole. StreamedChildren names the children each of them
    // keeps (empty: every child).
    QString StreamedParent;
    QStringList StreamedChildren;
    std::function<void(const TRXmlNode&)> Streamed;
    // The most elements one tree holds: the taken element with what it keeps, and each streamed
    // element with what it keeps.
    std::size_t MaxElements = SIZE_MAX;
};

// The most attributes an element of a file read by TRXmlElementStream may have. The program
// writes at most a few dozen (the export options, the cursor group); the reader's cost grows
// with the square of an element's attributes, so a file of more is refused before it is read.
inline constexpr int MaxElementAttributes = 256;

class TRXmlElementStream {
public:
    // Elements nested deeper than maxDepth (the root is at depth 1) end the walk: TooDeep(); an
    // element of more than MaxElementAttributes attributes, a document type or an encoding the
    // gate does not read end it as well: Refusal(). With `encoding`, the device holds a piece
    // cut from a description of that encoding (see ReadPiece).
    TRXmlElementStream(QIODevice& device, int maxDepth,
                       std::optional<TRXmlEncoding> encoding = std::nullopt)
        : FGate(device, MaxElementAttributes, encoding), FReader(&FGate), FMaxDepth(maxDepth) {}

    // Steps to the root element; false when the file has none.
    bool ReadRoot();
    // Steps to the first element of a piece cut from a file, as if it stood below `parentDepth`
    // elements of that file, whose root recorded `decimal`; false when the piece has none.
    bool ReadPiece(int parentDepth, QChar decimal);
    // Steps to the next child element of the element being walked (the root at first, or the
    // element last entered), skipping the one stepped to before unless it was taken or
    // entered; false at the end of that element, and for good once the walk has failed.
    bool NextChild();
    // The name of the element stepped to.
    QString Name() const { return FReader.name().toString(); }
    // Reads the element stepped to into `tree` (emptied first), whose numbers then use the
    // separator the file's root records, as `rules` say. False (the tree emptied) when it nests
    // too deeply, holds more elements than the rules allow, or the file is damaged within it.
    bool Take(TRXmlTree& tree, const TRTakeRules& rules = {});
    // An attribute of the element stepped to; empty when it has none.
    QStringView Attribute(QLatin1String name) const { return FReader.attributes().value(name); }
    // Walks the children of the element stepped to; after its end NextChild goes on in its
    // parent.
    void Enter();
    // Reads what is left of the file, so that damage after the last element taken is found;
    // false when the file is not well-formed or nests too deeply.
    bool Finish();
    // How much of the file has been read, in characters.
    qint64 Offset() const { return FReader.characterOffset(); }
    // The character offset at which the element stepped to starts, or the one after: where the
    // reader stood before its start tag.
    qint64 StepOffset() const { return FStepOffset; }
    // The byte offset in the device of the "<" of the element stepped to; -1 when unknown.
    qint64 StepPlace() { return FGate.TagOffset(FStepOffset); }
    // Keeps the spans of the elements at `depth` (the root is at 1); before anything is read.
    void NoteSpans(int depth) { FGate.NoteSpans(depth); }
    // The bytes of the element at the noted depth whose "<" is at `place` (see StepPlace), once
    // it has been read to its end; nothing when they are not known.
    std::optional<TRXmlSpan> Span(qint64 place) { return FGate.Span(place); }
    // The encoding the text was read in.
    const TRXmlEncoding& Encoding() const { return FGate.Encoding(); }
    bool HasError() const { return FReader.hasError(); }
    bool TooDeep() const { return FTooDeep; }
    // Whether an element held more than the rules of its Take allow.
    bool TooLarge() const { return FTooLarge; }
    // Why the text was refused before the reader saw it; empty when it was not.
    const QString& Refusal() const { return FGate.Refusal(); }

private:
    // What one tree keeps: the names of its root's children (empty: all) and, while the streamed
    // children are not built in it, the take that streams them.
    struct TRBuildRules {
        const QStringList& Children;
        const TRTakeRules* Streaming;
        std::size_t MaxElements;
    };

    // Reads the element the reader is on into `tree`; `baseDepth` is the depth of its parent in
    // the file. False when it nests too deeply or holds too many elements.
    bool Build(TRXmlTree& tree, int baseDepth, const TRBuildRules& rules);
    bool TakeStreamed(const TRTakeRules& rules, int baseDepth);
    // Passes over the element open at `depth` below `baseDepth` (1: the element itself), or
    // with 0 over the rest of the file.
    void PassOver(int depth, int baseDepth);
    // Passes over the element stepped to unless it was taken or entered.
    void SkipStepped();
    bool Failed() const { return FTooDeep || FTooLarge || FReader.hasError(); }

    TRXmlGate FGate;
    QXmlStreamReader FReader;
    QChar FDecimal = QChar('.'); // the separator the root records
    TRXmlTree FStreamedTree;     // reused for each streamed child
    int FMaxDepth;
    int FDepth = 0; // the depth of the element being walked
    qint64 FStepOffset = 0;
    bool FStepped = false; // on the start of an element neither taken nor entered
    bool FTooDeep = false;
    bool FTooLarge = false;
};
