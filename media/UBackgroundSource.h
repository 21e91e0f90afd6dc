#pragma once
// A replacement background read from a file: a picture (".gif", ".webp", ".png", ".jpg",
// ".jpeg", ".bmp": its first frame) or a video of any container the readers open, which loops.

#include "platform/render/Bitmap.h"

#include <QString>
#include <cstdint>
#include <memory>

class TVideoReaderEx;

class TRBackgroundSource {
public:
    TRBackgroundSource();
    ~TRBackgroundSource();
    TRBackgroundSource(const TRBackgroundSource&) = delete;
    TRBackgroundSource& operator=(const TRBackgroundSource&) = delete;

    // Opens `fileName` unless it is the file already open. A missing file gives no background
    // and is tried again on the next call; a file that cannot be decoded, or a video the
    // readers refuse or that lasts 0 ms, gives none until another file is asked for.
    // True when there is a background.
    bool Open(const QString& fileName);
    void Close();

    const QString& FileName() const { return FFileName; }
    bool IsVideo() const { return FReader != nullptr; }
    // The background `elapsedMs` after it was opened: a picture is always the same; a video
    // shows its frame at elapsedMs modulo its duration (negative times count as positive).
    // Null when there is none. A video's bitmap is the same one, rewritten in place.
    platform::render::BitmapPtr Frame(int64_t elapsedMs);

private:
    void OpenPicture();
    void OpenVideo();

    QString FFileName;
    platform::render::BitmapPtr FBitmap;
    std::unique_ptr<TVideoReaderEx> FReader;
    int FDurationMs = 0;
};
