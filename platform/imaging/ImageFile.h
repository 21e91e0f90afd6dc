// Still-image files: writing a picture as BMP, PNG, JPEG, TIFF, GIF, HEIF or WebP, chosen by the
// file name's extension, and reading such files back (and icons).
#pragma once

#include "platform/system/OpenFolder.h"

#include <QImage>
#include <QString>
#include <optional>

namespace platform::imaging {

enum class ImageFormat { Bmp, Png, Jpeg, Tiff, Gif, Heif, WebP };

/// The format named by the extension of `fileName`, in any letter case (".jpg" and ".jpeg",
/// ".tif" and ".tiff", ".heif" and ".heic"); nullopt for any other extension.
std::optional<ImageFormat> formatForFileName(const QString& fileName);

/// Writes `image` (any QImage format; premultiplied pixels are converted) to `fileName` in the
/// format its extension names. `quality` (0..100) steers the lossy formats; WebP goes to the
/// installed still WebP writer, or without one is written by libwebp, losslessly at 100. Returns an
/// empty string on success, otherwise a message naming the file and the cause. An unknown extension
/// is refused and nothing is written. The picture is written under a passing name beside the file
/// and renamed only when it is complete: a failed write leaves no file behind and an earlier file
/// of that name as it was.
[[nodiscard]] QString writeImage(const QString& fileName, const QImage& image, int quality = 100);

/// writeImage into the folder `folder` and no other: the new picture takes the place of what
/// stands at the name when that is no folder (a link there is replaced, never written through),
/// and a name that now leads into another folder is refused, so nothing outside the folder is
/// written.
[[nodiscard]] QString writeImageInFolder(const QString& fileName, const QImage& image,
                                         const platform::system::FileIdentity& folder,
                                         int quality = 100);

/// Writes `straight` (QImage::Format_ARGB32, straight alpha) as a still WebP picture into
/// `path`, which ends in ".webp", at `quality`; an empty string on success, otherwise the cause.
using StillWebPWriter = QString (*)(const QString& path, const QImage& straight, int quality);
/// Makes `writer` the writer of writeImage's WebP pictures (nullptr: libwebp's own); returns the
/// writer installed before.
StillWebPWriter installStillWebPWriter(StillWebPWriter writer);

/// Whether this machine can write `format` (HEIF needs an HEVC or AV1 encoder of libheif).
bool canWrite(ImageFormat format);

/// Reads an image file of one of the formats above or an icon (".ico", its largest picture);
/// the result is premultiplied 32-bit BGRA (QImage::Format_ARGB32_Premultiplied). Of an animated
/// GIF or WebP only the first frame is read. A null image with `error` set on failure.
QImage readImage(const QString& fileName, QString* error = nullptr);

/// The number of frames of a ".gif" or ".webp" file (1 for a still picture), 0 when it cannot be
/// read. Files of any other extension hold one picture: 1 without opening the file.
int imageFrameCount(const QString& fileName);

} // namespace platform::imaging
