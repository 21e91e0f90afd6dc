// Base of the readers of animated pictures (GIF, WebP): a frame table built from the frame
// delays, a composed picture of their own (premultiplied BGRA) and the fetch by time into a
// caller's premultiplied target. Their opaque-buffer GetFrame does nothing.
//
// Each frame is drawn over the picture of the frame before it, except a key frame, drawn on a
// clear picture. A picture is composed on from the nearest frame at or before it, and not before
// its key frame, of: the frame held, a composed picture kept on the way (ComposedCheckpoints:
// about every two canvases' worth of drawing, within a memory budget), a frame seen to draw every
// pixel opaque; else from its key frame. A seek to a frame composed before thus draws a bounded
// number of pixels, whatever the file.
#pragma once

#include "media/UVideoReader.h"
#include "platform/media/ComposedCheckpoints.h"

#include <optional>
#include <vector>

struct TFrameAnimated {
    bool Keyframe = true;
    int BeginTimeMs = -1; // inclusive range; a frame of delay 0 has an empty range
    int EndTimeMs = -1;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Disposal = 0;
    int KeyFrameId = 0;
};

using TFrameGIF = TFrameAnimated;
using TFrameWEBP = TFrameAnimated;

class TVideoReaderAnimated : public TVideoReader {
public:
    void GetFrame(int timeMs, const TFrameTarget& target) override;
    int GetBeginTime(int index) const override;

    std::vector<TFrameAnimated> FFrames; // entries 0..FNrFrames
    int LastFrameId = 0;
    // How many composed pictures the reader keeps to seek from, and how far apart; set before
    // the open (tests and fuzzing keep them close together to have them used).
    platform::media::CheckpointLimits FCheckpointLimits;

protected:
    // Sizes the table for these frame delays (ms), lays out their ranges back to back from 0,
    // sets FDurationMs to their sum and clears the composed picture. False (with FErrorText),
    // before anything is allocated, when the picture size is out of range. The reader then fills
    // each frame's rectangle and key frame.
    bool LayOutFrames(const std::vector<int>& delaysMs);
    // Draws frame `index` over the composed picture (pbuffer), which holds the picture of frame
    // `index` - 1, or anything when `index` is a key frame (the reader clears it then). True
    // when the frame drew every pixel of the picture opaque.
    virtual bool DrawFrame(int index) = 0;
    void Clear();

    std::vector<uint8_t> pbuffer; // FWidth × FHeight premultiplied BGRA, FWidth × 4 per row

private:
    // Brings the composed picture to frame `index`, the held one being LastFrameId.
    void Compose(int index);

    std::optional<platform::media::ComposedCheckpoints> FCheckpoints;
};
