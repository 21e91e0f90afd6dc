/*
 * Builds a short MP4 in which one white frame and the start of one beep share the same moment.
 * writeSyncClip sets up the muxer and opens both encoders, writes the header, then runs
 * writePictures and writeSound to their ends before the trailer. Everything they share sits in one
 * Writer, whose send carries frames through an encoder to the muxer. Although the video is sent
 * first, the muxer's interleaving orders the packets of both tracks by time. Streams must exist
 * before the header, and both encoders must be drained before the trailer.
 */
#include "tests/support/media/SyncClip.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace fixtures {

namespace {

constexpr int ClipRate = 48000;

// The calls to check are passed in as the condition, so unlike in an assert they run in every
// build.
void require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error("Sync clip: " + what);
}

struct Track {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
};

struct Writer {
    AVFormatContext* format = nullptr;
    AVPacket* packet = av_packet_alloc();
    Track video, sound;

    ~Writer() {
        av_packet_free(&packet);
        avcodec_free_context(&video.codec);
        avcodec_free_context(&sound.codec);
        // format stays null when the muxer could not be made, and taking its pb would then
        // dereference null. The file is closed first because freeing the context drops the pointer
        // to it.
        if (format)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    void open(Track& track, const char* name,
              const std::function<void(AVCodecContext*)>& configure) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        require(codec != nullptr, std::string("no encoder ") + name);
        track.stream = avformat_new_stream(format, nullptr);
        track.codec = avcodec_alloc_context3(codec);
        // Size, rate and format are fixed once the encoder is opened, so the caller sets them
        // here, between allocation and opening.
        configure(track.codec);
        // MP4 keeps the codec's parameter sets in the file header rather than in the packets; the
        // flag must be set before opening to take effect.
        track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        require(avcodec_open2(track.codec, codec, nullptr) >= 0,
                std::string("cannot open ") + name);
        avcodec_parameters_from_context(track.stream->codecpar, track.codec);
        track.stream->time_base = track.codec->time_base;
    }

    // A null frame drains the encoder: it gives out the packets it still holds, and takes no more
    // frames afterwards.
    void send(Track& track, const AVFrame* frame) {
        require(avcodec_send_frame(track.codec, frame) >= 0, "encoder refused a frame");
        while (avcodec_receive_packet(track.codec, packet) == 0) {
            // avformat_write_header may replace the stream's time base with one of the muxer's
            // own, so the encoder's ticks are converted for each packet.
            av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            require(av_interleaved_write_frame(format, packet) >= 0, "muxer refused a packet");
        }
    }
};

AVFrame* newFrame() {
    AVFrame* frame = av_frame_alloc();
    require(frame != nullptr, "no frame");
    return frame;
}

void writePictures(Writer& out, const SyncClipSpec& spec) {
    AVCodecContext* codec = out.video.codec;
    AVFrame* frame = newFrame();
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    require(av_frame_get_buffer(frame, 0) >= 0, "no picture buffer");
    const int frames = spec.durationMs * spec.frameRate / 1000;
    // Both divisions round down: by default the clip has 2000 * 25 / 1000 = 50 frames and the
    // flash is frame 25, at 1000 ms. A flashMs of 1010 would still give frame 25, while the beep
    // would start at 1010 ms.
    const int flash = spec.flashMs * spec.frameRate / 1000;
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture, so this gives the frame a
        // fresh buffer when needed instead of painting over queued data.
        require(av_frame_make_writable(frame) >= 0, "picture not writable");
        // 235 and 16 are white and black in limited-range luma. Rows are linesize apart, which may
        // be more than the width.
        for (int y = 0; y < frame->height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], i == flash ? 235 : 16,
                        size_t(frame->width));
        // The two chroma planes have half the width and height in YUV 4:2:0, and 128 means no
        // colour.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < frame->height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128,
                            size_t(frame->width / 2));
        frame->pts = i;
        out.send(out.video, frame);
    }
    av_frame_free(&frame);
    out.send(out.video, nullptr);
}

void writeSound(Writer& out, const SyncClipSpec& spec) {
    AVCodecContext* codec = out.sound.codec;
    AVFrame* frame = newFrame();
    frame->format = codec->sample_fmt;
    frame->nb_samples = codec->frame_size;
    require(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) >= 0, "no layout");
    frame->sample_rate = ClipRate;
    require(av_frame_get_buffer(frame, 0) >= 0, "no sound buffer");
    const int64_t total = int64_t(spec.durationMs) * ClipRate / 1000;
    // With the defaults the beep covers samples 48000 up to, but not including, 57600 of 96000.
    const int64_t beepFrom = int64_t(spec.flashMs) * ClipRate / 1000;
    const int64_t beepTo = beepFrom + int64_t(spec.beepMs) * ClipRate / 1000;
    // Whole encoder frames are sent, so the sound can run past total by less than one frame; the
    // extra samples are silent unless the beep reaches that far.
    for (int64_t at = 0; at < total; at += codec->frame_size) {
        require(av_frame_make_writable(frame) >= 0, "sound not writable");
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; i < codec->frame_size; ++i) {
            const int64_t n = at + i;
            // The phase counts from beepFrom, so the 1000 Hz tone starts at zero and repeats every
            // 48 samples.
            samples[i] = n >= beepFrom && n < beepTo
                             ? 0.5f * float(std::sin(2 * std::numbers::pi * 1000.0 *
                                                     double(n - beepFrom) / ClipRate))
                             : 0.0f;
        }
        frame->pts = at;
        out.send(out.sound, frame);
    }
    av_frame_free(&frame);
    out.send(out.sound, nullptr);
}

} // namespace

void writeSyncClip(const QString& path, const SyncClipSpec& spec) {
    // This level is global to the process and stays in force after the clip is written.
    av_log_set_level(AV_LOG_FATAL);
    Writer out;
    const std::string file = path.toStdString();
    require(avformat_alloc_output_context2(&out.format, nullptr, "mp4", file.c_str()) >= 0,
            "no mp4 muxer");
    out.open(out.video, "libx264", [&spec](AVCodecContext* codec) {
        codec->width = 64;
        codec->height = 48;
        codec->time_base = AVRational{1, spec.frameRate};
        codec->framerate = AVRational{spec.frameRate, 1};
        codec->gop_size = spec.frameRate;
        codec->max_b_frames = spec.bFrames;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->thread_count = 1;
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
    });
    out.open(out.sound, "aac", [](AVCodecContext* codec) {
        codec->sample_rate = ClipRate;
        codec->time_base = AVRational{1, ClipRate};
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        codec->bit_rate = 96000;
    });
    out.video.stream->avg_frame_rate = AVRational{spec.frameRate, 1};
    // The file is created only after both encoders have opened, so a refused encoder leaves no new
    // file behind.
    require(avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0, "cannot write " + file);
    require(avformat_write_header(out.format, nullptr) >= 0, "cannot write the header");
    writePictures(out, spec);
    writeSound(out, spec);
    require(av_write_trailer(out.format) >= 0, "cannot finish the file");
}

} // namespace fixtures
