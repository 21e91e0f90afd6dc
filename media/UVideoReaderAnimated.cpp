#include "media/UVideoReaderAnimated.h"

#include "media/UTimeSearch.h"
#include "platform/media/AnimationBudget.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stop_token>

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

TVideoReaderAnimated::Start TVideoReaderAnimated::StartOf(int index) const {
    const int key = FFrames[size_t(index)].KeyFrameId;
    const platform::media::ComposedCheckpoints::Start kept = FCheckpoints->nearest(key, index);
    Start start;
    if (kept.frame < 0)
        start = {Start::Drawn, key};
    else
        start = {kept.covering ? Start::Drawn : Start::Kept, kept.frame};
    // The frame a start's picture holds before anything is drawn on it.
    int reached = start.FromWhere == Start::Drawn ? start.Frame - 1 : start.Frame;
    if (!pbuffer.empty() && LastFrameId >= std::max(start.Frame, 1) && LastFrameId <= index) {
        start = {Start::Held, LastFrameId};
        reached = LastFrameId;
    }
    if (!FSurveyCanvas.empty() && FSurveyed > reached && FSurveyed >= key && FSurveyed <= index)
        start = {Start::Survey, FSurveyed};
    return start;
}

int TVideoReaderAnimated::Compose(int index, int64_t work, int frames,
                                  std::chrono::steady_clock::time_point until) {
    if (pbuffer.empty()) {
        pbuffer.assign(size_t(FWidth) * size_t(FHeight) * 4, 0);
        LastFrameId = 0;
    }
    const auto frameWork = [this](int i) {
        const TFrameAnimated& frame = FFrames[size_t(i)];
        return platform::media::ComposedCheckpoints::frameWork(int64_t(frame.Width) * frame.Height);
    };
    const Start start = StartOf(index);
    int first = start.FromWhere == Start::Drawn ? start.Frame : start.Frame + 1;
    int64_t spent = 0;
    if (start.FromWhere != Start::Held) {
        if (start.FromWhere != Start::Drawn)
            spent = FCheckpoints->pictureWork();
        if (spent + (first <= index ? frameWork(first) : 0) > work)
            return 0;
        FWork = 0;
        if (start.FromWhere == Start::Kept)
            FCheckpoints->restore(start.Frame, pbuffer.data());
        else if (start.FromWhere == Start::Survey)
            pbuffer = FSurveyCanvas;
        LastFrameId = start.Frame;
    }
    const auto inTime = [&](int drawn) {
        return drawn == 0 || until == std::chrono::steady_clock::time_point::max() ||
               FClock() < until;
    };
    int drawn = 0;
    for (; first <= index && drawn < frames && spent + frameWork(first) <= work && inTime(drawn);
         ++first) {
        spent += frameWork(first);
        Draw(first, pbuffer.data(), FWork);
        LastFrameId = first;
        ++drawn;
    }
    return drawn;
}

void TVideoReaderAnimated::Draw(int index, uint8_t* canvas, int64_t& work) {
    const TFrameAnimated& frame = FFrames[size_t(index)];
    const bool covering = DrawFrame(index, canvas);
    FCheckpoints->drawn(index, int64_t(frame.Width) * frame.Height, covering, canvas, work);
    // Whatever composes the frame after the last one surveyed surveys it, keeping pictures on the
    // way: fetches in order from there leave the survey nothing to draw a second time. The
    // survey's own picture then holds a frame before: it is let go.
    if (index == FSurveyed + 1) {
        FSurveyed = index;
        if (canvas != FSurveyCanvas.data())
            LetSurveyCanvasGo();
    }
}

void TVideoReaderAnimated::LetSurveyCanvasGo() {
    FSurveyCanvas = {};
    FSurveyShare = {};
}

void TVideoReaderAnimated::TakeSurveyCanvas() {
    // Only from a picture of the last frame surveyed: the reader's own, or a clear one before
    // the first frame.
    const bool fromHeld = FSurveyed > 0 && !pbuffer.empty() && LastFrameId == FSurveyed;
    if (FSurveyed > 0 && !fromHeld)
        return;
    platform::media::AnimationBudget& budget = platform::media::AnimationBudget::shared();
    const int64_t bytes = int64_t(FWidth) * FHeight * 4;
    if (bytes <= budget.limit() / SurveyCanvasPart)
        FSurveyShare = platform::media::BudgetShare(budget, bytes);
    if (!FSurveyShare)
        return;
    if (fromHeld) {
        FSurveyCanvas = pbuffer;
        FSurveyWork = FWork;
    } else {
        FSurveyCanvas.assign(size_t(bytes), 0);
        FSurveyWork = 0;
    }
}

void TVideoReaderAnimated::AdvanceSurvey() {
    const int next = FSurveyed + 1;
    if (FSurveyCanvas.empty())
        TakeSurveyCanvas();
    if (!FSurveyCanvas.empty()) {
        Draw(next, FSurveyCanvas.data(), FSurveyWork);
    } else {
        Compose(next);
        // The reader's own picture may hold the frame already, composed from further on.
        FSurveyed = std::max(FSurveyed, next);
    }
    if (FSurveyed == FWanted && !FSurveyCanvas.empty()) {
        pbuffer = FSurveyCanvas;
        LastFrameId = FSurveyed;
        FWork = 0;
    }
    if (FSurveyed == FNrFrames)
        LetSurveyCanvasGo();
}

bool TVideoReaderAnimated::SurveyStep() {
    const std::lock_guard lock(FLock);
    if (!FIsValid || FSurveyed >= FNrFrames)
        return false;
    AdvanceSurvey();
    return true;
}

bool TVideoReaderAnimated::Surveyed() const {
    const std::unique_lock lock = LockAheadOfWork();
    return FIsValid && FSurveyed >= FNrFrames;
}

std::unique_lock<std::mutex> TVideoReaderAnimated::LockAheadOfWork(bool unlessStepping) const {
    FPainterWaiting.fetch_add(1);
    // Told before the look at FStepping: a step that begins after the look waits for this call.
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock() && !(unlessStepping && FStepping))
        lock.lock();
    if (FPainterWaiting.fetch_sub(1) == 1)
        FPainterWaiting.notify_all();
    return lock;
}

TVideoReaderAnimated::Work TVideoReaderAnimated::WorkStep() {
    FStepping = true;
    const Work work = Step();
    FStepping = false;
    return work;
}

TVideoReaderAnimated::Work TVideoReaderAnimated::Step() {
    // A mutex hands itself to no one in particular: the clip's thread, taking it again at once,
    // would keep a call waiting for as many steps as a busy machine lets it take.
    for (int waiting = FPainterWaiting.load(); waiting > 0; waiting = FPainterWaiting.load())
        FPainterWaiting.wait(waiting);
    const std::lock_guard lock(FLock);
    if (!FIsValid)
        return Work::Idle;
    if (const int asked = FAsked.exchange(0)) {
        FWanted = asked;
        FHeld = false;
    }
    if (FWanted == 0) {
        if (FSurveyed >= FNrFrames || FPlaying)
            return Work::Idle;
        AdvanceSurvey();
        return Work::Drawn;
    }
    // The frame reached waits for the thread that paints: a step of the survey now would hold
    // the reader when the paint comes for it, and the paint would leave it again.
    if (FHeld)
        return Work::Idle;
    // The survey draws the same frames on its way to the one wanted, and keeps them: it goes on
    // when it would draw no frame the composition would not.
    const Start start = StartOf(FWanted);
    const int first = start.FromWhere == Start::Drawn ? start.Frame : start.Frame + 1;
    const bool surveyOnItsWay = FSurveyed == 0 || !FSurveyCanvas.empty();
    if (surveyOnItsWay && FSurveyed < FWanted && FSurveyed + 1 >= first)
        AdvanceSurvey();
    else
        Compose(FWanted, INT64_MAX, 1);
    if (LastFrameId != FWanted)
        return Work::Drawn;
    FHeld = true;
    return Work::Reached;
}

bool TVideoReaderAnimated::HasWork() const {
    return FIsValid && (FAsked != 0 || (FWanted != 0 && !FHeld) ||
                        (FWanted == 0 && FSurveyed < FNrFrames && !FPlaying));
}

void TVideoReaderAnimated::Wake() const {
    {
        const std::lock_guard lock(FWakeLock);
        ++FWake;
    }
    FWoken.notify_all();
}

bool TVideoReaderAnimated::WaitForWork(std::stop_token stop,
                                       std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Read before the look at the work: whatever changes it after the look wakes the wait.
        uint32_t seen = 0;
        {
            const std::lock_guard lock(FWakeLock);
            seen = FWake;
        }
        {
            const std::lock_guard lock(FLock);
            if (stop.stop_requested() || HasWork())
                return true;
        }
        std::unique_lock lock(FWakeLock);
        if (!FWoken.wait_until(lock, stop, until, [&] { return FWake != seen; }) &&
            !stop.stop_requested())
            return false;
    }
}

void TVideoReaderAnimated::LetGoOfFrameReached() {
    {
        const std::lock_guard lock(FLock);
        if (!FHeld)
            return;
        FHeld = false;
        FWanted = 0;
    }
    Wake();
}

int TVideoReaderAnimated::FrameAt(int timeMs) const {
    const int t = ClampTime(timeMs, FFrames[1].BeginTimeMs, FFrames.back().EndTimeMs);
    return std::max(1, FindFrameIndex(FFrames, FNrFrames, t));
}

bool TVideoReaderAnimated::Show(int index, const TFrameTarget& target, int64_t work,
                                std::chrono::steady_clock::time_point until) {
    // A step back ends the play in order: the survey goes on.
    if (FPlaying && !pbuffer.empty() && index < LastFrameId) {
        FPlaying = false;
        Wake();
    }
    if (LastFrameId != index)
        FFramesDrawn += Compose(index, work, INT_MAX, until);
    // Short of the frame, a picture on the way to it is shown, and none other.
    const bool reached = LastFrameId == index;
    if (!reached && (LastFrameId < FFrames[size_t(index)].KeyFrameId || LastFrameId > index))
        return false;
    const size_t rowBytes = size_t(FWidth) * 4;
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(target.Bits + int64_t(y) * target.Pitch, pbuffer.data() + y * rowBytes,
                    rowBytes);
    return reached;
}

void TVideoReaderAnimated::DecodeAhead() {
    FPlaying = true;
}

void TVideoReaderAnimated::StopDecodeAhead() {
    FPlaying = false;
    Wake();
}

void TVideoReaderAnimated::GetFrame(int timeMs, const TFrameTarget& target) {
    if (!FIsValid || FNrFrames <= 0 || !target.Bits)
        return;
    const std::unique_lock lock = LockAheadOfWork();
    Show(FrameAt(timeMs), target, INT64_MAX);
}

bool TVideoReaderAnimated::GetFrameWithin(int timeMs, const TFrameTarget& target, int64_t work) {
    if (!FIsValid || FNrFrames <= 0 || !target.Bits)
        return true;
    const int index = FrameAt(timeMs);
    // From the call's start: the wait for the reader counts too.
    const std::chrono::steady_clock::time_point until = FClock() + SeekTime;
    // The clip's thread drawing a frame, which on a busy machine takes long: the target keeps
    // its picture and the frame is the clip's thread's to bring. Held for anything else (a look
    // for work), the reader is waited for: a moment.
    std::unique_lock lock = LockAheadOfWork(true);
    if (!lock.owns_lock()) {
        FAsked = index;
        Wake();
        return false;
    }
    FAsked = 0;
    // A frame still wanted is the clip's thread's to draw: the reader draws one frame at a
    // time, so a frame drawn here would only keep the thread that paints from painting.
    const bool reached = Show(index, target, index == FWanted ? 0 : work, until);
    FWanted = reached ? 0 : index;
    FHeld = false;
    lock.unlock();
    Wake();
    return reached;
}
