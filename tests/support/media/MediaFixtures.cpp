/*
 * Draws numbered pictures and writes them as videos, GIFs and WebPs, so that the pixels of a
 * decoded frame tell which frame it is. drawStamp paints a number and readStamp gets it back; the
 * writers of numbered media stamp one buffer again for each frame and hand it to libav, giflib or
 * libwebp. The two writers of changing pictures fill their frames from a seeded generator instead.
 * A video needs its streams and encoder set up before the header, and its encoder flushed before
 * the trailer. Failures caught by check leave as exceptions.
 */
#include "tests/support/media/MediaFixtures.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace fixtures {

namespace {

// A stamp holds the low eight bits of its number, so numbers 256 apart look the same: 300 reads
// back as 44.
constexpr int Bits = 8;

void check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error("Test media: " + what);
}

// A GIF file of `width` × `height` with the global colour map `map`, its header written.
GifFileType* beginGif(const QString& path, int width, int height, const ColorMapObject* map) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toStdString().c_str(), false, &error);
    check(gif != nullptr, "cannot write the GIF");
    // The version is written along with the screen descriptor, so it has to be chosen before it;
    // true asks for GIF89, which has the control extensions the frames use.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    return gif;
}

// Owns the libav objects of one output file. Its members start null and are filled in step by
// step, so an exception at any step still releases what exists by then.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();

    ~Encoder() {
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // The file handle hangs off the format context, so it is closed before the context is
        // freed. Formats flagged AVFMT_NOFILE have no handle of ours to close.
        if (format && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // When false, packets go to the muxer with duration 0, which libav takes as unknown, leaving
    // only the timestamps to tell how long a frame lasts.
    bool storeDurations = true;

    // Takes one frame, or null to flush the encoder. A frame may yield no packet or several, so
    // the loop drains until the encoder has nothing more, which also keeps it ready to accept the
    // next frame.
    void send(const AVFrame* frame) {
        check(avcodec_send_frame(codec, frame) >= 0, "encoder refused a frame");
        while (avcodec_receive_packet(codec, packet) == 0) {
            if (!storeDurations)
                packet->duration = 0;
            // The muxer may replace the stream's time base when the header is written, so times
            // are converted for each packet: pts 3 at 1/25 becomes 1536 at 1/12800.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, which is why the
            // one packet can serve the whole file.
            check(av_interleaved_write_frame(format, packet) >= 0, "muxer refused a packet");
        }
    }
};

// Has to run before avcodec_open2, which reads these fields and private options. A spec with times
// gets a millisecond clock; one without gets a tick per frame.
void configure(AVCodecContext* codec, const std::string& name, const VideoSpec& spec) {
    const bool variable = !spec.timesMs.empty();
    codec->width = spec.width;
    codec->height = spec.height;
    // At a rate of 30000/1001 a tick is 1001/30000 s and frame i has pts i; with explicit times,
    // pts are the milliseconds themselves.
    codec->time_base = variable ? AVRational{1, 1000} : AVRational{spec.rateDen, spec.rateNum};
    codec->framerate = AVRational{spec.rateNum, spec.rateDen};
    codec->gop_size = spec.gop;
    codec->max_b_frames = spec.bFrames;
    // Raw video keeps whole BGR pixels; the other encoders get 4:2:0, where colour has half the
    // resolution in each direction.
    codec->pix_fmt = name == "rawvideo" ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
    codec->bit_rate = 2'000'000;
    codec->thread_count = 1;
    if (name == "libx264") {
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "18", 0);
    } else if (name == "libx265") {
        av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set(codec->priv_data, "x265-params", "log-level=none", 0);
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set(codec->priv_data, "cpu-used", "8", 0);
        // Without look-ahead, libvpx gives back each frame's packet at once instead of holding
        // frames.
        av_opt_set(codec->priv_data, "lag-in-frames", "0", 0);
    }
}

constexpr int SoundRate = 8000;

// Describes the stream by hand, as PCM needs no encoder: the samples are the packets. It must be
// called before the header is written, and the order of calls fixes the stream's index.
AVStream* addSilence(AVFormatContext* format) {
    AVStream* stream = avformat_new_stream(format, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    stream->codecpar->sample_rate = SoundRate;
    stream->codecpar->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    stream->codecpar->bits_per_coded_sample = 16;
    stream->codecpar->block_align = 2;
    stream->time_base = AVRational{1, SoundRate};
    return stream;
}

// Packets of 100 ms of silence covering `durationMs`.
void writeSilence(AVFormatContext* format, AVStream* stream, int64_t durationMs) {
    const int samples = SoundRate / 10;
    // Counts in samples and compares without dividing, rounding up to whole packets: 250 ms gives
    // packets at samples 0, 800 and 1600, thus 300 ms of sound. A duration of 0 writes none.
    for (int64_t at = 0; at * 1000 < durationMs * SoundRate; at += samples) {
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, samples * 2);
        std::memset(packet->data, 0, size_t(samples) * 2);
        packet->stream_index = stream->index;
        // Sound packets are never reordered, so both times are equal; they are converted because
        // the muxer may have changed the time base set in addSilence.
        packet->pts = packet->dts = av_rescale_q(at, AVRational{1, SoundRate}, stream->time_base);
        packet->duration = av_rescale_q(samples, AVRational{1, SoundRate}, stream->time_base);
        check(av_interleaved_write_frame(format, packet) >= 0, "muxer refused a sound packet");
        av_packet_free(&packet);
    }
}

} // namespace

// Fills a tightly packed BGRA buffer. The upper three quarters are eight columns, highest bit at
// the left, white for 1 and black for 0: the number 5 whitens the sixth and eighth. The lowest
// quarter is a red band, by which readStamp knows that a stamp is there.
void drawStamp(int number, uint8_t* bgra, int width, int height) {
    const int stampRows = height * 3 / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = bgra + (int64_t(y) * width + x) * 4;
            const int bit = std::min(Bits - 1, x * Bits / width);
            const bool set = y < stampRows && ((number >> (Bits - 1 - bit)) & 1);
            const bool red = y >= stampRows;
            pixel[0] = set ? 255 : 0;
            pixel[1] = set ? 255 : 0;
            pixel[2] = set || red ? 255 : 0;
            pixel[3] = 255;
        }
}

// Returns the stamped number, or -1 if the red band is missing. A pitch of 0 means rows without
// padding; decoders that pad their rows must pass the real one.
int readStamp(const uint8_t* bgra, int width, int height, int pitch) {
    if (pitch == 0)
        pitch = width * 4;
    const auto at = [&](int x, int y) { return bgra + int64_t(y) * pitch + x * 4; };
    // Seven eighths down is the middle of the band, away from the edge where compression blurs
    // colours. The limits below are wide for the same reason.
    const uint8_t* band = at(width / 2, height * 7 / 8);
    if (band[2] < 160 || band[0] > 100 || band[1] > 100)
        return -1;
    int number = 0;
    for (int bit = 0; bit < Bits; ++bit) {
        // Samples the middle of each column, halfway down the stamp's rows: at width 64, bit 2
        // covers x 16 to 23 and is read at 20.
        const uint8_t* pixel = at(bit * width / Bits + width / (2 * Bits), height * 3 / 8);
        const int level = (pixel[0] + pixel[1] + pixel[2]) / 3;
        // Bits arrive highest first, so each one doubles what came before.
        number = number * 2 + (level > 128 ? 1 : 0);
    }
    return number;
}

// Stamps frames from 0 up, unlike the GIF and WebP writers, which start at 1. When times are given
// there must be one for each frame.
void writeVideo(const QString& path, const VideoSpec& spec) {
    // This level holds for the whole process, not just for this file.
    av_log_set_level(AV_LOG_FATAL);
    Encoder out;
    const std::string file = path.toStdString();
    check(avformat_alloc_output_context2(&out.format, nullptr, spec.muxer, file.c_str()) >= 0,
          std::string("no muxer ") + spec.muxer);
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder);
    check(codec != nullptr, std::string("no encoder ") + spec.encoder);
    // Streams are numbered in the order they are added, so the sound takes index 0 and the
    // pictures index 1.
    AVStream* sound = spec.soundFirst ? addSilence(out.format) : nullptr;
    out.stream = avformat_new_stream(out.format, nullptr);
    out.codec = avcodec_alloc_context3(codec);
    configure(out.codec, spec.encoder, spec);
    // Containers such as MP4 keep the codec's headers in their own header rather than in the
    // packets; the encoder must know this before it is opened.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(out.codec, codec, nullptr) >= 0, "cannot open the encoder");
    // Copied only after opening, when the encoder has produced its headers.
    avcodec_parameters_from_context(out.stream->codecpar, out.codec);
    out.stream->time_base = out.codec->time_base;
    if (spec.timesMs.empty())
        out.stream->avg_frame_rate = out.codec->framerate;
    out.storeDurations = spec.timesMs.empty();
    check(avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0, "cannot write " + file);
    check(avformat_write_header(out.format, nullptr) >= 0, "cannot write the header");
    // The length comes from the frame count and rate: 50 frames at 25/1 make 2000 ms. All the
    // sound is handed over first; the muxer interleaves it with the pictures by time.
    if (sound)
        writeSilence(out.format, sound, int64_t(spec.frames) * 1000 * spec.rateDen / spec.rateNum);

    std::vector<uint8_t> bgra(size_t(spec.width) * spec.height * 4);
    // Source and target have the same size, so only the pixel format is converted.
    SwsContext* scaler =
        sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height,
                       out.codec->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = out.codec->pix_fmt;
    frame->width = spec.width;
    frame->height = spec.height;
    check(av_frame_get_buffer(frame, 0) >= 0, "no frame buffer");
    for (int i = 0; i < spec.frames; ++i) {
        drawStamp(i, bgra.data(), spec.width, spec.height);
        // The encoder may still hold the buffer of an earlier frame, for instance while ordering
        // B-frames. This gives the frame a buffer of its own in that case, so drawing does not
        // alter a picture waiting to be encoded.
        av_frame_make_writable(frame);
        const uint8_t* planes[1] = {bgra.data()};
        const int pitches[1] = {spec.width * 4};
        sws_scale(scaler, planes, pitches, 0, spec.height, frame->data, frame->linesize);
        frame->pts = spec.timesMs.empty() ? i : spec.timesMs[size_t(i)];
        out.send(frame);
    }
    av_frame_free(&frame);
    sws_freeContext(scaler);
    // Brings out the frames the encoder still holds; without it the end of the video would be
    // lost.
    out.send(nullptr);
    check(av_write_trailer(out.format) >= 0, "cannot finish the file");
}

void writeGif(const QString& path, const GifSpec& spec) {
    const int width = StampWidth;
    const int height = StampHeight;
    GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    GifFileType* gif = beginGif(path, width, height, map);
    int error = 0;
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    // Sub-block 1 with a 16-bit count of 0, which means looping for ever. The extension stands
    // before the first frame.
    const unsigned char loop[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (size_t i = 0; i < spec.delaysCs.size(); ++i) {
        // Frame numbers in the spec's lists count from 1, like the stamps.
        const int number = int(i) + 1;
        GraphicsControlBlock control{};
        control.DelayTime = spec.delaysCs[i];
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        // 2 clears the frame's area before the next one is drawn, 1 leaves it in place.
        control.DisposalMode =
            std::count(spec.disposeAfter.begin(), spec.disposeAfter.end(), number) ? 2 : 1;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control applies to the image that follows it, so it goes before the image
        // descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        const bool partial = std::count(spec.partial.begin(), spec.partial.end(), number) > 0;
        // A partial frame covers just the rows of the red band and paints them green. The columns
        // of the picture before stay where they were left, but readStamp finds no band and returns
        // -1.
        const int top = partial ? height * 3 / 4 : 0;
        EGifPutImageDesc(gif, 0, top, width, height - top, false, nullptr);
        drawStamp(number, bgra.data(), width, height);
        for (int y = top; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* pixel = &bgra[(size_t(y) * width + x) * 4];
                // Turns stamp colours into palette indexes: only white has blue, so blue means 1,
                // red without blue means 2, and the rest is black.
                row[size_t(x)] = partial ? 3 : pixel[0] ? 1 : pixel[2] ? 2 : 0;
            }
            EGifPutLine(gif, row.data(), width);
        }
    }
    GifFreeMapObject(map);
    check(EGifCloseFile(gif, &error) == GIF_OK, "cannot finish the GIF");
}

// When not animated, writes a still picture stamped 1 and ignores the durations.
void writeWebP(const QString& path, const std::vector<int>& durationsMs, bool animated) {
    const int width = StampWidth;
    const int height = StampHeight;
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    QFile file(path);
    check(file.open(QIODevice::WriteOnly), "cannot write the WebP");
    if (!animated) {
        drawStamp(1, bgra.data(), width, height);
        uint8_t* output = nullptr;
        const size_t size = WebPEncodeLosslessBGRA(bgra.data(), width, height, width * 4, &output);
        file.write(reinterpret_cast<const char*>(output), qint64(size));
        WebPFree(output);
        return;
    }
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless, so the stamps' colours survive exactly.
    config.lossless = 1;
    int timestamp = 0;
    for (size_t i = 0; i < durationsMs.size(); ++i) {
        drawStamp(int(i) + 1, bgra.data(), width, height);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportBGRA(&picture, bgra.data(), width * 4);
        // The encoder takes start times, not durations: for durations 100 and 50 the frames start
        // at 0 and 100.
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += durationsMs[i];
    }
    // The null frame only marks the end, 150 in that example, which gives the last frame its
    // duration.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    check(WebPAnimEncoderAssemble(encoder, &data) != 0, "cannot assemble the WebP");
    file.write(reinterpret_cast<const char*>(data.bytes), qint64(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
}

namespace {

struct Rectangle {
    int left, top, width, height;
};

// A rectangle of random place and size within `width` × `height`.
Rectangle randomRectangle(std::mt19937& random, int width, int height) {
    // Left stays below the width, so at least one column remains and the modulo below is never by
    // zero. With width 10 and left 7 the rectangle is 1 to 3 wide and ends at 10 at most. Both
    // sizes must be positive.
    const int left = int(random() % uint32_t(width));
    const int top = int(random() % uint32_t(height));
    // Values in braces are evaluated left to right, so a seed gives the same rectangle with any
    // compiler.
    return {left, top, 1 + int(random() % uint32_t(width - left)),
            1 + int(random() % uint32_t(height - top))};
}

} // namespace

// The same arguments draw the same frames, since the standard fixes the sequence of mt19937.
// Adding, removing or moving a call to random() changes all that is drawn after it.
void writeChangingGif(const QString& path, int width, int height, int frames, uint32_t seed) {
    std::mt19937 random(seed);
    GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    ColorMapObject* global = GifMakeMapObject(4, colours);
    GifFileType* gif = beginGif(path, width, height, global);
    int error = 0;
    std::vector<GifPixelType> row;
    for (int i = 0; i < frames; ++i) {
        // 0: the whole screen, opaque; 1-2: the whole screen, stating a transparent colour it
        // never draws; 3: the whole screen with transparent pixels; 4: from the screen's middle
        // past its corner; else a rectangle within.
        const uint32_t kind = random() % 20;
        Rectangle place =
            kind < 4 ? Rectangle{0, 0, width, height} : randomRectangle(random, width, height);
        // On a 100 × 60 screen this frame starts at 50, 30 and reaches 150, 90, so a reader has to
        // clip it. The random rectangle has been drawn by then and is dropped.
        if (kind == 4)
            place = {width / 2, height / 2, width, height};
        const bool neverDrawn = kind == 1 || kind == 2;
        // The last draw happens only for kinds from 4 up, so the kind also decides how many random
        // numbers a frame uses.
        const bool transparent = neverDrawn || kind == 3 || (kind >= 4 && random() % 2 == 0);
        GraphicsControlBlock control{};
        control.DelayTime = 10;
        control.TransparentColor = transparent ? 0 : NO_TRANSPARENT_COLOR;
        control.DisposalMode = random() % 16 == 0 ? 2 : 1;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        ColorMapObject* local = nullptr;
        if (random() % 3 == 0) {
            GifColorType own[4];
            for (GifColorType& colour : own)
                colour = {GifByteType(random()), GifByteType(random()), GifByteType(random())};
            local = GifMakeMapObject(4, own);
        }
        // giflib writes rows in the order given and does not interlace them itself; with random
        // rows, any order is as good.
        const bool interlaced = random() % 5 == 0;
        // giflib keeps the colour table of the frame before until the next frame brings one.
        GifFreeMapObject(gif->Image.ColorMap);
        // The table is gone, so giflib must not find the old pointer when this frame brings none.
        gif->Image.ColorMap = nullptr;
        check(EGifPutImageDesc(gif, place.left, place.top, place.width, place.height, interlaced,
                               local) == GIF_OK,
              "cannot start a GIF frame");
        GifFreeMapObject(local);
        row.resize(size_t(place.width));
        for (int y = 0; y < place.height; ++y) {
            // Index 0 is the transparent one where transparency is stated, so frames that never
            // draw it pick from 1 to 3.
            for (GifPixelType& index : row)
                index = GifPixelType(neverDrawn ? 1 + random() % 3 : random() % 4);
            check(EGifPutLine(gif, row.data(), place.width) == GIF_OK, "cannot write a GIF row");
        }
    }
    GifFreeMapObject(global);
    check(EGifCloseFile(gif, &error) == GIF_OK, "cannot finish the GIF");
}

// Keeps one canvas through the whole animation and repaints a rectangle of it per frame, so
// successive pictures differ only there and the encoder can store less than the full canvas.
void writeChangingWebP(const QString& path, int width, int height, int frames, uint32_t seed) {
    std::mt19937 random(seed);
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.kmax = 0; // no key frames of the encoder's choosing
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    check(encoder != nullptr, "cannot start the WebP");
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless pictures take the encoder far longer, to no gain here.
    config.quality = 50;
    config.method = 0;
    std::vector<uint8_t> bgra(size_t(width) * height * 4, 0);
    for (int i = 0; i < frames; ++i) {
        // A rectangle of one colour, opaque, half see-through or clear, or of noise.
        const Rectangle change =
            i == 0 ? Rectangle{0, 0, width, height} : randomRectangle(random, width, height);
        // Opaque is listed twice, making it half of the draws.
        const uint8_t alphas[] = {0, 0x80, 0xFF, 0xFF};
        const uint8_t alpha = alphas[random() % 4];
        const bool noise = random() % 3 == 0;
        const uint32_t colour = random();
        for (int y = change.top; y < change.top + change.height; ++y)
            for (int x = change.left; x < change.left + change.width; ++x) {
                // Noise draws a new value for each pixel: three bytes for the colour and the top
                // byte for the alpha. Otherwise the rectangle shares one colour and the alpha
                // chosen above.
                const uint32_t value = noise ? random() : colour;
                uint8_t* pixel = &bgra[(size_t(y) * width + x) * 4];
                std::memcpy(pixel, &value, 3);
                pixel[3] = noise ? uint8_t(value >> 24) : alpha;
            }
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportBGRA(&picture, bgra.data(), width * 4);
        // Frames start 100 ms apart; the closing null frame at frames * 100 gives the last one the
        // same length.
        check(WebPAnimEncoderAdd(encoder, &picture, i * 100, &config) != 0,
              "cannot add a WebP frame");
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, frames * 100, nullptr);
    WebPData data;
    WebPDataInit(&data);
    check(WebPAnimEncoderAssemble(encoder, &data) != 0, "cannot assemble the WebP");
    QFile file(path);
    // A short write counts as a failure too, so a truncated file does not pass for a finished one.
    check(file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data.bytes),
                                                        qint64(data.size)) == qint64(data.size),
          "cannot write the WebP");
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
}

} // namespace fixtures
