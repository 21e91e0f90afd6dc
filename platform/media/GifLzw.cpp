#include "platform/media/GifLzw.h"

#include <algorithm>
#include <array>
#include <memory>

namespace platform::media {

namespace {

constexpr int MaxBits = 12;
constexpr uint32_t LastCode = (1u << MaxBits) - 1; // 4095: the table is full before it
constexpr int TableBits = 13;                      // twice the codes: short probe runs
constexpr uint32_t TableSize = 1u << TableBits;
constexpr uint32_t Empty = ~0u;

// Codes packed from the lowest bit into whole bytes.
class BitPacker {
public:
    explicit BitPacker(size_t expected) { FBytes.reserve(expected); }
    void put(uint32_t code, int bits) {
        FBuffer |= uint64_t(code) << FFill;
        FFill += bits;
        while (FFill >= 8) {
            FBytes.push_back(uint8_t(FBuffer));
            FBuffer >>= 8;
            FFill -= 8;
        }
    }
    std::vector<uint8_t> finish() {
        if (FFill > 0)
            FBytes.push_back(uint8_t(FBuffer));
        return std::move(FBytes);
    }

private:
    std::vector<uint8_t> FBytes;
    uint64_t FBuffer = 0;
    int FFill = 0;
};

// The strings seen so far: (prefix code, next index) to its code, by open addressing. An
// entry holds the 20-bit key above the 12-bit code. Beside it, each string remembers the string
// it was last extended to: in a run of one colour, and wherever a row repeats the one before,
// the next step is usually that one, found without hashing.
class StringTable {
public:
    StringTable() { clear(); }
    void clear() {
        FEntries.fill(Empty);
        FLast.fill(Empty);
    }
    // The code of the string, or `Empty`; `slot` is where it would go.
    uint32_t find(uint32_t key, uint32_t& slot) {
        const uint32_t prefix = key >> 8, index = key & 0xFF;
        if (FLast[prefix] >> MaxBits == index)
            return FLast[prefix] & LastCode;
        slot = (key * 2654435761u) >> (32 - TableBits);
        for (;; slot = (slot + 1) & (TableSize - 1)) {
            const uint32_t entry = FEntries[slot];
            if (entry == Empty)
                return Empty;
            if (entry >> MaxBits == key) {
                FLast[prefix] = index << MaxBits | (entry & LastCode);
                return entry & LastCode;
            }
        }
    }
    void add(uint32_t slot, uint32_t key, uint32_t code) {
        FEntries[slot] = key << MaxBits | code;
        FLast[key >> 8] = (key & 0xFF) << MaxBits | code;
    }

private:
    std::array<uint32_t, TableSize> FEntries;
    std::array<uint32_t, LastCode + 1> FLast; // per code: next index << 12 | its code
};

} // namespace

int gifMinCodeSize(int entries) {
    int bits = 2;
    while ((1 << bits) < entries)
        ++bits;
    return bits;
}

// A decoder adds a string for every code after the first that follows a clear code, one code
// behind the encoder, and widens its codes when its next free code no longer fits: the encoder
// widens when its next free code, before adding, reaches the width's limit.
std::vector<uint8_t> gifCompress(const uint8_t* indexes, size_t count, int minCodeSize) {
    const uint32_t clearCode = 1u << minCodeSize;
    const uint32_t endCode = clearCode + 1;
    BitPacker out(count / 2 + 16);
    auto table = std::make_unique<StringTable>();
    int bits = minCodeSize + 1;
    uint32_t next = endCode + 1;
    out.put(clearCode, bits);
    if (count == 0) {
        out.put(endCode, bits);
        return out.finish();
    }
    const auto emit = [&](uint32_t code) {
        out.put(code, bits);
        if (next >= (1u << bits) && bits < MaxBits)
            ++bits;
    };
    uint32_t prefix = indexes[0];
    for (size_t i = 1; i < count; ++i) {
        const uint32_t index = indexes[i];
        const uint32_t key = prefix << 8 | index;
        uint32_t slot = 0;
        if (const uint32_t code = table->find(key, slot); code != Empty) {
            prefix = code;
            continue;
        }
        emit(prefix);
        if (next >= LastCode) {
            out.put(clearCode, bits);
            table->clear();
            bits = minCodeSize + 1;
            next = endCode + 1;
        } else {
            table->add(slot, key, next++);
        }
        prefix = index;
    }
    emit(prefix);
    out.put(endCode, bits);
    return out.finish();
}

} // namespace platform::media
