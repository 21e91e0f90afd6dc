/*
 * Moves a run of bytes between two open files in chunks, reporting after each one. A chunk goes to
 * the kernel's copy when its offsets allow it, and otherwise, or when the kernel refuses these
 * files, through a read-and-write loop whose buffer is kept between chunks. The offsets travel by
 * reference through the helpers, so each chunk continues where the last one stopped. A short count
 * means the source ended; -1 means failure.
 */
#include "platform/system/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::system {

namespace {

constexpr std::int64_t PageSize = 4096;
constexpr std::int64_t BufferBytes = std::int64_t(1) << 20;

// Errors taken to mean that the pair of files does not suit the kernel's copy, rather than that
// reading or writing failed.
bool unsupportedKernelCopy(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

// The kernel's copy, until done, the source's end or a failure; `unsupported` when these files
// cannot be copied this way at all (nothing was then copied by this call).
std::int64_t kernelCopy(int from, std::int64_t& fromAt, int to, std::int64_t& toAt,
                        std::int64_t bytes, bool& unsupported) {
    std::int64_t copied = 0;
    while (copied < bytes) {
        off_t fromOffset = off_t(fromAt);
        off_t toOffset = off_t(toAt);
        const ssize_t done =
            copy_file_range(from, &fromOffset, to, &toOffset, size_t(bytes - copied), 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            // Only a refusal before the first byte counts as unsupported: the offsets are then
            // untouched and the buffered copy can start from them. An error after some bytes is a
            // real failure.
            unsupported = copied == 0 && unsupportedKernelCopy(errno);
            return unsupported ? 0 : -1;
        }
        if (done == 0)
            break;
        fromAt += done;
        toAt += done;
        copied += done;
    }
    return copied;
}

// pwrite may take fewer bytes than asked, so the rest is sent again from where it stopped.
bool writeAll(int to, const char* data, std::int64_t bytes, std::int64_t& toAt) {
    while (bytes > 0) {
        const ssize_t done = pwrite(to, data, size_t(bytes), off_t(toAt));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        bytes -= done;
        toAt += done;
    }
    return true;
}

std::int64_t bufferedCopy(int from, std::int64_t& fromAt, int to, std::int64_t& toAt,
                          std::int64_t bytes, std::vector<char>& buffer) {
    buffer.resize(size_t(std::min(bytes, BufferBytes)));
    std::int64_t copied = 0;
    while (copied < bytes) {
        const ssize_t got =
            pread(from, buffer.data(),
                  size_t(std::min<std::int64_t>(bytes - copied, buffer.size())), off_t(fromAt));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        if (!writeAll(to, buffer.data(), got, toAt))
            return -1;
        fromAt += got;
        copied += got;
    }
    return copied;
}

} // namespace

std::int64_t copyRange(int from, std::int64_t& fromAt, int to, std::int64_t& toAt,
                       std::int64_t bytes, std::vector<char>& buffer) {
    // Offsets 5000 and 904 differ by 4096 and use the kernel; 5000 and 0 leave 904 over and go
    // through the buffer.
    if ((fromAt - toAt) % PageSize == 0) {
        bool unsupported = false;
        const std::int64_t copied = kernelCopy(from, fromAt, to, toAt, bytes, unsupported);
        if (!unsupported)
            return copied;
    }
    return bufferedCopy(from, fromAt, to, toAt, bytes, buffer);
}

// Reads errno, so call it before anything else can change it.
QString copyFailureText(std::int64_t copied) {
    return copied < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                      : QStringLiteral("The file ended before its size.");
}

CopyResult copyFileBytes(QFile& from, QFile& to, std::int64_t size, std::int64_t chunk,
                         const std::function<bool(std::int64_t copied)>& progress, QString* error) {
    if (size <= 0)
        return CopyResult::Done;
    // A chunk of 0 would ask for nothing and never end. With size 10 and chunk 4 the loop copies
    // 4, 4 and 2, reporting 4, 8 and 10.
    chunk = std::max<std::int64_t>(chunk, 1);
    // The copy works on the descriptors: what QFile holds in its buffers must be written
    // first, and both files are told their new positions afterwards.
    if (!to.flush())
        return CopyResult::Failed;
    std::int64_t fromAt = from.pos();
    std::int64_t toAt = to.pos();
    std::vector<char> buffer;
    std::int64_t copied = 0;
    CopyResult result = CopyResult::Done;
    while (result == CopyResult::Done && copied < size) {
        const std::int64_t want = std::min(size - copied, chunk);
        const std::int64_t done = copyRange(from.handle(), fromAt, to.handle(), toAt, want, buffer);
        if (done != want) {
            if (error)
                *error = copyFailureText(done);
            result = CopyResult::Failed;
            break;
        }
        copied += done;
        if (!progress(copied))
            result = CopyResult::Canceled;
    }
    // Runs after a failure or a cancel too, so both files stand where the copying stopped; a
    // failed seek turns even a finished copy into Failed.
    if (!from.seek(fromAt) || !to.seek(toAt))
        return CopyResult::Failed;
    return result;
}

bool reserveFileSpace(QFile& file, std::int64_t size) {
    // Never posix_fallocate: where the file system cannot reserve, it writes zeros instead.
    return size > 0 && fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0;
}

} // namespace platform::system
