// What the fuzz targets of the animated picture readers check: a file that opens shows each
// frame's picture the same whether it is reached frame after frame or by seeking back to it.
//
// Pictures are drawn on a large canvas by the same code as on a small one, only at a cost (under
// the fuzzer's instrumentation, a second or more per picture, its memory included) that would
// leave no time to try other inputs: a file whose pictures are larger is only judged by its
// headers.
#pragma once
#include "fuzz/ScratchFile.h"
#include "media/UVideoReaderAnimated.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz {

// The pixels drawn at most for one picture of a file that is drawn.
constexpr std::int64_t MaxDrawnPixels = 1 << 20;

// Pictures of the first frames at their begin times, in the order given.
inline std::vector<std::vector<std::uint8_t>> PicturesAt(TVideoReaderAnimated& reader,
                                                         const std::vector<int>& frames) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int frame : frames) {
        std::vector<std::uint8_t> picture(std::size_t(reader.FWidth) * reader.FHeight * 4);
        reader.GetFrame(reader.GetBeginTime(frame),
                        {picture.data(), reader.FWidth * 4, reader.FWidth, reader.FHeight});
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Opens the file with two readers of the kind and compares the pictures of up to `maxFrames`
// frames fetched forward with those fetched backward; aborts when they differ. The one that seeks
// back keeps a composed picture after every frame, in room for three, so that pictures are kept,
// let go and composed on from.
template <class Reader> void CheckForwardAndBack(const QString& path, int maxFrames) {
    Reader ahead;
    ahead.OpenFile(path, 0, 0);
    if (!ahead.FIsValid)
        return;
    std::vector<int> forward;
    for (int frame = 1; frame <= ahead.FNrFrames && frame <= maxFrames; ++frame)
        forward.push_back(frame);
    const auto inOrder = PicturesAt(ahead, forward);
    Reader back;
    const std::int64_t canvasBytes = std::int64_t(ahead.FWidth) * ahead.FHeight * 4;
    back.FCheckpointLimits = {3 * (canvasBytes + 64), 0, 1};
    back.OpenFile(path, 0, 0);
    if (!back.FIsValid)
        std::abort();
    const auto reversed = PicturesAt(back, {forward.rbegin(), forward.rend()});
    for (std::size_t i = 0; i < forward.size(); ++i)
        if (inOrder[i] != reversed[forward.size() - 1 - i])
            std::abort();
}

// The bytes as a picture file: its frames are counted (`frameCount(path)`) and, when
// `largestPicture(path, frames)`, the most pixels its canvas or one of its first `frames` frames
// takes, is small enough, it is read as a still picture (`readStill(path, error)` gives a picture
// or an error, never both) and as an animation.
template <class Reader, class ReadStill, class FrameCount, class LargestPicture>
void CheckPictureFile(const char* name, const std::uint8_t* data, std::size_t size,
                      ReadStill readStill, FrameCount frameCount, LargestPicture largestPicture) {
    constexpr int Frames = 16;
    const QString path = WriteScratchFile(name, data, size);
    if (path.isEmpty())
        return;
    frameCount(path);
    if (largestPicture(path, Frames) > MaxDrawnPixels)
        return;
    QString error;
    if (readStill(path, error).isNull() == error.isEmpty())
        std::abort();
    CheckForwardAndBack<Reader>(path, Frames);
}

} // namespace fuzz
