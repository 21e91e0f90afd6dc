#pragma once
// Internal to the layer: a media file's container opened for reading through a descriptor of
// the layer's own. What stands at a name may change between any two looks at it (a FIFO put
// there would block an open by name until a writer comes, a device never ends), so the file is
// opened once, without waiting, judged a regular file by what was opened, and every byte FFmpeg
// reads comes from that descriptor.

#include "platform/media/SourceReader.h"

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace platform::media::detail {

class MediaInput {
public:
    // Opens the regular file at `path` and its container. Throws MediaError with the reason
    // ("it is not a regular file." for a FIFO, a device or a folder) when it cannot.
    MediaInput(const std::string& path, const OpenOptions& options);
    // Opens the container of a file the caller opened and judged; `name` tells the container's
    // kind by its extension and names the file in errors. Reads a duplicate of `descriptor` at
    // positions of its own: the caller's descriptor and its offset stay the caller's.
    MediaInput(int descriptor, const std::string& name, const OpenOptions& options);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return format_; }

private:
    void release();
    void open(int descriptor, const std::string& name, const OpenOptions& options);
    static int read(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    int descriptor_ = -1;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

} // namespace platform::media::detail
