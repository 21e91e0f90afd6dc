/*
 * Opens an animated WebP with the platform decoder, copies each frame's rectangle and key frame
 * into the 1-based FFrames table, and draws single frames onto a canvas. DrawFrame needs the
 * decoder that OpenFile creates.
 */
#include "media/UVideoReaderWEBP.h"

#include "platform/media/MediaType.h"

void TVideoReaderWEBP::OpenFile(const QString& fileName, int64_t, uint32_t) {
    FIsValid = false;
    try {
        pdecoder = std::make_unique<platform::media::WebPAnimation>(fileName.toStdString());
    } catch (const platform::media::MediaError& error) {
        FErrorText = QString::fromStdString(error.what());
        return;
    }
    FWidth = pdecoder->width();
    FHeight = pdecoder->height();
    FBackColor = pdecoder->backgroundColour();
    FLoopCount = pdecoder->loopCount();
    if (!LayOutFrames(pdecoder->durations()))
        return;
    // The decoder numbers frames from 0.
    for (int i = 1; i <= FNrFrames; ++i) {
        const platform::media::WebPFrameLayout layout = pdecoder->frameLayout(i - 1);
        TFrameWEBP& frame = FFrames[size_t(i)];
        frame.Left = layout.left;
        frame.Top = layout.top;
        frame.Width = layout.width;
        frame.Height = layout.height;
        // The decoder's key 0 becomes entry 1; a frame that is its own key is a key frame.
        frame.KeyFrameId = layout.key + 1;
        frame.Keyframe = frame.KeyFrameId == i;
    }
    FIsValid = true;
}

// Index 3 draws decoder frame 2 over frame 1, in rows of FWidth * 4 bytes.
bool TVideoReaderWEBP::DrawFrame(int index, uint8_t* canvas) {
    // The decoder draws the frame alone over the picture of the one before, or on a clear one.
    pdecoder->decodeFrame(index - 1, index - 2, canvas, FWidth * 4);
    return false;
}
