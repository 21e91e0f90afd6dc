// The intro page's item commands with the dialogs answered by the test: Edit Item makes the file
// a new project of the kind its extension names (a one-frame GIF an image, a longer one a
// video; sound leaves the project at 1280 x 720; a ".jpeg" or an unreadable file brings the
// intro page back), Delete Item asks first, deletes on Yes only, skips the question when delete
// confirmations are off and refuses a locked file; Play Item opens the file with its program;
// and Open makes a chosen video a new project of its own.
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "platform/system/FileLock.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using MB = TRMessageBox;

// Answers the open-file question from the test and keeps the filter text it was asked with, so a
// test can check both what was offered and what happened to the chosen file.
class FilterAnsweringDialogs : public TestAnswers {
public:
    QString OpenFileName(QWidget*, const QString&, const QString& filter) override {
        Filters << filter;
        return OpenAnswer;
    }

    QStringList Filters;
    // Has to be set before the command that opens the dialog, since the answer is given while that
    // command runs.
    QString OpenAnswer;
};

// Gives the tests a temporary projects and recordings folder and puts dialogs_ in the place of the
// real dialogs. The media are written into the "rec" folder that the recordings list shows.
class IntroItems : public testing::Test {
protected:
    // Runs once for the whole suite, before its first test creates an object.
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        for (const char* folder : {"Projects", "rec"})
            QDir().mkpath(dir_.filePath(folder));
        // The settings are pointed at the temporary folders before a test builds its editor, so
        // the editor starts out with them.
        SettingsRecord.LastProjectFolder.setText(dir_.filePath("Projects"));
        SettingsRecord.RecordingsFolders.Slots[1].setText(dir_.filePath("rec"));
        // The editor keeps a pointer to this member. TearDown takes it out again before the
        // fixture, and dialogs_ with it, is destroyed.
        InstallEditorDialogs(&dialogs_);
    }
    void TearDown() override { InstallEditorDialogs(nullptr); }
    QString Media(const QString& name) const { return dir_.filePath("rec/" + name); }
    // Slots are numbered from 1 to SlotCount inclusive, and an empty one is null; the comparison
    // adds 1 for a filled slot and 0 otherwise.
    static int Projects(const TEditor& editor) {
        int filled = 0;
        for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
            filled += editor.Project(slot) != nullptr;
        return filled;
    }

    QTemporaryDir dir_;
    // Built from dir_, so it must be declared after it. On destruction the order reverses and this
    // scope ends while the directory still exists.
    SettingsTestScope settings_{dir_};
    FilterAnsweringDialogs dialogs_;
};

TEST_F(IntroItems, EditItemMakesAProjectOfTheFilesKind) {
    fixtures::writeVideo(Media("clip.mp4"), {});
    // The same kind of video under a capital ending, to show that the extension is matched without
    // regard to case.
    fixtures::writeVideo(Media("Upper.MP4"), {});
    QImage(200, 100, QImage::Format_RGB32).save(Media("shot.png"));
    // The bytes are those of shot.png, which the table accepts, so what sets this file apart is
    // its name.
    QFile::copy(Media("shot.png"), Media("photo.jpeg"));
    // The first list holds the frames: one entry makes a still GIF and two make a moving one, and
    // that alone separates an image from a video below.
    fixtures::writeGif(Media("still.gif"), {{10}, {}, {}});
    fixtures::writeGif(Media("moving.gif"), {{10, 10}, {}, {}});
    fixtures::writeTone(Media("tone.wav"), {});
    QFile broken(Media("broken.mp4"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a video");
    // Closed before the editor looks at it, so that the text is on disk and not in a buffer.
    broken.close();

    // For the two rows with Added false the type and size are placeholders: the loop goes on to
    // the next case before it reads them.
    const struct {
        const char* File;
        bool Added;
        TRObjectType Type;
        int Width, Height;
    } cases[] = {
        {"clip.mp4", true, otVideo, fixtures::StampWidth, fixtures::StampHeight},
        {"Upper.MP4", true, otVideo, fixtures::StampWidth, fixtures::StampHeight},
        {"shot.png", true, otImage, 200, 100},
        {"still.gif", true, otImage, fixtures::StampWidth, fixtures::StampHeight},
        {"moving.gif", true, otVideo, fixtures::StampWidth, fixtures::StampHeight},
        {"tone.wav", true, otAudio, 1280, 720},
        {"photo.jpeg", false, otBase, 0, 0},
        {"broken.mp4", false, otBase, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // A new editor for each file, so the slot count starts at zero and a project from the case
        // before cannot be mistaken for this one.
        TEditor editor;
        editor.EditItemCommand(Media(c.File));
        if (!c.Added) {
            EXPECT_EQ(Projects(editor), 0);
            EXPECT_EQ(editor.ActiveProject, nullptr);
            EXPECT_FALSE(editor.IntroPanel()->isHidden()) << "the intro page comes back";
            continue;
        }
        // These are assertions because the lines below dereference the project and its first
        // object.
        ASSERT_EQ(Projects(editor), 1);
        TRProject* project = editor.ActiveProject;
        ASSERT_NE(project, nullptr);
        EXPECT_TRUE(editor.IntroPanel()->isHidden());
        EXPECT_EQ(project->ObjectName(), "Untitled Project");
        ASSERT_EQ(project->Objects().size(), 1u);
        const TRObject& object = *project->Objects().front();
        EXPECT_EQ(object.ObjectType(), c.Type);
        EXPECT_EQ(object.TimeStart(), 0);
        // The project ends with its media (a new project's 5 s end, at its last millisecond,
        // already does for a picture of the default length).
        EXPECT_NEAR(project->TimeEnd(), object.TimeEnd(), 1);
        std::int32_t width = 0, height = 0;
        project->GetProjectSize(width, height);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
        // The expected scale is computed from the table's size and not from the project's, so a
        // project that took a wrong size cannot agree with itself here.
        EXPECT_FLOAT_EQ(project->InterfaceOptions.DesignScale,
                        editor.ComputeDesignScale(c.Width, c.Height));
        EXPECT_TRUE(QFile::exists(Media(c.File))) << "the listed file stays where it is";
    }
}

TEST_F(IntroItems, EditItemWithEverySlotTakenDoesNothing) {
    fixtures::writeVideo(Media("clip.mp4"), {});
    TEditor editor;
    // Fills the slots with empty projects. An object found in one of them afterwards could have
    // come from the command alone.
    for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
        editor.AddProject(std::make_unique<TRProject>());
    editor.EditItemCommand(Media("clip.mp4"));
    EXPECT_EQ(Projects(editor), TEditor::SlotCount);
    for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
        EXPECT_TRUE(editor.Project(slot)->Objects().empty());
}

TEST_F(IntroItems, DeleteItemAsksDeletesOnYesAndRefusesALockedFile) {
    // The question carries the full path between carriage returns; the comparison below is exact,
    // so the separators count too.
    const QString question =
        "Are you sure you want to permanently Delete the file?\r" + Media("take.mp4") + "\r";
    // With confirmations off the prepared answer is No, so the deletion there proves that the
    // answer was not used. The locked row expects no question although confirmations are on: the
    // lock has to be found before the user is asked.
    const struct {
        const char* Name;
        int Answer;
        bool ConfirmOn;
        bool Locked;
        bool Deleted;
        bool Asked;
    } cases[] = {
        {"yes", MB::IDYES, true, false, true, true},
        {"no", MB::IDNO, true, false, false, true},
        {"confirmations off", MB::IDNO, false, false, true, false},
        {"locked", MB::IDYES, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile file(Media("take.mp4"));
        // Opening for writing creates the file anew, since a case before this one may have deleted
        // it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // Clears the questions and messages recorded by the last case. The answer is set after
        // this line, as the reset would wipe it out.
        dialogs_ = {};
        dialogs_.ConfirmAnswer = c.Answer;
        SettingsRecord.ConfirmDelete = c.ConfirmOn ? 1 : 0;
        // Declared outside the condition so that the lock lasts through the delete command.
        std::unique_ptr<platform::system::FileLock> lock;
        if (c.Locked)
            lock = std::make_unique<platform::system::FileLock>(Media("take.mp4"));
        TEditor editor;
        editor.DeleteItemCommand(Media("take.mp4"));
        // Gives the lock up before the file is looked at and removed; with no lock taken the
        // pointer is null and this does nothing.
        lock.reset();
        EXPECT_EQ(!QFile::exists(Media("take.mp4")), c.Deleted);
        EXPECT_EQ(dialogs_.Questions, c.Asked ? QStringList{question} : QStringList());
        if (c.Asked) {
            EXPECT_EQ(dialogs_.Kinds, std::vector<TRConfirmationMessage>{cmDelete});
        }
        if (c.Locked) {
            EXPECT_EQ(dialogs_.Messages,
                      QStringList{"The action can't be completed because the file is open in "
                                  "another program.\rClose the file and try again."});
            EXPECT_EQ(dialogs_.Icons, std::vector<int>{MB::MB_ICONERROR});
        } else {
            EXPECT_TRUE(dialogs_.Messages.isEmpty());
        }
        // Leaves the folder empty for the next case. Where the command has already deleted the
        // file, remove just returns false.
        QFile::remove(Media("take.mp4"));
    }
    // A path that does not exist takes a third way through the command, with neither the question
    // nor the locked-file message.
    dialogs_ = {};
    TEditor editor;
    editor.DeleteItemCommand(Media("never there.mp4"));
    EXPECT_TRUE(dialogs_.Questions.isEmpty()) << "no question about a file that is not there";
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

TEST_F(IntroItems, TheCommandsWorkOnTheFileSelectedInTheList) {
    fixtures::writeVideo(Media("clip.mp4"), {});
    TEditor editor;
    TRIntroPage* page = editor.IntroPanel();
    QStringList opened;
    // Takes the place of the real opener, so no program starts; the path is noted and success
    // reported.
    page->SetPathOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    page->ShowPage(TRIntroPage::pageRecordings);
    QTreeView* list = page->List(TRIntroPage::pageRecordings);
    QFileSystemModel* model = page->Model(TRIntroPage::pageRecordings);
    // The model reads the folder in the background. Until its row arrives there is no item to
    // select, so index(0, 0) has to wait for this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) == 1; }));
    // The enabled state is refreshed by hand, once before the selection and once after it.
    editor.UpdateActions();
    for (const char* name : {"actPlayItem", "actEditItem", "actDeleteItem"})
        EXPECT_FALSE(editor.Action(name)->isEnabled()) << name << ": nothing selected";

    list->setCurrentIndex(model->index(0, 0, list->rootIndex()));
    editor.UpdateActions();
    for (const char* name : {"actPlayItem", "actEditItem", "actDeleteItem"})
        EXPECT_TRUE(editor.Action(name)->isEnabled()) << name;
    editor.Action("actPlayItem")->trigger();
    EXPECT_EQ(opened, QStringList{Media("clip.mp4")});

    page->ItemButton(TRIntroPage::ItemEdit)->click();
    ASSERT_NE(editor.ActiveProject, nullptr);
    EXPECT_EQ(editor.ActiveProject->Objects().size(), 1u);

    // Closing the project asks whether to save it, and this queued No is the answer to that
    // question.
    dialogs_.Answers = {MB::IDNO}; // not saved
    editor.CloseActiveProject();
    ASSERT_EQ(editor.ActiveProject, nullptr);
    // The last close opens the Projects page; the recordings keep their selection.
    EXPECT_EQ(page->ActivePage(), TRIntroPage::pageProjects);
    // Closing has switched to the Projects page, so the recordings page is brought back. Delete
    // then works on the file still selected there, with no new selection made.
    page->ShowPage(TRIntroPage::pageRecordings);
    page->ItemButton(TRIntroPage::ItemDelete)->click();
    EXPECT_FALSE(QFile::exists(Media("clip.mp4")));
    // The editor is not shown in this test, so isVisible() would be false in either case.
    // isVisibleTo tells whether the button would show along with its page.
    EXPECT_FALSE(page->ItemButton(TRIntroPage::ItemPlay)->isVisibleTo(page))
        << "the deleted file is no longer selected";
}

TEST_F(IntroItems, OpenMakesAChosenVideoANewProject) {
    fixtures::writeVideo(Media("Clip.MP4"), {});
    TEditor editor;
    // The answer is in place before the command runs, because the dialog returns at once.
    dialogs_.OpenAnswer = Media("Clip.MP4");
    editor.OpenProjectCommand();
    ASSERT_EQ(dialogs_.Filters.size(), 1);
    // Filters are separated by ";;", and section takes the first of them. The project ending and
    // the video endings must be together in that one, so that the dialog offers them without a
    // change of filter.
    for (const char* offered :
         {"*.qmb", "*.avi", "*.asf", "*.wmv", "*.wm", "*.mp4", "*.m4v", "*.mov", "*.mkv", "*.webm"})
        EXPECT_TRUE(dialogs_.Filters[0].section(";;", 0, 0).contains(offered)) << offered;
    ASSERT_NE(editor.ActiveProject, nullptr);
    EXPECT_EQ(editor.ActiveProject->ObjectName(), "Untitled Project");
    ASSERT_EQ(editor.ActiveProject->Objects().size(), 1u);
    EXPECT_EQ(editor.ActiveProject->Objects().front()->ObjectType(), otVideo);
    std::int32_t width = 0, height = 0;
    editor.ActiveProject->GetProjectSize(width, height);
    EXPECT_EQ(width, fixtures::StampWidth);
    EXPECT_EQ(height, fixtures::StampHeight);

    // A video ending over plain text: the name passes the filter, so the refusal has to come from
    // reading the file.
    QFile broken(Media("broken.mkv"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a video");
    broken.close();
    dialogs_.OpenAnswer = Media("broken.mkv");
    editor.OpenProjectCommand();
    // The one project counted is the video opened before, which a failed open must leave alone.
    EXPECT_EQ(Projects(editor), 1) << "a file that is no video leaves no project";
}

} // namespace
