#include "media/UAudioPlayer.h"
#include "platform/audio/Stream.h"
#include "platform/system/Clock.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

class AudioPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        // Tests run side by side: each plays into a sink of its own, made the default one of
        // this process's connections.
        sink_ = std::make_unique<soundserver::NullSink>(
            QString("tavrin_player_") +
            testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(sink_->loaded());
        sinkName_ = sink_->Name();
        qputenv("PULSE_SINK", sinkName_.toUtf8());
        path_ = dir_.filePath("tone.m4a");
        fixtures::writeTone(path_, {"ipod", "aac", 48000, 2, 3.0, 440, 0.5, false});
    }

    std::vector<int16_t> hear(int frames) { return soundserver::heardOnMonitor(sinkName_, frames); }

    void TearDown() override { qunsetenv("PULSE_SINK"); }

    QString sinkName_;
    std::unique_ptr<soundserver::NullSink> sink_;
    QTemporaryDir dir_;
    QString path_;
};

} // namespace

TEST_F(AudioPlayerTest, ToneIsHeardOnTheMonitor) {
    TAudioPlayer player;
    ASSERT_TRUE(player.SetFile(path_));
    EXPECT_NEAR(player.Duration(), 3000, 50);
    for (int tempo : {1000, 1500}) {
        player.SetPosition(0);
        player.Play(tempo, true);
        EXPECT_TRUE(player.Running());
        const auto heard = hear(30000);
        player.Stop();
        EXPECT_FALSE(player.Running());
        ASSERT_GE(heard.size(), 60000u) << tempo;
        // The same pitch at every tempo; without the pitch kept, 1500 would sound at 660 Hz.
        // A loaded machine may let the stream run dry for a moment: the strongest frequency
        // and the level of what sounds are not thrown off by such gaps, as crossings are.
        EXPECT_NEAR(signals::dominantFrequency(heard.data() + 8820, 25000, 2, 44100, 300, 800),
                    440.0, 11.0)
            << tempo;
        EXPECT_NEAR(signals::rmsOfSound(heard.data() + 8820, 25000, 2, 44100), 0.5 / std::sqrt(2.0),
                    0.05)
            << tempo;
    }
}

TEST_F(AudioPlayerTest, PositionsArePostedAndPlayRestarts) {
    TAudioPlayer player;
    ASSERT_TRUE(player.SetFile(path_));
    std::vector<int64_t> positions;
    player.OnPosition = [&](TAudioPlayer* sender, int64_t position) {
        EXPECT_EQ(sender, &player);
        positions.push_back(position);
    };
    player.Play(0, true);    // a tempo of 0 plays at normal speed
    player.Play(1000, true); // playing again stops the first playback first
    // Waits for five positions, not for a fixed time: a busy machine may start playback late.
    QElapsedTimer timer;
    timer.start();
    while (positions.size() < 5 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    player.Stop();
    const qint64 elapsed = timer.elapsed();
    QCoreApplication::processEvents();
    ASSERT_GE(positions.size(), 5u);
    EXPECT_GT(positions.front(), 30);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GT(positions[i] - positions[i - 1], 30);
    // A position never runs ahead of the time played.
    EXPECT_LT(positions.back(), elapsed + 100);
}

// A prepared player reports what its device played, never what it merely queued: each position
// is at most the time its own clock (the one it stamps its reports with) has run since Play,
// give or take one block of the sink, and the positions rise until two seconds have played. A
// busy machine only makes the sound late, never early. (How evenly the sound keeps pace with
// the wall clock, and how soon after Play it starts, are speeds: the playback bench measures
// them.)
TEST_F(AudioPlayerTest, APreparedPlayerNeverReportsMoreThanItsClockHasRun) {
    TAudioPlayer player;
    ASSERT_TRUE(player.SetFile(path_));
    player.Prepare();
    // A stream asking for 20 ms keeps the test's null sink in short blocks once its idle block
    // is over, so that the sound starts soon.
    platform::audio::PlaybackStream shortBlocks({44100, 2}, sinkName_.toStdString(), 20);
    std::vector<std::pair<int64_t, int64_t>> reports; // position, ms since Play when measured
    int64_t playedAt = 0;
    player.OnPosition = [&](TAudioPlayer* sender, int64_t position) {
        reports.emplace_back(position, sender->PositionTime() - playedAt);
    };
    playedAt = platform::system::monotonicMilliseconds();
    player.Play(1000, true);
    QElapsedTimer timer;
    timer.start();
    while ((reports.empty() || reports.back().first < 2000) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    player.Stop();
    ASSERT_FALSE(reports.empty());
    ASSERT_GE(reports.back().first, 2000);
    constexpr int64_t SinkBlockMs = 20;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto [position, measured] = reports[i];
        EXPECT_LE(position, measured + SinkBlockMs) << "report " << i << " at " << measured;
        if (i > 0) {
            EXPECT_GT(position, reports[i - 1].first) << "report " << i;
        }
    }
}

TEST_F(AudioPlayerTest, NothingHappensWithoutAFile) {
    TAudioPlayer player;
    EXPECT_FALSE(player.SetFile(dir_.filePath("missing.m4a")));
    player.Prepare();
    player.Play(1000, true);
    EXPECT_FALSE(player.Running());
    player.Stop();
    player.SetVolume(1.7f);
    EXPECT_EQ(player.Duration(), 0);
}

// A gain above 1 amplifies and saturates at the export's limit (32700), so the preview
// sounds as the export will.
TEST_F(AudioPlayerTest, GainAboveOneAmplifiesAndSaturatesAsTheExportDoes) {
    TAudioPlayer player;
    ASSERT_TRUE(player.SetFile(path_));
    player.SetVolume(1.7f); // the 0.5 tone plays at 0.85
    player.Play(1000, true);
    auto heard = hear(20000);
    player.Stop();
    ASSERT_GE(heard.size(), 40000u);
    EXPECT_NEAR(signals::rms(heard.data() + 8820, 15000, 2), 0.85 / std::sqrt(2.0), 0.05);

    player.SetPosition(0);
    player.SetVolume(3.0f); // 1.5 of full scale: clipped
    player.Play(1000, true);
    heard = hear(20000);
    player.Stop();
    ASSERT_GE(heard.size(), 40000u);
    const auto [low, high] = std::minmax_element(heard.begin() + 8820, heard.end());
    EXPECT_NEAR(*high, 32700, 40);
    EXPECT_NEAR(*low, -32700, 40);
    // Most of each period sits at the limit: far more than any unclipped sine.
    const auto atLimit = std::count_if(heard.begin() + 8820, heard.end(),
                                       [](int16_t v) { return std::abs(v) >= 32600; });
    EXPECT_GT(double(atLimit) / double(heard.size() - 8820), 0.3);
}
