// The encoder family's shared rules: slot times, audio chunks that carry their remainder,
// variable frame rate and gaps, statistics, the bit-rate tables, what happens before a start,
// after a failed one and when nothing was added, and the hardware probe.
#include "media/UMFEncoderGif.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoderAAC.h"
#include "media/UMFencoderWEBP.h"
#include "media/UMFencoderWMV.h"
#include "platform/media/EncoderCatalog.h"
#include "platform/media/SourceReader.h"
#include "platform/media/StreamFacts.h"
#include "platform/media/VideoConverter.h"
#include "tests/support/media/EncoderChecks.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace platform::media;

namespace {

// Width and height of the small test pictures. AddVideoFrame gets a bare pointer without a size,
// so flatFrame and the SetParams calls that go with it must use the same value.
constexpr int Side = 16;

// Different values must give different pictures, since the variable rate test counts changes. The
// repeated frame test also expects the first byte of the centre pixel near value * 37, so about 74
// for value 2.
std::vector<uint8_t> flatFrame(int value) {
    return encoderchecks::stampedFrame(value, Side, Side);
}

// Each time is computed from the slot number, not by adding up a rounded slot length: slot 2 at 30
// fps is 666,666.67 ticks and rounds to 666,667, where adding 333,333 twice would give 666,666.
TEST(EncoderArithmetic, SlotTimesAreRoundedExactMultiples) {
    EXPECT_EQ(SlotTime(0, 30), 0);
    EXPECT_EQ(SlotTime(1, 30), 333'333);
    EXPECT_EQ(SlotTime(2, 30), 666'667);
    EXPECT_EQ(SlotTime(3, 30), 1'000'000);
    // An hour of slots lands exactly on the hour.
    EXPECT_EQ(SlotTime(24 * 3600, 24), 3600 * TicksPerSecond);
}

TEST(EncoderArithmetic, AudioChunksCarryTheirRemainder) {
    struct Case {
        int rate, fps;
        std::vector<int64_t> firstChunks;
    };
    const Case cases[] = {
        {44100, 30, {1470, 1470, 1470}},
        {44100, 25, {1764, 1764}},
        {44100, 24, {1837, 1838, 1837, 1838}},
        {48000, 60, {800, 800}},
        {44100, 60, {735, 735}},
    };
    for (const Case& c : cases) {
        // A chunk is the difference of two running totals that are rounded down. At 44,100 Hz and
        // 24 fps a slot is 1837.5 frames, so the totals 0, 1837, 3675, 5512 give chunks of 1837,
        // 1838 and 1837.
        for (size_t k = 0; k < c.firstChunks.size(); ++k)
            EXPECT_EQ(AudioFramesBefore(int64_t(k) + 1, c.rate, c.fps) -
                          AudioFramesBefore(int64_t(k), c.rate, c.fps),
                      c.firstChunks[k])
                << c.rate << " Hz at " << c.fps << " fps, chunk " << k;
        // After an hour of chunks the sound is exactly an hour long.
        EXPECT_EQ(AudioFramesBefore(int64_t(c.fps) * 3600, c.rate, c.fps), int64_t(c.rate) * 3600);
    }
}

TEST(EncoderArithmetic, BitRateTables) {
    // The height limits are inclusive: 360 still gets the lowest rate and 361 the next one, and
    // likewise 1080 and 1081.
    const std::pair<int, int64_t> heights[] = {
        {360, 1'000'000},  {361, 2'500'000},   {480, 2'500'000},   {720, 5'000'000},
        {1080, 8'000'000}, {1081, 16'000'000}, {1440, 16'000'000}, {2160, 35'000'000}};
    for (const auto& [height, rate] : heights)
        EXPECT_EQ(BitRateForHeight(height), rate) << height;
    // Both expected values equal width * height * fps * quality / 100 * 0.28. Here that is
    // 62,208,000 * 0.8 * 0.28 = 13,934,592.
    EXPECT_EQ(WmvBitRate(1920, 1080, 30, 80), 13'934'592);
    // 8K at 120 fps: the raw byte rate alone is beyond 32 bits.
    EXPECT_EQ(WmvBitRate(7680, 4320, 120, 100), 1'114'767'360);
    // From quality 50 to 100 the expected counts lie on a line from 32 to 256, 4.48 colours per
    // step: quality 80 gives 32 + 30 * 4.48 = 166.4, cut to 166.
    EXPECT_EQ(GifColoursForQuality(50), 32);
    EXPECT_EQ(GifColoursForQuality(80), 166);
    EXPECT_EQ(GifColoursForQuality(100), 256);
    // Continued down to quality 42, that line would fall below zero. The count is held at 2 there
    // and at 256 for qualities above 100.
    EXPECT_EQ(GifColoursForQuality(42), 2);
    EXPECT_EQ(GifColoursForQuality(0), 2);
    EXPECT_EQ(GifColoursForQuality(1000), 256);
}

struct ChangedCase {
    const char* name;
    std::vector<QPoint> changed; // pixels of a 9 x 5 picture that differ, in this order
    // Left, top, right and bottom, all inclusive. With no change the minimums stay at the
    // picture's size and the maximums at -1, so an empty result shows as MinX > MaxX.
    TChangedBounds expected;
};

// The bounds grow with every changed pixel, whatever the order in which rows widen them, and
// the mask marks exactly the unchanged pixels.
TEST(EncoderArithmetic, ChangedPixelsAreBoundedAndMasked) {
    constexpr int W = 9, H = 5;
    const ChangedCase cases[] = {
        {"none", {}, {W, H, -1, -1}},
        {"one", {{4, 2}}, {4, 2, 4, 2}},
        {"corners", {{0, 0}, {8, 4}}, {0, 0, 8, 4}},
        {"a lower row reaches further left", {{5, 1}, {2, 3}}, {2, 1, 5, 3}},
        {"a lower row reaches further right", {{1, 0}, {7, 2}, {3, 4}}, {1, 0, 7, 4}},
        {"one channel of the last pixel", {{8, 1}}, {8, 1, 8, 1}},
    };
    for (const ChangedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> before(size_t(W) * H * 4, 0x40), after = before;
        // Flips only the lowest bit of the pixel's fourth byte, so the smallest difference in one
        // channel must count as a change. Pixel (8, 1) is changed at byte (1 * 9 + 8) * 4 + 3 =
        // 71.
        for (const QPoint& p : c.changed)
            after[(size_t(p.y()) * W + size_t(p.x())) * 4 + 3] ^= 1;
        // Filled with 7, which is neither mask value, so a pixel that FindChangedPixels leaves
        // unwritten fails the comparison below.
        std::vector<uint8_t> mask(size_t(W) * H, 7);
        const TChangedBounds b = FindChangedPixels(after.data(), before.data(), W, H, mask.data());
        EXPECT_EQ(b.MinX, c.expected.MinX);
        EXPECT_EQ(b.MinY, c.expected.MinY);
        EXPECT_EQ(b.MaxX, c.expected.MaxX);
        EXPECT_EQ(b.MaxY, c.expected.MaxY);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool changed = std::count(c.changed.begin(), c.changed.end(), QPoint(x, y));
                EXPECT_EQ(mask[size_t(y) * W + size_t(x)], changed ? 0 : 1) << x << ',' << y;
            }
        // The mask is optional, and leaving it out must not alter the bounds.
        const TChangedBounds unmasked = FindChangedPixels(after.data(), before.data(), W, H);
        EXPECT_EQ(unmasked.MinX, b.MinX);
        EXPECT_EQ(unmasked.MaxX, b.MaxX);
    }
}

// A picture size of 0 x 0 makes the encoder audio-only, which turns the H.264 encoder's extension
// into .m4a. Nothing is started here, so FileName must already be complete after SetParams.
TEST(EncoderParams, AudioOnlyExtensions) {
    TMFEncoderH264Ex video;
    video.SetParams(0, 0, 30, 80, true, 44100, 16000, "a");
    EXPECT_FALSE(video.Video());
    EXPECT_EQ(video.FileName(), "a.m4a");
    TMFEncoderMP3 mp3;
    mp3.SetParams(0, 0, 30, 80, true, 44100, 16000, "b");
    EXPECT_EQ(mp3.FileName(), "b.mp3");
    TMFEncoderPCM wav;
    wav.SetParams(0, 0, 30, 80, true, 44100, 16000, "c");
    EXPECT_EQ(wav.FileName(), "c.wav");
}

// What each encoder does when it is not started, when its start fails and when it is stopped
// with nothing added.
struct LifecycleCase {
    // Also becomes the last part of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there, such as letters and digits.
    const char* name;
    // Builds a fresh encoder on each call; the test that stops without input needs two per case.
    std::function<std::unique_ptr<TMFEncoder>()> make;
    // Decides both whether make() sets a picture size and which Add call the tests use.
    bool video;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const LifecycleCase& c) {
    return out << c.name;
}

// The lambda outlives this call, so it captures animation by value. It returns a pointer to T,
// which std::function converts to the base class pointer.
template <typename T> std::function<std::unique_ptr<TMFEncoder>()> maker(bool animation = false) {
    return [animation] {
        auto encoder = std::make_unique<T>();
        encoder->Animation = animation;
        return encoder;
    };
}

const LifecycleCase lifecycleCases[] = {
    {"H264", maker<TMFEncoderH264Ex>(), true},   {"WMV", maker<TMFEncoderWMV>(), true},
    {"M4A", maker<TMFEncoderAAC>(), false},      {"MP3", maker<TMFEncoderMP3>(), false},
    {"WAV", maker<TMFEncoderPCM>(), false},      {"GIF", maker<TMFEncoderGIF>(), true},
    {"WebP", maker<TMFEncoderWEBP>(true), true},
};

class EncoderLifecycle : public testing::TestWithParam<LifecycleCase> {
protected:
    // Returns an encoder that is configured but not started, so that each test picks the next call
    // itself. GetParam().make() is the factory stored in the case, not this method.
    std::unique_ptr<TMFEncoder> make(const QString& name) {
        auto encoder = GetParam().make();
        const int side = GetParam().video ? Side : 0;
        encoder->SetParams(side, side, 30, 80, true, 44100, 16000, name);
        return encoder;
    }

    QTemporaryDir dir;
    const std::vector<uint8_t> frame = flatFrame(1);
    // One slot of sound for the settings in make(): 44,100 Hz / 30 fps = 1470 frames.
    const std::vector<int16_t> sound = encoderchecks::tone(0, 1470);
    const uint8_t* soundBytes() const { return reinterpret_cast<const uint8_t*>(sound.data()); }
};

TEST_P(EncoderLifecycle, NothingHappensBeforeStart) {
    auto encoder = make(dir.filePath("out"));
    if (GetParam().video)
        EXPECT_EQ(encoder->AddVideoFrame(frame.data()), MF_S_NOTHING);
    else
        EXPECT_EQ(encoder->AddAudioFrame(soundBytes()), MF_S_NOTHING);
    // Stopping an encoder that never started is answered with MF_S_NOTHING; E_MF_NO_FRAMES is kept
    // for one that started and got no input.
    EXPECT_EQ(encoder->StopEncode(), MF_S_NOTHING);
    EXPECT_FALSE(QFile::exists(encoder->FileName()));
}

TEST_P(EncoderLifecycle, FailedStartIsReportedAndLeavesTheEncoderIdle) {
    // The new temporary directory has no such subfolder, so the output file cannot be created and
    // the start has to fail.
    auto encoder = make(dir.filePath("missing/folder/out"));
    EXPECT_NE(encoder->StartEncode(), MF_S_OK);
    EXPECT_FALSE(encoder->LastError().isEmpty());
    // After the failure the encoder must answer just as it does before any start, as in the test
    // above.
    if (GetParam().video)
        EXPECT_EQ(encoder->AddVideoFrame(frame.data()), MF_S_NOTHING);
    else
        EXPECT_EQ(encoder->AddAudioFrame(soundBytes()), MF_S_NOTHING);
    EXPECT_EQ(encoder->StopEncode(), MF_S_NOTHING);
}

TEST_P(EncoderLifecycle, StopWithNothingAddedWritesNoFileAndSaysSo) {
    // Each mode gets its own file name, so a file left by the first pass could not be mistaken for
    // one from the second.
    for (bool variableRate : {false, true}) {
        auto encoder = make(dir.filePath(variableRate ? "vfr" : "cfr"));
        encoder->UseVFR = variableRate;
        ASSERT_EQ(encoder->StartEncode(), MF_S_OK) << encoder->LastError().toStdString();
        EXPECT_EQ(encoder->StopEncode(), E_MF_NO_FRAMES);
        EXPECT_FALSE(encoder->LastError().isEmpty());
        EXPECT_FALSE(QFile::exists(encoder->FileName())) << encoder->FileName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderLifecycle, testing::ValuesIn(lifecycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An MP4 written by the H.264 encoder, with the times of its video packets in slots.
class EncoderTimeline : public testing::Test {
protected:
    // Sound is switched off, so the file holds one video stream. A test can still change options
    // such as UseVFR, because the encoder is not started here.
    void SetUp() override { encoder.SetParams(Side, Side, 30, 80, false, 44100, 16000, name()); }

    QString name() const { return dir.filePath("out"); }

    // Ends the file, then turns its packet times back into slot numbers. It returns a value, so it
    // has to use EXPECT: GoogleTest's ASSERT macros only work in functions that return void.
    std::vector<int64_t> stop() {
        EXPECT_EQ(encoder.StopEncode(), MF_S_OK) << encoder.LastError().toStdString();
        const std::vector<StreamFacts> streams = inspectStreams(encoder.FileName().toStdString());
        std::vector<int64_t> slots;
        // Rounds to the nearest slot, because stored times are themselves rounded. Slot 1 is
        // 333,333 ticks, and 333,333 * 30 falls just short of one second's ticks, so plain
        // division would give 0.
        for (int64_t time : streams.at(0).times)
            slots.push_back((time * 30 + TicksPerSecond / 2) / TicksPerSecond);
        return slots;
    }

    // Declared before the encoder so that it is destroyed after it; the folder is removed only
    // once the encoder is gone.
    QTemporaryDir dir;
    TMFEncoderH264Ex encoder;
};

TEST_F(EncoderTimeline, VariableRateWritesChangesOnlyAndTheLastPictureAgainAtTheEnd) {
    encoder.UseVFR = true;
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK);
    // The six calls fill slots 0 to 5, with new pictures at 0, 3 and 5. Only these three are
    // counted before the stop, which then adds the closing picture at slot 6.
    for (int value : {0, 0, 0, 1, 1, 2})
        EXPECT_EQ(encoder.AddVideoFrame(flatFrame(value).data()), MF_S_OK);
    EXPECT_EQ(encoder.GetVideoStatistics().samplesReceived, 3);
    EXPECT_EQ(stop(), (std::vector<int64_t>{0, 3, 5, 6}));
}

TEST_F(EncoderTimeline, AMissingPictureLetsItsSlotPass) {
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK);
    EXPECT_EQ(encoder.AddVideoFrame(flatFrame(0).data()), MF_S_OK);
    // A null picture is accepted and writes nothing, but still moves the clock on by one slot, so
    // the next picture lands in slot 2.
    EXPECT_EQ(encoder.AddVideoFrame(nullptr), MF_S_OK);
    EXPECT_EQ(encoder.SampleVideoStart(), SlotTime(2, 30));
    EXPECT_EQ(encoder.AddVideoFrame(flatFrame(1).data()), MF_S_OK);
    EXPECT_EQ(stop(), (std::vector<int64_t>{0, 2}));
}

// A frame shown again takes a slot of its own and shows that frame; a frame the writer did not
// convert last (none yet, or another) is written as it is.
TEST_F(EncoderTimeline, ARepeatedFrameTakesItsSlotAndShowsThatFrame) {
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK);
    const auto one = flatFrame(1), two = flatFrame(2);
    // The first frame and the switch to the second one cover frames that were not converted last,
    // and the null leaves slot 2 empty. The cast is needed because every element of the list must
    // have the same type.
    for (const uint8_t* frame : {one.data(), one.data(), static_cast<const uint8_t*>(nullptr),
                                 one.data(), two.data(), two.data()})
        EXPECT_EQ(encoder.RepeatVideoFrame(frame), MF_S_OK);
    EXPECT_EQ(stop(), (std::vector<int64_t>{0, 1, 3, 4, 5}));
    SourceReader reader(encoder.FileName().toStdString());
    reader.setStreamSelection(SourceReader::FirstVideoStream, true);
    std::vector<uint8_t> back(std::size_t(Side) * Side * 4);
    VideoConverter converter;
    // Five pictures come back for six calls, since the null one wrote no sample.
    for (const int number : {1, 1, 1, 2, 2}) {
        SourceReader::ReadResult result = reader.readSample(SourceReader::FirstVideoStream);
        ASSERT_EQ(result.status, SourceReader::ReadStatus::Sample) << result.error;
        converter.convert(result.sample, back.data(), Side * 4);
        // Checks the first byte of the centre pixel. The expected values 37 and 74 lie far enough
        // apart that a tolerance of 8 for coding loss cannot confuse the two pictures.
        EXPECT_NEAR(back[(std::size_t(Side / 2) * Side + Side / 2) * 4], number * 37, 8);
    }
}

TEST_F(EncoderTimeline, StatisticsCountWhatWentThrough) {
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK);
    for (int k = 0; k < 10; ++k)
        encoder.AddVideoFrame(flatFrame(k).data());
    const StreamStatistics stats = encoder.GetVideoStatistics();
    EXPECT_EQ(stats.samplesReceived, 10);
    // How many pictures are already encoded at this moment is left open; only the relation between
    // the counters is checked.
    EXPECT_EQ(encoder.GetNumVideoSamplesToEncode(), stats.samplesReceived - stats.samplesEncoded);
    EXPECT_EQ(encoder.GetAudioCompressedSize(), 0u);
    stop();
}

// Camera pictures go in their own layout, whole pictures without row gaps, tagged as the BT.601
// pictures cameras deliver.
TEST(EncoderCamera, FramesInTheCamerasLayout) {
    QTemporaryDir dir;
    const std::pair<PixelFormat, std::function<std::unique_ptr<TMFEncoder>()>> cameras[] = {
        {PixelFormat::Yuy2, maker<TMFEncoderH264_YUY2>()},
        {PixelFormat::Nv12, maker<TMFEncoderH264_NV12>()},
        {PixelFormat::I420, maker<TMFEncoderH264_I420>()}};
    for (const auto& [layout, make] : cameras) {
        auto encoder = make();
        encoder->SetParams(32, 16, 30, 80, false, 44100, 16000, dir.filePath("camera"));
        ASSERT_EQ(encoder->StartEncode(), MF_S_OK) << encoder->LastError().toStdString();
        // The byte 128 is mid grey with neutral chroma in all three layouts. The buffer size
        // depends on the layout: 32 x 16 pixels take 1024 bytes in YUY2 and 768 in NV12 or I420.
        const std::vector<uint8_t> picture(size_t(pictureBytes(layout, 32, 16)), 128);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(encoder->AddVideoFrame(picture.data()), MF_S_OK);
        ASSERT_EQ(encoder->StopEncode(), MF_S_OK);
        const std::vector<StreamFacts> streams = inspectStreams(encoder->FileName().toStdString());
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].times.size(), 3u);
        EXPECT_EQ(streams[0].colour, (ColourEncoding{ColourMatrix::Bt601, ColourRange::Limited}));
    }
}

// The threads of this process now.
int threadsNow() {
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A recording's encoder, live or a track, converts each picture on the thread that encodes it:
// on a busy machine each hand-off to a helper thread waits for the scheduler, and a picture
// would wait for the slowest of them.
TEST(EncoderRecording, PicturesAreConvertedOnTheEncodingThread) {
    QTemporaryDir dir;
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "track");
        TMFEncoderH264Ex encoder;
        encoder.RealTime = live;
        encoder.Recoverable = !live;
        encoder.SetParams(320, 240, 30, 80, false, 44100, 16000, dir.filePath("recording"));
        ASSERT_EQ(encoder.StartEncode(), MF_S_OK) << encoder.LastError().toStdString();
        // Taken after the start, so threads the encoder creates there belong to the baseline and
        // only those added by the pictures would show. The second count comes before the stop,
        // which could end threads.
        const int before = threadsNow();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(encoder.AddVideoFrame(encoderchecks::stampedFrame(k, 320, 240).data()),
                      MF_S_OK);
        EXPECT_EQ(threadsNow(), before);
        EXPECT_EQ(encoder.StopEncode(), MF_S_OK);
    }
}

TEST(EncoderHardware, AbsentHardwareIsReportedNotReplaced) {
    QTemporaryDir dir;
    for (bool hevc : {false, true}) {
        std::unique_ptr<TMFEncoder> encoder =
            hevc ? std::make_unique<TMFEncoderH265>() : std::make_unique<TMFEncoderH264Ex>();
        encoder->UseHardware = true;
        encoder->SetParams(640, 480, 30, 80, false, 44100, 96, dir.filePath("test"));
        // The expected result comes from the catalog of the machine running the test, so it holds
        // with or without such hardware. Without it the probe must return E_MF_NO_ENCODER instead
        // of succeeding in software.
        const bool present = EncoderCatalog::instance()
                                 .find(hevc ? EncodedFormat::Hevc : EncodedFormat::H264, true)
                                 .has_value();
        EXPECT_EQ(encoder->TestEncode(), present ? MF_S_OK : E_MF_NO_ENCODER);
        EXPECT_FALSE(QFile::exists(encoder->FileName()));
        if (!present) {
            EXPECT_FALSE(encoder->LastError().isEmpty());
        }
    }
}

TEST(EncoderProbe, SoftwareFormatsAreAvailableAndLeaveNoFile) {
    QTemporaryDir dir;
    // The WebP encoder is probed with Animation off here, unlike in the lifecycle cases.
    const std::function<std::unique_ptr<TMFEncoder>()> makers[] = {
        maker<TMFEncoderH264Ex>(), maker<TMFEncoderH265>(), maker<TMFEncoderWMV>(),
        maker<TMFEncoderGIF>(), maker<TMFEncoderWEBP>()};
    for (const auto& make : makers) {
        auto encoder = make();
        encoder->SetParams(640, 480, 30, 80, false, 44100, 96, dir.filePath("test"));
        EXPECT_EQ(encoder->TestEncode(), MF_S_OK) << encoder->LastError().toStdString();
        EXPECT_FALSE(QFile::exists(encoder->FileName()));
    }
}

TEST(EncoderWav, HeaderStatesTheSizesAndTheRealFormat) {
    QTemporaryDir dir;
    struct Case {
        int rate, fps, chunks;
        // Expected file size: a 46-byte header plus the chunks at 4 bytes per sound frame. At
        // 44,100 Hz and 30 fps a chunk is 1470 * 4 = 5880 bytes, so three of them make 17,686 in
        // all.
        int64_t bytes;
    };
    for (const Case& c : {Case{44100, 30, 3, 46 + 3 * 5880}, Case{44100, 25, 2, 46 + 2 * 7056},
                          Case{48000, 24, 3, 46 + 3 * 8000}}) {
        TMFEncoderPCM wav;
        wav.SetParams(0, 0, c.fps, 80, true, c.rate, 0, dir.filePath("tone"));
        ASSERT_EQ(wav.StartEncode(), MF_S_OK);
        int64_t fed = 0;
        for (int k = 0; k < c.chunks; ++k) {
            // The tone continues at the frame where the last chunk ended. The chunk size is read
            // before AddAudioFrame, since that call moves on to the next chunk, whose size may
            // differ at other rates.
            const auto sound = encoderchecks::tone(fed, wav.AudioChunkFrames(), c.rate);
            fed += wav.AudioChunkFrames();
            EXPECT_EQ(wav.AddAudioFrame(reinterpret_cast<const uint8_t*>(sound.data())), MF_S_OK);
        }
        ASSERT_EQ(wav.StopEncode(), MF_S_OK);
        QFile file(wav.FileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        ASSERT_EQ(data.size(), c.bytes);
        // RIFF numbers are little-endian. The lambda does not check bounds, so the size assertion
        // above has to come first.
        const auto u32 = [&](int at) { return qFromLittleEndian<uint32_t>(data.constData() + at); };
        EXPECT_EQ(data.left(4), "RIFF");
        // The RIFF size leaves out its own field and the tag before it, 8 bytes together.
        EXPECT_EQ(u32(4), c.bytes - 8);
        EXPECT_EQ(data.mid(8, 8), "WAVEfmt ");
        // A format chunk of 18 bytes ends with a two-byte extension size that the 16-byte form
        // lacks, which is why the data tag sits at offset 38 and not 36.
        EXPECT_EQ(u32(16), 18u);
        EXPECT_EQ(u32(24), uint32_t(c.rate));
        // Bytes per second: two channels of 16-bit samples make 4 bytes per frame, so 176,400 at
        // 44,100 Hz.
        EXPECT_EQ(u32(28), uint32_t(c.rate) * 4);
        EXPECT_EQ(data.mid(38, 4), "data");
        EXPECT_EQ(u32(42), c.bytes - 46);
    }
}

// Five minutes at 24 fps: chunks cut without their remainder (1837 frames) would have left the
// sound 3600 frames, almost two video frames, short of the picture by the end, so this length
// shows the absence of drift while writing only seconds of work. EncoderArithmetic covers the
// whole hour.
TEST(EncoderLongRun, SoundAndPictureEndTogether) {
    QTemporaryDir dir;
    constexpr int Fps = 24;
    constexpr int Frames = Fps * 300;
    TMFEncoderH264Ex encoder;
    encoder.SetParams(Side, Side, Fps, 80, true, 44100, 16000, dir.filePath("long"));
    ASSERT_EQ(encoder.StartEncode(), MF_S_OK);
    const std::vector<uint8_t> frames[2] = {flatFrame(0), flatFrame(1)};
    // Big enough for the larger of the two chunk sizes, 1838 frames of two channels; a chunk of
    // 1837 leaves the last frame unused.
    const std::vector<int16_t> silence(1838 * 2, 0);
    for (int k = 0; k < Frames; ++k) {
        ASSERT_EQ(encoder.AddVideoFrame(frames[k % 2].data()), MF_S_OK);
        ASSERT_EQ(encoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(silence.data())), MF_S_OK);
    }
    // Both clocks must reach exactly 300 s: 7200 slots of 1837.5 frames are 13,230,000 frames,
    // which is 300 * 44,100.
    EXPECT_EQ(encoder.SampleVideoStartMS(), 300'000);
    EXPECT_EQ(encoder.SampleaudioStartMS(), 300'000);
    ASSERT_EQ(encoder.StopEncode(), MF_S_OK);
    const std::vector<StreamFacts> streams = inspectStreams(encoder.FileName().toStdString());
    ASSERT_EQ(streams.size(), 2u);
    const int64_t videoEnd = streams[0].endTime;
    const int64_t audioEnd = streams[1].endTime;
    EXPECT_EQ(streams[0].times.size(), size_t(Frames));
    EXPECT_NEAR(double(videoEnd), 300.0 * TicksPerSecond, double(TicksPerSecond) / Fps);
    // One video frame, about 41.7 ms, is the tolerance. The 3600 frames lost without the remainder
    // would be 81.6 ms and fail here.
    EXPECT_NEAR(double(audioEnd), double(videoEnd), double(TicksPerSecond) / Fps);
}

} // namespace
