#include "platform/media/GifAnimation.h"

#include "platform/media/FileWindow.h"
#include "platform/media/GifError.h"
#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <gif_lib.h>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

namespace {

// giflib reads the one descriptor the reader opened, never the name again: what was judged is
// what is decoded.
int readOpenFile(GifFileType* gif, GifByteType* bytes, int count) {
    return int(
        static_cast<FileWindow*>(gif->UserData)->read(reinterpret_cast<char*>(bytes), count));
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;

std::vector<GifColorType> coloursOf(const ColorMapObject* map) {
    if (!map || map->ColorCount <= 0)
        return {};
    return {map->Colors, map->Colors + map->ColorCount};
}

} // namespace

struct GifAnimation::Impl {
    QFile file;
    FileWindow window{file}; // giflib reads a few bytes at a time
    GifHandle gif;
    int width = 0;
    int height = 0;
    int64_t fileBytes = 0;
    int64_t pixels = 0; // every frame's rectangle together
    std::vector<GifColorType> globalColours;
    std::vector<GifFrame> frames;
    std::vector<qint64> places;     // where each frame's image descriptor starts in the file
    std::vector<uint8_t> row;       // the indexes of the row being drawn
    GraphicsControlBlock control{}; // the first one stated for the next frame
    bool controlled = false;

    // Reads the records after the logical screen one by one, keeping only what frames need: no
    // extension's data is kept, each frame's rectangle is judged, and its pixels are passed over.
    void readRecords();
    bool readExtension();
    bool readImage();
    bool skipPixels();
    void resetControl();
    bool drawFrame(int index, uint8_t* canvas, int pitch);
    // Draws row `y` of the frame from `row`; false when a pixel of it on the canvas was left.
    bool drawRow(const GifFrame& frame, const std::vector<GifColorType>& colours, int y,
                 uint8_t* canvas, int pitch) const;
};

void GifAnimation::Impl::resetControl() {
    control = {};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    controlled = false;
}

void GifAnimation::Impl::readRecords() {
    resetControl();
    for (GifRecordType type = UNDEFINED_RECORD_TYPE;;) {
        // Whatever cannot be read ends the frames: those read so far are kept.
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            return;
        if (type == EXTENSION_RECORD_TYPE ? !readExtension()
                                          : type != IMAGE_DESC_RECORD_TYPE || !readImage())
            return;
    }
}

bool GifAnimation::Impl::readExtension() {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && !controlled) {
        DGifExtensionToGCB(block[0], block + 1, &control);
        controlled = true;
    }
    while (block)
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK)
            return false;
    return true;
}

bool GifAnimation::Impl::readImage() {
    if (frames.size() >= size_t(MaxAnimationFrames))
        throw MediaError("The GIF file has more than " + std::to_string(MaxAnimationFrames) +
                         " frames");
    // The record type was read: the image descriptor starts here.
    const qint64 offset = window.pos();
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return false;
    // giflib keeps a record of each frame read; these frames keep their own.
    GifFreeSavedImages(gif.get());
    gif->ImageCount = 0;
    const GifImageDesc& desc = gif->Image;
    pixels += int64_t(desc.Width) * desc.Height;
    checkDecodedSize(std::max(desc.Width, 1), std::max(desc.Height, 1), pixels, fileBytes);
    frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                      control.DisposalMode, control.TransparentColor});
    places.push_back(offset);
    resetControl();
    // A frame cut short is kept: its rows are drawn as far as its data reaches.
    return skipPixels();
}

bool GifAnimation::Impl::skipPixels() {
    int codeSize = 0;
    GifByteType* block = nullptr;
    int ok = DGifGetCode(gif.get(), &codeSize, &block);
    while (ok == GIF_OK && block)
        ok = DGifGetCodeNext(gif.get(), &block);
    return ok == GIF_OK;
}

bool GifAnimation::Impl::drawFrame(int index, uint8_t* canvas, int pitch) {
    const GifFrame& frame = frames[size_t(index)];
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    bool readable = window.seek(places[size_t(index)]) && DGifGetImageDesc(gif.get()) == GIF_OK;
    GifFreeSavedImages(gif.get());
    gif->ImageCount = 0;
    const std::vector<GifColorType> local =
        readable ? coloursOf(gif->Image.ColorMap) : std::vector<GifColorType>{};
    const std::vector<GifColorType>& colours = local.empty() ? globalColours : local;
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1.
    constexpr int Starts[] = {0, 4, 2, 1};
    constexpr int Steps[] = {8, 8, 4, 2};
    const int passes = readable && gif->Image.Interlace ? 4 : 1;
    row.assign(size_t(frame.width), 0);
    bool opaque = true;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = passes == 1 ? 1 : Steps[pass];
        for (int y = passes == 1 ? 0 : Starts[pass]; y < frame.height; y += step) {
            if (readable && DGifGetLine(gif.get(), row.data(), frame.width) != GIF_OK) {
                readable = false;
                row.assign(size_t(frame.width), 0);
            }
            opaque = drawRow(frame, colours, y, canvas, pitch) && opaque;
        }
    }
    return opaque && frame.left <= 0 && frame.top <= 0 && frame.left + frame.width >= width &&
           frame.top + frame.height >= height;
}

bool GifAnimation::Impl::drawRow(const GifFrame& frame, const std::vector<GifColorType>& colours,
                                 int y, uint8_t* canvas, int pitch) const {
    const int screenY = frame.top + y;
    if (screenY < 0 || screenY >= height)
        return true;
    const int x0 = std::max(0, frame.left);
    const int x1 = std::min(width, frame.left + frame.width);
    uint8_t* pixels = canvas + int64_t(screenY) * pitch;
    bool opaque = true;
    for (int x = x0; x < x1; ++x) {
        const int colour = row[size_t(x - frame.left)];
        if (colour == frame.transparent || colour >= int(colours.size())) {
            opaque = false;
            continue;
        }
        const GifColorType& rgb = colours[size_t(colour)];
        uint8_t* pixel = pixels + x * 4;
        pixel[0] = rgb.Blue;
        pixel[1] = rgb.Green;
        pixel[2] = rgb.Red;
        pixel[3] = 255;
    }
    return opaque;
}

GifAnimation::GifAnimation(const std::string& path) : impl_(std::make_unique<Impl>()) {
    QFile& file = impl_->file;
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open the GIF file: " + why.toStdString());
    int error = 0;
    impl_->gif.reset(DGifOpen(&impl_->window, readOpenFile, &error));
    const GifHandle& gif = impl_->gif;
    if (!gif)
        throw MediaError(std::string("Cannot open the GIF file: ") + gifError(error));
    impl_->fileBytes = file.size();
    checkDecodedSize(gif->SWidth, gif->SHeight, 0, impl_->fileBytes);
    impl_->width = gif->SWidth;
    impl_->height = gif->SHeight;
    impl_->globalColours = coloursOf(gif->SColorMap);
    impl_->readRecords();
    if (impl_->frames.empty())
        throw MediaError(std::string("Cannot read the GIF file: ") +
                         (gif->Error ? gifError(gif->Error) : "it has no frames"));
}

GifAnimation::~GifAnimation() = default;

int GifAnimation::width() const {
    return impl_->width;
}

int GifAnimation::height() const {
    return impl_->height;
}

const std::vector<GifFrame>& GifAnimation::frames() const {
    return impl_->frames;
}

bool GifAnimation::drawFrame(int index, uint8_t* canvas, int pitch) {
    return index >= 0 && index < int(impl_->frames.size()) &&
           impl_->drawFrame(index, canvas, pitch);
}

} // namespace platform::media
