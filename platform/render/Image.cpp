/*
 * Makes pixel tiles, copies between them and numbers image states. Tile memory comes from
 * recycledImage() or a caller's old buffer. Rows and pixels are addressed in absolute image
 * coordinates, less the region's left and top. Both copies work on the overlap of two regions:
 * copyTileArea() leaves the rest of the target as it was, copyPadded() clears it.
 */
#include "platform/render/Image.h"

#include "platform/render/Parallel.h"
#include "platform/render/PixelMemory.h"

#include <atomic>
#include <cstring>

namespace platform::render {

Image::~Image() = default;

uint64_t newImageStamp() {
    // fetch_add() returns the value before, so the first stamp is 1 and 0 stays free. Relaxed
    // order is enough, as only the number must be unique.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

ImageTile ImageTile::transparent(const RectL& region) {
    ImageTile tile{recycledImage(QSize(int(region.width()), int(region.height()))), region};
    tile.pixels.fill(Qt::transparent);
    return tile;
}

ImageTile ImageTile::reuse(QImage& buffer, const RectL& region) {
    const QSize size(int(region.width()), int(region.height()));
    // Moved, not copied: with `buffer` as a second holder, isDetached() would be false and the
    // memory never reused.
    QImage pixels = std::move(buffer);
    buffer = QImage();
    if (pixels.size() != size || !pixels.isDetached())
        pixels = recycledImage(size);
    return {std::move(pixels), region};
}

const uint32_t* ImageTile::row(int32_t y) const {
    return reinterpret_cast<const uint32_t*>(pixels.constScanLine(y - region.top));
}

uint32_t* ImageTile::mutableRow(int32_t y) {
    return reinterpret_cast<uint32_t*>(pixels.scanLine(y - region.top));
}

uint32_t ImageTile::pixelAt(int32_t x, int32_t y) const {
    if (x < region.left || x >= region.right || y < region.top || y >= region.bottom)
        return 0;
    return row(y)[x - region.left];
}

void copyTileArea(const ImageTile& src, ImageTile& dst) {
    const RectL area = src.region.intersected(dst.region);
    if (area.isEmpty())
        return;
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::memcpy(dst.mutableRow(y) + (area.left - dst.region.left),
                    src.row(y) + (area.left - src.region.left), size_t(area.width()) * 4);
}

void copyPadded(const ImageTile& in, ImageTile& out) {
    const RectL area = in.region.intersected(out.region);
    const int width = int(out.region.width());
    parallelRows(int(out.region.height()), width, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const int32_t y = out.region.top + i;
            uint32_t* dst = out.mutableRow(y);
            // An overlap without columns may still span this row, and its edges would give wrong
            // lengths below.
            if (y < area.top || y >= area.bottom || area.isEmpty()) {
                std::memset(dst, 0, size_t(width) * 4);
                continue;
            }
            // With `out` on columns 0 to 9 and `in` on 3 to 6: 3 pixels cleared, 4 copied, 3
            // cleared.
            std::memset(dst, 0, size_t(area.left - out.region.left) * 4);
            std::memcpy(dst + (area.left - out.region.left),
                        in.row(y) + (area.left - in.region.left), size_t(area.width()) * 4);
            std::memset(dst + (area.right - out.region.left), 0,
                        size_t(out.region.right - area.right) * 4);
        }
    });
}

} // namespace platform::render
