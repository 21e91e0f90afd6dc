// Composed pictures of an animation kept at intervals, so that bringing the picture to a frame
// draws only the frames since the nearest one kept rather than every frame since the last that
// starts on a clear canvas. GIF and WebP frames are drawn over the picture before them: without
// these, a step back in an animation whose first frame is its only clear start redraws the
// whole file.
//
// A picture is kept once the frames drawn since the last one kept (or since a clear start) have
// cost about eight times what coding it costs (about two canvases of drawn pixels), so keeping
// pictures costs a small part of the drawing, and a seek to a frame composed before redraws a
// bounded amount. Pictures are kept run-length
// coded (animations hold large areas of one colour, cleared areas above all), or deflated when
// their runs are too short for that to pay (stripes, dithering), within a memory budget of the
// reader's and the one all readers share (AnimationBudget): when either is full, every other
// picture is let go and the interval doubles.
// Frames that drew every pixel of the picture themselves are noted too: the picture is composed
// from them on any canvas, at no memory.
#pragma once

#include "platform/media/AnimationBudget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::media {

// How many composed pictures are kept and how far apart. Work is counted in pixels coded or
// restored (drawing a pixel of a frame costs a few, and each frame some more): a picture is kept
// once the frames drawn since the last one cost as much as coding `canvasesBetween` canvases,
// or `minimumWork`, whichever is more.
struct CheckpointLimits {
    int64_t bytes = int64_t(128) << 20; // what the pictures kept take at most
    int64_t canvasesBetween = 8;
    int64_t minimumWork = 1 << 20;
    // Whose bytes the pictures take, beside `bytes`; nullptr: the one every reader shares.
    AnimationBudget* shared = nullptr;
};

class ComposedCheckpoints {
public:
    // Pictures of `width` × `height` premultiplied BGRA pixels without row gaps, of frames
    // 0 .. `frames` - 1.
    ComposedCheckpoints(int frames, int width, int height, CheckpointLimits limits = {});

    struct Start {
        int frame = -1;        // -1: none
        bool covering = false; // the frame draws the whole picture itself: draw it, on anything
    };
    // The last frame in `first` .. `index` from which frame `index` can be composed: one whose
    // picture is kept (restore it, then draw the frames after it) or one that covers the picture.
    Start nearest(int first, int index) const;
    // Brings `canvas` to the kept picture of `frame` (nearest() gave it, not covering).
    void restore(int frame, uint8_t* canvas) const;

    // Frame `frame` was drawn over `canvas` (the picture now composed up to it), drawing
    // `pixels` pixels; `covering` when it drew every pixel of the canvas. Keeps the picture when
    // enough was drawn since the last one. `work` is what the composition going on (the
    // caller's) drew since its last picture kept, covering frame or start: zero when it starts
    // again from a clear canvas, a kept picture or a covering frame. Compositions on several
    // canvases each keep their own.
    void drawn(int frame, int64_t pixels, bool covering, const uint8_t* canvas, int64_t& work);

    // The work of drawing a frame of `pixels` pixels, and of restoring (or copying) a picture.
    static int64_t frameWork(int64_t pixels);
    int64_t pictureWork() const { return pixels_; }

    // For tests: the pictures kept, the bytes they take, and the work between two.
    size_t kept() const { return pictures_.size(); }
    int64_t keptBytes() const { return bytes_; }
    int64_t interval() const { return interval_; }

private:
    // A picture's runs as coded: `size` words.
    struct Words {
        std::unique_ptr<uint32_t[]> words;
        size_t size = 0;
    };
    // A picture kept: its runs, or its bytes deflated; and its bytes in the shared budget.
    struct Picture {
        Words runs;
        std::vector<unsigned char> deflated;
        BudgetShare share;
        int64_t bytes() const;
    };

    bool isCovering(int frame) const;
    // The picture on `canvas` coded in runs, when they take at most `limit` words.
    std::optional<Words> coded(const uint8_t* canvas, size_t limit) const;
    // Keeps the picture of `frame`, `spacing` drawn since the one before.
    void keep(int frame, const uint8_t* canvas, int64_t spacing);
    // Lets every other picture go (the one picture when it is alone) and widens the interval.
    void thin(int64_t spacing);
    // Doubles the interval, from the `spacing` of the pictures kept when that is wider: new
    // pictures are kept as far apart as the ones left.
    void widen(int64_t spacing);

    int64_t pixels_;
    int64_t budget_;
    AnimationBudget* shared_;
    int64_t interval_;
    int64_t bytes_ = 0;
    std::map<int, Picture> pictures_;
    std::vector<uint64_t> covering_; // one bit per frame
};

} // namespace platform::media
