/*
 * Drives FFmpeg's encoders for pictures and sound and hands the coded packets to a caller's sink.
 * A base class owns the codec context and one reused packet; the video and audio encoders fill in
 * the context, open it and feed it through the shared send(). Pictures are converted by the
 * scaler, recoded between YUV encodings or passed on by reference, and uploaded first when the
 * encoder works on a device. Sound is brought to the encoder's sample format and queued until a
 * whole encoder frame is there. flush() comes last, because it sets the encoder draining.
 */
#include "platform/media/CodecEncoder.h"

#include "platform/media/AvFormats.h"
#include "platform/media/MediaPlatform.h"
#include "platform/media/YuvRecoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::media::detail {

namespace {

constexpr int MaxSide = 16384;
// Sound frames per encoder call for encoders that take any amount (PCM).
constexpr int VariableFrameSize = 1152;

// Goes by the ending alone: h264_vaapi counts, the bare six-character suffix does not.
bool isHardwareEncoder(const std::string& name) {
    return name.size() > 6 && name.compare(name.size() - 6, 6, "_vaapi") == 0;
}

// FFmpeg reports failure as a negative code; zero and positive results pass, so calls that return
// a count can be checked too.
void check(int code, const std::string& what) {
    if (code < 0)
        throw MediaError(what + ": " + describeError(code));
}

AVFrame* newFrame() {
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        throw MediaError("out of memory for a frame");
    return frame;
}

// 4:2:0 when the encoder takes it, else the first layout it names.
AVPixelFormat softwareFormatFor(const AVCodec* codec) {
    if (!codec->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P)
            return *f;
    return codec->pix_fmts[0];
}

// Interleaved 16-bit when the encoder lists it, which is what write() receives; otherwise the
// first format it names, such as planar float for FFmpeg's own AAC encoder.
AVSampleFormat sampleFormatFor(const AVCodec* codec) {
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16)
            return *f;
    return codec->sample_fmts[0];
}

// For positive values: 1079 to a multiple of 2 gives 1080 / 2 * 2 = 1080, and 1080 gives 1081 / 2
// * 2 = 1080 again.
int roundUpTo(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Fills the part of `frame` beyond the picture's `width` × `height` pixels by repeating its
// last column and row, plane by plane.
void padEdges(AVFrame* frame, int width, int height) {
    if (frame->width == width && frame->height == height)
        return;
    const auto format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    // Bytes per row of each plane at the picture's width and at the padded width. I420 padded from
    // 5 to 6 pixels has 5 and 6 bytes of luma but 3 and 3 of chroma, so only luma lacks a column.
    int used[4] = {}, full[4] = {};
    av_image_fill_linesizes(used, format, width);
    av_image_fill_linesizes(full, format, frame->width);
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        const int shift = p == 1 || p == 2 ? layout->log2_chroma_h : 0;
        // The double negation rounds the shift up: 5 rows with a shift of 1 give -((-5) >> 1) = 3
        // chroma rows, where 5 >> 1 would lose the last one.
        const int usedRows = -((-height) >> shift);
        const int fullRows = -((-frame->height) >> shift);
        const int extra = full[p] - used[p];
        const ptrdiff_t pitch = frame->linesize[p];
        uint8_t* const plane = frame->data[p];
        // The bytes just before used[p] hold the last column. For BGRA padded from 5 to 6 pixels,
        // bytes 16..19 are repeated at 20..23.
        for (int y = 0; extra > 0 && y < usedRows; ++y)
            std::memmove(plane + y * pitch + used[p], plane + y * pitch + used[p] - extra,
                         size_t(extra));
        // Rows come after columns, so the repeated row already has its padded end and the corner
        // is filled as well.
        for (int y = usedRows; y < fullRows; ++y)
            std::memcpy(plane + y * pitch, plane + (usedRows - 1) * pitch, size_t(full[p]));
    }
}

} // namespace

// For a code it does not know, av_strerror() still writes a generic text, so its result needs no
// check.
std::string describeError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

CodecEncoderBase::CodecEncoderBase(const std::string& encoder) : name_(encoder) {
    initialiseLibraries();
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (!codec)
        throw MediaError("the encoder \"" + encoder + "\" is not available");
    ctx_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    // The destructor does not run when this constructor throws, so whichever of the two was
    // allocated is freed here; both functions accept a null.
    if (!ctx_ || !packet_) {
        avcodec_free_context(&ctx_);
        av_packet_free(&packet_);
        throw MediaError("out of memory for the encoder \"" + encoder + "\"");
    }
}

CodecEncoderBase::~CodecEncoderBase() {
    avcodec_free_context(&ctx_);
    av_packet_free(&packet_);
}

// When a derived constructor throws, only the base's destructor runs. `undo` therefore frees what
// `work` had allocated up to that point, and the exception goes on unchanged.
void CodecEncoderBase::constructOrRelease(const std::function<void()>& work,
                                          const std::function<void()>& undo) {
    try {
        work();
    } catch (...) {
        undo();
        throw;
    }
}

void CodecEncoderBase::open(const EncoderOptions& options, bool globalHeader) {
    // Asks the encoder to put its stream headers into extradata instead of the packets; it is read
    // while opening, so it cannot be set later.
    if (globalHeader)
        ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* dict = nullptr;
    // A later entry replaces an earlier one of the same key, so the profile that configure()
    // appends wins over one among the settings' options.
    for (const auto& [key, value] : options)
        av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    const int code = avcodec_open2(ctx_, ctx_->codec, &dict);
    // Freed before check() can throw. What is left in it are options the encoder did not use; they
    // raise no error.
    av_dict_free(&dict);
    check(code, "the encoder \"" + name_ + "\" refused the settings");
}

// Hands over one frame, or null to start draining, then reads packets until the encoder wants more
// input (EAGAIN) or has finished (EOF), which leaves it room for the next frame. A call may yield
// no packet, while the encoder holds pictures back for B frames, or several.
void CodecEncoderBase::send(AVFrame* frame, const PacketSink& sink) {
    int code = avcodec_send_frame(ctx_, frame);
    if (code == AVERROR_EOF && !frame)
        return; // drained before
    check(code, "the encoder refused the data");
    for (;;) {
        code = avcodec_receive_packet(ctx_, packet_);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return;
        check(code, "the encoder failed");
        // Counts in the unit of received_: one per packet for video, sample frames for sound,
        // where the time base of 1 / sampleRate makes a packet's duration a number of frames.
        encoded_ += ctx_->codec_type == AVMEDIA_TYPE_AUDIO ? packet_->duration : 1;
        // The packet is valid only during the call, since it is unreferenced and reused right
        // after; a sink that keeps it needs a reference of its own.
        sink(packet_);
        av_packet_unref(packet_);
    }
}

VideoCodecEncoder::VideoCodecEncoder(const VideoEncoderSettings& settings, bool globalHeader)
    : CodecEncoderBase(settings.encoder), settings_(settings) {
    constructOrRelease([&] { configure(globalHeader); }, [this] { release(); });
}

// Settles the size and layout of frame_ first, copies them to the context, then opens the encoder,
// which reads the context's fields at that moment.
void VideoCodecEncoder::configure(bool globalHeader) {
    const VideoEncoderSettings& settings = settings_;
    if (settings.width <= 0 || settings.height <= 0 || settings.width > MaxSide ||
        settings.height > MaxSide)
        throw MediaError("the picture size " + std::to_string(settings.width) + " x " +
                         std::to_string(settings.height) + " cannot be encoded");
    // AVRational holds plain ints, so larger terms would be cut by the casts below.
    if (!settings.frameRate.isValid() || settings.frameRate.num > INT32_MAX ||
        settings.frameRate.den > INT32_MAX)
        throw MediaError("the frame rate cannot be encoded");
    const bool fullRange = settings.colour.range == ColourRange::Full;
    const bool bt709 = settings.colour.matrix == ColourMatrix::Bt709;
    // The inverse of the rate: 30000/1001 pictures per second give a time base of 1001/30000, so a
    // pts counts pictures.
    ctx_->time_base = AVRational{int(settings.frameRate.den), int(settings.frameRate.num)};
    ctx_->framerate = AVRational{int(settings.frameRate.num), int(settings.frameRate.den)};
    ctx_->sample_aspect_ratio = AVRational{1, 1};
    ctx_->bit_rate = settings.bitRate;
    ctx_->max_b_frames = settings.maxBFrames;
    // A negative size keeps the encoder's default, while 0 is passed on.
    if (settings.gopSize >= 0)
        ctx_->gop_size = settings.gopSize;
    ctx_->thread_count = 0; // as many threads as the encoder can use
    // These fields only label the stream. convert() and YuvRecoder aim at the same
    // settings_.colour, and players would show shifted colours if label and pixels parted.
    ctx_->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    ctx_->colorspace = bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    ctx_->color_primaries = bt709 ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    ctx_->color_trc = bt709 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    frame_ = newFrame();
    source_ = newFrame();
    const bool hardware = isHardwareEncoder(settings.encoder);
    frame_->format = hardware ? AV_PIX_FMT_NV12 : softwareFormatFor(ctx_->codec);
    // H.264 and HEVC take only whole 4:2:0 chroma samples: odd pictures are coded a column or
    // row larger, the last one repeated (see padEdges).
    const AVCodecID codec = ctx_->codec->id;
    const int multiple = hardware || codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC ? 2 : 1;
    frame_->width = roundUpTo(settings.width, multiple);
    frame_->height = roundUpTo(settings.height, multiple);
    ctx_->width = frame_->width;
    ctx_->height = frame_->height;
    // Either way sets the context's pixel format, and for a device its frame pool too; both must
    // be there before open().
    if (hardware)
        setupHardware();
    else
        ctx_->pix_fmt = AVPixelFormat(frame_->format);
    EncoderOptions options = settings.options;
    if (!settings.profile.empty())
        options.emplace_back("profile", settings.profile);
    open(options, globalHeader);
    check(av_frame_get_buffer(frame_, 0), "out of memory for a picture");
    // Decoded pictures may bypass the scaler only when frame_ has the stream's exact size. A
    // 1919-wide H.264 stream has a 1920-wide frame_, and recoding would leave its last column
    // unfilled.
    takesI420_ = !hardware && frame_->format == AV_PIX_FMT_YUV420P &&
                 frame_->width == settings.width && frame_->height == settings.height;
}

VideoCodecEncoder::~VideoCodecEncoder() {
    release();
}

// Serves the destructor and a configure() that failed part way, so members may still be null. The
// FFmpeg calls that take a pointer's address reset it themselves; sws_freeContext() does not,
// hence the assignment.
void VideoCodecEncoder::release() {
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_frame_free(&frame_);
    av_frame_free(&source_);
    av_frame_free(&hwFrame_);
    av_buffer_unref(&hwDevice_);
}

// Hardware encoders take pictures on the device: the converted picture (NV12) is uploaded to a
// frame of the device's own pool before each call.
void VideoCodecEncoder::setupHardware() {
    check(av_hwdevice_ctx_create(&hwDevice_, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0),
          "no video acceleration device");
    AVBufferRef* frames = av_hwframe_ctx_alloc(hwDevice_);
    if (!frames)
        throw MediaError("out of memory for device frames");
    auto* framesContext = reinterpret_cast<AVHWFramesContext*>(frames->data);
    framesContext->format = AV_PIX_FMT_VAAPI;
    // Layout and size match frame_, so the upload in sendConverted() needs no conversion.
    framesContext->sw_format = AV_PIX_FMT_NV12;
    framesContext->width = frame_->width;
    framesContext->height = frame_->height;
    framesContext->initial_pool_size = 8;
    const int code = av_hwframe_ctx_init(frames);
    // The context holds its own reference, so the local one can be dropped before check() throws
    // or returns.
    if (code >= 0)
        ctx_->hw_frames_ctx = av_buffer_ref(frames);
    av_buffer_unref(&frames);
    check(code, "the video acceleration device refused the picture size");
    ctx_->pix_fmt = AV_PIX_FMT_VAAPI;
    // Its presence is what tells sendConverted() to upload.
    hwFrame_ = newFrame();
}

// Turns the caller's picture into frame_, in the encoder's layout and size. The scaler is kept
// between calls and built anew when the picture's layout changes.
void VideoCodecEncoder::convert(const PictureView& picture) {
    if (picture.width != settings_.width || picture.height != settings_.height)
        throw MediaError("the picture does not have the stream's size");
    const AVPixelFormat input = detail::toAvPixelFormat(picture.format);
    if (!sws_ || swsInput_ != picture.format) {
        if (input == AV_PIX_FMT_NONE)
            throw MediaError("the picture layout cannot be encoded");
        // The pointer is overwritten at once, by null if the set-up fails, so the next call tries
        // again instead of using a freed scaler.
        sws_freeContext(sws_);
        // Accurate rounding would keep the scaler on one thread.
        sws_ = makeScaler(input, AVPixelFormat(frame_->format), frame_->width, frame_->height,
                          SWS_BILINEAR, settings_.conversionThreads);
        if (!sws_)
            throw MediaError("the picture layout cannot be converted for the encoder");
        const int* matrix = sws_getCoefficients(
            settings_.colour.matrix == ColourMatrix::Bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        const int dstFull = settings_.colour.range == ColourRange::Full ? 1 : 0;
        // Brightness 0, and contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point,
        // leave the picture's tones as they are.
        sws_setColorspaceDetails(sws_, matrix, 1, matrix, dstFull, 0, 1 << 16, 1 << 16);
        swsInput_ = picture.format;
    }
    // The encoder may still hold the last picture's buffer for B frames or lookahead. frame_ then
    // gets a new buffer, so pixels waiting to be coded are not overwritten.
    check(av_frame_make_writable(frame_), "out of memory for a picture");
    // The scaler was built with frame_'s size on both sides, so a smaller picture must be padded
    // before it goes in.
    const bool padded = frame_->width != picture.width || frame_->height != picture.height;
    if (padded)
        padPicture(picture);
    else
        viewPicture(picture, source_);
    const int result = sws_scale_frame(sws_, frame_, source_);
    // An unpadded source_ points into the caller's planes and has to let go of them before
    // returning, also on failure. A padded one owns its buffer and keeps it for the next picture.
    if (!padded)
        av_frame_unref(source_);
    check(result, "the picture cannot be converted for the encoder");
}

// The encoder's picture is larger than the caller's: the caller's picture is copied into a
// picture of the encoder's size with its last column and row repeated, and converted whole
// (converting the smaller picture would leave the last chroma samples half made).
void VideoCodecEncoder::padPicture(const PictureView& picture) {
    const AVPixelFormat input = detail::toAvPixelFormat(picture.format);
    // The buffer is reused from picture to picture and replaced when the layout changes; its size
    // is the encoder's and stays the same.
    if (source_->format != input || !source_->buf[0]) {
        av_frame_unref(source_);
        source_->format = input;
        source_->width = frame_->width;
        source_->height = frame_->height;
        check(av_frame_get_buffer(source_, 0), "out of memory for a picture");
    }
    const uint8_t* planes[4] = {picture.planes[0], picture.planes[1], picture.planes[2], nullptr};
    const int pitches[4] = {picture.pitches[0], picture.pitches[1], picture.pitches[2], 0};
    av_image_copy(source_->data, source_->linesize, planes, pitches, input, picture.width,
                  picture.height);
    padEdges(source_, picture.width, picture.height);
}

void VideoCodecEncoder::encode(const PictureView& picture, int64_t pts, const PacketSink& sink) {
    // Stays false while frame_ is rewritten, so a conversion that throws does not leave a
    // half-made picture marked as whole.
    converted_ = false;
    convert(picture);
    converted_ = true;
    sendConverted(pts, sink);
}

// Sends the last converted picture under a new pts, sparing the conversion; for a device encoder
// the upload is done again.
void VideoCodecEncoder::encodeAgain(int64_t pts, const PacketSink& sink) {
    if (!canEncodeAgain())
        throw MediaError("no converted picture to encode again");
    // The encoder only reads the pictures it is handed: frame_ still holds the last one.
    sendConverted(pts, sink);
}

void VideoCodecEncoder::sendConverted(int64_t pts, const PacketSink& sink) {
    frame_->pts = pts;
    AVFrame* toSend = frame_;
    if (hwFrame_) {
        // The encoder may still be reading the last device picture, so each call takes another
        // from the pool; dropping our reference lets the old one return there once the encoder has
        // let go too.
        av_frame_unref(hwFrame_);
        check(av_hwframe_get_buffer(ctx_->hw_frames_ctx, hwFrame_, 0), "no device picture");
        check(av_hwframe_transfer_data(hwFrame_, frame_, 0), "cannot upload the picture");
        hwFrame_->pts = pts;
        toSend = hwFrame_;
    }
    ++received_;
    send(toSend, sink);
}

namespace {

// The colour encoding a decoded picture is read with when it is converted to BGRA; nothing for
// the matrices the re-encoding does not know.
std::optional<ColourEncoding> statedColour(const AVFrame& picture) {
    ColourEncoding colour;
    switch (picture.colorspace) {
    case AVCOL_SPC_BT709:
        colour.matrix = ColourMatrix::Bt709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_UNSPECIFIED:
        // A picture that states no matrix is read as BT.601, which is also swscale's default.
        colour.matrix = ColourMatrix::Bt601;
        break;
    default:
        return std::nullopt;
    }
    // YUVJ420P means full range by its format, whatever color_range says; in other formats an
    // unstated range counts as limited.
    const bool full =
        picture.color_range == AVCOL_RANGE_JPEG || picture.format == AV_PIX_FMT_YUVJ420P;
    colour.range = full ? ColourRange::Full : ColourRange::Limited;
    return colour;
}

// A decoder's picture as a new picture to encode: the decoder's frame type, key flag and side
// data would steer the encoder.
void forgetDecoding(AVFrame* frame) {
    frame->pict_type = AV_PICTURE_TYPE_NONE;
#ifdef AV_FRAME_FLAG_KEY
    frame->flags &= ~AV_FRAME_FLAG_KEY;
#else
    frame->key_frame = 0;
#endif
    // Each removal drops the entries of that type and shrinks the array, so entry 0 is a new one
    // every time until none is left.
    while (frame->nb_side_data > 0)
        av_frame_remove_side_data(frame, frame->side_data[0]->type);
    av_dict_free(&frame->metadata);
}

} // namespace

// Both accepted formats are three-plane 4:2:0 and differ only in range. encode() relies on this
// check: afterwards it uses the frame and the stated colour without testing them.
bool VideoCodecEncoder::takesDecoded(const Sample& sample) const {
    const AVFrame* picture = sample.frame_;
    return takesI420_ && picture && sample.kind() == MediaKind::Video &&
           (picture->format == AV_PIX_FMT_YUV420P || picture->format == AV_PIX_FMT_YUVJ420P) &&
           picture->width == settings_.width && picture->height == settings_.height &&
           statedColour(*picture).has_value();
}

// Takes one of two ways. A picture already in the stream's matrix and range is passed on by
// reference, with no pixel copied; any other, such as full-range BT.709 for a limited-range
// stream, is recoded into frame_.
void VideoCodecEncoder::encode(const Sample& sample, int64_t pts, const PacketSink& sink) {
    if (!takesDecoded(sample))
        throw MediaError("the decoded picture cannot be encoded as it is");
    // From here on frame_ is either overwritten or not the picture sent last, so encodeAgain()
    // must not repeat it.
    converted_ = false;
    const AVFrame& picture = *sample.frame_;
    const ColourEncoding colour = *statedColour(picture);
    AVFrame* toSend = frame_;
    // YUVJ420P is recoded even when the colours agree, because the encoder was opened for
    // AV_PIX_FMT_YUV420P and its frames have to carry that format.
    if (colour == settings_.colour && picture.format == AV_PIX_FMT_YUV420P) {
        av_frame_unref(source_);
        check(av_frame_ref(source_, &picture), "out of memory for a picture");
        // Changes only the new reference's fields; the sample's own frame keeps its type, side
        // data and metadata.
        forgetDecoding(source_);
        toSend = source_;
    } else {
        check(av_frame_make_writable(frame_), "out of memory for a picture");
        const PictureView view{PixelFormat::I420,
                               picture.width,
                               picture.height,
                               {picture.data[0], picture.data[1], picture.data[2]},
                               {picture.linesize[0], picture.linesize[1], picture.linesize[2]}};
        YuvRecoder(colour, settings_.colour).recode(view, frame_->data, frame_->linesize);
    }
    toSend->pts = pts;
    ++received_;
    send(toSend, sink);
    // Lets go of the decoder's buffer; the encoder keeps its own reference for as long as it needs
    // the picture. After recoding, source_ is not involved.
    av_frame_unref(source_);
}

// Brings out the pictures the encoder still holds back; it accepts no further ones afterwards.
void VideoCodecEncoder::flush(const PacketSink& sink) {
    send(nullptr, sink);
}

AudioCodecEncoder::AudioCodecEncoder(const AudioEncoderSettings& settings, bool globalHeader)
    : CodecEncoderBase(settings.encoder), settings_(settings) {
    constructOrRelease([&] { configure(globalHeader); }, [this] { release(); });
}

void AudioCodecEncoder::configure(bool globalHeader) {
    const AudioEncoderSettings& settings = settings_;
    if (settings.sampleRate <= 0 || settings.channels <= 0 || settings.channels > 8)
        throw MediaError("the sound format cannot be encoded");
    ctx_->sample_rate = settings.sampleRate;
    ctx_->time_base = AVRational{1, settings.sampleRate};
    ctx_->sample_fmt = sampleFormatFor(ctx_->codec);
    ctx_->bit_rate = settings.bitRate;
    av_channel_layout_default(&ctx_->ch_layout, settings.channels);
    EncoderOptions options;
    if (!settings.profile.empty())
        options.emplace_back("profile", settings.profile);
    open(options, globalHeader);
    const bool anySize = ctx_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // Read after open(), since the encoder sets frame_size while opening, 1024 for AAC-LC for
    // instance.
    frameSize_ = (anySize || ctx_->frame_size <= 0) ? VariableFrameSize : ctx_->frame_size;
    // Rate and channels are the same on both sides, so the converter holds no samples back and
    // flush() has nothing to fetch from it.
    check(swr_alloc_set_opts2(&swr_, &ctx_->ch_layout, ctx_->sample_fmt, settings.sampleRate,
                              &ctx_->ch_layout, AV_SAMPLE_FMT_S16, settings.sampleRate, 0, nullptr),
          "cannot convert the sound");
    check(swr_init(swr_), "cannot convert the sound");
    // Starts with room for one encoder frame; av_audio_fifo_write() enlarges the queue when more
    // arrives.
    fifo_ = av_audio_fifo_alloc(ctx_->sample_fmt, settings.channels, frameSize_);
    frame_ = newFrame();
    if (!fifo_)
        throw MediaError("out of memory for sound");
}

AudioCodecEncoder::~AudioCodecEncoder() {
    release();
}

void AudioCodecEncoder::release() {
    swr_free(&swr_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_frame_free(&frame_);
    // av_samples_alloc() puts the planes of all channels into one block, so freeing the first
    // pointer frees them all.
    av_freep(&converted_[0]);
    convertedFrames_ = 0;
}

// Converts the samples, queues them and encodes as many whole frames as the queue then holds. With
// a frameSize_ of 1024 and an empty queue, 2500 frames make two encoder frames and 452 wait for
// the next call or flush().
void AudioCodecEncoder::write(const int16_t* samples, int frames, const PacketSink& sink) {
    if (frames <= 0)
        return;
    if (!samples)
        throw MediaError("no sound to encode");
    // Only the sample layout changes, never the rate.
    if (frames > convertedFrames_) {
        // The buffer only grows. Its size is cleared before the allocation, so a failure cannot
        // leave a count that lets the next call skip allocating.
        av_freep(&converted_[0]);
        convertedFrames_ = 0;
        check(
            av_samples_alloc(converted_, nullptr, settings_.channels, frames, ctx_->sample_fmt, 0),
            "out of memory for sound");
        convertedFrames_ = frames;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int done = swr_convert(swr_, converted_, frames, in, frames);
    if (done > 0)
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), done);
    check(done, "cannot convert the sound");
    received_ += frames;
    while (av_audio_fifo_size(fifo_) >= frameSize_)
        encodeFrames(frameSize_, sink);
}

void AudioCodecEncoder::encodeFrames(int frames, const PacketSink& sink) {
    // Also drops the last buffer, which the encoder may still be reading, and clears the fields,
    // so format, rate and layout are set again each time.
    av_frame_unref(frame_);
    frame_->nb_samples = frames;
    frame_->format = ctx_->sample_fmt;
    frame_->sample_rate = ctx_->sample_rate;
    check(av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout), "out of memory");
    check(av_frame_get_buffer(frame_, 0), "out of memory for sound");
    const int read = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), frames);
    // Fills up a short last frame: with 452 of 1024 frames read, 572 frames from offset 452 on
    // become silence. A negative result counts as 0 and silences the whole frame.
    if (read < frames)
        av_samples_set_silence(frame_->data, std::max(read, 0), frames - std::max(read, 0),
                               settings_.channels, ctx_->sample_fmt);
    // Counts sample frames, matching the time base of 1 / sampleRate; silence added at the end is
    // counted too.
    frame_->pts = nextPts_;
    nextPts_ += frames;
    send(frame_, sink);
}

void AudioCodecEncoder::flush(const PacketSink& sink) {
    // A completed write() leaves less than frameSize_ behind, so one more frame takes the rest.
    const int left = av_audio_fifo_size(fifo_);
    if (left > 0) {
        // With either capability the encoder accepts a shorter last frame; without them it gets a
        // full one, which encodeFrames() ends with silence.
        const bool smallLast = ctx_->codec->capabilities &
                               (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        encodeFrames(smallLast ? left : frameSize_, sink);
    }
    send(nullptr, sink);
}

} // namespace platform::media::detail
