// Any bytes as an MP4/MOV file for the box walk and the frame table. A table that reads has a
// time scale, no more frames than the input has bytes, an edit shift within a quarter of the
// 64-bit range in ticks, its frames in order of presentation time with begin times that never
// go back, and each frame's key frame at or before it.
#include "media/UMP4FrameTable.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    TMP4FrameTable table;
    if (!ReadMP4FrameTable(file, table).isEmpty())
        return 0;
    require(table.TimeScale > 0 && table.NrFrames() > 0 && std::size_t(table.NrFrames()) <= size);
    require(table.EditShiftTicks <= INT64_MAX / 4 && table.EditShiftTicks >= -(INT64_MAX / 4));
    for (int i = 1; i <= table.NrFrames(); ++i) {
        const TFrameMF& frame = table.Frames[std::size_t(i)];
        require(frame.KeyFrameId >= 1 && frame.KeyFrameId <= i);
        if (i > 1) {
            const TFrameMF& before = table.Frames[std::size_t(i) - 1];
            require(before.Time <= frame.Time && before.BeginTimeMs <= frame.BeginTimeMs);
        }
    }
    return 0;
}
