#include "platform/media/GifQuantiser.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::media {

namespace {

constexpr int Buckets = 1 << 15; // five bits of red, green and blue

// A pixel's bucket: RRRRRGGGGGBBBBB from the top five bits of its B G R A bytes.
inline uint32_t bucketOf(const uint8_t* bgra) {
    uint32_t p;
    std::memcpy(&p, bgra, 4);
    return ((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu);
}

// The bucket's five-bit level of red (axis 0), green (1) or blue (2).
inline int level(uint32_t bucket, int axis) {
    return int(bucket >> (10 - 5 * axis)) & 31;
}

struct Colour {
    uint32_t bucket;
    uint32_t count;
};

// Buckets `begin` to `end` of the colour list, their pixels and how far their levels spread
// along each axis.
struct Box {
    size_t begin, end;
    uint64_t count;
    std::array<int, 3> spread{0, 0, 0};
};

Box boxOf(const std::vector<Colour>& colours, size_t begin, size_t end, uint64_t count) {
    Box box{begin, end, count};
    for (int axis = 0; axis < 3; ++axis) {
        int low = 31, high = 0;
        for (size_t c = begin; c < end; ++c) {
            low = std::min(low, level(colours[c].bucket, axis));
            high = std::max(high, level(colours[c].bucket, axis));
        }
        box.spread[axis] = std::max(high - low, 0);
    }
    return box;
}

template <class Visit> void forEachPixel(const GifFramePicture& p, const Visit& visit) {
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = p.bgra + size_t(y) * size_t(p.pitch);
        const uint8_t* mask =
            p.transparent ? p.transparent + size_t(y) * size_t(p.transparentPitch) : nullptr;
        const size_t first = size_t(y) * size_t(p.width);
        for (int x = 0; x < p.width; ++x)
            visit(first + size_t(x), row + x * 4, mask && mask[x]);
    }
}

// Splits the box whose levels spread widest along some axis at the median of its pixels along
// that axis, until there are `size` boxes or every box holds one colour.
std::vector<Box> medianCut(std::vector<Colour>& colours, uint64_t pixels, int size) {
    std::vector<Box> boxes{boxOf(colours, 0, colours.size(), pixels)};
    while (int(boxes.size()) < size) {
        int widest = 0, axis = 0;
        size_t chosen = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (int j = 0; j < 3; ++j)
                if (boxes[i].spread[j] > widest) {
                    widest = boxes[i].spread[j];
                    chosen = i;
                    axis = j;
                }
        if (widest == 0)
            break;
        const Box box = boxes[chosen];
        // Along the axis first, then the other two in turn.
        const auto order = [axis](const Colour& c) {
            return level(c.bucket, axis) << 10 | level(c.bucket, (axis + 1) % 3) << 5 |
                   level(c.bucket, (axis + 2) % 3);
        };
        std::sort(colours.begin() + ptrdiff_t(box.begin), colours.begin() + ptrdiff_t(box.end),
                  [&](const Colour& a, const Colour& b) { return order(a) < order(b); });
        // The first half takes colours while they fit in half the pixels, leaving one at least.
        size_t last = box.begin;
        uint64_t count = colours[last].count;
        int64_t room = int64_t(box.count / 2) - int64_t(colours[last].count);
        while (last + 2 < box.end && (room -= int64_t(colours[last + 1].count)) >= 0)
            count += colours[++last].count;
        boxes[chosen] = boxOf(colours, box.begin, last + 1, count);
        boxes.push_back(boxOf(colours, last + 1, box.end, box.count - count));
    }
    return boxes;
}

} // namespace

GifQuantised gifQuantise(const GifFramePicture& p) {
    std::vector<uint32_t> counts(Buckets, 0);
    uint64_t opaque = 0;
    forEachPixel(p, [&](size_t, const uint8_t* bgra, bool transparent) {
        if (!transparent) {
            ++counts[bucketOf(bgra)];
            ++opaque;
        }
    });
    std::vector<Colour> colours;
    for (uint32_t b = 0; b < Buckets; ++b)
        if (counts[b] > 0)
            colours.push_back(Colour{b, counts[b]});
    const int size = p.transparent ? p.colours - 1 : p.colours;
    const std::vector<Box> boxes = medianCut(colours, opaque, std::max(size, 1));

    // `counts` becomes each bucket's entry.
    for (size_t entry = 0; entry < boxes.size(); ++entry)
        for (size_t c = boxes[entry].begin; c < boxes[entry].end; ++c)
            counts[colours[c].bucket] = uint32_t(entry);
    const size_t entries = std::max<size_t>(boxes.size(), 1); // one unused black when none
    GifQuantised result;
    result.transparentIndex = p.transparent ? int(entries) : -1;
    result.indices.resize(size_t(p.width) * size_t(p.height));
    struct Sum {
        uint64_t r = 0, g = 0, b = 0, n = 0;
    };
    std::vector<Sum> sums(entries);
    forEachPixel(p, [&](size_t i, const uint8_t* bgra, bool transparent) {
        if (transparent) {
            result.indices[i] = uint8_t(result.transparentIndex);
            return;
        }
        const uint32_t entry = counts[bucketOf(bgra)];
        result.indices[i] = uint8_t(entry);
        Sum& s = sums[entry];
        s.b += bgra[0];
        s.g += bgra[1];
        s.r += bgra[2];
        ++s.n;
    });
    for (const Sum& s : sums) {
        const uint64_t n = std::max<uint64_t>(s.n, 1);
        result.palette.insert(
            result.palette.end(),
            {uint8_t((s.r + n / 2) / n), uint8_t((s.g + n / 2) / n), uint8_t((s.b + n / 2) / n)});
    }
    if (p.transparent)
        result.palette.insert(result.palette.end(), {0, 0, 0});
    return result;
}

} // namespace platform::media
