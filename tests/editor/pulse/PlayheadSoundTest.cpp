// A clip heard through the editor on the tests' sound server: playback from a playhead inside
// the clip starts the sound at the media time under the playhead, at every playback speed, with
// the tone's pitch kept or moved with the speed as "Preserve Audio Pitch" says. The clip's file
// steps its tone every second, so what is heard first tells where in the media it started.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/audio/Stream.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/AudioSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int Rate = 44100;
// Second k of the clip's file is a tone of Steps[k] Hz.
constexpr int Steps[] = {400, 600, 800, 1000};

void PutLittleEndian(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A 16-bit stereo WAV file of the stepped tone at half the full scale.
bool WriteSteppedTone(const QString& path) {
    std::vector<int16_t> samples;
    for (const int hz : Steps) {
        const std::vector<int16_t> second = signals::sine(hz, Rate, 2, Rate, 0.5);
        samples.insert(samples.end(), second.begin(), second.end());
    }
    const auto data = quint32(samples.size() * 2);
    QByteArray bytes("RIFF");
    PutLittleEndian(bytes, 36 + data, 4);
    bytes.append("WAVEfmt ");
    // Format 1 (PCM), 2 channels, the rate, bytes per second, bytes per frame, bits.
    const std::pair<quint32, int> format[] = {{16, 4},       {1, 2}, {2, 2}, {Rate, 4},
                                              {Rate * 4, 4}, {4, 2}, {16, 2}};
    for (const auto& [value, size] : format)
        PutLittleEndian(bytes, value, size);
    bytes.append("data");
    PutLittleEndian(bytes, data, 4);
    bytes.append(reinterpret_cast<const char*>(samples.data()), qsizetype(data));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class PlayheadSound : public testing::Test {
protected:
    static constexpr const char* SinkBase = "tavrin_playhead_sound";
    static QString SinkName() { return soundserver::processSinkName(SinkBase); }
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        // A sink of the test's own, the default one of this process; it mixes a stream in whole
        // even when it starts while the sink plays.
        sink_ =
            std::make_unique<soundserver::NullSink>(SinkBase, soundserver::NullSink::Rewinds::Off);
        ASSERT_TRUE(sink_->loaded());
        qputenv("PULSE_SINK", SinkName().toUtf8());
    }
    void TearDown() override {
        if (!sink_)
            return;
        qunsetenv("PULSE_SINK");
    }

    // What the sink plays from its first sound on, `frames` stereo frames, while the editor's
    // events run; empty when nothing was heard within 6 s.
    std::vector<int16_t> Hear(platform::audio::CaptureStream& monitor, int frames) {
        std::vector<int16_t> heard, chunk(8820);
        QElapsedTimer timer;
        timer.start();
        while (heard.size() < size_t(frames) * 2 && timer.elapsed() < 6000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const size_t got = monitor.read(chunk.data(), chunk.size() * 2) / 2;
            for (size_t i = 0; i + 1 < got; i += 2)
                if (!heard.empty() || chunk[i] != 0 || chunk[i + 1] != 0)
                    heard.insert(heard.end(), {chunk[i], chunk[i + 1]});
            QThread::msleep(5);
        }
        return heard;
    }

    std::unique_ptr<soundserver::NullSink> sink_;
    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
};

TEST_F(PlayheadSound, AClipSoundsFromTheMediaTimeUnderThePlayhead) {
    const struct {
        int Speed;
        bool KeepPitch;
    } cases[] = {{500, false}, {500, true}, {1000, false}, {2000, false}, {2000, true}};
    // The playhead stands in the file's second second: its 600 Hz are heard first.
    constexpr int PlayHead = 1300;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Speed << (c.KeepPitch ? " pitch kept" : ""));
        TEditor editor;
        auto owned = std::make_unique<TRProject>();
        TRProject* project = owned.get();
        editor.ClickProject(editor.AddProject(std::move(owned)));
        ASSERT_TRUE(WriteSteppedTone(dir_.filePath("steps.wav")));
        std::int32_t width = 0, height = 0;
        const TRObject* clip =
            project->AddMedia(otAudio, dir_.filePath("steps.wav"), width, height);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->TimeStart(), 0);
        editor.UpdatePlaybackSpeedComponents(c.Speed, c.KeepPitch);
        editor.SetPlayHead(PlayHead);

        platform::audio::CaptureStream monitor({Rate, 2}, (SinkName() + ".monitor").toStdString(),
                                               10);
        editor.Play();
        // A sixth of a second heard stays inside the second step at every speed.
        const int frames = Rate / 6;
        const std::vector<int16_t> heard = Hear(monitor, frames);
        editor.Stop();
        ASSERT_GE(heard.size(), size_t(frames) * 2) << "nothing was heard";
        const double expected = c.KeepPitch ? Steps[1] : Steps[1] * c.Speed / 1000.0;
        // The first hundredth of a second may still be the player's fade-in.
        const int skip = Rate / 100;
        EXPECT_NEAR(
            signals::dominantFrequency(heard.data() + skip * 2, frames - skip, 2, Rate, 150, 2500),
            expected, expected * 0.03);
    }
}

} // namespace
