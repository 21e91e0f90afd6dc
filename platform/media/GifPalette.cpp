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
constexpr int ColourBits = 8; // of each primary, colours counted one by one
constexpr uint16_t NoEntry = 0xFFFF;
// A cell's 32-bit sums hold 255 × this many pixels: larger pictures are counted in bands.
constexpr size_t BandPixels = size_t(1) << 24;
// Colours are counted one by one up to this many distinct ones; a picture of more has at least
// this ÷ 512 cells (a cell holds 512 colours) to share the palette out.
constexpr size_t MaxCountedColours = size_t(1) << 15;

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

// One primary (0 red, 1 green, 2 blue) of a colour or a cell, `bits` wide.
int component(uint32_t key, int axis, int bits) {
    return int(key >> ((2 - axis) * bits)) & ((1 << bits) - 1);
}

int squaredDistance(uint32_t colour, const uint8_t* entry) {
    const int r = red(colour) - entry[0], g = green(colour) - entry[1], b = blue(colour) - entry[2];
    return r * r + g * g + b * b;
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

// A colour (0xRRGGBB) or a cell, and its pixels.
struct Entry {
    uint32_t key = 0;
    Sums sums;
};

// The distinct colours of a picture, up to MaxCountedColours of them, and their pixel counts, in
// the order first counted. A colour is found through a tree of its bits (red and green, then
// the high half of blue, then the low half) in three steps whatever the colours: a hash of the
// colour would let colours chosen to collide take a search through all the others each.
class ColourTable {
public:
    ColourTable() : top_(size_t(1) << 16, None) {}
    // Counts `n` pixels of the colour; false, counting nothing, when it would be one colour more
    // than the table takes.
    bool add(uint32_t colour, uint32_t n) {
        uint16_t& place = placeOf(colour);
        if (place == None) {
            if (colours_.size() == MaxCountedColours)
                return false;
            colours_.push_back(colour);
            counts_.push_back(0);
            place = uint16_t(colours_.size() - 1);
        }
        counts_[place] += n;
        return true;
    }
    // The index of a colour counted.
    size_t find(uint32_t colour) const {
        const uint16_t middle = top_[colour >> 8];
        const uint16_t leaf = middle_[size_t(middle) * Fan + (colour >> 4 & (Fan - 1))];
        return leaves_[size_t(leaf) * Fan + (colour & (Fan - 1))];
    }
    size_t size() const { return colours_.size(); }
    uint32_t colour(size_t index) const { return colours_[index]; }
    uint32_t count(size_t index) const { return counts_[index]; }

private:
    static constexpr size_t Fan = 16;
    static constexpr uint16_t None = 0xFFFF; // no node or colour: at most 2^15 of each

    // The colour's place in its leaf, making the nodes on the way.
    uint16_t& placeOf(uint32_t colour) {
        const auto node = [](uint16_t& link, std::vector<uint16_t>& level) {
            if (link == None) {
                link = uint16_t(level.size() / Fan);
                level.resize(level.size() + Fan, None);
            }
            return size_t(link) * Fan;
        };
        const size_t middle = node(top_[colour >> 8], middle_);
        const size_t leaf = node(middle_[middle + (colour >> 4 & (Fan - 1))], leaves_);
        return leaves_[leaf + (colour & (Fan - 1))];
    }

    std::vector<uint16_t> top_;     // by red and green: a middle node
    std::vector<uint16_t> middle_;  // by the high half of blue: a leaf
    std::vector<uint16_t> leaves_;  // by the low half of blue: the colour's index
    std::vector<uint32_t> colours_; // 0xRRGGBB
    std::vector<uint32_t> counts_;
};

// The counted colours of the picture, one entry each, or, when it has more than the colour table
// takes, its cells: from there on the colours counted so far go to their cells and counting goes
// on in cells.
class Histogram {
public:
    explicit Histogram(const GifPaletteSource& s)
        : // Each colour's count is 32 bits wide.
          exact_(uint64_t(s.width) * uint64_t(s.height) <= UINT32_MAX) {
        slots_.fill(NoEntry);
        if (!exact_)
            allocateCells();
        const int bandRows = int(std::max<size_t>(1, BandPixels / size_t(s.width)));
        for (int top = 0; top < s.height; top += bandRows) {
            for (int y = top; y < std::min(s.height, top + bandRows); ++y)
                countRow(s.bgra + size_t(y) * size_t(s.pitch),
                         s.transparent ? s.transparent + size_t(y) * size_t(s.transparentPitch)
                                       : nullptr,
                         s.width);
            fold();
        }
        if (exact_)
            for (size_t i = 0; i < colours_.size(); ++i)
                entries_.push_back(
                    Entry{colours_.colour(i), sumsOf(colours_.colour(i), colours_.count(i))});
    }
    // Whether the entries are colours (else cells).
    bool exact() const { return exact_; }
    int bits() const { return exact_ ? ColourBits : CellBits; }
    std::vector<Entry>& entries() { return entries_; }
    const ColourTable& colours() const { return colours_; }

private:
    static Sums sumsOf(uint32_t colour, uint64_t n) {
        return {n, n * uint64_t(red(colour)), n * uint64_t(green(colour)),
                n * uint64_t(blue(colour))};
    }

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
            if (!exact_ || !colours_.add(colour, run))
                countInCell(colour, run);
            x = end;
        }
    }
    void countInCell(uint32_t colour, uint32_t run) {
        if (exact_)
            toCells();
        CellCount& c = counts_.get()[cellOf(colour)];
        c.n += run;
        c.r += run * uint32_t(red(colour));
        c.g += run * uint32_t(green(colour));
        c.b += run * uint32_t(blue(colour));
    }
    void allocateCells() {
        counts_.reset(static_cast<CellCount*>(std::calloc(Cells, sizeof(CellCount))));
        if (!counts_)
            throw std::bad_alloc();
    }
    // The colours counted so far go to their cells' entries.
    void toCells() {
        exact_ = false;
        allocateCells();
        for (size_t i = 0; i < colours_.size(); ++i)
            entryOf(cellOf(colours_.colour(i))).sums +=
                sumsOf(colours_.colour(i), colours_.count(i));
    }
    Entry& entryOf(uint32_t cell) {
        if (slots_[cell] == NoEntry) {
            slots_[cell] = uint16_t(entries_.size());
            entries_.push_back(Entry{cell, {}});
        }
        return entries_[slots_[cell]];
    }
    // The band's cell counts into the entries, which have room for a whole picture.
    void fold() {
        if (exact_)
            return;
        CellCount* counts = counts_.get();
        for (uint32_t cell = 0; cell < Cells; ++cell) {
            CellCount& c = counts[cell];
            if (c.n == 0)
                continue;
            entryOf(cell).sums += Sums{c.n, c.r, c.g, c.b};
            c = CellCount{};
        }
    }

    ColourTable colours_;
    bool exact_;
    std::unique_ptr<CellCount[], FreeDeleter> counts_;
    std::array<uint16_t, Cells> slots_;
    std::vector<Entry> entries_;
};

// A range of entries that becomes one palette entry, and where splitting it in two along one
// primary parts its pixels in halves.
struct Group {
    size_t begin = 0;
    size_t end = 0;
    int width = 0; // of the entries' extent along `axis`; 0 for one colour or cell
    int axis = 0;
    int cut = 0; // entries whose component on the axis is at most this go first
};

// The axis along which the group's cells spread farthest, and the cut at its pixels' median.
// The extent is that of the cells present, not of the box they were cut from: a few bright
// pixels far from a large flat area (a click ring on a desktop) make the widest spread and so
// get a group of their own early, whatever their count.
void planSplit(Group& group, const std::vector<Entry>& entries, int bits) {
    const int top = (1 << bits) - 1;
    std::array<int, 3> low{top, top, top}, high{0, 0, 0};
    for (size_t i = group.begin; i < group.end; ++i)
        for (size_t axis = 0; axis < 3; ++axis) {
            const int c = component(entries[i].key, int(axis), bits);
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
    std::array<uint64_t, 1 << ColourBits> bins{};
    uint64_t total = 0;
    for (size_t i = group.begin; i < group.end; ++i) {
        bins[size_t(component(entries[i].key, group.axis, bits))] += entries[i].sums.n;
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

// Splits the entries into at most `limit` groups, the widest spread first. Entries of no more
// distinct colours than that each get a group of their own.
std::vector<Group> makeGroups(std::vector<Entry>& entries, int limit, int bits) {
    std::vector<Group> groups{Group{0, entries.size()}};
    planSplit(groups[0], entries, bits);
    while (int(groups.size()) < limit) {
        const auto best =
            std::max_element(groups.begin(), groups.end(),
                             [](const Group& a, const Group& b) { return a.width < b.width; });
        if (best->width <= 0)
            break;
        const Group g = *best;
        const auto middle = std::partition(
            entries.begin() + ptrdiff_t(g.begin), entries.begin() + ptrdiff_t(g.end),
            [&g, bits](const Entry& e) { return component(e.key, g.axis, bits) <= g.cut; });
        const size_t split = size_t(middle - entries.begin());
        Group lower = g, upper = g;
        lower.end = split;
        upper.begin = split;
        *best = lower;
        planSplit(*best, entries, bits);
        groups.push_back(upper);
        planSplit(groups.back(), entries, bits);
    }
    return groups;
}

// A pixel keeps the entry of the pixel before it when that is no farther from its colour than
// its own: ties, common in the noise of a flat area, become runs that the code stream packs
// tighter, and no pixel ever moves farther from its colour for it, so a colour with an entry of
// its own always gets it.
template <class EntryOf>
void indexRow(const uint8_t* row, const uint8_t* mask, int width, const EntryOf& entryOf,
              const std::vector<uint8_t>& palette, uint8_t transparent, uint8_t* out) {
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
        uint8_t index = entryOf(colour);
        if (before >= 0 && index != before &&
            squaredDistance(colour, &palette[size_t(before) * 3]) <=
                squaredDistance(colour, &palette[size_t(index) * 3]))
            index = uint8_t(before);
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
    // The entry of each colour of the colour table, or of each cell.
    std::vector<uint8_t> entryOfKey(histogram.exact() ? histogram.colours().size() : Cells);
    if (entries.empty()) {
        result.palette = {0, 0, 0};
    } else {
        const std::vector<Group> groups =
            makeGroups(entries, source.transparent ? colours - 1 : colours, histogram.bits());
        for (size_t index = 0; index < groups.size(); ++index) {
            Sums sums;
            for (size_t i = groups[index].begin; i < groups[index].end; ++i) {
                sums += entries[i].sums;
                entryOfKey[histogram.exact() ? histogram.colours().find(entries[i].key)
                                             : entries[i].key] = uint8_t(index);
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
    const auto indexRows = [&](const auto& entryOf) {
        for (int y = 0; y < source.height; ++y)
            indexRow(source.bgra + size_t(y) * size_t(source.pitch),
                     source.transparent
                         ? source.transparent + size_t(y) * size_t(source.transparentPitch)
                         : nullptr,
                     source.width, entryOf, result.palette, transparent,
                     indexes + size_t(y) * size_t(source.width));
    };
    if (histogram.exact())
        indexRows([&](uint32_t colour) { return entryOfKey[histogram.colours().find(colour)]; });
    else
        indexRows([&](uint32_t colour) { return entryOfKey[cellOf(colour)]; });
    return result;
}

} // namespace platform::media
