// The LZW code stream of a GIF picture: palette indexes in, the bytes that follow the picture's
// minimum code size out (without the sub-block lengths, which the writer adds). Frames can be
// compressed side by side on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::media {

// The minimum code size a GIF states for a palette of `entries` colours: the bits of the
// largest index, never fewer than 2.
int gifMinCodeSize(int entries);

// Compresses `count` indexes, each below 1 << `minCodeSize` (2..8): a clear code first, a clear
// code whenever the 4096 codes are used up, the end code last, codes packed from the lowest bit.
std::vector<uint8_t> gifCompress(const uint8_t* indexes, size_t count, int minCodeSize);

} // namespace platform::media
