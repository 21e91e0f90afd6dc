#include "core/URByteHash.h"

#include <QRandomGenerator>
#include <cstring>

namespace {

constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Key() {
    static const std::uint64_t key = QRandomGenerator::system()->generate64();
    return key;
}

std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return value;
}

std::uint64_t LoadLittleEndian(const char* data) {
    std::uint64_t word = 0;
    std::memcpy(&word, data, sizeof word);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        word = __builtin_bswap64(word);
    return word;
}

} // namespace

TRByteHash::TRByteHash() : FState(Key()) {}

// Each step is a bijection of the state for a given word, so two runs that differ in one word
// differ after it.
void TRByteHash::Word(std::uint64_t word) {
    FState = (FState ^ word) * Multiplier;
    FState ^= FState >> 29;
}

void TRByteHash::Add(const char* data, qint64 size) {
    if (size <= 0)
        return;
    int held = int(FSize & 7);
    FSize += size;
    // Completes a word begun before.
    while (held != 0 && size > 0) {
        FTail |= std::uint64_t(static_cast<unsigned char>(*data++)) << (8 * held);
        --size;
        if (++held == 8) {
            Word(FTail);
            FTail = 0;
            held = 0;
        }
    }
    for (; size >= 8; data += 8, size -= 8)
        Word(LoadLittleEndian(data));
    for (int i = 0; i < size; ++i)
        FTail |= std::uint64_t(static_cast<unsigned char>(data[i])) << (8 * (held + i));
}

std::uint64_t TRByteHash::Value() const {
    // The length goes in with the last bytes: a run and the same run with zero bytes after it
    // differ.
    const std::uint64_t state = (FState ^ FTail) * Multiplier;
    return Mix(state ^ std::uint64_t(FSize));
}
