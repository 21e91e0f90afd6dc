// Any bytes as a cursor track (".tcf"). A track that loads answers at any time, and the shape it
// gives to draw always fits its buffer: rows of its pitch, a bit per pixel for a monochrome
// shape and four bytes otherwise.
#include "media/UCursorReader.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int MaxSamplesAsked = 256;

void require(bool condition) {
    if (!condition)
        std::abort();
}

void checkShape(const TPointerShape& shape) {
    if (shape.Width == 0 || shape.Height == 0)
        return;
    const std::uint64_t rowBytes =
        shape._Type == 1 ? (std::uint64_t(shape.Width) + 7) / 8 : std::uint64_t(shape.Width) * 4;
    require(rowBytes <= shape.Pitch && std::uint64_t(shape.Pitch) * shape.Height <=
                                           std::uint64_t(shape.PointerShapeBuffer.size()));
}

void checkAt(const TCursorReader& reader, int timeMs) {
    TCursorState state;
    require(reader.GetCursor(timeMs, state));
    checkShape(state.Pointer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TCursorReader reader;
    if (!reader.Load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    require(reader.FNrCursors == int(reader.FCursors.size()) &&
            reader.FNrClicks == int(reader.FClicks.size()));
    TCursorState state;
    if (reader.FNrCursors == 0) {
        require(!reader.GetCursor(0, state));
        return 0;
    }
    for (int i = 0; i < reader.FNrCursors && i < MaxSamplesAsked; ++i) {
        const int time = reader.FCursors[std::size_t(i)].Time;
        checkAt(reader, time);
        if (time > INT_MIN)
            checkAt(reader, time - 1);
    }
    for (int time : {INT_MIN, -1, 0, reader.FDurationMs, INT_MAX})
        checkAt(reader, time);
    return 0;
}
