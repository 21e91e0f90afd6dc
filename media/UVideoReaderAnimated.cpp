#include "media/UVideoReaderAnimated.h"

#include "media/UTimeSearch.h"
#include "platform/media/AnimationBudget.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// A survey has a picture of its own only when it takes at most this part of the shared budget.
constexpr int64_t SurveyCanvasPart = 4;

} // namespace

bool TVideoReaderAnimated::LayOutFrames(const std::vector<int>& delaysMs) {
    if (FWidth <= 0 || FHeight <= 0 || FWidth >= MaxPictureSide || FHeight >= MaxPictureSide) {
        FErrorText = QStringLiteral("The picture size is out of range");
        return false;
    }
    FNrFrames = int(delaysMs.size());
    FFrames.assign(delaysMs.size() + 1, TFrameAnimated{});
    int64_t begin = 0;
    for (int i = 1; i <= FNrFrames; ++i) {
        TFrameAnimated& frame = FFrames[size_t(i)];
        const int64_t end = begin + std::max(0, delaysMs[size_t(i) - 1]) - 1;
        frame.BeginTimeMs = int(std::min<int64_t>(begin, INT_MAX / 2));
        frame.EndTimeMs = int(std::min<int64_t>(end, INT_MAX / 2));
        frame.KeyFrameId = i;
        begin = end + 1;
    }
    if (FNrFrames > 0) {
        FFrames.back().EndTimeMs += 1;
        FDurationMs = FFrames.back().EndTimeMs;
    }
    FFrames[0].KeyFrameId = -1;
    LastFrameId = 0;
    pbuffer = {};
    FCheckpoints.emplace(FNrFrames + 1, FWidth, FHeight, FCheckpointLimits);
    return true;
}

void TVideoReaderAnimated::Clear(uint8_t* canvas) const {
    std::memset(canvas, 0, size_t(FWidth) * size_t(FHeight) * 4);
}

int TVideoReaderAnimated::GetBeginTime(int index) const {
    return index >= 1 && index <= FNrFrames ? FFrames[size_t(index)].BeginTimeMs : 0;
}

int TVideoReaderAnimated::Compose(int index) {
    if (pbuffer.empty()) {
        pbuffer.assign(size_t(FWidth) * size_t(FHeight) * 4, 0);
        LastFrameId = 0;
    }
    const int key = FFrames[size_t(index)].KeyFrameId;
    const platform::media::ComposedCheckpoints::Start start = FCheckpoints->nearest(key, index);
    int first = LastFrameId + 1;
    if (LastFrameId < std::max(key, start.frame) || LastFrameId > index) {
        FWork = 0;
        if (start.frame < 0) {
            first = key;
        } else if (start.covering) {
            first = start.frame;
        } else {
            FCheckpoints->restore(start.frame, pbuffer.data());
            first = start.frame + 1;
        }
    }
    for (int i = first; i <= index; ++i)
        Draw(i, pbuffer.data(), FWork);
    LastFrameId = index;
    return std::max(index - first + 1, 0);
}

void TVideoReaderAnimated::Draw(int index, uint8_t* canvas, int64_t& work) {
    const TFrameAnimated& frame = FFrames[size_t(index)];
    const bool covering = DrawFrame(index, canvas);
    FCheckpoints->drawn(index, int64_t(frame.Width) * frame.Height, covering, canvas, work);
}

bool TVideoReaderAnimated::SurveyStep() {
    const std::lock_guard lock(FLock);
    if (!FIsValid || FSurveyed >= FNrFrames)
        return false;
    if (FSurveyed++ == 0) {
        platform::media::AnimationBudget& budget = platform::media::AnimationBudget::shared();
        const int64_t bytes = int64_t(FWidth) * FHeight * 4;
        if (bytes <= budget.limit() / SurveyCanvasPart)
            FSurveyShare = platform::media::BudgetShare(budget, bytes);
        if (FSurveyShare)
            FSurveyCanvas.assign(size_t(bytes), 0);
    }
    if (FSurveyShare)
        Draw(FSurveyed, FSurveyCanvas.data(), FSurveyWork);
    else
        Compose(FSurveyed);
    if (FSurveyed == FNrFrames) {
        FSurveyCanvas = {};
        FSurveyShare = {};
    }
    return true;
}

bool TVideoReaderAnimated::Surveyed() const {
    const std::lock_guard lock(FLock);
    return FIsValid && FSurveyed >= FNrFrames;
}

void TVideoReaderAnimated::GetFrame(int timeMs, const TFrameTarget& target) {
    if (!FIsValid || FNrFrames <= 0 || !target.Bits)
        return;
    const std::lock_guard lock(FLock);
    const int t = ClampTime(timeMs, FFrames[1].BeginTimeMs, FFrames.back().EndTimeMs);
    const TFrameAnimated& held = FFrames[size_t(LastFrameId)];
    if (!(held.BeginTimeMs <= t && t <= held.EndTimeMs)) {
        FFramesDrawn += Compose(std::max(1, FindFrameIndex(FFrames, FNrFrames, t)));
    }
    const size_t rowBytes = size_t(FWidth) * 4;
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(target.Bits + int64_t(y) * target.Pitch, pbuffer.data() + y * rowBytes,
                    rowBytes);
}
