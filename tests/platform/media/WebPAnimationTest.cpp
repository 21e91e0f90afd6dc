// The WebP animation reader's canvas, frame by frame and out of order, against libwebp's own
// animation decoder on frames that blend, let the canvas show through, are cleared to the
// background after them and start the picture again; and the files it refuses.
#include "platform/media/WebPAnimation.h"

#include "platform/media/MediaType.h"
#include "tests/support/media/HostileAnimations.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <webp/demux.h>
#include <webp/encode.h>

namespace {

using platform::media::WebPAnimation;

struct Canvas {
    int width, height;
};

struct FrameSpec {
    int left, top, width, height; // left and top even
    uint32_t argb;                // straight alpha
    bool blend;
    bool disposeToBackground;
    bool lossy = false; // lossy with an alpha chunk when see-through, else lossless
};

// The chunks of an encoded still after its RIFF header and extended header: the frame's data.
QByteArray frameData(uint8_t* encoded, size_t size) {
    QByteArray chunks(reinterpret_cast<const char*>(encoded) + 12, qsizetype(size) - 12);
    WebPFree(encoded);
    if (chunks.startsWith("VP8X"))
        chunks.remove(0, 8 + 10);
    return chunks;
}

QByteArray encode(const std::vector<uint8_t>& bgra, int width, int height, bool lossy) {
    uint8_t* encoded = nullptr;
    const size_t size =
        lossy ? WebPEncodeBGRA(bgra.data(), width, height, width * 4, 90, &encoded)
              : WebPEncodeLosslessBGRA(bgra.data(), width, height, width * 4, &encoded);
    return frameData(encoded, size);
}

// A frame of one colour with a diagonal of another, so that each frame's place shows.
QByteArray encodeFrame(const FrameSpec& f) {
    std::vector<uint8_t> pixels(size_t(f.width) * f.height * 4);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t argb = x == y ? 0xFF102030u : f.argb;
            qToLittleEndian(argb, pixels.data() + (size_t(y) * f.width + x) * 4);
        }
    return encode(pixels, f.width, f.height, f.lossy);
}

void put24(QByteArray& bytes, uint32_t value) {
    for (int i = 0; i < 3; ++i)
        bytes.append(char(value >> (8 * i)));
}

QByteArray extendedHeader(Canvas canvas, char flags = 0x12) { // animation and alpha
    QByteArray header(1, flags);
    header.append(3, '\0');
    put24(header, uint32_t(canvas.width - 1));
    put24(header, uint32_t(canvas.height - 1));
    return fixtures::riffChunk("VP8X", header);
}

const QByteArray animationHeader =
    fixtures::riffChunk("ANIM", QByteArray("\x40\x80\xc0\xff\x03\0", 6));

QByteArray frameChunk(const FrameSpec& f, const QByteArray& picture) {
    QByteArray frame;
    put24(frame, uint32_t(f.left / 2));
    put24(frame, uint32_t(f.top / 2));
    put24(frame, uint32_t(f.width - 1));
    put24(frame, uint32_t(f.height - 1));
    put24(frame, 100);
    frame.append(char((f.blend ? 0 : 2) | (f.disposeToBackground ? 1 : 0)));
    return fixtures::riffChunk("ANMF", frame.append(picture));
}

QByteArray riff(const QByteArray& chunks) {
    QByteArray webp = QByteArray("RIFF\0\0\0\0WEBP", 12).append(chunks);
    fixtures::fixRiffSize(webp);
    return webp;
}

QByteArray frameChunks(const std::vector<FrameSpec>& frames) {
    QByteArray chunks;
    for (const FrameSpec& f : frames)
        chunks.append(frameChunk(f, encodeFrame(f)));
    return chunks;
}

QByteArray animation(Canvas canvas, const std::vector<FrameSpec>& frames) {
    return riff(extendedHeader(canvas) + animationHeader + frameChunks(frames));
}

// Every canvas libwebp's animation decoder gives, in order.
std::vector<std::vector<uint8_t>> libwebpCanvases(const QByteArray& file, Canvas canvas) {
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
        canvases.emplace_back(pixels, pixels + size_t(canvas.width) * canvas.height * 4);
    return canvases;
}

class WebPFile {
public:
    explicit WebPFile(const QByteArray& bytes) { Write(bytes); }
    std::string path() const { return path_.toStdString(); }
    // Writes over the file in place, as another program may while it is open.
    void Write(const QByteArray& bytes) {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // Puts another file at its name.
    void Replace(const QByteArray& bytes) {
        const QString other = dir_.filePath("other.webp");
        QFile file(other);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        EXPECT_EQ(std::rename(other.toLocal8Bit().constData(), path_.toLocal8Bit().constData()), 0);
    }

private:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath("animation.webp");
};

// A canvas the reader draws on, with a few bytes past each row that it must leave alone, kept
// from one frame to the next as a player keeps it.
class HeldCanvas {
public:
    explicit HeldCanvas(Canvas canvas)
        : canvas_(canvas), pitch_(canvas.width * 4 + Margin),
          bytes_(size_t(pitch_) * canvas.height, Untouched) {}

    // Frame `index` composed over the frame held, or over a canvas of rubbish when `fresh`.
    bool Show(WebPAnimation& reader, int index, bool fresh) {
        if (fresh)
            for (int y = 0; y < canvas_.height; ++y)
                std::memset(Row(y), 0x5A, size_t(canvas_.width) * 4);
        held_ = reader.decodeFrame(index, fresh ? -1 : held_, bytes_.data(), pitch_) ? index : -1;
        return held_ == index;
    }

    // The picture without the bytes past the rows; empty when those were touched.
    std::vector<uint8_t> Picture() const {
        std::vector<uint8_t> picture;
        for (int y = 0; y < canvas_.height; ++y) {
            const uint8_t* row = Row(y);
            if (std::count(row + canvas_.width * 4, row + pitch_, Untouched) != Margin)
                return {};
            picture.insert(picture.end(), row, row + canvas_.width * 4);
        }
        return picture;
    }

private:
    static constexpr int Margin = 12;
    static constexpr uint8_t Untouched = 0xEE;
    uint8_t* Row(int y) { return bytes_.data() + size_t(y) * size_t(pitch_); }
    const uint8_t* Row(int y) const { return bytes_.data() + size_t(y) * size_t(pitch_); }

    Canvas canvas_;
    int pitch_;
    std::vector<uint8_t> bytes_;
    int held_ = -1;
};

constexpr Canvas Small{40, 30};

const std::vector<FrameSpec> frames = {
    {0, 0, 40, 30, 0xFF0000FF, true, false},         // 0: whole and opaque
    {4, 2, 20, 16, 0x80FF0000, true, false},         // 1: half see-through, blended
    {10, 10, 24, 14, 0x4000FF00, true, true},        // 2: blended, cleared after
    {8, 6, 30, 20, 0x80FFFF00, true, false},         // 3: blended partly over the cleared place
    {2, 4, 12, 12, 0x80FFFFFF, false, true},         // 4: replaces its place, cleared after
    {0, 0, 40, 30, 0x6000FFFF, false, false},        // 5: whole and not blended: a new start
    {6, 6, 10, 10, 0x80000000, true, false},         // 6
    {0, 0, 40, 30, 0xC0FF00FF, true, true},          // 7: whole, cleared after
    {12, 8, 8, 8, 0x80FF8000, true, false},          // 8: a new start after a whole cleared frame
    {14, 10, 16, 12, 0x80008000, true, false, true}, // 9: lossy with an alpha chunk
};

TEST(WebPAnimationCanvas, EveryFrameIsLibwebpsInAnyOrder) {
    const QByteArray bytes = animation(Small, frames);
    const std::vector<std::vector<uint8_t>> expected = libwebpCanvases(bytes, Small);
    ASSERT_EQ(expected.size(), frames.size());
    const WebPFile file(bytes);
    WebPAnimation reader(file.path());
    EXPECT_EQ(reader.width(), Small.width);
    EXPECT_EQ(reader.height(), Small.height);
    EXPECT_EQ(reader.loopCount(), 3);
    EXPECT_EQ(reader.backgroundColour(), 0xFFC08040u);
    EXPECT_EQ(reader.durations(), std::vector<int>(frames.size(), 100));
    // Forward, the same frame again, back, jumps over new starts both ways, on the canvas held
    // and on one of rubbish.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 3, 8, 1, 6, 2, 9, 0, 7, 4};
    HeldCanvas canvas(Small);
    for (int index : order)
        for (bool fresh : {false, true}) {
            ASSERT_TRUE(canvas.Show(reader, index, fresh)) << index;
            EXPECT_EQ(canvas.Picture(), expected[size_t(index)])
                << "frame " << index << (fresh ? " on rubbish" : "");
        }
}

// Each frame's picture is read from the open file when the frame is drawn: a frame whose data is
// cut away leaves its rectangle clear, bytes of nothing give no fault, and once the data is
// whole again the frame is drawn again; a file put at the name does not change the one the
// reader holds open. The second frame is noise, far larger than the reads of headers.
TEST(WebPAnimationCanvas, AFileChangedWhileOpenGivesClearRectanglesOrItsFrames) {
    constexpr Canvas Large{256, 192};
    const FrameSpec whole{0, 0, Large.width, Large.height, 0xFF3366CC, false, false};
    const FrameSpec noisy{16, 16, 200, 150, 0, true, false};
    std::mt19937 random(7);
    std::vector<uint8_t> noise(size_t(noisy.width) * noisy.height * 4);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    const QByteArray bytes =
        riff(extendedHeader(Large) + animationHeader + frameChunk(whole, encodeFrame(whole)) +
             frameChunk(noisy, encode(noise, noisy.width, noisy.height, false)));
    const std::vector<std::vector<uint8_t>> expected = libwebpCanvases(bytes, Large);
    ASSERT_EQ(expected.size(), 2u);
    WebPFile file(bytes);
    WebPAnimation reader(file.path());
    HeldCanvas canvas(Large);
    ASSERT_TRUE(canvas.Show(reader, 0, false));
    file.Write(bytes.left(bytes.size() - 20));
    EXPECT_FALSE(canvas.Show(reader, 1, false));
    std::vector<uint8_t> cleared = expected[0];
    for (int y = noisy.top; y < noisy.top + noisy.height; ++y)
        std::fill_n(cleared.begin() + (y * Large.width + noisy.left) * 4, noisy.width * 4, 0);
    EXPECT_EQ(canvas.Picture(), cleared);
    file.Write(QByteArray(bytes.size(), '\x5a').replace(0, 12, bytes.left(12)));
    for (int index : {1, 0, 1}) {
        canvas.Show(reader, index, index == 0);
        EXPECT_FALSE(canvas.Picture().empty()) << "a row's end was written, frame " << index;
    }
    file.Write(bytes);
    file.Replace(animation(Small, frames));
    for (int index : {0, 1, 1, 0}) {
        ASSERT_TRUE(canvas.Show(reader, index, false)) << index;
        EXPECT_EQ(canvas.Picture(), expected[size_t(index)]) << "frame " << index;
    }
}

// Random animations: frames of random places and sizes (whole ones among them), blended or
// not, cleared after or not, of random colours and alpha, lossless or lossy with alpha.
std::vector<FrameSpec> randomFrames(std::mt19937& random, Canvas canvas) {
    const auto below = [&](int n) { return int(random() % uint32_t(n)); };
    std::vector<FrameSpec> frames(size_t(2 + below(9)));
    for (FrameSpec& f : frames) {
        const bool whole = below(4) == 0;
        f.left = whole ? 0 : below(canvas.width / 2) * 2;
        f.top = whole ? 0 : below(canvas.height / 2) * 2;
        f.width = whole ? canvas.width : 1 + below(canvas.width - f.left);
        f.height = whole ? canvas.height : 1 + below(canvas.height - f.top);
        const uint32_t alphas[] = {0x00, 0x01, 0x40, 0x80, 0xFE, 0xFF, 0xFF};
        f.argb = alphas[below(7)] << 24 | (random() & 0xFFFFFFu);
        f.blend = below(3) != 0;
        f.disposeToBackground = below(3) == 0;
        f.lossy = below(3) == 0;
    }
    return frames;
}

TEST(WebPAnimationCanvas, RandomAnimationsAreLibwebpsInAnyOrder) {
    std::mt19937 random(135);
    for (int animationIndex = 0; animationIndex < 60; ++animationIndex) {
        const Canvas canvas{8 + int(random() % 40), 8 + int(random() % 40)};
        const std::vector<FrameSpec> specs = randomFrames(random, canvas);
        const QByteArray bytes = animation(canvas, specs);
        const std::vector<std::vector<uint8_t>> expected = libwebpCanvases(bytes, canvas);
        ASSERT_EQ(expected.size(), specs.size()) << "animation " << animationIndex;
        const WebPFile file(bytes);
        WebPAnimation reader(file.path());
        HeldCanvas held(canvas);
        for (int step = 0; step < 3 * int(specs.size()); ++step) {
            // Mostly the next frame, as playback goes; else anywhere.
            const int index =
                step < int(specs.size()) ? step : int(random() % uint32_t(specs.size()));
            const bool fresh = random() % 5 == 0;
            ASSERT_TRUE(held.Show(reader, index, fresh));
            ASSERT_EQ(held.Picture(), expected[size_t(index)])
                << "animation " << animationIndex << ", frame " << index
                << (fresh ? " on rubbish" : "");
        }
    }
}

// The animation header comes right after the extended header (or the colour profile it
// announces): a file without it, or with it elsewhere, is not a valid animation.
TEST(WebPAnimationFile, WithoutTheAnimationHeaderInItsPlaceIsDamaged) {
    const std::vector<FrameSpec> two(frames.begin(), frames.begin() + 2);
    const QByteArray header = extendedHeader(Small);
    const QByteArray profiled = extendedHeader(Small, 0x32); // and a colour profile
    const QByteArray profile = fixtures::riffChunk("ICCP", QByteArray(24, 'p'));
    const QByteArray junk = fixtures::riffChunk("JUNK", QByteArray(6, 'j'));
    struct Case {
        const char* name;
        QByteArray chunks;
        bool valid;
    };
    const Case cases[] = {
        {"in its place", header + animationHeader + frameChunks(two), true},
        {"after the colour profile", profiled + profile + animationHeader + frameChunks(two), true},
        {"missing", header + frameChunks(two), false},
        {"after the frames", header + frameChunks(two) + animationHeader, false},
        {"between the frames",
         header + frameChunks({two[0]}) + animationHeader + frameChunks({two[1]}), false},
        {"after another chunk", header + junk + animationHeader + frameChunks(two), false},
        {"after a colour profile not announced",
         header + profile + animationHeader + frameChunks(two), false},
    };
    for (const Case& c : cases) {
        const WebPFile file(riff(c.chunks));
        std::string error;
        try {
            WebPAnimation reader(file.path());
            EXPECT_EQ(reader.durations().size(), 2u) << c.name;
        } catch (const platform::media::MediaError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.valid ? "" : "The WebP file is damaged") << c.name;
    }
}

} // namespace
