#include "platform/media/GifWriter.h"

#include "platform/media/GifError.h"
#include "platform/media/GifLzw.h"
#include "platform/media/GifPalette.h"
#include "platform/media/MediaType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>
#include <vector>

namespace platform::media {

namespace {

constexpr int MaxGifSide = 65535;
const uint8_t LoopBlock[] = {1, 0, 0}; // sub-block 1: loop count 0, for ever

int bitsFor(int entries) {
    int bits = 1;
    while ((1 << bits) < entries)
        ++bits;
    return bits;
}

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

ColourMap makeColourMap(const std::vector<uint8_t>& palette) {
    const size_t colours = palette.size() / 3;
    const int entries = 1 << bitsFor(std::max<int>(int(colours), GifMinColours));
    std::vector<GifColorType> padded(size_t(entries), GifColorType{0, 0, 0});
    for (size_t c = 0; c < colours; ++c)
        padded[c] = GifColorType{palette[c * 3], palette[c * 3 + 1], palette[c * 3 + 2]};
    ColourMap map(GifMakeMapObject(entries, padded.data()));
    if (!map)
        throw MediaError("out of memory for a GIF palette");
    return map;
}

void validate(const GifFramePicture& p) {
    if (p.width <= 0 || p.height <= 0 || p.left < 0 || p.top < 0 || !p.bgra ||
        p.pitch < p.width * 4)
        throw MediaError("the GIF frame does not lie inside the picture");
    if (p.colours < GifMinColours || p.colours > GifMaxColours)
        throw MediaError("a GIF palette holds 2 to 256 colours");
    if (p.delayCs < 0 || p.delayCs > GifMaxDelayCs)
        throw MediaError("a GIF frame delay is 0 to 65535 hundredths of a second");
    if (p.transparent && p.transparentPitch < p.width)
        throw MediaError("the transparency mask is narrower than the GIF frame");
}

void validate(const GifIndexedFrame& f, int screenWidth, int screenHeight) {
    if (f.width <= 0 || f.height <= 0 || f.left < 0 || f.top < 0 ||
        f.left + f.width > screenWidth || f.top + f.height > screenHeight || f.codes.empty())
        throw MediaError("the GIF frame does not lie inside the picture");
    if (f.delayCs < 0 || f.delayCs > GifMaxDelayCs)
        throw MediaError("a GIF frame delay is 0 to 65535 hundredths of a second");
}

} // namespace

struct GifWriter::Impl {
    GifFileType* file = nullptr;
    int width = 0;
    int height = 0;
    int frames = 0;

    void check(int result, const char* what) const {
        if (result != GIF_OK)
            throw MediaError(std::string(what) + ": " + gifError(file->Error));
    }

    // The code stream in sub-blocks of at most 255 bytes, each after its length, then the empty
    // block that ends the picture (giflib has written the minimum code size).
    void writeCodes(const std::vector<uint8_t>& codes, int minCodeSize) {
        GifByteType block[256];
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t length = std::min<size_t>(255, codes.size() - at);
            block[0] = GifByteType(length);
            std::memcpy(block + 1, codes.data() + at, length);
            check(at == 0 ? EGifPutCode(file, minCodeSize, block) : EGifPutCodeNext(file, block),
                  "cannot write a GIF frame");
        }
        check(EGifPutCodeNext(file, nullptr), "cannot write a GIF frame");
    }

    void closeFile(bool mustSucceed) {
        if (!file)
            return;
        int error = 0;
        const int result = EGifCloseFile(file, &error);
        file = nullptr;
        if (mustSucceed && result != GIF_OK)
            throw MediaError("cannot complete the GIF file: " + gifError(error));
    }
};

GifWriter::GifWriter(const std::string& path, int width, int height, const std::string& comment)
    : impl_(std::make_unique<Impl>()) {
    if (width <= 0 || height <= 0 || width > MaxGifSide || height > MaxGifSide)
        throw MediaError("a GIF picture is 1 to 65535 pixels wide and high");
    int error = 0;
    // giflib would create the file for its owner only; a recording is the user's like any file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw MediaError("cannot create \"" + path + "\": " + std::strerror(errno));
    impl_->file = EGifOpenFileHandle(fd, &error);
    if (!impl_->file) {
        ::close(fd);
        throw MediaError("cannot create \"" + path + "\": " + gifError(error));
    }
    impl_->width = width;
    impl_->height = height;
    EGifSetGifVersion(impl_->file, true);
    try {
        impl_->check(EGifPutScreenDesc(impl_->file, width, height, 8, 0, nullptr),
                     "cannot write the GIF screen");
        impl_->check(EGifPutExtensionLeader(impl_->file, APPLICATION_EXT_FUNC_CODE),
                     "cannot write the loop block");
        impl_->check(EGifPutExtensionBlock(impl_->file, 11, "NETSCAPE2.0"),
                     "cannot write the loop block");
        impl_->check(EGifPutExtensionBlock(impl_->file, sizeof LoopBlock, LoopBlock),
                     "cannot write the loop block");
        impl_->check(EGifPutExtensionTrailer(impl_->file), "cannot write the loop block");
        impl_->check(EGifPutComment(impl_->file, comment.c_str()), "cannot write the comment");
    } catch (...) {
        impl_->closeFile(false);
        throw;
    }
}

GifWriter::~GifWriter() {
    impl_->closeFile(false);
}

GifIndexedFrame GifWriter::quantiseFrame(const GifFramePicture& picture,
                                         std::vector<uint8_t>& indexes) {
    validate(picture);
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (indexes.size() < count)
        indexes.resize(count);
    GifQuantised quantised =
        gifQuantise(GifPaletteSource{picture.width, picture.height, picture.bgra, picture.pitch,
                                     picture.transparent, picture.transparentPitch},
                    picture.colours, indexes.data());
    GifIndexedFrame frame;
    frame.left = picture.left;
    frame.top = picture.top;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.palette = std::move(quantised.palette);
    frame.transparentIndex = quantised.transparentIndex;
    frame.delayCs = picture.delayCs;
    frame.disposal = picture.disposal;
    return frame;
}

void GifWriter::compressFrame(GifIndexedFrame& frame, const std::vector<uint8_t>& indexes) {
    frame.codes = gifCompress(indexes.data(), size_t(frame.width) * size_t(frame.height),
                              gifMinCodeSize(int(frame.palette.size() / 3)));
}

void GifWriter::writeFrame(const GifIndexedFrame& frame) {
    if (!impl_->file)
        throw MediaError("the GIF file is closed");
    validate(frame, impl_->width, impl_->height);
    ColourMap map = makeColourMap(frame.palette);

    GraphicsControlBlock control{};
    control.DisposalMode = frame.disposal;
    control.UserInputFlag = false;
    control.DelayTime = frame.delayCs;
    control.TransparentColor = frame.transparentIndex;
    GifByteType extension[4] = {};
    EGifGCBToExtension(&control, extension);
    impl_->check(EGifPutExtension(impl_->file, GRAPHICS_EXT_FUNC_CODE, 4, extension),
                 "cannot write a GIF frame");
    impl_->check(EGifPutImageDesc(impl_->file, frame.left, frame.top, frame.width, frame.height,
                                  false, map.get()),
                 "cannot write a GIF frame");
    impl_->writeCodes(frame.codes, gifMinCodeSize(int(frame.palette.size() / 3)));
    ++impl_->frames;
}

void GifWriter::close() {
    impl_->closeFile(true);
}

int GifWriter::framesWritten() const {
    return impl_->frames;
}

} // namespace platform::media
