/*
 * Turns one BGRA picture into the bare payload of a lossy VP8 chunk. The size is judged first, so
 * a picture that cannot fit is refused before libwebp does any work. libwebp then encodes into a
 * growing memory buffer as a small complete WebP file, and the chunk's payload is copied out of
 * it. Each failure leaves as a MediaError, and the picture and buffer are locals of the call.
 */
#include "platform/media/WebPFrameEncoder.h"

#include "platform/media/MediaType.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <webp/encode.h>

namespace platform::media {

namespace {

// A lossy still without alpha comes out as "RIFF", size, "WEBP" and one "VP8 " chunk.
constexpr size_t ChunkTagAt = 12;
// The tag at 12 takes four bytes and the chunk's length the next four, so the data starts at 20.
constexpr size_t PayloadAt = 20;

std::vector<uint8_t> vp8Payload(const WebPMemoryWriter& file) {
    if (file.size < PayloadAt || std::memcmp(file.mem + ChunkTagAt, "VP8 ", 4) != 0)
        throw MediaError("the WebP encoder did not give a VP8 frame");
    const uint8_t* size = file.mem + PayloadAt - 4;
    // The length is little-endian: bytes 10 27 00 00 in hex give 10000.
    const size_t length =
        size_t(size[0]) | size_t(size[1]) << 8 | size_t(size[2]) << 16 | size_t(size[3]) << 24;
    // The check above ensures at least 20 bytes, so this subtraction cannot wrap below zero.
    if (length > file.size - PayloadAt)
        throw MediaError("the WebP encoder gave a cut frame");
    return std::vector<uint8_t>(file.mem + PayloadAt, file.mem + PayloadAt + length);
}

std::string encodingError(WebPEncodingError code) {
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return "out of memory for the WebP encoder";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return "the picture is too large for one WebP frame";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return "the WebP picture would be larger than 4 GB";
    default:
        return "the WebP encoder failed (error " + std::to_string(int(code)) + ")";
    }
}

} // namespace

std::string webPFrameSizeProblem(int width, int height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0 || width > MaxWebPSide || height > MaxWebPSide)
        return "a WebP picture is 1 to " + std::to_string(MaxWebPSide) +
               " pixels wide and high, not " + size;
    // Partly covered blocks count whole: 17 x 16 pixels make 2 blocks. A picture of 16383 x 16383
    // passes the side check but has 1024 x 1024 = 1048576 blocks, beyond the limit of 379810, so
    // both checks are needed.
    const int64_t blocks = int64_t((width + 15) / 16) * ((height + 15) / 16);
    if (blocks > MaxWebPFrameBlocks)
        return "a WebP picture holds at most " + std::to_string(MaxWebPFrameBlocks) +
               " blocks of 16 x 16 pixels (about " +
               std::to_string(MaxWebPFrameBlocks * 256 / 1'000'000) + " million pixels); " + size +
               " has " + std::to_string(blocks);
    return {};
}

std::vector<uint8_t> encodeWebPFrame(const PictureView& picture, int quality) {
    if (picture.format != PixelFormat::Bgra || !picture.planes[0])
        throw MediaError("the WebP encoder takes BGRA pictures");
    if (const std::string problem = webPFrameSizeProblem(picture.width, picture.height);
        !problem.empty())
        throw MediaError(problem);
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, float(std::clamp(quality, 0, 100))))
        throw MediaError("the WebP encoder library does not match its headers");
    WebPPicture input;
    if (!WebPPictureInit(&input))
        throw MediaError("the WebP encoder library does not match its headers");
    input.width = picture.width;
    input.height = picture.height;
    // Frees what the import and the encoder allocate on every way out, throws included.
    const std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> owned(&input, WebPPictureFree);
    // The BGRX import skips the alpha byte, which keeps the output in the plain layout vp8Payload
    // expects.
    if (!WebPPictureImportBGRX(&input, picture.planes[0], picture.pitches[0]))
        throw MediaError("out of memory for a WebP picture");
    WebPMemoryWriter file;
    WebPMemoryWriterInit(&file);
    const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> written(
        &file, WebPMemoryWriterClear);
    input.writer = WebPMemoryWrite;
    input.custom_ptr = &file;
    if (!WebPEncode(&config, &input))
        throw MediaError(encodingError(input.error_code));
    // The payload is copied before the guards release the buffer.
    return vp8Payload(file);
}

} // namespace platform::media
