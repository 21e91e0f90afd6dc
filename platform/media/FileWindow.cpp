#include "platform/media/FileWindow.h"

#include <algorithm>
#include <cstring>

namespace platform::media {

bool FileWindow::seek(qint64 offset) {
    // The file is asked its size only past the last size it gave: a walk over millions of small
    // records seeks to each, and a call into the file system for each cost more than the reads.
    if (offset > knownSize_)
        knownSize_ = file_.size();
    if (offset < 0 || offset > knownSize_)
        return false;
    pos_ = offset;
    return true;
}

bool FileWindow::fill() {
    // Only as far as the file goes, into a buffer that only grows: a small file costs a buffer
    // of its size, and no fill sets the buffer to zero again.
    if (pos_ + WindowBytes > knownSize_)
        knownSize_ = file_.size();
    const qint64 wanted = std::clamp<qint64>(knownSize_ - pos_, 0, WindowBytes);
    if (qint64(window_.size()) < wanted)
        window_.resize(size_t(wanted));
    const qint64 got = wanted > 0 && file_.seek(pos_) ? file_.read(window_.data(), wanted) : -1;
    windowBytes_ = std::max<qint64>(got, 0);
    windowStart_ = pos_;
    return got > 0;
}

qint64 FileWindow::read(char* into, qint64 count) {
    qint64 copied = 0;
    while (copied < count) {
        const qint64 at = pos_ - windowStart_;
        if (at < 0 || at >= windowBytes_) {
            // A read as large as the window goes straight into its place.
            if (count - copied >= WindowBytes) {
                const qint64 got =
                    file_.seek(pos_) ? file_.read(into + copied, count - copied) : -1;
                if (got > 0) {
                    pos_ += got;
                    copied += got;
                }
                return copied;
            }
            if (!fill())
                return copied;
            continue;
        }
        const qint64 part = std::min(count - copied, windowBytes_ - at);
        std::memcpy(into + copied, window_.data() + at, size_t(part));
        pos_ += part;
        copied += part;
    }
    return copied;
}

} // namespace platform::media
