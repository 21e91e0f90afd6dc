// The frames of an animated GIF file: the logical screen, each frame's rectangle, delay and
// disposal, and each frame's pixels as premultiplied BGRA (transparent pixels all zero), decoded
// from the file when drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delayCs = 0;      // hundredths of a second
    int disposal = 0;     // the GIF disposal method (2 = restore to background)
    int transparent = -1; // the palette index drawn transparent, -1 for none
};

class GifAnimation {
public:
    // Opens the file and reads its records, passing over each frame's pixels: only the frames'
    // rectangles, delays, disposals and places in the file are kept, so what the reader holds
    // does not grow with what the frames decode to. Throws MediaError when it is not a readable
    // GIF, has no frame or no logical screen size, or has more than MaxAnimationFrames frames.
    explicit GifAnimation(const std::string& path);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    int width() const;
    int height() const;
    const std::vector<GifFrame>& frames() const;

    // Decodes frame `index` from the file, row by row, over the picture `canvas` (width() ×
    // height(), `pitch` bytes per row): the frame's opaque pixels replace those below, its
    // transparent pixels leave them; the parts of its rectangle outside the logical screen are
    // dropped. The rows of a frame cut short that its data does not reach are colour 0. True
    // when the frame drew every pixel of the canvas opaque: the canvas below no longer shows.
    bool drawFrame(int index, uint8_t* canvas, int pitch);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
