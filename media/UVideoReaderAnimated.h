// Base of the readers of animated pictures (GIF, WebP): a frame table built from the frame
// delays, a composed picture of their own (premultiplied BGRA) and the fetch by time into a
// caller's premultiplied target. Their opaque-buffer GetFrame does nothing.
//
// Each frame is drawn over the picture of the frame before it, except a key frame, drawn on a
// clear picture. A picture is composed on from the nearest frame at or before it, and not before
// its key frame, of: the frame held, the survey's picture, a composed picture kept on the way
// (ComposedCheckpoints: about every two canvases' worth of drawing, within a memory budget), a
// frame seen to draw every pixel opaque; else from its key frame. A seek to a frame composed
// before thus draws a bounded number of pixels, whatever the file. The first seek far past what
// was ever composed would still draw every frame before it: a survey, a pass through the whole
// animation (on a thread of the caller's), keeps the pictures beforehand. A fetch that composes
// the frame after the last one surveyed surveys it: while the pictures are asked for in order
// (DecodeAhead), the survey leaves the frames to the fetches rather than compose each twice.
//
// Until then, and where no picture could be kept, the thread that paints asks with a bound
// (GetFrameWithin): it draws at most that much, and past SeekTime no frame after the one under
// way, and shows the picture composed on the way, and the caller's thread (WorkStep) draws the
// rest, running the survey up to the frame when the survey would reach it first, and tells when
// the frame is there. The thread that paints never waits for the caller's thread: while that one
// draws a frame, the target keeps its picture and the frame asked is left to it, which then
// holds the frame it reached for the paint that comes for it. Every picture shown is exact: the
// frame asked for, or one composed on the way to it, or the target's own.
//
// Memory: the reader's own picture is allocated at the first frame asked for. The pictures kept
// and the survey's picture take their bytes from the budget every reader shares
// (platform::media::AnimationBudget); a survey whose picture would take more than a quarter of it,
// or that finds it full, composes on the reader's own picture instead of a second one.
#pragma once

#include "media/UVideoReader.h"
#include "platform/media/ComposedCheckpoints.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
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
    // Draws at most `work` (ComposedCheckpoints::frameWork) toward the frame at `timeMs`, and
    // once SeekTime has passed since the call began (FClock), no frame after the one under way;
    // the first frame is always drawn, so that a clip played in order shows every frame; none is
    // drawn for the frame wanted already, which the clip's thread is drawing. Never waits for
    // the clip's thread's frame: while WorkStep runs and holds the reader, draws nothing and
    // leaves `target` as it was. True when `target` holds that frame. Else the frame is the one
    // wanted (the last one asked for so), `target` holds the picture composed on the way to it,
    // when there is one (a frame from its key frame on), or is left as it was, and WorkStep draws
    // the rest.
    bool GetFrameWithin(int timeMs, const TFrameTarget& target, int64_t work) override;
    // What a frame may cost the thread that paints: some tens of milliseconds, eight frames of
    // 1280 × 720 pixels. Playing forward, and seeks to frames composed before, stay within it for
    // pictures up to about that size.
    static constexpr int64_t SeekWork = int64_t(1) << 25;
    // What a frame may cost the thread that paints in time, on a machine too busy, or a build
    // too slow, for SeekWork to take that little.
    static constexpr std::chrono::milliseconds SeekTime{30};
    // The clock SeekTime is measured on; tests set one of their own.
    using Clock = std::chrono::steady_clock::time_point (*)();
    Clock FClock = &std::chrono::steady_clock::now;
    int GetBeginTime(int index) const override;

    // What a step of WorkStep did.
    enum class Work {
        Idle,    // nothing was left to do
        Drawn,   // a frame
        Reached, // the last frame of the frame wanted: ask for it again
    };
    // A step of the work left, for a thread of the caller's: a frame toward the frame wanted,
    // else a frame of the survey. Once the frame wanted is reached, nothing until the next
    // bounded call, which comes for it after the Reached: the caller then waits for work
    // (WaitForWork) rather than take the reader again. Each call other than GetFrameWithin
    // waits for at most the one step.
    Work WorkStep();
    // Waits until WorkStep has work again (a frame is wanted), or `stop` is requested, or
    // `until` has passed: false only then.
    bool WaitForWork(std::stop_token stop, std::chrono::steady_clock::time_point until =
                                               std::chrono::steady_clock::time_point::max());
    // The frame reached is no longer held for the thread that paints (which has not come for
    // it): the survey goes on, and a later fetch of the frame draws it again or finds it kept.
    void LetGoOfFrameReached();
    // The frames are about to be asked for in order (the clip plays): until a fetch goes back or
    // the play stops (StopDecodeAhead), WorkStep draws no frame of the survey that no fetch
    // wants, as the fetches survey them.
    void DecodeAhead() override;
    // The clip stopped playing: WorkStep surveys again.
    void StopDecodeAhead() override;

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
    // Where the composition of a frame starts: the picture held (LastFrameId), the survey's
    // picture or a picture kept, each of `Frame`; or on any picture, at frame `Frame` (a key
    // frame or one that covers the picture).
    struct Start {
        enum From { Held, Survey, Kept, Drawn } FromWhere = Drawn;
        int Frame = 0;
    };
    Start StartOf(int index) const;
    // WorkStep's step, with FStepping set.
    Work Step();
    // Brings the composed picture toward frame `index` (allocating it at the first call),
    // drawing at most `frames` frames and `work`, and after its first frame none once `until`
    // has passed: the frames it drew. A start other than the picture held is taken only with its
    // first frame, so that the picture always holds a frame: LastFrameId.
    int Compose(
        int index, int64_t work = INT64_MAX, int frames = INT_MAX,
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // The frame shown at `timeMs`.
    int FrameAt(int timeMs) const;
    // Frame `index` into `target` as GetFrameWithin gives it: whether it is that frame.
    bool Show(
        int index, const TFrameTarget& target, int64_t work,
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // Draws the next frame of the survey; hands its picture over when it is the frame wanted.
    void AdvanceSurvey();
    // FLock, taken before the clip's thread's next WorkStep takes it again; `unlessStepping`:
    // not taken (the lock returned empty) while WorkStep holds it.
    std::unique_lock<std::mutex> LockAheadOfWork(bool unlessStepping = false) const;
    // Whether WorkStep has something to do; under FLock.
    bool HasWork() const;
    // Wakes WaitForWork to look at the work again.
    void Wake() const;
    // Draws frame `index` over `canvas` and tells the pictures kept and the survey.
    void Draw(int index, uint8_t* canvas, int64_t& work);
    // Gives the survey a picture of its own, of the last frame it reached, when the budget has
    // room for it and the reader's own picture holds that frame (or before the first frame);
    // else the survey composes on the reader's own picture.
    void TakeSurveyCanvas();
    void LetSurveyCanvasGo();

    std::vector<uint8_t> pbuffer; // FWidth × FHeight premultiplied BGRA, FWidth × 4 per row
    std::optional<platform::media::ComposedCheckpoints> FCheckpoints;
    int64_t FWork = 0; // drawn on pbuffer since its last picture kept
    int64_t FFramesDrawn = 0;
    // The survey's picture, when it has one of its own, and the last frame surveyed (0: none,
    // FNrFrames: done): the picture holds that frame.
    std::vector<uint8_t> FSurveyCanvas;
    platform::media::BudgetShare FSurveyShare; // FSurveyCanvas's bytes
    int FSurveyed = 0;
    int64_t FSurveyWork = 0;
    int FWanted = 0; // the frame a bounded call could not reach, 0 for none
    // FWanted is reached and waits for the thread that paints, which the clip's thread asked to
    // come for it: until it does, the clip's thread draws nothing.
    bool FHeld = false;
    // The frame a bounded call asked for while the reader was held, 0 for none: the clip's
    // thread takes it as FWanted at its next step.
    std::atomic<int> FAsked = 0;
    std::atomic<bool> FPlaying = false; // see DecodeAhead
    // The clip's thread is in WorkStep, about to draw a frame or drawing it: a bounded call that
    // finds the reader held leaves the frame to it rather than wait.
    std::atomic<bool> FStepping = false;
    // Counts the changes that may give the clip's thread work, which WaitForWork waits on: a
    // change told without the reader's lock is never missed between the look and the wait.
    mutable uint32_t FWake = 0; // under FWakeLock
    mutable std::mutex FWakeLock;
    mutable std::condition_variable_any FWoken;
    // Held by the survey while it draws a frame, and by every other call.
    mutable std::mutex FLock;
    // Calls other than the clip's thread's waiting for FLock: WorkStep lets them have it first,
    // so that a whole fetch (export) waits for at most the one step under way, never for a run
    // of them.
    mutable std::atomic<int> FPainterWaiting = 0;
};
