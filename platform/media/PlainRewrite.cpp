/*
 * Copies the packets of an already written media file into a new container without decoding them,
 * and puts the noted times in place of those read back. The input is opened first, the output
 * streams are then built from the noted descriptions, and the trailer follows the last packet. A
 * packet finds its timing by its stream index and its position within that stream, so streams and
 * packets must come back in the order they were noted. Failed FFmpeg steps and differing counts
 * end in a MediaError.
 */
#include "platform/media/PlainRewrite.h"

#include "platform/media/CodecEncoder.h"
#include "platform/media/MediaType.h"

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::media::detail {

namespace {

// Only negative codes are failures; avformat_write_header, for one, may return 1 on success.
void checkStep(int code, const std::string& what) {
    if (code < 0)
        throw MediaError(what + ": " + describeError(code));
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        // Freeing the context does not close its file, so that comes first. avio_closep accepts a
        // null pb and leaves it null, so this also holds when the file was not opened yet or
        // rewritePlain has already closed it.
        if (!(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

Input openInput(const std::string& path, size_t streams) {
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw MediaError("out of memory for the file written so far");
    // The container hands over whole packets and their times are replaced: nothing to parse or
    // fill in.
    context->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    // On failure avformat_open_input frees the context itself, so the owning pointer is made only
    // after it has succeeded; owning it earlier would free it twice.
    checkStep(avformat_open_input(&context, path.c_str(), nullptr, nullptr),
              "cannot read the file written so far");
    Input input(context);
    // The later steps use one index for the noted streams and for those of the input, so the
    // counts must agree before either is indexed.
    if (input->nb_streams != streams)
        throw MediaError("the file written so far holds other streams than were written");
    return input;
}

// The stream as the writer made it; only the decoder configuration is the fragmented file's,
// which the container stored in its own form (the packets are already in that form).
void addStream(AVFormatContext* output, const PlainStream& plain, const AVStream* read) {
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream)
        throw MediaError("out of memory for a stream");
    checkStep(avcodec_parameters_copy(stream->codecpar, plain.parameters), "cannot copy a stream");
    AVCodecParameters* parameters = stream->codecpar;
    // The copy brought along the writer's own decoder configuration. It is dropped even when the
    // file stored none, and the size is cleared with the pointer so that the two agree.
    av_freep(&parameters->extradata);
    parameters->extradata_size = 0;
    const AVCodecParameters* stored = read->codecpar;
    if (stored->extradata_size > 0) {
        // FFmpeg's readers may run past the end of this data, so it needs zeroed padding behind
        // it; extradata_size counts the real bytes only.
        parameters->extradata = static_cast<uint8_t*>(
            av_mallocz(size_t(stored->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!parameters->extradata)
            throw MediaError("out of memory for a stream");
        std::copy_n(stored->extradata, stored->extradata_size, parameters->extradata);
        parameters->extradata_size = stored->extradata_size;
    }
    // This is a request: avformat_write_header may pick another time base, which is why
    // copyPackets reads the output stream's value afterwards.
    stream->time_base = plain.createdBase;
    stream->avg_frame_rate = plain.frameRate;
}

Output openOutput(const std::string& path, const AVOutputFormat* format, const Input& input,
                  const std::vector<PlainStream>& streams) {
    AVFormatContext* context = nullptr;
    checkStep(avformat_alloc_output_context2(&context, format, nullptr, path.c_str()),
              "cannot make the finished file");
    Output output(context);
    for (size_t i = 0; i < streams.size(); ++i)
        addStream(output.get(), streams[i], input->streams[i]);
    checkStep(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE),
              "cannot create \"" + path + "\"");
    checkStep(avformat_write_header(output.get(), nullptr), "the container refused the streams");
    return output;
}

void copyPackets(AVFormatContext* input, AVFormatContext* output,
                 const std::vector<PlainStream>& streams) {
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        throw MediaError("out of memory for a packet");
    std::vector<size_t> copied(streams.size(), 0);
    int code = 0;
    while ((code = av_read_frame(input, packet.get())) >= 0) {
        const auto index = size_t(packet->stream_index);
        // Both checks come before the lookup below, which would otherwise read past the noted
        // streams or timings.
        if (index >= streams.size() || copied[index] >= streams[index].timings.size())
            throw MediaError("the file written so far holds more packets than were written");
        const PacketTiming& timing = streams[index].timings[copied[index]++];
        av_packet_free_side_data(packet.get());
        packet->pts = timing.pts;
        packet->dts = timing.dts;
        packet->duration = timing.duration;
        packet->flags = timing.flags;
        packet->pos = -1;
        // The noted times count in packetBase and the container may use another unit: from 1/30 to
        // 1/15360, a pts of 2 becomes 1024.
        av_packet_rescale_ts(packet.get(), streams[index].packetBase,
                             output->streams[index]->time_base);
        // The call takes over the packet's data and leaves the packet blank, so the same one can
        // serve the next read.
        checkStep(av_interleaved_write_frame(output, packet.get()),
                  "cannot write the finished file");
    }
    if (code != AVERROR_EOF)
        checkStep(code, "cannot read the file written so far");
    // Reading can reach a normal end of file with packets absent, so the counts are compared as
    // well.
    for (size_t i = 0; i < streams.size(); ++i)
        if (copied[i] != streams[i].timings.size())
            throw MediaError("the file written so far lacks packets that were written");
}

} // namespace

void PlainStream::note(const AVPacket& packet) {
    timings.push_back({packet.pts, packet.dts, packet.duration, packet.flags});
}

void rewritePlain(const std::string& from, const std::string& to, const AVOutputFormat* format,
                  const std::vector<PlainStream>& streams) {
    try {
        const Input input = openInput(from, streams.size());
        const Output output = openOutput(to, format, input, streams);
        copyPackets(input.get(), output.get(), streams);
        checkStep(av_write_trailer(output.get()), "cannot complete the finished file");
        // Closing flushes the last buffered bytes. It is done here because the result would be
        // lost in OutputCloser, and a failed last write has to throw.
        checkStep(avio_closep(&output->pb), "cannot complete the finished file");
    } catch (...) {
        std::remove(to.c_str());
        throw;
    }
}

} // namespace platform::media::detail
