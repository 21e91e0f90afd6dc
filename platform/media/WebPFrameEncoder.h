// Lossy VP8 frames for WebP files the program lays out itself: libwebp encodes a BGRA picture
// (its alpha ignored) and the payload of the "VP8 " chunk comes back. Calls share nothing, so
// frames can be encoded on several threads at once.
#pragma once

#include "platform/media/VideoConverter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

// A WebP picture is at most 16383 pixels wide and high.
constexpr int MaxWebPSide = 16383;
// A VP8 frame states how each 16 × 16 block is predicted in its first part, which holds at most
// 512 KB (less libwebp's 2 KB for the headers). Whatever the picture, the encoder gets a block's
// share down to about 10.4 bits (the costliest of the key frame's fixed-probability luma and
// chroma modes, two bits of segment, one of skip), by passes that drop finer predictions until
// it fits; with more blocks than these 11-bit shares fill, a picture may not fit at all, after
// minutes of such passes.
constexpr int64_t MaxWebPFrameBlocks = (int64_t(512 - 2) << 10) * 8 / 11;

// Empty when a picture of `width` × `height` can be encoded as one VP8 frame, otherwise why not.
std::string webPFrameSizeProblem(int width, int height);

// The VP8 key frame of a BGRA picture at `quality` (0..100, libwebp's scale), using one
// thread. Throws MediaError with the reason when the picture cannot be encoded (its size first:
// webPFrameSizeProblem).
std::vector<uint8_t> encodeWebPFrame(const PictureView& picture, int quality);

} // namespace platform::media
