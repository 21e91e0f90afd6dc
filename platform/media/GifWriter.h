// Writes an animated GIF file: the logical screen, an endless loop and a comment, then frames
// of any rectangle of the screen, each with its own palette made from its pixels, its delay
// and its disposal, and optionally a palette entry kept free for transparent pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

struct GifFramePicture {
    int left = 0; // the rectangle on the logical screen
    int top = 0;
    int width = 0;
    int height = 0;
    const uint8_t* bgra = nullptr; // the rectangle's top-left pixel, B G R A bytes
    int pitch = 0;                 // bytes from one row of `bgra` to the next
    // Pixels whose byte here is non-zero are written transparent, whatever their colour; the
    // palette then keeps one entry free for them. Null: every pixel is opaque.
    const uint8_t* transparent = nullptr; // one byte per pixel of the rectangle
    int transparentPitch = 0;
    int colours = 256; // palette entries at most, the transparent one included (2..256)
    int delayCs = 0;   // hundredths of a second, 0..65535
    int disposal = 1;  // the GIF disposal method: 1 leave in place, 2 restore to background
};

// A frame quantised to a palette of its own and compressed, ready to be written.
struct GifIndexedFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette; // R G B per entry
    std::vector<uint8_t> codes;   // the LZW code stream of the width × height indexes
    int transparentIndex = -1;    // -1: none
    int delayCs = 0;
    int disposal = 1;
};

// Limits of the GIF format.
constexpr int GifMaxDelayCs = 65535;
constexpr int GifMaxColours = 256;
constexpr int GifMinColours = 2;

class GifWriter {
public:
    // Creates the file and writes the logical screen (width × height), the loop block ("loop
    // for ever") and `comment`. Throws MediaError when the file cannot be created or the size
    // is not one a GIF can hold.
    GifWriter(const std::string& path, int width, int height, const std::string& comment);
    // Closes the file; a writer that was not closed leaves it without its trailer.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Quantises the picture to its own palette and compresses it, on any thread: frames can be
    // prepared side by side and written in order. Throws MediaError when its settings are out of
    // range. `indexes` is room for the picture's palette indexes that the caller keeps from one
    // frame to the next (grown when too small): fresh memory would cost a page fault per 4 KB.
    static GifIndexedFrame indexFrame(const GifFramePicture& picture,
                                      std::vector<uint8_t>& indexes) {
        GifIndexedFrame frame = quantiseFrame(picture, indexes);
        compressFrame(frame, indexes);
        return frame;
    }
    static GifIndexedFrame indexFrame(const GifFramePicture& picture) {
        std::vector<uint8_t> indexes;
        return indexFrame(picture, indexes);
    }
    // The two halves of indexFrame, for a caller that quantises while it has the picture and
    // compresses later without it: the frame without its code stream and the indexes, then the
    // code stream of the indexes.
    static GifIndexedFrame quantiseFrame(const GifFramePicture& picture,
                                         std::vector<uint8_t>& indexes);
    static void compressFrame(GifIndexedFrame& frame, const std::vector<uint8_t>& indexes);
    // Writes a quantised frame. Throws MediaError when the frame lies outside the screen or the
    // file cannot be written.
    void writeFrame(const GifIndexedFrame& frame);
    // Quantises the picture and writes it.
    void writeFrame(const GifFramePicture& picture) { writeFrame(indexFrame(picture)); }
    // Writes the trailer and closes the file. Throws MediaError when that fails.
    void close();

    int framesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::media
