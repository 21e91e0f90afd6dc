// Animated pictures that cost a reader far more than their size, made byte by byte: GIF frames
// whose compressed pixels repeat the longest string the compressor's table holds, and WebP
// animations of thousands of one-pixel frames.
#pragma once

#include <QByteArray>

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

// A WebP animation on a canvas of one pixel: `frames` frames of one opaque pixel, 10 ms each.
QByteArray onePixelFramesWebP(int frames);

// The bytes of a RIFF chunk: its name, its size and its data padded to an even length.
QByteArray riffChunk(const char* name, const QByteArray& data);

// Sets the RIFF size of a WebP file to what `bytes` holds after its first eight bytes.
void fixRiffSize(QByteArray& bytes);

} // namespace fixtures
