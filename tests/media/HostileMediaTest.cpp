// Damaged and hostile files for every video reader, made here: cut at many points, with lying
// counts and huge declared sizes. Each file must give a clear error or a picture, in a child
// process whose memory is bounded, so that a reader allocating what the file claims instead of
// what it holds fails the test.
#include "media/UVideoReader.h"
#include "media/UVideoReaderAnimated.h"
#include "media/UVideoReaderGIF.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/WebPCodec.h"
#include "platform/media/ComposedCheckpoints.h"
#include "platform/media/MediaType.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/media/HostileAnimations.h"
#include "tests/support/media/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr std::int64_t MemoryBudget = std::int64_t(768) << 20;

QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// "ok" when the reader took the file and gave a picture, "error: <text>" when it refused it
// with a reason, "silent error" when it refused it without one.
// "ok" when the reader shows the picture half-way, followed by its last pixel (B G R A) when
// `withLastPixel`.
QString ShowHalfWay(const QString& path, bool withLastPixel = false) {
    TVideoReaderEx reader(path);
    if (!reader.IsValid())
        return reader.ErrorText().isEmpty() ? QStringLiteral("silent error")
                                            : "error: " + reader.ErrorText();
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 4);
    // Video readers answer the first, the readers of transparent pictures the second.
    reader.GetFrame(reader.GetDurationMs() / 2, picture.data());
    reader.GetFrame(
        reader.GetDurationMs() / 2,
        TFrameTarget{picture.data(), reader.GetWidth() * 4, reader.GetWidth(), reader.GetHeight()});
    if (!withLastPixel)
        return QStringLiteral("ok");
    return "ok " + QByteArray(reinterpret_cast<const char*>(&picture.back() - 3), 4).toHex();
}

QString OpenAndShow(const QString& path) {
    return bounded::Run(MemoryBudget, [&] { return ShowHalfWay(path); });
}

bool IsClearOutcome(const QString& outcome) {
    return outcome == "ok" || (outcome.startsWith("error: ") && outcome.size() > 7);
}

class HostileMedia : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    QByteArray Valid(const QString& name) {
        const QString path = Path(name);
        const QString extension = TVideoReaderEx::ExtensionOf(name);
        if (extension == ".gif")
            fixtures::writeGif(path, {{10, 10, 10}, {2}, {}});
        else if (extension == ".webp")
            fixtures::writeWebP(path, {100, 100, 100});
        else {
            fixtures::VideoSpec spec;
            spec.frames = 6;
            spec.gop = 3;
            spec.muxer = extension == ".avi" ? "avi" : extension == ".wmv" ? "asf" : "mp4";
            spec.encoder = extension == ".avi" ? "mpeg4" : extension == ".wmv" ? "wmv2" : "libx264";
            fixtures::writeVideo(path, spec);
        }
        return ReadWhole(path);
    }

    // Opens `bytes` as a file of this name in a bounded child.
    QString Open(const QString& name, const QByteArray& bytes) {
        WriteAll(Path(name), bytes);
        return OpenAndShow(Path(name));
    }

    QTemporaryDir dir;
};

// Every reader, its file cut at about twenty points (the 7-byte GIF among them) and not cut.
TEST_F(HostileMedia, CutFilesGiveAClearErrorOrAPicture) {
    for (const char* name : {"clip.gif", "clip.webp", "clip.avi", "clip.wmv", "clip.mp4"}) {
        const QByteArray whole = Valid(name);
        ASSERT_GT(whole.size(), 40) << name;
        EXPECT_EQ(Open(QString("whole.") + QString(name).section('.', 1), whole), "ok") << name;
        std::vector<qsizetype> cuts = {0, 1, 7, 13, whole.size() - 1};
        for (int i = 1; i < 16; ++i)
            cuts.push_back(whole.size() * i / 16);
        for (qsizetype cut : cuts) {
            const QString outcome =
                Open(QString("cut.") + QString(name).section('.', 1), whole.left(cut));
            EXPECT_TRUE(IsClearOutcome(outcome))
                << name << " cut at " << cut << ": " << outcome.toStdString();
        }
    }
}

// What the still-picture readers make of the file: "error: <text>" or "ok".
// "ok" when the still-picture reader gives a picture, as ShowHalfWay.
QString ReadStill(const QString& path, bool withLastPixel = false) {
    QString error;
    const QImage image = path.endsWith(".gif") ? platform::imaging::readGif(path, error)
                                               : platform::imaging::readWebP(path, error);
    if (image.isNull())
        return "error: " + error;
    if (!withLastPixel)
        return QStringLiteral("ok");
    const QRgb last = image.pixel(image.width() - 1, image.height() - 1);
    const uint8_t bgra[4] = {uint8_t(qBlue(last)), uint8_t(qGreen(last)), uint8_t(qRed(last)),
                             uint8_t(qAlpha(last))};
    return "ok " + QByteArray(reinterpret_cast<const char*>(bgra), 4).toHex();
}

QString ShowStill(const QString& path) {
    return bounded::Run(MemoryBudget, [&] { return ReadStill(path); });
}

constexpr qint64 ThreeGigabytes = qint64(3) << 30;

// `head` followed by a hole up to three gigabytes: nothing of the hole is stored.
bool MakeSparse(const QString& path, const QByteArray& head) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
           file.resize(ThreeGigabytes);
}

// The start of a valid file: a GIF's logical screen with its colours, a WebP's RIFF header
// saying it holds the three gigabytes and its first chunk.
QByteArray ValidStart(const QString& extension) {
    if (extension == ".gif")
        return QByteArray("GIF89a\x10\0\x10\0\x80\0\0\0\0\0\xff\xff\xff", 19);
    QByteArray riff("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\x02\0\0\0\x0f\0\0\x0f\0\0", 30);
    qToLittleEndian(quint32(ThreeGigabytes - 8), riff.data() + 4);
    return riff;
}

// What can stand at a picture's name in place of a picture file: the readers open each without
// waiting (a FIFO would wait for a writer for ever), refuse what is no regular file before
// reading from it (a device never ends), and judge a file by its first bytes before reading the
// rest (three gigabytes of hole are not read into memory to be refused after).
struct NoPictureFile {
    const char* name;
    std::function<bool(const QString& path, const QString& extension)> make;
    bool regular; // false: refused as no regular file
};

const NoPictureFile noPictureFiles[] = {
    {"Fifo", [](const QString& path, const QString&) { return FifoGuard::Make(path); }, false},
    {"LinkToADevice",
     [](const QString& path, const QString&) { return QFile::link("/dev/zero", path); }, false},
    {"Folder", [](const QString& path, const QString&) { return QDir().mkdir(path); }, false},
    {"HoleOfThreeGigabytes",
     [](const QString& path, const QString&) { return MakeSparse(path, {}); }, true},
    {"ValidStartThenAHoleOfThreeGigabytes",
     [](const QString& path, const QString& extension) {
         return MakeSparse(path, ValidStart(extension));
     },
     true},
};

TEST_F(HostileMedia, AnimationsThatAreNoPictureFileAreRefusedAtOnceWithinBoundedMemory) {
    for (const QString extension : {".gif", ".webp"})
        for (const NoPictureFile& c : noPictureFiles) {
            SCOPED_TRACE(c.name + extension.toStdString());
            const QString path = Path(c.name + extension);
            ASSERT_TRUE(c.make(path, extension));
            // A reader that waits on the FIFO is freed after a while, and the test fails.
            const FifoGuard guard(path, std::chrono::seconds(20));
            for (const QString& outcome : {OpenAndShow(path), ShowStill(path)}) {
                EXPECT_TRUE(outcome.startsWith("error: ")) << outcome.toStdString();
                if (!c.regular) {
                    EXPECT_TRUE(outcome.endsWith("it is not a regular file."))
                        << outcome.toStdString();
                }
            }
            EXPECT_FALSE(guard.Freed());
        }
}

void Put16(QByteArray& bytes, qsizetype at, int value) {
    qToLittleEndian(quint16(value), bytes.data() + at);
}

void Put24(QByteArray& bytes, qsizetype at, int value) {
    for (int i = 0; i < 3; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A GIF of a few bytes: screen and one frame of the given sizes, two colours, an empty image.
QByteArray TinyGif(int screenWidth, int screenHeight, int frameWidth, int frameHeight) {
    QByteArray gif("GIF89a");
    gif.append(7, 0);
    Put16(gif, 6, screenWidth);
    Put16(gif, 8, screenHeight);
    gif[10] = char(0x80); // a global table of two colours
    gif.append(QByteArray("\0\0\0\xff\xff\xff", 6));
    gif.append(QByteArray("\x2c\0\0\0\0\0\0\0\0\0", 10));
    Put16(gif, gif.size() - 5, frameWidth);
    Put16(gif, gif.size() - 3, frameHeight);
    gif.append(QByteArray("\x02\x02\x44\x01\x00\x3b", 6)); // code size, one sub-block, end
    return gif;
}

struct Forgery {
    const char* name;
    const char* file; // the valid file it starts from ("" for none)
    std::function<QByteArray(QByteArray)> forge;
    bool refused; // true: the reader must refuse it; false: either outcome, clearly
};

qsizetype Find(const QByteArray& bytes, const QByteArray& what) {
    const qsizetype at = bytes.indexOf(what);
    EXPECT_GE(at, 0) << what.toStdString();
    return at;
}

// The File Properties Object of an ASF file, by its GUID as stored.
qsizetype AsfFileProperties(const QByteArray& bytes) {
    return Find(bytes, QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365"));
}

const Forgery forgeries[] = {
    {"GifOfAFewBytesWithAHugeScreen", "", [](QByteArray) { return TinyGif(19999, 19999, 1, 1); },
     true},
    {"GifWithAHugeFrameOnASmallScreen", "", [](QByteArray) { return TinyGif(16, 16, 9000, 8000); },
     true},
    {"GifWithEightMillionPixelFramesInFortyBytes", "",
     [](QByteArray) { return TinyGif(4000, 4000, 4000, 4000); }, false},
    {"WebPWithAHugeCanvas", "clip.webp",
     [](QByteArray b) {
         // The extended header's canvas size, stored minus one in 24 bits.
         const qsizetype vp8x = Find(b, "VP8X") + 8;
         Put24(b, vp8x + 4, 19998);
         Put24(b, vp8x + 7, 19998);
         return b;
     },
     true},
    {"AviClaimingTwoBillionFramesAtAHighRate", "clip.avi",
     [](QByteArray b) {
         const qsizetype header = Find(b, "strh") + 8;
         qToLittleEndian(quint32(1), b.data() + header + 20);          // scale
         qToLittleEndian(quint32(1000000), b.data() + header + 24);    // rate
         qToLittleEndian(quint32(0x7FFFFFFF), b.data() + header + 32); // length
         const qsizetype main = Find(b, "avih") + 8;
         qToLittleEndian(quint32(1), b.data() + main);               // µs per frame
         qToLittleEndian(quint32(0x7FFFFFFF), b.data() + main + 16); // total frames
         return b;
     },
     false},
    {"WmvClaimingAMonthOfPlay", "clip.wmv",
     [](QByteArray b) {
         const qsizetype properties = AsfFileProperties(b);
         const quint64 month = quint64(30) * 24 * 3600 * 10000000;
         qToLittleEndian(month, b.data() + properties + 64); // play duration
         qToLittleEndian(month, b.data() + properties + 72); // send duration
         return b;
     },
     false},
    {"Mp4WithFourBillionSamplesAndNoSizeTable", "clip.mp4",
     [](QByteArray b) {
         const qsizetype stts = Find(b, "stts") - 4;
         qToBigEndian(quint32(0xFFFFFFFF), b.data() + stts + 16); // first entry's count
         b.replace(Find(b, "stsz"), 4, "xxxx");
         return b;
     },
     true},
    {"Mp4WithFourBillionSamplesOfOneByte", "clip.mp4",
     [](QByteArray b) {
         const qsizetype stts = Find(b, "stts") - 4;
         qToBigEndian(quint32(0xFFFFFFFF), b.data() + stts + 16);
         const qsizetype stsz = Find(b, "stsz") - 4;
         qToBigEndian(quint32(1), b.data() + stsz + 12);          // every sample 1 byte
         qToBigEndian(quint32(0xFFFFFFFF), b.data() + stsz + 16); // this many samples
         return b;
     },
     false},
};

class HostileMediaForgery : public HostileMedia, public testing::WithParamInterface<Forgery> {};

TEST_P(HostileMediaForgery, GivesAClearErrorWithinBoundedMemory) {
    const Forgery& f = GetParam();
    const QString file = f.file;
    const QByteArray bytes = f.forge(file.isEmpty() ? QByteArray() : Valid(file));
    const QString name = "forged." + (file.isEmpty() ? QString("gif") : file.section('.', 1));
    const QString outcome = Open(name, bytes);
    if (f.refused)
        EXPECT_TRUE(outcome.startsWith("error: ") && outcome.size() > 7) << outcome.toStdString();
    else
        EXPECT_TRUE(IsClearOutcome(outcome)) << outcome.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forgeries, HostileMediaForgery, testing::ValuesIn(forgeries),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of a few hundred kilobytes that cost gigabytes or minutes to a reader that keeps what
// their frames decode to, reads chunks it has no use for, or walks its list of frames again for
// each frame. Each is opened, shown half-way and read as a still picture in a child bounded in
// memory and in processor time.
struct CostlyFile {
    const char* name;
    const char* extension;
    std::function<bool(const QString& path)> make;
    const char* refusal;   // the error's text, or nullptr when the file is taken
    const char* lastPixel; // B G R A in hex of the picture shown, or nullptr: not checked
};

constexpr int CpuSeconds = 20;

// `work` in a child bounded in memory and in processor time.
QString RunBounded(const std::function<QString()>& work) {
    return bounded::Run(MemoryBudget, [&] {
        const rlimit seconds{CpuSeconds, CpuSeconds};
        setrlimit(RLIMIT_CPU, &seconds);
        return work();
    });
}

// A valid animation, then a chunk of another writer of `junkBytes` bytes that are a hole.
bool WebPThenJunk(const QString& path, qint64 junkBytes) {
    fixtures::writeWebP(path, {100, 100, 100});
    QByteArray bytes = ReadWhole(path);
    const qint64 total = bytes.size() + 8 + junkBytes;
    bytes.append(fixtures::riffChunk("JUNK", {}));
    qToLittleEndian(quint32(junkBytes), bytes.data() + bytes.size() - 4);
    qToLittleEndian(quint32(total - 8), bytes.data() + 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.resize(total);
}

// An animation on the largest canvas whose one frame, as large, is a gigabyte of hole.
bool WebPFrameOfAHole(const QString& path) {
    constexpr qint64 HoleBytes = qint64(1) << 30;
    QByteArray bytes("RIFF\0\0\0\0WEBP", 12);
    bytes.append(fixtures::riffChunk("VP8X", QByteArray("\x02\0\0\0\xff\x1f\0\xff\x1f\0", 10)));
    bytes.append(fixtures::riffChunk("ANIM", QByteArray(6, '\0')));
    QByteArray frame = fixtures::riffChunk("ANMF", {});
    qToLittleEndian(quint32(HoleBytes), frame.data() + 4);
    frame.append(QByteArray("\0\0\0\0\0\0\xff\x1f\0\xff\x1f\0\x64\0\0\0", 16));
    bytes.append(frame);
    const qint64 total = bytes.size() - 16 + HoleBytes;
    qToLittleEndian(quint32(total - 8), bytes.data() + 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.resize(total);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The colour of the pictures made by hand (B G R A in hex: 204060ff).
constexpr uint32_t MadeColour = 0xFF604020;

QByteArray Sides24(int width, int height) {
    QByteArray sides(6, '\0');
    Put24(sides, 0, width - 1);
    Put24(sides, 3, height - 1);
    return sides;
}

// The start of an animation on a canvas of `side` × `side` pixels, up to its first frame.
QByteArray AnimationStart(int side) {
    return QByteArray("RIFF\0\0\0\0WEBP", 12)
        .append(fixtures::riffChunk("VP8X", QByteArray("\x02\0\0\0", 4) + Sides24(side, side)))
        .append(fixtures::riffChunk("ANIM", QByteArray(6, '\0')));
}

// A frame at (0, 0) of `side` × `side` pixels, 100 ms, not blended, whose picture is one colour
// in a chunk that states `pictureBytes` bytes (0: its own size), the rest of them a hole.
QByteArray OneColourFrame(int side, qint64 pictureBytes = 0) {
    QByteArray picture = fixtures::oneColourLosslessChunk(side, side, MadeColour);
    if (pictureBytes > 0)
        qToLittleEndian(quint32(pictureBytes), picture.data() + 4);
    return QByteArray(6, '\0').append(Sides24(side, side)).append("\x64\0\0\x02", 4) + picture;
}

// `start`, then `count` frame chunks that each hold `frame` and state `frameBytes` bytes, the
// rest of them a hole: a file of gigabytes of which a few bytes are stored.
bool SparseFramesWebP(const QString& path, const QByteArray& start, const QByteArray& frame,
                      qint64 frameBytes, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(start) != start.size())
        return false;
    QByteArray chunk = fixtures::riffChunk("ANMF", {}) + frame;
    qToLittleEndian(quint32(frameBytes), chunk.data() + 4);
    qint64 at = start.size();
    for (int i = 0; i < count; ++i, at += 8 + frameBytes)
        if (!file.seek(at) || file.write(chunk) != chunk.size())
            return false;
    QByteArray riffSize(4, '\0');
    qToLittleEndian(quint32(at - 8), riffSize.data());
    return file.resize(at) && file.seek(4) && file.write(riffSize) == 4;
}

// `count` chunks named `name` without data after a valid animation.
bool WebPThenEmptyChunks(const QString& path, const char* name, int count) {
    fixtures::writeWebP(path, {100, 100, 100});
    QByteArray bytes = ReadWhole(path);
    const QByteArray empty = fixtures::riffChunk(name, {});
    bytes.reserve(bytes.size() + qsizetype(count) * empty.size());
    for (int i = 0; i < count; ++i)
        bytes.append(empty);
    fixtures::fixRiffSize(bytes);
    return WriteBytes(path, bytes);
}

// A GIF of `count` frames of no pixels.
QByteArray EmptyFramesGif(int count) {
    QByteArray gif = TinyGif(16, 16, 0, 0);
    gif.chop(1);
    const QByteArray frame("\x2c\0\0\0\0\0\0\0\0\0\x02\0", 12);
    gif.reserve(gif.size() + qsizetype(count) * frame.size());
    for (int i = 1; i < count; ++i)
        gif.append(frame);
    return gif.append(';');
}

const CostlyFile costlyFiles[] = {
    {"GifOfSixteenFramesOf8192By8192PixelsInAFewHundredKilobytes", ".gif",
     [](const QString& path) { return WriteBytes(path, fixtures::deferredClearGif(8192, 16)); },
     nullptr, "ffffffff"},
    {"GifOfFortyEightFramesOf8192By8192PixelsLeftInPlace", ".gif",
     [](const QString& path) {
         return WriteBytes(
             path, fixtures::deferredClearGif(8192, 48, fixtures::GifFrameEnd::LeftInPlace));
     },
     nullptr, "ffffffff"},
    {"GifOfMoreFramesThanTheLongestRecording", ".gif",
     [](const QString& path) {
         return WriteBytes(path, EmptyFramesGif(platform::media::MaxAnimationFrames + 1));
     },
     "frames"},
    {"WebPOfAHundredThousandFrames", ".webp",
     [](const QString& path) { return WriteBytes(path, fixtures::onePixelFramesWebP(100000)); },
     nullptr, "204060ff"},
    {"WebPOfMoreFramesThanTheLongestRecording", ".webp",
     [](const QString& path) {
         return WebPThenEmptyChunks(path, "ANMF", platform::media::MaxAnimationFrames);
     },
     "more chunks than a picture has"},
    {"WebPThenAGigabyteOfJunk", ".webp",
     [](const QString& path) { return WebPThenJunk(path, qint64(1) << 30); }, nullptr},
    {"WebPThenFourGigabytesOfJunk", ".webp",
     [](const QString& path) { return WebPThenJunk(path, 0xFFFFFF00); }, nullptr},
    {"WebPWhoseFrameIsAGigabyteOfHole", ".webp", WebPFrameOfAHole, "holds no picture"},
    // A frame lies on the canvas: seven frames that each state 8192 × 8192 pixels on a canvas
    // of 16 × 16, each in a chunk of 512 MB of hole, are refused before any is read.
    {"WebPOfSixteenBySixteenPixelsWhoseFramesStateTheLargestSize", ".webp",
     [](const QString& path) {
         return SparseFramesWebP(path, AnimationStart(16), OneColourFrame(8192), qint64(512) << 20,
                                 7);
     },
     "The WebP file is damaged", nullptr},
    // Only a frame's picture is read, not the rest of its chunk: a frame as large as its canvas
    // (the largest whose lossless decoding, a picture as large, fits in the budget beside the
    // canvas and the picture shown) in a chunk of as many bytes as such a frame may take.
    {"WebPOfAFrameOfTheCanvasThenAHoleInItsChunk", ".webp",
     [](const QString& path) {
         constexpr int Side = 6144;
         return SparseFramesWebP(path, AnimationStart(Side), OneColourFrame(Side),
                                 64 * 1024 + 8 * qint64(Side) * Side, 1);
     },
     nullptr, "204060ff"},
    // A frame's picture is read when the frame is drawn: 32 frames of 32 MB each (pictures that
    // state that size, a hole after their first bytes), of which a player shows one.
    {"WebPOfThirtyTwoFramesOfThirtyTwoMegabytesEach", ".webp",
     [](const QString& path) {
         constexpr qint64 FrameBytes = qint64(32) << 20;
         return SparseFramesWebP(path, AnimationStart(2048),
                                 OneColourFrame(2048, FrameBytes - 16 - 8), FrameBytes, 32);
     },
     nullptr, "204060ff"},
    // Only what the decoder takes of a picture chunk is read: a frame as large as its canvas
    // whose picture chunk states all the bytes such a frame may take, a hole after its first
    // bytes. The frame is large enough that the whole chunk does not fit in the budget beside the
    // canvas, the picture shown and the lossless decoding's own picture.
    {"WebPOfALargeFrameWhosePictureChunkStatesItsWholeAllowance", ".webp",
     [](const QString& path) {
         constexpr int Side = 6800;
         constexpr qint64 FrameBytes = 64 * 1024 + 8 * qint64(Side) * Side;
         return SparseFramesWebP(path, AnimationStart(Side),
                                 OneColourFrame(Side, FrameBytes - 16 - 8), FrameBytes, 1);
     },
     nullptr, "204060ff"},
    // A step to the next frame touches only the frame's rectangle, not the whole canvas.
    {"WebPOfOnePixelFramesOnTheLargestCanvas", ".webp",
     [](const QString& path) { return WriteBytes(path, fixtures::onePixelFramesWebP(1000, 8191)); },
     nullptr, "204060ff"},
    {"WebPOfFourThousandOnePixelFramesOnALargeCanvas", ".webp",
     [](const QString& path) { return WriteBytes(path, fixtures::onePixelFramesWebP(4000, 4095)); },
     nullptr, "204060ff"},
    {"WebPThenSixtyFourMegabytesOfEmptyChunks", ".webp",
     [](const QString& path) { return WebPThenEmptyChunks(path, "JUNK", 8 << 20); },
     "more chunks than a picture has"},
};

void PrintTo(const CostlyFile& c, std::ostream* out) {
    *out << c.name;
}

class HostileMediaCost : public HostileMedia, public testing::WithParamInterface<CostlyFile> {};

TEST_P(HostileMediaCost, IsReadWithinBoundedMemoryAndTime) {
    const CostlyFile& c = GetParam();
    const QString path = Path(QString(c.name) + c.extension);
    ASSERT_TRUE(c.make(path));
    const bool withLastPixel = c.lastPixel != nullptr;
    for (const auto read : {ShowHalfWay, ReadStill}) {
        const QString outcome = RunBounded([&] { return read(path, withLastPixel); });
        if (c.refusal)
            EXPECT_TRUE(outcome.startsWith("error: ") && outcome.contains(c.refusal))
                << outcome.toStdString();
        else
            EXPECT_EQ(outcome.toStdString(),
                      withLastPixel ? std::string("ok ") + c.lastPixel : std::string("ok"));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMediaCost, testing::ValuesIn(costlyFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Files each seek of which costs the whole file to a reader that composes every picture again
// from the file's first frame: GIF frames that state a transparent colour none of their pixels
// is (nothing in their headers says they hide the frames below), GIF frames a pixel narrower
// and shorter than the screen, and a WebP whose first frame is the only one drawn on a clear
// canvas. Each is shown as a user steps through it: at its end, ten frames back one by one, then at
// a quarter, half and three quarters, in a child bounded in memory and in processor time.
struct SeekedFile {
    const char* name;
    const char* extension;
    std::function<QByteArray()> make;
    int frameMs;
    const char* pixels; // the first and the last pixel (B G R A in hex) shown at the last seek
    bool surveyedFirst = false; // stepped through once surveyed (TVideoReaderAnimated::SurveyStep)
};

// A GIF of white frames of `side` - 1 pixels square left in place on a screen of `side`.
QByteArray NarrowerFramesGif(int side, int frames) {
    QByteArray gif =
        fixtures::deferredClearGif(side - 1, frames, fixtures::GifFrameEnd::LeftInPlace);
    qToLittleEndian(quint16(side), gif.data() + 6);
    qToLittleEndian(quint16(side), gif.data() + 8);
    return gif;
}

const SeekedFile seekedFiles[] = {
    {"GifOfTwentyFourFramesOf3072By3072PixelsStatingATransparentColour", ".gif",
     [] {
         return fixtures::deferredClearGif(
             3072, 24, fixtures::GifFrameEnd::LeftInPlaceStatingATransparentColour);
     },
     100, "ffffffff ffffffff"},
    {"GifOfTwentyFourFramesOf3071By3071PixelsOnALargerScreen", ".gif",
     [] { return NarrowerFramesGif(3072, 24); }, 100, "ffffffff 00000000"},
    {"WebPOfAHundredThousandOnePixelFramesOnALargeCanvas", ".webp",
     [] { return fixtures::onePixelFramesWebP(100000, 4095); }, 10, "00000000 204060ff"},
    // Its pictures are too large to keep run-length coded within the budget: the seeks after the
    // survey still start from pictures kept.
    {"GifOfSixteenFramesOf4096By4096StripesSurveyedFirst", ".gif",
     [] { return fixtures::stripedGif(4096, 16); }, 100, "00000000 ffffffff", true},
};

void PrintTo(const SeekedFile& c, std::ostream* out) {
    *out << c.name;
}

QString PixelHex(const std::vector<uint8_t>& picture, size_t at) {
    return QByteArray(reinterpret_cast<const char*>(&picture[at]), 4).toHex();
}

// Surveys the animation `reader` reads through to its end.
void Survey(TVideoReaderEx& reader) {
    auto* animation = dynamic_cast<TVideoReaderAnimated*>(reader.Reader());
    ASSERT_NE(animation, nullptr);
    while (animation->SurveyStep()) {
    }
    EXPECT_TRUE(animation->Surveyed());
}

// The times a user steps through an animation of `endMs` at: its end, ten frames back one by
// one, then a quarter, half and three quarters.
std::vector<int> StepTimes(int endMs, int frameMs) {
    std::vector<int> times;
    for (int back = 0; back <= 10; ++back)
        times.push_back(endMs - frameMs / 2 - back * frameMs);
    for (const int timeMs : {endMs / 4, endMs / 2, endMs * 3 / 4})
        times.push_back(timeMs);
    return times;
}

QString StepThrough(const QString& path, int frameMs, bool surveyedFirst) {
    TVideoReaderEx reader(path);
    if (!reader.IsValid())
        return "error: " + reader.ErrorText();
    if (surveyedFirst)
        Survey(reader);
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 4);
    const TFrameTarget target{picture.data(), reader.GetWidth() * 4, reader.GetWidth(),
                              reader.GetHeight()};
    for (const int timeMs : StepTimes(reader.GetDurationMs(), frameMs))
        reader.GetFrame(timeMs, target);
    return "ok " + PixelHex(picture, 0) + " " + PixelHex(picture, picture.size() - 4);
}

class HostileMediaSeeks : public HostileMedia, public testing::WithParamInterface<SeekedFile> {};

TEST_P(HostileMediaSeeks, StepsBackAndSeeksWithinBoundedMemoryAndTime) {
    const SeekedFile& c = GetParam();
    const QString path = Path(QString(c.name) + c.extension);
    ASSERT_TRUE(WriteBytes(path, c.make()));
    const QString outcome =
        RunBounded([&] { return StepThrough(path, c.frameMs, c.surveyedFirst); });
    EXPECT_EQ(outcome.toStdString(), std::string("ok ") + c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMediaSeeks, testing::ValuesIn(seekedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The same files stepped through as the editor asks before any survey: each seek within the
// bound of the thread that paints (TVideoReaderAnimated::SeekWork), of frames of `framePixels`
// pixels each, whatever the file's length; the clip's thread then brings the last frame asked.
struct BoundedSeek {
    const char* name;
    const char* extension;
    std::function<QByteArray()> make;
    int frameMs;
    int64_t framePixels;
    const char* pixels; // the first and the last pixel (B G R A in hex) of the last frame asked
};

const BoundedSeek boundedSeeks[] = {
    {"GifOfSixtyFourFramesOf2048By2048PixelsStatingATransparentColour", ".gif",
     [] {
         return fixtures::deferredClearGif(
             2048, 64, fixtures::GifFrameEnd::LeftInPlaceStatingATransparentColour);
     },
     100, int64_t(2048) * 2048, "ffffffff ffffffff"},
    {"WebPOfAHundredThousandOnePixelFramesOnALargeCanvas", ".webp",
     [] { return fixtures::onePixelFramesWebP(100000, 4095); }, 10, 1, "00000000 204060ff"},
};

void PrintTo(const BoundedSeek& c, std::ostream* out) {
    *out << c.name;
}

// "ok" and the pixels of the last frame asked, or the first seek that drew past the bound.
QString StepThroughWithinTheBound(const QString& path, const BoundedSeek& c) {
    TVideoReaderEx reader(path);
    if (!reader.IsValid())
        return "error: " + reader.ErrorText();
    auto* animation = dynamic_cast<TVideoReaderAnimated*>(reader.Reader());
    if (!animation)
        return QStringLiteral("error: not an animation");
    std::vector<uint8_t> picture(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 4);
    const TFrameTarget target{picture.data(), reader.GetWidth() * 4, reader.GetWidth(),
                              reader.GetHeight()};
    const int64_t frameWork = platform::media::ComposedCheckpoints::frameWork(c.framePixels);
    int lastMs = 0;
    for (const int timeMs : StepTimes(reader.GetDurationMs(), c.frameMs)) {
        const int64_t before = animation->FramesDrawn();
        reader.GetFrameWithin(timeMs, target, TVideoReaderAnimated::SeekWork);
        if ((animation->FramesDrawn() - before) * frameWork > TVideoReaderAnimated::SeekWork)
            return QStringLiteral("the seek to %1 ms drew %2 frames")
                .arg(timeMs)
                .arg(animation->FramesDrawn() - before);
        lastMs = timeMs;
    }
    while (animation->WorkStep() == TVideoReaderAnimated::Work::Drawn) {
    }
    if (!reader.GetFrameWithin(lastMs, target, 0))
        return QStringLiteral("the last frame asked was not drawn");
    return "ok " + PixelHex(picture, 0) + " " + PixelHex(picture, picture.size() - 4);
}

class HostileMediaBoundedSeeks : public HostileMedia,
                                 public testing::WithParamInterface<BoundedSeek> {};

TEST_P(HostileMediaBoundedSeeks, BeforeTheSurveyDrawWithinTheBoundWhateverTheLength) {
    const BoundedSeek& c = GetParam();
    const QString path = Path(QString(c.name) + c.extension);
    ASSERT_TRUE(WriteBytes(path, c.make()));
    const QString outcome = RunBounded([&] { return StepThroughWithinTheBound(path, c); });
    EXPECT_EQ(outcome.toStdString(), std::string("ok ") + c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMediaBoundedSeeks, testing::ValuesIn(boundedSeeks),
                         [](const auto& info) { return std::string(info.param.name); });

// The pictures kept to seek from and the surveys' pictures of every clip open take one budget:
// two clips of 24 frames of 2048 × 2048 stripes (pictures of 16 MB run-length coded), each of
// which may keep a gigabyte of pictures alone, a picture after every frame, surveyed and shown
// together hold about what the budget holds beside their own pictures.
TEST_F(HostileMedia, AnimationsOpenTogetherShareOneMemoryBudget) {
    constexpr int Side = 2048;
    const QString path = Path("stripes.gif");
    ASSERT_TRUE(WriteBytes(path, fixtures::stripedGif(Side, 24)));
    const QString outcome = RunBounded([&] {
        std::vector<std::unique_ptr<TVideoReaderGIF>> readers;
        for (int i = 0; i < 2; ++i) {
            readers.push_back(std::make_unique<TVideoReaderGIF>());
            readers.back()->FCheckpointLimits = {int64_t(1) << 30, 0, 1};
            readers.back()->OpenFile(path, 0, 0);
            if (!readers.back()->FIsValid)
                return "error: " + readers.back()->FErrorText;
            while (readers.back()->SurveyStep()) {
            }
        }
        std::vector<uint8_t> picture(size_t(Side) * Side * 4);
        for (const auto& reader : readers)
            reader->GetFrame(reader->FDurationMs / 2,
                             TFrameTarget{picture.data(), Side * 4, Side, Side});
        return "ok " + PixelHex(picture, 0) + " " + PixelHex(picture, picture.size() - 4);
    });
    EXPECT_EQ(outcome.toStdString(), "ok 00000000 ffffffff");
}

// The bounded run itself: work that allocates past the budget does not come back "ok", and work
// that throws ends its child with the exception's text (the child never goes back into the test
// runner to run the tests after this one).
TEST(BoundedRun, AllocationPastTheBudgetFails) {
    const QString outcome = bounded::Run(MemoryBudget, [] {
        std::vector<char> huge(size_t(MemoryBudget) * 2, 1);
        return QString::number(huge[size_t(MemoryBudget)]);
    });
    EXPECT_NE(outcome, "1");
    EXPECT_EQ(bounded::Run(MemoryBudget, [] { return QStringLiteral("fine"); }), "fine");
    const auto throwing = []() -> QString { throw std::runtime_error("refused"); };
    EXPECT_EQ(bounded::Run(MemoryBudget, throwing).toStdString(), "threw: refused");
}

// Works run in one child each have the whole budget, however much the ones before them took and
// freed, also after one that went past it (that one fails: its child aborts under the address
// sanitizer, its allocation throws without it); one that ends its child is reported as such and
// the works after it still run, in a new child.
TEST(BoundedRun, EachWorkOfOneChildHasTheWholeBudget) {
    constexpr std::size_t budget = std::size_t(64) << 20;
    const auto take = [](std::size_t bytes) {
        return [bytes] {
            std::vector<char> held(bytes, 1);
            return QString::number(held[bytes / 2]);
        };
    };
    const auto child = [] { return QString::number(getpid()); };
    const auto ending = []() -> QString { _exit(3); };
    const QStringList outcomes = bounded::RunEach(
        budget, {take(budget * 3 / 4), take(budget * 3 / 4), take(budget * 2), take(budget * 3 / 4),
                 child, ending, child, [] { return QString("last"); }});
    ASSERT_EQ(outcomes.size(), 8);
    EXPECT_EQ(outcomes[0].toStdString(), "1");
    EXPECT_EQ(outcomes[1].toStdString(), "1");
    EXPECT_NE(outcomes[2].toStdString(), "1");
    EXPECT_EQ(outcomes[3].toStdString(), "1");
    EXPECT_EQ(outcomes[5].toStdString(), "exit 3");
    EXPECT_NE(outcomes[4], outcomes[6]);
    EXPECT_EQ(outcomes[7].toStdString(), "last");
}

} // namespace
