#pragma once
// Copying a run of bytes from one open file into another: inside the kernel where the file
// systems allow it and the bytes keep their place within a memory page (no trip through the
// program's memory), else through a buffer of the program's with one read and one write per
// megabyte. A page-shifted kernel copy would write every page in two pieces, which costs more
// than the second memory copy it saves.

#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::system {

enum class CopyResult { Done, Failed, Canceled };

// Copies `size` bytes from the position of `from` to the position of `to` (both open) and
// leaves both positioned after them. `progress` runs after every `chunk` bytes (and after the
// last) with the bytes copied so far; returning false stops the copy (Canceled). Failed when
// either file fails or `from` ends first; `error`, when given, then tells why.
CopyResult copyFileBytes(QFile& from, QFile& to, std::int64_t size, std::int64_t chunk,
                         const std::function<bool(std::int64_t copied)>& progress,
                         QString* error = nullptr);

// Copies up to `bytes` from the descriptor `from` at `fromAt` to `to` at `toAt`, moving both
// offsets on (neither descriptor's own position is used or moved), through `buffer` when the
// kernel cannot do it. The bytes copied, fewer when `from` ends first; -1 on failure (errno
// tells why).
std::int64_t copyRange(int from, std::int64_t& fromAt, int to, std::int64_t& toAt,
                       std::int64_t bytes, std::vector<char>& buffer);

// The text of a failure of copyRange (or of the end of the source coming first).
QString copyFailureText(std::int64_t copied);

// Allocates the disk space for the first `size` bytes of the file at once, so that writing it
// needs no allocation per page; the file keeps its size (a file cut short stays short), and
// resizing it gives back what lies beyond its end. False where the file system cannot do it;
// writing then simply allocates as it goes.
bool reserveFileSpace(QFile& file, std::int64_t size);

} // namespace platform::system
