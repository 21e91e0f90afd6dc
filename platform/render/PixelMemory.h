// Memory for large pixel buffers, recycled. Effects, layers and blurs ask for buffers of a
// frame's size many times a second, and the sizes change from frame to frame while a transition
// grows or shrinks a blur: fresh memory comes from the system a page at a time, each page a
// fault and a clearing (tens of milliseconds for a full-HD frame), so freed buffers are kept
// for the next request of a similar size, in large pages where the system offers them.
#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>

namespace platform::render {

/// An owned block of at least the bytes asked for (64-byte aligned, contents undefined). Small
/// blocks come from the heap; large ones are recycled, and go back to the pool with the handle.
class PixelBuffer {
public:
    PixelBuffer() = default;
    explicit PixelBuffer(size_t bytes);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    void* data() const { return data_; }
    size_t capacity() const { return capacity_; }

private:
    void release();

    void* data_ = nullptr;
    size_t capacity_ = 0;
};

/// An image of `size` whose pixels are undefined (null for an empty or absurd size), of a format
/// of 8 or 32 bits a pixel, in recycled memory when it is large: the memory goes back to the
/// pool when the last copy of the image goes.
QImage recycledImage(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

/// The bytes the pool holds for later requests (for tests).
size_t idlePixelMemory();
/// Gives every byte the pool holds for later back to the system: a test starts from a pool
/// whose state does not depend on what ran before it (other tests, as many threads as cores).
void releaseIdlePixelMemory();

} // namespace platform::render
