/*
 * Writes a QImage as a GIF with one picture through giflib, and reads GIF files through
 * media::GifAnimation. writeGif tries exactPalette first and turns to fixedPalette when there are
 * too many colours; both fill an Indexed with a palette and an index per pixel, which encodeGif
 * sends to giflib. The writing side reads rows as 32-bit QRgb, so the image must have that layout.
 * Failures come back as text, or as a count of 0 from gifFrameCount.
 */
#include "platform/imaging/GifCodec.h"

#include "platform/media/GifAnimation.h"
#include "platform/media/MediaType.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform::imaging {

namespace {

constexpr int PaletteSize = 256;
constexpr int LevelsR = 6, LevelsG = 7, LevelsB = 6;

struct Indexed {
    std::array<GifColorType, PaletteSize> palette{};
    // The palette index of transparent pixels, or -1 when there are none and the file needs no
    // transparency block.
    int transparent = -1;
    // One index per pixel, row after row without padding.
    std::vector<GifByteType> pixels;
};

bool isTransparent(QRgb p) {
    // A GIF pixel is either opaque or transparent, so alpha 127 becomes transparent and 128
    // opaque.
    return qAlpha(p) < 128;
}

// The exact palette when the picture holds at most 256 colours (one index kept for the
// transparent pixels when there are any); false when it holds more.
bool exactPalette(const QImage& image, Indexed& out) {
    std::unordered_map<QRgb, int> index;
    int used = 0;
    const int w = image.width();
    out.pixels.resize(size_t(w) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Transparent pixels share the key 0 whatever their colour. Opaque keys have the top
            // byte set, so even black, 0xFF000000, cannot collide with it.
            const QRgb key = isTransparent(row[x]) ? 0u : (row[x] | 0xFF000000u);
            // Inserts the next free index only for a new key; otherwise `it` leads to the index
            // given before.
            auto [it, added] = index.try_emplace(key, used);
            if (added) {
                // The 257th key ends the attempt and leaves `out` partly filled, so the caller has
                // to start afresh.
                if (used == PaletteSize)
                    return false;
                out.palette[used] = {GifByteType(qRed(key)), GifByteType(qGreen(key)),
                                     GifByteType(qBlue(key))};
                if (key == 0)
                    out.transparent = used;
                ++used;
            }
            out.pixels[size_t(y) * w + x] = GifByteType(it->second);
        }
    }
    return true;
}

int level(int value, int levels) {
    // Rounds to the nearest level: with 6 levels, 128 gives (640 + 127) / 255 = 3, and 255 gives
    // 5.
    return (value * (levels - 1) + 127) / 255;
}

// A fixed palette of 6 x 7 x 6 colours, the next index for transparency.
void fixedPalette(const QImage& image, Indexed& out) {
    // Blue runs fastest and red slowest, matching the index formula below. The caller must have
    // sized `pixels` already.
    int i = 0;
    for (int r = 0; r < LevelsR; ++r)
        for (int g = 0; g < LevelsG; ++g)
            for (int b = 0; b < LevelsB; ++b)
                out.palette[i++] = {GifByteType(r * 255 / (LevelsR - 1)),
                                    GifByteType(g * 255 / (LevelsG - 1)),
                                    GifByteType(b * 255 / (LevelsB - 1))};
    out.transparent = i;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            // Opaque white has levels 5, 6 and 5, so its index is (5 * 7 + 6) * 6 + 5 = 251, the
            // last colour before the transparent index 252.
            out.pixels[size_t(y) * w + x] =
                isTransparent(p)
                    ? GifByteType(out.transparent)
                    : GifByteType((level(qRed(p), LevelsR) * LevelsG + level(qGreen(p), LevelsG)) *
                                      LevelsB +
                                  level(qBlue(p), LevelsB));
        }
    }
}

QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("GIF error %1").arg(code);
}

QString encodeGif(GifFileType* gif, const QImage& image, Indexed& indexed) {
    // giflib accepts only powers of two as the number of colours, so the full 256 entries go in
    // even when fewer are used.
    ColorMapObject* map = GifMakeMapObject(PaletteSize, indexed.palette.data());
    if (!map)
        return QStringLiteral("out of memory");
    const int w = image.width(), h = image.height();
    int ok = EGifPutScreenDesc(gif, w, h, 8, 0, map);
    GifFreeMapObject(map);
    if (ok == GIF_OK && indexed.transparent >= 0) {
        // Graphics control block: transparency flag and index.
        GifByteType control[4] = {0x01, 0, 0, GifByteType(indexed.transparent)};
        // A graphics control block applies to the picture that follows it, so it has to be written
        // before the image descriptor.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    if (ok == GIF_OK)
        ok = EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int y = 0; ok == GIF_OK && y < h; ++y)
        ok = EGifPutLine(gif, indexed.pixels.data() + size_t(y) * w, w);
    return ok == GIF_OK ? QString() : gifError(gif->Error);
}

} // namespace

QString writeGif(const QString& fileName, const QImage& image) {
    Indexed indexed;
    if (!exactPalette(image, indexed)) {
        indexed = {};
        // exactPalette sized the pixels of the result just dropped, and fixedPalette writes
        // without resizing.
        indexed.pixels.resize(size_t(image.width()) * image.height());
        fixedPalette(image, indexed);
    }
    int error = 0;
    // giflib would create the file for its owner only; a picture is the user's like any file.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (!gif) {
        ::close(fd);
        return gifError(error);
    }
    QString cause = encodeGif(gif, image, indexed);
    // Closing writes the end of the file and closes the descriptor, so it is done after a failed
    // encoding too. The earlier error is kept, being nearer the cause.
    if (EGifCloseFile(gif, &error) != GIF_OK && cause.isEmpty())
        cause = gifError(error);
    return cause;
}

QImage readGif(const QString& fileName, QString& error) {
    try {
        media::GifAnimation gif(QFile::encodeName(fileName).toStdString());
        QImage image(gif.width(), gif.height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            error = QStringLiteral("out of memory");
            return {};
        }
        // A new QImage has undefined pixels, and the frame need not cover the whole screen.
        image.fill(Qt::transparent);
        gif.drawFrame(0, image.bits(), int(image.bytesPerLine()));
        return image;
    } catch (const media::MediaError& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
}

int gifFrameCount(const QString& fileName) {
    try {
        return int(media::GifAnimation(QFile::encodeName(fileName).toStdString()).frames().size());
    } catch (const media::MediaError&) {
        return 0;
    }
}

} // namespace platform::imaging
