#include "core/URPlacesDevice.h"

#include <utility>

namespace {

// The bytes kept when no place is asked for: a start tag or a run of text this long, which the
// program never writes, gives its elements no place rather than its memory.
constexpr qsizetype KeepMost = qsizetype(8) << 20;

// How many UTF-16 characters the UTF-8 sequence a byte starts stands for: none for a byte that
// continues one.
int CharactersOf(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) == 0x80)
        return 0;
    return b >= 0xF0 ? 2 : 1;
}

} // namespace

TRPlacesDevice::TRPlacesDevice(QIODevice& source) : FSource(source) {
    open(QIODevice::ReadOnly);
}

qint64 TRPlacesDevice::readData(char* data, qint64 maxSize) {
    const qint64 read = FSource.read(data, maxSize);
    if (read <= 0)
        return read;
    FKept.append(data, qsizetype(read));
    // A reader counts no character for the byte order mark.
    if (!std::exchange(FBegun, true) && FKept.startsWith("\xEF\xBB\xBF")) {
        FKept.remove(0, 3);
        FKeptAt = 3;
    }
    if (FKept.size() > KeepMost)
        Drop(FKept.size() - KeepMost / 2);
    return read;
}

qint64 TRPlacesDevice::writeData(const char*, qint64) {
    return -1;
}

void TRPlacesDevice::Drop(qsizetype bytes) {
    for (qsizetype i = 0; i < bytes; ++i)
        FCharacters += CharactersOf(FKept[i]);
    FKept.remove(0, bytes);
    FKeptAt += bytes;
}

bool TRPlacesDevice::WalkTo(qint64 characters) {
    qsizetype i = 0;
    qint64 counted = FCharacters;
    for (; i < FKept.size(); ++i) {
        const int step = CharactersOf(FKept[i]);
        if (step > 0 && counted >= characters)
            break;
        counted += step;
    }
    const bool reached = i < FKept.size();
    Drop(i);
    return reached && FCharacters == characters;
}

qint64 TRPlacesDevice::TagOffset(qint64 characters) {
    if (characters > 0 && WalkTo(characters - 1) && AtTag())
        return FKeptAt;
    return WalkTo(characters) && AtTag() ? FKeptAt : -1;
}
