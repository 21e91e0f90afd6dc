// Any bytes as a WebP file, read as a still picture (its first frame and its frame count) and as
// an animation. The animation shows each frame the same whether it is reached frame after frame
// or by seeking back to it.
#include "fuzz/AnimatedPictureCheck.h"
#include "media/UVideoReaderWEBP.h"
#include "platform/imaging/WebPCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CheckPictureFile<TVideoReaderWEBP>("in.webp", data, size, platform::imaging::readWebP,
                                             platform::imaging::webPFrameCount);
    return 0;
}
