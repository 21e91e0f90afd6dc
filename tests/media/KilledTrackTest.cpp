// A recording's track writers (screen and camera pictures, voice and sound) killed with
// SIGKILL while they write: the file each leaves is read by the program's own readers up to at
// most one fragment (a second) and the slot being written before the kill, whether the writer
// was idle or in the middle of a write when it died. Nothing else is held back: the encoders
// of a recording's pictures hold none, and a picture track killed before its first second
// still holds its first picture.
#include "media/UAudioReader.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoderAAC.h"
#include "media/UVideoReader.h"
#include "tests/support/KilledChild.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int TrackW = 64;
constexpr int TrackH = 48;
constexpr int TrackFps = 30;
constexpr int TrackRate = 44100;
constexpr int LossLimitMs = 1000 + 1000 / TrackFps; // one fragment and the slot being written

enum class Track { Screen, Camera, Voice, Wave };

// Killed while idle between two writes, or while it goes on writing.
enum class Kill { Idle, Writing };

struct KillCase {
    const char* name;
    Track track;
    Kill kill;
    int atMs; // media time written when the kill comes
};

// The grey of the pictures in the second `ms` falls into: a new one each second.
uint8_t GreyAt(int64_t ms) {
    return uint8_t(40 + 40 * (ms / 1000 % 5));
}

bool Pictures(Track track) {
    return track == Track::Screen || track == Track::Camera;
}

// The grey a reader shows for the picture written at `ms`: a camera's luma is in the limited
// range of BT.601, 16..235 for black to white.
int ShownGreyAt(Track track, int64_t ms) {
    const int grey = GreyAt(ms);
    return track == Track::Camera ? int(std::lround((grey - 16) * 255.0 / 219.0)) : grey;
}

std::unique_ptr<TMFEncoder> MakeWriter(Track track, const QString& base) {
    std::unique_ptr<TMFEncoder> encoder;
    if (track == Track::Screen)
        encoder = std::make_unique<TMFEncoderH264Ex>();
    else if (track == Track::Camera)
        encoder = std::make_unique<TMFEncoderH264_I420>();
    else if (track == Track::Voice)
        encoder = std::make_unique<TMFEncoderAAC>();
    else
        encoder = std::make_unique<TMFEncoderPCM>();
    encoder->Recoverable = true;
    if (Pictures(track))
        encoder->SetParams(TrackW, TrackH, TrackFps, 80, false, TrackRate, 96, base);
    else
        encoder->SetParams(0, 0, TrackFps, 0, true, TrackRate, 24000, base);
    return encoder;
}

// Writes one frame slot of the track: a picture, or the sound of the slot (a 440 Hz tone).
void WriteSlot(TMFEncoder& encoder, Track track, int64_t slot) {
    const int64_t ms = slot * 1000 / TrackFps;
    if (track == Track::Screen) {
        const std::vector<uint8_t> picture(size_t(TrackW) * TrackH * 4, GreyAt(ms));
        encoder.AddVideoFrame(picture.data());
        return;
    }
    if (track == Track::Camera) {
        std::vector<uint8_t> picture(size_t(TrackW) * TrackH * 3 / 2, 128);
        std::fill_n(picture.begin(), size_t(TrackW) * TrackH, GreyAt(ms));
        encoder.AddVideoFrame(picture.data());
        return;
    }
    const int frames = encoder.AudioChunkFrames();
    const int64_t first = slot * TrackRate / TrackFps;
    std::vector<int16_t> sound(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        sound[size_t(i) * 2] = sound[size_t(i) * 2 + 1] =
            int16_t(8000 * std::sin(2 * M_PI * 440 * double(first + i) / TrackRate));
    encoder.AddAudioFrame(reinterpret_cast<const uint8_t*>(sound.data()));
}

// The child: writes the track up to the case's moment, tells the parent, then idles or goes
// on writing until the kill.
void WriteUntilKilled(const KillCase& c, const QString& base, const killed::Moment& moment) {
    std::unique_ptr<TMFEncoder> encoder = MakeWriter(c.track, base);
    if (encoder->StartEncode() != MF_S_OK)
        return;
    const int64_t slots = int64_t(c.atMs) * TrackFps / 1000;
    int64_t slot = 0;
    for (; slot < slots; ++slot)
        WriteSlot(*encoder, c.track, slot);
    // The fragments go to the disk on a thread of the writer's own: the moment is reached once
    // they are there, as a recording's writer, which hands a fragment over a second before the
    // next one, has them there long before the next.
    encoder->WaitForWrites();
    moment.Reached();
    for (;;) {
        if (c.kill == Kill::Idle)
            pause();
        else
            WriteSlot(*encoder, c.track, slot++);
    }
}

// Milliseconds of sound the reader delivers from the file.
int64_t ReadableSoundMs(const QString& file) {
    TAudioReader reader;
    if (!reader.OpenFile(file) || !reader.SetFormat(TrackRate, 2, 16))
        return -1;
    std::vector<int16_t> block(size_t(4096) * 2);
    int64_t frames = 0;
    uint32_t flags = 0;
    int64_t lastSound = 0;
    while (flags == 0 && frames < int64_t(TrackRate) * 600) {
        reader.LoadData(4096, reinterpret_cast<uint8_t*>(block.data()), flags);
        for (int i = 0; i < 4096; ++i)
            if (block[size_t(i) * 2] != 0)
                lastSound = frames + i + 1;
        frames += 4096;
    }
    // The reader pads the end with silence; the tone is never silent for long.
    return lastSound * 1000 / TrackRate;
}

// Milliseconds of pictures the reader shows from the file; the last one must be the picture
// written for its time.
int64_t ReadablePictureMs(const QString& file, Track track) {
    TVideoReaderEx reader(file);
    EXPECT_TRUE(reader.IsValid()) << reader.ErrorText().toStdString();
    if (!reader.IsValid())
        return -1;
    EXPECT_TRUE(reader.IsUnfinished());
    const int duration = reader.GetDurationMs();
    const int lastMs = std::max(0, duration - 1000 / TrackFps);
    std::vector<uint8_t> picture(size_t(TrackW) * TrackH * 4);
    reader.GetFrame(lastMs, picture.data());
    EXPECT_NEAR(picture[size_t(TrackW) * TrackH * 2], ShownGreyAt(track, lastMs), 4)
        << "at " << lastMs << " ms";
    return duration;
}

class KilledTrack : public testing::TestWithParam<KillCase> {};

TEST_P(KilledTrack, LeavesAFileReadableToWithinOneFragmentOfTheKill) {
    const KillCase& c = GetParam();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("track"));
    const QString file = MakeWriter(c.track, base)->FileName();
    ASSERT_EQ(killed::RunAndKill([&](const killed::Moment& m) { WriteUntilKilled(c, base, m); }),
              QString());
    const int64_t readable =
        Pictures(c.track) ? ReadablePictureMs(file, c.track) : ReadableSoundMs(file);
    EXPECT_GE(readable, c.atMs - LossLimitMs) << "the kill came at " << c.atMs << " ms";
    // An idle writer was killed with nothing written after its moment.
    if (c.kill == Kill::Idle) {
        EXPECT_LE(readable, c.atMs + 1000 / TrackFps);
    }
}

const KillCase killCases[] = {
    {"ScreenIdleInItsFirstMoments", Track::Screen, Kill::Idle, 300},
    {"ScreenIdleAfterTwoAndAHalfSeconds", Track::Screen, Kill::Idle, 2500},
    {"ScreenIdleAfterFiveSeconds", Track::Screen, Kill::Idle, 5200},
    {"ScreenWriting", Track::Screen, Kill::Writing, 3400},
    {"CameraIdle", Track::Camera, Kill::Idle, 4300},
    {"CameraWritingInItsFirstMoments", Track::Camera, Kill::Writing, 100},
    {"CameraWriting", Track::Camera, Kill::Writing, 3400},
    {"VoiceIdleAfterTwoAndAHalfSeconds", Track::Voice, Kill::Idle, 2500},
    {"VoiceIdleAfterFiveSeconds", Track::Voice, Kill::Idle, 5200},
    {"VoiceWriting", Track::Voice, Kill::Writing, 3400},
    {"WaveIdle", Track::Wave, Kill::Idle, 2500},
    {"WaveWriting", Track::Wave, Kill::Writing, 3400},
};

INSTANTIATE_TEST_SUITE_P(Writers, KilledTrack, testing::ValuesIn(killCases),
                         [](const testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
