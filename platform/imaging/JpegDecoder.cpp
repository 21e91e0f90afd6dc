#include "platform/imaging/JpegDecoder.h"

#include <QtGlobal>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace platform::imaging {

namespace {

// libjpeg's own buffers: a picture of one scan needs a few rows of blocks, one of a scan per
// component its whole coefficients (under 32 MB at 2048 pixels a side); a larger demand fails.
constexpr long MaxDecoderMemory = 64L << 20;

// The pixels as QImage::Format_RGB32 holds them in memory.
constexpr J_COLOR_SPACE Rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Damaged data is told by warnings, and decoded as far as it goes.
void onMessage(j_common_ptr, int) {}

// Called as the scans are read: a picture whose scans outnumber its components codes a
// component again, which costs a pass over all its blocks each time.
void onProgress(j_common_ptr info) {
    const auto* picture = reinterpret_cast<j_decompress_ptr>(info);
    if (picture->input_scan_number > picture->num_components)
        onError(info);
}

struct Decompression {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};

    Decompression() {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = onError;
        errors.base.emit_message = onMessage;
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = MaxDecoderMemory;
        progress.progress_monitor = onProgress;
        info.progress = &progress;
    }
    ~Decompression() { jpeg_destroy_decompress(&info); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;
};

// A side of `side` pixels decoded at `numerator` / 8, as libjpeg rounds it.
long scaledSide(JDIMENSION side, int numerator) {
    return (long(side) * numerator + 7) / 8;
}

// The numerator over 8 of the smallest scale whose picture covers `shown`.
int coveringScale(const jpeg_decompress_struct& info, QSize shown) {
    if (shown.isEmpty())
        return 8;
    for (int numerator = 1; numerator < 8; ++numerator)
        if (scaledSide(info.image_width, numerator) >= shown.width() &&
            scaledSide(info.image_height, numerator) >= shown.height())
            return numerator;
    return 8;
}

// Reads the header and sets the output up; false when the bytes hold no picture that is taken.
// An error leaves by a long jump: no object with a destructor lives in this frame.
bool readHeader(Decompression& d, const QByteArray& bytes, const JpegBounds& bounds) {
    if (setjmp(d.errors.jump))
        return false;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK || d.info.progressive_mode ||
        d.info.arith_code || (d.info.num_components != 1 && d.info.num_components != 3) ||
        d.info.image_width > JDIMENSION(bounds.largestSide) ||
        d.info.image_height > JDIMENSION(bounds.largestSide))
        return false;
    d.info.out_color_space = Rgb32;
    d.info.scale_num = static_cast<unsigned int>(coveringScale(d.info, bounds.shown));
    d.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

// Decodes the picture into `image`, of the output's size; false when it cannot be decoded.
bool readRows(Decompression& d, QImage& image) {
    if (setjmp(d.errors.jump))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image.scanLine(int(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray& bytes, const JpegBounds& bounds) {
    Decompression d;
    if (bytes.isEmpty() || !readHeader(d, bytes, bounds))
        return {};
    QImage image(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull() || !readRows(d, image))
        return {};
    return image;
}

} // namespace platform::imaging
