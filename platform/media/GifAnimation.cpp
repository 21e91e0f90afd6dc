#include "platform/media/GifAnimation.h"

#include "platform/media/GifError.h"
#include "platform/media/MediaType.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <gif_lib.h>
#include <memory>
#include <vector>

namespace platform::media {

namespace {

// giflib reads the one descriptor the reader opened, never the name again: what was judged is
// what is decoded.
int readOpenFile(GifFileType* gif, GifByteType* bytes, int count) {
    const qint64 got =
        static_cast<QFile*>(gif->UserData)->read(reinterpret_cast<char*>(bytes), count);
    return got < 0 ? 0 : int(got);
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
    // A frame's pixels as palette indexes, with the palette and transparent index they use.
    struct Picture {
        std::vector<uint8_t> indexes;
        std::vector<GifColorType> colours; // empty: the global palette
        int transparent = NO_TRANSPARENT_COLOR;
    };

    int width = 0;
    int height = 0;
    int64_t fileBytes = 0;
    int64_t pixels = 0; // decoded so far, every frame together
    std::vector<GifColorType> globalColours;
    std::vector<GifFrame> frames;
    std::vector<Picture> pictures;
    GraphicsControlBlock control{}; // the first one stated for the next frame
    bool controlled = false;

    // Reads the records after the logical screen one by one, keeping only what frames need: no
    // extension's data is kept, and each frame's rectangle is judged before it is allocated.
    void readRecords(GifFileType* gif);
    bool readExtension(GifFileType* gif);
    bool readImage(GifFileType* gif);
    void resetControl();
    static bool readIndexes(GifFileType* gif, Picture& picture, int width, int height);
};

void GifAnimation::Impl::resetControl() {
    control = {};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    controlled = false;
}

void GifAnimation::Impl::readRecords(GifFileType* gif) {
    resetControl();
    for (GifRecordType type = UNDEFINED_RECORD_TYPE;;) {
        // Whatever cannot be read ends the frames: those read so far are kept.
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            return;
        if (type == EXTENSION_RECORD_TYPE ? !readExtension(gif)
                                          : type != IMAGE_DESC_RECORD_TYPE || !readImage(gif))
            return;
    }
}

bool GifAnimation::Impl::readExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && !controlled) {
        DGifExtensionToGCB(block[0], block + 1, &control);
        controlled = true;
    }
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

bool GifAnimation::Impl::readImage(GifFileType* gif) {
    if (DGifGetImageDesc(gif) != GIF_OK)
        return false;
    // giflib keeps a record of each frame read; these frames keep their own.
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
    const GifImageDesc& desc = gif->Image;
    pixels += int64_t(desc.Width) * desc.Height;
    checkDecodedSize(std::max(desc.Width, 1), std::max(desc.Height, 1), pixels, fileBytes);
    frames.push_back(
        {desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime, control.DisposalMode});
    Picture& picture = pictures.emplace_back();
    picture.colours = coloursOf(desc.ColorMap);
    picture.transparent = control.TransparentColor;
    resetControl();
    // A frame cut short keeps the rows it has; the rest stay colour 0.
    return readIndexes(gif, picture, desc.Width, desc.Height);
}

bool GifAnimation::Impl::readIndexes(GifFileType* gif, Picture& picture, int width, int height) {
    picture.indexes.assign(size_t(width) * size_t(height), 0);
    if (picture.indexes.empty()) {
        // Nothing to decode: the frame's code blocks are passed over.
        int codeSize = 0;
        GifByteType* block = nullptr;
        int ok = DGifGetCode(gif, &codeSize, &block);
        while (ok == GIF_OK && block)
            ok = DGifGetCodeNext(gif, &block);
        return ok == GIF_OK;
    }
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
    // every 2nd from 1.
    constexpr int Starts[] = {0, 4, 2, 1};
    constexpr int Steps[] = {8, 8, 4, 2};
    const int passes = gif->Image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = passes == 1 ? 1 : Steps[pass];
        for (int y = passes == 1 ? 0 : Starts[pass]; y < height; y += step)
            if (DGifGetLine(gif, picture.indexes.data() + size_t(y) * size_t(width), width) !=
                GIF_OK)
                return false;
    }
    return true;
}

GifAnimation::GifAnimation(const std::string& path) : impl_(std::make_unique<Impl>()) {
    QFile file;
    QString why;
    if (!system::openRegularFile(file, QFile::decodeName(path.c_str()),
                                 system::LinkAtRead::Followed, &why))
        throw MediaError("Cannot open the GIF file: " + why.toStdString());
    int error = 0;
    const GifHandle gif(DGifOpen(&file, readOpenFile, &error));
    if (!gif)
        throw MediaError(std::string("Cannot open the GIF file: ") + gifError(error));
    impl_->fileBytes = file.size();
    checkDecodedSize(gif->SWidth, gif->SHeight, 0, impl_->fileBytes);
    impl_->width = gif->SWidth;
    impl_->height = gif->SHeight;
    impl_->globalColours = coloursOf(gif->SColorMap);
    impl_->readRecords(gif.get());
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

void GifAnimation::drawFrame(int index, uint8_t* canvas, int pitch) const {
    if (index < 0 || index >= int(impl_->frames.size()))
        return;
    const GifFrame& frame = impl_->frames[size_t(index)];
    const Impl::Picture& picture = impl_->pictures[size_t(index)];
    const std::vector<GifColorType>& colours =
        picture.colours.empty() ? impl_->globalColours : picture.colours;
    const int x0 = std::max(0, frame.left);
    const int x1 = std::min(width(), frame.left + frame.width);
    const int y0 = std::max(0, frame.top);
    const int y1 = std::min(height(), frame.top + frame.height);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* source = picture.indexes.data() + int64_t(y - frame.top) * frame.width;
        uint8_t* row = canvas + int64_t(y) * pitch;
        for (int x = x0; x < x1; ++x) {
            const int colour = source[x - frame.left];
            if (colour == picture.transparent || colour >= int(colours.size()))
                continue;
            const GifColorType& rgb = colours[size_t(colour)];
            uint8_t* pixel = row + x * 4;
            pixel[0] = rgb.Blue;
            pixel[1] = rgb.Green;
            pixel[2] = rgb.Red;
            pixel[3] = 255;
        }
    }
}

} // namespace platform::media
