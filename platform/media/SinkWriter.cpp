#include "platform/media/SinkWriter.h"

#include "platform/media/AvFormats.h"
#include "platform/media/CodecEncoder.h"
#include "platform/media/InPlaceFinish.h"
#include "platform/media/MediaPlatform.h"
#include "platform/media/WriteBehind.h"
#include "platform/system/OpenFolder.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

namespace platform::media {

using detail::describeError;
using detail::Ticks;

namespace {

void check(int code, const std::string& what) {
    if (code < 0)
        throw MediaError(what + ": " + describeError(code));
}

std::atomic<uint64_t> Progress{0};

std::mutex CheckLock;
SinkWriter::FinishWriteCheck FinishCheck;
SinkWriter::FragmentWriteCheck FragmentCheck;
std::function<void()> PictureCheck;

SinkWriter::FinishWriteCheck finishCheck() {
    std::lock_guard lock(CheckLock);
    return FinishCheck;
}

SinkWriter::FragmentWriteCheck fragmentCheck() {
    std::lock_guard lock(CheckLock);
    return FragmentCheck;
}

// Runs the picture encode check, when one is set, outside the lock.
void checkPictureEncode() {
    std::function<void()> check;
    {
        std::lock_guard lock(CheckLock);
        check = PictureCheck;
    }
    if (check)
        check();
}

// The most bytes of a continuous file that wait for the disk: many fragments of a 1080p
// screen. A disk that falls further behind holds the writer back rather than fill the memory.
constexpr int64_t MostWaitingBytes = int64_t(64) << 20;

// Writes `bytes` bytes at `offset` of `fd`: 0, or the errno the write failed with.
int writeAt(int fd, const uint8_t* data, int64_t bytes, int64_t offset) {
    for (int64_t done = 0; done < bytes;) {
        const ssize_t wrote = ::pwrite(fd, data + done, size_t(bytes - done), offset + done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        done += wrote;
        Progress.fetch_add(1, std::memory_order_relaxed);
    }
    return 0;
}

// A continuous file, and any file made in a folder held open, is written through a descriptor
// the writer made itself: the finish works on the very file the fragments went to, whatever
// happens to its name meanwhile. A continuous file's fragments are written behind, on a thread of
// their own, so that a slow disk does not hold the encoder; the finish, and every write of any
// other file, is written at once.
struct OwnFile {
    int fd = -1;
    int64_t position = 0;
    bool finishing = false; // the last fragment and the trailer are being written
    std::unique_ptr<detail::WriteBehind> behind;

    // Makes the thread that writes the fragments.
    void writeBehind() {
        behind = std::make_unique<detail::WriteBehind>(
            [fd = fd](const uint8_t* data, int64_t bytes, int64_t offset) {
                if (const SinkWriter::FragmentWriteCheck check = fragmentCheck())
                    if (const int refused = check(offset, bytes))
                        return refused;
                return writeAt(fd, data, bytes, offset);
            },
            MostWaitingBytes);
    }

    // Waits until the fragments handed over are in the file: 0, or the errno of the write that
    // failed.
    int drain() const { return behind ? behind->drain() : 0; }

    // Writes the bytes at the position; 0, or an errno.
    int write(const uint8_t* data, int size) {
        const int64_t at = position;
        position += size;
        if (!behind)
            return writeAt(fd, data, size, at);
        if (!finishing)
            return behind->write(data, size, at);
        if (const SinkWriter::FinishWriteCheck check = finishCheck())
            if (const int refused = check(at, size, SinkWriter::FinishStep::LastFragment))
                return refused;
        return writeAt(fd, data, size, at);
    }
};

int writeOwn(void* opaque, uint8_t* data, int size) {
    const int code = static_cast<OwnFile*>(opaque)->write(data, size);
    return code != 0 ? AVERROR(code) : size;
}

int64_t seekOwn(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<OwnFile*>(opaque);
    if (whence & AVSEEK_SIZE) {
        file->drain();
        const off_t end = ::lseek(file->fd, 0, SEEK_END);
        return end < 0 ? AVERROR(errno) : int64_t(end);
    }
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        file->position = offset;
        return offset;
    case SEEK_CUR:
        file->position += offset;
        return file->position;
    default:
        return AVERROR(EINVAL);
    }
}

} // namespace

struct SinkWriter::Impl {
    struct Stream {
        AVStream* stream = nullptr;
        std::unique_ptr<detail::VideoCodecEncoder> video;
        std::unique_ptr<detail::AudioCodecEncoder> audio;
        int64_t bytesWritten = 0;
        int64_t lastPts = INT64_MIN;
        int64_t handedOver = 0;    // samples the container was given
        int64_t cut = 0;           // of those, samples in the fragments the container let go
        int64_t stored = 0;        // of those, samples in the file for good (under storedLock)
        detail::NotedStream noted; // the packets of a fragmented file

        detail::CodecEncoderBase& encoder() const {
            return video ? static_cast<detail::CodecEncoderBase&>(*video) : *audio;
        }
    };

    AVFormatContext* format = nullptr;
    std::string path;
    bool fragmented = false;
    OwnFile own; // a fragmented file's descriptor
    std::vector<Stream> streams;
    // The fragments' writes count samples as stored on their own thread.
    mutable std::mutex storedLock;
    bool headerWritten = false;
    bool finalised = false;
    bool finishedInPlace = false;
    bool pictureStored = false; // a fragmented file holds its first picture

    bool globalHeader() const { return format->oformat->flags & AVFMT_GLOBALHEADER; }

    Stream& stream(int index) {
        if (index < 0 || size_t(index) >= streams.size())
            throw MediaError("the writer has no stream " + std::to_string(index));
        return streams[size_t(index)];
    }

    int addStream(Stream&& entry) {
        if (headerWritten)
            throw MediaError("streams can only be added before writing begins");
        AVStream* st = avformat_new_stream(format, nullptr);
        if (!st)
            throw MediaError("out of memory for a stream");
        AVCodecContext* ctx = entry.encoder().context();
        check(avcodec_parameters_from_context(st->codecpar, ctx), "cannot describe the stream");
        st->time_base = ctx->time_base;
        if (entry.video)
            st->avg_frame_rate = ctx->framerate;
        entry.stream = st;
        streams.push_back(std::move(entry));
        return st->index;
    }

    detail::PacketSink sinkFor(Stream& entry) {
        return [this, &entry](AVPacket* packet) {
            entry.bytesWritten += packet->size;
            av_packet_rescale_ts(packet, entry.encoder().context()->time_base,
                                 entry.stream->time_base);
            packet->stream_index = entry.stream->index;
            if (fragmented)
                entry.noted.note(*packet);
            const int64_t before = fragmented ? avio_tell(format->pb) : 0;
            // A fragment keeps each stream's samples apart, so a fragmented file takes every
            // packet as it comes: interleaving would hold one stream's packets back for as long
            // as another lags (sound that comes in bursts), and a kill would lose them all.
            check(fragmented ? av_write_frame(format, packet)
                             : av_interleaved_write_frame(format, packet),
                  "cannot write to the file");
            noteStored(entry, before);
            storeFirstPicture(entry);
        };
    }

    // A recording killed before its first fragment is complete would hold no picture at all;
    // its first picture goes to the file at once, in a fragment of its own.
    void storeFirstPicture(const Stream& entry) {
        if (!fragmented || !entry.video || pictureStored)
            return;
        pictureStored = true;
        cutHeldFragment();
    }

    // The container writes the fragment it holds when it is handed no packet.
    void cutHeldFragment() {
        check(av_write_frame(format, nullptr), "cannot write to the file");
        for (Stream& entry : streams)
            entry.handedOver = entry.cut = entry.encoder().encoded();
        storeWhenWritten();
    }

    // A fragmented file gets its bytes only when a fragment is complete, which the packet after
    // the fragment's end completes: the packets given before it are then handed to the file's
    // writes, and stored once those are done. Another continuous file gets each packet as it is
    // written; a file written at finish keeps none before then.
    void noteStored(Stream& entry, int64_t before) {
        const int64_t given = entry.encoder().encoded();
        if (!fragmented) {
            if (format->flush_packets == 1)
                setStored(entry, given);
            return;
        }
        if (avio_tell(format->pb) > before) {
            for (Stream& other : streams)
                other.cut = other.handedOver;
            storeWhenWritten();
        }
        entry.handedOver = given;
    }

    void setStored(Stream& entry, int64_t samples) {
        std::lock_guard lock(storedLock);
        entry.stored = samples;
    }

    int64_t storedOf(const Stream& entry) const {
        std::lock_guard lock(storedLock);
        return entry.stored;
    }

    // The samples of the fragments cut so far are stored once the writes handed over are in
    // the file, and never when one of them failed.
    void storeWhenWritten() {
        std::vector<int64_t> cut;
        for (const Stream& entry : streams)
            cut.push_back(entry.cut);
        own.behind->afterWrites([this, cut = std::move(cut)] {
            std::lock_guard lock(storedLock);
            for (size_t i = 0; i < cut.size(); ++i)
                streams[i].stored = cut[i];
        });
    }

    // Waits until the fragments handed over are in the file. Throws MediaError when one of
    // their writes failed.
    void drainWrites() const {
        if (const int failed = own.drain())
            throw MediaError(std::string("cannot write to the file: ") + std::strerror(failed));
    }

    void requireWriting() const {
        if (!headerWritten || finalised)
            throw MediaError("the writer is not writing");
    }

    // A video stream to write a picture to.
    Stream& videoStream(int index) {
        requireWriting();
        Stream& entry = stream(index);
        if (!entry.video)
            throw MediaError("stream " + std::to_string(index) + " is not a video stream");
        return entry;
    }

    // The time stamp of the stream's picture shown from `time` (100 ns) on.
    static int64_t nextPts(Stream& entry, int64_t time) {
        const int64_t pts =
            av_rescale_q_rnd(time, Ticks, entry.video->context()->time_base, AV_ROUND_NEAR_INF);
        if (pts <= entry.lastPts)
            throw MediaError("picture times must rise by at least one frame slot");
        entry.lastPts = pts;
        return pts;
    }

    // The container's options: a continuous MP4-family file goes in fragments, each in the
    // file (not in a buffer) once it is complete.
    AVDictionary* headerOptions() const {
        AVDictionary* options = nullptr;
        if (fragmented) {
            av_dict_set(&options, "movflags", "empty_moov+default_base_moof", 0);
            av_dict_set_int(&options, "frag_duration",
                            av_rescale_q(FragmentTicks, Ticks, AV_TIME_BASE_Q), 0);
        }
        return options;
    }

    // Drains the encoders into the file and writes its trailer.
    void completeFile() {
        for (Stream& entry : streams) {
            if (entry.video)
                entry.video->flush(sinkFor(entry));
            else
                entry.audio->flush(sinkFor(entry));
        }
        check(av_write_trailer(format), "cannot complete the file");
        check(closeFile(), "cannot complete the file");
    }

    bool holdsSamples() const {
        own.drain();
        return std::any_of(streams.begin(), streams.end(),
                           [this](const Stream& entry) { return storedOf(entry) > 0; });
    }

    // Gives the fragmented file its index in place. A finish that cannot complete leaves the
    // fragmented file as it was: whole, and read by every reader as the recording.
    void finishInPlace(std::optional<int64_t> endTime) {
        std::vector<detail::NotedStream> noted;
        for (Stream& entry : streams) {
            entry.noted.base = entry.stream->time_base;
            entry.noted.frameRate = entry.stream->avg_frame_rate;
            noted.push_back(std::move(entry.noted));
        }
        const FinishWriteCheck check = finishCheck();
        try {
            detail::finishInPlace(
                own.fd, noted,
                [&check](int64_t offset, int64_t bytes) {
                    Progress.fetch_add(1, std::memory_order_relaxed);
                    return check ? check(offset, bytes, FinishStep::Index) : 0;
                },
                endTime);
            finishedInPlace = true;
        } catch (const MediaError&) {
            finishedInPlace = false;
        }
    }

    // Closes the file, when the container writes one; FFmpeg's result.
    int closeFile() {
        if (!format || (format->oformat->flags & AVFMT_NOFILE))
            return 0;
        if (!(format->flags & AVFMT_FLAG_CUSTOM_IO))
            return avio_closep(&format->pb);
        int code = 0;
        if (format->pb) {
            avio_flush(format->pb);
            code = format->pb->error;
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
        }
        return code;
    }

    void closeOwn() {
        if (own.fd >= 0)
            ::close(own.fd);
        own.fd = -1;
    }

    // Makes the file a continuous MP4 is written to: a new file of its own under the name
    // (whatever was there before, a link included, is removed, never followed or reused).
    void openOwnAtPath() {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw MediaError("cannot replace \"" + path + "\": " + std::strerror(errno));
        openOwn(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    }

    // Writes the file through `fd`, the new file made for it (-1, with errno set, when it could
    // not be made): a continuous MP4's fragments behind, anything else at once.
    void openOwn(int fd) {
        own.fd = fd;
        if (own.fd < 0)
            throw MediaError("cannot create \"" + path + "\": " + std::strerror(errno));
        constexpr int BufferBytes = 1 << 16;
        auto* buffer = static_cast<uint8_t*>(av_malloc(BufferBytes));
        if (buffer)
            format->pb =
                avio_alloc_context(buffer, BufferBytes, 1, &own, nullptr, writeOwn, seekOwn);
        if (!format->pb) {
            av_free(buffer);
            throw MediaError("out of memory for the file");
        }
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (fragmented)
            own.writeBehind();
    }

    // Makes the container of the file `name` (its extension tells which) for `durability`.
    void open(const std::string& name, Durability durability);

    // The fragments' writes end with every byte handed over in the file.
    void close() {
        closeFile();
        own.behind.reset();
        closeOwn();
        avformat_free_context(format);
        format = nullptr;
    }
};

void SinkWriter::Impl::open(const std::string& name, Durability durability) {
    initialiseLibraries();
    const int code = avformat_alloc_output_context2(&format, nullptr, nullptr, name.c_str());
    if (code < 0 || !format)
        throw MediaError("no container goes with the file name \"" + name + "\"");
    path = name;
    if (durability == Durability::Continuous) {
        fragmented = av_match_name(format->oformat->name, "mp4,mov,ipod") != 0;
        // Every packet goes to the file as soon as the container lets it go.
        format->flush_packets = 1;
    }
}

SinkWriter::SinkWriter(const std::string& path, Durability durability)
    : impl_(std::make_unique<Impl>()) {
    impl_->open(path, durability);
    try {
        if (impl_->fragmented) {
            impl_->openOwnAtPath();
        } else if (!(impl_->format->oformat->flags & AVFMT_NOFILE)) {
            const int opened = avio_open(&impl_->format->pb, path.c_str(), AVIO_FLAG_WRITE);
            if (opened < 0)
                throw MediaError("cannot create \"" + path + "\": " + describeError(opened));
        }
    } catch (...) {
        impl_->close();
        throw;
    }
}

SinkWriter::SinkWriter(const system::OpenFolder& folder, const std::string& name,
                       Durability durability)
    : impl_(std::make_unique<Impl>()) {
    impl_->open(name, durability);
    try {
        if (!(impl_->format->oformat->flags & AVFMT_NOFILE))
            impl_->openOwn(folder.createFile(QByteArray::fromStdString(name)));
    } catch (...) {
        impl_->close();
        throw;
    }
}

SinkWriter::~SinkWriter() {
    // The fragments' last writes note samples of the streams: they end before the streams do.
    impl_->close();
    impl_->streams.clear();
}

int SinkWriter::addVideoStream(const VideoEncoderSettings& settings) {
    Impl::Stream entry;
    entry.video = std::make_unique<detail::VideoCodecEncoder>(settings, impl_->globalHeader());
    return impl_->addStream(std::move(entry));
}

int SinkWriter::addAudioStream(const AudioEncoderSettings& settings) {
    Impl::Stream entry;
    entry.audio = std::make_unique<detail::AudioCodecEncoder>(settings, impl_->globalHeader());
    return impl_->addStream(std::move(entry));
}

void SinkWriter::beginWriting() {
    if (impl_->headerWritten)
        return;
    if (impl_->streams.empty())
        throw MediaError("the writer has no stream");
    AVDictionary* options = impl_->headerOptions();
    const int code = avformat_write_header(impl_->format, &options);
    av_dict_free(&options);
    check(code, "the container refused the streams");
    impl_->headerWritten = true;
}

void SinkWriter::writeVideo(int stream, const PictureView& picture, int64_t time) {
    Impl::Stream& entry = impl_->videoStream(stream);
    checkPictureEncode();
    entry.video->encode(picture, impl_->nextPts(entry, time), impl_->sinkFor(entry));
}

void SinkWriter::repeatVideo(int stream, int64_t time) {
    Impl::Stream& entry = impl_->videoStream(stream);
    // Refused before the stream's clock moves: the next picture may still take this time.
    if (!entry.video->canEncodeAgain())
        throw MediaError("stream " + std::to_string(stream) + " has no picture to repeat");
    checkPictureEncode();
    entry.video->encodeAgain(impl_->nextPts(entry, time), impl_->sinkFor(entry));
}

bool SinkWriter::takesDecoded(int stream, const Sample& sample) const {
    const Impl::Stream& entry = impl_->stream(stream);
    return entry.video && entry.video->takesDecoded(sample);
}

void SinkWriter::writeVideo(int stream, const Sample& sample, int64_t time) {
    Impl::Stream& entry = impl_->videoStream(stream);
    checkPictureEncode();
    entry.video->encode(sample, impl_->nextPts(entry, time), impl_->sinkFor(entry));
}

void SinkWriter::writeAudio(int stream, const int16_t* samples, int frames) {
    impl_->requireWriting();
    Impl::Stream& entry = impl_->stream(stream);
    if (!entry.audio)
        throw MediaError("stream " + std::to_string(stream) + " is not a sound stream");
    entry.audio->write(samples, frames, impl_->sinkFor(entry));
}

void SinkWriter::handOverFragment() {
    impl_->requireWriting();
    if (!impl_->fragmented)
        return;
    const bool waiting =
        std::any_of(impl_->streams.begin(), impl_->streams.end(), [](const Impl::Stream& entry) {
            return entry.encoder().encoded() > entry.cut;
        });
    if (waiting)
        impl_->cutHeldFragment();
}

void SinkWriter::cutFragment() {
    handOverFragment();
    if (impl_->fragmented)
        impl_->drainWrites();
}

void SinkWriter::waitForWrites() {
    impl_->drainWrites();
}

void SinkWriter::finalize(std::optional<int64_t> endTime) {
    impl_->requireWriting();
    impl_->finalised = true;
    try {
        // The finish writes at once, after every fragment handed over.
        impl_->drainWrites();
        impl_->own.finishing = true;
        impl_->completeFile();
    } catch (const MediaError&) {
        // The fragments written before the last one are in the file for good: a continuous
        // file that holds any is the recording, read as a killed one is.
        if (!impl_->fragmented || !impl_->holdsSamples())
            throw;
        impl_->close();
        return;
    }
    if (impl_->fragmented)
        impl_->finishInPlace(endTime);
    impl_->close();
}

int SinkWriter::streamCount() const {
    return int(impl_->streams.size());
}

StreamStatistics SinkWriter::statistics(int stream) const {
    const Impl::Stream& entry = impl_->stream(stream);
    const detail::CodecEncoderBase& encoder = entry.encoder();
    return StreamStatistics{entry.bytesWritten, encoder.received(), encoder.encoded(),
                            impl_->storedOf(entry)};
}

bool SinkWriter::finishedInPlace() const {
    return impl_->finishedInPlace;
}

uint64_t SinkWriter::writeProgress() {
    return Progress.load(std::memory_order_relaxed);
}

void SinkWriter::setFinishWriteCheck(FinishWriteCheck check) {
    std::lock_guard lock(CheckLock);
    FinishCheck = std::move(check);
}

void SinkWriter::setFragmentWriteCheck(FragmentWriteCheck check) {
    std::lock_guard lock(CheckLock);
    FragmentCheck = std::move(check);
}

void SinkWriter::setPictureEncodeCheck(std::function<void()> check) {
    std::lock_guard lock(CheckLock);
    PictureCheck = std::move(check);
}

ColourEncoding SinkWriter::colourEncoding(int stream) const {
    const Impl::Stream& entry = impl_->stream(stream);
    if (!entry.video)
        throw MediaError("stream " + std::to_string(stream) + " is not a video stream");
    return entry.video->settings().colour;
}

} // namespace platform::media
