// Animated pictures that cost a reader far more than their size, made byte by byte: GIF frames
// whose compressed pixels repeat the longest string the compressor's table holds, WebP
// animations of thousands of one-pixel frames, and WebP pictures of one colour that take a few
// bytes whatever their size.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace fixtures {

// How each frame of deferredClearGif ends.
enum class GifFrameEnd {
    RestoredToBackground,
    LeftInPlace,
    // Left in place, the frame stating a transparent colour that none of its pixels is: a reader
    // cannot tell from its header that the frame hides those before it.
    LeftInPlaceStatingATransparentColour,
};

// A GIF of `frames` frames of `side` × `side` pixels of one colour (white) on a screen as large.
// Once the compressor's table is full it is never cleared, and every code stands for about
// 4,000 pixels: a frame of 8192 × 8192 pixels takes some 25 KB.
QByteArray deferredClearGif(int side, int frames,
                            GifFrameEnd end = GifFrameEnd::RestoredToBackground);

// A GIF of `frames` frames of `side` × `side` pixels (`side` even) left in place, each of
// vertical stripes one pixel wide, white then black, except its first pixel, of the transparent
// colour: no frame covers the picture, and no run of its pixels is longer than one. Its
// compressor's table holds the longest stripes it can and is never cleared.
QByteArray stripedGif(int side, int frames);

// A WebP animation of `frames` frames of one opaque pixel (B 0x20, G 0x40, R 0x60), 10 ms each,
// drawn over each other without blending at the last pixel of a canvas of `canvasSide` ×
// `canvasSide` pixels (an odd side: a frame's place is stored halved).
QByteArray onePixelFramesWebP(int frames, int canvasSide = 1);

// The "VP8L" chunk of a lossless picture of `width` × `height` pixels all of colour `argb`
// (opaque: the picture says it has no alpha), made by hand: each of its five codes has a single
// symbol, so its pixels take no bits and the chunk about 20 bytes.
QByteArray oneColourLosslessChunk(int width, int height, uint32_t argb);

// The bytes of a RIFF chunk: its name, its size and its data padded to an even length.
QByteArray riffChunk(const char* name, const QByteArray& data);

// Sets the RIFF size of a WebP file to what `bytes` holds after its first eight bytes.
void fixRiffSize(QByteArray& bytes);

} // namespace fixtures
