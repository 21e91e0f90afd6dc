/*
 * Demuxes and decodes a media file through FFmpeg, handing out pictures and sound as timed
 * samples. Construction opens the input and probes its streams; a stream must then be selected,
 * which opens its decoder, before readSample delivers from it. The streams share one demuxer
 * position, so reading one of them sets aside the packets met for other selected streams, and a
 * seek moves them together and drops what was read ahead. Times inside the container use each
 * stream's own time base and are rescaled to Ticks on the way out.
 */
#include "platform/media/SourceReader.h"

#include "platform/media/AvFormats.h"
#include "platform/media/CodecEncoder.h"
#include "platform/media/MediaInput.h"
#include "platform/render/Parallel.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

using detail::describeError;
using detail::Ticks;

namespace {

// Packets a decoder may refuse in a row before the stream counts as broken.
constexpr int MaxRejectedPackets = 256;
// Seeks retried from an earlier key frame before falling back to the start of the file.
constexpr int MaxSeekAttempts = 8;

// Several FFmpeg ids can share one value, as the three WMV versions do. An id without a case
// becomes Other, and mediaType still carries its exact name in codecName.
VideoCodec videoCodecOf(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
        return VideoCodec::H264;
    case AV_CODEC_ID_HEVC:
        return VideoCodec::Hevc;
    case AV_CODEC_ID_VP8:
        return VideoCodec::Vp8;
    case AV_CODEC_ID_VP9:
        return VideoCodec::Vp9;
    case AV_CODEC_ID_AV1:
        return VideoCodec::Av1;
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
    case AV_CODEC_ID_WMV3:
        return VideoCodec::Wmv;
    case AV_CODEC_ID_VC1:
        return VideoCodec::Vc1;
    case AV_CODEC_ID_MPEG4:
        return VideoCodec::Mpeg4;
    case AV_CODEC_ID_RAWVIDEO:
        return VideoCodec::RawVideo;
    case AV_CODEC_ID_GIF:
        return VideoCodec::Gif;
    default:
        return VideoCodec::Other;
    }
}

// Subtitle and data streams come out as Other, so the first-video and first-audio selectors pass
// over them.
MediaKind kindOf(const AVStream* stream) {
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // A cover picture is not a video stream of the file.
        return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? MediaKind::Other
                                                                   : MediaKind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return MediaKind::Audio;
    default:
        return MediaKind::Other;
    }
}

// Prefers the measured average and falls back to FFmpeg's guessed base rate. {0, 1} stands for an
// unknown rate, so callers must check isValid before dividing by the numerator, as makeSample
// does.
Rational frameRateOf(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return {0, 1};
    return {rate.num, rate.den};
}

// The duration the container stored for a decoded frame's packet, 0 when none.
int64_t frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 36, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

// Decoding state of one container stream, held at the same index as in the AVFormatContext. It has
// no destructor of its own: Impl frees the decoder and the queued packets.
struct StreamState {
    AVCodecContext* codec = nullptr;
    bool selected = false;
    // True once the end of the packets was signalled to the decoder, which then only gives out the
    // frames it still holds. seekTo resets it.
    bool draining = false;
    std::deque<AVPacket*> queue; // packets read ahead while another stream was asked for
    int64_t nextTime = 0;        // end of the last sample, for samples without a time

    void clearQueue() {
        // The loop variable is a copy, so av_packet_free nulls only that copy; the queue holds
        // dangling pointers until the clear that follows.
        for (AVPacket* packet : queue)
            av_packet_free(&packet);
        queue.clear();
    }
};

} // namespace

struct SourceReader::Impl {
    std::unique_ptr<detail::MediaInput> input;
    AVFormatContext* format = nullptr; // the input's
    std::vector<StreamState> streams;
    // Shared by the streams: once set, nextPacket serves only queued packets until a seek
    // succeeds.
    bool demuxerEnded = false;

    // Runs before the members are destroyed, so packets and decoders go while the input is still
    // open.
    ~Impl() {
        for (StreamState& state : streams) {
            state.clearQueue();
            avcodec_free_context(&state.codec);
        }
    }

    // Opens the decoder at the stream's first selection; later calls find it and return. The
    // context is stored only after avcodec_open2 succeeded, so a failure leaves codec null and a
    // later selection can try again.
    void openDecoder(int index) {
        StreamState& state = streams[size_t(index)];
        if (state.codec)
            return;
        const AVStream* stream = format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            throw MediaError("No decoder for the stream's codec \"" +
                             std::string(avcodec_get_name(stream->codecpar->codec_id)) + "\"");
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        if (!codec)
            throw MediaError("Out of memory for a decoder");
        avcodec_parameters_to_context(codec, stream->codecpar);
        codec->pkt_timebase = stream->time_base;
        // Kept between 1 and 16 because FFmpeg reads 0 as a request to choose by itself. Frame
        // threading makes the decoder hold back frames, which is one reason readSample has to
        // drain it at the end.
        codec->thread_count = std::clamp(render::parallelThreads(), 1, 16);
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        const int result = avcodec_open2(codec, decoder, nullptr);
        if (result < 0) {
            avcodec_free_context(&codec);
            throw MediaError("The decoder cannot be opened: " + describeError(result));
        }
        state.codec = codec;
    }

    // The next packet of stream `index`: read ahead ones first, then from the file. Packets of
    // other selected streams are kept for them; null at the end of the file.
    AVPacket* nextPacket(int index) {
        // The caller owns the packet it gets: readSample frees it, peekTimes puts it back. With
        // packets video, video, audio in the file and audio asked for, both video packets are
        // queued if video is selected, else freed, and the audio packet is returned.
        StreamState& state = streams[size_t(index)];
        if (!state.queue.empty()) {
            AVPacket* packet = state.queue.front();
            state.queue.pop_front();
            return packet;
        }
        while (!demuxerEnded) {
            AVPacket* packet = av_packet_alloc();
            if (!packet)
                return nullptr;
            if (av_read_frame(format, packet) < 0) {
                // A damaged or truncated file ends where it stops being readable.
                av_packet_free(&packet);
                demuxerEnded = true;
                break;
            }
            if (packet->stream_index == index)
                return packet;
            // The bounds check matters because some demuxers add streams while reading, whereas
            // the streams vector keeps the size it got at opening. Packets of such late streams
            // are dropped.
            if (packet->stream_index >= 0 && size_t(packet->stream_index) < streams.size() &&
                streams[size_t(packet->stream_index)].selected)
                streams[size_t(packet->stream_index)].queue.push_back(packet);
            else
                av_packet_free(&packet);
        }
        return nullptr;
    }

    // Moves the demuxer to the key frame at or before `target` (the stream's units; INT64_MIN
    // for the start) and forgets everything read or decoded before.
    bool seekTo(int index, int64_t target) {
        int result = target == INT64_MIN
                         ? avformat_seek_file(format, index, INT64_MIN, INT64_MIN, INT64_MAX, 0)
                         : av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
        // Second try through the newer seek call, with the target as upper bound so that the
        // landing still may not lie after it.
        if (result < 0 && target != INT64_MIN)
            result = avformat_seek_file(format, index, INT64_MIN, target, target, 0);
        // A refused seek returns before anything is flushed, so queued packets and decoder state
        // stay as they were.
        if (result < 0)
            return false;
        demuxerEnded = false;
        // Every stream is reset, not only `index`, since the demuxer position is common to them.
        // Flushing also lets a drained decoder accept packets again, so reading can go on after
        // the end was reached.
        for (StreamState& state : streams) {
            state.clearQueue();
            state.draining = false;
            if (state.codec)
                avcodec_flush_buffers(state.codec);
        }
        return true;
    }

    // Presentation and decoding time of the next packet of stream `index`, which stays queued.
    std::optional<std::pair<int64_t, int64_t>> peekTimes(int index) {
        AVPacket* packet = nextPacket(index);
        if (!packet)
            return std::nullopt;
        // Back to the front, so the next read gets this same packet first and decoding order
        // holds.
        streams[size_t(index)].queue.push_front(packet);
        // INT64_MIN marks a missing decoding time; seek tests for it before stepping back.
        const int64_t decoded = packet->dts == AV_NOPTS_VALUE ? INT64_MIN : packet->dts;
        if (packet->pts == AV_NOPTS_VALUE)
            return std::nullopt;
        return std::pair{packet->pts, decoded};
    }

    // Wraps a decoded frame and hands it over to the sample, which is why readSample does not free
    // the frame on that path. The time comes from FFmpeg's best estimate, then the frame's own
    // timestamp, then the end of the previous sample.
    Sample makeSample(int index, AVFrame* frame) {
        const AVStream* stream = format->streams[index];
        StreamState& state = streams[size_t(index)];
        Sample sample;
        sample.frame_ = frame;
        sample.kind_ = kindOf(stream);
        sample.stream_ = index;
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        sample.time_ =
            pts == AV_NOPTS_VALUE ? state.nextTime : av_rescale_q(pts, stream->time_base, Ticks);
        // A picture's duration only when the container stores one: a span made up from the
        // nominal rate would be wrong for every variable-rate file.
        const int64_t stored = frameDuration(frame);
        // With a time base of 1/90000 and 100 ns ticks, a stored 3000 becomes 333333.
        sample.duration_ = stored > 0 ? av_rescale_q(stored, stream->time_base, Ticks) : 0;
        // Sound is timed by its frame count instead: 1024 frames at 48000 Hz last 213333 ticks of
        // 100 ns.
        if (sample.kind_ == MediaKind::Audio && frame->sample_rate > 0)
            sample.duration_ = TicksPerSecond * frame->nb_samples / frame->sample_rate;
        // A following sample without a time is guessed one nominal frame later.
        const Rational rate = frameRateOf(stream);
        // Multiplying before dividing keeps fractional rates: 30000/1001 gives 333666 ticks. The
        // value feeds only nextTime; the sample's own duration stays 0.
        const int64_t nominal = sample.kind_ == MediaKind::Video && rate.isValid()
                                    ? TicksPerSecond * rate.den / rate.num
                                    : 0;
        state.nextTime = sample.time_ + (sample.duration_ > 0 ? sample.duration_ : nominal);
        return sample;
    }
};

SourceReader::SourceReader(const std::string& path, const OpenOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->input = std::make_unique<detail::MediaInput>(path, options);
    readStreams(path);
}

SourceReader::SourceReader(int descriptor, const std::string& name, const OpenOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->input = std::make_unique<detail::MediaInput>(descriptor, name, options);
    readStreams(name);
}

// Shared end of both constructors. Probing reads into the file to fill in parameters that the
// header may lack, and the streams vector is sized only afterwards, when the streams found are
// known. `name` serves the error text alone.
void SourceReader::readStreams(const std::string& name) {
    impl_->format = impl_->input->format();
    const int probed = avformat_find_stream_info(impl_->format, nullptr);
    if (probed < 0)
        throw MediaError("Cannot read the streams of \"" + name + "\": " + describeError(probed));
    impl_->streams.resize(impl_->format->nb_streams);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
SourceReader::~SourceReader() = default;

int SourceReader::streamCount() const {
    return int(impl_->streams.size());
}

// A non-negative selector is a stream index and is only range-checked; the two named selectors
// pick the first stream of their kind. Anything else, or no match, gives -1.
int SourceReader::streamIndex(int selector) const {
    if (selector >= 0)
        return selector < streamCount() ? selector : -1;
    if (selector != FirstVideoStream && selector != FirstAudioStream)
        return -1;
    const MediaKind wanted = selector == FirstVideoStream ? MediaKind::Video : MediaKind::Audio;
    for (int i = 0; i < streamCount(); ++i)
        if (kindOf(impl_->format->streams[i]) == wanted)
            return i;
    return -1;
}

MediaType SourceReader::mediaType(int selector) const {
    const int index = streamIndex(selector);
    if (index < 0)
        throw MediaError("The file has no such stream");
    const AVStream* stream = impl_->format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    MediaType type;
    type.kind = kindOf(stream);
    type.codecName = avcodec_get_name(parameters->codec_id);
    type.bitRate = parameters->bit_rate;
    if (type.kind == MediaKind::Video) {
        type.videoCodec = videoCodecOf(parameters->codec_id);
        type.width = parameters->width;
        type.height = parameters->height;
        type.frameRate = frameRateOf(stream);
        const auto layout = AVPixelFormat(parameters->format);
        // An undetermined pixel layout counts as convertible, since nothing rules it out yet.
        type.pictureConvertible = layout == AV_PIX_FMT_NONE || sws_isSupportedInput(layout) > 0;
    } else if (type.kind == MediaKind::Audio) {
        type.sampleRate = parameters->sample_rate;
        type.channels = parameters->ch_layout.nb_channels;
    }
    return type;
}

// 0 means that the length is unknown or the stream does not exist. The whole file's duration is in
// microseconds, so 2500000 becomes 25000000 ticks of 100 ns.
int64_t SourceReader::duration(int selector) const {
    const AVFormatContext* format = impl_->format;
    if (selector == MediaSource)
        return format->duration > 0 ? av_rescale_q(format->duration, AV_TIME_BASE_Q, Ticks) : 0;
    const int index = streamIndex(selector);
    if (index < 0)
        return 0;
    const AVStream* stream = format->streams[index];
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
        return 0;
    return av_rescale_q(stream->duration, stream->time_base, Ticks);
}

void SourceReader::setStreamSelection(int selector, bool selected) {
    const int index = streamIndex(selector);
    if (index < 0)
        throw MediaError("The file has no such stream");
    // Done before the flag is set: if it throws, the selection is unchanged, and a selected stream
    // is certain to have the decoder that readSample uses unchecked.
    if (selected)
        impl_->openDecoder(index);
    StreamState& state = impl_->streams[size_t(index)];
    state.selected = selected;
    if (!selected)
        state.clearQueue();
}

// The selected stream with the lowest index steers the seek. Reading resumes from a key frame, so
// the first samples may lie before `position` and the caller has to skip them. False when no
// stream is selected or the demuxer refuses.
bool SourceReader::seek(int64_t position) {
    int index = -1;
    for (int i = 0; i < streamCount() && index < 0; ++i)
        if (impl_->streams[size_t(i)].selected)
            index = i;
    if (index < 0)
        return false;
    // Rounded down: a seek must never land after the position asked for.
    const int64_t target =
        av_rescale_q_rnd(std::max<int64_t>(position, 0), Ticks,
                         impl_->format->streams[index]->time_base, AV_ROUND_DOWN);
    // Containers index their key frames by decoding time, which runs ahead of the presentation
    // time; a key frame found at or before the target may still show after it. Such a landing
    // is retried from before that key frame.
    int64_t seekTo = target;
    // Example: target 100 lands on a key frame shown at 103 and decoded at 98, so the next attempt
    // asks for 97.
    for (int attempt = 0; attempt < MaxSeekAttempts; ++attempt) {
        if (!impl_->seekTo(index, seekTo))
            return false;
        const std::optional<std::pair<int64_t, int64_t>> first = impl_->peekTimes(index);
        // No packet, or one without a presentation time, leaves nothing to compare and the landing
        // is accepted.
        if (!first || first->first <= target)
            return true;
        // A decoding time not below the last request would not move the search backwards, so it
        // stops and the start of the file is used.
        if (first->second >= seekTo || first->second == INT64_MIN)
            break;
        seekTo = first->second - 1;
    }
    return impl_->seekTo(index, INT64_MIN);
}

// Asks the decoder for a frame first and feeds it one packet only when it wants more input, since
// one packet may yield no frame or several. Failures are reported in the result's error text.
SourceReader::ReadResult SourceReader::readSample(int selector) {
    ReadResult result;
    const int index = streamIndex(selector);
    if (index < 0 || !impl_->streams[size_t(index)].selected) {
        result.error = "The stream is not selected";
        return result;
    }
    StreamState& state = impl_->streams[size_t(index)];
    AVFrame* frame = av_frame_alloc();
    int rejected = 0;
    while (frame) {
        const int received = avcodec_receive_frame(state.codec, frame);
        if (received == 0) {
            result.status = ReadStatus::Sample;
            result.sample = impl_->makeSample(index, frame);
            return result;
        }
        if (received == AVERROR_EOF) {
            result.status = ReadStatus::EndOfStream;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            result.error = "Decoding failed: " + describeError(received);
            break;
        }
        AVPacket* packet = impl_->nextPacket(index);
        // The first null packet is still sent, to make the decoder release delayed frames; a
        // second one while draining means nothing is left.
        if (!packet && state.draining) {
            result.status = ReadStatus::EndOfStream;
            break;
        }
        state.draining = packet == nullptr;
        const int sent = avcodec_send_packet(state.codec, packet);
        // The decoder keeps its own reference to the data, so the packet is freed whether or not
        // it was accepted; a null packet is fine here.
        av_packet_free(&packet);
        // A damaged packet is skipped; a stream that refuses everything is broken.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF &&
            ++rejected > MaxRejectedPackets) {
            // The count starts anew with each call, so 256 refusals are passed over and the 257th
            // before a frame comes out ends the read.
            result.error = "The stream cannot be decoded: " + describeError(sent);
            break;
        }
    }
    av_frame_free(&frame);
    return result;
}

} // namespace platform::media
