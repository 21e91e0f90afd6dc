// Any bytes as a GIF file, read as a still picture (its first frame and its frame count) and as
// an animation. The animation shows each frame the same whether it is reached frame after frame
// or by seeking back to it.
#include "fuzz/AnimatedPictureCheck.h"
#include "media/UVideoReaderGIF.h"
#include "platform/imaging/GifCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckPictureFile<TVideoReaderGIF>("in.gif", data, size, platform::imaging::readGif,
                                            platform::imaging::gifFrameCount);
    return 0;
}
