// The WebP animation reader's canvas, frame by frame and out of order, against libwebp's own
// animation decoder on frames that blend, let the canvas show through, are cleared to the
// background after them and start the picture again.
#include "platform/media/WebPAnimation.h"

#include "tests/support/media/HostileAnimations.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <webp/demux.h>
#include <webp/encode.h>

namespace {

using platform::media::WebPAnimation;

constexpr int CanvasWidth = 40;
constexpr int CanvasHeight = 30;

struct FrameSpec {
    int left, top, width, height; // left and top even
    uint32_t argb;                // straight alpha
    bool blend;
    bool disposeToBackground;
};

// A frame of one colour with a diagonal of another, so that each frame's place shows.
QByteArray encodeFrame(const FrameSpec& f) {
    std::vector<uint8_t> pixels(size_t(f.width) * f.height * 4);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t argb = x == y ? 0xFF102030u : f.argb;
            qToLittleEndian(argb, pixels.data() + (size_t(y) * f.width + x) * 4);
        }
    uint8_t* encoded = nullptr;
    const size_t size =
        WebPEncodeLosslessBGRA(pixels.data(), f.width, f.height, f.width * 4, &encoded);
    const QByteArray picture(reinterpret_cast<const char*>(encoded) + 12, qsizetype(size) - 12);
    WebPFree(encoded);
    return picture;
}

void put24(QByteArray& bytes, uint32_t value) {
    for (int i = 0; i < 3; ++i)
        bytes.append(char(value >> (8 * i)));
}

QByteArray animation(const std::vector<FrameSpec>& frames) {
    QByteArray webp("RIFF\0\0\0\0WEBP", 12);
    QByteArray header("\x12\0\0\0", 4); // animation and alpha
    put24(header, CanvasWidth - 1);
    put24(header, CanvasHeight - 1);
    webp.append(fixtures::riffChunk("VP8X", header));
    webp.append(fixtures::riffChunk("ANIM", QByteArray("\x40\x80\xc0\xff\x03\0", 6)));
    for (const FrameSpec& f : frames) {
        QByteArray frame;
        put24(frame, uint32_t(f.left / 2));
        put24(frame, uint32_t(f.top / 2));
        put24(frame, uint32_t(f.width - 1));
        put24(frame, uint32_t(f.height - 1));
        put24(frame, 100);
        frame.append(char((f.blend ? 0 : 2) | (f.disposeToBackground ? 1 : 0)));
        webp.append(fixtures::riffChunk("ANMF", frame.append(encodeFrame(f))));
    }
    fixtures::fixRiffSize(webp);
    return webp;
}

// Every canvas libwebp's animation decoder gives, in order.
std::vector<std::vector<uint8_t>> libwebpCanvases(const QByteArray& file) {
    const WebPData data{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_bgrA;
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    std::vector<std::vector<uint8_t>> canvases;
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (decoder && WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
        canvases.emplace_back(pixels, pixels + size_t(CanvasWidth) * CanvasHeight * 4);
    return canvases;
}

const std::vector<FrameSpec> frames = {
    {0, 0, 40, 30, 0xFF0000FF, true, false},   // 0: whole and opaque
    {4, 2, 20, 16, 0x80FF0000, true, false},   // 1: half see-through, blended
    {10, 10, 24, 14, 0x4000FF00, true, true},  // 2: blended, cleared after
    {8, 6, 30, 20, 0x80FFFF00, true, false},   // 3: blended partly over the cleared place
    {2, 4, 12, 12, 0x80FFFFFF, false, true},   // 4: replaces its place, cleared after
    {0, 0, 40, 30, 0x6000FFFF, false, false},  // 5: whole and not blended: a new start
    {6, 6, 10, 10, 0x80000000, true, false},   // 6
    {0, 0, 40, 30, 0xC0FF00FF, true, true},    // 7: whole, cleared after
    {12, 8, 8, 8, 0x80FF8000, true, false},    // 8: a new start after a whole cleared frame
    {14, 10, 16, 12, 0x80008000, true, false}, // 9
};

TEST(WebPAnimationCanvas, EveryFrameIsLibwebpsInAnyOrder) {
    const QByteArray file = animation(frames);
    const std::vector<std::vector<uint8_t>> expected = libwebpCanvases(file);
    ASSERT_EQ(expected.size(), frames.size());
    WebPAnimation reader(std::vector<uint8_t>(file.begin(), file.end()));
    EXPECT_EQ(reader.width(), CanvasWidth);
    EXPECT_EQ(reader.height(), CanvasHeight);
    EXPECT_EQ(reader.loopCount(), 3);
    EXPECT_EQ(reader.backgroundColour(), 0xFFC08040u);
    EXPECT_EQ(reader.durations(), std::vector<int>(frames.size(), 100));
    // Forward, the same frame again, back, jumps over new starts both ways.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 3, 8, 1, 6, 2, 9, 0, 7, 4};
    for (int index : order) {
        std::vector<uint8_t> canvas(expected[0].size(), 0xEE);
        ASSERT_TRUE(reader.decodeFrame(index, canvas.data(), CanvasWidth * 4)) << index;
        EXPECT_EQ(canvas, expected[size_t(index)]) << "frame " << index;
    }
}

} // namespace
