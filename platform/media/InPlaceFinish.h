// Internal to the layer: the finish of a fragmented MP4 (written piece by piece so that it stays
// readable when the writer dies) into a file every reader takes for a plain one, without moving
// its media data. The fragments stay where they are; an index of every sample ("moov" without
// fragment defaults) is appended once after them, and then one small write turns the header of
// the empty index at the front into the header of one "mdat" that covers everything from there
// to the new index, hiding the fragments' own headers inside the media data. The work is in
// proportion to the samples: the fragments' headers are read, never their data.
//
// At every moment a reader sees either the fragmented file (with a trailing box it skips) or the
// finished one; a finish that cannot complete cuts the file back to the fragmented track.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVPacket;

namespace platform::media::detail {

// What the writer handed the container for one packet, in its stream's time base. The
// fragmented layout cannot keep all of it (an edit list, the last packet's duration), so the
// index takes it from here.
struct PacketTiming {
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    bool key = false;
};

// One stream's packets as the writer handed them to the container, in order, with the time base
// they were stamped in.
struct NotedStream {
    AVRational base{0, 1};
    std::vector<PacketTiming> timings;
    // A picture stream's frame rate: how long its last picture lasts when its packet says not.
    AVRational frameRate{0, 1};

    void note(const AVPacket& packet);
};

// Called before each write of the finish with its offset and length; a result other than 0 is
// taken for the errno of a failed write (a test stands in a slow or full disk with it).
using FinishWriteCheck = std::function<int(int64_t offset, int64_t bytes)>;

// The file's layout once finished, for the caller's records.
struct FinishedLayout {
    int64_t mediaStart = 0; // the header of the "mdat" that covers the fragments
    int64_t indexStart = 0; // the appended "moov"
    int64_t end = 0;
};

// Finishes the fragmented MP4 open for reading and writing at `fd`, whose streams were noted as
// `streams` (in the file's track order). With `endTime` (100 ns), the finished file ends there:
// each stream's samples from that time on are left out of the index (their data stays, hidden
// in the media box), and its last sample kept lasts up to it. Throws MediaError when it cannot:
// the file is then what it was before, the fragmented track.
FinishedLayout finishInPlace(int fd, const std::vector<NotedStream>& streams,
                             const FinishWriteCheck& check = {},
                             std::optional<int64_t> endTime = std::nullopt);

} // namespace platform::media::detail
