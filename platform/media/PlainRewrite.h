// Internal to the layer: the rewrite of a fragmented MP4 (written piece by piece so that it
// stays readable when the writer dies) into the plain layout a finished file has, one index
// after the media data, by copying the packets without decoding them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecParameters;
struct AVOutputFormat;
struct AVPacket;

namespace platform::media::detail {

// What the writer handed the container for one packet, in its stream's time base. The
// fragmented layout cannot keep all of it (an edit list, the last packet's duration), so the
// plain file takes it from here.
struct PacketTiming {
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    int flags = 0;
};

// One stream as the fragmented file was made: its description, the time base its stream was
// created with and the one its packets were stamped in, and every packet's timing in order.
struct PlainStream {
    const AVCodecParameters* parameters = nullptr;
    AVRational createdBase{0, 1};
    AVRational packetBase{0, 1};
    AVRational frameRate{0, 1};
    std::vector<PacketTiming> timings;

    void note(const AVPacket& packet);
};

// Writes the packets of the fragmented file `from` into a plain file of `format` at `to`,
// the streams made as `streams` say and each packet stamped with its noted timing, so that the
// result is what writing the packets straight into a plain file gives. Throws MediaError when
// the file cannot be read or holds other packets than noted; `to` is then removed.
void rewritePlain(const std::string& from, const std::string& to, const AVOutputFormat* format,
                  const std::vector<PlainStream>& streams);

} // namespace platform::media::detail
