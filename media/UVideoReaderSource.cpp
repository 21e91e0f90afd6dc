#include "media/UVideoReaderSource.h"

#include "platform/render/Parallel.h"
#include "platform/system/BoundedRead.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using namespace platform::media;

namespace {
constexpr int Stream = SourceReader::FirstVideoStream;
// How far past the held picture's end the worker's pictures are worth waiting for (100 ns).
// Further ahead, decoding without converting every picture on the way is quicker; nearer, as
// when a slow paint skips a few pictures, keeping the worker spares restarting it with new
// buffers and a new converter.
constexpr int64_t PrefetchReach = 500 * TicksPerMs;
} // namespace

bool TVideoReaderSource::OpenTrack(QFile& file, const QString& fileName) {
    QString why;
    if (platform::system::openRegularFile(file, fileName, platform::system::LinkAtRead::Followed,
                                          &why))
        return true;
    FErrorText = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, why);
    return false;
}

bool TVideoReaderSource::OpenSource(const QFile& file, const QString& fileName,
                                    const OpenOptions& options) {
    try {
        preader = std::make_unique<SourceReader>(file.handle(), fileName.toStdString(), options);
        int64_t duration = preader->duration(Stream);
        if (duration <= 0)
            duration = preader->duration(SourceReader::MediaSource);
        FDurationMs = int(std::min<int64_t>(duration / TicksPerMs, INT32_MAX));
        if (FDurationMs <= 0) {
            FErrorText = QStringLiteral("The video has no duration");
            preader.reset();
            return false;
        }
        const MediaType type = preader->mediaType(Stream);
        if (!type.pictureConvertible)
            throw MediaError("The video's picture layout cannot be converted");
        if (type.width <= 0 || type.height <= 0 || type.width >= MaxPictureSide ||
            type.height >= MaxPictureSide)
            throw MediaError("The video's picture size is out of range");
        FWidth = type.width;
        FHeight = type.height;
        FFrameRate = type.frameRate;
        FFramePS = type.frameRate.rounded();
        preader->setStreamSelection(Stream, true);
        PARGB = std::make_shared<platform::render::PixelBuffer>(HeldBytes());
        std::memset(PARGB->data(), 0, HeldBytes());
        return true;
    } catch (const MediaError& error) {
        FErrorText = QString::fromStdString(error.what());
        preader.reset();
        return false;
    }
}

void TVideoReaderSource::Seek(int64_t position) {
    FPrefetch.reset();
    FAhead.clear();
    FSought = true;
    preader->seek(position + FSourceOffset);
}

std::optional<TDecodedPicture> TVideoReaderSource::NextPicture() {
    if (!FAhead.empty()) {
        TDecodedPicture picture = std::move(FAhead.front());
        FAhead.pop_front();
        return picture;
    }
    if (FPrefetch) {
        std::optional<TDecodedPicture> picture = FPrefetch->Next();
        // The worker stopped at the end or on a failure; later reads ask the decoder again.
        if (!picture)
            FPrefetch.reset();
        return picture;
    }
    SourceReader::ReadResult result = preader->readSample(Stream);
    if (result.status != SourceReader::ReadStatus::Sample)
        return std::nullopt;
    return TDecodedPicture(std::move(result.sample));
}

std::optional<TVideoReaderSource::TSampleSpan> TVideoReaderSource::ReadTo(int64_t target) {
    const bool forward = FHolding && !FSought;
    FSought = false;
    FEnded = false;
    if (target >= FHeldEnd + PrefetchReach)
        StopPrefetch();
    std::optional<TSampleSpan> span = ReadToSource(target + FSourceOffset);
    if (!span)
        return span;
    span->Time -= FSourceOffset;
    FHeldEnd = span->Time + span->Duration;
    if (forward) {
        DecodeAhead();
        // Reading on in equal steps: the worker converts only the pictures of the next steps.
        if (FPrefetch && FLastTarget >= 0)
            FPrefetch->Expect(target + FSourceOffset, target - FLastTarget);
    }
    if (FPrefetch)
        FPrefetch->KeepSamples(FKeepSamples);
    FLastTarget = target;
    return span;
}

void TVideoReaderSource::DecodeAhead() {
    if (FHolding && !FSought && !FEnded && !FPrefetch)
        FPrefetch = std::make_unique<TVideoPrefetch>(*preader, FWidth, FHeight);
}

std::optional<TVideoReaderSource::TSampleSpan> TVideoReaderSource::ReadToSource(int64_t target) {
    TDecodedPicture passed; // the last picture that starts at or before the target
    for (;;) {
        std::optional<TDecodedPicture> picture = NextPicture();
        if (!picture) {
            FEnded = true;
            if (passed.IsEmpty())
                return std::nullopt;
            // The last picture stays up to the end of the file.
            const int64_t end = int64_t(FDurationMs) * TicksPerMs;
            const int64_t duration =
                passed.Duration > 0 ? passed.Duration : std::max<int64_t>(end - passed.Time, 0);
            return Hold(std::move(passed), duration);
        }
        if (picture->Time > target) {
            if (passed.IsEmpty())
                return Hold(std::move(*picture), picture->Duration);
            // Containers need not store durations: a picture lasts until the next one starts.
            const int64_t span = picture->Time - passed.Time;
            FAhead.push_front(std::move(*picture));
            return Hold(std::move(passed), span);
        }
        if (picture->Duration > 0 && target < picture->Time + picture->Duration) {
            Recycle(passed);
            return Hold(std::move(*picture), picture->Duration);
        }
        Recycle(passed);
        passed = std::move(*picture);
    }
}

std::optional<TVideoReaderSource::TSampleSpan> TVideoReaderSource::Hold(TDecodedPicture&& picture,
                                                                        int64_t duration) {
    if (picture.IsConverted()) {
        // The worker's buffer becomes the held picture.
        HoldPixels(std::move(picture.Pixels));
        FPixelsHeld = true;
    } else {
        const Sample& sample = picture.Sample;
        if (sample.width() != FWidth || sample.height() != FHeight)
            return std::nullopt; // a picture of another size does not fit the caller's buffer
        FPixelsHeld = false;
        if (!FKeepSamples) {
            if (!ConvertToHeld(sample))
                return std::nullopt;
            FPixelsHeld = true;
        }
    }
    // The decoder's picture is kept only for a caller that takes it as decoded.
    FHeldSample = FKeepSamples ? std::move(picture.Sample) : Sample();
    FHolding = true;
    return TSampleSpan{picture.Time, duration};
}

void TVideoReaderSource::StopPrefetch() {
    if (!FPrefetch)
        return;
    for (TDecodedPicture& picture : FPrefetch->Stop())
        FAhead.push_back(std::move(picture));
    FPrefetch.reset();
}

void TVideoReaderSource::Recycle(TDecodedPicture& picture) {
    if (FPrefetch)
        FPrefetch->Recycle(std::move(picture.Pixels));
    picture.Pixels = {};
}

void TVideoReaderSource::HoldPixels(platform::render::PixelBuffer&& pixels) {
    if (FPrefetch && PARGB.use_count() == 1)
        FPrefetch->Recycle(std::move(*PARGB));
    PARGB = std::make_shared<platform::render::PixelBuffer>(std::move(pixels));
}

bool TVideoReaderSource::ConvertToHeld(const Sample& sample) {
    // Only this reader holds PARGB when the count is 1: no image can take it meanwhile.
    std::shared_ptr<platform::render::PixelBuffer> pixels =
        PARGB.use_count() == 1 ? PARGB
                               : std::make_shared<platform::render::PixelBuffer>(HeldBytes());
    try {
        FConverter.convert(sample, static_cast<uint8_t*>(pixels->data()), FWidth * 4);
    } catch (const MediaError&) {
        return false;
    }
    PARGB = std::move(pixels);
    return true;
}

bool TVideoReaderSource::ConvertHeld() {
    if (FPixelsHeld)
        return true;
    if (!ConvertToHeld(FHeldSample))
        return false;
    FPixelsHeld = true;
    return true;
}

void TVideoReaderSource::CopyHeld(uint8_t* dst) {
    // A picture that cannot be converted leaves the one before it.
    ConvertHeld();
    // A full-HD picture is 8 MB: copied on one thread it held up the paint of every frame that
    // shows it for a millisecond or more.
    const size_t rowBytes = size_t(FWidth) * 4;
    const auto* src = static_cast<const uint8_t*>(PARGB->data());
    platform::render::parallelRows(FHeight, FWidth, [&](int first, int last) {
        std::memcpy(dst + size_t(first) * rowBytes, src + size_t(first) * rowBytes,
                    size_t(last - first) * rowBytes);
    });
}

QImage TVideoReaderSource::ImageOfHeld() {
    // A picture that cannot be converted leaves the one before it.
    ConvertHeld();
    using Held = std::shared_ptr<platform::render::PixelBuffer>;
    auto* owner = new Held(PARGB);
    QImage image(
        static_cast<const uchar*>(PARGB->data()), FWidth, FHeight, qsizetype(FWidth) * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* held) { delete static_cast<Held*>(held); },
        owner);
    if (image.isNull())
        delete owner;
    return image;
}

Sample TVideoReaderSource::ShareHeld() const {
    try {
        return FHeldSample.share();
    } catch (const MediaError&) {
        return {};
    }
}

void TVideoReaderTable::GetFrame(uint32_t, int timeMs, uint8_t* dst) {
    FKeepSamples = false;
    if (MoveTo(timeMs))
        CopyHeld(dst);
}

QImage TVideoReaderTable::SharedFrame(int timeMs) {
    FKeepSamples = false;
    return MoveTo(timeMs) ? ImageOfHeld() : QImage();
}

Sample TVideoReaderTable::DecodedFrame(int timeMs) {
    FKeepSamples = true;
    return MoveTo(timeMs) ? ShareHeld() : Sample();
}

bool TVideoReaderTable::MoveTo(int timeMs) {
    const int last = FNrFrames;
    int t = ClampTime(timeMs, FFrames[1].BeginTimeMs, FFrames[size_t(last)].EndTimeMs);
    const TFrameMF& held = FFrames[size_t(LastFrameId)];
    if (held.BeginTimeMs <= t && t <= held.EndTimeMs)
        return true;
    int c = FindFrameIndex(FFrames, last, t);
    if (c == LastFrameId)
        return true;
    const int endMs = FFrames[size_t(last)].EndTimeMs;
    // Going back, or jumping into another group of pictures more than about a second ahead,
    // needs a seek; anything else decodes forward from where the decoder is.
    if (c <= LastFrameId ||
        (FFrames[size_t(c)].KeyFrameId != held.KeyFrameId && c > LastFrameId + FFramePS))
        Seek((t == endMs ? int64_t(endMs) : int64_t(t) + 1) * TicksPerMs);
    const int64_t target =
        (int64_t(t) + 1 >= endMs ? int64_t(endMs) - 1 : int64_t(t) + 1) * TicksPerMs;
    if (const std::optional<TSampleSpan> span = ReadTo(target))
        c = std::max(1, FindFrameIndex(FFrames, last,
                                       int(std::lround(double(span->Time) / double(TicksPerMs)))));
    LastFrameId = c;
    // Past the end of the stream the last picture decoded stands.
    return FHolding;
}

int TVideoReaderTable::GetBeginTime(int index) const {
    return index >= 1 && index <= FNrFrames ? FFrames[size_t(index)].BeginTimeMs : 0;
}

void TVideoReaderTable::OpenEvenTable(
    const QString& fileName,
    const std::function<std::optional<std::vector<int>>(QIODevice&)>& readKeyFrames) {
    FIsValid = false;
    QFile file;
    if (!OpenTrack(file, fileName) || !OpenSource(file, fileName, OpenOptions()))
        return;
    if (!FFrameRate.isValid()) {
        FErrorText = QStringLiteral("The video states no frame rate");
        return;
    }
    // Each frame takes at least a chunk header in the file; a stream that claims more frames
    // than that lies about its length or rate, and its table would not fit in memory.
    if (EvenFrameCount() > file.size() / MinFrameBytes + 1) {
        FErrorText = QStringLiteral("The video claims more frames than the file holds");
        return;
    }
    LayOutEvenTable(readKeyFrames(file));
    FIsValid = true;
}

int64_t TVideoReaderTable::EvenFrameCount() const {
    // Whole frames inside the duration, counted at the exact rate (29.97 fps stays 30000/1001);
    // the duration is truncated to whole milliseconds, so a frame that ends within the next
    // millisecond still counts.
    return (int64_t(FDurationMs) + 1) * FFrameRate.num / (FFrameRate.den * 1000);
}

void TVideoReaderTable::LayOutEvenTable(const std::optional<std::vector<int>>& keyFrames) {
    const Rational rate = FFrameRate;
    FNrFrames = int(std::clamp<int64_t>(EvenFrameCount(), 1, INT32_MAX / 2));
    FFrames.assign(size_t(FNrFrames) + 1, TFrameMF{});
    for (int i = 1; i <= FNrFrames; ++i) {
        TFrameMF& frame = FFrames[size_t(i)];
        frame.Time = (int64_t(i) - 1) * TicksPerSecond * rate.den / rate.num;
        frame.BeginTimeMs = int(frame.Time / TicksPerMs);
        frame.Keyframe = !keyFrames;
        if (i > 1)
            FFrames[size_t(i) - 1].EndTimeMs = frame.BeginTimeMs - 1;
    }
    // The last frame shows until the end of the file.
    FFrames[size_t(FNrFrames)].EndTimeMs =
        std::max(FDurationMs, FFrames[size_t(FNrFrames)].BeginTimeMs);
    for (int number : keyFrames.value_or(std::vector<int>()))
        if (number >= 1 && number <= FNrFrames)
            FFrames[size_t(number)].Keyframe = true;
    FinishTable();
}

void TVideoReaderTable::FinishTable() {
    int key = 1;
    for (int i = 1; i <= FNrFrames; ++i) {
        if (FFrames[size_t(i)].Keyframe)
            key = i;
        FFrames[size_t(i)].KeyFrameId = key;
    }
    FFrames[0] = TFrameMF{};
    LastFrameId = 0;
}
