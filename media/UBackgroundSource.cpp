#include "media/UBackgroundSource.h"

#include "media/UVideoReader.h"
#include "platform/imaging/ImageFile.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdlib>

using namespace platform::render;

namespace {

// Animated pictures show their first frame, like any picture: the readers of animated GIF and
// WebP compose premultiplied pictures and give nothing to the opaque frame fetch a video takes.
bool IsPictureFile(const QString& fileName) {
    static const QStringList pictures = {".gif", ".webp", ".png", ".jpg", ".jpeg", ".bmp"};
    return pictures.contains(TVideoReaderEx::ExtensionOf(fileName));
}

} // namespace

TRBackgroundSource::TRBackgroundSource() = default;
TRBackgroundSource::~TRBackgroundSource() = default;

bool TRBackgroundSource::Open(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        Close();
        return false;
    }
    if (fileName == FFileName)
        return FBitmap != nullptr;
    Close();
    FFileName = fileName;
    if (IsPictureFile(fileName))
        OpenPicture();
    else
        OpenVideo();
    return FBitmap != nullptr;
}

void TRBackgroundSource::Close() {
    FFileName.clear();
    FBitmap.reset();
    FReader.reset();
    FDurationMs = 0;
}

void TRBackgroundSource::OpenPicture() {
    const QImage image = platform::imaging::readImage(FFileName);
    if (!image.isNull())
        FBitmap = Bitmap::fromImage(image);
}

void TRBackgroundSource::OpenVideo() {
    auto reader = std::make_unique<TVideoReaderEx>(FFileName);
    if (!reader->IsValid() || reader->GetDurationMs() <= 0)
        return;
    FBitmap = Bitmap::create({uint32_t(reader->GetWidth()), uint32_t(reader->GetHeight())});
    if (!FBitmap)
        return;
    FDurationMs = reader->GetDurationMs();
    FReader = std::move(reader);
}

BitmapPtr TRBackgroundSource::Frame(int64_t elapsedMs) {
    if (!FReader || !FBitmap)
        return FBitmap;
    int64_t t = std::llabs(elapsedMs);
    if (t > FDurationMs)
        t %= FDurationMs;
    // The reader writes opaque rows of exactly the bitmap's width, top row first.
    FReader->GetFrame(int(t), FBitmap->image().bits());
    return FBitmap;
}
