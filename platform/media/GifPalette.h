// The palette of a GIF frame made from its own pixels, and every pixel's index in it, in two
// passes over the picture: the colours are counted one by one (in cells of five bits per primary
// when there are tens of thousands), they are split into as many groups as the palette holds
// (median cut: the group that spreads farthest first, at the median of its pixels), and each
// pixel takes the entry of its colour's group, or the entry of the pixel before it when that one
// is no farther. Frames can be quantised side by side on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::media {

// A picture to quantise: B G R A bytes, `pitch` bytes from one row to the next.
struct GifPaletteSource {
    int width = 0;
    int height = 0;
    const uint8_t* bgra = nullptr;
    int pitch = 0;
    // Pixels whose byte is non-zero take no part in the palette (null: every pixel does).
    const uint8_t* transparent = nullptr;
    int transparentPitch = 0;
};

struct GifQuantised {
    std::vector<uint8_t> palette; // R G B per entry, 1 to the asked number of entries
    // -1 without a mask, else the last entry (black), given to the masked pixels.
    int transparentIndex = -1;
};

// Quantises the picture's unmasked pixels to at most `colours` entries (2..256, the one of the
// masked pixels counted when there is a mask) and writes each pixel's index, row after row
// without gaps, to `indexes` (width × height bytes). Each entry is the exact average of the
// pixels of its group, so a picture of at most that many colours gets its very colours back,
// and a smooth gradient of more spreads over all the entries. A picture with nothing unmasked
// gets one black entry.
GifQuantised gifQuantise(const GifPaletteSource& source, int colours, uint8_t* indexes);

} // namespace platform::media
