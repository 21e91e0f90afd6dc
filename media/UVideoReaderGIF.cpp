/*
 * Opens a GIF through GifAnimation and fills the frame table from which the base class composes
 * pictures. OpenFile sets FIsValid only once the table is complete, as the base's fetches and
 * survey do nothing before that; DrawFrame then draws single frames when the base asks.
 */
#include "media/UVideoReaderGIF.h"

#include "platform/media/MediaType.h"

#include <vector>

using platform::media::GifAnimation;
using platform::media::GifFrame;

namespace {
constexpr int BackgroundDisposal = 2;

// A frame that covers the whole screen without a transparent colour hides every frame before
// it: the picture can be built from it, as after a clear.
bool hidesWhatWasBefore(const GifFrame& frame, int width, int height) {
    return frame.transparent < 0 && frame.left <= 0 && frame.top <= 0 &&
           frame.left + frame.width >= width && frame.top + frame.height >= height;
}
} // namespace

void TVideoReaderGIF::OpenFile(const QString& fileName, int64_t, uint32_t) {
    FIsValid = false;
    try {
        pdecoder = std::make_unique<GifAnimation>(fileName.toStdString());
    } catch (const platform::media::MediaError& error) {
        FErrorText = QString::fromStdString(error.what());
        return;
    }
    FWidth = pdecoder->width();
    FHeight = pdecoder->height();
    const std::vector<GifFrame>& frames = pdecoder->frames();
    std::vector<int> delays;
    for (const GifFrame& frame : frames)
        delays.push_back(frame.delayCs * 10);
    // Sizes FFrames and sets FNrFrames, so it must come before the loop below.
    if (!LayOutFrames(delays))
        return;
    int key = 1;
    for (int i = 1; i <= FNrFrames; ++i) {
        TFrameGIF& entry = FFrames[size_t(i)];
        const GifFrame& frame = frames[size_t(i) - 1];
        // Testing i == 1 first keeps i - 2, the previous frame's place in the decoder's list, from
        // going below 0.
        entry.Keyframe = i == 1 || frames[size_t(i) - 2].disposal == BackgroundDisposal ||
                         hidesWhatWasBefore(frame, FWidth, FHeight);
        if (entry.Keyframe)
            key = i;
        // With key frames 1 and 4, frames 1 to 3 get 1 and frame 5 gets 4.
        entry.KeyFrameId = key;
        entry.Left = frame.left;
        entry.Top = frame.top;
        entry.Width = frame.width;
        entry.Height = frame.height;
        entry.Disposal = frame.disposal;
    }
    FIsValid = true;
}

bool TVideoReaderGIF::DrawFrame(int index, uint8_t* canvas) {
    if (FFrames[size_t(index)].Keyframe)
        Clear(canvas);
    // The table counts from 1, the decoder from 0.
    return pdecoder->drawFrame(index - 1, canvas, FWidth * 4);
}
