// The preview of an audio clip on a real sound server: the level it plays at, compared with
// what the export writes, and where it starts and stops along the timeline. Also a video clip
// whose picture has no sound playing the separate sound file beside it.
#include "core/URProject.h"
#include "media/UAudioPlayer.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URVideo.h"
#include "platform/audio/Stream.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

class AudioPreviewTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        // Each test plays into a sink of its own, the default one of this process; the sink
        // mixes a stream in whole even when it starts while the sink plays.
        sink_ = std::make_unique<soundserver::NullSink>(
            QString("tavrin_preview_") +
                testing::UnitTest::GetInstance()->current_test_info()->name(),
            soundserver::NullSink::Rewinds::Off);
        ASSERT_TRUE(sink_->loaded());
        sinkName_ = sink_->Name();
        qputenv("PULSE_SINK", sinkName_.toUtf8());
        RegisterEngineKinds();
        RegisterDrawableKinds();
        project_ = std::make_unique<TRProject>();
        project_->TempFolder = dir_.path() + QLatin1Char('/');
    }
    void TearDown() override {
        project_.reset();
        qunsetenv("PULSE_SINK");
    }

    // A clip at 0 on a tone of `seconds` at `level` of full scale.
    std::unique_ptr<TRAudio> Clip(double seconds, double level) {
        fixtures::writeTone(project_->TempFolder + "tone.wav",
                            {"wav", "pcm_s16le", 44100, 2, seconds, 440, level, false});
        auto clip = std::make_unique<TRAudio>(project_.get(), otAudio);
        clip->SetTimeStartField(0);
        EXPECT_TRUE(clip->LoadMediaEx("tone.wav"));
        return clip;
    }

    std::vector<int16_t> Hear(int frames) { return soundserver::heardOnMonitor(sinkName_, frames); }

    QString sinkName_;
    std::unique_ptr<soundserver::NullSink> sink_;
    QTemporaryDir dir_;
    std::unique_ptr<TRProject> project_;
};

} // namespace

// At volume 2 a tone at 0.3 of full scale is heard at 0.6, as the export writes it.
TEST_F(AudioPreviewTest, GainTwoPlaysAtTheExportedLevel) {
    auto clip = Clip(3.0, 0.3);
    clip->Get<TRPropAudio>(ptAudio)->FVolume = 2.0f;
    clip->PrepareAudioToPlay(0);
    clip->SetTimePosition(100);
    clip->PlayAudio();
    ASSERT_TRUE(clip->AudioTrack().Player()->Running());
    const auto heard = Hear(30000);
    clip->StopAudio();
    ASSERT_GE(heard.size(), 60000u);
    const double previewed = signals::rms(heard.data() + 8820, 20000, 2);
    EXPECT_NEAR(previewed, 0.6 / std::sqrt(2.0), 0.04);

    ASSERT_TRUE(clip->ExportAudio(project_->TempFolder + "out.wav"));
    QFile file(project_->TempFolder + "out.wav");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().mid(46 + 44100 * 4, 20000 * 4);
    const double exported = signals::rms(reinterpret_cast<const int16_t*>(bytes.data()), 20000, 2);
    EXPECT_NEAR(previewed, exported, 0.03);
}

// The player starts inside the clip, stops once the playhead passes the clip's end, and never
// starts past the end of the media.
TEST_F(AudioPreviewTest, PlaybackFollowsTheClipOnTheTimeline) {
    auto clip = Clip(3.0, 0.5);
    TAudioPlayer& player = *clip->AudioTrack().Player();
    clip->SetTimeEnd(1000);
    clip->PrepareAudioToPlay(500);
    EXPECT_NEAR(player.Position(), 500, 30);
    clip->SetTimePosition(500);
    clip->PlayAudio();
    EXPECT_TRUE(player.Running());
    clip->SetTimePosition(1000);
    clip->PlayAudio();
    EXPECT_TRUE(player.Running());
    clip->SetTimePosition(1001);
    clip->PlayAudio();
    EXPECT_FALSE(player.Running());

    // The clip reaches past the media's end (3 s): from 4 s on nothing is left to play.
    clip->SetTimeEnd(5000);
    clip->PrepareAudioToPlay(4000);
    EXPECT_EQ(player.Position(), player.Duration());
    clip->SetTimePosition(4000);
    clip->PlayAudio();
    EXPECT_FALSE(player.Running());
}

// The picture file has no sound, so the clip takes the recorded sound file beside it: half a
// second of tone, heard whole at its level, though the clip lasts a second.
TEST_F(AudioPreviewTest, AVideoPlaysTheSoundFileBesideItsPicture) {
    const QString picture = dir_.filePath("picture.mp4");
    fixtures::writeVideo(picture, {});
    fixtures::writeTone(project_->TempFolder + "sound.wav",
                        {"wav", "pcm_s16le", 44100, 2, 0.5, 440, 0.5, false});
    TRVideo video(project_.get(), otVideo);
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(video.LoadMedia(picture, w, h, QString()));
    EXPECT_FALSE(video.HasAudio()) << "the picture file has no sound";
    video.SetAudioName(QStringLiteral("sound.wav"));
    ASSERT_TRUE(video.OpenMedia());
    ASSERT_TRUE(video.HasAudio());
    ASSERT_EQ(video.TimeEnd(), 1000);

    // Listening before the sound starts: the player starts at once, and a monitor opened after
    // it would miss the tone's first milliseconds.
    platform::audio::CaptureStream monitor = soundserver::monitorOf(sinkName_);
    video.PrepareAudioToPlay(0);
    video.SetTimePosition(0);
    video.PlayAudio();
    ASSERT_TRUE(video.AudioTrack().Player()->Running());
    const auto heard = soundserver::heardOn(monitor, 2 * 44100);
    video.StopAudio();
    // From the first to the last sample above a tenth of full scale: the player's start on a
    // busy machine may come any time after the monitor's.
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (std::abs(int(heard[i])) > 3277) {
            first = first.value_or(i);
            last = i;
        }
    ASSERT_TRUE(first) << "no tone heard";
    EXPECT_NEAR(double(last / 2 - *first / 2) / 44100, 0.5, 0.02);
    ASSERT_GE(heard.size(), *first + 20000u);
    EXPECT_NEAR(signals::rms(heard.data() + *first + 4410, 8820, 2), 0.5 / std::sqrt(2.0), 0.03);
}
