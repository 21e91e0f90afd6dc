// JPEG pictures decoded from bytes of any origin at a cost their bounds set, whatever the bytes
// say: the bytes are read as a JPEG and nothing else, by libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform::imaging {

struct JpegBounds {
    // The longest side a picture may state; a longer one is refused before it is decoded.
    int largestSide = 0;
    // The size the picture is shown at: it is decoded at the smallest of libjpeg's scales
    // (n / 8 of its size) that still covers it on both sides, or whole when it is smaller. An
    // empty size decodes it whole.
    QSize shown;
};

// The picture of `bytes` (QImage::Format_RGB32), or a null image when they hold none within
// `bounds`. Only what a JPEG writer makes of a picture without options is taken: a sequential
// Huffman-coded picture of one or three components, each component coded in one scan. A
// progressive or arithmetic-coded picture, a four-component one, one of more scans than
// components and one of a longer side than the bounds allow are refused, so that neither the
// time nor the memory of a decoding grows with what the bytes state: a progressive picture of
// a hundred thousand empty scans would cost each of them a pass over every block.
QImage decodeJpeg(const QByteArray& bytes, const JpegBounds& bounds);

} // namespace platform::imaging
