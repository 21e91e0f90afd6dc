/*
 * A worker thread repeats one cycle: wait for room in FReady, read a sample, convert it if it is
 * wanted, queue it and wake Next. Next takes pictures from the front, which frees room for the
 * worker, and Recycle sends used pixel buffers back to TakeBuffer. FLock guards the queue, the
 * spare buffers, the flags and the expectations, while FChanged signals both directions. Reading
 * and converting run without the lock. Next belongs before Stop, because a stop empties the queue
 * without setting FEnded, which Next waits for.
 */
#include "media/UVideoPrefetch.h"

#include "platform/media/MediaPlatform.h"

#include <algorithm>
#include <exception>
#include <utility>

using namespace platform::media;

// Sample is declared before Time and Duration and so is initialised first; both are read from the
// member, since the parameter has already been moved from.
TDecodedPicture::TDecodedPicture(platform::media::Sample&& sample)
    : Sample(std::move(sample)), Time(Sample.time()), Duration(Sample.duration()) {}

TVideoPrefetch::TVideoPrefetch(SourceReader& reader, int width, int height)
    : FReader(reader), FWidth(width), FHeight(height), FWorker([this] { Run(); }) {}

TVideoPrefetch::~TVideoPrefetch() {
    Stop();
}

std::deque<TDecodedPicture> TVideoPrefetch::Stop() {
    {
        // Setting the flag under the lock keeps it from falling between the worker's test of its
        // wait condition and its sleep, where the wake-up would be lost.
        std::lock_guard guard(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    if (FWorker.joinable())
        FWorker.join();
    // The worker queues what it reads before it looks at the stop again.
    return std::exchange(FReady, {});
}

std::optional<TDecodedPicture> TVideoPrefetch::Next() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FReady.empty() || FEnded; });
    // Pictures queued before the end are still handed out; only an empty queue reports it.
    if (FReady.empty())
        return std::nullopt;
    TDecodedPicture picture = std::move(FReady.front());
    FReady.pop_front();
    FChanged.notify_all();
    return picture;
}

void TVideoPrefetch::Recycle(platform::render::PixelBuffer&& pixels) {
    std::lock_guard guard(FLock);
    // The queue, the picture being converted and the one its user swaps out.
    if (pixels.data() && FSpare.size() < Capacity + 2)
        FSpare.push_back(std::move(pixels));
}

void TVideoPrefetch::Expect(int64_t time, int64_t step) {
    std::lock_guard guard(FLock);
    FExpectedTime = time;
    FExpectedStep = step;
}

void TVideoPrefetch::KeepSamples(bool keep) {
    std::lock_guard guard(FLock);
    FKeepSamples = keep;
}

// With FExpectedTime 0 and step 100, a picture at 250 gives k = 3, so time 300: a duration of 60
// reaches it (300 < 310), one of 40 does not. The minimum of 1 leaves out FExpectedTime itself.
bool TVideoPrefetch::Expected(int64_t time, int64_t duration) const {
    if (FKeepSamples)
        return false;
    if (FExpectedStep <= 0 || duration <= 0)
        return true;
    // The first expected time at or after the picture's start.
    const int64_t k =
        std::max<int64_t>(1, (time - FExpectedTime + FExpectedStep - 1) / FExpectedStep);
    return FExpectedTime + k * FExpectedStep < time + duration;
}

void TVideoPrefetch::Run() {
    ThreadScope media;
    for (;;) {
        {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FStop || FReady.size() < Capacity; });
            if (FStop)
                return;
        }
        std::optional<TDecodedPicture> picture = ReadNext();
        std::lock_guard guard(FLock);
        if (picture)
            FReady.push_back(std::move(*picture));
        else
            FEnded = true;
        FChanged.notify_all();
        if (FEnded)
            return;
    }
}

std::optional<TDecodedPicture> TVideoPrefetch::ReadNext() {
    try {
        SourceReader::ReadResult result = FReader.readSample(SourceReader::FirstVideoStream);
        if (result.status != SourceReader::ReadStatus::Sample)
            return std::nullopt;
        TDecodedPicture picture(std::move(result.sample));
        // The pixel buffers are sized for FWidth × FHeight, so a picture of another size must not
        // reach the converter.
        if (picture.Sample.width() != FWidth || picture.Sample.height() != FHeight)
            return picture;
        {
            // The guard ends before TakeBuffer, which locks FLock again; a std::mutex cannot be
            // locked twice by one thread.
            std::lock_guard guard(FLock);
            if (!Expected(picture.Time, picture.Duration))
                return picture;
        }
        platform::render::PixelBuffer pixels = TakeBuffer();
        try {
            FConverter.convert(picture.Sample, static_cast<uint8_t*>(pixels.data()), FWidth * 4);
        } catch (const MediaError&) {
            // Left as a sample: the owner's own conversion fails the same way.
            Recycle(std::move(pixels));
            return picture;
        }
        picture.Pixels = std::move(pixels);
        return picture;
    } catch (const std::exception&) {
        return std::nullopt; // no memory for a picture: the stream ends here for the worker
    }
}

platform::render::PixelBuffer TVideoPrefetch::TakeBuffer() {
    {
        std::lock_guard guard(FLock);
        if (!FSpare.empty()) {
            platform::render::PixelBuffer pixels = std::move(FSpare.back());
            FSpare.pop_back();
            return pixels;
        }
    }
    return platform::render::PixelBuffer(size_t(FWidth) * size_t(FHeight) * 4);
}
