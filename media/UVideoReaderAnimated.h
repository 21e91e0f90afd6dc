// Base of the readers of animated pictures (GIF, WebP): a frame table built from the frame
// delays, a composed picture of their own (premultiplied BGRA) and the fetch by time into a
// caller's premultiplied target. Their opaque-buffer GetFrame does nothing.
//
// Each frame is drawn over the picture of the frame before it, except a key frame, drawn on a
// clear picture. A picture is composed on from the nearest frame at or before it, and not before
// its key frame, of: the frame held, a composed picture kept on the way (ComposedCheckpoints:
// about every two canvases' worth of drawing, within a memory budget), a frame seen to draw every
// pixel opaque; else from its key frame. A seek to a frame composed before thus draws a bounded
// number of pixels, whatever the file. The first seek far past what was ever composed would
// still draw every frame before it: a survey, a pass through the whole animation (on a thread of
// the caller's), keeps the pictures beforehand.
//
// Memory: the reader's own picture is allocated at the first frame asked for. The pictures kept
// and the survey's picture take their bytes from the budget every reader shares
// (platform::media::AnimationBudget); a survey whose picture would take more than a quarter of it,
// or that finds it full, composes on the reader's own picture instead of a second one.
#pragma once

#include "media/UVideoReader.h"
#include "platform/media/ComposedCheckpoints.h"

#include <cstdint>
#include <mutex>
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

    // Draws the next frame of the survey: the animation composed once from its first frame to
    // its last on a picture of the survey's own, keeping pictures to seek from on the way. May
    // run on another thread than the other calls, each of which then waits for at most the one
    // frame being drawn. False once the survey is done (its picture let go), or when the reader
    // is not valid.
    bool SurveyStep();
    // Whether the survey went through every frame.
    bool Surveyed() const;
    // The frames drawn to bring the picture to the times asked (the survey's not counted).
    int64_t FramesDrawn() const { return FFramesDrawn; }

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
    // Draws frame `index` over `canvas` (FWidth × FHeight, FWidth × 4 bytes per row), which holds
    // the picture of frame `index` - 1, or anything when `index` is a key frame (the reader
    // clears it then). True when the frame drew every pixel of the picture opaque.
    virtual bool DrawFrame(int index, uint8_t* canvas) = 0;
    // Clears `canvas`, a picture of FWidth × FHeight.
    void Clear(uint8_t* canvas) const;

private:
    // Brings the composed picture to frame `index`, the held one being LastFrameId (allocating
    // the picture at the first call): the frames it drew.
    int Compose(int index);
    // Draws frame `index` over `canvas` and tells the pictures kept.
    void Draw(int index, uint8_t* canvas, int64_t& work);

    std::vector<uint8_t> pbuffer; // FWidth × FHeight premultiplied BGRA, FWidth × 4 per row
    std::optional<platform::media::ComposedCheckpoints> FCheckpoints;
    int64_t FWork = 0; // drawn on pbuffer since its last picture kept
    int64_t FFramesDrawn = 0;
    // The survey's picture and the frame it holds (0: not started, past FNrFrames: done).
    std::vector<uint8_t> FSurveyCanvas;
    platform::media::BudgetShare FSurveyShare; // FSurveyCanvas's bytes
    int FSurveyed = 0;
    int64_t FSurveyWork = 0;
    // Held by the survey while it draws a frame, and by every other call.
    mutable std::mutex FLock;
};
