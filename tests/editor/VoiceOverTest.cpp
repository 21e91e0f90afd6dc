// The voice-over with a stand-in microphone that leaves a one-second tone as its track when it
// stops: the first press opens the project's "mic" track and plays from the playhead, recording
// from the playback's first picture on, the second stops both and the track becomes a selected
// audio clip at the playhead where it began, undone in one step; the recording ends when the
// playback reaches its end; a track left by an earlier voice-over is never taken for a new one; the
// command waits for an engine and a project; the play glyph's level tint.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/system/OpenFolder.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/recorder/FakeEngines.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A microphone whose track, once stopped, is a one-second tone; OnRecording sees each switch of
// its recording.
class ToneMicrophone : public FakeAudio {
public:
    ToneMicrophone(FakeEngineLog& log, std::function<void(bool)> onRecording)
        : FakeAudio(log, "audio"), OnRecording(std::move(onRecording)) {}
    void SetRecording(bool recording) override {
        FakeAudio::SetRecording(recording);
        if (OnRecording)
            OnRecording(recording);
    }
    void SetParams(uint32_t type, int rate, int bytes, int backup, const QString& file,
                   const QString& device, const platform::system::SharedFolder& folder) override {
        File = file;
        FakeAudio::SetParams(type, rate, bytes, backup, file, device, folder);
    }
    void Stop() override {
        FakeAudio::Stop();
        fixtures::ToneSpec tone;
        tone.muxer = "ipod";
        tone.encoder = "aac";
        fixtures::writeTone(File + ".m4a", tone);
    }
    QString File;
    std::function<void(bool)> OnRecording;
};

class ToneMicrophones : public FakeEngineFactory {
public:
    std::unique_ptr<TRRecorderAudioEngine> CreateAudio() override {
        return std::make_unique<ToneMicrophone>(log, OnRecording);
    }
    std::function<void(bool)> OnRecording;
};

class VoiceOver : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        SettingsRecord.MicDevice.setText("Desk Microphone");
        InstallRecorderEngines(&engines_);
        editor_ = std::make_unique<TEditor>();
        project_ = ShowNewProject(*editor_, 6000);
    }
    void TearDown() override {
        editor_.reset();
        InstallRecorderEngines(nullptr);
    }
    QAction* Command() const { return editor_->Action("actAddMicRecord"); }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    ToneMicrophones engines_;
    FakeEngineFactory silent_; // a microphone that records nothing
    std::unique_ptr<TEditor> editor_;
    TRProject* project_ = nullptr;
};

TEST_F(VoiceOver, PressedTwiceItRecordsWhilePlayingAndAddsTheTrackWhereItBegan) {
    editor_->SetPlayHead(1000);
    editor_->UpdateActions();
    // The object bar's button runs the command and stays down while it records.
    auto* button = editor_->findChild<QToolButton*>("btnMicRecord");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_TRUE(editor_->VoiceOverRecording());
    EXPECT_TRUE(editor_->Player->Running());
    editor_->UpdateActions();
    EXPECT_TRUE(Command()->isChecked());
    EXPECT_TRUE(button->isChecked());
    const QStringList opened{"mic.SetParams 24000 " + project_->TempFolder + "mic Desk Microphone",
                             "mic.Start"};
    EXPECT_EQ(engines_.log.calls, opened) << "no recording before the first picture is shown";
    // The timeline plays on while the narrator speaks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_->GetPlayHead() >= 1300; }));
    EXPECT_EQ(engines_.log.calls, opened + QStringList{"mic.Recording true"});

    button->click();
    EXPECT_FALSE(editor_->VoiceOverRecording());
    EXPECT_FALSE(editor_->Player->Running());
    EXPECT_EQ(engines_.log.calls.mid(opened.size() + 1),
              (QStringList{"mic.Recording false", "mic.Stop"}));
    editor_->UpdateActions();
    EXPECT_FALSE(Command()->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(editor_->GetPlayHead(), 1000) << "back where the voice-over began";
    ASSERT_EQ(project_->Objects().size(), 1u);
    TRObject* clip = project_->Objects().front().get();
    EXPECT_EQ(clip->ObjectType(), otAudio);
    EXPECT_EQ(clip->TimeStart(), 1000);
    EXPECT_NEAR(clip->TimeEnd() - clip->TimeStart(), 1000, 50) << "the whole track";
    EXPECT_EQ(project_->SelectedObject, clip);
    EXPECT_TRUE(QFile::exists(project_->TempFolder + clip->MediaName()));
    EXPECT_FALSE(QFile::exists(project_->TempFolder + "mic.m4a")) << "moved to the clip's name";
    EXPECT_EQ(editor_->AudioMicLevel(), 0);

    editor_->HistoryCommand(false);
    EXPECT_TRUE(project_->Objects().empty()) << "one undo step takes the clip away";
}

TEST_F(VoiceOver, TheRecordingEndsWhenThePlaybackReachesTheEnd) {
    // Not later, when the stop that follows the end closes the microphone.
    std::vector<bool> openAtEachSwitch;
    engines_.OnRecording = [&](bool) { openAtEachSwitch.push_back(editor_->VoiceOverRecording()); };
    editor_->SetPlayHead(5800);
    editor_->UpdateActions();
    Command()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor_->VoiceOverRecording(); }));
    editor_->Stop(); // a microphone the wait left open switches off while the list lives
    EXPECT_EQ(engines_.log.of("Recording"),
              (QStringList{"mic.Recording true", "mic.Recording false"}));
    EXPECT_EQ(openAtEachSwitch, (std::vector<bool>{true, true}));
    EXPECT_EQ(editor_->GetPlayHead(), 5800);
    EXPECT_EQ(project_->Objects().size(), 1u);
}

TEST_F(VoiceOver, AnEarlierTrackIsNeverTakenForANewOne) {
    // A voice-over whose track could not be added left it behind; this one records nothing.
    fixtures::ToneSpec tone;
    tone.muxer = "ipod";
    tone.encoder = "aac";
    fixtures::writeTone(project_->TempFolder + "mic.m4a", tone);
    InstallRecorderEngines(&silent_);
    editor_->UpdateActions();
    Command()->trigger();
    ASSERT_TRUE(editor_->VoiceOverRecording());
    editor_->Stop();
    EXPECT_FALSE(editor_->VoiceOverRecording());
    EXPECT_TRUE(project_->Objects().empty());
    EXPECT_EQ(silent_.log.calls.last(), "mic.Stop");
}

TEST_F(VoiceOver, TheCommandNeedsAnEngineAndAProject) {
    InstallRecorderEngines(nullptr);
    editor_->UpdateActions();
    EXPECT_FALSE(Command()->isEnabled()) << "no engine";
    InstallRecorderEngines(&engines_);
    editor_->UpdateActions();
    EXPECT_TRUE(Command()->isEnabled());
    editor_->Stop();
    EXPECT_TRUE(engines_.log.calls.isEmpty()) << "Stop while stopped leaves the microphone alone";

    TEditor empty;
    empty.UpdateActions();
    EXPECT_FALSE(empty.Action("actAddMicRecord")->isEnabled()) << "no project";
    empty.VoiceOverCommand();
    EXPECT_FALSE(empty.VoiceOverRecording());
    EXPECT_TRUE(engines_.log.calls.isEmpty());
}

TEST(VoiceOverLevel, ThePlayGlyphGoesFromGreenToRed) {
    // The colour value 32768 - level x 325.13, cut to a whole number, red in its low byte.
    const struct {
        int Level;
        QColor Tint;
    } cases[] = {
        {0, QColor(0x00, 0x80, 0x00)},   // 32768 = 0x008000
        {50, QColor(0x7F, 0x40, 0x00)},  // 16511.5 -> 16511 = 0x00407F
        {100, QColor(0xFF, 0x00, 0x00)}, // 255.0 -> 255 = 0x0000FF
        {1, QColor(0xBA, 0x7E, 0x00)},   // 32442.87 -> 32442 = 0x007EBA
        {150, QColor(0xFF, 0x00, 0x00)}, // a peak above full scale stays red
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEditor::MicLevelColor(c.Level), c.Tint) << c.Level;
}

} // namespace
