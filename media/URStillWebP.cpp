#include "media/URStillWebP.h"

#include "media/UMFencoderWEBP.h"
#include "platform/imaging/ImageFile.h"

#include <QFile>
#include <cstdint>

namespace {

const QString Extension = QStringLiteral(".webp");
// Still pictures are written at the encoder's usual frame rate: a still has no duration.
constexpr int StillFramesPerSecond = 30;

// Why the encoder failed, never empty: an empty cause would pass for a written file.
QString FailureOf(const TMFEncoderWEBP& encoder) {
    return encoder.LastError().isEmpty() ? QStringLiteral("the WebP encoder failed")
                                         : encoder.LastError();
}

} // namespace

QString WriteStillWebP(const QString& path, const QImage& straight, int quality) {
    if (!path.endsWith(Extension))
        return QStringLiteral("a WebP picture's name ends in \"%1\"").arg(Extension);
    if (straight.format() != QImage::Format_ARGB32)
        return QStringLiteral("the WebP writer takes 32-bit pictures");
    // The encoder adds its extension to the name it is given.
    TMFEncoderWEBP encoder;
    encoder.SetParams(straight.width(), straight.height(), StillFramesPerSecond, quality, false, 0,
                      0, path.chopped(Extension.size()));
    if (encoder.StartEncode() != MF_S_OK)
        return FailureOf(encoder);
    const int32_t added = encoder.AddVideoFrame(straight.constBits());
    const int32_t stopped = encoder.StopEncode();
    if (added == MF_S_OK && stopped == MF_S_OK)
        return {};
    QFile::remove(path);
    return FailureOf(encoder);
}

void InstallStillWebPWriter() {
    platform::imaging::installStillWebPWriter(WriteStillWebP);
}
