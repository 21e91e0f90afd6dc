// The sink writer, the one-by-one video encoder, the encoder catalogue and the GIF writer of
// the media layer against the real FFmpeg and giflib: streams, exact times at rational rates,
// colour encodings that round-trip, sound in any amounts, and the errors of each.
#include "platform/media/SinkWriter.h"

#include "platform/media/EncoderCatalog.h"
#include "platform/media/GifAnimation.h"
#include "platform/media/GifWriter.h"
#include "platform/media/InPlaceFinish.h"
#include "platform/media/SourceReader.h"
#include "platform/media/StreamFacts.h"
#include "platform/media/VideoConverter.h"
#include "platform/media/VideoEncoder.h"
#include "platform/system/OpenFolder.h"
#include "tests/support/media/EncoderChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace platform::media;

namespace {

constexpr int W = 64;
constexpr int H = 48;

VideoEncoderSettings h264(int width = W, int height = H) {
    VideoEncoderSettings s;
    s.encoder = "libx264";
    s.width = width;
    s.height = height;
    s.bitRate = 2'000'000;
    s.options = {{"preset", "veryfast"}};
    return s;
}

std::vector<uint8_t> solid(uint8_t b, uint8_t g, uint8_t r, int width = W, int height = H) {
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = b;
        frame[i + 1] = g;
        frame[i + 2] = r;
        frame[i + 3] = 0xFF;
    }
    return frame;
}

PictureView view(const std::vector<uint8_t>& frame, int width = W, int height = H) {
    return PictureView::contiguous(PixelFormat::Bgra, width, height, frame.data());
}

class SinkWriterTest : public testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(SinkWriterTest, PictureTimesAreExactAtARationalRate) {
    const std::string file = path("ntsc.mp4");
    {
        SinkWriter writer(file);
        VideoEncoderSettings s = h264();
        s.frameRate = Rational{30000, 1001};
        const int stream = writer.addVideoStream(s);
        writer.beginWriting();
        const auto frame = solid(10, 20, 30);
        // Slots 0, 1, 2 and then 10: a variable-rate stream.
        for (int slot : {0, 1, 2, 10})
            writer.writeVideo(stream, view(frame), slot * 1001 * TicksPerSecond / 30000);
        writer.finalize();
        const StreamStatistics stats = writer.statistics(stream);
        EXPECT_EQ(stats.samplesReceived, 4);
        EXPECT_EQ(stats.samplesEncoded, 4);
        EXPECT_GT(stats.bytesWritten, 0);
    }
    const std::vector<StreamFacts> facts = inspectStreams(file);
    ASSERT_EQ(facts.size(), 1u);
    std::vector<int64_t> expected;
    for (int slot : {0, 1, 2, 10})
        expected.push_back(slot * 1001 * TicksPerSecond / 30000);
    ASSERT_EQ(facts[0].times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(double(facts[0].times[i]), double(expected[i]), 1.0) << i;
}

// Each encoding is written into the stream's tags, and decoding by the tags gives the colour
// back.
TEST_F(SinkWriterTest, ColourEncodingIsTaggedAndRoundTrips) {
    const ColourEncoding encodings[] = {{ColourMatrix::Bt709, ColourRange::Limited},
                                        {ColourMatrix::Bt601, ColourRange::Limited},
                                        {ColourMatrix::Bt709, ColourRange::Full}};
    const auto frame = solid(50, 100, 200);
    for (const ColourEncoding& colour : encodings) {
        const std::string file = path("colour.mp4");
        {
            SinkWriter writer(file);
            VideoEncoderSettings s = h264();
            s.colour = colour;
            const int stream = writer.addVideoStream(s);
            EXPECT_EQ(writer.colourEncoding(stream), colour);
            writer.beginWriting();
            writer.writeVideo(stream, view(frame), 0);
            writer.finalize();
        }
        const std::vector<StreamFacts> facts = inspectStreams(file);
        ASSERT_TRUE(facts.at(0).colour.has_value());
        EXPECT_EQ(*facts[0].colour, colour);

        SourceReader reader(file);
        reader.setStreamSelection(SourceReader::FirstVideoStream, true);
        SourceReader::ReadResult result = reader.readSample(SourceReader::FirstVideoStream);
        ASSERT_EQ(result.status, SourceReader::ReadStatus::Sample) << result.error;
        std::vector<uint8_t> back(frame.size());
        VideoConverter converter;
        converter.convert(result.sample, back.data(), W * 4);
        const uint8_t* p = &back[(size_t(H / 2) * W + W / 2) * 4];
        EXPECT_NEAR(p[0], 50, 4);
        EXPECT_NEAR(p[1], 100, 4);
        EXPECT_NEAR(p[2], 200, 4);
    }
}

// H.264 and HEVC code only whole chroma samples: an odd picture is coded one column and row
// larger, the last ones repeating the picture's edge (here blue on the right, red at the
// bottom, green elsewhere).
TEST_F(SinkWriterTest, OddSizesAreCodedWithTheirEdgesRepeated) {
    constexpr int OddW = 641;
    constexpr int OddH = 361;
    std::vector<uint8_t> frame = solid(0, 200, 0, OddW, OddH);
    for (int y = 0; y < OddH; ++y)
        for (int x = 0; x < OddW; ++x) {
            uint8_t* p = &frame[(size_t(y) * OddW + size_t(x)) * 4];
            if (x >= OddW - 8)
                p[0] = 200, p[1] = 0;
            else if (y >= OddH - 8)
                p[2] = 200, p[1] = 0;
        }
    for (const char* encoder : {"libx264", "libx265"}) {
        SCOPED_TRACE(encoder);
        const std::string file = path("odd.mp4");
        {
            SinkWriter writer(file);
            VideoEncoderSettings s = h264(OddW, OddH);
            s.encoder = encoder;
            if (std::string(encoder) == "libx265")
                s.options = {{"preset", "ultrafast"}, {"x265-params", "log-level=error"}};
            const int stream = writer.addVideoStream(s);
            writer.beginWriting();
            writer.writeVideo(stream, view(frame, OddW, OddH), 0);
            writer.finalize();
        }
        SourceReader reader(file);
        const MediaType type = reader.mediaType(SourceReader::FirstVideoStream);
        EXPECT_EQ(type.width, OddW + 1);
        EXPECT_EQ(type.height, OddH + 1);
        reader.setStreamSelection(SourceReader::FirstVideoStream, true);
        SourceReader::ReadResult result = reader.readSample(SourceReader::FirstVideoStream);
        ASSERT_EQ(result.status, SourceReader::ReadStatus::Sample) << result.error;
        const int pitch = (OddW + 1) * 4;
        std::vector<uint8_t> back(size_t(pitch) * (OddH + 1));
        VideoConverter converter;
        converter.convert(result.sample, back.data(), pitch);
        const auto at = [&](int x, int y) { return &back[size_t(y) * pitch + size_t(x) * 4]; };
        for (int y : {0, OddH / 2, OddH - 12}) {
            EXPECT_GT(at(OddW, y)[0], 160) << "added column, row " << y;
            EXPECT_LT(at(OddW, y)[1], 60) << "added column, row " << y;
        }
        for (int x : {0, OddW / 2, OddW - 12}) {
            EXPECT_GT(at(x, OddH)[2], 160) << "added row, column " << x;
            EXPECT_LT(at(x, OddH)[1], 60) << "added row, column " << x;
        }
    }
}

// A picture repeated is encoded from the conversion its first write made: each repeat shows that
// picture, not the one before it nor an empty one, in its own slot; an odd picture, coded larger
// with its edges repeated, too. A stream with no picture converted yet has nothing to repeat.
TEST_F(SinkWriterTest, ARepeatedPictureShowsTheLastOneWrittenInItsOwnSlot) {
    const std::pair<int, int> sizes[] = {{W, H}, {65, 49}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::string file = path("repeat.mp4");
        const auto red = solid(0, 0, 220, width, height), blue = solid(220, 0, 0, width, height);
        const auto slot = [](int n) { return int64_t(n) * TicksPerSecond / 30; };
        {
            SinkWriter writer(file);
            const int stream = writer.addVideoStream(h264(width, height));
            writer.beginWriting();
            EXPECT_THROW(writer.repeatVideo(stream, 0), MediaError);
            writer.writeVideo(stream, view(red, width, height), slot(0));
            writer.repeatVideo(stream, slot(1));
            writer.repeatVideo(stream, slot(2));
            writer.writeVideo(stream, view(blue, width, height), slot(3));
            writer.repeatVideo(stream, slot(5));
            writer.finalize();
            EXPECT_EQ(writer.statistics(stream).samplesReceived, 5);
        }
        const std::vector<StreamFacts> facts = inspectStreams(file);
        ASSERT_EQ(facts.size(), 1u);
        ASSERT_EQ(facts[0].times.size(), 5u);
        for (const auto& [i, n] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}})
            EXPECT_NEAR(double(facts[0].times[std::size_t(i)]), double(slot(n)), 1.0) << i;
        SourceReader reader(file);
        const MediaType type = reader.mediaType(SourceReader::FirstVideoStream);
        reader.setStreamSelection(SourceReader::FirstVideoStream, true);
        const int pitch = type.width * 4;
        std::vector<uint8_t> back(std::size_t(pitch) * type.height);
        VideoConverter converter;
        for (const bool isRed : {true, true, true, false, false}) {
            SourceReader::ReadResult result = reader.readSample(SourceReader::FirstVideoStream);
            ASSERT_EQ(result.status, SourceReader::ReadStatus::Sample) << result.error;
            converter.convert(result.sample, back.data(), pitch);
            const uint8_t* p = &back[std::size_t(height / 2) * pitch + std::size_t(width / 2) * 4];
            EXPECT_NEAR(p[isRed ? 2 : 0], 220, 8);
            EXPECT_NEAR(p[isRed ? 0 : 2], 0, 8);
        }
    }
}

struct AudioCase {
    const char* name;
    const char* file;
    const char* encoder;
    const char* codec;
    int slack; // sound frames the stream may run longer: one codec frame (and LAME's delay)
};

std::ostream& operator<<(std::ostream& out, const AudioCase& c) {
    return out << c.name;
}

class SinkWriterAudio : public SinkWriterTest, public testing::WithParamInterface<AudioCase> {};

TEST_P(SinkWriterAudio, SoundInAnyAmountsKeepsItsLength) {
    const AudioCase& c = GetParam();
    const std::string file = path(c.file);
    constexpr int Rate = 48000;
    int64_t fed = 0;
    {
        SinkWriter writer(file);
        const int stream = writer.addAudioStream(AudioEncoderSettings{c.encoder, Rate, 2, 128000});
        writer.beginWriting();
        for (int chunk : {1, 999, 1000, 4096, 17, 30000, 11111}) {
            writer.writeAudio(stream, encoderchecks::tone(fed, chunk, Rate).data(), chunk);
            fed += chunk;
        }
        EXPECT_EQ(writer.statistics(stream).samplesReceived, fed);
        writer.finalize();
    }
    const std::vector<StreamFacts> facts = inspectStreams(file);
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].codec, c.codec);
    EXPECT_EQ(facts[0].sampleRate, Rate);
    EXPECT_EQ(facts[0].channels, 2);
    const double length = double(facts[0].endTime - std::max<int64_t>(0, facts[0].times.at(0)));
    EXPECT_GE(length, double(fed) * TicksPerSecond / Rate - 1);
    EXPECT_LE(length, double(fed + c.slack) * TicksPerSecond / Rate);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SinkWriterAudio,
                         testing::Values(AudioCase{"Aac", "a.m4a", "aac", "aac", 1024},
                                         AudioCase{"Mp3", "a.mp3", "libmp3lame", "mp3",
                                                   1152 + 1105},
                                         AudioCase{"Wma", "a.wma", "wmav2", "wmav2", 2048 + 2048},
                                         AudioCase{"Pcm", "a.wav", "pcm_s16le", "pcm_s16le", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SinkWriterTest, RefusesWhatItCannotWrite) {
    const auto frame = solid(1, 2, 3);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"unknown container", [&] { SinkWriter writer(path("x.unknownext")); }},
        {"file in a missing folder", [&] { SinkWriter writer(path("none/x.mp4")); }},
        {"absent encoder",
         [&] {
             SinkWriter writer(path("x.mp4"));
             VideoEncoderSettings s = h264();
             s.encoder = "no-such-encoder";
             writer.addVideoStream(s);
         }},
        {"empty picture size",
         [&] {
             SinkWriter writer(path("x.mp4"));
             writer.addVideoStream(h264(0, 0));
         }},
        {"picture size beyond the largest",
         [&] {
             SinkWriter writer(path("x.mp4"));
             writer.addVideoStream(h264(20000, 16));
         }},
        {"writing before the header",
         [&] {
             SinkWriter writer(path("x.mp4"));
             const int stream = writer.addVideoStream(h264());
             writer.writeVideo(stream, view(frame), 0);
         }},
        {"stream added after the header",
         [&] {
             SinkWriter writer(path("x.mp4"));
             writer.addVideoStream(h264());
             writer.beginWriting();
             writer.addVideoStream(h264());
         }},
        {"picture of another size",
         [&] {
             SinkWriter writer(path("x.mp4"));
             const int stream = writer.addVideoStream(h264());
             writer.beginWriting();
             const auto small = solid(1, 2, 3, 16, 16);
             writer.writeVideo(stream, view(small, 16, 16), 0);
         }},
        {"times that do not rise",
         [&] {
             SinkWriter writer(path("x.mp4"));
             const int stream = writer.addVideoStream(h264());
             writer.beginWriting();
             writer.writeVideo(stream, view(frame), TicksPerSecond);
             writer.writeVideo(stream, view(frame), TicksPerSecond);
         }},
        {"sound into a video stream",
         [&] {
             SinkWriter writer(path("x.mp4"));
             const int stream = writer.addVideoStream(h264());
             writer.beginWriting();
             const int16_t sound[4] = {};
             writer.writeAudio(stream, sound, 2);
         }},
        {"no stream at all",
         [&] {
             SinkWriter writer(path("x.mp4"));
             writer.beginWriting();
         }},
    };
    for (const auto& [name, run] : cases)
        EXPECT_THROW(run(), MediaError) << name;
}

TEST(VideoEncoderTest, Vp8GivesOneKeyFramePerPicture) {
    VideoEncoderSettings s;
    s.encoder = "libvpx";
    s.width = W;
    s.height = H;
    s.bitRate = 1'000'000;
    s.gopSize = 1;
    s.colour = ColourEncoding{ColourMatrix::Bt601, ColourRange::Limited};
    s.options = {{"lag-in-frames", "0"}, {"auto-alt-ref", "0"}};
    VideoEncoder encoder(s);
    for (int slot = 0; slot < 5; ++slot) {
        const auto frame = solid(uint8_t(slot * 40), 20, 30);
        const auto frames = encoder.encode(view(frame), slot);
        ASSERT_EQ(frames.size(), 1u) << slot;
        EXPECT_EQ(frames[0].at(0) & 1, 0) << "slot " << slot << " is not a key frame";
    }
    EXPECT_TRUE(encoder.drain().empty());
    EXPECT_THROW(encoder.encode(view(solid(0, 0, 0)), 6), MediaError);
}

TEST(EncoderCatalogTest, SoftwareEncodersAndHardwareAbsence) {
    const EncoderCatalog& catalog = EncoderCatalog::instance();
    for (EncodedFormat format :
         {EncodedFormat::H264, EncodedFormat::Aac, EncodedFormat::Mp3, EncodedFormat::Pcm}) {
        const auto entry = catalog.find(format, false);
        ASSERT_TRUE(entry.has_value()) << int(format);
        EXPECT_FALSE(entry->hardware);
        EXPECT_TRUE(entry->absence.empty());
    }
    if (!catalog.hasHardwareDevice()) {
        EXPECT_FALSE(catalog.hardwareAbsence().empty());
        EXPECT_FALSE(catalog.find(EncodedFormat::H264, true).has_value());
        EXPECT_FALSE(catalog.find(EncodedFormat::Hevc, true).has_value());
    }
    const EncoderCatalog withoutHardware(false);
    for (const EncoderEntry& entry : withoutHardware.entries())
        EXPECT_FALSE(entry.hardware);
}

class GifWriterTest : public SinkWriterTest {
protected:
    GifFramePicture frameOf(const std::vector<uint8_t>& pixels) const {
        GifFramePicture p;
        p.width = W;
        p.height = H;
        p.bgra = pixels.data();
        p.pitch = W * 4;
        p.delayCs = 10;
        return p;
    }
};

TEST_F(GifWriterTest, WritesFramesAndRefusesBadOnes) {
    const std::string file = path("w.gif");
    const auto pixels = solid(10, 200, 30);
    std::vector<uint8_t> mask(size_t(W) * H, 0);
    mask[0] = 1;
    {
        GifWriter writer(file, W, H, "Created with Tavrin");
        GifFramePicture p = frameOf(pixels);
        writer.writeFrame(p);
        p.transparent = mask.data();
        p.transparentPitch = W;
        p.colours = 2;
        writer.writeFrame(p);
        const std::pair<const char*, std::function<void(GifFramePicture&)>> bad[] = {
            {"outside the screen", [](GifFramePicture& f) { f.left = 1; }},
            {"one colour", [](GifFramePicture& f) { f.colours = 1; }},
            {"257 colours", [](GifFramePicture& f) { f.colours = 257; }},
            {"too long a delay", [](GifFramePicture& f) { f.delayCs = GifMaxDelayCs + 1; }},
            {"no pixels", [](GifFramePicture& f) { f.bgra = nullptr; }},
        };
        for (const auto& [name, spoil] : bad) {
            GifFramePicture f = frameOf(pixels);
            spoil(f);
            EXPECT_THROW(writer.writeFrame(f), MediaError) << name;
        }
        EXPECT_EQ(writer.framesWritten(), 2);
        writer.close();
        EXPECT_THROW(writer.writeFrame(frameOf(pixels)), MediaError);
    }
    GifAnimation gif(file);
    ASSERT_EQ(gif.frames().size(), 2u);
    std::vector<uint8_t> canvas(size_t(W) * H * 4, 0);
    gif.drawFrame(1, canvas.data(), W * 4);
    EXPECT_EQ(canvas[3], 0) << "the masked pixel is transparent";
    EXPECT_EQ(std::vector<uint8_t>(canvas.begin() + 4, canvas.begin() + 8),
              (std::vector<uint8_t>{10, 200, 30, 0xFF}));
    EXPECT_THROW(GifWriter(path("none/w.gif"), W, H, ""), MediaError);
    EXPECT_THROW(GifWriter(path("big.gif"), 70000, 10, ""), MediaError);
}

} // namespace

namespace {

uint64_t bigEndian(const char* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | uint8_t(p[i]);
    return value;
}

// One box of an MP4 file as its header says: type, first byte, first byte of its payload and
// first byte after it.
struct BoxAt {
    std::string type;
    int64_t start = 0;
    int64_t payload = 0;
    int64_t end = 0;
};

// The boxes one after another from `from` to `to` of `bytes` (64-bit sizes followed).
std::vector<BoxAt> boxesIn(const QByteArray& bytes, int64_t from, int64_t to) {
    std::vector<BoxAt> boxes;
    for (int64_t at = from; at + 8 <= to;) {
        BoxAt box{std::string(bytes.constData() + at, 4), at, at + 8, 0};
        box.type = std::string(bytes.constData() + at + 4, 4);
        uint64_t size = bigEndian(bytes.constData() + at, 4);
        if (size == 1) {
            size = bigEndian(bytes.constData() + at + 8, 8);
            box.payload = at + 16;
        }
        if (size < 8 || size > uint64_t(to - at))
            break;
        box.end = at + int64_t(size);
        boxes.push_back(box);
        at = box.end;
    }
    return boxes;
}

std::vector<std::string> typesOf(const std::vector<BoxAt>& boxes) {
    std::vector<std::string> types;
    for (const BoxAt& box : boxes)
        types.push_back(box.type);
    return types;
}

QByteArray contentOf(const std::string& file) {
    QFile in(QString::fromStdString(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The types of an MP4 file's top-level boxes, in file order.
std::vector<std::string> topLevelBoxes(const std::string& file) {
    const QByteArray bytes = contentOf(file);
    return typesOf(boxesIn(bytes, 0, bytes.size()));
}

// Every packet as the ffprobe tool reads it: stream, times, size, flags and a hash of its
// bytes, one line each, stream by stream; empty when the tool fails.
QStringList packetsOf(const std::string& file) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-show_entries",
                 "packet=stream_index,pts,dts,duration,size,flags,data_hash", "-show_data_hash",
                 "CRC32", "-of", "csv", QString::fromStdString(file)});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {};
    // A packet's side data breaks its line: the pieces after the first belong to it.
    QStringList packets;
    for (const QString& line :
         QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("packet")) || packets.isEmpty())
            packets << line;
        else
            packets.back() += line;
    // Each stream's packets in order; how the streams interleave is the writer's choice.
    std::stable_sort(packets.begin(), packets.end(), [](const QString& a, const QString& b) {
        return a.section(',', 1, 1).toInt() < b.section(',', 1, 1).toInt();
    });
    return packets;
}

struct TakeCase {
    const char* name;
    const char* extension;
    bool video;
    bool sound;
};

constexpr int TakeFrames = 75; // 2.5 s at 30 frames a second

// A take of 2.5 s: stamped pictures at 30 frames a second, a tone, or both. True when the
// continuous file was given its index.
bool writeTake(SinkWriter& writer, const TakeCase& c,
               std::optional<int64_t> endTime = std::nullopt) {
    const int video = c.video ? writer.addVideoStream(h264()) : -1;
    const int sound = c.sound ? writer.addAudioStream({"aac", 44100, 2, 128000}) : -1;
    writer.beginWriting();
    for (int i = 0; i < TakeFrames; ++i) {
        if (c.video)
            writer.writeVideo(video, view(encoderchecks::stampedFrame(i, W, H)),
                              int64_t(i) * TicksPerSecond / 30);
        if (c.sound)
            writer.writeAudio(sound, encoderchecks::tone(int64_t(i) * 1470, 1470).data(), 1470);
    }
    writer.finalize(endTime);
    return writer.finishedInPlace();
}

bool writeTake(const std::string& file, SinkWriter::Durability durability, const TakeCase& c) {
    SinkWriter writer(file, durability);
    return writeTake(writer, c);
}

// What a take's finished file must be: a type, one media box that runs from the front index's
// old place over every fragment to the full index after it, and that index (no fragment
// defaults, every track's sample tables).
void expectFinishedLayout(const std::string& file) {
    const QByteArray bytes = contentOf(file);
    const std::vector<BoxAt> top = boxesIn(bytes, 0, bytes.size());
    ASSERT_EQ(typesOf(top), (std::vector<std::string>{"ftyp", "mdat", "moov"}));
    ASSERT_EQ(top[2].end, bytes.size());
    // Inside the media box: what was the front index, then the fragments, then their end.
    const std::vector<BoxAt> inside = boxesIn(bytes, top[1].payload, top[1].end);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside.back().end, top[1].end) << "the media box does not cover every fragment";
    const std::vector<std::string> insideTypes = typesOf(inside);
    EXPECT_GE(std::count(insideTypes.begin(), insideTypes.end(), "moof"), 2);
    const std::vector<BoxAt> index = boxesIn(bytes, top[2].payload, top[2].end);
    const std::vector<std::string> indexTypes = typesOf(index);
    EXPECT_EQ(std::count(indexTypes.begin(), indexTypes.end(), "mvex"), 0);
    for (const BoxAt& trak : index) {
        if (trak.type != "trak")
            continue;
        BoxAt at = trak;
        for (const char* level : {"mdia", "minf", "stbl"}) {
            const std::vector<BoxAt> parts = boxesIn(bytes, at.payload, at.end);
            const auto found = std::find_if(parts.begin(), parts.end(),
                                            [&](const BoxAt& b) { return b.type == level; });
            ASSERT_NE(found, parts.end()) << level;
            at = *found;
        }
        const std::vector<std::string> tables = typesOf(boxesIn(bytes, at.payload, at.end));
        for (const char* table : {"stsd", "stts", "stsc", "stsz"})
            EXPECT_EQ(std::count(tables.begin(), tables.end(), table), 1) << table;
        EXPECT_EQ(std::count(tables.begin(), tables.end(), "stco") +
                      std::count(tables.begin(), tables.end(), "co64"),
                  1);
    }
}

class SinkWriterContinuous : public SinkWriterTest, public testing::WithParamInterface<TakeCase> {};

// Waits until the writer counts at least `samples` of the stream as in the file (its fragments
// are written behind), or a minute passed; the count it reached.
int64_t storedReaching(const SinkWriter& writer, int stream, int64_t samples) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int64_t stored = writer.statistics(stream).samplesStored;
    for (; stored < samples && std::chrono::steady_clock::now() < until;
         stored = writer.statistics(stream).samplesStored)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return stored;
}

} // namespace

// A take written to survive a kill is finished where it lies, and every reader takes it for the
// file written all at once: the same packets with the same times and bytes, one index after the
// media data, no fragment header in sight and no second file.
TEST_P(SinkWriterContinuous, FinishedFileReadsAsTheFileWrittenAtOnce) {
    const TakeCase& c = GetParam();
    const std::string atOnce = path("at-once") + c.extension;
    const std::string continuous = path("continuous") + c.extension;
    writeTake(atOnce, SinkWriter::Durability::AtFinish, c);
    EXPECT_TRUE(writeTake(continuous, SinkWriter::Durability::Continuous, c));
    EXPECT_EQ(topLevelBoxes(atOnce), (std::vector<std::string>{"ftyp", "free", "mdat", "moov"}));
    expectFinishedLayout(continuous);
    const QStringList packets = packetsOf(atOnce);
    ASSERT_FALSE(packets.isEmpty()) << "ffprobe could not read the file written at once";
    EXPECT_EQ(packetsOf(continuous).join('\n').toStdString(), packets.join('\n').toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "a file was left over";

    const std::vector<StreamFacts> facts = inspectStreams(continuous);
    const auto probed = encoderchecks::ffprobe(QString::fromStdString(continuous));
    ASSERT_TRUE(probed.has_value()) << "ffprobe could not read the file";
    ASSERT_EQ(facts.size(), size_t(c.video + c.sound));
    ASSERT_EQ(probed->size(), facts.size());
    for (size_t i = 0; i < facts.size(); ++i) {
        const double seconds = double(facts[i].endTime) / TicksPerSecond;
        EXPECT_NEAR(seconds, 2.5, 0.05) << i;
        EXPECT_NEAR((*probed)[i].duration, 2.5, 0.05) << i;
        if (facts[i].kind == MediaKind::Video) {
            EXPECT_EQ(facts[i].times.size(), size_t(TakeFrames));
            EXPECT_EQ((*probed)[i].frames, TakeFrames);
        }
    }
}

// A take the user stopped before the writer was told (a stop the program came to late) is
// finished at the stop's moment: what was handed over for later is in no reader's view, each
// stream ends there, and what is kept is the take's beginning as it was written.
TEST_P(SinkWriterContinuous, AFinishAtAnEndLeavesOutWhatCameAfter) {
    const TakeCase& c = GetParam();
    constexpr int KeptFrames = 48; // the pictures before 1.6 s
    const std::string file = path("ended") + c.extension;
    {
        SinkWriter writer(file, SinkWriter::Durability::Continuous);
        EXPECT_TRUE(writeTake(writer, c, TicksPerSecond * 16 / 10));
    }
    expectFinishedLayout(file);
    const std::vector<StreamFacts> facts = inspectStreams(file);
    const auto probed = encoderchecks::ffprobe(QString::fromStdString(file));
    ASSERT_TRUE(probed.has_value()) << "ffprobe could not read the file";
    ASSERT_EQ(facts.size(), size_t(c.video + c.sound));
    ASSERT_EQ(probed->size(), facts.size());
    for (size_t i = 0; i < facts.size(); ++i) {
        EXPECT_NEAR(double(facts[i].endTime) / TicksPerSecond, 1.6, 0.05) << i;
        EXPECT_NEAR((*probed)[i].duration, 1.6, 0.05) << i;
        if (facts[i].kind != MediaKind::Video)
            continue;
        ASSERT_EQ(facts[i].times.size(), size_t(KeptFrames));
        EXPECT_EQ((*probed)[i].frames, KeptFrames);
        for (int k = 0; k < KeptFrames; ++k)
            EXPECT_NEAR(facts[i].times[size_t(k)], int64_t(k) * TicksPerSecond / 30, 1) << k;
    }
}

// While a take is written to survive a kill, the writer counts the pictures the file on disk
// holds: its first picture once written (it goes at once: a take killed in its first moments
// keeps a picture), then no other until the next fragment (a second of pictures) is complete and
// written, never more than a reader finds in the file, and every one once they are written,
// however many the encoder still holds.
TEST_F(SinkWriterTest, ContinuousWriterCountsThePicturesTheFileHolds) {
    const std::string file = path("kept") + ".mp4";
    SinkWriter writer(file, SinkWriter::Durability::Continuous);
    const int video = writer.addVideoStream(h264());
    writer.beginWriting();
    int64_t stored = 0;
    const auto inTheFile = [&] {
        const auto probed = encoderchecks::ffprobe(QString::fromStdString(file));
        return probed.has_value() && probed->size() == 1 ? (*probed)[0].frames : -1;
    };
    for (int i = 0; i < TakeFrames; ++i) {
        writer.writeVideo(video, view(encoderchecks::stampedFrame(i, W, H)),
                          int64_t(i) * TicksPerSecond / 30);
        const StreamStatistics now = writer.statistics(video);
        EXPECT_LE(now.samplesStored, now.samplesEncoded);
        if (now.samplesEncoded <= 30) {
            EXPECT_EQ(storedReaching(writer, video, std::min<int64_t>(now.samplesEncoded, 1)),
                      std::min<int64_t>(now.samplesEncoded, 1))
                << "after picture " << i;
        }
        if (now.samplesStored == stored)
            continue;
        stored = now.samplesStored;
        // The file holds at least the pictures counted, and exactly those once no other
        // fragment is written meanwhile.
        int64_t frames = inTheFile();
        EXPECT_GE(frames, stored) << "after picture " << i;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             frames != stored && std::chrono::steady_clock::now() < until; frames = inTheFile())
            stored = writer.statistics(video).samplesStored;
        EXPECT_EQ(frames, stored) << "after picture " << i;
    }
    EXPECT_GE(storedReaching(writer, video, 30), 30);
}

// While a take is written to survive a kill, its pictures reach the file a fragment (a second)
// at a time however far its sound lags behind them (a source that hands its sound over in
// bursts), and a cut puts every picture the encoder gave out into the file at once. The
// finished file is still the file written at once.
TEST_F(SinkWriterTest, PicturesReachTheFileWhileTheSoundLagsAndACutStoresTheRest) {
    ASSERT_TRUE(encoderchecks::hasFfprobe());
    const std::string continuous = path("lagging.mp4");
    const std::string atOnce = path("at-once.mp4");
    constexpr int Pictures = 105; // 3.5 s at 30 frames a second
    constexpr int Tail = 10;
    // The same calls on both writers; the file written to survive a kill is read meanwhile.
    const auto take = [&](const std::string& file, SinkWriter::Durability durability) {
        SinkWriter writer(file, durability);
        const int video = writer.addVideoStream(h264());
        const int sound = writer.addAudioStream({"aac", 44100, 2, 128000});
        writer.beginWriting();
        const auto picture = [&](int i) {
            writer.writeVideo(video, view(encoderchecks::stampedFrame(i, W, H)),
                              int64_t(i) * TicksPerSecond / 30);
        };
        const auto soundOf = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                writer.writeAudio(sound, encoderchecks::tone(int64_t(i) * 1470, 1470).data(), 1470);
        };
        // The sound of the first half second only: the source holds back the rest.
        soundOf(0, 15);
        for (int i = 0; i < Pictures; ++i)
            picture(i);
        const bool probe = durability == SinkWriter::Durability::Continuous;
        const int64_t encoded = writer.statistics(video).samplesEncoded;
        if (probe) {
            EXPECT_GE(storedReaching(writer, video, encoded - 31), encoded - 31)
                << "more than a fragment of pictures waits for the sound";
            EXPECT_GE(encoderchecks::videoFrames(QString::fromStdString(file)), encoded - 31);
        }
        writer.cutFragment();
        if (probe) {
            EXPECT_EQ(storedReaching(writer, video, encoded), encoded);
            EXPECT_EQ(encoderchecks::videoFrames(QString::fromStdString(file)), encoded)
                << "the cut left pictures out of the file";
        }
        writer.cutFragment(); // nothing waits: no empty fragment
        soundOf(15, Pictures + Tail);
        for (int i = Pictures; i < Pictures + Tail; ++i)
            picture(i);
        writer.finalize();
        return writer.finishedInPlace();
    };
    take(atOnce, SinkWriter::Durability::AtFinish);
    EXPECT_TRUE(take(continuous, SinkWriter::Durability::Continuous));
    expectFinishedLayout(continuous);
    const QStringList packets = packetsOf(atOnce);
    ASSERT_FALSE(packets.isEmpty());
    EXPECT_EQ(packetsOf(continuous).join('\n').toStdString(), packets.join('\n').toStdString());
    EXPECT_EQ(encoderchecks::videoFrames(QString::fromStdString(continuous)), Pictures + Tail);
}

namespace {

// Installs a check on the finish's writes for one test.
struct FinishCheckScope {
    explicit FinishCheckScope(SinkWriter::FinishWriteCheck check) {
        SinkWriter::setFinishWriteCheck(std::move(check));
    }
    ~FinishCheckScope() { SinkWriter::setFinishWriteCheck({}); }
};

// Installs a check on the fragments' writes for one test.
struct FragmentCheckScope {
    explicit FragmentCheckScope(SinkWriter::FragmentWriteCheck check) {
        SinkWriter::setFragmentWriteCheck(std::move(check));
    }
    ~FragmentCheckScope() { SinkWriter::setFragmentWriteCheck({}); }
};

constexpr TakeCase PictureAndSound{"PictureAndSound", ".mp4", true, true};

// The pictures and sound packets ffprobe reads in a file.
std::vector<int64_t> framesOf(const std::string& file) {
    std::vector<int64_t> frames;
    if (const auto probed = encoderchecks::ffprobe(QString::fromStdString(file)))
        for (const encoderchecks::ProbedStream& stream : *probed)
            frames.push_back(stream.frames);
    return frames;
}

} // namespace

// Before each of the finish's writes, the file as it stands is read whole by ffprobe and by the
// layer's own reader: first the fragmented take, then the same with the full index after it,
// and once the header is switched the finished file. No other file is ever made.
TEST_F(SinkWriterTest, EveryMomentOfTheFinishReadsWhole) {
    const std::string file = path("take.mp4");
    QTemporaryDir copies;
    std::vector<std::string> moments;
    std::vector<int> filesSeen;
    FinishCheckScope scope([&](int64_t, int64_t, SinkWriter::FinishStep step) {
        if (step != SinkWriter::FinishStep::Index)
            return 0;
        filesSeen.push_back(int(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size()));
        const std::string copy =
            copies.filePath(QString::number(moments.size()) + ".mp4").toStdString();
        QFile::copy(QString::fromStdString(file), QString::fromStdString(copy));
        moments.push_back(copy);
        return 0;
    });
    ASSERT_TRUE(writeTake(file, SinkWriter::Durability::Continuous, PictureAndSound));
    expectFinishedLayout(file);
    ASSERT_EQ(moments.size(), 2u) << "the index and the header, one write each";
    EXPECT_EQ(filesSeen, (std::vector<int>{1, 1})) << "the finish made a file of its own";
    const std::vector<int64_t> whole = framesOf(file);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0], TakeFrames);
    for (const std::string& moment : moments) {
        SCOPED_TRACE(moment);
        EXPECT_EQ(framesOf(moment), whole);
        const std::vector<StreamFacts> facts = inspectStreams(moment);
        ASSERT_EQ(facts.size(), 2u);
        EXPECT_EQ(facts[0].times.size(), size_t(TakeFrames));
    }
    // The second moment holds the full index after the fragments, still behind the front one.
    EXPECT_EQ(topLevelBoxes(moments[1]).front(), "ftyp");
    EXPECT_EQ(topLevelBoxes(moments[1])[1], "moov");
    EXPECT_EQ(topLevelBoxes(moments[1]).back(), "moov");
}

// A finish that cannot write (a full disk) at either of its steps leaves the take as it was
// while recording, whole and read by every reader, and is no failure of the take.
TEST_F(SinkWriterTest, AFinishThatCannotWriteLeavesTheFragmentedTake) {
    for (int refused : {0, 1}) {
        SCOPED_TRACE(refused == 0 ? "the index" : "the header");
        const std::string file = path("full") + std::to_string(refused) + ".mp4";
        int calls = 0;
        FinishCheckScope scope([&](int64_t, int64_t, SinkWriter::FinishStep step) {
            return step == SinkWriter::FinishStep::Index && calls++ == refused ? ENOSPC : 0;
        });
        EXPECT_FALSE(writeTake(file, SinkWriter::Durability::Continuous, PictureAndSound));
        const std::vector<std::string> top = topLevelBoxes(file);
        ASSERT_GE(top.size(), 4u);
        EXPECT_EQ(top[1], "moov");
        EXPECT_EQ(top[2], "moof");
        EXPECT_EQ(top.back(), "mfra") << "the file was not cut back to the fragments";
        EXPECT_EQ(framesOf(file).at(0), TakeFrames);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A disk that fills while the last fragment is written leaves the fragments before it: they
// are the take, read as a killed one is, and the stop is no failure. Only a take without a
// fragment in the file has nothing to keep.
TEST_F(SinkWriterTest, ALastFragmentThatCannotBeWrittenLeavesTheOnesBefore) {
    FinishCheckScope scope([](int64_t, int64_t, SinkWriter::FinishStep) { return ENOSPC; });
    const std::string file = path("fullfragment.mp4");
    EXPECT_FALSE(writeTake(file, SinkWriter::Durability::Continuous, PictureAndSound));
    const std::vector<std::string> top = topLevelBoxes(file);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[1], "moov");
    EXPECT_EQ(top[2], "moof");
    const std::vector<int64_t> frames = framesOf(file);
    ASSERT_EQ(frames.size(), 2u) << "ffprobe could not read the fragments";
    EXPECT_GE(frames[0], 30) << "the fragments before the last were lost";
    EXPECT_LT(frames[0], TakeFrames);

    SinkWriter empty(path("nofragment.mp4"), SinkWriter::Durability::Continuous);
    const int video = empty.addVideoStream(h264());
    empty.beginWriting();
    empty.writeVideo(video, view(encoderchecks::stampedFrame(0, W, H)), 0);
    EXPECT_THROW(empty.finalize(), MediaError);
}

// A writer given a folder held open makes its file in that very folder, whatever the folder's
// path leads to meanwhile (the folder moved away, a link to another folder put at its name):
// the same file a writer given the path makes, at its finish as well as continuously, and
// nothing in the other folder.
TEST_F(SinkWriterTest, AWriterGivenAFolderMakesItsFileThere) {
    const QString held = dir.filePath("held");
    const QString other = dir.filePath("other");
    ASSERT_TRUE(QDir().mkpath(held));
    ASSERT_TRUE(QDir().mkpath(other));
    const platform::system::OpenFolder folder = platform::system::OpenFolder::at(held);
    ASSERT_TRUE(QFile::rename(held, held + "-moved"));
    ASSERT_TRUE(QFile::link(other, held));
    for (const auto durability :
         {SinkWriter::Durability::AtFinish, SinkWriter::Durability::Continuous}) {
        const std::string name =
            durability == SinkWriter::Durability::Continuous ? "continuous.mp4" : "at-once.mp4";
        SCOPED_TRACE(name);
        const std::string byPath = path(name.c_str());
        writeTake(byPath, durability, PictureAndSound);
        {
            SinkWriter writer(folder, name, durability);
            writeTake(writer, PictureAndSound);
        }
        const QStringList packets = packetsOf(byPath);
        ASSERT_FALSE(packets.isEmpty()) << "ffprobe could not read the file made by its path";
        EXPECT_EQ(packetsOf((held + "-moved/").toStdString() + name).join('\n').toStdString(),
                  packets.join('\n').toStdString());
    }
    EXPECT_TRUE(QDir(other).isEmpty());
}

// Whatever stands at a take's name before it is written (a link to a file, a link to a name
// that does not exist, a FIFO) is replaced by a file of the take's own: the link is never
// followed, the FIFO never opened.
TEST_F(SinkWriterTest, ATakeReplacesALinkOrFifoAtItsName) {
    QTemporaryDir outside;
    const std::string target = outside.filePath("target").toStdString();
    {
        QFile keep(QString::fromStdString(target));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("kept");
    }
    const std::string dangling = outside.filePath("none").toStdString();
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const Case cases[] = {
        {"link", [&](const std::string& at) { return ::symlink(target.c_str(), at.c_str()) == 0; }},
        {"dangling",
         [&](const std::string& at) { return ::symlink(dangling.c_str(), at.c_str()) == 0; }},
        {"fifo", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name) + std::string(".mp4");
        ASSERT_TRUE(c.make(file));
        ASSERT_TRUE(writeTake(file, SinkWriter::Durability::Continuous, PictureAndSound));
        QFileInfo info(QString::fromStdString(file));
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        expectFinishedLayout(file);
    }
    EXPECT_EQ(contentOf(target), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dangling)));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

namespace {

// The packets' sizes and hashes, without their times.
QStringList packetBytesOf(const std::string& file) {
    QStringList bytes;
    for (const QString& line : packetsOf(file)) {
        const QStringList fields = line.split(',');
        bytes << fields.mid(fields.size() - 3).join(',');
    }
    return bytes;
}

// The top-level boxes of a file too large to read whole.
std::vector<BoxAt> topLevelOfLarge(const std::string& file) {
    QFile in(QString::fromStdString(file));
    std::vector<BoxAt> boxes;
    if (!in.open(QIODevice::ReadOnly))
        return boxes;
    for (int64_t at = 0; at + 8 <= in.size();) {
        in.seek(at);
        const QByteArray head = in.read(16);
        BoxAt box{std::string(head.constData() + 4, 4), at, at + 8, 0};
        uint64_t size = bigEndian(head.constData(), 4);
        if (size == 1) {
            size = bigEndian(head.constData() + 8, 8);
            box.payload = at + 16;
        }
        if (size < 8 || size > uint64_t(in.size() - at))
            break;
        box.end = at + int64_t(size);
        boxes.push_back(box);
        at = box.end;
    }
    return boxes;
}

} // namespace

// A take whose media lie beyond 4 GB gets a 64-bit media box header and 64-bit chunk offsets.
// The take's fragments are moved 4 GB further into the file (behind a sparse free box) before
// the finish, and the finished file reads with the same packets.
TEST_F(SinkWriterTest, AFinishBeyondFourGigabytesUsesWideOffsets) {
    const std::string small = path("small.mp4");
    {
        FinishCheckScope scope([](int64_t, int64_t, SinkWriter::FinishStep step) {
            return step == SinkWriter::FinishStep::Index ? ENOSPC : 0;
        });
        EXPECT_FALSE(writeTake(small, SinkWriter::Durability::Continuous, PictureAndSound));
    }
    // The writer's notes of the packets: what the fragments say of them.
    std::vector<detail::NotedStream> noted;
    {
        AVFormatContext* input = nullptr;
        ASSERT_GE(avformat_open_input(&input, small.c_str(), nullptr, nullptr), 0);
        for (unsigned i = 0; i < input->nb_streams; ++i)
            noted.push_back({input->streams[i]->time_base, {}});
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(input, packet) >= 0) {
            noted[size_t(packet->stream_index)].note(*packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&input);
    }
    const QByteArray bytes = contentOf(small);
    const std::vector<BoxAt> top = boxesIn(bytes, 0, bytes.size());
    ASSERT_GE(top.size(), 3u);
    const int64_t front = top[1].end;
    constexpr int64_t Gap = (int64_t(1) << 32) + 4096;
    const std::string large = path("large.mp4");
    const int fd = ::open(large.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    uint8_t freeBox[16] = {0, 0, 0, 1, 'f', 'r', 'e', 'e'};
    for (int i = 0; i < 8; ++i)
        freeBox[8 + i] = uint8_t(uint64_t(Gap) >> (56 - 8 * i));
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(front), 0), front);
    ASSERT_EQ(::pwrite(fd, freeBox, 16, front), 16);
    const int64_t rest = bytes.size() - front;
    ASSERT_EQ(::pwrite(fd, bytes.constData() + front, size_t(rest), front + Gap), rest);
    const detail::FinishedLayout layout = detail::finishInPlace(fd, noted);
    ::close(fd);

    const std::vector<BoxAt> finished = topLevelOfLarge(large);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[1].type, "mdat");
    EXPECT_EQ(finished[1].payload - finished[1].start, 16) << "the media box needs a 64-bit size";
    EXPECT_EQ(finished[1].end, finished[2].start);
    EXPECT_EQ(finished[2].type, "moov");
    EXPECT_EQ(finished[2].start, layout.indexStart);
    QFile in(QString::fromStdString(large));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    in.seek(finished[2].start);
    const QByteArray index = in.read(finished[2].end - finished[2].start);
    EXPECT_EQ(index.count("co64"), 2);
    EXPECT_EQ(index.count("stco"), 0);
    const QStringList expected = packetBytesOf(small);
    ASSERT_EQ(expected.size(), TakeFrames + int(noted[1].timings.size()));
    EXPECT_EQ(packetBytesOf(large).join('\n').toStdString(), expected.join('\n').toStdString());
    QFile::remove(QString::fromStdString(large));
}

INSTANTIATE_TEST_SUITE_P(Takes, SinkWriterContinuous,
                         testing::Values(TakeCase{"Screen", ".mp4", true, false},
                                         TakeCase{"Voice", ".m4a", false, true},
                                         TakeCase{"PictureAndSound", ".mp4", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A disk that stalls: the writes wait at it until it opens.
class StalledDisk {
public:
    int pass() {
        std::unique_lock lock(lock_);
        opened_.wait(lock, [this] { return open_; });
        return 0;
    }
    void open() {
        {
            std::lock_guard lock(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace

// A disk that stalls holds none of the calls of a take written to survive a kill: with every
// write of the file held, three seconds of pictures and sound return, and no sample counts as in
// the file. A stop's cut waits for the disk instead: it returns once every sample handed over is
// in the file, counted, and the take finishes as ever.
TEST_F(SinkWriterTest, AStalledDiskHoldsNoCallButTheCutAndNothingCountsUntilWritten) {
    StalledDisk disk;
    FragmentCheckScope scope([&](int64_t, int64_t) { return disk.pass(); });
    const std::string file = path("stalled.mp4");
    SinkWriter writer(file, SinkWriter::Durability::Continuous);
    const int video = writer.addVideoStream(h264());
    const int sound = writer.addAudioStream({"aac", 44100, 2, 128000});
    constexpr int Pictures = 90; // 3 s at 30 frames a second
    auto calls = std::async(std::launch::async, [&] {
        writer.beginWriting();
        for (int i = 0; i < Pictures; ++i) {
            writer.writeVideo(video, view(encoderchecks::stampedFrame(i, W, H)),
                              int64_t(i) * TicksPerSecond / 30);
            writer.writeAudio(sound, encoderchecks::tone(int64_t(i) * 1470, 1470).data(), 1470);
        }
    });
    const bool returned = calls.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "a call waited for the disk";
    if (returned) {
        for (const int stream : {video, sound})
            EXPECT_EQ(writer.statistics(stream).samplesStored, 0) << "stream " << stream;
        EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), 0);
    }
    auto cut = std::async(std::launch::async, [&] { writer.cutFragment(); });
    EXPECT_EQ(cut.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the cut returned before its fragment was in the file";
    disk.open();
    calls.get();
    cut.get();
    for (const int stream : {video, sound}) {
        const StreamStatistics counted = writer.statistics(stream);
        EXPECT_GT(counted.samplesEncoded, 0);
        EXPECT_EQ(counted.samplesStored, counted.samplesEncoded) << "stream " << stream;
    }
    EXPECT_EQ(encoderchecks::videoFrames(QString::fromStdString(file)),
              writer.statistics(video).samplesEncoded);
    writer.finalize();
    EXPECT_TRUE(writer.finishedInPlace());
    EXPECT_EQ(encoderchecks::videoFrames(QString::fromStdString(file)), Pictures);
}

// A write of a fragment that fails (a full disk) is reported by a later call. The take keeps the
// fragments written before it, counted as in the file exactly as a reader finds them, and is no
// failure at the finish; a take with no fragment in the file fails its finish.
TEST_F(SinkWriterTest, AFragmentWriteThatFailsIsReportedAndKeepsTheFragmentsBefore) {
    struct Case {
        const char* name;
        // The first write refused, counting from 0: the header's two boxes are a write each,
        // then each fragment (this take's are small) is one.
        int firstRefused;
    };
    for (const Case& c : {Case{"every write", 0}, Case{"from the third fragment on", 4}}) {
        SCOPED_TRACE(c.name);
        int writes = 0; // only the writer's thread counts
        FragmentCheckScope scope(
            [&](int64_t, int64_t) { return writes++ >= c.firstRefused ? ENOSPC : 0; });
        const std::string file = path("full") + std::to_string(c.firstRefused) + ".mp4";
        SinkWriter writer(file, SinkWriter::Durability::Continuous);
        const int video = writer.addVideoStream(h264());
        const int sound = writer.addAudioStream({"aac", 44100, 2, 128000});
        writer.beginWriting();
        // The failure is reported by a later call: a write that hands a fragment over after
        // it, or at the latest the wait for the fragments handed over. The take stops writing.
        std::string reported;
        try {
            for (int i = 0; i < 120; ++i) {
                writer.writeVideo(video, view(encoderchecks::stampedFrame(i, W, H)),
                                  int64_t(i) * TicksPerSecond / 30);
                writer.writeAudio(sound, encoderchecks::tone(int64_t(i) * 1470, 1470).data(), 1470);
            }
            writer.waitForWrites();
        } catch (const MediaError& error) {
            reported = error.what();
        }
        const std::string full = "cannot write to the file: " + std::string(std::strerror(ENOSPC));
        EXPECT_EQ(reported, full);
        if (c.firstRefused == 0) {
            try {
                writer.finalize();
                ADD_FAILURE() << "a file that holds nothing is a failure";
            } catch (const MediaError& error) {
                EXPECT_EQ(error.what(), full);
            }
            EXPECT_EQ(writer.statistics(video).samplesStored, 0);
            continue;
        }
        // The finish keeps the fragments before the failed one: it returns, the file is not
        // given its full index.
        EXPECT_NO_THROW(writer.finalize());
        EXPECT_FALSE(writer.finishedInPlace());
        const StreamStatistics pictures = writer.statistics(video);
        EXPECT_GT(pictures.samplesStored, 1);
        EXPECT_LT(pictures.samplesStored, pictures.samplesEncoded);
        EXPECT_EQ(encoderchecks::videoFrames(QString::fromStdString(file)), pictures.samplesStored);
    }
}
