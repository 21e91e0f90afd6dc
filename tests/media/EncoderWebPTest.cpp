// WebP files written by the WebP encoder: the container laid out byte for byte, the changed
// rectangles with even offsets inside the canvas, frame durations without drift, and the files
// decoded back by libwebp through the media layer.
#include "media/UMFencoderWEBP.h"
#include "media/URStillWebP.h"
#include "platform/media/WebPAnimation.h"
#include "tests/support/media/EncoderChecks.h"
#include "tests/support/media/WebPLayout.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform::media;
using namespace webplayout;

namespace {

std::vector<uint8_t> canvasOf(int width, int height, uint32_t value = 0xFF406080) {
    std::vector<uint8_t> frame(size_t(width) * height * 4);
    for (size_t i = 0; i < frame.size(); i += 4)
        std::memcpy(&frame[i], &value, 4);
    return frame;
}

void setPixel(std::vector<uint8_t>& frame, int width, int x, int y, uint32_t value) {
    std::memcpy(&frame[(size_t(y) * size_t(width) + size_t(x)) * 4], &value, 4);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct Anmf {
    int x, y, width, height, duration;
};

void expectAnmf(ByteWalk& in, const Anmf& frame) {
    EXPECT_EQ(in.tag(), "ANMF");
    const uint32_t size = in.u32();
    const qsizetype start = in.pos();
    EXPECT_EQ(in.u24(), uint32_t(frame.x / 2));
    EXPECT_EQ(in.u24(), uint32_t(frame.y / 2));
    EXPECT_EQ(in.u24(), uint32_t(frame.width - 1));
    EXPECT_EQ(in.u24(), uint32_t(frame.height - 1));
    EXPECT_EQ(in.u24(), uint32_t(frame.duration));
    EXPECT_EQ(in.u8(), 2u);
    uint32_t payload = 0;
    expectVp8Chunk(in, frame.width, frame.height, &payload);
    EXPECT_EQ(size, payload + 24 + payload % 2);
    EXPECT_EQ(in.pos() - start, qsizetype(size));
}

void expectAnimationHeader(ByteWalk& in, qsizetype fileSize, int width, int height) {
    EXPECT_EQ(in.tag(), "RIFF");
    EXPECT_EQ(in.u32(), uint32_t(fileSize - 8));
    EXPECT_EQ(in.tag(), "WEBP");
    EXPECT_EQ(in.tag(), "VP8X");
    EXPECT_EQ(in.u32(), 10u);
    EXPECT_EQ(in.u32(), 2u);
    EXPECT_EQ(in.u24(), uint32_t(width - 1));
    EXPECT_EQ(in.u24(), uint32_t(height - 1));
    EXPECT_EQ(in.tag(), "ANIM");
    EXPECT_EQ(in.u32(), 6u);
    EXPECT_EQ(in.u32(), 0u);
    EXPECT_EQ(in.u16(), 0u);
}

class EncoderWebP : public testing::Test {
protected:
    void start(int width, int height, int fps, bool animation, bool changes) {
        encoder.Animation = animation;
        encoder.UseChanges = changes;
        encoder.SetParams(width, height, fps, 100, false, 44100, 16000, dir.filePath("pic"));
        ASSERT_EQ(encoder.StartEncode(), MF_S_OK) << encoder.LastError().toStdString();
    }

    QByteArray stop() {
        EXPECT_EQ(encoder.StopEncode(), MF_S_OK) << encoder.LastError().toStdString();
        return readAll(encoder.FileName());
    }

    QTemporaryDir dir;
    TMFEncoderWEBP encoder;
};

TEST_F(EncoderWebP, StillPictureIsOneVp8Chunk) {
    start(64, 48, 30, false, false);
    EXPECT_EQ(encoder.AddVideoFrame(canvasOf(64, 48).data()), MF_S_OK);
    const uint32_t payload = expectStillWebP(stop(), 64, 48);
    EXPECT_EQ(encoder.GetVideoCompressedSize(), payload);
    if (const auto probed = encoderchecks::ffprobe(encoder.FileName())) {
        ASSERT_EQ(probed->size(), 1u);
        EXPECT_EQ(probed->at(0).codec, "webp");
        EXPECT_EQ(probed->at(0).width, 64);
        EXPECT_EQ(probed->at(0).height, 48);
    }
}

TEST_F(EncoderWebP, TwoFrameAnimationMatchesTheLayout) {
    start(640, 480, 10, true, true);
    auto frame = canvasOf(640, 480);
    encoder.AddVideoFrame(frame.data());
    setPixel(frame, 640, 5, 7, 0xFFFFFFFF);
    encoder.AddVideoFrame(frame.data());
    const QByteArray file = stop();
    ByteWalk in(file);
    expectAnimationHeader(in, file.size(), 640, 480);
    expectAnmf(in, Anmf{0, 0, 640, 480, 100});
    expectAnmf(in, Anmf{4, 6, 34, 34, 100});
    EXPECT_TRUE(in.atEnd());

    WebPAnimation decoded(encoder.FileName().toStdString());
    EXPECT_EQ(decoded.durations(), (std::vector<int>{100, 100}));
    std::vector<uint8_t> picture(size_t(640) * 480 * 4);
    ASSERT_TRUE(decoded.decodeFrame(1, -1, picture.data(), 640 * 4));
    const uint8_t* changed = &picture[(size_t(7) * 640 + 5) * 4];
    EXPECT_GT(changed[0] + changed[1] + changed[2], 3 * 200);
}

// Rectangles grow to even offsets and sizes of at least 34 pixels and stay inside the canvas,
// also where the canvas is small or odd.
struct RectCase {
    int width, height, x, y;
    Anmf expected;
};

class EncoderWebPRects : public EncoderWebP, public testing::WithParamInterface<RectCase> {};

TEST_P(EncoderWebPRects, ChangedRectangleIsClampedWithEvenOffsets) {
    const RectCase& c = GetParam();
    start(c.width, c.height, 10, true, true);
    auto frame = canvasOf(c.width, c.height);
    encoder.AddVideoFrame(frame.data());
    setPixel(frame, c.width, c.x, c.y, 0xFFFFFFFF);
    encoder.AddVideoFrame(frame.data());
    const QByteArray file = stop();
    ByteWalk in(file);
    expectAnimationHeader(in, file.size(), c.width, c.height);
    expectAnmf(in, Anmf{0, 0, c.width, c.height, 100});
    expectAnmf(in, c.expected);
    EXPECT_TRUE(in.atEnd());
    WebPAnimation decoded(encoder.FileName().toStdString());
    std::vector<uint8_t> picture(size_t(c.width) * size_t(c.height) * 4);
    EXPECT_TRUE(decoded.decodeFrame(1, -1, picture.data(), c.width * 4));
}

INSTANTIATE_TEST_SUITE_P(Rects, EncoderWebPRects,
                         testing::Values(RectCase{640, 480, 5, 7, {4, 6, 34, 34, 100}},
                                         RectCase{640, 40, 639, 0, {606, 0, 34, 34, 100}},
                                         RectCase{101, 60, 100, 59, {66, 26, 35, 34, 100}},
                                         RectCase{33, 21, 32, 20, {0, 0, 33, 21, 100}}));

TEST_F(EncoderWebP, HeldFrameLastsAllItsSlots) {
    start(64, 48, 10, true, false);
    encoder.UseVFR = true;
    const auto a = canvasOf(64, 48), b = canvasOf(64, 48, 0xFF102030);
    for (int k = 0; k < 7; ++k)
        encoder.AddVideoFrame(a.data());
    encoder.AddVideoFrame(b.data());
    stop();
    WebPAnimation decoded(encoder.FileName().toStdString());
    EXPECT_EQ(decoded.durations(), (std::vector<int>{700, 100}));
}

TEST_F(EncoderWebP, DurationsCarryTheirRemainder) {
    start(64, 48, 15, true, false);
    for (int k = 0; k < 6; ++k)
        encoder.AddVideoFrame(canvasOf(64, 48, 0xFF000000u + uint32_t(k * 40)).data());
    stop();
    WebPAnimation decoded(encoder.FileName().toStdString());
    EXPECT_EQ(decoded.durations(), (std::vector<int>{66, 67, 67, 66, 67, 67}));
}

TEST_F(EncoderWebP, StillPictureTakesOneFrameOnly) {
    start(64, 48, 30, false, false);
    EXPECT_EQ(encoder.AddVideoFrame(canvasOf(64, 48).data()), MF_S_OK);
    EXPECT_EQ(encoder.AddVideoFrame(canvasOf(64, 48).data()), E_MF_ENCODER);
    const QByteArray file = stop();
    ByteWalk in(file);
    in.take(12);
    expectVp8Chunk(in, 64, 48);
    EXPECT_TRUE(in.atEnd());
}

// A lossy WebP is one VP8 frame, whose first part (at most 512 KB, 2 KB of it for headers)
// states how each 16 x 16 block is predicted: however the picture looks, the encoder can get a
// block down to about 10.4 bits there, so 379,810 blocks of 11 bits fit. A larger picture may
// fail after minutes of passes: it is refused before any work, with the reason. The sides count
// in whole blocks.
struct SizeCase {
    int width, height;
    bool accepted;
};

class EncoderWebPSizes : public EncoderWebP, public testing::WithParamInterface<SizeCase> {};

TEST_P(EncoderWebPSizes, PicturesOfMoreBlocksThanAFrameStatesAreRefusedBeforeTheWork) {
    const SizeCase& c = GetParam();
    encoder.SetParams(c.width, c.height, 30, 80, false, 44100, 16000, dir.filePath("pic"));
    if (c.accepted) {
        EXPECT_EQ(encoder.TestEncode(), MF_S_OK) << encoder.LastError().toStdString();
        return;
    }
    for (const bool animation : {false, true}) {
        encoder.Animation = animation;
        EXPECT_EQ(encoder.StartEncode(), E_MF_ENCODER);
        const QString size = QStringLiteral("%1 x %2").arg(c.width).arg(c.height);
        EXPECT_TRUE(encoder.LastError().startsWith("a WebP picture ") &&
                    encoder.LastError().contains(size))
            << encoder.LastError().toStdString();
        EXPECT_FALSE(QFile::exists(encoder.FileName()));
    }
}

// Blocks: 8192 x 8192, the largest project, 262,144; 9856 x 9856, 616 x 616 = 379,456;
// 9857 x 9856, 617 x 616 = 380,072; 16383 x 5920, 1024 x 370 = 378,880; 16383 x 5921,
// 1024 x 371 = 379,904; 12000 x 12000, 562,500; 16383 x 8192, 524,288; 16000 x 16000,
// 1,000,000; and a picture wider than a WebP holds.
const SizeCase sizeCases[] = {{8192, 8192, true},   {9856, 9856, true},    {9857, 9856, false},
                              {16383, 5920, true},  {16383, 5921, false},  {12000, 12000, false},
                              {16383, 8192, false}, {16000, 16000, false}, {16384, 16, false}};

INSTANTIATE_TEST_SUITE_P(Sizes, EncoderWebPSizes, testing::ValuesIn(sizeCases),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The still writer of screenshots gives the encoder's reason and leaves no file, before the
// picture is read.
TEST(StillWebP, APictureTooLargeForAFrameIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.webp");
    const QImage huge(16383, 5921, QImage::Format_ARGB32);
    ASSERT_FALSE(huge.isNull());
    const QString error = WriteStillWebP(path, huge, 80);
    EXPECT_TRUE(error.contains("16383 x 5921")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// An animation whose first picture stays longer than a frame can say writes no frame: the cause
// given is why, not that no frame was added.
TEST_F(EncoderWebP, AnEncodeThatWritesNoFrameKeepsItsFirstError) {
    start(64, 48, 1, true, false);
    encoder.UseVFR = true;
    const auto still = canvasOf(64, 48);
    // 16,778 s at one frame a second: past the 16,777.215 s a frame can last.
    for (int k = 0; k < 16778; ++k)
        encoder.AddVideoFrame(still.data());
    EXPECT_EQ(encoder.StopEncode(), E_MF_ENCODER);
    EXPECT_EQ(encoder.LastError().toStdString(), "a WebP frame lasts at most 16777 seconds");
    EXPECT_FALSE(QFile::exists(encoder.FileName()));
}

} // namespace
