// The layout of the WebP files the program writes, checked field by field: a walk over the
// file's little-endian fields and the VP8 key frame's own header; and the key pixels of the
// picture a lossy file decodes to.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QtEndian>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>

namespace webplayout {

// Reads the fields of the file in order and fails the test on the first one that differs.
class ByteWalk {
public:
    explicit ByteWalk(QByteArray data) : data_(std::move(data)) {}

    bool atEnd() const { return pos_ == data_.size(); }
    qsizetype pos() const { return pos_; }
    QByteArray tag() { return take(4); }
    uint32_t u8() { return uint8_t(take(1).at(0)); }
    uint32_t u16() { return qFromLittleEndian<uint16_t>(take(2).constData()); }
    uint32_t u24() {
        const QByteArray b = take(3);
        return uint8_t(b[0]) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16;
    }
    uint32_t u32() { return qFromLittleEndian<uint32_t>(take(4).constData()); }
    QByteArray take(qsizetype n) {
        if (pos_ + n > data_.size()) {
            ADD_FAILURE() << "the file ends at " << data_.size() << ", wanted " << pos_ + n;
            return QByteArray(n, '\0');
        }
        const QByteArray out = data_.mid(pos_, n);
        pos_ += n;
        return out;
    }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
};

// One "VP8 " chunk: a key frame of the given size (the start code 9d 01 2a, then the 14-bit
// width and height), its pad byte when odd.
inline void expectVp8Chunk(ByteWalk& in, int width, int height, uint32_t* length = nullptr) {
    EXPECT_EQ(in.tag(), "VP8 ");
    const uint32_t size = in.u32();
    const QByteArray payload = in.take(size);
    ASSERT_GE(payload.size(), 10);
    EXPECT_EQ(uint8_t(payload[0]) & 1, 0) << "not a key frame";
    EXPECT_EQ(payload.mid(3, 3), QByteArray("\x9d\x01\x2a", 3));
    EXPECT_EQ(qFromLittleEndian<uint16_t>(payload.constData() + 6) & 0x3FFF, width);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(payload.constData() + 8) & 0x3FFF, height);
    if (size % 2 != 0) {
        EXPECT_EQ(in.u8(), 0u);
    }
    if (length)
        *length = size;
}

// A still picture: "RIFF", the file's size - 8, "WEBP" and one "VP8 " chunk, nothing more, so
// 12 + 8 + the payload (+ 1 pad byte) bytes. The payload's length is returned.
inline uint32_t expectStillWebP(const QByteArray& file, int width, int height) {
    ByteWalk in(file);
    EXPECT_EQ(in.tag(), "RIFF");
    EXPECT_EQ(in.u32(), uint32_t(file.size() - 8));
    EXPECT_EQ(in.tag(), "WEBP");
    uint32_t payload = 0;
    expectVp8Chunk(in, width, height, &payload);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(file.size(), 12 + 8 + payload + payload % 2);
    return payload;
}

struct KeyPixel {
    QPoint at;
    QRgb colour;
};

// Each key pixel of `picture` has its colour within `tolerance` in red, green and blue.
inline void expectKeyPixels(const QImage& picture, std::initializer_list<KeyPixel> keys,
                            int tolerance) {
    for (const KeyPixel& k : keys) {
        const QRgb got = picture.pixel(k.at);
        const auto where = testing::Message() << k.at.x() << "," << k.at.y();
        EXPECT_NEAR(qRed(got), qRed(k.colour), tolerance) << where;
        EXPECT_NEAR(qGreen(got), qGreen(k.colour), tolerance) << where;
        EXPECT_NEAR(qBlue(got), qBlue(k.colour), tolerance) << where;
    }
}

} // namespace webplayout
