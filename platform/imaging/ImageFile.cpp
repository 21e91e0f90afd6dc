/*
 * Turns a file name's extension into the codec that reads or writes the picture. A write passes
 * from writeImage() or writeImageInFolder() through writeImageWith(), which checks and normalises
 * its input, to encodeWhole(), which has encode() fill a work file and then commits it. A read
 * passes from readImage() to decode(), and its result is brought to one pixel format. The inner
 * functions report a bare cause, empty for success, and the outermost step adds the file name. The
 * installed WebP writer is the only state kept between calls.
 */
#include "platform/imaging/ImageFile.h"

#include "platform/imaging/GifCodec.h"
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/IcoCodec.h"
#include "platform/imaging/WebPCodec.h"
#include "platform/system/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <utility>

namespace platform::imaging {

namespace {

// Read by encode() without a lock, so it must not be exchanged while another thread may be writing
// a WebP picture.
StillWebPWriter stillWebPWriter = nullptr;

// The Qt plugin name of the formats Qt writes itself.
const char* qtFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Jpeg:
        return "jpeg";
    case ImageFormat::Tiff:
        return "tiff";
    // GIF, HEIF and WebP end here; encode() sends them to their own codecs before it asks for a Qt
    // name.
    default:
        return nullptr;
    }
}

QString writeWithQt(const QString& fileName, const QImage& image, const char* format, int quality) {
    QImageWriter writer(fileName, format);
    // For PNG, Qt reads the quality as the inverse of the compression level: lossless formats
    // keep their default compression.
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(quality);
    if (writer.write(image))
        return {};
    return writer.errorString();
}

bool isIcon(const QString& fileName) {
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("ico");
}

// Icons have no ImageFormat value, so they are picked out first; formatForFileName() would return
// nullopt for "ico" and the file would go to Qt's reader.
QImage decode(const QString& fileName, QString& cause) {
    if (isIcon(fileName))
        return readIco(fileName, cause);
    // An unknown extension counts as PNG only to reach the default branch: "scan.xyz" is still
    // tried by QImageReader, which is given no format and works it out itself.
    switch (formatForFileName(fileName).value_or(ImageFormat::Png)) {
    case ImageFormat::Heif:
        return readHeif(fileName, cause);
    case ImageFormat::WebP:
        return readWebP(fileName, cause);
    case ImageFormat::Gif:
        return readGif(fileName, cause);
    default:
        break;
    }
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        cause = reader.errorString();
    return image;
}

QString encode(const QString& fileName, const QImage& straight, ImageFormat format, int quality) {
    switch (format) {
    case ImageFormat::Gif:
        return writeGif(fileName, straight);
    case ImageFormat::Heif:
        return writeHeif(fileName, straight, quality);
    case ImageFormat::WebP:
        // An installed writer takes every WebP picture, whatever the quality; the lossless case at
        // 100 in writeWebP() then no longer applies.
        return stillWebPWriter ? stillWebPWriter(fileName, straight, quality)
                               : writeWebP(fileName, straight, quality);
    case ImageFormat::Jpeg:
        // JPEG has no alpha: the colours are written opaque.
        return writeWithQt(fileName, straight.convertToFormat(QImage::Format_RGB32), "jpeg",
                           quality);
    default:
        return writeWithQt(fileName, straight, qtFormatName(format), quality);
    }
}

// Encodes into a work file beside the entry the name stands for, which takes its name only when
// complete, so that an encoder failing half-way leaves neither a broken file nor a damaged
// earlier one, and nothing but a regular file is ever replaced.
QString encodeWhole(const QString& fileName, const QImage& straight, ImageFormat format,
                    int quality, platform::system::FileReplacement::Options options) {
    // The options are taken by value because the suffix is added to them here: "photo.JPG" gives
    // the suffix ".part.jpg".
    QString cause;
    // The work file ends in the format's extension: writers that add their own find it.
    options.workSuffix = QStringLiteral(".part.") + QFileInfo(fileName).suffix().toLower();
    platform::system::FileReplacement replacement(fileName, options);
    if (!replacement.prepare(&cause))
        return cause;
    cause = encode(replacement.workPath(), straight, format, quality);
    // The commit runs only after an encoding without a cause. A commit that fails without giving a
    // reason gets one here, since an empty string would be taken for success by the caller.
    if (cause.isEmpty() && !replacement.commit(&cause) && cause.isEmpty())
        cause = QStringLiteral("the file cannot be renamed");
    return cause;
}

QString cannotWrite(const QString& fileName, const QString& cause) {
    // Both values go into one arg() call, so a "%2" inside the file name is left as it is and not
    // replaced by the cause.
    return QStringLiteral("Cannot write %1: %2").arg(fileName, cause);
}

// Both refusals come before encodeWhole(), so an unknown extension or a null picture never touches
// the disk.
QString writeImageWith(const QString& fileName, const QImage& image, int quality,
                       const platform::system::FileReplacement::Options& options) {
    const std::optional<ImageFormat> format = formatForFileName(fileName);
    if (!format) {
        return cannotWrite(
            fileName,
            QStringLiteral("unknown image type \"%1\"").arg(QFileInfo(fileName).suffix()));
    }
    if (image.isNull())
        return cannotWrite(fileName, QStringLiteral("the picture is empty"));
    // Out-of-range values are brought to the nearest end: 150 becomes 100, which writeWebP() takes
    // as lossless, and -5 becomes 0.
    quality = std::clamp(quality, 0, 100);
    // The encoders are all handed straight alpha in one layout; a premultiplied picture passed on
    // unchanged would come out with darkened translucent colours.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const QString cause = encodeWhole(fileName, straight, *format, quality, options);
    return cause.isEmpty() ? QString() : cannotWrite(fileName, cause);
}

} // namespace

std::optional<ImageFormat> formatForFileName(const QString& fileName) {
    // Only the part after the last dot counts, so "a.png.JPG" is a JPEG. A name without a dot
    // gives an empty extension, which matches no entry.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    struct Entry {
        const char* ext;
        ImageFormat format;
    };
    static constexpr Entry table[] = {
        {"bmp", ImageFormat::Bmp},   {"png", ImageFormat::Png},   {"jpg", ImageFormat::Jpeg},
        {"jpeg", ImageFormat::Jpeg}, {"tif", ImageFormat::Tiff},  {"tiff", ImageFormat::Tiff},
        {"gif", ImageFormat::Gif},   {"heif", ImageFormat::Heif}, {"heic", ImageFormat::Heif},
        {"webp", ImageFormat::WebP},
    };
    for (const Entry& e : table) {
        if (ext == QLatin1String(e.ext))
            return e.format;
    }
    return std::nullopt;
}

QString writeImage(const QString& fileName, const QImage& image, int quality) {
    return writeImageWith(fileName, image, quality, {});
}

QString writeImageInFolder(const QString& fileName, const QImage& image,
                           const platform::system::FileIdentity& folder, int quality) {
    platform::system::FileReplacement::Options options;
    // Together with the folder's identity, this is all that sets the call apart from writeImage(),
    // which leaves the options at their defaults.
    options.links = platform::system::LinkAtName::Replaced;
    options.folder = folder;
    return writeImageWith(fileName, image, quality, options);
}

StillWebPWriter installStillWebPWriter(StillWebPWriter writer) {
    // The former writer is handed back so that a caller can put it in again when done.
    return std::exchange(stillWebPWriter, writer);
}

bool canWrite(ImageFormat format) {
    // HEIF is the one format that depends on the encoders present; the others are answered with
    // true without a test.
    return format != ImageFormat::Heif || heifEncoderAvailable();
}

QImage readImage(const QString& fileName, QString* error) {
    QString cause;
    const QImage image = decode(fileName, cause);
    if (image.isNull()) {
        // The message is built only for a caller that wants it, and on success `error` keeps
        // whatever it held.
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(fileName, cause);
        return {};
    }
    // The decoders return different layouts, for example straight alpha for a still WebP and
    // premultiplied for an animated one; callers get a single one.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int imageFrameCount(const QString& fileName) {
    switch (formatForFileName(fileName).value_or(ImageFormat::Png)) {
    case ImageFormat::Gif:
        return gifFrameCount(fileName);
    case ImageFormat::WebP:
        return webPFrameCount(fileName);
    default:
        return 1;
    }
}

} // namespace platform::imaging
