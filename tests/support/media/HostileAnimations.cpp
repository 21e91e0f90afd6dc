#include "tests/support/media/HostileAnimations.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <vector>
#include <webp/encode.h>

namespace fixtures {

namespace {

// Packs GIF compressor codes low bit first, widening them as a reader does: a reader widens the
// codes it reads once it has read as many as the current width can number.
class GifCodeStream {
public:
    explicit GifCodeStream(int minimumCodeSize)
        : clear_(1 << minimumCodeSize), minimumCodeSize_(minimumCodeSize) {
        reset();
    }

    void put(int code) {
        bits_ |= uint64_t(code) << count_;
        count_ += width_;
        for (; count_ >= 8; count_ -= 8, bits_ >>= 8)
            bytes_.append(char(bits_ & 0xFF));
        if (code == clear_) {
            reset();
            return;
        }
        if (running_ < MaxCode + 2 && ++running_ > widthLimit_ && width_ < MaxWidth) {
            widthLimit_ <<= 1;
            ++width_;
        }
    }

    // The stream as GIF data sub-blocks of at most 255 bytes, and the block that ends them.
    QByteArray blocks() {
        if (count_ > 0)
            bytes_.append(char(bits_ & 0xFF));
        QByteArray out;
        for (qsizetype at = 0; at < bytes_.size(); at += 255) {
            const QByteArray block = bytes_.mid(at, 255);
            out.append(char(block.size())).append(block);
        }
        return out.append('\0');
    }

    int clear() const { return clear_; }

    static constexpr int MaxCode = 4095;

private:
    static constexpr int MaxWidth = 12;

    void reset() {
        running_ = clear_ + 2;
        width_ = minimumCodeSize_ + 1;
        widthLimit_ = 1 << width_;
    }

    QByteArray bytes_;
    uint64_t bits_ = 0;
    int count_ = 0;
    int clear_;
    int minimumCodeSize_;
    int running_ = 0;
    int width_ = 0;
    int widthLimit_ = 0;
};

void put16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

void put24(QByteArray& bytes, int value) {
    for (int i = 0; i < 3; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Packs a lossless WebP bit stream, low bit first.
class LosslessBits {
public:
    void put(uint32_t value, int count) {
        bits_ |= uint64_t(value) << count_;
        for (count_ += count; count_ >= 8; count_ -= 8, bits_ >>= 8)
            bytes_.append(char(bits_ & 0xFF));
    }

    // A prefix code of the one symbol `symbol`: simple, one symbol, of 1 or 8 bits.
    void putSingleSymbolCode(int symbol) {
        put(1, 1);
        put(0, 1);
        const bool wide = symbol > 1;
        put(wide ? 1 : 0, 1);
        put(uint32_t(symbol), wide ? 8 : 1);
    }

    QByteArray bytes() {
        QByteArray out = bytes_;
        if (count_ > 0)
            out.append(char(bits_ & 0xFF));
        return out;
    }

private:
    QByteArray bytes_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// A frame's pixel data: the minimum code size, then a clear code, the first pixel's colour, the
// codes `putRest` puts, and the end of information.
template <class PutRest> QByteArray framePixels(int firstColour, PutRest putRest) {
    constexpr int MinimumCodeSize = 2;
    GifCodeStream codes(MinimumCodeSize);
    codes.put(codes.clear());
    codes.put(firstColour);
    putRest(codes);
    codes.put(codes.clear() + 1);
    return QByteArray(1, char(MinimumCodeSize)).append(codes.blocks());
}

// The pixels of a frame of colour 1: the first pixel alone, then each code the one the table
// takes at that moment (one pixel longer than the one before), then the longest for ever, the
// last code as long as the pixels left.
QByteArray oneColourPixels(int64_t pixels) {
    return framePixels(1, [pixels](GifCodeStream& codes) {
        const int clear = codes.clear();
        // A table entry e stands for e - clear pixels.
        int next = clear + 2;
        for (int64_t written = 1; written < pixels;) {
            const int64_t left = pixels - written;
            const int code = left == 1 ? 1 : int(std::min<int64_t>(left + clear, next));
            codes.put(code);
            written += code == 1 ? 1 : code - clear;
            next = std::min(next + 1, GifCodeStream::MaxCode);
        }
    });
}

// The pixels of a striped frame: its first pixel of colour 0, then colours 1 and 2 in turn. The
// compressor's table holds, for each of the two places in a stripe a string may start at, the
// strings from there one pixel longer each, as a compressor adds them.
QByteArray stripedPixels(int64_t pixels) {
    return framePixels(0, [pixels](GifCodeStream& codes) {
        // byPhase[p][n - 1]: the code of the n pixels from a pixel of colour 1 + p.
        std::vector<int> byPhase[2] = {{1}, {2}};
        int next = codes.clear() + 2 + 1; // the entry after the first pixel's is of no use here
        for (int64_t at = 1; at < pixels;) {
            std::vector<int>& strings = byPhase[(at + 1) % 2];
            const int64_t length = std::min<int64_t>(int64_t(strings.size()), pixels - at);
            codes.put(strings[size_t(length) - 1]);
            at += length;
            if (at < pixels && next <= GifCodeStream::MaxCode) {
                if (length == int64_t(strings.size()))
                    strings.push_back(next);
                ++next;
            }
        }
    });
}

// A GIF of `frames` frames of `side` × `side` pixels, each of these pixels, on a screen as large
// with a global table of four colours (black, white, black, black). `control` is each frame's
// graphics control flags (its disposal and whether colour 0 is transparent); every frame lasts
// 10 hundredths of a second.
QByteArray gifOf(int side, int frames, char control, const QByteArray& pixels) {
    QByteArray gif("GIF89a");
    put16(gif, side);
    put16(gif, side);
    gif.append(char(0x81)).append(2, '\0');
    gif.append(QByteArray("\0\0\0\xff\xff\xff\0\0\0\0\0\0", 12));
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray("\x21\xf9\x04", 3))
            .append(control)
            .append(QByteArray("\x0a\x00\x00\x00", 4));
        gif.append(QByteArray("\x2c\0\0\0\0", 5));
        put16(gif, side);
        put16(gif, side);
        gif.append('\0').append(pixels);
    }
    return gif.append(';');
}

} // namespace

QByteArray stripedGif(int side, int frames) {
    // Left in place, colour 0 transparent.
    return gifOf(side, frames, 0x05, stripedPixels(int64_t(side) * side));
}

QByteArray deferredClearGif(int side, int frames, GifFrameEnd end) {
    // The disposal (2: restored, 1: left in place) and whether a transparent colour is stated
    // (colour 0: the frames are all colour 1).
    const char control = end == GifFrameEnd::RestoredToBackground ? 0x08
                         : end == GifFrameEnd::LeftInPlace        ? 0x04
                                                                  : 0x05;
    return gifOf(side, frames, control, oneColourPixels(int64_t(side) * side));
}

QByteArray riffChunk(const char* name, const QByteArray& data) {
    QByteArray chunk(name, 4);
    chunk.append(4, '\0');
    qToLittleEndian(quint32(data.size()), chunk.data() + 4);
    chunk.append(data);
    if (data.size() % 2 != 0)
        chunk.append('\0');
    return chunk;
}

void fixRiffSize(QByteArray& bytes) {
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
}

QByteArray onePixelFramesWebP(int frames, int canvasSide) {
    const uint8_t pixel[4] = {0x20, 0x40, 0x60, 0xFF};
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(pixel, 1, 1, 4, &encoded);
    // The encoder's file is a RIFF header and one chunk of the picture.
    const QByteArray picture(reinterpret_cast<const char*>(encoded) + 12, qsizetype(size) - 12);
    WebPFree(encoded);
    QByteArray frame;
    // At the last pixel, 1 × 1, 10 ms, not blended.
    put24(frame, (canvasSide - 1) / 2);
    put24(frame, (canvasSide - 1) / 2);
    frame.append(QByteArray("\0\0\0\0\0\0\x0a\0\0\x02", 10));
    frame.append(picture);
    const QByteArray frameChunk = riffChunk("ANMF", frame);
    QByteArray webp("RIFF\0\0\0\0WEBP", 12);
    QByteArray canvas("\x02\0\0\0", 4);
    put24(canvas, canvasSide - 1);
    put24(canvas, canvasSide - 1);
    webp.append(riffChunk("VP8X", canvas));
    webp.append(riffChunk("ANIM", QByteArray(6, '\0')));
    webp.reserve(webp.size() + qsizetype(frames) * frameChunk.size());
    for (int i = 0; i < frames; ++i)
        webp.append(frameChunk);
    fixRiffSize(webp);
    return webp;
}

QByteArray oneColourLosslessChunk(int width, int height, uint32_t argb) {
    LosslessBits bits;
    bits.put(0x2F, 8); // the signature
    bits.put(uint32_t(width - 1), 14);
    bits.put(uint32_t(height - 1), 14);
    bits.put(0, 1); // no alpha
    bits.put(0, 3); // version 0
    bits.put(0, 1); // no transform
    bits.put(0, 1); // no colour cache
    bits.put(0, 1); // one group of codes for the whole picture
    // Green, red, blue, alpha, then the distance code.
    for (int shift : {8, 16, 0, 24})
        bits.putSingleSymbolCode(int((argb >> shift) & 0xFF));
    bits.putSingleSymbolCode(0);
    // Room for the reader's look-ahead past the last code.
    return riffChunk("VP8L", bits.bytes().append(8, '\0'));
}

} // namespace fixtures
