/*
 * Walks an XML text element by element with a pull reader, under one depth limit. After ReadRoot
 * or ReadPiece, NextChild steps to a child, which the caller then enters, takes into a tree or
 * ignores. FStepped marks a child whose start tag is read but which is neither entered nor taken;
 * the next step passes over it. FDepth is the level of the element whose children are being
 * stepped through.
 */
#include "core/URXmlStream.h"

#include <utility>

bool TRXmlElementStream::ReadRoot() {
    if (!FReader.readNextStartElement())
        return false;
    const QStringView decimal = FReader.attributes().value(QLatin1String("Decimal"));
    // Anything but a single character falls back to a point: "," is used, while an empty or longer
    // value gives ".".
    FDecimal = decimal.size() == 1 ? decimal.at(0) : QChar('.');
    FDepth = 1;
    return true;
}

bool TRXmlElementStream::ReadPiece(int parentDepth, QChar decimal) {
    if (!FReader.readNextStartElement())
        return false;
    FDecimal = decimal;
    // The piece's own element is not counted yet: with parentDepth 2, Take places it at 3, as in
    // the whole text.
    FDepth = parentDepth;
    return true;
}

void TRXmlElementStream::Enter() {
    FStepped = false;
    ++FDepth;
}

bool TRXmlElementStream::NextChild() {
    if (Failed())
        return false;
    SkipStepped();
    while (!Failed() && !FReader.atEnd()) {
        // Noted before the read, since afterwards the reader stands past the start tag.
        FStepOffset = FReader.characterOffset();
        switch (FReader.readNext()) {
        case QXmlStreamReader::StartElement:
            FStepped = true;
            return true;
        case QXmlStreamReader::EndElement:
            // The entered element has closed, so the next call goes on with its siblings.
            --FDepth;
            return false;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

bool TRXmlElementStream::TakeStreamed(const TRTakeRules& rules, int baseDepth) {
    // One tree is reused for each streamed element, so its content lasts only until the next one.
    FStreamedTree.Clear(FDecimal);
    if (!Build(FStreamedTree, baseDepth, {rules.StreamedChildren, nullptr, rules.MaxElements}))
        return false;
    rules.Streamed(FStreamedTree.Root());
    return true;
}

// Starts on the start tag the reader stands on. False means a limit was exceeded; a reader error
// ends the loop with true and a tree built only so far.
bool TRXmlElementStream::Build(TRXmlTree& tree, int baseDepth, const TRBuildRules& rules) {
    // Depth 1 is the element built, 2 its children, 3 the streamed grandchildren.
    constexpr int ChildDepth = 2;
    constexpr int StreamedDepth = 3;
    // Whether the element open at each depth up to the streamed parent is that parent.
    bool inStreamedParent = false;
    std::size_t elements = 0;
    for (int depth = 0;;) {
        switch (FReader.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (baseDepth + ++depth > FMaxDepth) {
                FTooDeep = true;
                return false;
            }
            if (depth == ChildDepth && !rules.Children.isEmpty() &&
                !rules.Children.contains(FReader.name())) {
                // PassOver consumes the end tag too, hence the decrement by hand. With baseDepth 1
                // the child is at level 3, so its parent's level, 2, is passed.
                PassOver(1, baseDepth + depth - 1);
                if (Failed())
                    return false;
                --depth;
                break;
            }
            if (inStreamedParent && depth == StreamedDepth) {
                if (!TakeStreamed(*rules.Streaming, baseDepth + StreamedDepth - 1))
                    return false;
                --depth;
                break;
            }
            // Counted after the two cases above, so elements passed over or streamed don't use up
            // this tree's limit.
            if (++elements > rules.MaxElements) {
                FTooLarge = true;
                return false;
            }
            if (rules.Streaming && depth == ChildDepth)
                inStreamedParent = FReader.name() == rules.Streaming->StreamedParent;
            tree.Open(FReader.name(), FReader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            tree.Close();
            // Closing a grandchild leaves depth at 2 and the flag set; closing the child itself
            // leaves 1 and clears it.
            if (--depth < ChildDepth)
                inStreamedParent = false;
            break;
        case QXmlStreamReader::Characters:
            if (!FReader.isWhitespace())
                tree.AddText(FReader.text());
            break;
        default:
            break;
        }
        // Depth is tested before reading on, so the reader stays on the element's end tag and its
        // next sibling is left for NextChild.
        if (depth == 0 || FReader.atEnd() || FReader.readNext() == QXmlStreamReader::Invalid)
            return true;
    }
}

bool TRXmlElementStream::Take(TRXmlTree& tree, const TRTakeRules& rules) {
    FStepped = false;
    tree.Clear(FDecimal);
    const bool streams = rules.Streamed && !rules.StreamedParent.isEmpty();
    if (!Build(tree, FDepth, {rules.Children, streams ? &rules : nullptr, rules.MaxElements})) {
        // A refused element leaves no partial tree behind.
        tree.Clear(FDecimal);
        return false;
    }
    return true;
}

// Elements passed over are held to the same depth as those taken: a file nested a million deep
// is refused however it is read. Stops when the element open at `depth` closes, or with 0 at
// the end of the file.
void TRXmlElementStream::PassOver(int depth, int baseDepth) {
    // When reading to the end, depth may fall below 0 as entered elements close: from level 3, two
    // end tags give -2, and the next start tag counts as 3 - 1 = 2.
    const bool toEnd = depth == 0;
    while ((toEnd || depth > 0) && !Failed() && !FReader.atEnd()) {
        switch (FReader.readNext()) {
        case QXmlStreamReader::StartElement:
            FTooDeep = baseDepth + ++depth > FMaxDepth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

void TRXmlElementStream::SkipStepped() {
    if (std::exchange(FStepped, false))
        PassOver(1, FDepth);
}

bool TRXmlElementStream::Finish() {
    // Brings the reader back to level FDepth first; otherwise the rest would be counted one level
    // too shallow.
    SkipStepped();
    PassOver(0, FDepth);
    return !Failed();
}
