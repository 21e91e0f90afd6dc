/*
 * Creates, copies, composites and reads blocks of premultiplied 32-bit pixels held in one QImage.
 * The factories bring every image to a single format before the private constructor takes it, so
 * the other methods can count on four bytes per pixel. Writers renew the stamp, through the
 * non-const image() or by calling touch() themselves, and those that split rows over threads
 * detach the shared QImage first. render() passes the pixels on as a tile, viewed in place where
 * possible and copied otherwise.
 */
#include "platform/render/Bitmap.h"

#include "platform/render/Parallel.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::render {

namespace {

// Larger bitmaps than this (per side) are refused as damaged input rather than allocated.
constexpr uint32_t kMaxSide = 32768;

// The rows composite() copies before it draws over them: few enough that they are still in the
// caches when drawn over.
constexpr int kCompositeRows = 16;

QImage::Format pixelFormat() {
    return QImage::Format_ARGB32_Premultiplied;
}

} // namespace

Bitmap::Bitmap(QImage image, const BitmapProperties& props)
    : image_(std::move(image)), props_(props) {
    // One bad axis resets both, so 144 by 0 becomes 96 by 96: size() divides by these values.
    if (props_.dpiX <= 0 || props_.dpiY <= 0)
        props_.dpiX = props_.dpiY = 96;
}

std::shared_ptr<Bitmap> Bitmap::create(SizeU size, const BitmapProperties& props, const void* data,
                                       int pitch) {
    if (size.width == 0 || size.height == 0 || size.width > kMaxSide || size.height > kMaxSide)
        return nullptr;
    // The side limit above keeps this product within int: at most 32768 * 4 = 131072.
    if (data && pitch < int(size.width) * 4)
        return nullptr;
    QImage image(int(size.width), int(size.height), pixelFormat());
    if (image.isNull())
        return nullptr;
    // QImage leaves new memory uninitialised, and without `data` nothing else would write it.
    image.fill(Qt::transparent);
    std::shared_ptr<Bitmap> bitmap(new Bitmap(std::move(image), props));
    if (data)
        bitmap->copyFromMemory(data, pitch);
    return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::fromImage(const QImage& image, const BitmapProperties& props) {
    if (image.isNull())
        return nullptr;
    // An image already in this format is shared rather than converted, until one side writes.
    return std::shared_ptr<Bitmap>(new Bitmap(image.convertToFormat(pixelFormat()), props));
}

SizeF Bitmap::size() const {
    return {image_.width() * 96.0f / props_.dpiX, image_.height() * 96.0f / props_.dpiY};
}

bool Bitmap::copyFromBitmap(PointL dest, const Bitmap& src, std::optional<RectL> srcRect) {
    RectL from = srcRect.value_or(src.bounds()).intersected(src.bounds());
    // Clip against this bitmap, keeping source and destination aligned.
    const RectL to = from.translated(dest.x - from.left, dest.y - from.top).intersected(bounds());
    if (to.isEmpty() || &src == this)
        return false;
    // Carries the clipping back to the source: columns 0 to 20 sent to dest.x = -5 leave `to` at 0
    // to 15, so `from` becomes 5 to 20.
    from = to.translated(from.left - dest.x, from.top - dest.y);
    // If `src` shares this buffer, detaching leaves it the old one, so the copied ranges cannot
    // overlap. The pitch is read afterwards because the detached copy may have another row length.
    uchar* bits = image().bits(); // detached here, on this thread
    const qsizetype pitch = image_.bytesPerLine();
    parallelRows(int(to.height()), int(to.width()), [&](int first, int last) {
        for (int32_t y = first; y < last; ++y)
            std::memcpy(bits + (to.top + y) * pitch + to.left * 4,
                        src.image_.constScanLine(from.top + y) + from.left * 4,
                        size_t(to.width()) * 4);
    });
    return true;
}

bool Bitmap::composite(const Bitmap& under, const Bitmap& over) {
    if (under.bounds() != bounds() || over.bounds() != bounds() || &under == this ||
        &over == this || !over.canDraw() || over.alphaMode() != AlphaMode::Premultiplied)
        return false;
    uchar* bits = image().bits(); // detached here, on this thread
    const qsizetype pitch = image_.bytesPerLine();
    const int width = image_.width();
    parallelPainterPasses(image_.height(), width, [&](int first, int last) {
        // Each pass paints through its own QImage over its rows, since a paint device takes one
        // painter at a time.
        QImage band(bits + first * pitch, width, last - first, pitch, pixelFormat());
        QPainter painter(&band);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int top = first; top < last; top += kCompositeRows) {
            const int rows = std::min(kCompositeRows, last - top);
            for (int y = top; y < top + rows; ++y)
                std::memcpy(bits + y * pitch, under.image_.constScanLine(y), size_t(width) * 4);
            const QRectF area(0, top, width, rows);
            // Row 0 of the band is bitmap row `first`, so only the target moves: with first = 32,
            // row 48 of `over` lands on band row 16.
            painter.drawImage(area.translated(0, -first), over.image_, area);
        }
    });
    return true;
}

bool Bitmap::sharePixels(QImage pixels) {
    if (pixels.size() != image_.size() || pixels.format() != image_.format())
        return false;
    image_ = std::move(pixels);
    // Needed because image_ is assigned directly, without passing through image().
    touch();
    return true;
}

bool Bitmap::copyFromMemory(const void* data, int pitch, std::optional<RectL> dstRect) {
    const RectL to = dstRect.value_or(bounds());
    // A rectangle reaching outside the bitmap is refused, not clipped as in copyFromBitmap().
    if (!data || to.isEmpty() || !bounds().contains(to) || pitch < to.width() * 4)
        return false;
    const auto* bytes = static_cast<const uchar*>(data);
    touch();
    // `data` begins at the rectangle's first row. Offsets are size_t because 20000 rows of 131072
    // bytes already exceed a 32-bit int.
    for (int32_t y = 0; y < to.height(); ++y)
        std::memcpy(image_.scanLine(to.top + y) + to.left * 4, bytes + size_t(y) * size_t(pitch),
                    size_t(to.width()) * 4);
    return true;
}

std::optional<MappedRect> Bitmap::map() {
    if (!hasOption(props_.options, BitmapOptions::CpuRead) || mapped_)
        return std::nullopt;
    mapped_ = true;
    // The pointer holds only while image_ keeps this buffer; a write that detaches it moves the
    // pixels elsewhere.
    return MappedRect{image_.constBits(), int(image_.bytesPerLine())};
}

bool Bitmap::unmap() {
    const bool was = mapped_;
    mapped_ = false;
    return was;
}

bool Bitmap::isOpaque() const {
    if (props_.alphaMode == AlphaMode::Ignore)
        return true;
    // Relaxed order suffices for stopping early: a band that sees a stale true merely reads more
    // rows.
    std::atomic<bool> opaque = true;
    const int width = image_.width();
    parallelRows(image_.height(), width, [&](int first, int last) {
        for (int y = first; y < last && opaque.load(std::memory_order_relaxed); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
            // The mask drops the colour bits, so the row's AND stays 0xff000000 only if every
            // alpha is 255; one pixel of 0x80ffffff leaves 0x80000000.
            uint32_t all = 0xff000000u;
            for (int x = 0; x < width; ++x)
                all &= row[x];
            if (all < 0xff000000u)
                opaque = false;
        }
    });
    return opaque;
}

RectL Bitmap::bounds() const {
    return {0, 0, image_.width(), image_.height()};
}

ImageTile Bitmap::render(const RectL& region) const {
    if (bounds().contains(region) && props_.alphaMode == AlphaMode::Premultiplied) {
        // A view onto our own pixels: no copy.
        const uchar* start = image_.constScanLine(region.top) + region.left * 4;
        // The tile borrows this memory, which must outlive it. Rows keep the whole bitmap's
        // stride, and the const pointer makes Qt copy before any write.
        return {QImage(start, int(region.width()), int(region.height()), image_.bytesPerLine(),
                       pixelFormat()),
                region};
    }
    ImageTile tile = ImageTile::transparent(region);
    copyTileArea({image_, bounds()}, tile);
    if (props_.alphaMode == AlphaMode::Ignore) {
        // Only pixels inside the bitmap become opaque; the rest of the tile stays transparent. For
        // a width of 100 and a region from 90 to 110, tile columns 0 to 9 are set.
        const RectL area = region.intersected(bounds());
        for (int32_t y = area.top; y < area.bottom; ++y) {
            uint32_t* row = tile.mutableRow(y);
            for (int32_t x = area.left; x < area.right; ++x)
                row[x - region.left] |= 0xff000000u;
        }
    }
    return tile;
}

} // namespace platform::render
