/*
 * Writes short tones to a temporary folder, reads them back through TAudioReader and measures the
 * PCM that comes out. A reader is opened first, then given an output format, and only then sought,
 * scaled or sped up and drained with LoadData until its flags turn non-zero. Decoded tones are
 * judged by length, frequency and RMS within tolerances, because lossy codecs don't return the
 * samples they were given. Volume is compared sample by sample against a second reader on the same
 * WAV.
 */
#include "media/UAudioReader.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/UnreadableFiles.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace {

struct FileCase {
    const char* name;
    fixtures::ToneSpec spec;
};

// Everything a reader delivers until the end of its stream.
std::vector<int16_t> readAll(TAudioReader& reader, int channels) {
    std::vector<int16_t> all, block(size_t(4096) * channels);
    uint32_t flags = 0;
    // The size cap ends the loop for a reader that never raises a flag, so such a failure shows up
    // as a wrong length and not as a hang.
    while (flags == 0 && all.size() < 100'000'000) {
        reader.LoadData(4096, reinterpret_cast<uint8_t*>(block.data()), flags);
        // The last block is appended whole although the stream may end inside it, which is why the
        // zeros at the end are trimmed below.
        all.insert(all.end(), block.begin(), block.end());
    }
    // Drop the silence LoadData pads the end with.
    while (!all.empty() && all.back() == 0)
        all.pop_back();
    // Trimming works on samples and can stop inside a frame, so the size is rounded down to whole
    // frames: 7 stereo samples become 6.
    all.resize(all.size() / size_t(channels) * size_t(channels));
    return all;
}

class AudioReaderFile : public testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        // A skip in SetUp returns before the tone is written and keeps the test body from running,
        // so a build without this encoder doesn't fail.
        if (!fixtures::hasEncoder(GetParam().spec.encoder))
            GTEST_SKIP() << "no encoder " << GetParam().spec.encoder;
        path_ = dir_.filePath(QString("tone.") + GetParam().name);
        fixtures::writeTone(path_, GetParam().spec);
    }
    QTemporaryDir dir_;
    QString path_;
};

// The case name serves as file extension and as test name suffix, so it must be unique and hold
// only letters, digits or underscores, as GoogleTest demands.
std::string caseName(const testing::TestParamInfo<FileCase>& info) {
    return info.param.name;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase; otherwise a failure prints the struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

TEST_P(AudioReaderFile, DeliversTheToneAtTheChosenFormat) {
    const fixtures::ToneSpec& spec = GetParam().spec;
    const struct {
        int rate;
        int channels;
    } formats[] = {{48000, 2}, {22050, 1}, {44100, 2}};
    for (const auto& f : formats) {
        TAudioReader reader;
        ASSERT_TRUE(reader.OpenFile(path_, 0, 0, FirstAudioStream));
        // Durations are in milliseconds; the slack of 80 leaves room for the padding that lossy
        // encoders add.
        EXPECT_NEAR(reader.Duration(), spec.seconds * 1000, 80);
        EXPECT_EQ(reader.SourceSamplesPerSecond(), uint32_t(spec.sampleRate));
        EXPECT_EQ(reader.SourceNumChannels(), uint32_t(spec.channels));
        ASSERT_TRUE(reader.SetFormat(f.rate, f.channels, 16));
        const auto pcm = readAll(reader, f.channels);
        const int frames = int(pcm.size()) / f.channels;
        EXPECT_NEAR(frames, spec.seconds * f.rate, 0.08 * f.rate) << f.rate;
        // A tenth of a second is left out at each end, where codec delay and padding distort the
        // tone. At 48000 Hz and one second that drops 4800 frames on each side and measures about
        // 38400.
        const int from = f.rate / 10, span = frames - 2 * from;
        for (int c = 0; c < f.channels; ++c) {
            const int16_t* middle = pcm.data() + size_t(from) * f.channels;
            EXPECT_NEAR(signals::frequency(middle, span, f.channels, f.rate, c), spec.hz, 1.0);
            // The RMS of a sine is its peak divided by the square root of 2, so level 0.5 should
            // measure about 0.354.
            EXPECT_NEAR(signals::rms(middle, span, f.channels, c), spec.level / std::sqrt(2.0),
                        0.03);
        }
        // Once drained, the position must equal the duration exactly, even though the delivered
        // length is allowed some slack.
        EXPECT_EQ(reader.Position(), reader.Duration());
    }
}

TEST_P(AudioReaderFile, SeeksAndEndOfStream) {
    TAudioReader reader;
    ASSERT_TRUE(reader.OpenFile(path_));
    ASSERT_TRUE(reader.SetFormat(48000, 2, 16));
    const int64_t duration = reader.Duration();
    reader.SetPosition(duration / 2);
    // A seek may land up to 500 ms before the requested time, but not after it.
    EXPECT_LE(reader.Position(), duration / 2);
    EXPECT_GE(reader.Position(), duration / 2 - 500);
    const auto rest = readAll(reader, 2);
    // At 48 frames per millisecond, the second half of a 1000 ms tone is 24000 frames, give or
    // take 2880.
    EXPECT_NEAR(int(rest.size()) / 2, (duration - duration / 2) * 48, 0.06 * 48000);
    // Past the decoder's restart after the jump:
    EXPECT_NEAR(signals::frequency(rest.data() + 4800, int(rest.size()) / 2 - 4800, 2, 48000),
                GetParam().spec.hz, 1.5);

    // A time past the end finds no sample: the reader is at the end and gives silence.
    reader.SetPosition(duration + 5000);
    EXPECT_EQ(reader.Position(), duration);
    // Filled with 7 so that the zeros checked below can only come from LoadData writing them.
    std::vector<int16_t> block(2000, 7);
    uint32_t flags = 0;
    reader.LoadData(1000, reinterpret_cast<uint8_t*>(block.data()), flags);
    EXPECT_EQ(flags, ReaderEndOfStream);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }));

    // And back to the start (the first block may start a little after 0: encoder delay).
    reader.SetPosition(0);
    EXPECT_LE(reader.Position(), 30);
    EXPECT_NEAR(int(readAll(reader, 2).size()) / 2, duration * 48, 0.06 * 48000);
}

// Each output format requested above equals the rate and channel count of at least one source here
// and differs from others, so both the direct and the converting route are covered.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioReaderFile,
    testing::Values(FileCase{"wav", {"wav", "pcm_s16le", 44100, 2, 1.0, 440, 0.5, false}},
                    FileCase{"mp3", {"mp3", "libmp3lame", 44100, 2, 1.0, 440, 0.5, false}},
                    FileCase{"m4a", {"ipod", "aac", 48000, 2, 1.0, 1000, 0.4, false}},
                    FileCase{"opus", {"ogg", "libopus", 48000, 1, 1.0, 440, 0.5, false}},
                    FileCase{"flac", {"flac", "flac", 22050, 1, 1.5, 300, 0.6, false}},
                    FileCase{"mp4", {"mp4", "aac", 44100, 2, 1.0, 440, 0.5, true}}),
    caseName);

TEST(AudioReader, VolumeTruncatesAndSaturates) {
    QTemporaryDir dir;
    const QString path = dir.filePath("loud.wav");
    fixtures::writeTone(path, {"wav", "pcm_s16le", 44100, 2, 0.5, 440, 0.9, false});
    TAudioReader plain, scaled;
    ASSERT_TRUE(plain.OpenFile(path) && plain.SetFormat(44100, 2, 16));
    ASSERT_TRUE(scaled.OpenFile(path) && scaled.SetFormat(44100, 2, 16));
    // Volume 1.0 comes last to show that full level returns unchanged after other volumes were set
    // on the same reader.
    for (float volume : {0.5f, 2.0f, 1.0f}) {
        plain.SetPosition(0);
        scaled.SetPosition(0);
        scaled.SetVolume(volume);
        std::vector<int16_t> a(8000), b(8000);
        uint32_t flags = 0;
        plain.LoadData(4000, reinterpret_cast<uint8_t*>(a.data()), flags);
        scaled.LoadData(4000, reinterpret_cast<uint8_t*>(b.data()), flags);
        for (size_t i = 0; i < a.size(); ++i) {
            // Scaling truncates towards zero and limits to 32700, not to the 16-bit maximum: -1001
            // at 0.5 gives -500, and 20000 at 2.0 gives 32700.
            const double expected =
                volume == 1.0f ? a[i]
                               : std::clamp(std::trunc(a[i] * double(volume)), -32700.0, 32700.0);
            ASSERT_EQ(b[i], expected) << volume << " at " << i;
        }
    }
}

TEST(AudioReader, SpeedWithAndWithoutPitch) {
    QTemporaryDir dir;
    const QString path = dir.filePath("speed.wav");
    fixtures::writeTone(path, {"wav", "pcm_s16le", 44100, 2, 2.0, 500, 0.5, false});
    // Speed is in thousandths. With pitch kept the tone stays at 500 Hz; without it the frequency
    // follows the speed, so 1250 gives 500 * 1.25 = 625 Hz.
    const struct {
        int speed;
        bool pitch;
        double hz;
    } cases[] = {{2000, true, 500}, {500, false, 250}, {1500, true, 500}, {1250, false, 625}};
    for (const auto& c : cases) {
        TAudioReader reader;
        ASSERT_TRUE(reader.OpenFile(path) && reader.SetFormat(44100, 2, 16));
        reader.SetSpeed(c.speed, c.pitch);
        const auto pcm = readAll(reader, 2);
        const int frames = int(pcm.size()) / 2;
        // Two seconds at 44100 Hz are 88200 frames, so speed 2000 should leave 44100 and speed 500
        // should give 176400, within 2646 frames.
        EXPECT_NEAR(frames, 88200.0 * 1000 / c.speed, 0.03 * 88200) << c.speed;
        EXPECT_NEAR(signals::frequency(pcm.data() + 8000, frames - 16000, 2, 44100), c.hz,
                    c.hz * 0.02)
            << c.speed;
    }
}

TEST(AudioReader, RefusesWhatItCannotRead) {
    QTemporaryDir dir;
    TAudioReader reader;
    EXPECT_FALSE(reader.OpenFile(dir.filePath("missing.wav")));
    EXPECT_FALSE(reader.IsValid());
    QFile junk(dir.filePath("junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'x'));
    junk.close();
    EXPECT_FALSE(reader.OpenFile(junk.fileName()));
    EXPECT_FALSE(reader.SetFormat(44100, 2, 16));
    // With no file open, LoadData must return without touching its arguments; the odd start values
    // make a write visible.
    uint32_t flags = 7;
    int16_t untouched[4] = {1, 2, 3, 4};
    reader.LoadData(2, reinterpret_cast<uint8_t*>(untouched), flags);
    EXPECT_EQ(flags, 7u);
    EXPECT_EQ(untouched[0], 1);

    const QString tone = dir.filePath("t.wav");
    fixtures::writeTone(tone, {"wav", "pcm_s16le", 44100, 2, 0.2, 440, 0.5, false});
    ASSERT_TRUE(reader.OpenFile(tone));
    // The open succeeded, so these refusals concern the format alone: 24 bits per sample and zero
    // channels.
    EXPECT_FALSE(reader.SetFormat(44100, 2, 24));
    EXPECT_FALSE(reader.SetFormat(44100, 0, 16));
    EXPECT_FALSE(reader.OpenFile(tone, 0, 0, 5)); // no stream 5

    // A FIFO (an open by name would wait for a writer), a device or a folder: refused at once.
    const UnreadableFiles unreadable(dir, ".m4a", 0);
    for (const QString& name : {unreadable.Fifo, unreadable.Device, unreadable.Folder}) {
        SCOPED_TRACE(name.toStdString());
        // The guard has to exist before the open it watches, so it is built afresh ahead of each
        // name.
        const FifoGuard guard(unreadable.Fifo, std::chrono::seconds(20));
        EXPECT_FALSE(reader.OpenFile(name));
        EXPECT_FALSE(guard.Freed()) << "the open waited on the FIFO";
    }
}
