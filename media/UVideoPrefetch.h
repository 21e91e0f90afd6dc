// Decoding ahead while a video plays forward: a worker thread reads a source reader's next
// pictures and converts them to BGRA, so that the thread that asks for a picture only takes one
// that is ready instead of decoding and converting it while it paints.
#pragma once

#include "platform/media/Sample.h"
#include "platform/media/SourceReader.h"
#include "platform/media/VideoConverter.h"
#include "platform/render/PixelMemory.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One decoded picture on its way to a reader's held picture: the decoder's sample and, once
// converted, its BGRA pixels (the sample stays, for a user that takes it as decoded after all).
struct TDecodedPicture {
    TDecodedPicture() = default;
    explicit TDecodedPicture(platform::media::Sample&& sample);

    bool IsEmpty() const { return Sample.isEmpty(); }
    bool IsConverted() const { return Pixels.data() != nullptr; }

    platform::media::Sample Sample;       // the decoder's picture
    platform::render::PixelBuffer Pixels; // width × height × 4 bytes once converted, else none
    int64_t Time = 0;                     // presentation time and duration in 100 ns, as stored
    int64_t Duration = 0;
};

class TVideoPrefetch {
public:
    // Pictures the worker keeps ready at most; it waits while that many are unclaimed.
    static constexpr size_t Capacity = 3;

    // Starts the worker on the first video stream of `reader`, which nothing else may touch
    // until the prefetch is destroyed. Pictures of width × height are converted; others pass
    // through as samples (the reader refuses them itself).
    TVideoPrefetch(platform::media::SourceReader& reader, int width, int height);
    // Stops the worker and waits for it: the decoder is the owner's again, positioned after the
    // last picture the worker read; pictures nobody took are lost (see Stop).
    ~TVideoPrefetch();
    TVideoPrefetch(const TVideoPrefetch&) = delete;
    TVideoPrefetch& operator=(const TVideoPrefetch&) = delete;

    // The decoder's next picture in presentation order, waiting for the worker when none is
    // ready yet; nothing once the stream ended or failed (the worker has then stopped).
    std::optional<TDecodedPicture> Next();
    // Keeps a picture buffer its user is done with for a later picture.
    void Recycle(platform::render::PixelBuffer&& pixels);
    // The user will ask for the pictures shown at `time` + k × `step` (100 ns, k ≥ 1) next, as
    // an export at a lower frame rate does: pictures none of those times falls in are handed
    // over as samples, unconverted (the user converts one itself if it takes it after all). A
    // step of 0 or less: every picture is converted.
    void Expect(int64_t time, int64_t step);
    // The user takes the pictures as decoded samples (an export hands them to the encoder as
    // they are): none is converted while `keep` holds.
    void KeepSamples(bool keep);
    // Stops the worker and waits for it; the pictures it read that nobody took, in order, so
    // that the owner can read on from the decoder without losing any.
    std::deque<TDecodedPicture> Stop();

private:
    void Run();
    // The next sample, converted when it is expected; nothing at the end of the stream or on a
    // failure.
    std::optional<TDecodedPicture> ReadNext();
    // Whether one of the expected times falls in [time, time + duration); under FLock.
    bool Expected(int64_t time, int64_t duration) const;
    // A buffer for a converted picture: a recycled one, else one from the pixel memory pool,
    // whose large pages spare the worker the page faults of fresh memory while playback starts.
    platform::render::PixelBuffer TakeBuffer();

    platform::media::SourceReader& FReader;
    const int FWidth;
    const int FHeight;
    platform::media::VideoConverter FConverter; // the worker's own: the owner keeps using its
    std::mutex FLock;
    std::condition_variable FChanged; // a picture was queued or claimed, or the worker stops
    std::deque<TDecodedPicture> FReady;
    std::vector<platform::render::PixelBuffer> FSpare;
    bool FStop = false;
    bool FEnded = false;
    int64_t FExpectedTime = 0;
    int64_t FExpectedStep = 0;
    bool FKeepSamples = false;
    std::thread FWorker; // last: it starts once everything it uses exists
};
