// The voice-over on the tests' sound server: the microphone is a 440 Hz sine source, recorded
// through the capture engines while the timeline plays to its end; the recording becomes a clip
// at the playhead where it began, as long as the playback, holding the tone, and the play glyph
// followed the microphone's level while it recorded.
#include "capture/URCaptureEngines.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "media/UAudioReader.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/AudioSignals.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int VoiceRate = 44100;

// A track decoded as 16-bit stereo at 44.1 kHz.
std::vector<int16_t> ReadTrack(const QString& path) {
    TAudioReader reader;
    if (!reader.OpenFile(path) || !reader.SetFormat(VoiceRate, 2, 16))
        return {};
    const auto frames = uint32_t(reader.Duration() * VoiceRate / 1000);
    std::vector<int16_t> pcm(size_t(frames) * 2);
    uint32_t flags = 0;
    reader.LoadData(frames, reinterpret_cast<uint8_t*>(pcm.data()), flags);
    return pcm;
}

class VoiceOverSound : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override { InstallCaptureEngines(); }
    void TearDown() override { RemoveCaptureEngines(); }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
};

TEST_F(VoiceOverSound, TheMicrophoneBecomesAClipAtTheStartPlayhead) {
    SKIP_WITHOUT_SOUND_SERVER();
    soundserver::SineSource sine("tavrin_voice_over_sine");
    ASSERT_TRUE(sine.Loaded());
    SettingsRecord.MicDevice.setText("tavrin_voice_over_sine");
    TEditor editor;
    // The source hands over 2 s at a time: 3 s of recording take at least one delivery.
    TRProject* project = ShowNewProject(editor, 3500);
    editor.SetPlayHead(500);

    editor.UpdateActions();
    editor.Action("actAddMicRecord")->trigger();
    ASSERT_TRUE(editor.VoiceOverRecording());
    int loudest = 0;
    // The recording ends with the playback at the project's end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            loudest = std::max(loudest, editor.AudioMicLevel());
            return !editor.VoiceOverRecording();
        },
        15000));
    EXPECT_FALSE(editor.Player->Running());
    EXPECT_EQ(editor.GetPlayHead(), 500);
    EXPECT_NEAR(loudest, 50, 3) << "the sine's peak of half the full scale";
    EXPECT_EQ(editor.AudioMicLevel(), 0);

    ASSERT_EQ(project->Objects().size(), 1u);
    const TRObject& clip = *project->Objects().front();
    EXPECT_EQ(clip.ObjectType(), otAudio);
    EXPECT_EQ(clip.TimeStart(), 500);
    EXPECT_NEAR(clip.TimeEnd() - clip.TimeStart(), 3000, 200) << "as long as the playback";
    EXPECT_EQ(project->SelectedObject, &clip);

    const std::vector<int16_t> track = ReadTrack(project->TempFolder + clip.MediaName());
    ASSERT_FALSE(track.empty());
    // The loudest tenth of a second holds the tone.
    const int window = VoiceRate / 10;
    std::size_t best = 0;
    double bestRms = 0;
    for (std::size_t at = 0; at + window * 2 <= track.size(); at += window * 2) {
        const double level = signals::rms(track.data() + at, window, 2);
        if (level > bestRms)
            bestRms = level, best = at;
    }
    EXPECT_NEAR(bestRms, 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(signals::dominantFrequency(track.data() + best, window, 2, VoiceRate, 300, 600),
                440, 2);
}

} // namespace
