// Any bytes as a WebP file, read as a still picture (its first frame and its frame count) and as
// an animation. The animation shows each frame the same whether it is reached frame after frame
// or by seeking back to it.
#include "fuzz/AnimatedPictureCheck.h"
#include "media/UVideoReaderWEBP.h"
#include "platform/imaging/WebPCodec.h"

#include <QByteArray>
#include <QFile>
#include <webp/decode.h>

namespace {

// The pixels of the picture, or of an animation's canvas, on which its frames lie. Nothing when
// the file's headers say neither.
std::int64_t LargestPicture(const QString& path, int) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    int width = 0, height = 0;
    return WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       std::size_t(bytes.size()), &width, &height)
               ? std::int64_t(width) * height
               : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckPictureFile<TVideoReaderWEBP>("in.webp", data, size, platform::imaging::readWebP,
                                             platform::imaging::webPFrameCount, LargestPicture);
    return 0;
}
