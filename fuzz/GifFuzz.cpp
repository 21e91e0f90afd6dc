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

// The most pixels of the screen or of one of the first `frames` frames, each decoded whole
// wherever it lies. Nothing when the file does not open.
std::int64_t LargestPicture(const QString& path, int frames) {
    try {
        const platform::media::GifAnimation gif(QFile::encodeName(path).toStdString());
        std::int64_t largest = std::int64_t(gif.width()) * gif.height();
        for (int i = 0; i < int(gif.frames().size()) && i < frames; ++i) {
            const platform::media::GifFrame& frame = gif.frames()[std::size_t(i)];
            largest = std::max(largest, std::int64_t(frame.width) * frame.height);
        }
        return largest;
    } catch (const platform::media::MediaError&) {
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckPictureFile<TVideoReaderGIF>("in.gif", data, size, platform::imaging::readGif,
                                            platform::imaging::gifFrameCount, LargestPicture);
    return 0;
}
