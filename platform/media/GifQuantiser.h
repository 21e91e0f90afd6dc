// The palette of a GIF frame: a median cut of the picture's colours at five bits a primary, each
// entry then the exact mean of the pixels it stands for. Two passes over the pixels (one to
// count the colours, one to index them) whatever the palette's size; any thread.
#pragma once

#include "platform/media/GifWriter.h"

#include <cstdint>
#include <vector>

namespace platform::media {

struct GifQuantised {
    std::vector<uint8_t> palette; // R G B per entry; the transparent entry (black) last
    std::vector<uint8_t> indices; // width × height
    int transparentIndex = -1;    // -1: every pixel is opaque
};

// The picture's opaque pixels in at most `colours` entries (one fewer with a transparency
// mask, which adds the transparent entry); fewer when the picture has fewer colours.
GifQuantised gifQuantise(const GifFramePicture& picture);

} // namespace platform::media
