// Reads of an open file through a window of it kept in memory: the small reads of a walk over a
// file's records and headers cost a copy instead of a call into the file each.
#pragma once

#include <QFile>
#include <vector>

namespace platform::media {

class FileWindow {
public:
    explicit FileWindow(QFile& file) : file_(file) {}

    // Copies up to `count` bytes from the position into `into` and moves past them; how many
    // were copied (fewer at the end of the file or when it cannot be read).
    qint64 read(char* into, qint64 count);
    // Moves the position; false when it is outside the file.
    bool seek(qint64 offset);
    qint64 pos() const { return pos_; }

private:
    bool fill();

    static constexpr qint64 WindowBytes = 64 * 1024;
    QFile& file_;
    std::vector<char> window_; // as large as the largest fill so far
    qint64 windowBytes_ = 0;   // of window_, read at the last fill
    qint64 windowStart_ = 0;   // the file's offset of window_[0]
    qint64 pos_ = 0;
    qint64 knownSize_ = -1; // the file's size when last asked
};

} // namespace platform::media
