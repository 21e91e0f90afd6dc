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
    window_.resize(size_t(WindowBytes));
    const qint64 got = file_.seek(pos_) ? file_.read(window_.data(), WindowBytes) : -1;
    window_.resize(size_t(std::max<qint64>(got, 0)));
    windowStart_ = pos_;
    return got > 0;
}

qint64 FileWindow::read(char* into, qint64 count) {
    qint64 copied = 0;
    while (copied < count) {
        const qint64 at = pos_ - windowStart_;
        if (at < 0 || at >= qint64(window_.size())) {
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
        const qint64 part = std::min(count - copied, qint64(window_.size()) - at);
        std::memcpy(into + copied, window_.data() + at, size_t(part));
        pos_ += part;
        copied += part;
    }
    return copied;
}

} // namespace platform::media
