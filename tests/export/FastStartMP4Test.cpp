// Moving the MP4 index to the front: files built box by box from the ISO base media layout,
// the expected results built the same way with the chunk offsets moved on by hand, hostile
// sizes that must leave the file alone, a write failure, random damage, and a real encode whose
// frames must decode the same after the move.
#include "export/URFastStartMP4.h"
#include "media/UMFEncoderH264.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Keeps the low 32 bits of the value, most significant byte first, as MP4 sizes and offsets are
// stored: 0x200 becomes 00 00 02 00. The wide parameter lets `size_t` values go in without a cast.
std::string BE32(uint64_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The size field counts its own 8-byte header, so an empty payload gives a box of 8 bytes. `type`
// must be four characters, or the header and the size no longer agree.
std::string Box(const std::string& type, const std::string& payload) {
    return BE32(payload.size() + 8) + type + payload;
}

// A full box's version and flags, then the entry count and the 32-bit entries.
std::string Table(const std::string& type, const std::vector<uint32_t>& entries) {
    // The count is taken from the vector, so a table built here agrees with its length. Tests that
    // need a false count build the box by hand.
    std::string payload = BE32(0) + BE32(entries.size());
    for (uint32_t entry : entries)
        payload += BE32(entry);
    return Box(type, payload);
}

// `table` is a complete box placed last inside trak/mdia/minf/stbl, the path a rewriter must walk
// to find the chunk offsets. The other boxes hold filler bytes, whose survival shows that nothing
// but the offsets changed.
std::string Track(const std::string& table) {
    const std::string stbl = Box("stbl", Box("stsd", BE32(0) + BE32(0)) + table);
    return Box("trak", Box("tkhd", std::string(12, '\1')) +
                           Box("mdia", Box("mdhd", std::string(8, '\2')) +
                                           Box("minf", Box("vmhd", BE32(1)) + stbl)));
}

// The size depends on how many entries there are and not on their values: 260 bytes plus 4 for
// each entry. A test can therefore measure the index first and then build the shifted one with the
// same size.
std::string Moov(const std::vector<uint32_t>& video, const std::vector<uint32_t>& sound) {
    return Box("moov", Box("mvhd", std::string(20, '\3')) + Track(Table("stco", video)) +
                           Track(Table("stco", sound)));
}

// 32 bytes long: the 8-byte header, the brand, the version and 16 bytes of compatible brands. With
// the 8 bytes of `Free` and the 8-byte "mdat" header, the first media byte is at 48.
const std::string Ftyp = Box("ftyp", "isom" + BE32(0x200) + "isomiso2avc1mp41");
const std::string Free = Box("free", "");
const std::string Media = Box("mdat", std::string(64, 'm'));
// The media data starts right after "ftyp" and "free".
const uint32_t MediaAt = uint32_t(Ftyp.size() + Free.size() + 8);

// Goes through `uint8_t` because plain `char` may be signed, and a byte such as 0x80 would
// otherwise spread its sign over the higher bits. There is no bounds check: four bytes must exist
// from `at` on.
size_t BoxSizeAt(const std::string& bytes, size_t at) {
    return size_t(uint8_t(bytes[at])) << 24 | size_t(uint8_t(bytes[at + 1])) << 16 |
           size_t(uint8_t(bytes[at + 2])) << 8 | size_t(uint8_t(bytes[at + 3]));
}

// A file that cannot be opened and an empty file both give an empty string, so tests that care
// about the difference check `QFile::exists` as well.
std::string ReadAllText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// A failed ASSERT leaves this function and marks the test as failed, but the calling test goes on.
void WriteAll(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

class FastStart : public ::testing::Test {
protected:
    QString Folder() const { return dir_.path() + '/'; }
    QString Path(const QString& name = "video.mp4") const { return Folder() + name; }
    // Rewrites `bytes` as "video.mp4" and returns what the file then holds.
    std::string Rewrite(const std::string& bytes) {
        // The file is truncated first, so one test can call this many times with unrelated
        // contents.
        WriteAll(Path(), bytes);
        FastStartMP4(Folder(), "video.mp4");
        // The work file has to be gone whether the move was made or refused, so this check runs on
        // both outcomes.
        EXPECT_FALSE(QFile::exists(Path("tmp.mp4")));
        return ReadAllText(Path());
    }

    QTemporaryDir dir_;
};

TEST_F(FastStart, IndexMovesToTheFrontAndBothTracksShift) {
    const std::vector<uint32_t> video{MediaAt, MediaAt + 16, MediaAt + 40};
    const std::vector<uint32_t> sound{MediaAt + 8, MediaAt + 30};
    const std::string moov = Moov(video, sound);
    // Takes the entries by value, so the original offsets stay usable. The index lands in front of
    // the media, which moves back by exactly the size of the index: five entries make 280 bytes,
    // and the first chunk goes from 48 to 328.
    const auto shifted = [&](std::vector<uint32_t> entries) {
        for (uint32_t& entry : entries)
            entry += uint32_t(moov.size());
        return entries;
    };
    // "free" keeps its place in front of the media; the index goes between it and the type box.
    const std::string expected = Ftyp + Moov(shifted(video), shifted(sound)) + Free + Media;

    const std::string result = Rewrite(Ftyp + Free + Media + moov);
    EXPECT_EQ(result.size(), (Ftyp + Free + Media + moov).size());
    EXPECT_EQ(result, expected);
}

TEST_F(FastStart, FileWithoutTypeBoxStartsWithItsIndex) {
    // With no type box the media starts at byte 8. The index has two entries and 268 bytes, so the
    // offsets 8 and 20 become 276 and 288.
    const std::string moov = Moov({8}, {20});
    const uint32_t shift = uint32_t(moov.size());
    EXPECT_EQ(Rewrite(Media + moov), Moov({8 + shift}, {20 + shift}) + Media);
}

TEST_F(FastStart, FilesItCannotShiftExactlyStayAsWritten) {
    const std::string moov = Moov({MediaAt}, {MediaAt + 4});
    // A size field of 1 means that the real size follows the type as 64 bits. Here that is 24: a
    // 16-byte header and 8 bytes of media.
    const std::string largeMedia =
        BE32(1) + "mdat" + std::string(4, '\0') + BE32(16 + 8) + std::string(8, 'm');
    // A child size of 4 is smaller than the child's own header. A walker that trusted it would
    // step into the middle of that header.
    const std::string tinyChild = Box("moov", BE32(4) + "junk" + Track(Table("stco", {9})));
    const std::string co64 =
        Box("moov", Box("trak", Box("mdia", Box("minf", Box("stbl", Table("co64", {0, 36}))))));
    // Claims 1000 entries but holds one, so following the count would run past the end of the
    // table.
    const std::string longCount =
        Box("moov", Track(Box("stco", BE32(0) + BE32(1000) + BE32(MediaAt))));
    const std::string shortTable = Box("moov", Track(Box("stco", BE32(0))));
    // The child claims 400 bytes inside an index of 24.
    const std::string childPastEnd = Box("moov", BE32(400) + "trak" + std::string(8, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Rows without `Free` have their media bytes at 40 to 103, so the offsets 48 and 52 in `moov`
    // still point into the media and the named defect is what differs. In the offset rows, 48 + 64
    // = 112 is the first byte of the index itself, and 0xFFFFFFF0 + 268 would wrap round to 252 in
    // 32 bits.
    const Case cases[] = {
        {"no index", Ftyp + Free + Media},
        {"64-bit media size", Ftyp + largeMedia + moov},
        {"index already first", Ftyp + moov + Free + Media},
        {"media running to the end (size 0)", Ftyp + moov + BE32(0) + "mdat" + "abc"},
        {"media after the index", Ftyp + Media + moov + Media},
        {"two indexes", Ftyp + Media + moov + moov},
        {"type box not first", Free + Ftyp + Media + moov},
        {"top-level size below 8", Ftyp + Media + BE32(5) + "free" + moov},
        {"box past the end of the file", Ftyp + Media + BE32(4000) + "moov"},
        {"trailing bytes", Ftyp + Media + moov + "xyz"},
        {"child of the index below 8", Ftyp + Media + tinyChild},
        {"child past its parent", Ftyp + Media + childPastEnd},
        {"64-bit chunk offsets", Ftyp + Free + Media + co64},
        {"entry count past the table", Ftyp + Free + Media + longCount},
        {"chunk table without a count", Ftyp + Free + Media + shortTable},
        {"offset into the index", Ftyp + Free + Media + Moov({MediaAt + 64}, {MediaAt})},
        {"offset past 2^32 - 1", Ftyp + Free + Media + Moov({0xFFFF'FFF0u}, {MediaAt})},
        {"empty file", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rewrite(c.bytes), c.bytes) << c.what;
}

TEST_F(FastStart, StaleWorkFileIsReplacedAndAMissingFileIsLeftAlone) {
    // A leftover from an interrupted run must neither block the move nor leak its bytes into the
    // result.
    WriteAll(Path("tmp.mp4"), "stale");
    const std::string moov = Moov({8}, {9});
    EXPECT_EQ(Rewrite(Media + moov),
              Moov({8 + uint32_t(moov.size())}, {9 + uint32_t(moov.size())}) + Media);

    // A missing input must not be created as an empty file, and no work file may appear for it.
    FastStartMP4(Folder(), "missing.mp4");
    EXPECT_FALSE(QFile::exists(Path("missing.mp4")));
    EXPECT_FALSE(QFile::exists(Path("tmp.mp4")));
}

TEST_F(FastStart, NamesBeyondAsciiAndTheWorkFileNameItself) {
    const std::string moov = Moov({8}, {9});
    const std::string expected =
        Moov({8 + uint32_t(moov.size())}, {9 + uint32_t(moov.size())}) + Media;
    // The second name is that of the work file, so input and output would be one file if the
    // function did not tell them apart.
    for (const QString& name : {QStringLiteral("Übung – 日本.mp4"), QStringLiteral("tmp.mp4")}) {
        WriteAll(Path(name), Media + moov);
        FastStartMP4(Folder(), name);
        EXPECT_EQ(ReadAllText(Path(name)), expected) << name.toStdString();
        // Counting the files catches a leftover under any name, which looking for "tmp.mp4" alone
        // would miss.
        EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 1) << name.toStdString();
        // The next name expects to be the single file in the folder.
        QFile::remove(Path(name));
    }
}

// A write that fails part-way (the disk is full) keeps the original and leaves no work file.
TEST_F(FastStart, FailedWriteKeepsTheOriginal) {
    const std::string original = Ftyp + Free + std::string(Media) + Moov({MediaAt}, {MediaAt});
    // Written before the limit is lowered, since the limit would cut this file short too.
    WriteAll(Path(), original);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error instead, as it would on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Half of 380 bytes is 190, so the copy starts well and fails on the way. Only the soft limit
    // is lowered, because an unprivileged process could not raise the hard one again.
    small.rlim_cur = rlim_t(original.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    FastStartMP4(Folder(), "video.mp4");
    // The limit and the signal handler belong to the whole process, so both are put back before
    // the checks and the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadAllText(Path()), original);
    EXPECT_FALSE(QFile::exists(Path("tmp.mp4")));
}

// Random damage to a good file: the result is always the input itself or a rewrite of the same
// size that starts with the index, after the type box when the file starts with one.
TEST_F(FastStart, DamagedFilesAreRewrittenWholeOrLeftAlone) {
    const std::string good = Ftyp + Free + Media + Moov({MediaAt, MediaAt + 3}, {MediaAt + 7});
    // The fixed seed repeats the same damage on each run, so a run number in a failure message is
    // enough to find the case again.
    std::mt19937 random(37);
    int rewritten = 0;
    for (int run = 0; run < 600; ++run) {
        std::string bytes = good;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % bytes.size();
            // One time in three the byte is replaced by a random one, otherwise a single bit is
            // flipped. Small flips keep many files nearly valid, which gets them past the first
            // checks.
            bytes[at] =
                (random() % 3 == 0) ? char(random()) : char(bytes[at] ^ (1 << (random() % 8)));
        }
        // About one file in eight is also cut to a shorter length, which can be zero.
        if (random() % 8 == 0)
            bytes.resize(random() % bytes.size());
        const std::string result = Rewrite(bytes);
        ASSERT_EQ(result.size(), bytes.size()) << run;
        // An empty or refused file comes back equal to its input, so the header reads below are
        // reached only for a changed file.
        if (result != bytes) {
            ++rewritten;
            const size_t indexAt = result.substr(4, 4) == "ftyp" ? BoxSizeAt(result, 0) : 0;
            EXPECT_EQ(result.substr(indexAt + 4, 4), "moov") << run;
        }
    }
    // Without this the test would also pass if each damaged file were simply refused.
    EXPECT_GT(rewritten, 0);
}

// The frames of a real encode, as ffmpeg's per-frame checksums: they must survive the move.
std::string FrameChecksums(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "framemd5", "-"});
    // An ffmpeg that is absent, too slow or failing gives an empty string, which the caller must
    // rule out before it compares.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(ffmpeg.readAllStandardOutput());
    // Drops the header lines that start with '#', leaving the lines for the frames.
    return text.remove(QRegularExpression("^#.*\n", QRegularExpression::MultilineOption))
        .toStdString();
}

TEST_F(FastStart, RealEncodeDecodesTheSameWithItsIndexFirst) {
    TMFEncoderH264Ex encoder;
    encoder.SetParams(64, 48, 30, 80, true, 44100, 16000, Folder() + "clip");
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK) << encoder.LastError().toStdString();
    std::vector<uint8_t> frame(64 * 48 * 4);
    for (int i = 0; i < 20; ++i) {
        // The highest value is 19 * 12 = 228, so no two frames share a grey level and a swapped
        // frame would show in the checksums.
        std::fill(frame.begin(), frame.end(), uint8_t(i * 12));
        std::vector<uint8_t> sound(size_t(encoder.AudioChunkBytes()), uint8_t(i));
        ASSERT_EQ(encoder.AddVideoFrame(frame.data()), MF_S_OK);
        ASSERT_EQ(encoder.AddAudioFrame(sound.data()), MF_S_OK);
    }
    ASSERT_EQ(encoder.StopEncode(), MF_S_OK);
    const std::string before = ReadAllText(Path("clip.mp4"));
    const std::string frames = FrameChecksums(Path("clip.mp4"));
    // Two failed ffmpeg runs would compare equal at the end, so an empty list has to stop the test
    // here.
    ASSERT_FALSE(frames.empty());
    ASSERT_NE(before.find("moov"), std::string::npos);
    // The move is tested only if the encoder leaves its index behind the media; otherwise the
    // checks below would pass without any work done.
    ASSERT_GT(before.find("moov"), before.find("mdat")) << "the encoder already moved its index";

    FastStartMP4(Folder(), "clip.mp4");
    const std::string after = ReadAllText(Path("clip.mp4"));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(4, 4), "ftyp");
    EXPECT_EQ(after.substr(BoxSizeAt(after, 0) + 4, 4), "moov");
    EXPECT_EQ(FrameChecksums(Path("clip.mp4")), frames);
}

} // namespace
