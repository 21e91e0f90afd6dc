/*
 * Owns one reference to an FFmpeg frame: a move passes it on and leaves the source empty, share
 * makes another, and the frame's properties read as zero or false on an empty sample.
 */
#include "platform/media/Sample.h"

#include "platform/media/MediaType.h"

#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace platform::media {

Sample::~Sample() {
    av_frame_free(&frame_);
}

Sample::Sample(Sample&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)), kind_(other.kind_), stream_(other.stream_),
      time_(other.time_), duration_(other.duration_) {}

Sample& Sample::operator=(Sample&& other) noexcept {
    if (this != &other) {
        // The old frame is released before the new one is taken; without the check above,
        // self-assignment would free the very frame it should keep.
        av_frame_free(&frame_);
        frame_ = std::exchange(other.frame_, nullptr);
        kind_ = other.kind_;
        stream_ = other.stream_;
        time_ = other.time_;
        duration_ = other.duration_;
    }
    return *this;
}

bool Sample::isKeyFrame() const {
#ifdef AV_FRAME_FLAG_KEY
    return frame_ && (frame_->flags & AV_FRAME_FLAG_KEY);
#else
    return frame_ && frame_->key_frame;
#endif
}

int Sample::width() const {
    return frame_ ? frame_->width : 0;
}

int Sample::height() const {
    return frame_ ? frame_->height : 0;
}

Sample Sample::share() const {
    Sample copy;
    // A null clone of an existing frame means that memory ran out. An empty sample skips the clone
    // and gives an empty one with the same kind, stream and times.
    if (frame_ && !(copy.frame_ = av_frame_clone(frame_)))
        throw MediaError("out of memory for a picture");
    copy.kind_ = kind_;
    copy.stream_ = stream_;
    copy.time_ = time_;
    copy.duration_ = duration_;
    return copy;
}

} // namespace platform::media
