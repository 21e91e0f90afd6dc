// The MP4 box walk against damaged files: each damage gives a clear error or a table that plays,
// never a crash or a hang.
#include "media/UMP4FrameTable.h"
#include "media/UVideoReader.h"
#include "tests/support/media/MP4Boxes.h"
#include "tests/support/media/MediaFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr int TableFrames = 10;

QByteArray validMp4(const QTemporaryDir& dir, int bFrames = 0) {
    fixtures::VideoSpec spec;
    spec.frames = TableFrames;
    spec.gop = 5;
    spec.bFrames = bFrames;
    const QString path = dir.filePath("source.mp4");
    fixtures::writeVideo(path, spec);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QString readTable(const QByteArray& bytes, TMP4FrameTable& table) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadMP4FrameTable(buffer, table);
}

// The offset of the first box of this type.
qsizetype boxAt(const QByteArray& bytes, const char* type) {
    const qsizetype at = bytes.indexOf(type);
    EXPECT_GE(at, 4) << type;
    return at - 4;
}

void put32(QByteArray& bytes, qsizetype at, uint32_t value) {
    qToBigEndian(value, bytes.data() + at);
}

void put64(QByteArray& bytes, qsizetype at, uint64_t value) {
    qToBigEndian(value, bytes.data() + at);
}

// Error: the walk refuses the file. Plays: the walk and the decoder take it and the right frame
// shows. Either: the walk copes, the decoder may refuse the file with a clear error.
enum class Outcome { Error, Plays, Either };

struct TableDamage {
    const char* name;
    Outcome outcome;
    void (*apply)(QByteArray&);
};

std::ostream& operator<<(std::ostream& out, const TableDamage& d) {
    return out << d.name;
}

const TableDamage tableDamages[] = {
    {"TruncatedBeforeTheMovieBox", Outcome::Error,
     [](QByteArray& b) { b.truncate(boxAt(b, "moov") + 4); }},
    {"TruncatedHalfWay", Outcome::Error, [](QByteArray& b) { b.truncate(b.size() / 2); }},
    {"MovieBoxSizeZeroRunsToTheEnd", Outcome::Plays,
     [](QByteArray& b) { put32(b, boxAt(b, "moov"), 0); }},
    {"MovieBoxSmallerThanItsHeader", Outcome::Error,
     [](QByteArray& b) { put32(b, boxAt(b, "moov"), 4); }},
    {"MediaDataSizeSmallerThanItsHeader", Outcome::Error,
     [](QByteArray& b) { put32(b, boxAt(b, "mdat"), 7); }},
    {"HugeMovieBox", Outcome::Plays, [](QByteArray& b) { put32(b, boxAt(b, "moov"), 0x7FFFFFFF); }},
    {"SampleTableBoxHuge", Outcome::Plays,
     [](QByteArray& b) { put32(b, boxAt(b, "stbl"), 0xFFFFFFF0); }},
    {"LargeSizeBelowItsHeader", Outcome::Error,
     [](QByteArray& b) {
         // A 64-bit size of 8 cannot hold its own 16-byte header.
         const qsizetype at = boxAt(b, "free");
         put32(b, at, 1);
         put64(b, at + 8, 8);
     }},
    {"TimeScaleZero", Outcome::Error, [](QByteArray& b) { put32(b, boxAt(b, "mdhd") + 20, 0); }},
    {"NoPictureSize", Outcome::Error,
     [](QByteArray& b) {
         const qsizetype at = boxAt(b, "tkhd");
         put32(b, at + 84, 0);
         put32(b, at + 88, 0);
     }},
    {"NoTimeToSampleTable", Outcome::Error,
     [](QByteArray& b) { b.replace(b.indexOf("stts"), 4, "xxxx"); }},
    {"TimeToSampleCountPastItsBox", Outcome::Either,
     [](QByteArray& b) { put32(b, boxAt(b, "stts") + 12, 0xFFFFFFFF); }},
    {"SampleCountPastTheSizeTable", Outcome::Plays,
     [](QByteArray& b) { put32(b, boxAt(b, "stts") + 16, 0x7FFFFFFF); }},
    {"KeyFrameNumberPastTheTable", Outcome::Plays,
     [](QByteArray& b) { put32(b, boxAt(b, "stss") + 16, 0x00FFFFFF); }},
    {"KeyFrameCountPastItsBox", Outcome::Either,
     [](QByteArray& b) { put32(b, boxAt(b, "stss") + 12, 0xFFFFFFFF); }},
    {"TrackChildSmallerThanItsHeader", Outcome::Error,
     [](QByteArray& b) { put32(b, boxAt(b, "mdia"), 3); }},
};

class MP4Damage : public testing::TestWithParam<TableDamage> {};

TEST_P(MP4Damage, GivesAnErrorOrPlays) {
    QTemporaryDir dir;
    QByteArray bytes = validMp4(dir);
    GetParam().apply(bytes);
    TMP4FrameTable table;
    const QString error = readTable(bytes, table);
    const QString path = dir.filePath("damaged.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    TVideoReaderEx reader(path);
    if (GetParam().outcome == Outcome::Error) {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(reader.IsValid());
        EXPECT_FALSE(reader.ErrorText().isEmpty());
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_GE(table.NrFrames(), 1);
    if (GetParam().outcome == Outcome::Either && !reader.IsValid()) {
        EXPECT_FALSE(reader.ErrorText().isEmpty());
        return;
    }
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * reader.GetHeight() * 4);
    reader.GetFrame(150, picture.data());
    EXPECT_EQ(fixtures::readStamp(picture.data(), reader.GetWidth(), reader.GetHeight()), 4);
}

INSTANTIATE_TEST_SUITE_P(Damages, MP4Damage, testing::ValuesIn(tableDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MP4FrameTable, OrdersFramesByCompositionTimeAndKeepsKeyFlags) {
    QTemporaryDir dir;
    TMP4FrameTable table;
    ASSERT_EQ(readTable(validMp4(dir, 2), table), QString());
    ASSERT_EQ(table.NrFrames(), TableFrames);
    EXPECT_EQ(table.Frames[0].BeginTimeMs, -1);
    EXPECT_TRUE(table.Frames[1].Keyframe);
    for (int i = 2; i <= TableFrames; ++i) {
        EXPECT_GT(table.Frames[size_t(i)].Time, table.Frames[size_t(i) - 1].Time);
        EXPECT_EQ(table.Frames[size_t(i) - 1].EndTimeMs, table.Frames[size_t(i)].BeginTimeMs - 1);
        EXPECT_LE(table.Frames[size_t(i)].KeyFrameId, i);
        EXPECT_TRUE(table.Frames[size_t(table.Frames[size_t(i)].KeyFrameId)].Keyframe);
    }
}

// Random damage to the movie box, many times over: the walk must always come back, with an
// error or with a table whose entries are in order.
TEST(MP4FrameTable, SurvivesRandomDamage) {
    QTemporaryDir dir;
    const QByteArray valid = validMp4(dir, 2);
    const qsizetype moov = boxAt(valid, "moov");
    std::mt19937 random(20261210);
    std::uniform_int_distribution<qsizetype> where(moov, valid.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> count(1, 8);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = valid;
        for (int n = count(random); n > 0; --n)
            bytes[where(random)] = char(value(random));
        if (round % 7 == 0)
            bytes.truncate(where(random));
        TMP4FrameTable table;
        if (!readTable(bytes, table).isEmpty())
            continue;
        ASSERT_GE(table.NrFrames(), 1);
        for (int i = 2; i <= table.NrFrames(); ++i)
            ASSERT_LE(table.Frames[size_t(i) - 1].Time, table.Frames[size_t(i)].Time);
    }
}

namespace mp4 = fixtures::mp4;

// `sizes.size()` pictures of these sizes 1024 units apart, the first a key frame.
std::vector<mp4::Sample> Pictures(const std::vector<uint32_t>& sizes, int32_t composition = 0) {
    std::vector<mp4::Sample> samples;
    for (uint32_t size : sizes)
        samples.push_back({1024, size, samples.empty() ? 0 : mp4::NotKey, composition});
    return samples;
}

// A fragment as a recording writes it: one run of `count` pictures of `size` bytes at the start
// of its data.
mp4::Fragment Recorded(int count, uint32_t size, uint64_t decodeTime = 0) {
    mp4::Fragment fragment;
    fragment.decodeTime = decodeTime;
    fragment.runs.push_back({0, std::nullopt, Pictures(std::vector<uint32_t>(count, size)), 0});
    fragment.data = QByteArray(qsizetype(count) * size, 'd');
    return fragment;
}

// A fragment whose runs each claim its data from the start again: `runs` runs of `count`
// one-byte samples of the fragment's defaults.
mp4::Fragment Reclaiming(int runs, int dataBytes, uint32_t count) {
    mp4::Fragment fragment;
    fragment.defaultSize = 1;
    for (int r = 0; r < runs; ++r)
        fragment.runs.push_back({0, std::nullopt, {}, count});
    fragment.data = QByteArray(dataBytes, 'd');
    return fragment;
}

// Where the data of the movie's last fragment starts in its file.
int64_t LastDataAt(const mp4::Movie& movie) {
    return mp4::Write(movie).size() - movie.fragments.back().data.size();
}

// A killed recording's file: frames read, or the reason it is refused.
struct FragmentCase {
    const char* name;
    std::function<mp4::Movie()> movie;
    int frames;          // expected frames; 0 when the file is refused
    const char* refusal; // the start of the reason given
};

std::ostream& operator<<(std::ostream& out, const FragmentCase& c) {
    return out << c.name;
}

const FragmentCase fragmentCases[] = {
    // The samples of a track take bytes of the file that no other sample took, so a table never
    // holds more frames than its file has bytes.
    {"RunsOneAfterAnother",
     [] {
         mp4::Fragment fragment = Recorded(3, 10);
         fragment.runs.push_back({std::nullopt, std::nullopt, Pictures({10, 10}), 0});
         fragment.runs.push_back({55, std::nullopt, Pictures({5}), 0});
         fragment.data += QByteArray(30, 'e');
         return mp4::Movie{.fragments = {fragment, Recorded(2, 7, 6 * 1024)}};
     },
     8, nullptr},
    {"RunsOfDefaultSamplesUpToTheEndOfTheFile",
     [] { return mp4::Movie{.fragments = {Reclaiming(1, 300, 0xFFFFFFFF)}}; }, 300, nullptr},
    {"EveryRunClaimsTheSameBytesAgain",
     [] { return mp4::Movie{.fragments = {Reclaiming(400, 1000, 1000)}}; }, 0,
     "Two pictures of the track claim the same bytes"},
    {"ARunStartsInsideTheRunBefore",
     [] {
         mp4::Fragment fragment = Recorded(3, 10);
         fragment.runs.push_back({15, std::nullopt, Pictures({5}), 0});
         return mp4::Movie{.fragments = {fragment}};
     },
     0, "Two pictures of the track claim the same bytes"},
    {"ARunRunsIntoALaterRun",
     [] {
         mp4::Fragment fragment = Recorded(2, 10);
         fragment.runs[0].at = 20;
         fragment.runs.push_back({0, std::nullopt, Pictures({10, 10, 10}), 0});
         fragment.data += QByteArray(20, 'e');
         return mp4::Movie{.fragments = {fragment}};
     },
     0, "Two pictures of the track claim the same bytes"},
    {"AFragmentPointsBackIntoTheOneBefore",
     [] {
         mp4::Movie movie{.fragments = {Recorded(3, 10)}};
         const int64_t first = LastDataAt(movie);
         mp4::Fragment again = Recorded(3, 10, 3 * 1024);
         again.base = 0;
         again.runs[0].rawOffset = int32_t(first + 5);
         movie.fragments.push_back(again);
         return movie;
     },
     0, "Two pictures of the track claim the same bytes"},
    // Each position is summed only when the sum fits: data that cannot be counted is outside
    // the file, and the table ends before it as it does at a writer's death.
    {"BaseNearTheTopPlusARunOffset",
     [] {
         mp4::Fragment hostile = Recorded(2, 10, 2 * 1024);
         hostile.base = uint64_t(INT64_MAX) - 8;
         hostile.runs[0].rawOffset = 100;
         return mp4::Movie{.fragments = {Recorded(2, 10), hostile}};
     },
     2, nullptr},
    {"BaseNearTheBottomPlusANegativeRunOffset",
     [] {
         mp4::Fragment hostile = Recorded(2, 10, 2 * 1024);
         hostile.base = uint64_t(INT64_MIN) + 8;
         hostile.runs[0].rawOffset = -100;
         return mp4::Movie{.fragments = {Recorded(2, 10), hostile}};
     },
     2, nullptr},
    {"BaseNearTheTopAndTheLargestSample",
     [] {
         mp4::Fragment hostile = Recorded(2, 10, 2 * 1024);
         hostile.base = uint64_t(INT64_MAX) - 100;
         hostile.runs[0].rawOffset = 0;
         hostile.runs[0].samples[0].size = 0xFFFFFFFF;
         return mp4::Movie{.fragments = {Recorded(2, 10), hostile}};
     },
     2, nullptr},
    {"OnlyDataOutsideTheFile",
     [] {
         mp4::Fragment hostile = Recorded(2, 10);
         hostile.base = uint64_t(INT64_MAX) - 100;
         hostile.runs[0].rawOffset = 0;
         hostile.runs[0].samples[0].size = 0xFFFFFFFF;
         return mp4::Movie{.fragments = {hostile}};
     },
     0, "The picture track has no frames"},
    // Each time is summed only when the sum fits; a file whose times do not is refused.
    {"EmptyEditsOfTheLargestDuration",
     [] {
         mp4::Movie movie{.movieScale = 1, .trackScale = 0xFFFFFFFF, .longEdits = true};
         movie.edits = {{UINT64_MAX, -1}, {UINT64_MAX, -1}, {UINT64_MAX, -1}, {1000, 0}};
         movie.fragments = {Recorded(2, 10)};
         return movie;
     },
     0, "The picture track's times are out of range"},
    {"TheLargestMediaTimeBesideNegativeCompositionTimes",
     [] {
         mp4::Movie movie{.longEdits = true, .edits = {{1000, INT64_MAX}}};
         mp4::Fragment fragment = Recorded(2, 10);
         fragment.runs[0].samples = Pictures({10, 10}, -2048);
         movie.fragments = {fragment};
         return movie;
     },
     0, "The picture track's times are out of range"},
    {"AMediaTimeBeyondWhatTicksHold",
     [] {
         mp4::Movie movie{.longEdits = true, .edits = {{1000, int64_t(1) << 62}}};
         movie.fragments = {Recorded(2, 10)};
         return movie;
     },
     0, "The picture track's times are out of range"},
};

class KilledRecordingTable : public testing::TestWithParam<FragmentCase> {};

TEST_P(KilledRecordingTable, ReadsOrRefusesWithinTheFilesBytes) {
    const QByteArray bytes = mp4::Write(GetParam().movie());
    TMP4FrameTable table;
    const QString error = readTable(bytes, table);
    if (GetParam().refusal) {
        EXPECT_TRUE(error.startsWith(QLatin1String(GetParam().refusal))) << error.toStdString();
        // The program's reader gives the same reason, for an import and for a recovery.
        QTemporaryDir dir;
        const QString path = dir.filePath("screen.mp4");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        TVideoReaderEx reader(path);
        EXPECT_FALSE(reader.IsValid());
        EXPECT_EQ(reader.ErrorText(), error);
        return;
    }
    ASSERT_EQ(error, QString());
    EXPECT_EQ(table.NrFrames(), GetParam().frames);
    EXPECT_LE(table.NrFrames(), bytes.size());
    for (int i = 2; i <= table.NrFrames(); ++i)
        EXPECT_LT(table.Frames[size_t(i) - 1].Time, table.Frames[size_t(i)].Time);
}

INSTANTIATE_TEST_SUITE_P(Fragments, KilledRecordingTable, testing::ValuesIn(fragmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty edit of one second before media that starts 2048 units in: the first picture shows
// at one second, and the decoder's times are shifted by the same amount in ticks.
TEST(MP4FrameTable, AnEditListShiftsTimesAndTicksAlike) {
    mp4::Movie movie{.edits = {{1000, -1}, {1000, 2048}}};
    mp4::Fragment fragment = Recorded(2, 10);
    fragment.runs[0].samples = Pictures({10, 10}, 2048);
    movie.fragments = {fragment};
    TMP4FrameTable table;
    ASSERT_EQ(readTable(mp4::Write(movie), table), QString());
    EXPECT_EQ(table.EditShift, 2048 - 10240);
    EXPECT_EQ(table.EditShiftTicks, -8192 * 10'000'000LL / 10240);
    EXPECT_EQ(table.Frames[1].BeginTimeMs, 1000);
    EXPECT_EQ(table.Frames[2].BeginTimeMs, 1100);
    EXPECT_TRUE(table.Unfinished);
}

TEST(FindFrameIndex, FindsTheLastFrameNotAfterTheTime) {
    std::vector<TFrameMF> frames(4);
    frames[0].BeginTimeMs = -1;
    frames[1].BeginTimeMs = 0;
    frames[2].BeginTimeMs = 40;
    frames[3].BeginTimeMs = 80;
    EXPECT_EQ(FindFrameIndex(frames, 3, 0), 1);
    EXPECT_EQ(FindFrameIndex(frames, 3, 39), 1);
    EXPECT_EQ(FindFrameIndex(frames, 3, 40), 2);
    EXPECT_EQ(FindFrameIndex(frames, 3, 5000), 3);
    EXPECT_EQ(FindFrameIndex(frames, 3, -1), 0);
    frames[3].BeginTimeMs = 40; // shared begin times: the last of them
    EXPECT_EQ(FindFrameIndex(frames, 3, 40), 3);
}

} // namespace
