// Any bytes as a start page thumbnail: the JPEG decoder gives a picture within its bounds, at
// the smallest scale that covers the tile, or none.
#include "platform/imaging/JpegDecoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int LargestSide = 2048;
    const QSize tile(192, 108);
    const QImage picture = platform::imaging::decodeJpeg(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), {LargestSide, tile});
    if (!picture.isNull() && (picture.format() != QImage::Format_RGB32 ||
                              picture.width() > LargestSide || picture.height() > LargestSide))
        std::abort();
    return 0;
}
