// The recording commands with the real recorder tool bar: the screen and a sine source as the
// microphone are recorded for two seconds. Record && Edit makes a project of the capture size
// holding the recording; a recording whose tracks cannot be loaded keeps them in their folder
// and tells the user where; Quick Record shows the summary of the file it wrote. Whatever the
// start path, the recording holds the screen and nothing of the recorder's own windows.

#include "app/URRecorderLink.h"
#include "capture/URCaptureEngines.h"
#include "core/URExportForms.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URVideoRecorderSettings.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/platform/audio/SoundServer.h"
#include "tests/support/RecordedPattern.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

class EditorRecording : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the X server scripts/test starts";
        if (!soundserver::answers())
            GTEST_SKIP() << "no sound server (scripts/test starts one)";
        saved_ = SettingsRecord;
        SetDefaultSettings(SettingsRecord);
        savedRoot_ = std::exchange(TempRoot, dir_.filePath("QMBTemp/"));
        QDir().mkpath(TempRoot);
        InstallCaptureEngines();
        InstallEditorDialogs(&messages_);
        InstallExportForms({{}, [this](const QString& file) { summaries_ << file; }});
        sine_ = std::make_unique<soundserver::SineSource>("tavrin_editor_sine");
        ASSERT_TRUE(sine_->Loaded());
        TSettingsRecord& s = SettingsRecord;
        s.CaptureRate = 10;
        s.RecordScreen = s.RecordMic = 1;
        s.RecordCamera = s.RecordSound = 0;
        s.CountdownSeconds = 0;
        s.RecentAreas[0] = {40, 30, 466, 270}; // 426 x 240
        s.RecordingsFolders.Slots[1].setText(dir_.filePath("Recordings"));
        QDir().mkpath(dir_.filePath("Recordings"));
        recorder_ = std::make_unique<TRRecorder>();
        recorder_->MutexName =
            QString("Tavrin_Recorder_Editor_Test_%1").arg(QCoreApplication::applicationPid());
        recorder_->Devices.Cameras = [] { return QStringList(); };
        recorder_->Devices.AudioDevices = [this](int flow) {
            return flow == 1 ? QStringList{sine_->Name()} : QStringList{"tavrin_null"};
        };
        // Hot keys that cannot be taken are reported; that is no concern of these tests.
        recorder_->AskUser = [](const QString&, int, int) { return int(TRMessageBox::IDOK); };
        recorder_->PopulateMicMenu();
        recorder_->PopulateSCMenu();
        link_ = std::make_unique<TRRecorderToolbarLink>(*recorder_);
        InstallRecorderLink(link_.get());
        editor_ = std::make_unique<TEditor>();
        editor_->show();
    }
    void TearDown() override {
        if (!recorder_)
            return;
        InstallRecorderLink(nullptr);
        editor_.reset();
        link_.reset();
        recorder_.reset();
        sine_.reset();
        InstallExportForms({});
        InstallEditorDialogs(nullptr);
        RemoveCaptureEngines();
        TempRoot = savedRoot_;
        SettingsRecord = saved_;
    }
    // Runs `command`; the tool bar records for two seconds and stops, then `stopped` runs
    // before the recorder hands the recording over.
    void Record(const char* command, std::function<void()> stopped = {}) {
        QTimer::singleShot(0, recorder_.get(), [this, stopped] {
            editorHidden_ = !editor_->isVisible();
            recorder_->OpenDevicesNow();
            recorder_->StartClicked();
            QTimer::singleShot(2000, recorder_.get(), [this, stopped] {
                recorder_->StopButton()->click();
                if (stopped)
                    stopped();
            });
        });
        editor_->UpdateActions();
        ASSERT_TRUE(editor_->Action(command)->isEnabled());
        editor_->Action(command)->trigger();
        EXPECT_TRUE(editorHidden_);
        EXPECT_TRUE(editor_->isVisible());
        EXPECT_FALSE(recorder_->Working);
    }

    QTemporaryDir dir_;
    TSettingsRecord saved_{};
    QString savedRoot_;
    TestAnswers messages_;
    QStringList summaries_;
    std::unique_ptr<soundserver::SineSource> sine_;
    std::unique_ptr<TRRecorder> recorder_;
    std::unique_ptr<TRRecorderToolbarLink> link_;
    std::unique_ptr<TEditor> editor_;
    bool editorHidden_ = false;
};

TEST_F(EditorRecording, RecordAndEditMakesAProjectOfTheCaptureSize) {
    Record("actNewSR");
    ASSERT_TRUE(messages_.Messages.isEmpty()) << messages_.Messages.join("; ").toStdString();
    TRProject* project = editor_->ActiveProject;
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(editor_->Project(1), project);
    EXPECT_TRUE(project->CreatedFromRecorder);
    std::int32_t width = 0, height = 0;
    project->GetProjectSize(width, height);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(height, 240);
    ASSERT_FALSE(project->Objects().empty());
    EXPECT_EQ(project->Objects()[0]->ObjectType(), otScreenRecorder);
    EXPECT_NEAR(project->TimeEnd(), 2000, 700);
    EXPECT_EQ(recorder_->ActiveProject, nullptr);
}

TEST_F(EditorRecording, ARecordingThatFailsToLoadKeepsItsFolderAndSaysSo) {
    // The tracks are damaged after the recording stopped: none of them can be read.
    QStringList damaged;
    Record("actNewSR", [&] {
        for (const QString& name : RecoverableFileNames()) {
            QFile track(recorder_->DirTempProject + name);
            if (track.exists() && track.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                track.write(QByteArray(700, 'x'));
                damaged << name;
            }
        }
    });
    ASSERT_TRUE(damaged.contains("mic.m4a")) << damaged.join(", ").toStdString();
    EXPECT_EQ(editor_->ActiveProject, nullptr);
    EXPECT_EQ(editor_->Project(1), nullptr);
    ASSERT_EQ(messages_.Messages.size(), 1);
    EXPECT_EQ(messages_.Icons[0], TRMessageBox::MB_ICONERROR);
    EXPECT_TRUE(messages_.Messages[0].startsWith("The recording could not be loaded."));
    const QDir folder(messages_.Messages[0].section('\r', 2, 2));
    EXPECT_TRUE(QDir(TempRoot).relativeFilePath(folder.path()).count('/') == 0)
        << folder.path().toStdString();
    // Every track is still there as it was, for the next start to recover.
    for (const QString& name : damaged) {
        QFile track(folder.filePath(name));
        ASSERT_TRUE(track.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(track.readAll(), QByteArray(700, 'x'));
    }
}

// Each start path records the area over a pattern: its first and its last picture show the
// pattern alone, without the frame's size panel and handles or the tool bar.
TEST_F(EditorRecording, NoStartPathRecordsTheRecordersOwnWindows) {
    const QPoint origin(40, 30); // the capture area's top-left corner
    PatternWindow pattern(QRect(20, 20, 480, 300));
    // The tool bar starts over the area: the docking moves it out.
    SettingsRecord.RecorderRect = {100, 100, 700, 190};
    QString tracks = dir_.filePath("tracks");
    QDir().mkpath(tracks);
    const auto keepScreenTrack = [&](const QString& name) {
        return [this, tracks, name] {
            QFile::copy(recorder_->DirTempProject + "screen.mp4", QDir(tracks).filePath(name));
        };
    };
    Record("actNewSR", keepScreenTrack("new.mp4"));
    ASSERT_NE(editor_->ActiveProject, nullptr);
    Record("actaddScreenRecording", keepScreenTrack("insert.mp4"));
    SettingsRecord.OutputFormat = 1;
    Record("actNewVideo");
    ASSERT_TRUE(messages_.Messages.isEmpty()) << messages_.Messages.join("; ").toStdString();
    ExpectOnlyThePattern(QDir(tracks).filePath("new.mp4"), origin);
    ExpectOnlyThePattern(QDir(tracks).filePath("insert.mp4"), origin);
    ASSERT_EQ(summaries_.size(), 1);
    ExpectOnlyThePattern(summaries_[0], origin);
}

TEST_F(EditorRecording, QuickRecordShowsTheSummaryOfTheFileItWrote) {
    SettingsRecord.OutputFormat = 1;
    Record("actNewVideo");
    ASSERT_TRUE(messages_.Messages.isEmpty()) << messages_.Messages.join("; ").toStdString();
    ASSERT_EQ(summaries_.size(), 1);
    const QFileInfo file(summaries_[0]);
    EXPECT_EQ(QDir(file.absolutePath()), QDir(dir_.filePath("Recordings")));
    EXPECT_EQ(file.suffix(), "mp4");
    EXPECT_GT(file.size(), 0);
    EXPECT_EQ(file.completeBaseName(), recorder_->filename_recording);
}

// The link opens the program's video quick setup with the proposed name and hands back the name
// box as the user left it; a cancelled setup gives nothing back.
TEST_F(EditorRecording, TheLinksVideoQuickSetupStartsWithTheProposal) {
    TRVideoRecorderSettings dialog;
    ASSERT_EQ(VRecorderSettings, &dialog);
    dialog.Devices = recorder_->Devices;
    const struct {
        const char* Case;
        bool Save;
        bool Saved;
        QString Name;
    } cases[] = {{"saved", true, true, "  Mine.mp4 "}, {"cancelled", false, false, "untouched"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        QString shown;
        QTimer::singleShot(0, &dialog, [&] {
            shown = dialog.output.edFilename->text();
            dialog.output.edFilename->setText(c.Name);
            c.Save ? dialog.SaveButton()->click() : dialog.reject();
            if (dialog.isVisible())
                dialog.reject();
        });
        QString name = "untouched";
        EXPECT_EQ(link_->VideoQuickSetup("Recording 26-12-12 04-10-00-7", name), c.Saved);
        EXPECT_EQ(shown, "Recording 26-12-12 04-10-00-7");
        EXPECT_EQ(name, c.Name);
    }
}

} // namespace
