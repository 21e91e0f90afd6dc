#include "core/URXmlStream.h"

#include <utility>

bool TRXmlElementStream::ReadRoot() {
    if (!FReader.readNextStartElement())
        return false;
    const QStringView decimal = FReader.attributes().value(QLatin1String("Decimal"));
    FDecimal = decimal.size() == 1 ? decimal.at(0) : QChar('.');
    FDepth = 1;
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
        switch (FReader.readNext()) {
        case QXmlStreamReader::StartElement:
            FStepped = true;
            return true;
        case QXmlStreamReader::EndElement:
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

bool TRXmlElementStream::TakeStreamed(const TRStreamed& streamed, int baseDepth) {
    FStreamedTree.Clear(FDecimal);
    if (!Build(FStreamedTree, baseDepth, nullptr))
        return false;
    streamed.Take(FStreamedTree.Root());
    return true;
}

bool TRXmlElementStream::Build(TRXmlTree& tree, int baseDepth, const TRStreamed* streamed) {
    // Depth 1 is the element built, 2 its children, 3 the streamed grandchildren.
    constexpr int StreamedDepth = 3;
    // Whether the element open at each depth up to the streamed parent is that parent.
    bool inStreamedParent = false;
    for (int depth = 0;;) {
        switch (FReader.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (baseDepth + ++depth > FMaxDepth) {
                FTooDeep = true;
                return false;
            }
            if (inStreamedParent && depth == StreamedDepth) {
                if (!TakeStreamed(*streamed, baseDepth + StreamedDepth - 1))
                    return false;
                --depth;
                break;
            }
            if (streamed && depth == StreamedDepth - 1)
                inStreamedParent = FReader.name() == streamed->Parent;
            tree.Open(FReader.name(), FReader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            tree.Close();
            if (--depth < StreamedDepth - 1)
                inStreamedParent = false;
            break;
        case QXmlStreamReader::Characters:
            if (!FReader.isWhitespace())
                tree.AddText(FReader.text());
            break;
        default:
            break;
        }
        if (depth == 0 || FReader.atEnd() || FReader.readNext() == QXmlStreamReader::Invalid)
            return true;
    }
}

bool TRXmlElementStream::Take(TRXmlTree& tree, const QString& streamedParent,
                              const std::function<void(const TRXmlNode&)>& streamed) {
    FStepped = false;
    tree.Clear(FDecimal);
    const TRStreamed streaming{streamedParent, streamed};
    if (!Build(tree, FDepth, streamed && !streamedParent.isEmpty() ? &streaming : nullptr)) {
        tree.Clear(FDecimal);
        return false;
    }
    return true;
}

// Elements passed over are held to the same depth as those taken: a file nested a million deep
// is refused however it is read. Stops when the element open at `depth` (1: the one stepped to)
// closes, or with 0 at the end of the file.
void TRXmlElementStream::PassOver(int depth) {
    const bool toEnd = depth == 0;
    while ((toEnd || depth > 0) && !Failed() && !FReader.atEnd()) {
        switch (FReader.readNext()) {
        case QXmlStreamReader::StartElement:
            FTooDeep = FDepth + ++depth > FMaxDepth;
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
        PassOver(1);
}

bool TRXmlElementStream::Finish() {
    SkipStepped();
    PassOver(0);
    return !Failed();
}
