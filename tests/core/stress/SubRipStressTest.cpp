// The caption reader over thousands of mutated files and over one of twenty thousand cues, in the
// program of the readers' long runs.

#include "core/URCaptionFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

// A file whose every cue ends before it starts keeps the first notes whole and counts the rest,
// so what it says stays the same few lines however long the file is.
TEST(SubRipReadTest, NotesOfManyInvertedCuesAreBounded) {
    QByteArray text;
    constexpr int Cues = 20000;
    for (int k = 1; k <= Cues; ++k)
        text += QByteArray::number(k) + "\n00:00:09,000 --> 00:00:04,500\nB\n\n";
    const TRSubRipRead read = ReadSubRip(text);
    EXPECT_EQ(read.ErrorLine, 0);
    ASSERT_EQ(read.Captions.size(), size_t(Cues));
    EXPECT_EQ(read.Captions.back(), (TRCaptionRecord{4500, 9000, "B"}));
    ASSERT_EQ(read.Notes.Shown.size(), TRImportNotes::MaxShown);
    EXPECT_EQ(read.Notes.Shown.last(),
              "The caption at line 18 ends before it starts; its times were swapped.");
    EXPECT_EQ(read.Notes.Unshown, Cues - 5);
    EXPECT_EQ(read.Notes.Lines().last(), QStringLiteral("And %1 more.").arg(Cues - 5));
}

// A deterministic stand-in for the fuzzer of the reader (which needs clang): mutated files
// never crash it, a failing line lies inside the file, and whatever was read writes and reads
// back the same (in order of start time).
TEST(SubRipFuzzTest, MutatedFilesKeepTheReadersPromises) {
    const QByteArray valid =
        WriteSubRip({{0, 1500, "one\r\ntwo"}, {1500, 1600, ""}, {90061001, 93600000, "Grüße"}});
    const QByteArray tokens[] = {"\r\n", "\n", "-->", ":", ",", "99", "\xFF", "\xC3", " ", "0"};
    std::mt19937 random(20261211);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = valid;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const auto at = qsizetype(random() % std::uint32_t(text.size() + 1));
            switch (random() % 3) {
            case 0:
                if (at < text.size())
                    text[at] = char(random() % 256);
                break;
            case 1:
                text.remove(at, 1 + qsizetype(random() % 20));
                break;
            default:
                text.insert(at, tokens[random() % std::size(tokens)]);
            }
        }
        const TRSubRipRead read = ReadSubRip(text);
        ASSERT_GE(read.ErrorLine, 0);
        ASSERT_LE(read.ErrorLine, text.count('\n') + text.count('\r') + 1);
        const TRSubRipRead again = ReadSubRip(WriteSubRip(read.Captions));
        ASSERT_EQ(again.ErrorLine, 0) << text.toStdString();
        TRCaptionRecords inStartOrder = read.Captions;
        SortCaptionsByStart(inStartOrder);
        ASSERT_EQ(again.Captions, inStartOrder) << text.toStdString();
    }
}

} // namespace
