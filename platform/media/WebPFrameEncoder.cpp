#include "platform/media/WebPFrameEncoder.h"

#include "platform/media/MediaType.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <webp/encode.h>

namespace platform::media {

namespace {

// A lossy still without alpha comes out as "RIFF", size, "WEBP" and one "VP8 " chunk.
constexpr size_t ChunkTagAt = 12;
constexpr size_t PayloadAt = 20;

std::vector<uint8_t> vp8Payload(const WebPMemoryWriter& file) {
    if (file.size < PayloadAt || std::memcmp(file.mem + ChunkTagAt, "VP8 ", 4) != 0)
        throw MediaError("the WebP encoder did not give a VP8 frame");
    const uint8_t* size = file.mem + PayloadAt - 4;
    const size_t length =
        size_t(size[0]) | size_t(size[1]) << 8 | size_t(size[2]) << 16 | size_t(size[3]) << 24;
    if (length > file.size - PayloadAt)
        throw MediaError("the WebP encoder gave a cut frame");
    return std::vector<uint8_t>(file.mem + PayloadAt, file.mem + PayloadAt + length);
}

} // namespace

std::vector<uint8_t> encodeWebPFrame(const PictureView& picture, int quality) {
    if (picture.format != PixelFormat::Bgra || !picture.planes[0])
        throw MediaError("the WebP encoder takes BGRA pictures");
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, float(std::clamp(quality, 0, 100))))
        throw MediaError("the WebP encoder library does not match its headers");
    WebPPicture input;
    if (!WebPPictureInit(&input))
        throw MediaError("the WebP encoder library does not match its headers");
    input.width = picture.width;
    input.height = picture.height;
    const std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> owned(&input, WebPPictureFree);
    if (!WebPPictureImportBGRX(&input, picture.planes[0], picture.pitches[0]))
        throw MediaError("out of memory for a WebP picture");
    WebPMemoryWriter file;
    WebPMemoryWriterInit(&file);
    const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> written(
        &file, WebPMemoryWriterClear);
    input.writer = WebPMemoryWrite;
    input.custom_ptr = &file;
    if (!WebPEncode(&config, &input))
        throw MediaError("the WebP encoder failed (error " + std::to_string(input.error_code) +
                         ")");
    return vp8Payload(file);
}

} // namespace platform::media
