#include "core/URCaptionFile.h"
#include "tests/support/UnreadableFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

TRSubRipRead readText(const QByteArray& text) {
    return ReadSubRip(text);
}

TEST(SubRipWriteTest, CaptionsGoInStartOrderWithCrLfAndAByteOrderMark) {
    // A at 5 s, then B and C both at 2 s: B and C keep their list order.
    const TRCaptionRecords captions = {{5000, 6000, "A"}, {2000, 3000, "B"}, {2000, 2500, "C"}};
    EXPECT_EQ(WriteSubRip(captions), Bom + "1\r\n00:00:02,000 --> 00:00:03,000\r\nB\r\n\r\n"
                                           "2\r\n00:00:02,000 --> 00:00:02,500\r\nC\r\n\r\n"
                                           "3\r\n00:00:05,000 --> 00:00:06,000\r\nA\r\n\r\n");
}

TEST(SubRipWriteTest, MultiLineAndEmptyTexts) {
    EXPECT_EQ(WriteSubRip({{0, 1500, "one\r\ntwo"}, {1500, 1600, ""}}),
              Bom + "1\r\n00:00:00,000 --> 00:00:01,500\r\none\r\ntwo\r\n\r\n"
                    "2\r\n00:00:01,500 --> 00:00:01,600\r\n\r\n\r\n");
    EXPECT_EQ(WriteSubRip({}), Bom);
}

TEST(SubRipWriteTest, TimesAreExactAndHoursKeepCounting) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00:00:00,000"},        {189, "00:00:00,189"},      {1500, "00:00:01,500"},
        {61001, "00:01:01,001"},    {3599999, "00:59:59,999"},  {86399999, "23:59:59,999"},
        {86400000, "24:00:00,000"}, {90061001, "25:01:01,001"}, {360000000, "100:00:00,000"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(FormatSubRipTime(ms), text) << ms;
}

TEST(SubRipRoundTripTest, WrittenCaptionsReadBackUnchanged) {
    const TRCaptionRecords captions = {
        {0, 189, "first"},
        {189, 1500, "zwei\r\nZeilen äöü"},
        {2000, 2001, ""},
        {3000, 4000, "after the empty one"},
        {90061001, 93600000, "past a day"},
    };
    const TRSubRipRead read = ReadSubRip(WriteSubRip(captions));
    EXPECT_EQ(read.ErrorLine, 0);
    EXPECT_EQ(read.Captions, captions);
}

// Files as other programs write them.
TEST(SubRipReadTest, RealWorldVariants) {
    const TRCaptionRecords expected = {{1000, 2500, "Hello,\r\nworld"},
                                       {90000000, 90001000, "Grüße"}};
    const QByteArray lf = "1\n00:00:01,000 --> 00:00:02,500\nHello,\nworld\n\n"
                          "2\n25:00:00,000 --> 25:00:01,000\nGrüße\n\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    const QByteArray variants[] = {
        lf,
        crlf,
        Bom + crlf,
        // Extra blank lines, blanks around lines, position tags after the end time.
        "\n\n1 \r\n 00:00:01,000  -->  00:00:02,500 X1:10 X2:20\r\nHello,  \r\n world\r\n\r\n\r\n"
        "2\r\n25:00:00,000 --> 25:00:01,000\r\nGrüße\r\n\r\n",
        // Mixed line ends.
        "1\r\n00:00:01,000 --> 00:00:02,500\nHello,\r\nworld\n\r\n2\n25:00:00,000 --> "
        "25:00:01,000\r\nGrüße\n\n",
        // An old 8-bit file: no byte-order mark and no valid UTF-8.
        QString::fromUtf8(lf).toLatin1(),
    };
    for (const QByteArray& text : variants) {
        const TRSubRipRead read = readText(text);
        EXPECT_EQ(read.ErrorLine, 0) << text.toStdString();
        EXPECT_EQ(read.Captions, expected) << text.toStdString();
    }
}

TEST(SubRipReadTest, Utf16WithByteOrderMark) {
    const QString text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nЖ\r\n\r\n");
    QByteArray little = "\xFF\xFE";
    little.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const TRSubRipRead read = readText(little);
    EXPECT_EQ(read.ErrorLine, 0);
    EXPECT_EQ(read.Captions, (TRCaptionRecords{{1000, 2000, QStringLiteral("Ж")}}));
}

struct MalformedCase {
    const char* name;
    QByteArray text;
    int errorLine;
    std::size_t captionsRead;
};

TEST(SubRipReadTest, MalformedFilesNameTheFailingLine) {
    const QByteArray one = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n";
    const QByteArray two = one + "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n";
    const MalformedCase cases[] = {
        {"number not a number", one + "two\n00:00:03,000 --> 00:00:04,000\nx\n\n", 5, 1},
        {"single hyphen", one + "2\n00:00:03,000 - 00:00:04,000\nx\n\n", 6, 1},
        {"no arrow at all", "1\n00:00:01,000\nx\n\n", 2, 0},
        {"minutes past 59", one + "2\n00:60:00,000 --> 00:61:00,000\nx\n\n", 6, 1},
        {"seconds past 59", "1\n00:00:60,000 --> 00:01:00,000\nx\n\n", 2, 0},
        {"two-digit milliseconds", "1\n00:00:01,00 --> 00:00:02,000\nx\n\n", 2, 0},
        {"point before milliseconds", "1\n00:00:01.000 --> 00:00:02,000\nx\n\n", 2, 0},
        {"end time missing", two + "3\n00:00:05,000 -->\nx\n\n", 10, 2},
        {"end time not a time", "1\n00:00:01,000 --> soon\nx\n\n", 2, 0},
        {"time beyond the stored limit", "1\n999999:00:00,000 --> 999999:00:01,000\nx\n\n", 2, 0},
        {"text where a number belongs", one + "Stray text\n00:00:03,000 --> 00:00:04,000\nx\n\n", 5,
         1},
        {"index with a fraction", "1.5\n00:00:01,000 --> 00:00:02,000\nx\n\n", 1, 0},
    };
    for (const MalformedCase& c : cases) {
        const TRSubRipRead read = readText(c.text);
        EXPECT_EQ(read.ErrorLine, c.errorLine) << c.name;
        EXPECT_EQ(read.Captions.size(), c.captionsRead) << c.name;
    }
}

// The end of the file ends the last entry as a blank line does; an entry cut off before its
// time line or its first text line is ignored without an error.
TEST(SubRipReadTest, TheEndOfTheFileEndsTheLastEntry) {
    const QByteArray one = "1\n00:00:01,000 --> 00:00:02,000\nx\n\n";
    const struct {
        const char* name;
        QByteArray text;
        TRCaptionRecords captions;
    } cases[] = {
        {"three lines", "1\n00:00:01,000 --> 00:00:02,000\nA\n", {{1000, 2000, "A"}}},
        {"three lines, no break at the end",
         "1\n00:00:01,000 --> 00:00:02,000\nA",
         {{1000, 2000, "A"}}},
        {"no text", "1\n00:00:01,000 --> 00:00:02,000\n", {}},
        {"a lone number line", one + "2\n", {{1000, 2000, "x"}}},
        {"last text without its line break",
         one + "2\n00:00:03,000 --> 00:00:04,000\ny",
         {{1000, 2000, "x"}, {3000, 4000, "y"}}},
        {"two text lines, no closing empty line",
         "1\n00:00:01,000 --> 00:00:02,000\nA\nB\n",
         {{1000, 2000, "A\r\nB"}}},
    };
    for (const auto& c : cases) {
        const TRSubRipRead read = readText(c.text);
        EXPECT_EQ(read.ErrorLine, 0) << c.name;
        EXPECT_EQ(read.Captions, c.captions) << c.name;
    }
    EXPECT_EQ(readText("").Captions.size(), 0u);
    EXPECT_EQ(readText(Bom + "\r\n\r\n").ErrorLine, 0);
}

// Files as tools write them: each must give all its entries.
TEST(SubRipReadTest, EveryEntryOfCommonVariantsIsRead) {
    const QByteArray three = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                             "2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n\n"
                             "3\n00:00:05,000 --> 00:00:06,000\nThree";
    QByteArray crlf = three;
    crlf.replace("\n", "\r\n");
    QByteArray noIndexes = three;
    noIndexes.replace("1\n", "").replace("\n2\n", "\n").replace("\n3\n", "\n");
    const struct {
        const char* name;
        QByteArray text;
        std::size_t entries;
    } cases[] = {
        {"no final blank line", three, 3},
        {"CR LF", crlf + "\r\n", 3},
        {"CR LF without the final blank line", crlf, 3},
        {"byte-order mark", Bom + crlf, 3},
        {"overlapping entries",
         "1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
         "3\n00:00:02,500 --> 00:00:09,000\nC\n",
         3},
        {"without indexes", noIndexes, 3},
        {"numbered from 0",
         "0\n00:00:01,000 --> 00:00:02,000\nA\n\n1\n00:00:03,000 --> 00:00:04,000\nB\n", 2},
        {"numbered 1, 2, 4, 4, -7 and 10^30",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
         "4\n00:00:05,000 --> 00:00:06,000\nC\n\n4\n00:00:07,000 --> 00:00:08,000\nD\n\n"
         "-7\n00:00:09,000 --> 00:00:10,000\nE\n\n1000000000000000000000000000000\n"
         "00:00:11,000 --> 00:00:12,000\nF\n",
         6},
    };
    for (const auto& c : cases) {
        const TRSubRipRead read = readText(c.text);
        EXPECT_EQ(read.ErrorLine, 0) << c.name;
        EXPECT_EQ(read.Captions.size(), c.entries) << c.name;
    }
    const TRSubRipRead noIndex = readText(noIndexes);
    ASSERT_EQ(noIndex.Captions.size(), 3u);
    EXPECT_EQ(noIndex.Captions[1], (TRCaptionRecord{3000, 4000, "Two\r\nlines"}));
}

TEST(SubRipReadTest, Windows1252TextKeepsItsPrintableHighCharacters) {
    // 0x80 is the euro sign, 0x93/0x94 curly quotes and 0xE9 an e with an acute accent.
    const TRSubRipRead read = readText("1\r\n00:00:01,000 --> 00:00:02,000\r\n"
                                       "\x80 5 \x93"
                                       "caf\xE9\x94\r\n\r\n"
                                       "2\r\n00:00:03,000 --> 00:00:04,000\r\n\x85");
    EXPECT_EQ(read.ErrorLine, 0);
    ASSERT_EQ(read.Captions.size(), 2u);
    EXPECT_EQ(read.Captions[0].Caption, QStringLiteral(u"\u20AC 5 \u201Ccaf\u00E9\u201D"));
    EXPECT_EQ(read.Captions[1].Caption, QStringLiteral(u"\u2026"));
}

TEST(SubRipReadTest, AnInvertedCueIsSwappedWithANote) {
    const TRSubRipRead read = readText("1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                       "2\n00:00:09,000 --> 00:00:04,500\nB\n\n");
    EXPECT_EQ(read.ErrorLine, 0);
    EXPECT_EQ(read.Captions, (TRCaptionRecords{{1000, 2000, "A"}, {4500, 9000, "B"}}));
    EXPECT_EQ(read.Notes.Shown,
              QStringList{"The caption at line 6 ends before it starts; its times "
                          "were swapped."});
}

TEST(SubRipFileTest, SavesLoadsAndReportsFailures) {
    QTemporaryDir dir;
    const QString path = dir.filePath("captions.srt");
    const TRCaptionRecords captions = {{0, 1500, "x"}};
    SaveSubRipFile(path, captions);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), WriteSubRip(captions));
    EXPECT_EQ(LoadSubRipFile(path).Captions, captions);

    EXPECT_THROW(SaveSubRipFile(dir.filePath("missing/captions.srt"), captions),
                 std::runtime_error);
    EXPECT_THROW(LoadSubRipFile(dir.filePath("missing.srt")), std::runtime_error);
    EXPECT_EQ(SubRipImportError("/tmp/a.srt", 6),
              "Cannot import /tmp/a.srt file.\rParse error at line 6.");
}

// Only regular files up to the limit are read: a pipe would wait for a writer forever and a
// device never ends.
TEST(SubRipFileTest, PipesDevicesAndHugeFilesAreRefused) {
    QTemporaryDir dir;
    const UnreadableFiles files(dir, ".srt", MaxSubRipFileBytes);
    const std::pair<QString, const char*> cases[] = {
        {files.Fifo, "it is not a regular file."},
        {files.Device, "it is not a regular file."},
        {files.Folder, "it is not a regular file."},
        {files.Huge, "it is larger than 64 MB."},
    };
    for (const auto& [path, why] : cases) {
        try {
            LoadSubRipFile(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), "Cannot read " + path + ": " + why);
        }
    }
}

} // namespace
