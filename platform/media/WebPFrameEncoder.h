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
// A VP8 frame states how each 16 × 16 block is predicted in its first part, of at most 512 KB
// (2 KB of them for libwebp's headers). When that part overflows, libwebp encodes again with
// fewer fine predictions, down to whole-block ones, which cost a block at most about 10.4 bits
// there (the costliest luma and chroma modes at the key frame's fixed odds, two bits of segment,
// one of skip). Up to this many blocks of 11 bits every picture fits; beyond, some pictures fail
// after minutes of such passes.
constexpr int64_t MaxWebPFrameBlocks = (int64_t(512 - 2) << 10) * 8 / 11;

// Empty when a picture of `width` × `height` can be encoded as one VP8 frame, otherwise why not.
std::string webPFrameSizeProblem(int width, int height);

// The VP8 key frame of a BGRA picture at `quality` (0..100, libwebp's scale), using one
// thread. Throws MediaError with the reason when the picture cannot be encoded (its size first:
// webPFrameSizeProblem).
std::vector<uint8_t> encodeWebPFrame(const PictureView& picture, int quality);

} // namespace platform::media
