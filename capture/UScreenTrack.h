#pragma once
// The screen worker's H.264 track (mode 1) on a thread of its own. The capture hands each
// picture over and goes back to the screen at once, so neither an encode nor a write of the
// file (a fragment cut, a disk that stalls) makes a grab late. The thread puts the pictures on
// the encoder's grid of frame slots: a picture the capture took late repeats the one before in
// the slots it missed while no newer picture waits, as a recorder at a constant rate does (each
// repeat is encoded from the picture's conversion for the encoder, made once); every other slot
// (those a picture missed while it waited for the encoder among them) without a new picture
// passes without one and costs no encode, so an encoder slower than the screen (a machine loaded
// from every side) spends its time on new pictures and its clock keeps up with the recording.
//
// Pictures wait in a queue of a few, for at most MostHeldMs of recorded time behind the newest
// one, and no more of them than the encoder encodes in MostWaitMs at its recent pace: should the
// encoder fall that far behind, the oldest waiting pictures are let go (and the newest waiting
// one is replaced by the next when the queue is full), their slots showing the picture before;
// they are counted (LeftOut) for the take's breadcrumbs. While the queue is full the capture
// asks before it grabs (LeaveOutWhileBehind) and takes no picture the encoder could not reach:
// it is left out at the capture and counted alike; a capture whose grab is costly asks the same
// once a single picture waits.
// An encoder starved by a loaded machine keeps pace with the same pictures either way, the newest
// it can reach; what waits for it when recording goes off is encoded within about MostWaitMs and
// the encode under way, however slow the machine made it, so a kill soon after the stop keeps
// the pictures up to the stop. Each new picture goes to the file's writes as a fragment of its own
// (SinkWriter::handOverFragment) once it is encoded, before the next encode begins: a loaded
// machine may hold any one encode up for seconds (the one under way at the stop among them), and a
// kill meanwhile loses only that picture, the pictures waiting and the fragments the disk has not
// yet taken. A still screen's picture is shown once more, and handed over, every HandOverMs of
// recorded time; the track keeps that time by the recording's clock even while the capture hands
// it nothing (a grab waiting for an X server that answers late, or not at all): the screen then
// showed nothing new, so its last picture is shown once more. When recording goes off (a pause,
// the stop) the last picture is shown up to that moment and handed over too: the pictures taken
// are in the file's writes long before the stop closes the track.
//
// The pictures are the grabber's own, never copied: the track holds each one while it waits or
// while the slots may show it, and lets it go (back to the grabber's pool) once a newer picture
// has taken its place.

#include "media/UMFencoder.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The numbers the track's encoder calls are known by in the worker's status, with the first
// failing result.
struct TScreenTrackSteps {
    int LatePicture;  // a picture shown again in a slot the next one came too late for
    int Gap;          // a slot passing without a picture while recording
    int NewPicture;   // a new picture
    int TailPicture;  // a picture filling the tail up to the recording's end
    int TailGap;      // a slot of the tail passing without a picture
    int FinalPicture; // the last picture once more, at the stop
    int Stop;         // the file's finish
};
// The change-driven capture's numbers.
inline constexpr TScreenTrackSteps ChangeDrivenSteps{2, 3, 4, 5, 6, 7, 8};
// The paced capture's: every slot a catch-up fills is its gap, and every picture at the stop
// its only one.
inline constexpr TScreenTrackSteps PacedSteps{2, 2, 3, 4, 2, 4, 5};

class TScreenTrack {
public:
    using ResultSink = std::function<void(int32_t hr, int step)>;
    // Told the track's size in bytes now and then, with the media time of the picture.
    using SizeSink = std::function<void(int64_t mt, uint64_t bytes)>;
    // The recorded time now, held at the moment recording went off while it is off.
    using Clock = std::function<int64_t()>;

    // Pictures of `pictureBytes` that wait for the encoder at most: about 64 MB of them, from
    // 2 (a large screen) up to 8 (a quarter of a second at 30 frames a second, enough for the
    // encoder's slow first picture and a fragment written to a busy disk).
    static std::size_t Capacity(std::size_t pictureBytes);
    // The pictures of `pictureBytes` the track holds at once at most: those waiting, the one
    // being encoded and the one its slots show.
    static std::size_t PicturesHeld(std::size_t pictureBytes) { return Capacity(pictureBytes) + 2; }
    // How long a picture waits for the encoder at most, in recorded time behind the newest one
    // handed over: a quarter of a second, the queue's length at 30 frames a second.
    static constexpr int64_t MostHeldMs = 250;
    // How long the pictures waiting for the encoder take it at most, at the pace of its recent
    // encodes: with the encode under way, what a switch-off leaves it before the pictures taken
    // are in the file's writes.
    static constexpr int64_t MostWaitMs = 200;
    // The recorded time between two hand-overs of a still screen's fragments, at most (a new
    // picture is handed over as soon as it is encoded).
    static constexpr int64_t HandOverMs = 500;

    // Takes an encoder that started, of width × height (even) and told the pictures' stride;
    // pictures handed over are of the capture's size, `stride` bytes per row. Each encoder call's
    // result goes to `result` with its number among `steps`. `stopping` tells the track that the
    // worker ends: a still screen's catch-up gives up, and a picture's missed slots pass without
    // repeats. With a `recorded` clock, the thread looks at it once a hand-over is due and no
    // picture came. Starts the thread.
    TScreenTrack(std::unique_ptr<TMFEncoder> encoder, int stride, ResultSink result,
                 const TScreenTrackSteps& steps, std::function<bool()> stopping, SizeSink size,
                 Clock recorded = {});
    ~TScreenTrack();
    TScreenTrack(const TScreenTrack&) = delete;
    TScreenTrack& operator=(const TScreenTrack&) = delete;

    // The picture taken at mt goes to the queue as it is, held until a newer one replaces it;
    // returns without waiting for the encoder.
    void Add(std::shared_ptr<const uint8_t> picture, int64_t mt);
    // The screen has not changed up to mt.
    void AddStill(int64_t mt);
    // The encoder is so far behind that a picture handed over now would only take the place of
    // one waiting for it: the capture takes none (sparing the grab, which on a busy machine
    // costs the X server and the capture the time the encoder lacks), and it counts as left out.
    // False, and nothing counted, while the queue has room. A capture whose grab is `costly`
    // (a copy of the whole screen through the X connection, a good part of a frame period of
    // its thread, which runs above the encoder where the system allows) finds the queue full
    // once a picture waits: it takes the next picture when the encoder took that one, so that
    // the time of its grabs goes to pictures the encoder reaches.
    bool LeaveOutWhileBehind(bool costly = false);
    // Pictures let go unencoded so far because the encoder was behind.
    int64_t LeftOut() const { return FLeftOut; }
    // Recording went off at mt (a pause, or the stop, whose close of the track a busy machine
    // may hold up long after): every picture still waiting goes to the file's writes as soon as
    // it is encoded, as every picture does, and the last one is shown up to mt and goes too, so
    // that a kill meanwhile loses none of the pictures taken before the switch-off.
    void SwitchedOff(int64_t mt);
    // Returns once the thread has taken everything handed over so far.
    void Settle();
    // Encodes what waits, ends the thread, then fills the slots up to endMs and finishes the
    // file. Returns what the user is told when the file could not be written whole (a full
    // disk): that the recording was cut short, why, and how much of it the file keeps; empty
    // otherwise. `status` is told 4 once the last picture is in, before the finish, and 5 once
    // the file is finished, before the encoder goes.
    QString Close(int64_t endMs, const std::function<void(int status)>& status);
    // The file Close finishes ends at endMs, whatever pictures were handed over for later (see
    // TMFEncoder::EndAt). Call before Close, from the thread that calls it.
    void EndAt(int64_t endMs) { FEncoder->EndAt(endMs); }

private:
    struct Queued {
        std::shared_ptr<const uint8_t> Picture;
        int64_t Mt = 0;
        // It came while the thread was at work on earlier pictures: the slots it missed are the
        // encoder's delay, not the capture's.
        bool Waited = false;
    };

    void Run();
    // The next piece of work, or false once closing and nothing is left; `off` tells that
    // recording went off, its hand-over not yet made.
    bool Next(Queued& picture, bool& hasPicture, int64_t& stillUntil, bool& off);
    // Under FLock, nothing handed over: waits for work, or until a hand-over falls due by the
    // clock, which then makes the screen still up to now.
    void WaitForWork(std::unique_lock<std::mutex>& lock);
    // Encodes the picture into its slot and hands it over; its missed slots pass without repeats
    // once recording went off (`off`).
    void Take(Queued& queued, bool off);
    // Adds the encoder picture once (step `pictureStep`), again when `repeat` asks, else a gap
    // (step `gapStep`).
    void FillSlot(int pictureStep, int gapStep, bool repeat);
    void EncodeNewPicture(int step);
    // A picture waits in the queue.
    bool PictureWaits();
    // Under FLock: how many pictures may wait, by the encoder's recent pace.
    std::size_t WaitingMost() const;
    // Fills slots until the slot in progress reaches untilMs, at most maxSlots, the first
    // `repeats` of them repeating the last picture while no picture waits; stops early when the
    // encoder's clock does not move or, if `stoppable`, the worker stops.
    void FillTo(int64_t untilMs, int64_t maxSlots, int64_t repeats, bool stoppable, int pictureStep,
                int gapStep);
    // A still screen at the recorded time nowMs: once HandOverMs passed since the last hand-over,
    // shows its picture in the slot in progress, so that the file reaches that time, and hands
    // it over.
    void HandOverStillWhenDue(int64_t nowMs);
    // The switch-off at offMs: the last picture is shown up to offMs and goes to the file's
    // writes.
    void HandOverAtSwitchOff(int64_t offMs);
    void HandOver(int64_t nowMs);
    int64_t SlotEndMs() const;
    // `again`: the picture is FPicture, shown once more after the encoder took it.
    void Encode(const uint8_t* picture, int step, bool again = false);
    // Takes the time a picture's encode took into the encoder's recent pace.
    void NoteEncodeTime(int64_t ms);
    // A recording that took no picture shows mid grey.
    void ShowGreyUnlessPictured();

    std::unique_ptr<TMFEncoder> FEncoder;
    bool FFailed = false; // a write of the file failed (the thread's, then Close's)
    int FStride;
    int FWidth, FHeight; // the encoder's, even
    ResultSink FResult;
    TScreenTrackSteps FSteps;
    std::function<bool()> FStopping;
    SizeSink FSize;
    Clock FRecorded;
    std::size_t FCapacity;
    // The recent time one picture's encode took, smoothed; 0 before the first.
    std::atomic<int64_t> FEncodeMs{0};
    std::atomic<int64_t> FLeftOut{0};

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<Queued> FQueue;
    int64_t FStillUntil = -1;
    int64_t FOffAt = -1; // recording went off then, its hand-over not yet made
    bool FClosing = false;
    bool FBusy = false; // the thread works on what it took

    // The thread's own.
    std::shared_ptr<const uint8_t> FPicture; // the picture the slots show
    bool FPictured = false;                  // a picture came
    bool FWritten = false;                   // the encoder took FPicture as a new picture
    bool FEndsInGap = false;                 // the last slot passed without a picture
    bool FEncodedOnce = false;               // the encoder took a picture
    bool FEncodedSinceHandOver = false;      // a slot was encoded since the last hand-over
    int64_t FHandedOverMs = 0; // the recorded time of the last hand-over of a fragment
    // The time up to which the switch-off showed the last picture, nothing encoded since; -1
    // otherwise.
    int64_t FShownToOffMs = -1;
    std::thread FThread;
};
