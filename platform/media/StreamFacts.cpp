/*
 * Builds a record for each stream of a media file, in container order. The codec parameters fill
 * the records first, then one pass over the packets adds their times, with the packet's stream
 * index picking the record. Times go from the stream's own time base to the layer's ticks, and
 * each list is sorted once the pass is over.
 */
#include "platform/media/StreamFacts.h"

#include "platform/media/AvFormats.h"
#include "platform/media/CodecEncoder.h"
#include "platform/media/MediaInput.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::media {

using detail::Ticks;

namespace {

// Gives a value only when both matrix and range are known: a BT.709 stream with an unspecified
// range yields none.
std::optional<ColourEncoding> colourOf(const AVCodecParameters* par) {
    ColourEncoding colour;
    if (par->color_space == AVCOL_SPC_BT709)
        colour.matrix = ColourMatrix::Bt709;
    else if (par->color_space == AVCOL_SPC_SMPTE170M || par->color_space == AVCOL_SPC_BT470BG)
        colour.matrix = ColourMatrix::Bt601;
    else
        return std::nullopt;
    if (par->color_range == AVCOL_RANGE_UNSPECIFIED)
        return std::nullopt;
    colour.range = par->color_range == AVCOL_RANGE_JPEG ? ColourRange::Full : ColourRange::Limited;
    return colour;
}

StreamFacts factsOf(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    StreamFacts facts;
    facts.kind = par->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaKind::Video
                 : par->codec_type == AVMEDIA_TYPE_AUDIO ? MediaKind::Audio
                                                         : MediaKind::Other;
    facts.codec = avcodec_get_name(par->codec_id);
    facts.width = par->width;
    facts.height = par->height;
    facts.sampleRate = par->sample_rate;
    facts.channels = par->ch_layout.nb_channels;
    if (facts.kind == MediaKind::Video)
        facts.colour = colourOf(par);
    return facts;
}

} // namespace

std::vector<StreamFacts> inspectStreams(const std::string& path) {
    const detail::MediaInput input(path, OpenOptions());
    AVFormatContext* raw = input.format();
    if (const int code = avformat_find_stream_info(raw, nullptr); code < 0)
        throw MediaError("cannot read \"" + path + "\": " + detail::describeError(code));

    std::vector<StreamFacts> facts;
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        facts.push_back(factsOf(raw->streams[i]));
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(raw, packet) >= 0) {
        const AVStream* stream = raw->streams[packet->stream_index];
        // A packet without a presentation time is placed by its decoding time; one with neither
        // adds no time.
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE) {
            StreamFacts& f = facts[size_t(packet->stream_index)];
            const int64_t time = av_rescale_q(pts, stream->time_base, Ticks);
            f.times.push_back(time);
            // Packets arrive in decoding order, so the last one read need not end last. With a
            // time base of 1/15360, pts 1024 and duration 512 end at 1536, which is 0.1 s or
            // 1000000 ticks.
            f.endTime =
                std::max(f.endTime, av_rescale_q(pts + packet->duration, stream->time_base, Ticks));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Reordered frames stored as 0, 3, 1, 2 come out as 0, 1, 2, 3.
    for (StreamFacts& f : facts)
        std::sort(f.times.begin(), f.times.end());
    return facts;
}

} // namespace platform::media
