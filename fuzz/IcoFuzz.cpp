// Any bytes as an icon file: the decoder gives a picture of 32-bit pixels or an error, never
// both and never neither.
#include "platform/imaging/IcoCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const QImage picture = platform::imaging::decodeIco(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), error);
    if (picture.isNull() == error.isEmpty())
        std::abort();
    if (!picture.isNull() && picture.depth() != 32)
        std::abort();
    return 0;
}
