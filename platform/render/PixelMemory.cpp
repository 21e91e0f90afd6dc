#include "platform/render/PixelMemory.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace platform::render {

namespace {

constexpr size_t kAlignment = 64;
// Smaller blocks come from the heap, which recycles them well.
constexpr size_t kLargeBytes = 256 * 1024;
constexpr size_t kLargePage = 2 * 1024 * 1024;
// Blocks up to this size share large pages: a page holds slots of one size, a power of two.
constexpr size_t kLargestSlot = 1024 * 1024;
// What the pool keeps for later at most: a dozen full-HD frames, a few 4K ones.
constexpr size_t kIdleLimit = 256 * 1024 * 1024;

size_t roundedUp(size_t bytes, size_t step) {
    return (bytes + step - 1) / step * step;
}

// The slot a block of `bytes` (kLargeBytes to kLargestSlot) takes: the next power of two.
size_t slotFor(size_t bytes) {
    size_t slot = kLargeBytes;
    while (slot < bytes)
        slot *= 2;
    return slot;
}

// A little more than asked for, so that the next frame of a picture growing by a few pixels
// fits, in whole large pages.
size_t capacityFor(size_t bytes) {
    return roundedUp(bytes + bytes / 8, kLargePage);
}

// Fresh memory of `capacity` bytes (whole large pages) from the system, aligned to a large page
// and backed by large pages where the system offers them: one fault and one clearing brings in
// 2 MB, where 4 KB pages would take 512 faults. Nullptr when there is none.
void* mapMemory(size_t capacity) {
    void* mapped = mmap(nullptr, capacity + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = roundedUp(start, kLargePage);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const size_t tail = kLargePage - (aligned - start); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + capacity), tail);
    madvise(reinterpret_cast<void*>(aligned), capacity, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

class Pool {
public:
    static Pool& shared() {
        // Never destroyed: images may still be freed while other statics go at exit.
        static Pool* pool = new Pool;
        return *pool;
    }

    // A block of at least `bytes` (kLargeBytes or more).
    void* take(size_t bytes, size_t& capacity) {
        const bool slotted = bytes <= kLargestSlot;
        {
            const std::lock_guard guard(lock_);
            if (void* data =
                    slotted ? takeSlot(slotFor(bytes), capacity) : takeBlock(bytes, capacity))
                return data;
        }
        void* data = mapMemory(slotted ? kLargePage : capacity);
        if (!data)
            throw std::bad_alloc();
        if (slotted) { // a new page of slots, the first of them taken
            const std::lock_guard guard(lock_);
            pages_.push_back({static_cast<char*>(data), capacity, slotMask(capacity) & ~1u, 0});
        }
        return data;
    }

    // Keeps the block for later; beyond the limit the memory idle longest goes back to the
    // system.
    void give(void* data, size_t capacity) {
        std::unique_lock guard(lock_);
        if (capacity <= kLargestSlot)
            giveSlot(static_cast<char*>(data));
        else {
            idle_.push_back({data, capacity, ++clock_});
            idleBytes_ += capacity;
        }
        keepAtMost(kIdleLimit, guard);
    }

    // Returns the idle memory beyond `limit` bytes to the system, what has been idle longest
    // first; unlocks `guard` to do so.
    void keepAtMost(size_t limit, std::unique_lock<std::mutex>& guard) {
        std::vector<Block> surplus;
        while (idleBytes_ > limit)
            surplus.push_back(evictOldest());
        guard.unlock();
        for (const Block& block : surplus)
            munmap(block.data, block.capacity);
    }

    void releaseIdle() {
        std::unique_lock guard(lock_);
        keepAtMost(0, guard);
    }

    size_t idleBytes() {
        const std::lock_guard guard(lock_);
        return idleBytes_;
    }

private:
    struct Block {
        void* data;
        size_t capacity;
        uint64_t stamp;
    };
    // A large page cut into slots of one size; set bits of `free` are the free slots.
    struct SlotPage {
        char* base;
        size_t slot;
        uint32_t free;
        uint64_t stamp; // when it last became all free
    };

    static uint32_t slotMask(size_t slot) { return (1u << (kLargePage / slot)) - 1; }
    static bool allFree(const SlotPage& page) { return page.free == slotMask(page.slot); }

    // A free slot of this size: on a page of such slots, else on a page all free, cut anew.
    // Null (with `capacity` set to the page to map) when there is none.
    void* takeSlot(size_t slot, size_t& capacity) {
        capacity = slot;
        // The slot freed last, while its memory is likely still in the caches.
        if (lastFreed_.data && lastFreed_.capacity == slot) {
            const auto page = pageOf(static_cast<char*>(lastFreed_.data));
            const uint32_t bit =
                1u << ((static_cast<char*>(lastFreed_.data) - page->base) / ptrdiff_t(slot));
            if (page->slot == slot && (page->free & bit) != 0)
                return takeFrom(*page, bit);
        }
        auto page = std::find_if(pages_.begin(), pages_.end(), [slot](const SlotPage& p) {
            return p.slot == slot && p.free != 0;
        });
        if (page == pages_.end())
            page = std::find_if(pages_.begin(), pages_.end(), allFree);
        if (page == pages_.end())
            return nullptr;
        if (allFree(*page)) {
            page->slot = slot;
            page->free = slotMask(slot);
        }
        return takeFrom(*page, page->free & -page->free);
    }

    void* takeFrom(SlotPage& page, uint32_t bit) {
        if (allFree(page))
            idleBytes_ -= kLargePage;
        page.free &= ~bit;
        return page.base + size_t(__builtin_ctz(bit)) * page.slot;
    }

    std::vector<SlotPage>::iterator pageOf(const char* data) {
        return std::find_if(pages_.begin(), pages_.end(), [data](const SlotPage& p) {
            return data >= p.base && data < p.base + kLargePage;
        });
    }

    void giveSlot(char* data) {
        const auto page = pageOf(data);
        lastFreed_ = {data, page->slot, 0};
        page->free |= 1u << ((data - page->base) / ptrdiff_t(page->slot));
        if (allFree(*page)) {
            idleBytes_ += kLargePage;
            page->stamp = ++clock_;
        }
    }

    // The smallest idle block of at least `bytes` that is not much larger; null (with
    // `capacity` set to the block to map) when there is none.
    void* takeBlock(size_t bytes, size_t& capacity) {
        const size_t most = bytes + bytes / 2 + kLargePage;
        auto best = idle_.end();
        for (auto it = idle_.begin(); it != idle_.end(); ++it)
            if (it->capacity >= bytes && it->capacity <= most &&
                (best == idle_.end() || it->capacity < best->capacity))
                best = it;
        if (best == idle_.end()) {
            capacity = capacityFor(bytes);
            return nullptr;
        }
        void* data = best->data;
        capacity = best->capacity;
        idleBytes_ -= capacity;
        idle_.erase(best);
        return data;
    }

    // Takes the idle block, or the page of slots all free, that has been idle longest.
    Block evictOldest() {
        const auto block =
            std::min_element(idle_.begin(), idle_.end(),
                             [](const Block& a, const Block& b) { return a.stamp < b.stamp; });
        auto page = pages_.end();
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (allFree(*it) && (page == pages_.end() || it->stamp < page->stamp))
                page = it;
        if (page != pages_.end() && (block == idle_.end() || page->stamp < block->stamp)) {
            const Block freed{page->base, kLargePage, page->stamp};
            if (pageOf(static_cast<char*>(lastFreed_.data)) == page)
                lastFreed_ = {nullptr, 0, 0};
            pages_.erase(page);
            idleBytes_ -= kLargePage;
            return freed;
        }
        const Block freed = *block;
        idle_.erase(block);
        idleBytes_ -= freed.capacity;
        return freed;
    }

    std::mutex lock_;
    std::vector<Block> idle_;
    std::vector<SlotPage> pages_;
    Block lastFreed_{nullptr, 0, 0};
    size_t idleBytes_ = 0;
    uint64_t clock_ = 0;
};

} // namespace

PixelBuffer::PixelBuffer(size_t bytes) {
    if (bytes < kLargeBytes) {
        capacity_ = std::max<size_t>(bytes, 1);
        data_ = ::operator new(capacity_, std::align_val_t(kAlignment));
        return;
    }
    data_ = Pool::shared().take(bytes, capacity_);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

PixelBuffer::~PixelBuffer() {
    release();
}

void PixelBuffer::release() {
    if (!data_)
        return;
    if (capacity_ < kLargeBytes)
        ::operator delete(data_, std::align_val_t(kAlignment));
    else
        Pool::shared().give(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}

QImage recycledImage(QSize size, QImage::Format format) {
    constexpr int kMaxSide = 1 << 15;
    if (size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows start on 32-bit boundaries, as Qt's own images do.
    const size_t bytesPerLine = roundedUp(size_t(size.width()) * size_t(depth) / 8, 4);
    const size_t bytes = bytesPerLine * size_t(size.height());
    if (bytes < kLargeBytes || (depth != 8 && depth != 32))
        return QImage(size, format);
    auto* buffer = new PixelBuffer(bytes);
    QImage image(
        static_cast<uchar*>(buffer->data()), size.width(), size.height(), qsizetype(bytesPerLine),
        format, [](void* owner) { delete static_cast<PixelBuffer*>(owner); }, buffer);
    if (image.isNull())
        delete buffer;
    return image;
}

size_t idlePixelMemory() {
    return Pool::shared().idleBytes();
}

void releaseIdlePixelMemory() {
    Pool::shared().releaseIdle();
}

} // namespace platform::render
