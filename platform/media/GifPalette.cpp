#include "platform/media/GifPalette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace platform::media {

namespace {

constexpr int CellBits = 5; // of each primary
constexpr int Levels = 1 << CellBits;
constexpr int Cells = Levels * Levels * Levels;
constexpr uint16_t NoEntry = 0xFFFF;
// A cell's 32-bit sums hold 255 × this many pixels: larger pictures are counted in bands.
constexpr size_t BandPixels = size_t(1) << 24;

static_assert(std::endian::native == std::endian::little, "a B G R A pixel read as 0xAARRGGBB");

// The pixel's red, green and blue as 0xRRGGBB.
uint32_t colourAt(const uint8_t* row, int x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + size_t(x) * 4, 4);
    return pixel & 0xFFFFFF;
}

int red(uint32_t colour) {
    return int(colour >> 16);
}
int green(uint32_t colour) {
    return int(colour >> 8) & 0xFF;
}
int blue(uint32_t colour) {
    return int(colour) & 0xFF;
}

// Red in the top bits, blue in the bottom ones.
uint32_t cellOf(uint32_t colour) {
    constexpr int drop = 8 - CellBits;
    return uint32_t(red(colour) >> drop) << (2 * CellBits) |
           uint32_t(green(colour) >> drop) << CellBits | uint32_t(blue(colour) >> drop);
}

int component(uint32_t cell, int axis) {
    return int(cell >> ((2 - axis) * CellBits)) & (Levels - 1);
}

struct CellCount {
    uint32_t n, r, g, b;
};

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// Pixel count and channel sums of a set of pixels.
struct Sums {
    uint64_t n = 0, r = 0, g = 0, b = 0;
    Sums& operator+=(const Sums& s) {
        n += s.n;
        r += s.r;
        g += s.g;
        b += s.b;
        return *this;
    }
};

struct Entry {
    uint32_t cell = 0;
    Sums sums;
};

// The counted cells of the picture, one entry each.
class Histogram {
public:
    explicit Histogram(const GifPaletteSource& s)
        : counts_(static_cast<CellCount*>(std::calloc(Cells, sizeof(CellCount)))) {
        if (!counts_)
            throw std::bad_alloc();
        slots_.fill(NoEntry);
        const int bandRows = int(std::max<size_t>(1, BandPixels / size_t(s.width)));
        for (int top = 0; top < s.height; top += bandRows) {
            for (int y = top; y < std::min(s.height, top + bandRows); ++y)
                countRow(s.bgra + size_t(y) * size_t(s.pitch),
                         s.transparent ? s.transparent + size_t(y) * size_t(s.transparentPitch)
                                       : nullptr,
                         s.width);
            fold();
        }
    }
    std::vector<Entry>& entries() { return entries_; }

private:
    // Runs of one colour, common in pictures of screens and flat areas, are counted at once.
    void countRow(const uint8_t* row, const uint8_t* mask, int width) {
        for (int x = 0; x < width;) {
            if (mask && mask[x]) {
                ++x;
                continue;
            }
            const uint32_t colour = colourAt(row, x);
            int end = x + 1;
            while (end < width && !(mask && mask[end]) && colourAt(row, end) == colour)
                ++end;
            const uint32_t run = uint32_t(end - x);
            CellCount& c = counts_.get()[cellOf(colour)];
            c.n += run;
            c.r += run * uint32_t(red(colour));
            c.g += run * uint32_t(green(colour));
            c.b += run * uint32_t(blue(colour));
            x = end;
        }
    }
    // The band's counts into the entries, which have room for a whole picture.
    void fold() {
        CellCount* counts = counts_.get();
        for (uint32_t cell = 0; cell < Cells; ++cell) {
            CellCount& c = counts[cell];
            if (c.n == 0)
                continue;
            if (slots_[cell] == NoEntry) {
                slots_[cell] = uint16_t(entries_.size());
                entries_.push_back(Entry{cell, {}});
            }
            entries_[slots_[cell]].sums += Sums{c.n, c.r, c.g, c.b};
            c = CellCount{};
        }
    }

    std::unique_ptr<CellCount[], FreeDeleter> counts_;
    std::array<uint16_t, Cells> slots_;
    std::vector<Entry> entries_;
};

// A range of entries that becomes one palette entry, and where splitting it in two along one
// primary parts its pixels in halves.
struct Group {
    size_t begin = 0;
    size_t end = 0;
    int width = 0; // of the cells' extent along `axis`, five bits a primary; 0 for one cell
    int axis = 0;
    int cut = 0; // cells whose component on the axis is at most this go first
};

// The axis along which the group's cells spread farthest, and the cut at its pixels' median.
// The extent is that of the cells present, not of the box they were cut from: a few bright
// pixels far from a large flat area (a click ring on a desktop) make the widest spread and so
// get a group of their own early, whatever their count.
void planSplit(Group& group, const std::vector<Entry>& entries) {
    std::array<int, 3> low{Levels - 1, Levels - 1, Levels - 1}, high{0, 0, 0};
    for (size_t i = group.begin; i < group.end; ++i)
        for (size_t axis = 0; axis < 3; ++axis) {
            const int c = component(entries[i].cell, int(axis));
            low[axis] = std::min(low[axis], c);
            high[axis] = std::max(high[axis], c);
        }
    group.width = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (high[size_t(axis)] - low[size_t(axis)] > group.width) {
            group.width = high[size_t(axis)] - low[size_t(axis)];
            group.axis = axis;
        }
    if (group.width == 0)
        return;
    std::array<uint64_t, Levels> bins{};
    uint64_t total = 0;
    for (size_t i = group.begin; i < group.end; ++i) {
        bins[size_t(component(entries[i].cell, group.axis))] += entries[i].sums.n;
        total += entries[i].sums.n;
    }
    const int first = low[size_t(group.axis)], last = high[size_t(group.axis)];
    uint64_t below = 0;
    for (group.cut = first; group.cut < last - 1; ++group.cut) {
        below += bins[size_t(group.cut)];
        if (2 * below >= total)
            break;
    }
}

// Splits the entries into at most `limit` groups, the widest spread first.
std::vector<Group> makeGroups(std::vector<Entry>& entries, int limit) {
    std::vector<Group> groups{Group{0, entries.size()}};
    planSplit(groups[0], entries);
    while (int(groups.size()) < limit) {
        const auto best =
            std::max_element(groups.begin(), groups.end(),
                             [](const Group& a, const Group& b) { return a.width < b.width; });
        if (best->width <= 0)
            break;
        const Group g = *best;
        const auto middle =
            std::partition(entries.begin() + ptrdiff_t(g.begin), entries.begin() + ptrdiff_t(g.end),
                           [&g](const Entry& e) { return component(e.cell, g.axis) <= g.cut; });
        const size_t split = size_t(middle - entries.begin());
        Group lower = g, upper = g;
        lower.end = split;
        upper.begin = split;
        *best = lower;
        planSplit(*best, entries);
        groups.push_back(upper);
        planSplit(groups.back(), entries);
    }
    return groups;
}

// A pixel keeps the entry of the pixel before it while that entry is this near (the squared
// distance of 8 on each primary, a cell's width): the noise of a flat area, which would switch
// between the entries of neighbouring cells, becomes runs that the code stream packs tighter,
// while a gradient still steps no coarser than every other cell.
constexpr int KeepDistance = 3 * 8 * 8;

void indexRow(const uint8_t* row, const uint8_t* mask, int width,
              const std::array<uint8_t, Cells>& table, const std::vector<uint8_t>& palette,
              uint8_t transparent, uint8_t* out) {
    int before = -1;   // the entry of the pixel before, -1 when it was masked
    uint32_t last = 0; // and its colour
    for (int x = 0; x < width; ++x) {
        if (mask && mask[x]) {
            out[x] = transparent;
            before = -1;
            continue;
        }
        const uint32_t colour = colourAt(row, x);
        if (colour == last && before >= 0) {
            out[x] = uint8_t(before);
            continue;
        }
        last = colour;
        uint8_t index = table[cellOf(colour)];
        if (before >= 0 && index != before) {
            const uint8_t* c = &palette[size_t(before) * 3];
            const int r = red(colour) - c[0], g = green(colour) - c[1], b = blue(colour) - c[2];
            if (r * r + g * g + b * b <= KeepDistance)
                index = uint8_t(before);
        }
        out[x] = index;
        before = index;
    }
}

uint8_t rounded(uint64_t sum, uint64_t n) {
    return uint8_t((sum + n / 2) / n);
}

} // namespace

GifQuantised gifQuantise(const GifPaletteSource& source, int colours, uint8_t* indexes) {
    Histogram histogram(source);
    std::vector<Entry>& entries = histogram.entries();
    GifQuantised result;
    std::array<uint8_t, Cells> table{};
    if (entries.empty()) {
        result.palette = {0, 0, 0};
    } else {
        const std::vector<Group> groups =
            makeGroups(entries, source.transparent ? colours - 1 : colours);
        for (size_t index = 0; index < groups.size(); ++index) {
            Sums sums;
            for (size_t i = groups[index].begin; i < groups[index].end; ++i) {
                sums += entries[i].sums;
                table[entries[i].cell] = uint8_t(index);
            }
            result.palette.insert(
                result.palette.end(),
                {rounded(sums.r, sums.n), rounded(sums.g, sums.n), rounded(sums.b, sums.n)});
        }
    }
    const uint8_t transparent = uint8_t(result.palette.size() / 3);
    if (source.transparent) {
        result.transparentIndex = transparent;
        result.palette.insert(result.palette.end(), {0, 0, 0});
    }
    for (int y = 0; y < source.height; ++y)
        indexRow(source.bgra + size_t(y) * size_t(source.pitch),
                 source.transparent
                     ? source.transparent + size_t(y) * size_t(source.transparentPitch)
                     : nullptr,
                 source.width, table, result.palette, transparent,
                 indexes + size_t(y) * size_t(source.width));
    return result;
}

} // namespace platform::media
