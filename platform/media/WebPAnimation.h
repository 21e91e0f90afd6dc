// The frames of an animated WebP file, each delivered as the whole composed canvas in
// premultiplied BGRA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

// The WebP file at `path` as a WebP of only the chunks that make its pictures (the extended and
// animation headers, the frames, the alpha and the picture data): metadata and chunks of other
// writers are passed over unread. The file is opened once, without waiting, and only as a
// regular file; its header and chunk list are judged before its data is read: more than
// MaxAnimationFrames frames or more than a few other chunks, or a picture chunk larger than its
// picture can use, are refused. Throws MediaError with the reason.
std::vector<uint8_t> readWebPFile(const std::string& path);

class WebPAnimation {
public:
    // Reads the file (readWebPFile) and walks its chunks once. Throws MediaError when it is not a
    // readable WebP file, is a still picture, has no frames, or a frame's picture is not the size
    // its frame states or does not lie on the canvas.
    explicit WebPAnimation(const std::string& path);
    // The same for the bytes of a WebP file already read.
    explicit WebPAnimation(std::vector<uint8_t> bytes);
    ~WebPAnimation();
    WebPAnimation(const WebPAnimation&) = delete;
    WebPAnimation& operator=(const WebPAnimation&) = delete;

    int width() const;
    int height() const;
    uint32_t backgroundColour() const;
    int loopCount() const;
    // Display time of each frame in milliseconds, in order.
    const std::vector<int>& durations() const;

    // The composed canvas of frame `index` (width() × height(), `pitch` bytes per row), composed
    // from the last frame at or before it that is drawn on a clear canvas, or on from the frame
    // held when that one is later. False when the frame cannot be decoded.
    bool decodeFrame(int index, uint8_t* canvas, int pitch);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
