// Any bytes as a GIF file, read as a still picture (its first frame and its frame count) and as
// an animation. The animation shows each frame the same whether it is reached frame after frame
// or by seeking back to it.
#include "fuzz/AnimatedPictureCheck.h"
#include "media/UVideoReaderGIF.h"
#include "platform/imaging/GifCodec.h"
#include "platform/media/GifAnimation.h"
#include "platform/media/MediaType.h"

#include <QFile>
#include <algorithm>

namespace {

// What the still picture's read draws: the screen, and the first frame's rectangle, decoded
// whole wherever it lies. Nothing when the file does not open.
std::int64_t StillPixels(const QString& path) {
    try {
        const platform::media::GifAnimation gif(QFile::encodeName(path).toStdString());
        const platform::media::GifFrame& first = gif.frames().front();
        return std::max(std::int64_t(gif.width()) * gif.height(),
                        std::int64_t(first.width) * first.height);
    } catch (const platform::media::MediaError&) {
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckPictureFile<TVideoReaderGIF>("in.gif", data, size, platform::imaging::readGif,
                                            platform::imaging::gifFrameCount, StillPixels);
    return 0;
}
