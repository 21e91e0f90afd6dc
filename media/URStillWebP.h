// Still WebP pictures (frame exports, screenshots) written by the WebP encoder as one lossy VP8
// key frame: "RIFF", the size, "WEBP" and a single "VP8 " chunk.
#pragma once

#include <QImage>
#include <QString>

// Writes `straight` (QImage::Format_ARGB32) into `path`, which ends in ".webp", at `quality`
// (0..100; the picture's own alpha is not kept). An empty string on success, otherwise the cause;
// a failed write leaves no file.
QString WriteStillWebP(const QString& path, const QImage& straight, int quality);

// Makes WriteStillWebP the writer of every still WebP picture the image files write.
void InstallStillWebPWriter();
