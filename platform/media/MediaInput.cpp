#include "platform/media/MediaInput.h"

#include "platform/media/CodecEncoder.h"
#include "platform/media/MediaPlatform.h"
#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace platform::media::detail {

namespace {

constexpr int BufferBytes = 64 * 1024;

} // namespace

MediaInput::MediaInput(const std::string& path, const OpenOptions& options) {
    QFile file;
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open \"" + path + "\": " + why.toStdString());
    open(file.handle(), path, options);
}

MediaInput::MediaInput(int descriptor, const std::string& name, const OpenOptions& options) {
    open(descriptor, name, options);
}

MediaInput::~MediaInput() {
    release();
}

void MediaInput::release() {
    // A container given its own input leaves it open when it closes.
    avformat_close_input(&format_);
    if (io_)
        av_freep(&io_->buffer);
    avio_context_free(&io_);
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

void MediaInput::open(int descriptor, const std::string& name, const OpenOptions& options) {
    // A constructor that throws runs no destructor: what was made so far goes first.
    const auto fail = [this, &name](const std::string& reason) {
        release();
        throw MediaError("Cannot open \"" + name + "\": " + reason);
    };
    initialiseLibraries();
    descriptor_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (descriptor_ < 0)
        fail(describeError(AVERROR(errno)));
    auto* buffer = static_cast<unsigned char*>(av_malloc(BufferBytes));
    io_ = buffer ? avio_alloc_context(buffer, BufferBytes, 0, this, &MediaInput::read, nullptr,
                                      &MediaInput::seek)
                 : nullptr;
    if (!io_)
        av_free(buffer);
    format_ = io_ ? avformat_alloc_context() : nullptr;
    if (!format_)
        fail("out of memory");
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The file is the one input: a container that would open others by name (a playlist, a
    // reference to outside media) is refused them.
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "protocol_whitelist", "none", 0);
    if (options.ignoreEditList)
        av_dict_set(&settings, "ignore_editlist", "1", 0);
    // The name only tells the container's kind by its extension: nothing opens it.
    const int opened = avformat_open_input(&format_, name.c_str(), nullptr, &settings);
    av_dict_free(&settings);
    if (opened < 0)
        fail(describeError(opened));
}

int MediaInput::read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    for (;;) {
        const ssize_t got = ::pread(self->descriptor_, buffer, size_t(size), self->position_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        self->position_ += got;
        return int(got);
    }
}

int64_t MediaInput::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaInput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == AVSEEK_SIZE || whence == SEEK_END) {
        // A file still being written grows: its size is asked each time.
        struct stat status {};
        if (::fstat(self->descriptor_, &status) != 0)
            return AVERROR(errno);
        if (whence == AVSEEK_SIZE)
            return status.st_size;
        base = status.st_size;
    } else if (whence == SEEK_CUR) {
        base = self->position_;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (offset > INT64_MAX - base || base + offset < 0)
        return AVERROR(EINVAL);
    self->position_ = base + offset;
    return self->position_;
}

} // namespace platform::media::detail
