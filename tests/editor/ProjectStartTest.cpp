// However a project comes into being in the editor (blank, opened, recovered, from a recording,
// from a video opened or a picture edited from the start page), the first change of its own
// groups undoes through Edit > Undo: the size applied in the inspector's frame goes back to the
// size the project came with and its clip stays; the frame reads the size's preset again after
// Redo; the first change of its background undoes the same way. An undo that cannot give an
// object its state tells the user so through the editor's own messages.

#include "core/URProject.h"
#include "core/URPropProjectSize.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URGPEditEx.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropBackgroundFill.h"
#include "properties/ui/UFramePropProjectSize.h"
#include "properties/ui/URPropertiesPages.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/media/MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class StartDialogs : public TestAnswers {
public:
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return OpenAnswer; }
    bool Progress(const QString&, const std::function<void()>& work) override {
        work();
        return false;
    }
    std::int64_t FreeDiskSpace(const QString&) override { return -1; }
    bool NewBlankProject(QWidget*, QString& name, int& width, int& height) override {
        name = "Blank";
        width = 1280;
        height = 720;
        return true;
    }

    QString OpenAnswer;
};

// Records a camera track of 320 x 240 into the project's folder.
class CameraRecorder : public TestRecorder {
public:
    bool RecordTracks(TRProject& project, int, TRRecordedSources& sources) override {
        sources = {};
        sources.Camera = true;
        fixtures::VideoSpec spec;
        spec.width = 320;
        spec.height = 240;
        fixtures::writeVideo(project.TempFolder + "camera.mp4", spec);
        return QFile::exists(project.TempFolder + "camera.mp4");
    }
};

class ProjectStart : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        QDir().mkpath(dir_.filePath("Projects"));
        QDir().mkpath(dir_.filePath("media"));
        SettingsRecord.LastProjectFolder.setText(dir_.filePath("Projects"));
        InstallRecorderLink(&recorder_);
        editor_ = std::make_unique<TEditor>();
        ASSERT_TRUE(ShowActive(*editor_));
    }
    void TearDown() override {
        editor_.reset();
        InstallRecorderLink(nullptr);
    }
    void Run(const char* command) {
        editor_->UpdateActions();
        ASSERT_TRUE(editor_->Action(command)->isEnabled()) << command;
        editor_->Action(command)->trigger();
    }
    // A project of 800 x 600 with one shape, written as a package (or, for a recovery, as the
    // folder a crashed run leaves); the file or folder to open.
    QString Saved(bool recovery) {
        TRProject project;
        project.SetObjectName(recovery ? "Crashed" : "Saved");
        project.SetProjectSize(800, 600);
        project.SetProjectOriginalSize(800, 600);
        project.SetTimeEnd(4000);
        project.AddObject(CreateObjectOfType(&project, otShape));
        if (recovery) {
            EXPECT_TRUE(project.AutoSave());
            const QString folder = project.TempFolder;
            ReleaseTempFolder(folder);
            project.TempFolder.clear();
            return folder;
        }
        const QString file = dir_.filePath("Projects/Saved.qmb");
        EXPECT_EQ(project.SaveToFile(file), "");
        return file;
    }
    QString Picture() {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = dir_.filePath("media/picture.png");
        EXPECT_TRUE(image.save(file));
        return file;
    }
    QString Video() {
        fixtures::VideoSpec spec;
        spec.width = 480;
        spec.height = 360;
        const QString file = dir_.filePath("media/clip.mp4");
        fixtures::writeVideo(file, spec);
        return file;
    }
    TFramePropBase* Frame(TRPropertyType type) {
        editor_->Inspector()->ShowObjectProperties();
        return editor_->Inspector()->Page(otProject).Frames[type];
    }

    QTemporaryDir dir_;
    StartDialogs dialogs_;
    EditorCommandScope scope_{dir_, dialogs_};
    CameraRecorder recorder_;
    std::unique_ptr<TEditor> editor_;
};

QString SizeOf(const TRProject& project) {
    std::int32_t width = 0, height = 0;
    project.GetProjectSize(width, height);
    return QString("%1 x %2").arg(width).arg(height);
}

TEST_F(ProjectStart, TheFirstChangeOfTheProjectsOwnGroupsUndoesHoweverItCameIntoBeing) {
    const struct {
        const char* Way;
        std::function<void()> Make;
        const char* Size;
        std::size_t Objects;
    } ways[] = {
        {"blank", [&] { editor_->NewProjectCommand(); }, "1280 x 720", 0},
        {"opened",
         [&] {
             dialogs_.OpenAnswer = Saved(false);
             editor_->OpenProjectCommand();
         },
         "800 x 600", 1},
        {"recovered",
         [&] {
             editor_->ProjectToOpen = Saved(true);
             editor_->OpenProject();
         },
         "800 x 600", 1},
        {"from a recording", [&] { Run("actNewSR"); }, "320 x 240", 1},
        {"a video opened",
         [&] {
             dialogs_.OpenAnswer = Video();
             editor_->OpenProjectCommand();
         },
         "480 x 360", 1},
        {"a picture edited from the start page", [&] { editor_->EditItemCommand(Picture()); },
         "400 x 300", 1},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        TRProject* const before = editor_->ActiveProject;
        way.Make();
        TRProject* project = editor_->ActiveProject;
        ASSERT_NE(project, nullptr);
        ASSERT_NE(project, before) << dialogs_.Messages.join("|").toStdString();
        ASSERT_EQ(SizeOf(*project), way.Size);
        ASSERT_EQ(project->Objects().size(), way.Objects);
        EXPECT_FALSE(project->History_CanUndo()) << "the project starts as it came";
        const QString name = project->ObjectName();

        auto* size = dynamic_cast<TFramePropProjectSize*>(Frame(ptProjectSize));
        ASSERT_NE(size, nullptr);
        ASSERT_EQ(size->ShownObject(), project);
        EXPECT_EQ(size->Presets()->currentText(), "Original Size");
        const QString medium = "720 x 720  [1:1]  Medium";
        size->Presets()->setCurrentIndex(size->Presets()->findText(medium));
        QTest::mouseClick(size->ApplyButton(), Qt::LeftButton);
        EXPECT_EQ(SizeOf(*project), "720 x 720");
        Run("actUndo");
        EXPECT_EQ(SizeOf(*project), way.Size);
        EXPECT_EQ(project->Objects().size(), way.Objects) << "the clip stays";
        EXPECT_EQ(project->ObjectName(), name);
        EXPECT_EQ(size->Presets()->currentText(), "Original Size");
        Run("actRedo");
        EXPECT_EQ(SizeOf(*project), "720 x 720");
        EXPECT_EQ(size->Presets()->currentText(), medium) << "the preset of the size";
        Run("actUndo");
        EXPECT_EQ(SizeOf(*project), way.Size);

        auto* fillFrame = dynamic_cast<TFramePropBackgroundFill*>(Frame(ptBackgroundFill));
        ASSERT_NE(fillFrame, nullptr);
        const auto* fill = project->Get<TRPropBackgroundFill>(ptBackgroundFill, true);
        ASSERT_NE(fill, nullptr);
        const float opacity = fill->FOpacity;
        // A favourite value picked from the opacity's menu, as the user picks it.
        const QString picked = opacity > 0.5f ? "25" : "75";
        QAction* pick = nullptr;
        for (QAction* action : fillFrame->OpacityEdit()->PopupMenu()->actions())
            if (action->text().startsWith(picked))
                pick = action;
        ASSERT_NE(pick, nullptr);
        pick->trigger();
        ASSERT_NE(fill->FOpacity, opacity);
        Run("actUndo");
        fill = project->Get<TRPropBackgroundFill>(ptBackgroundFill, true);
        EXPECT_EQ(fill->FOpacity, opacity);
        EXPECT_EQ(SizeOf(*project), way.Size);
        EXPECT_EQ(project->Objects().size(), way.Objects);
        // The next way finds a free slot.
        dialogs_.Answers = {TRMessageBox::IDNO};
        ASSERT_EQ(editor_->CloseActiveProject(), 1);
    }
}

// The element the opened project's shape starts from, broken in place after the shape moved:
// Edit > Undo says so with the editor's own warning, which tests answer; a message box of its
// own would wait here for a click.
TEST_F(ProjectStart, AnUndoThatCannotGiveBackAnObjectsStateSaysSo) {
    dialogs_.OpenAnswer = Saved(false);
    editor_->OpenProjectCommand();
    TRProject* project = editor_->ActiveProject;
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->Objects().size(), 1u);
    TRObject* shape = project->Objects().front().get();
    shape->SetTimeStartField(shape->TimeStart() + 700);
    project->History_AddModify(shape, undohtObject, undoIncrement);
    const QString description = project->TempFolder + "project.xml";
    {
        QFile file(description);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        file.close();
        const qsizetype element = text.lastIndexOf("<Object ");
        ASSERT_GE(element, 0);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file
        file.write(text.left(element) + "<Object Type=\"" +
                   QByteArray::number(shape->ObjectType()) +
                   "\"><Transformations></Object></Objects></Project>");
    }
    dialogs_.Messages.clear();
    // A box of its own is closed, so that its absence fails rather than waits.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    Run("actUndo");
    closer.stop();
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    EXPECT_TRUE(dialogs_.Messages[0].startsWith("An object could not be given back its earlier "
                                                "state"))
        << dialogs_.Messages[0].toStdString();
    EXPECT_EQ(dialogs_.Icons.back(), TRMessageBox::MB_ICONWARNING);
}

} // namespace
