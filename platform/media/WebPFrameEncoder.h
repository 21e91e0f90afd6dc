// Lossy VP8 frames for WebP files the program lays out itself: libwebp encodes a BGRA picture
// (its alpha ignored) and the payload of the "VP8 " chunk comes back. Calls share nothing, so
// frames can be encoded on several threads at once.
#pragma once

#include "platform/media/VideoConverter.h"

#include <cstdint>
#include <vector>

namespace platform::media {

// The VP8 key frame of a BGRA picture at `quality` (0..100, libwebp's scale), using one
// thread. Throws MediaError when the picture cannot be encoded.
std::vector<uint8_t> encodeWebPFrame(const PictureView& picture, int quality);

} // namespace platform::media
