// Any bytes as a GIF file, read as a still picture (its first frame and its frame count) and as
// an animation. The animation shows each frame the same whether it is reached frame after frame
// or by seeking back to it.
#include "fuzz/AnimatedPictureCheck.h"
#include "media/UVideoReaderGIF.h"
#include "platform/imaging/GifCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::WriteScratchFile("in.gif", data, size);
    if (path.isEmpty())
        return 0;
    QString error;
    if (platform::imaging::readGif(path, error).isNull() == error.isEmpty())
        std::abort();
    platform::imaging::gifFrameCount(path);
    fuzz::CheckForwardAndBack<TVideoReaderGIF>(path, 16);
    return 0;
}
