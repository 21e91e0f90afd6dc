// Readers that decode through the media layer's source reader: the shared opening, reading
// forward to a time and the held picture (TVideoReaderSource), and the fetch by frame table of
// the MP4, AVI and WMV readers (TVideoReaderTable).
#pragma once

#include "media/UVideoPrefetch.h"
#include "media/UVideoReader.h"
#include "platform/media/SourceReader.h"
#include "platform/media/VideoConverter.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVideoReaderSource : public TVideoReader {
public:
    // A worker decodes the next pictures ahead: the reader is reading forward, picture after
    // picture, as while a video plays.
    bool Prefetching() const { return FPrefetch != nullptr; }
    // Starts decoding ahead from the held picture, unless a seek came after it or the stream
    // ended there.
    void DecodeAhead() override;

protected:
    // Time and duration (100 ns) of the sample a read took.
    struct TSampleSpan {
        int64_t Time = 0;
        int64_t Duration = 0;
    };

    // Opens the regular file at `fileName` into `file` without waiting, so that a FIFO or a
    // device put at the name blocks nothing. False (with FErrorText) when it is not a readable
    // regular file.
    bool OpenTrack(QFile& file, const QString& fileName);
    // Opens the decoder on the first video stream of `file` (opened by OpenTrack from
    // `fileName`; the decoder reads what was opened) and reads its duration, size and frame
    // rate. False (with FErrorText) when the file cannot be decoded or has no duration.
    bool OpenSource(const QFile& file, const QString& fileName,
                    const platform::media::OpenOptions& options);
    // Moves the decoder to the key frame at or before `position` (100 ns); failures are ignored:
    // the reader then reads on from where it is. Stops decoding ahead.
    void Seek(int64_t position);
    // Reads forward to the last sample that starts at or before `target` (100 ns), or to one
    // whose stored duration covers it, converts it into the held picture and returns its span:
    // the stored duration, else up to the next sample's start (that sample is kept for the next
    // read). The first sample stands when it starts after the target; when the stream ends
    // first, the last sample read stands up to the end of the file. Nothing when no sample was
    // read or the stream fails, in which case the held picture is unchanged.
    // A read that goes on from the held picture without a seek starts decoding ahead on a
    // worker, which the following reads take their pictures from.
    std::optional<TSampleSpan> ReadTo(int64_t target);
    // Copies the held picture to the caller's buffer (FWidth × 4 bytes per row), converting it
    // first when it is held as decoded.
    void CopyHeld(uint8_t* dst);
    // The held picture, converted first when it is held as decoded, as a read-only image of
    // the held memory, which stays the image's while it lives: later pictures go elsewhere.
    QImage ImageOfHeld();
    // The held picture as decoded, shared; empty when it was read for GetFrame.
    platform::media::Sample ShareHeld() const;

    std::unique_ptr<platform::media::SourceReader> preader;
    platform::media::VideoConverter FConverter; // the reading thread's, for pictures it decodes
    // The picture last delivered, FWidth × FHeight × 4 bytes; shared with the images made of
    // it (ImageOfHeld).
    std::shared_ptr<platform::render::PixelBuffer> PARGB;
    bool FHolding = false; // a decoded picture is held: in PARGB, or in FHeldSample
    // The caller takes the pictures as decoded (DecodedFrame): they are held unconverted.
    bool FKeepSamples = false;
    // The decoder's time of the reader's time 0 (100 ns): targets and seeks are moved by it and
    // sample times brought back.
    int64_t FSourceOffset = 0;

private:
    size_t HeldBytes() const { return size_t(FWidth) * size_t(FHeight) * 4; }
    // ReadTo in the decoder's times.
    std::optional<TSampleSpan> ReadToSource(int64_t target);
    // The picture read ahead, else the decoder's next one (the worker's while it decodes
    // ahead); nothing at the end or on failure.
    std::optional<TDecodedPicture> NextPicture();
    // Makes a picture the held one (its span `duration` long); nothing when it cannot be
    // converted.
    std::optional<TSampleSpan> Hold(TDecodedPicture&& picture, int64_t duration);
    // Converts the picture held as decoded into PARGB; false when that fails.
    bool ConvertHeld();
    // Converts `sample` into the held pixels, in a buffer of their own when an image shares
    // PARGB; false, with PARGB unchanged, when it cannot be converted.
    bool ConvertToHeld(const platform::media::Sample& sample);
    // Makes `pixels` the held ones; the buffer they replace goes back to the worker unless an
    // image still shares it.
    void HoldPixels(platform::render::PixelBuffer&& pixels);
    // Gives a picture's buffer back to the worker for a later picture.
    void Recycle(TDecodedPicture& picture);
    // Stops decoding ahead; the pictures the worker read come first in the next reads.
    void StopPrefetch();
    // Read past the last target, in order; delivered first by the next reads.
    std::deque<TDecodedPicture> FAhead;
    // The held picture as decoded, while the caller takes pictures that way (FKeepSamples).
    platform::media::Sample FHeldSample;
    bool FPixelsHeld = true;  // PARGB holds the held picture converted
    bool FSought = false;     // a seek came after the last read
    bool FEnded = false;      // the last read met the end of the stream or a failure
    int64_t FHeldEnd = 0;     // end of the held picture's span (100 ns)
    int64_t FLastTarget = -1; // the time asked for last (100 ns), -1 before the first
    // Declared after the decoder it reads, so that it stops before the decoder goes.
    std::unique_ptr<TVideoPrefetch> FPrefetch;
};

class TVideoReaderTable : public TVideoReaderSource {
public:
    void GetFrame(uint32_t index, int timeMs, uint8_t* dst) override;
    QImage SharedFrame(int timeMs) override;
    platform::media::Sample DecodedFrame(int timeMs) override;
    int GetBeginTime(int index) const override;

protected:
    // Opens a file whose frame table is laid out evenly (AVI, ASF): the decoder, then the key
    // frames that `readKeyFrames` finds in the container's own index.
    void
    OpenEvenTable(const QString& fileName,
                  const std::function<std::optional<std::vector<int>>(QIODevice&)>& readKeyFrames);
    // Lays out FNrFrames evenly spaced frames over FDurationMs at the exact frame rate (at least
    // one frame, so files shorter than one frame still show theirs), marks the given 1-based
    // frames as key frames (every frame when there is no index at all) and finishes the table.
    void LayOutEvenTable(const std::optional<std::vector<int>>& keyFrames);
    // The frames FDurationMs holds at FFrameRate.
    int64_t EvenFrameCount() const;
    // Makes the picture at timeMs the held one, reading or seeking as needed; false when none
    // is held.
    bool MoveTo(int timeMs);
    // Fills KeyFrameId from the key flags and sets the sentinel; LastFrameId back to none.
    void FinishTable();

    // The fewest bytes a frame takes in an AVI or ASF file: a chunk or payload header.
    static constexpr int64_t MinFrameBytes = 8;

    std::vector<TFrameMF> FFrames; // entries 0..FNrFrames
    int LastFrameId = 0;
};
