// The export commands of the editor with the dialogs and the export forms answered by the test:
// Export Timeline Selection hands the dialog the selection with its ends in order, Export
// Project the whole project; Export Frame proposes its name from the playhead, adds the
// filter's extension unless the name already has it in any letter case, remembers the folder
// and the filter; Export Audio shows the summary of the file the encoder wrote and an error
// when nothing was written; Export Captions offers the project's file name, and none for a
// project without one; no export runs while the recorder records.
#include "core/URExportForms.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UEditorFileExport.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/imaging/ImageFile.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/editor/TimelineTestSupport.h"
#include "tests/support/ReadAll.h"
#include "tests/support/media/StillWebPScope.h"
#include "tests/support/media/WebPLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Answers the save dialogs and the messages, and remembers what it was offered.
class ExportDialogs : public TestAnswers {
public:
    QString SaveFileOfType(QWidget*, const QString& folder, const QString& name,
                           const QString& types, const QString& suffix, int& index) override {
        Offered = {folder, name, types, suffix, QString::number(index)};
        index = ChosenIndex;
        return Chosen;
    }
    QString SaveFileName(QWidget*, const QString& file, const QString& filter) override {
        Offered = {file, filter};
        return Chosen;
    }

    QStringList Offered;
    QString Chosen;
    int ChosenIndex = 1;
};

// A clip whose sound export writes the file it is given, or fails.
class SoundClip : public TRObject {
public:
    explicit SoundClip(TRProject* project) : TRObject(project, otAudio) {}
    bool HasAudio() const override { return true; }
    bool ExportAudio(const QString& fileName) override {
        Asked = fileName;
        if (!Writes)
            return false;
        QFile file(Written);
        return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
    }
    bool Writes = true;
    QString Written;
    QString Asked;
};

class RecordingNow : public TRRecorderLink {
public:
    bool Working() const override { return true; }
    void KeepWindowsTopMost() override {}
    void StopRecordingOnEndSession() override {}
};

struct ExportCall {
    bool Selection;
    std::int32_t Start, End;
};

class EditorExportCommands : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineKinds(); }
    void SetUp() override {
        InstallExportForms({[this](bool selection, std::int32_t start, std::int32_t end) {
                                exports_.push_back({selection, start, end});
                            },
                            [this](const QString& file) { summaries_ << file; }});
        editor_ = std::make_unique<TEditor>();
        project_ = ShowNewProject(*editor_, 10000, "Demo", QSize(64, 36));
    }
    void TearDown() override {
        editor_.reset();
        InstallExportForms({});
        InstallRecorderLink(nullptr);
    }
    void Run(const char* command) {
        editor_->UpdateActions();
        editor_->Action(command)->trigger();
    }
    SoundClip* AddClip() {
        auto* clip =
            static_cast<SoundClip*>(project_->AddObject(std::make_unique<SoundClip>(project_)));
        clip->SetObjectName("Voice 1");
        editor_->SetSelectedObject(clip, true);
        return clip;
    }

    QTemporaryDir dir_;
    ExportDialogs dialogs_;
    EditorCommandScope scope_{dir_, dialogs_};
    std::vector<ExportCall> exports_;
    QStringList summaries_;
    std::unique_ptr<TEditor> editor_;
    TRProject* project_ = nullptr;
};

TEST_F(EditorExportCommands, TheDialogGetsTheSelectionInOrderOrTheWholeProject) {
    const struct {
        const char* Command;
        std::int32_t MarkStart, MarkEnd;
        ExportCall Expected;
    } cases[] = {
        {"actExportSelection", 8000, 3000, {true, 3000, 8000}},
        {"actExportSelection", 3000, 8000, {true, 3000, 8000}},
        {"actExportSelection", 0, 10000, {true, 0, 10000}},
        {"actExport", 3000, 8000, {false, 0, 0}},
        {"actExport", -1, -1, {false, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Command << " " << c.MarkStart << ".." << c.MarkEnd);
        exports_.clear();
        SettingsRecord.LastStep.setText("");
        editor_->Timeline.SelectionStart = c.MarkStart;
        editor_->Timeline.SelectionEnd = c.MarkEnd;
        Run(c.Command);
        ASSERT_EQ(exports_.size(), 1u);
        EXPECT_EQ(exports_[0].Selection, c.Expected.Selection);
        EXPECT_EQ(exports_[0].Start, c.Expected.Start);
        EXPECT_EQ(exports_[0].End, c.Expected.End);
        EXPECT_EQ(SettingsRecord.LastStep.text(), "Export Form");
    }
    // The project is written into its folder first, so a crash while exporting loses nothing.
    EXPECT_TRUE(QFile::exists(project_->TempFolder + "project.xml"));
}

TEST_F(EditorExportCommands, NothingIsExportedWhileTheRecorderRecords) {
    RecordingNow recorder;
    InstallRecorderLink(&recorder);
    editor_->Timeline.SelectionStart = 1000;
    editor_->Timeline.SelectionEnd = 2000;
    AddClip();
    editor_->UpdateActions();
    for (const char* command :
         {"actExport", "actExportSelection", "actExportFrame", "actExportAudio"}) {
        EXPECT_FALSE(editor_->Action(command)->isEnabled()) << command;
        editor_->Action(command)->trigger();
    }
    EXPECT_TRUE(exports_.empty());
    EXPECT_TRUE(dialogs_.Offered.isEmpty());
}

TEST(ExportFrameNames, TheProposedNameIsTheProjectAndThePlayheadWithDashes) {
    EXPECT_EQ(FrameExportName("Demo", 3723334), "Demo 1-02-03-10"); // 1 h 2 min 3 s 10 frames
    EXPECT_EQ(FrameExportName("Demo", 5500), "Demo 00-05-15");      // 5 s 15 frames
    EXPECT_EQ(FrameExportName("My clip", 0), "My clip 00-00-00");
}

TEST(ExportFrameNames, TheFiltersExtensionIsAddedUnlessTheNameHasItInAnyCase) {
    const struct {
        const char* Chosen;
        int Filter;
        const char* Written;
    } cases[] = {
        {"/p/shot.PNG", 2, "/p/shot.PNG"},       {"/p/shot.png", 2, "/p/shot.png"},
        {"/p/shot", 2, "/p/shot.png"},           {"/p/shot.png", 1, "/p/shot.png.bmp"},
        {"/p/shot", 1, "/p/shot.bmp"},           {"/p/shot", 3, "/p/shot.gif"},
        {"/p/shot.jpeg", 4, "/p/shot.jpeg.jpg"}, {"/p/shot.JPG", 4, "/p/shot.JPG"},
        {"/p/shot.tiff", 5, "/p/shot.tiff.tif"}, {"/p/shot", 6, "/p/shot.heif"},
        {"/p/a.b.WebP", 7, "/p/a.b.WebP"},       {"/p/shot", 0, "/p/shot.bmp"},
        {"/p/shot", 8, "/p/shot.bmp"},           {"/p/shot.v1", -3, "/p/shot.v1.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameExportFile(c.Chosen, c.Filter), c.Written) << c.Chosen << " " << c.Filter;
}

TEST_F(EditorExportCommands, ExportFrameWritesThePictureUnderTheChosenNameAndRemembersTheChoice) {
    SceneContextScope scene;
    editor_->SetPlayHead(5500);
    SettingsRecord.FrameExportFilter = 4;
    const QString folder = dir_.filePath("Pictures");
    QDir().mkpath(folder);
    dialogs_.Chosen = folder + "/shot.PNG";
    dialogs_.ChosenIndex = 2;
    Run("actExportFrame");

    ASSERT_EQ(dialogs_.Offered.size(), 5);
    EXPECT_EQ(dialogs_.Offered[1], "Demo 00-05-15");
    EXPECT_TRUE(dialogs_.Offered[2].startsWith("Bitmap (.bmp)|*.bmp|Portable Network Graphics"));
    EXPECT_EQ(dialogs_.Offered[4], "4");
    QImageReader written(folder + "/shot.PNG");
    EXPECT_EQ(written.format(), "png");
    EXPECT_EQ(written.size(), QSize(64, 36));
    EXPECT_FALSE(QFile::exists(folder + "/shot.PNG.png"));
    EXPECT_EQ(SettingsRecord.FrameExportFilter, 2);
    EXPECT_EQ(QDir(SettingsRecord.ImagesFolders.Slots[1].text()), QDir(folder));
    EXPECT_TRUE(dialogs_.Messages.isEmpty()) << dialogs_.Messages.join("; ").toStdString();
    EXPECT_TRUE(summaries_.isEmpty());
}

// A frame exported as WebP is one lossy VP8 key frame of the project's size ("RIFF", the size,
// "WEBP", one "VP8 " chunk), not a lossless "VP8L" picture. The left half is a red shape on a
// green background.
TEST_F(EditorExportCommands, AFrameExportedAsWebPIsOneVp8KeyFrame) {
    SceneContextScope scene;
    StillWebPScope webp;
    RegisterDrawableKinds();
    const auto fill = [](TRObject& object, TColor color) {
        auto* group = object.Get<TRPropBackgroundFill>(ptBackgroundFill, true);
        group->SetChecked(true);
        group->FColors.BeginAddColors();
        group->FColors.AddColor(color, 0, 1);
    };
    fill(*project_, 0x00C000); // TColor is $00BBGGRR
    TRObject* shape = project_->AddObject(CreateObjectOfType(project_, otShape));
    shape->SetTimeStartField(0);
    shape->SetTimeEnd(5000);
    fill(*shape, 0x0000FF);
    for (TRPropertyType off : {ptBackgroundBorder, ptShadow, ptReflection})
        shape->GetProperty(off, true)->SetChecked(false);
    auto* placement = shape->Get<TRPropPlacement>(ptPlacement, true);
    placement->FSize = placement->FOriginalSize = QSizeF(32, 36);
    placement->FPosition = QPointF(-16, 0);
    editor_->SetPlayHead(1000);
    dialogs_.Chosen = dir_.filePath("shot");
    dialogs_.ChosenIndex = 7;
    Run("actExportFrame");

    const QString written = dir_.filePath("shot.webp");
    webplayout::expectStillWebP(ReadAll(written), 64, 36);
    const QImage back = platform::imaging::readImage(written);
    ASSERT_EQ(back.size(), QSize(64, 36));
    webplayout::expectKeyPixels(back,
                                {{{8, 18}, qRgb(255, 0, 0)},
                                 {{24, 10}, qRgb(255, 0, 0)},
                                 {{48, 18}, qRgb(0, 0xC0, 0)},
                                 {{60, 4}, qRgb(0, 0xC0, 0)}},
                                10);
    EXPECT_TRUE(dialogs_.Messages.isEmpty()) << dialogs_.Messages.join("; ").toStdString();
}

TEST_F(EditorExportCommands, ACancelledFrameDialogWritesAndRemembersNothing) {
    SettingsRecord.FrameExportFilter = 3;
    dialogs_.Chosen.clear();
    Run("actExportFrame");
    EXPECT_EQ(SettingsRecord.FrameExportFilter, 3);
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

TEST_F(EditorExportCommands, AFrameThatCannotBeWrittenIsReported) {
    SceneContextScope scene;
    dialogs_.Chosen = dir_.filePath("missing folder/shot.png");
    dialogs_.ChosenIndex = 2;
    Run("actExportFrame");
    EXPECT_FALSE(QFile::exists(dialogs_.Chosen));
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    EXPECT_EQ(dialogs_.Icons[0], TRMessageBox::MB_ICONERROR);
}

TEST_F(EditorExportCommands, ExportAudioShowsTheFileTheEncoderWrote) {
    SoundClip* clip = AddClip();
    SettingsRecord.AudioExportFilter = 2;
    // The encoder of a ".WAV" name writes its own lower-case extension.
    dialogs_.Chosen = dir_.filePath("voice.WAV");
    dialogs_.ChosenIndex = 1;
    clip->Written = dir_.filePath("voice.wav");
    Run("actExportAudio");

    ASSERT_EQ(dialogs_.Offered.size(), 5);
    EXPECT_EQ(dialogs_.Offered[0], GetVideosFolder(SettingsRecord));
    EXPECT_EQ(dialogs_.Offered[1], "Voice 1");
    EXPECT_EQ(dialogs_.Offered[2],
              "Wave File (*.wav)|*.wav|MPEG-4 File (*.m4a)|*.m4a|MP3 File (*.mp3)|*.mp3");
    EXPECT_EQ(dialogs_.Offered[3], "wav");
    EXPECT_EQ(dialogs_.Offered[4], "2");
    EXPECT_EQ(clip->Asked, dialogs_.Chosen);
    EXPECT_EQ(SettingsRecord.AudioExportFilter, 1);
    EXPECT_EQ(summaries_, QStringList{clip->Written});
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

TEST_F(EditorExportCommands, AnAudioExportThatWritesNothingIsAnErrorNotASummary) {
    SoundClip* clip = AddClip();
    clip->Writes = false;
    dialogs_.Chosen = dir_.filePath("voice.m4a");
    Run("actExportAudio");
    EXPECT_TRUE(summaries_.isEmpty());
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    EXPECT_TRUE(dialogs_.Messages[0].contains("voice.m4a"));
    EXPECT_EQ(dialogs_.Icons[0], TRMessageBox::MB_ICONERROR);
}

TEST_F(EditorExportCommands, ExportAudioNeedsASelectedClipWithSound) {
    editor_->UpdateActions();
    EXPECT_FALSE(editor_->Action("actExportAudio")->isEnabled());
    AddClip();
    editor_->UpdateActions();
    EXPECT_TRUE(editor_->Action("actExportAudio")->isEnabled());
}

// The dialog starts in the videos folder with the project's file name in lower case and the
// SubRip type; the captions go into the file chosen (".srt" added) with the permissions the
// user's files get, and its summary shows; no summary when nothing is chosen.
TEST_F(EditorExportCommands, TheCaptionExportShowsItsSummary) {
    project_->FileName = "Talk.qmb";
    dialogs_.Chosen = dir_.filePath("talk");
    editor_->ExportCaptions();
    EXPECT_EQ(dialogs_.Offered, (QStringList{GetVideosFolder(SettingsRecord), "talk",
                                             "SubRip file (*.srt)|*.srt", "srt", "1"}));
    const QString written = dir_.filePath("talk.srt");
    EXPECT_EQ(summaries_, QStringList{written});
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_TRUE(dialogs_.Messages.isEmpty());

    summaries_.clear();
    dialogs_.Chosen.clear();
    editor_->ExportCaptions();
    EXPECT_TRUE(summaries_.isEmpty());
}

// A project without a file of its own, or with a file named only by its extension, offers no
// name: Enter in the real dialog saves nothing, where a bare ".srt" would have been written as a
// hidden file and reported.
TEST_F(EditorExportCommands, TheCaptionExportOffersNoNameWithoutAProjectFile) {
    TestAnswers realSaveDialog;
    InstallEditorDialogs(&realSaveDialog);
    for (const QString& fileName : {QString(), QStringLiteral(".qmb")}) {
        SCOPED_TRACE(fileName.toStdString());
        // A folder of its own for each, where a file written before would ask to be replaced.
        const QString videos = dir_.filePath("videos" + fileName);
        ASSERT_TRUE(QDir().mkpath(videos));
        AddVideosFolder(SettingsRecord, videos);
        project_->FileName = fileName;
        QString folder, offered;
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                offered = name->text();
                QTest::keyClick(name, Qt::Key_Return);
                stayed = dialog->isVisible();
            }
            // Only a dialog still open: a second answer would replace an accepted one.
            if (dialog->isVisible())
                dialog->reject();
        });
        editor_->ExportCaptions();
        EXPECT_EQ(folder.toStdString(), videos.toStdString());
        EXPECT_EQ(offered.toStdString(), "");
        EXPECT_TRUE(stayed);
        EXPECT_EQ(QDir(videos).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(summaries_.isEmpty());
    }
    InstallEditorDialogs(&dialogs_);
}

} // namespace
