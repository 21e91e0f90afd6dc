// The source reader against files the test encodes itself.
#include "platform/media/SourceReader.h"

#include "platform/media/VideoConverter.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/UnreadableFiles.h"
#include "tests/support/media/MediaFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

using namespace platform::media;

namespace {

// Encodes small clips in a temporary folder and reads them back to check the reader's stream
// description, frame order, seeking, end of stream and refusals. Each picture carries a number
// that survives encoding, so a sample can be matched to the frame it came from. Tests write a
// clip, open a reader on it, select the video stream and then pull samples through a helper that
// converts each one to BGRA and reads its number. The folder and the converter belong to the
// fixture, and googletest builds a new fixture for each test, so file names can repeat between
// tests.
class SourceReaderTest : public testing::Test {
protected:
    QString make(const QString& name, const fixtures::VideoSpec& spec) {
        const QString path = dir.filePath(name);
        fixtures::writeVideo(path, spec);
        return path;
    }

    // The stamp of the next sample, with its time.
    std::pair<int, int64_t> next(SourceReader& reader) {
        // Any status other than Sample gives the pair {-2, -1}. A negative stamp equals no
        // expected frame number, so an early end fails the comparisons and also stops loops that
        // run while the stamp is at least 0.
        SourceReader::ReadResult result = reader.readSample(SourceReader::FirstVideoStream);
        if (result.status != SourceReader::ReadStatus::Sample)
            return {-2, -1};
        std::vector<uint8_t> bgra(size_t(result.sample.width()) * result.sample.height() * 4);
        converter.convert(result.sample, bgra.data(), result.sample.width() * 4);
        return {fixtures::readStamp(bgra.data(), result.sample.width(), result.sample.height()),
                result.sample.time()};
    }

    QTemporaryDir dir;
    VideoConverter converter;
};

TEST_F(SourceReaderTest, DescribesTheVideoStreamAndKeepsARationalFrameRate) {
    fixtures::VideoSpec spec;
    spec.rateNum = 30000;
    spec.rateDen = 1001;
    SourceReader reader(make("clip.mp4", spec).toStdString());
    const MediaType type = reader.mediaType(SourceReader::FirstVideoStream);
    EXPECT_EQ(type.kind, MediaKind::Video);
    EXPECT_EQ(type.videoCodec, VideoCodec::H264);
    EXPECT_EQ(type.width, fixtures::StampWidth);
    EXPECT_EQ(type.height, fixtures::StampHeight);
    EXPECT_EQ(type.frameRate, (Rational{30000, 1001}));
    EXPECT_EQ(type.frameRate.rounded(), 30);
    // 30 frames at this rate last 30 * 1001 / 30000 s, which is 1001 ms; the division turns ticks
    // into milliseconds.
    EXPECT_NEAR(double(reader.duration(SourceReader::MediaSource)) / TicksPerMs, 1001.0, 1.0);
    // A stream the file lacks is answered in two ways: its index is -1, while asking for its type
    // throws.
    EXPECT_EQ(reader.streamIndex(SourceReader::FirstAudioStream), -1);
    EXPECT_THROW(reader.mediaType(SourceReader::FirstAudioStream), MediaError);
}

TEST_F(SourceReaderTest, ReadsEveryFrameInOrderAndSeeksBack) {
    fixtures::VideoSpec spec;
    // B frames are stored in decoding order, which differs from display order. The loop below
    // therefore also checks that samples come out in display order, with rising times.
    spec.bFrames = 2;
    SourceReader reader(make("clip.mp4", spec).toStdString());
    reader.setStreamSelection(SourceReader::FirstVideoStream, true);
    // Starting below zero lets a first sample at time 0 pass the strict comparison.
    int64_t previous = -1;
    for (int i = 0; i < spec.frames; ++i) {
        const auto [stamp, time] = next(reader);
        EXPECT_EQ(stamp, i);
        EXPECT_GT(time, previous);
        previous = time;
    }
    EXPECT_EQ(reader.readSample(SourceReader::FirstVideoStream).status,
              SourceReader::ReadStatus::EndOfStream);
    // Back to a key frame at or before frame 12, within one group of pictures; reading on
    // delivers the frames from there in order.
    ASSERT_TRUE(reader.seek(12 * TicksPerSecond / 30 + 1));
    // Where the seek lands depends on the key frames the encoder placed, so the stamp is bounded
    // rather than fixed. The target is one tick past 12/30 s, so that frame 12 itself still counts
    // as at or before it.
    const int landed = next(reader).first;
    EXPECT_LE(landed, 12);
    EXPECT_GE(landed, 12 - spec.gop);
    // After landing on frame 10, say, this expects 11 and 12; after landing on 12 it has nothing
    // left to read.
    for (int expected = landed + 1; expected <= 12; ++expected)
        EXPECT_EQ(next(reader).first, expected);
}

TEST_F(SourceReaderTest, FindsTheVideoBehindASoundTrack) {
    fixtures::VideoSpec spec;
    spec.muxer = "mov";
    // With the sound at index 0, the first video stream has to be found by its kind and not by its
    // position.
    spec.soundFirst = true;
    SourceReader reader(make("clip.mov", spec).toStdString());
    EXPECT_EQ(reader.streamIndex(SourceReader::FirstAudioStream), 0);
    EXPECT_EQ(reader.streamIndex(SourceReader::FirstVideoStream), 1);
    const MediaType sound = reader.mediaType(SourceReader::FirstAudioStream);
    EXPECT_EQ(sound.kind, MediaKind::Audio);
    EXPECT_EQ(sound.sampleRate, 8000);
    EXPECT_EQ(sound.channels, 1);
    // Only the selected stream delivers samples; the sound packets are passed over.
    reader.setStreamSelection(SourceReader::FirstVideoStream, true);
    for (int i = 0; i < spec.frames; ++i)
        EXPECT_EQ(next(reader).first, i);
    // The sound stream exists but was not selected, so reading it reports Error instead of
    // EndOfStream.
    EXPECT_EQ(reader.readSample(SourceReader::FirstAudioStream).status,
              SourceReader::ReadStatus::Error);
}

TEST_F(SourceReaderTest, RefusesFilesItCannotRead) {
    EXPECT_THROW(SourceReader(dir.filePath("missing.mp4").toStdString()), MediaError);
    QFile junk(dir.filePath("junk.mp4"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The name ends in .mp4 but the content is one repeated byte, so the refusal has to come from
    // the content.
    junk.write(QByteArray(4096, '\x5a'));
    // Closing writes out buffered bytes, so the reader meets the full 4096.
    junk.close();
    EXPECT_THROW(SourceReader(junk.fileName().toStdString()), MediaError);
}

// A FIFO (an open by name would wait for a writer), a device (it never ends) or a folder at the
// name is refused at once with the reason.
TEST_F(SourceReaderTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const UnreadableFiles unreadable(dir, ".mp4", 0);
    for (const QString& name : {unreadable.Fifo, unreadable.Device, unreadable.Folder}) {
        SCOPED_TRACE(name.toStdString());
        // The guard has to stand before the reader opens anything; afterwards Freed() tells
        // whether an open was left waiting on the FIFO.
        const FifoGuard guard(unreadable.Fifo, std::chrono::seconds(20));
        try {
            SourceReader reader(name.toStdString());
            // Without this line a constructor that accepts the name would let the test pass.
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open \"" + name.toStdString() + "\": it is not a regular file.");
        }
        EXPECT_FALSE(guard.Freed()) << "the open waited on the FIFO";
    }
}

// A reader given a descriptor reads that file, the same samples as one that opens the name,
// whatever stands at the name afterwards; the caller's descriptor and its offset stay as they
// were.
TEST_F(SourceReaderTest, ReadsTheDescriptorItIsGivenWhateverStandsAtTheName) {
    fixtures::VideoSpec spec;
    spec.bFrames = 2;
    const QString path = make("clip.mp4", spec);
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // An offset other than 0 shows two things: the reader starts at the beginning of the file
    // regardless, and it does not move the caller's position.
    ASSERT_EQ(::lseek(descriptor, 7, SEEK_SET), 7);
    SourceReader reader(descriptor, path.toStdString());
    // Seeking by 0 from the current place reports the offset without changing it. The descriptor
    // is closed right after, so all later reads depend on what the reader itself holds.
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 7);
    ::close(descriptor);
    // The name now stands for a FIFO: nothing opens it again.
    const QString fifo = dir.filePath("pipe");
    ASSERT_TRUE(FifoGuard::Make(fifo));
    // RENAME_EXCHANGE swaps the two names in one step: the clip's name now leads to the FIFO, and
    // "pipe" leads to the video.
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(fifo).constData(), AT_FDCWD,
                          QFile::encodeName(path).constData(), RENAME_EXCHANGE),
              0);
    const FifoGuard guard(path, std::chrono::seconds(20));
    // Despite the variable's name, this path is the video since the swap, so this reader opens the
    // same file by name for comparison.
    SourceReader byName(QFile::encodeName(fifo).toStdString());
    EXPECT_EQ(reader.mediaType(SourceReader::FirstVideoStream).width,
              byName.mediaType(SourceReader::FirstVideoStream).width);
    EXPECT_EQ(reader.duration(SourceReader::MediaSource),
              byName.duration(SourceReader::MediaSource));
    for (SourceReader* each : {&reader, &byName})
        each->setStreamSelection(SourceReader::FirstVideoStream, true);
    for (int i = 0; i < spec.frames; ++i) {
        // Both readers advance in step, one sample each per turn; comparing whole pairs checks the
        // times as well as the stamps.
        const std::pair<int, int64_t> read = next(reader);
        EXPECT_EQ(read.first, i);
        EXPECT_EQ(read, next(byName));
    }
    EXPECT_EQ(reader.readSample(SourceReader::FirstVideoStream).status,
              SourceReader::ReadStatus::EndOfStream);
    ASSERT_TRUE(reader.seek(12 * TicksPerSecond / 30 + 1));
    ASSERT_TRUE(byName.seek(12 * TicksPerSecond / 30 + 1));
    // The two are compared with each other only, since the landing frame depends on the key
    // frames.
    EXPECT_EQ(next(reader), next(byName));
    // Checked last, so that it covers the reads and the seek as well as the opening.
    EXPECT_FALSE(guard.Freed());
}

TEST_F(SourceReaderTest, ATruncatedFileEndsWhereItStopsBeingReadable) {
    fixtures::VideoSpec spec;
    // Matroska can be read from the front cluster by cluster, so half a file still opens. An MP4
    // whose index was written at the end would lose it to the cut.
    spec.muxer = "matroska";
    const QString path = make("clip.mkv", spec);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() / 2);
    file.close();
    SourceReader reader(path.toStdString());
    reader.setStreamSelection(SourceReader::FirstVideoStream, true);
    int frames = 0;
    // The first result that is not a sample ends the count, whether the reader calls it the end or
    // an error.
    while (next(reader).first >= 0)
        ++frames;
    // The lower bound shows that the intact part was delivered, the upper one that the cut really
    // cost frames.
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, spec.frames);
}

} // namespace
