#pragma once
// The screen recording on the timeline: the screen track of a recording with the mouse pointer
// kept apart as a cursor track, drawn by the picture object's render chain, and the recorded
// sound. Clicks sound while the editor plays and are mixed into exported videos, as the cursor
// group of the keyframe says.

#include "objects/kinds/URVideo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TAudioPlayer;
class TCursorReader;
class TRProject;
struct TRRecordedTracks;

enum class TRClick : std::uint8_t { None, Left, Right };

// A click the preview finds: its kind and the index of its sample in the track.
struct TRPreviewClick {
    TRClick Kind = TRClick::None;
    int Sample = -1;
};

// The click the preview sounds at media time `time`: from the last sample at or before it
// (the first sample when there is none) the samples up to 34 ms later, the track's last sample
// never examined. A sample with the left-up flag is a left click, also with the right-up flag
// beside it.
TRPreviewClick PreviewClickAt(const TCursorReader& track, std::int32_t time);

// One click of an export's mix-down: its grid frame (30 per second) and volume.
struct TRClickSound {
    std::uint32_t Frame = 0;
    float Volume = 1;
};

class TRScreenRecorder : public TRVideo {
public:
    TRScreenRecorder(TRProject* project, TRObjectType type);
    ~TRScreenRecorder() override;

    // The screen track, its cursor track and the cursor-less reopen: a missing or unreadable
    // cursor track leaves the recording without a pointer.
    bool OpenMedia() override;
    // Takes "screen.tvf" (else "screen.mp4"), the cursor track written with it ("screen.tcf", or
    // the unfinished track a killed recording left when that is newer) and `audioFileName` from
    // the project's folder; `fileName` is not used. The tracks keep their recorder names unless
    // the screen track opens.
    bool LoadMedia(const QString& fileName, std::int32_t& width, std::int32_t& height,
                   const QString& audioFileName) override;
    void CreateCursorBitmap(int width, int height) override;
    // The recording's sound, then a click when one lies at the playback position.
    void PlayAudio() override;
    void StopAudio() override;
    // The recording's sound, then every click of the media window the cursor group lets sound.
    void AddAudioToVideoExporter(TRAudioExporter& exporter) override;
    std::span<const std::int32_t> CursorClickTimes() const override { return FClickTimes; }

    // The clicks AddAudioToVideoExporter mixes, in order.
    std::vector<TRClickSound> ExportClicks();
    // The click's player, made on its first use; null without a click sound.
    TAudioPlayer* ClickPlayer();

protected:
    void CloseMedia() override;

private:
    void OpenCursorTrack();
    // A killed recording's screen track ends with its last stored frame, and a still screen
    // stores none after its first in the program's own format (`stillStoresNothing`); the cursor
    // track, sampled all along, tells how long the recording ran. The clip is lengthened to it,
    // showing the last picture. An MP4 track shows a still screen's picture once a second, so
    // what it lacks of that time was lost by the kill, not still: its clip is lengthened only as
    // far as its sound reaches, never beyond every track it holds.
    void LengthenToCursorTrack(bool stillStoresNothing);
    void PlayClick(float volume);
    // The click's sound opened and connected ahead, at its start, while the recording plays with
    // a click sound on: a click then sounds as its release passes, not after the sound server's
    // connection (tens of milliseconds, more on a busy machine) and, for the first, the file's
    // opening.
    void ReadyClick();

    std::unique_ptr<TAudioPlayer> FAudioPlayerClick;
    bool FClickTried = false;
    std::vector<std::int32_t> FClickTimes;
    // The sample of the click sounded last, -1 for none: each release sounds once per play.
    int FLastClickSample = -1;
};

// Builds the objects of the recorded tracks a project's folder holds (the project's
// AddScreenRecorder); installed as RecordedTracksLoader by RegisterDrawableKinds.
bool LoadRecordedTracks(TRProject& project, const TRRecordedTracks& tracks, std::int32_t& width,
                        std::int32_t& height);
