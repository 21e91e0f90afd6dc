// The voice-over on the tests' sound server: the microphone is a 440 Hz sine source, recorded
// through the capture engines while the timeline plays to its end; the recording becomes a clip
// at the playhead where it began, as long as the playback, holding the tone, and the play glyph
// followed the microphone's level while it recorded. A first picture slow to paint holds the
// recording back with the playback.
#include "capture/URCaptureEngines.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URScene.h"
#include "media/UAudioReader.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/AudioSignals.h"

#include <QAction>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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

// Runs a voice-over from the playhead to the project's end; the loudest level the play glyph
// showed meanwhile.
int RecordToTheEnd(TEditor& editor) {
    editor.UpdateActions();
    editor.Action("actAddMicRecord")->trigger();
    EXPECT_TRUE(editor.VoiceOverRecording());
    int loudest = 0;
    // The recording ends with the playback at the project's end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            loudest = std::max(loudest, editor.AudioMicLevel());
            return !editor.VoiceOverRecording();
        },
        15000));
    return loudest;
}

// The canvas's first picture of a playback takes a second to paint, as one that makes many
// effects afresh may: the playback's first picture, and its clock, come that much later.
class SlowFirstPicture : public QObject {
public:
    static constexpr int PaintMs = 1000;
    explicit SlowFirstPicture(const TEditor& editor) : FEditor(editor) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && FEditor.Player->Running() && !Slowed) {
            Slowed = true;
            QThread::msleep(PaintMs);
        }
        return false;
    }
    bool Slowed = false;

private:
    const TEditor& FEditor;
};

class VoiceOverSound : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        InstallCaptureEngines();
        SettingsRecord.MicDevice.setText(sine_.Name());
    }
    void TearDown() override { RemoveCaptureEngines(); }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    // A name of this process's own: the same test runs alone and inside its whole executable at
    // the same time, each with a microphone of its own.
    soundserver::SineSource sine_{"tavrin_voice_over_sine"};
};

TEST_F(VoiceOverSound, TheMicrophoneBecomesAClipAtTheStartPlayhead) {
    SKIP_WITHOUT_SOUND_SERVER();
    ASSERT_TRUE(sine_.Loaded());
    TEditor editor;
    // The source hands over 2 s at a time: 3 s of recording take at least one delivery.
    TRProject* project = ShowNewProject(editor, 3500);
    editor.SetPlayHead(500);

    const int loudest = RecordToTheEnd(editor);
    ASSERT_FALSE(editor.VoiceOverRecording());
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

TEST_F(VoiceOverSound, TheRecordingStartsWithThePlaybacksFirstPicture) {
    SKIP_WITHOUT_SOUND_SERVER();
    ASSERT_TRUE(sine_.Loaded());
    TEditor editor;
    TRProject* project = ShowNewProject(editor, 3500);
    editor.resize(800, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.SetPlayHead(500);
    SlowFirstPicture slow(editor);
    editor.Scene->installEventFilter(&slow);

    RecordToTheEnd(editor);
    editor.Scene->removeEventFilter(&slow);
    ASSERT_TRUE(slow.Slowed) << "the canvas never painted while playing";
    ASSERT_EQ(project->Objects().size(), 1u);
    const TRObject& clip = *project->Objects().front();
    EXPECT_EQ(clip.TimeStart(), 500);
    // The narrator spoke to nothing while the first picture painted: that is not in the clip,
    // which would otherwise put every word that much later than its picture.
    EXPECT_NEAR(clip.TimeEnd() - clip.TimeStart(), 3000, 200) << "as long as the playback";
}

} // namespace
