// WebP files: a still picture read whole, and an animation read as it is drawn, its frames
// composed in premultiplied BGRA on a canvas the caller keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

// The WebP file at `path` as a WebP of only the chunks that make its still picture (the extended
// header, the alpha and the picture data): metadata and chunks of other writers are passed over
// unread. An animation comes back as its extended header alone, which says so: its frames are
// WebPAnimation's to read. The file is opened once, without waiting, and only as a regular file;
// its header and chunk list are judged before its data is read: more than MaxAnimationFrames
// frames or more than a few other chunks, or picture chunks larger than their picture can use,
// are refused. Throws MediaError with the reason.
std::vector<uint8_t> readWebPFile(const std::string& path);

// Where a frame lies on the canvas, and the last frame at or before it that is drawn on a clear
// canvas, from which its picture is composed at the latest.
struct WebPFrameLayout {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int key = 0;
};

class WebPAnimation {
public:
    // Opens the file as readWebPFile does and keeps it open. Only the headers are read here: the
    // chunk list, the canvas, the loop, and each frame's place, duration and settings and the
    // head of its picture; a frame's picture data is read from the file when the frame is drawn,
    // and only as far as its decoder takes it.
    // Throws MediaError when it is not a readable WebP file, is a still picture, has no frames,
    // has no animation header right after its extended header (and its colour profile), or a
    // frame does not lie on the canvas, holds no picture of the size it states, or is larger than
    // such a picture can use.
    explicit WebPAnimation(const std::string& path);
    ~WebPAnimation();
    WebPAnimation(const WebPAnimation&) = delete;
    WebPAnimation& operator=(const WebPAnimation&) = delete;

    int width() const;
    int height() const;
    uint32_t backgroundColour() const;
    int loopCount() const;
    // Display time of each frame in milliseconds, in order.
    const std::vector<int>& durations() const;
    // Frame `index`, one of durations().
    WebPFrameLayout frameLayout(int index) const;

    // Brings `canvas` (width() × height(), `pitch` bytes per row) to the composed picture of
    // frame `index`. `held` is the frame whose picture the canvas holds, as this call left it, or
    // -1 for none: the frames after it are drawn over it when no frame that starts on a clear
    // canvas lies between, else the picture is built again from the last such frame at or before
    // `index`. Only each drawn frame's rectangle is touched (the canvas is cleared at a frame that
    // starts on a clear one). A frame whose data cannot be read or decoded leaves its rectangle
    // clear. False when `index` is no frame, or when frame `index` was drawn and could not be.
    bool decodeFrame(int index, int held, uint8_t* canvas, int pitch);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
