#include "capture/UScreenTrack.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// What the user is told of a track cut short by a failed write after `keptMs` of pictures.
QString CutShort(const QString& reason, int64_t keptMs) {
    const QString kept = keptMs > 0 ? QStringLiteral("The first %1 seconds of it were kept.")
                                          .arg(QString::number(double(keptMs) / 1000, 'f', 1))
                                    : QStringLiteral("None of its pictures reached the disk.");
    return QStringLiteral("The screen recording was cut short: its file could not be written "
                          "(%1).\n%2")
        .arg(reason, kept);
}

} // namespace

TScreenTrack::TScreenTrack(std::unique_ptr<TMFEncoder> encoder, int stride, ResultSink result,
                           const TScreenTrackSteps& steps, std::function<bool()> stopping,
                           SizeSink size, Clock recorded)
    : FEncoder(std::move(encoder)), FStride(stride), FWidth(FEncoder->Width()),
      FHeight(FEncoder->Height()), FResult(std::move(result)), FSteps(steps),
      FStopping(std::move(stopping)), FSize(std::move(size)), FRecorded(std::move(recorded)),
      FCapacity(Capacity(std::size_t(FWidth) * FHeight * 4)), FThread([this] { Run(); }) {}

std::size_t TScreenTrack::Capacity(std::size_t pictureBytes) {
    constexpr std::size_t QueueBytes = std::size_t(64) << 20;
    return std::clamp<std::size_t>(QueueBytes / std::max<std::size_t>(pictureBytes, 1), 2, 8);
}

TScreenTrack::~TScreenTrack() {
    {
        std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TScreenTrack::Add(std::shared_ptr<const uint8_t> picture, int64_t mt) {
    std::vector<std::shared_ptr<const uint8_t>> letGo; // back to their owner outside the lock
    {
        std::lock_guard lock(FLock);
        // A picture at 0 is the recording's start (the black before a first picture taken
        // late among them): it is never let go for a newer one, else that later moment would
        // be shown from the start.
        while (!FQueue.empty() && FQueue.front().Mt > 0 && FQueue.front().Mt < mt - MostHeldMs) {
            letGo.push_back(std::move(FQueue.front().Picture));
            FQueue.pop_front();
        }
        if (FQueue.size() >= WaitingMost() && FQueue.back().Mt > 0) {
            // The replaced picture goes back to its owner outside the lock.
            std::swap(FQueue.back().Picture, picture);
            FQueue.back().Mt = mt;
            FQueue.back().Waited = FBusy;
            letGo.push_back(std::move(picture));
        } else {
            FQueue.push_back({std::move(picture), mt, FBusy});
        }
        FLeftOut += int64_t(letGo.size());
    }
    FChanged.notify_all();
}

std::size_t TScreenTrack::WaitingMost() const {
    const int64_t encodeMs = FEncodeMs;
    if (encodeMs <= 0)
        return FCapacity;
    return std::clamp<std::size_t>(std::size_t(MostWaitMs / encodeMs), 1, FCapacity);
}

bool TScreenTrack::LeaveOutWhileBehind(bool costly) {
    std::lock_guard lock(FLock);
    // The picture at 0 is never replaced (see Add): behind it the queue always takes one more.
    if (FQueue.empty() || (!costly && FQueue.size() < WaitingMost()) || FQueue.back().Mt <= 0)
        return false;
    ++FLeftOut;
    return true;
}

void TScreenTrack::AddStill(int64_t mt) {
    {
        std::lock_guard lock(FLock);
        FStillUntil = std::max(FStillUntil, mt);
    }
    FChanged.notify_all();
}

void TScreenTrack::SwitchedOff(int64_t mt) {
    {
        std::lock_guard lock(FLock);
        FOffAt = std::max(FOffAt, mt);
    }
    FChanged.notify_all();
}

void TScreenTrack::Settle() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock,
                  [this] { return FQueue.empty() && FStillUntil < 0 && FOffAt < 0 && !FBusy; });
}

bool TScreenTrack::Next(Queued& picture, bool& hasPicture, int64_t& stillUntil, bool& off) {
    // The picture done with goes back to its owner before the next is taken.
    picture.Picture.reset();
    std::unique_lock lock(FLock);
    FBusy = false;
    FChanged.notify_all();
    while (FQueue.empty() && FStillUntil < 0 && FOffAt < 0 && !FClosing)
        WaitForWork(lock);
    hasPicture = !FQueue.empty();
    off = FOffAt >= 0;
    if (hasPicture) {
        picture = std::move(FQueue.front());
        FQueue.pop_front();
    } else if (FStillUntil >= 0 || off) {
        // The switch-off comes once the pictures taken before it are encoded.
        stillUntil = std::max(std::exchange(FStillUntil, -1), std::exchange(FOffAt, -1));
    } else {
        return false;
    }
    FBusy = true;
    return true;
}

void TScreenTrack::WaitForWork(std::unique_lock<std::mutex>& lock) {
    if (!FPictured || !FRecorded) {
        FChanged.wait(lock);
        return;
    }
    const int64_t now = FRecorded();
    if (const int64_t dueInMs = FHandedOverMs + HandOverMs - now; dueInMs > 0)
        FChanged.wait_for(lock, std::chrono::milliseconds(dueInMs));
    else
        FStillUntil = now;
}

void TScreenTrack::Run() {
    Queued picture;
    bool hasPicture = false, off = false;
    int64_t stillUntil = 0;
    while (Next(picture, hasPicture, stillUntil, off)) {
        if (hasPicture) {
            Take(picture, off);
        } else if (FPictured) {
            FillTo(stillUntil, int64_t(FEncoder->VideoFramePS()) * 600, 0, true, FSteps.LatePicture,
                   FSteps.Gap);
            if (off)
                HandOverAtSwitchOff(stillUntil);
            else
                HandOverStillWhenDue(stillUntil);
        }
    }
}

void TScreenTrack::Take(Queued& queued, bool off) {
    // The slots before the first picture (the capture starting late on a busy machine) hold
    // it: nothing the screen never showed is recorded.
    if (!FPictured) {
        FPicture = queued.Picture;
        FPictured = true;
    }
    if (queued.Mt < FEncoder->SampleVideoStart() / 10000) {
        // A picture taken for a slot already passed waits to be shown in the next; one that
        // waited so and is replaced before it was shown is left out.
        if (!FWritten && FPicture != queued.Picture)
            ++FLeftOut;
        std::swap(FPicture, queued.Picture);
        FWritten = false;
    } else {
        // The slots a late picture missed repeat the one before, up to a second of them; while
        // the encoder is behind (more pictures wait, or this one waited for the encodes before
        // it) they pass without one, so that the catch-up costs no encodes: an encoder slower
        // than the screen would otherwise spend every other encode on a repeat, and the pictures
        // waiting at the stop would take twice as long to reach the file. At most ten minutes of
        // slots per picture: a clock far ahead is caught up over the following pictures instead
        // of holding the thread. Once recording went off or the worker stops, the missed slots
        // all pass without a picture, but they pass: the pictures still waiting then, the take's
        // last, each go into their own slot, never into an earlier one, and reach the file's
        // writes without an encode between them.
        const int fps = FEncoder->VideoFramePS();
        const bool noRepeats = FStopping() || off || queued.Waited;
        FillTo(queued.Mt, int64_t(fps) * 600, noRepeats ? 0 : fps, false, FSteps.LatePicture,
               FSteps.Gap);
        std::swap(FPicture, queued.Picture);
        EncodeNewPicture(FSteps.NewPicture);
    }
    // Each new picture goes to the file's writes once encoded, before the next encode begins: a
    // loaded machine may hold any encode up for seconds (the one under way at the stop, which
    // then holds up the switch-off's hand-over too), and a kill meanwhile keeps every picture
    // encoded before it.
    if (FEncodedSinceHandOver)
        HandOver(queued.Mt);
    if (!FStopping())
        FSize(queued.Mt, FEncoder->GetVideoCompressedSize());
}

int64_t TScreenTrack::SlotEndMs() const {
    return (FEncoder->SampleVideoStart() + FEncoder->SampleVideoDuration()) / 10000;
}

void TScreenTrack::Encode(const uint8_t* picture, int step, bool again) {
    FShownToOffMs = -1;
    FEndsInGap = !picture;
    FEncodedSinceHandOver = true;
    const auto began = std::chrono::steady_clock::now();
    const int32_t result =
        again ? FEncoder->RepeatVideoFrame(picture) : FEncoder->AddVideoFrame(picture);
    if (picture)
        NoteEncodeTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - began)
                           .count());
    FFailed = FFailed || result == E_MF_ENCODER;
    FResult(result, step);
}

void TScreenTrack::NoteEncodeTime(int64_t ms) {
    // The encoder's first picture is slow whatever the load: it sets nothing.
    if (!std::exchange(FEncodedOnce, true))
        return;
    // A quarter of each new encode: one slow encode (a moment's load) moves the pace a little, a
    // machine that stays loaded moves it within a few pictures.
    const int64_t before = FEncodeMs;
    FEncodeMs = before > 0 ? (before * 3 + ms) / 4 : std::max<int64_t>(ms, 1);
}

void TScreenTrack::ShowGreyUnlessPictured() {
    if (FPicture)
        return;
    const std::size_t bytes = std::size_t(FStride) * FHeight;
    const std::shared_ptr<uint8_t[]> grey(new uint8_t[bytes]);
    std::memset(grey.get(), 128, bytes);
    FPicture = std::shared_ptr<const uint8_t>(grey, grey.get());
}

void TScreenTrack::FillSlot(int pictureStep, int gapStep, bool repeat) {
    if (!FWritten)
        EncodeNewPicture(pictureStep);
    else if (repeat)
        // The picture the encoder took last: held here since, so unchanged.
        Encode(FPicture.get(), pictureStep, true);
    else
        Encode(nullptr, gapStep);
}

void TScreenTrack::EncodeNewPicture(int step) {
    Encode(FPicture.get(), step);
    FWritten = true;
}

bool TScreenTrack::PictureWaits() {
    std::lock_guard lock(FLock);
    return !FQueue.empty();
}

void TScreenTrack::FillTo(int64_t untilMs, int64_t maxSlots, int64_t repeats, bool stoppable,
                          int pictureStep, int gapStep) {
    for (int64_t n = 0; n < maxSlots && SlotEndMs() < untilMs && !(stoppable && FStopping()); ++n) {
        const int64_t before = FEncoder->SampleVideoStart();
        FillSlot(pictureStep, gapStep, n < repeats && !PictureWaits());
        if (FEncoder->SampleVideoStart() == before)
            return;
    }
}

void TScreenTrack::HandOverStillWhenDue(int64_t nowMs) {
    if (nowMs < FHandedOverMs + HandOverMs)
        return;
    FillSlot(FSteps.LatePicture, FSteps.Gap, true);
    HandOver(nowMs);
}

void TScreenTrack::HandOverAtSwitchOff(int64_t offMs) {
    // The pictures went as they were encoded. Slots without a picture count only once a picture
    // follows them.
    if (FEndsInGap || FEncoder->SampleVideoStart() / 10000 < offMs)
        FillSlot(FSteps.LatePicture, FSteps.Gap, true);
    HandOver(offMs);
    FShownToOffMs = FEncoder->SampleVideoStart() / 10000;
}

void TScreenTrack::HandOver(int64_t nowMs) {
    FFailed = FEncoder->HandOverFragment() == E_MF_ENCODER || FFailed;
    FHandedOverMs = nowMs;
    FEncodedSinceHandOver = false;
}

QString TScreenTrack::Close(int64_t endMs, const std::function<void(int status)>& status) {
    {
        std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
    // Every picture taken goes into the file first: a kill during the tail or the finish then
    // loses none. Should this write fail, the finish still writes what it can.
    FFailed = FEncoder->CutFragment() == E_MF_ENCODER || FFailed;
    ShowGreyUnlessPictured();
    // The tail reaches the recording's end, so the video is never shorter than its sound: gaps,
    // then the last picture once more, unless the switch-off showed it up to there.
    if (FShownToOffMs < endMs) {
        FillTo(endMs, INT64_MAX, 0, false, FSteps.TailPicture, FSteps.TailGap);
        Encode(FPicture.get(), FSteps.FinalPicture);
    }
    status(4);
    // After a write failed the writer writes nothing more: what it stored so far is what the
    // file keeps, a slot a picture.
    const int64_t keptMs =
        FEncoder->GetVideoStatistics().samplesStored * 1000 / std::max(FEncoder->VideoFramePS(), 1);
    const int32_t finished = FEncoder->StopEncode();
    FResult(finished, FSteps.Stop);
    status(5);
    const bool failed = FFailed || finished == E_MF_ENCODER;
    const QString reason = FEncoder->LastError();
    FEncoder.reset();
    return failed ? CutShort(reason, finished == MF_S_OK ? keptMs : 0) : QString();
}
