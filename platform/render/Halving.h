// The picture halved in both directions and doubled back, for filters that lose nothing a grid
// of half the resolution cannot hold: a quarter of the pixels to filter. Half pixel i covers
// full pixels 2i and 2i + 1, on a grid anchored to absolute coordinates, so that any part of a
// picture halves and doubles as it does in the whole.
#pragma once

#include "platform/render/Image.h"
#include "platform/render/Types.h"

#include <cstdint>

namespace platform::render {

/// The half pixel a full coordinate lies in.
inline int32_t halfOf(int32_t v) {
    return v >> 1; // rounds down for negatives too
}

/// The half pixels doubleUp() reads to write `out`: the two around each full pixel.
RectL halvedRegion(const RectL& out);

/// What of a picture its reader takes: every channel, or the alpha alone (a shadow).
enum class ReadChannels { All, Alpha };

/// Whether `width` pixels of rows `a` and `b` agree in the channels `read`.
bool sameRow(const uint32_t* a, const uint32_t* b, int64_t width, ReadChannels read);

/// The means of 2 x 2 pixels of `in` (transparent beyond its region) on the half grid, into
/// `half`, rounded. A mean of premultiplied pixels, rounded alike in every channel, stays
/// premultiplied. Rows run in parallel. A half row whose two full rows repeat the two above
/// them (in the channels `read`) is a copy of the half row above: for ReadChannels::Alpha only
/// its alphas are then sure to be the means.
void halve(const ImageTile& in, ImageTile& half, ReadChannels read = ReadChannels::All);

/// `half` doubled onto `out`: each full pixel mixes the two half pixels around its centre in
/// each direction, 3/4 the nearer and 1/4 the other (9, 3, 3 and 1 sixteenths of the four),
/// rounded; `half` covers halvedRegion(out.region). Rows run in parallel. The halving and the
/// doubling together blur by a variance of one full pixel squared in each direction.
void doubleUp(const ImageTile& half, ImageTile& out);

} // namespace platform::render
