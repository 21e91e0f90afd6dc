/*
 * Reads and writes WebP pictures with libwebp, leaving animations to media::WebPAnimation. Both
 * readers load the file's chunks, take the features from its header and branch on has_animation. A
 * still picture is decoded from the bytes already loaded, while an animation is opened again by
 * name because those bytes hold only its header. A MediaError does not leave this code: it becomes
 * an error text or a frame count of 0.
 */
#include "platform/imaging/WebPCodec.h"

#include "platform/media/MediaType.h"
#include "platform/media/WebPAnimation.h"

#include <QFile>
#include <cstdint>
#include <string>
#include <vector>
#include <webp/decode.h>
#include <webp/encode.h>

namespace platform::imaging {

namespace {

std::string localPath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

// The still picture's chunks of the file (only the extended header of an animation); empty with
// the reason in `error` when they cannot be read.
std::vector<uint8_t> readAll(const QString& fileName, QString& error) {
    try {
        return media::readWebPFile(localPath(fileName));
    } catch (const media::MediaError& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
}

// `features` may be used only after true. Empty data fails here too, which webPFrameCount() relies
// on when the file could not be read.
bool readFeatures(const std::vector<uint8_t>& data, WebPBitstreamFeatures& features) {
    return WebPGetFeatures(data.data(), data.size(), &features) == VP8_STATUS_OK;
}

// Each side of a WebP is below 16384 already; a picture that large must also come from a file
// large enough to hold it, so that a few bytes cannot ask for a gigabyte.
bool plausibleSize(const WebPBitstreamFeatures& features, qint64 fileBytes) {
    // At 16383 pixels a side, four bytes each, a picture takes about 1.07 GB. The limit is a fixed
    // allowance plus a share for each byte of the file.
    return qint64(features.width) * features.height <=
           media::MaxFreePixels + fileBytes * media::MaxPixelsPerFileByte;
}

QImage decodeStill(const std::vector<uint8_t>& data, const WebPBitstreamFeatures& features,
                   QString& error) {
    // This must come before the QImage is made, because its constructor allocates the whole
    // picture.
    if (!plausibleSize(features, qint64(data.size()))) {
        error = QStringLiteral("the file declares more picture than it can hold");
        return {};
    }
    QImage image(features.width, features.height, QImage::Format_ARGB32);
    if (image.isNull() ||
        !WebPDecodeBGRAInto(data.data(), data.size(), image.bits(), size_t(image.sizeInBytes()),
                            int(image.bytesPerLine()))) {
        error = QStringLiteral("damaged WebP picture");
        return {};
    }
    return image;
}

QImage firstFrame(const QString& fileName, QString& error) {
    try {
        media::WebPAnimation animation(localPath(fileName));
        QImage image(animation.width(), animation.height(), QImage::Format_ARGB32_Premultiplied);
        // A picture that could not be allocated and a frame that could not be decoded both fall
        // through to the same message, so a null result always carries an error.
        if (!image.isNull() &&
            animation.decodeFrame(0, -1, image.bits(), int(image.bytesPerLine())))
            return image;
        error = QStringLiteral("damaged WebP animation");
    } catch (const media::MediaError& e) {
        error = QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

QString writeWebP(const QString& fileName, const QImage& image, int quality) {
    uint8_t* output = nullptr;
    // 100 selects the lossless encoder, while 99 is already lossy at 99.0. Either way libwebp
    // allocates `output`, which has to be released with WebPFree() on each way out.
    const size_t size =
        quality >= 100 ? WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                                                int(image.bytesPerLine()), &output)
                       : WebPEncodeBGRA(image.constBits(), image.width(), image.height(),
                                        int(image.bytesPerLine()), float(quality), &output);
    if (size == 0) {
        WebPFree(output);
        return QStringLiteral("the WebP encoder failed");
    }
    QFile file(fileName);
    QString cause;
    // A short write counts as a failure, just as a file that cannot be opened does.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(output), qint64(size)) != qint64(size))
        cause = file.errorString();
    WebPFree(output);
    return cause;
}

QImage readWebP(const QString& fileName, QString& error) {
    const std::vector<uint8_t> data = readAll(fileName, error);
    WebPBitstreamFeatures features;
    // `error` must be empty on entry: text left from an earlier call would be taken for a failed
    // read, and the picture would be refused.
    if (!error.isEmpty() || !readFeatures(data, features)) {
        if (error.isEmpty())
            error = QStringLiteral("not a WebP picture");
        return {};
    }
    return features.has_animation ? firstFrame(fileName, error)
                                  : decodeStill(data, features, error);
}

int webPFrameCount(const QString& fileName) {
    QString error;
    const std::vector<uint8_t> data = readAll(fileName, error);
    WebPBitstreamFeatures features;
    // The text from readAll() is not looked at, since a failed read leaves no data and so ends
    // here with 0.
    if (!readFeatures(data, features))
        return 0;
    if (!features.has_animation)
        return 1;
    try {
        // The count is the number of frame durations, so no frame is decoded into an image here.
        return int(media::WebPAnimation(localPath(fileName)).durations().size());
    } catch (const media::MediaError&) {
        return 0;
    }
}

} // namespace platform::imaging
