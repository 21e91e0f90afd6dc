// Projects in and out of the editor's slots with the dialogs answered by the test: the close
// question and its three answers (a Save As cancelled after Yes keeps the project), Save As
// renaming the project everywhere and listing it first among the recent projects, opening a
// file already open, too little room in the temporary root, a folder left by a crash opened,
// cancelled or failing (the folder stays whole unless it opened), every folder left by crashes
// offered at one start, the latest first, with those that fail given up in one message and
// those beyond the free slots left for the next start, a folder holding a FIFO or a link given up
// without a wait and without a change outside the root, a failed folder leaving the offer
// whatever stands at its note's name, a killed recording's track that does not load kept aside, a
// damaged take into a project told of and outliving the project's close, a project whose
// unloaded take cannot be set aside left closed for the next start, a take killed while it
// loads coming back whole and media named like a track never taken for one, a
// take too short to keep removed with a word, Close All stopping at a cancel, the intro's
// Projects page after the last close, the new project's name, and the File menu's rules.
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/UREditorDialogs.h"
#include "graphics/URDX12Base.h"
#include "media/UMFEncoderH264.h"
#include "media/UMFencoderAAC.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropBackgroundFill.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URScreenRecorder.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/objects/kinds/recording/RecordingFiles.h"
#include "tests/support/CancelingProgress.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/ReadAll.h"
#include "tests/support/SourcePaths.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdio.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using MB = TRMessageBox;

// Answers every question the editor asks and remembers what it was asked.
class AnsweringDialogs : public TestAnswers {
public:
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return OpenAnswer; }
    QString SaveFileName(QWidget*, const QString& file, const QString&) override {
        SaveOffered.push_back(file);
        return SaveAnswer;
    }
    bool Progress(const QString&, const std::function<void()>& work) override {
        work();
        if (AfterWork)
            AfterWork();
        return Cancel;
    }
    std::int64_t FreeDiskSpace(const QString&) override { return Free; }
    bool NewBlankProject(QWidget*, QString& name, int& width, int& height) override {
        Offered = name;
        name = NewName;
        width = NewWidth;
        height = NewHeight;
        return Create;
    }

    QStringList SaveOffered;
    // What changes once the work under the progress form is done.
    std::function<void()> AfterWork;
    QString OpenAnswer;
    QString SaveAnswer;
    bool Cancel = false;
    std::int64_t Free = -1;
    QString Offered;
    QString NewName;
    int NewWidth = 0;
    int NewHeight = 0;
    bool Create = true;
};

class EditorFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineKinds(); }
    void SetUp() override {
        QDir().mkpath(dir_.filePath("Projects"));
        SettingsRecord.LastProjectFolder.setText(dir_.filePath("Projects"));
        InstallEditorDialogs(&dialogs_);
        editor_ = std::make_unique<TEditor>();
    }
    void TearDown() override {
        editor_.reset();
        InstallEditorDialogs(nullptr);
        FirstInstance = savedFirstInstance_;
    }
    // A new modified project, never saved, active in the next slot.
    TRProject* New(const QString& name) {
        TRProject* project = ShowNewProject(*editor_, 5000, name);
        project->SetModified(true);
        return project;
    }
    int Filled() const {
        int filled = 0;
        for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
            filled += editor_->Project(slot) != nullptr;
        return filled;
    }
    QString ProjectFile(const QString& name) const { return dir_.filePath("Projects/" + name); }
    // A folder a crashed run left: the project's description without its process's lock.
    QString CrashFolder(const QString& name, std::int32_t playhead = 0) {
        auto project = std::make_unique<TRProject>();
        project->SetObjectName(name);
        project->SetTimeEnd(4000);
        project->InterfaceOptions.Timeline_PlayHead = playhead;
        EXPECT_TRUE(project->AutoSave());
        const QString folder = project->TempFolder;
        ReleaseTempFolder(folder);
        project->TempFolder.clear();
        return folder;
    }

    // Starts as the program does: the folders the recovery search finds are offered once the
    // event loop runs.
    void Start() {
        editor_->OpenRequestedProjects();
        editor_->EnableProjectOpening({}, FindRecoveryFolders());
        QElapsedTimer clock;
        clock.start();
        while (editor_->TimerOpenProject->isActive() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(editor_->TimerOpenProject->isActive());
    }
    // A folder a killed run left with these files in it and nothing holding it.
    static QString LeftFolder(const std::map<QString, QByteArray>& files) {
        const QString folder = NewProjectTempFolder();
        for (const auto& [name, data] : files) {
            QFile file(folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        ReleaseTempFolder(folder);
        return folder;
    }
    // Every file of the folder last written `seconds` ago; returns that moment.
    static QDateTime WrittenAgo(const QString& folder, int seconds) {
        return WrittenAt(folder, QDateTime::currentDateTime().addSecs(-seconds));
    }
    // Every file of the folder last written at `when`; returns it. Folders given times apart
    // from one moment keep their order however long each one's making takes.
    static QDateTime WrittenAt(const QString& folder, const QDateTime& when) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + name);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        return when;
    }
    // A track as its recording's writer leaves it after `ms` of grey pictures (screen) or of a
    // tone (sound), copied while the writer runs: what a kill at that moment leaves.
    static QByteArray Written(bool pictures, int ms) {
        static std::map<std::pair<bool, int>, QByteArray> made;
        QByteArray& bytes = made[{pictures, ms}];
        if (bytes.isEmpty())
            bytes = Write(pictures, ms);
        return bytes;
    }
    static QByteArray Write(bool pictures, int ms) {
        constexpr int width = 64, height = 48, fps = 30, rate = 44100;
        QTemporaryDir scratch;
        std::unique_ptr<TMFEncoder> writer;
        if (pictures)
            writer = std::make_unique<TMFEncoderH264Ex>();
        else
            writer = std::make_unique<TMFEncoderAAC>();
        writer->Recoverable = true;
        if (pictures)
            writer->SetParams(width, height, fps, 80, false, rate, 96, scratch.filePath("t"));
        else
            writer->SetParams(0, 0, fps, 0, true, rate, 24000, scratch.filePath("t"));
        EXPECT_EQ(writer->StartEncode(), MF_S_OK);
        const std::vector<uint8_t> picture(size_t(width) * height * 4, 90);
        std::vector<int16_t> sound(size_t(writer->AudioChunkFrames()) * 2);
        for (int slot = 0; slot < ms * fps / 1000; ++slot) {
            if (pictures) {
                writer->AddVideoFrame(picture.data());
                continue;
            }
            for (size_t i = 0; i < sound.size(); ++i)
                sound[i] = int16_t(6000 * std::sin(double(slot * sound.size() + i) * 0.03));
            writer->AddAudioFrame(reinterpret_cast<const uint8_t*>(sound.data()));
        }
        // The fragments handed over reach the file on a writer thread of their own: the take
        // stands for one killed once they landed, whatever the machine's load.
        EXPECT_EQ(writer->WaitForWrites(), MF_S_OK);
        QFile file(writer->FileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // A take killed in its first moments, before its first picture: the screen track holds its
    // writer's header, the voice track its header and no fragment yet (0.3 s in), the system
    // sound track nothing at all.
    static QString ShortTake() {
        return LeftFolder({{"screen.mp4", Written(true, 0)},
                           {"mic.m4a", Written(false, 300)},
                           {"sound.m4a", {}}});
    }
    // A take whose screen track is damaged.
    static QString DamagedScreen() {
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        return LeftFolder({{"screen.mp4", noise}});
    }
    // A sound track cut in its first fragment: it holds part of a sample's data, and the reader
    // takes none of it.
    static QByteArray CutSound() {
        const QByteArray header = Written(false, 300);
        const QByteArray full = Written(false, 1500);
        return full.left(header.size() + 40);
    }
    // The tracks an earlier recovery could not load, set aside in a folder of their own.
    static QString SetAside() { return LeftFolder({{"sound.m4a", CutSound()}}); }
    static bool GivenUp(const QString& folder) {
        return QFileInfo::exists(folder + NotRecoveredFileName());
    }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    AnsweringDialogs dialogs_;
    std::unique_ptr<TEditor> editor_;
    // Only the first instance recovers.
    bool savedFirstInstance_ = std::exchange(FirstInstance, true);
};

TEST_F(EditorFiles, ClosingANeverSavedProjectAsksAndKeepsItUnlessToldNo) {
    TRProject* project = New("Demo");
    const QString folder = project->TempFolder;
    const struct {
        const char* Name;
        std::deque<int> Answers;
        int Result;
    } cases[] = {
        {"cancel", {MB::IDCANCEL}, 2},
        // Yes runs Save As; its dialog cancelled keeps the project open.
        {"yes, then no file", {MB::IDYES}, 2},
        {"no", {MB::IDNO}, 1},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.Name);
        dialogs_.Messages.clear();
        dialogs_.Answers = run.Answers;
        EXPECT_EQ(editor_->CloseActiveProject(), run.Result);
        ASSERT_FALSE(dialogs_.Messages.isEmpty());
        EXPECT_EQ(dialogs_.Messages.first(), "Save changes to the project 'Demo' ?\r"
                                             "It will be completely deleted unless saved.");
        EXPECT_EQ(editor_->ActiveProject != nullptr, run.Result == 2);
    }
    EXPECT_EQ(dialogs_.SaveOffered, QStringList{ProjectFile("Demo")});
    EXPECT_EQ(Filled(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "No deletes the unsaved project's folder";
    EXPECT_TRUE(editor_->IntroPanel()->isVisibleTo(editor_.get()));
    EXPECT_EQ(editor_->windowTitle(), "Tavrin");
}

// Yes to saving a never saved project as it closes, a file chosen, then Cancel on the saving
// form: nothing was saved, so the project stays open, unsaved, with its folder.
TEST_F(EditorFiles, ASaveCancelledAsTheProjectClosesKeepsItOpen) {
    TRProject* project = New("Demo");
    const QString folder = project->TempFolder;
    dialogs_.Answers = {MB::IDYES};
    dialogs_.SaveAnswer = ProjectFile("Demo.qmb");
    dialogs_.Cancel = true;
    CancelingProgress canceling;
    InstallProgress(&canceling);
    const auto uninstall = qScopeGuard([] { InstallProgress(nullptr); });
    EXPECT_EQ(editor_->CloseActiveProject(), 2);
    ASSERT_EQ(editor_->ActiveProject, project);
    EXPECT_TRUE(project->Modified());
    EXPECT_TRUE(project->FileName.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(ProjectFile("Demo.qmb")));
    EXPECT_NE(SettingsRecord.RecentProjects.Slots[1].text(), ProjectFile("Demo.qmb"));
}

// A recorder that records until it is asked to close.
class ClosingRecorder : public TestRecorder {
public:
    void CloseRecorder() override {
        ++Closes;
        Recording = false;
    }
    int Closes = 0;
};

// Closing the window while a recording runs leaves everything open and asks the recorder to end
// first; once it has, the window closes as always.
TEST_F(EditorFiles, ClosingTheWindowDuringARecordingHandsItToTheRecorder) {
    TRProject* project = New("Demo");
    ClosingRecorder recorder;
    recorder.Recording = true;
    InstallRecorderLink(&recorder);
    editor_->show();
    EXPECT_FALSE(editor_->close());
    EXPECT_EQ(recorder.Closes, 1);
    EXPECT_EQ(editor_->ActiveProject, project);
    EXPECT_TRUE(dialogs_.Messages.isEmpty()) << "no save question while recording";
    dialogs_.Answers = {MB::IDNO};
    EXPECT_TRUE(editor_->close());
    EXPECT_EQ(recorder.Closes, 1);
    EXPECT_EQ(Filled(), 0);
    InstallRecorderLink(nullptr);
}

// A recording may be writing into the active project: Save, Save As, Close (its key and the
// tabs' close button) and Close All wait for its end, even when reached before the enabled
// states followed the recording's start. Once it has ended, the same close asks as always.
TEST_F(EditorFiles, SavingAndClosingWaitForTheRecordingsEnd) {
    TRProject* project = New("Demo");
    TestRecorder recorder;
    InstallRecorderLink(&recorder);
    const auto unlink = qScopeGuard([] { InstallRecorderLink(nullptr); });
    const auto action = [this](const char* name) {
        return [this, name] { editor_->Action(name)->trigger(); };
    };
    const struct {
        const char* Name;
        std::function<void()> Run;
    } commands[] = {
        {"Save", action("actSaveProject")},
        {"Save As", action("actSaveAs")},
        {"Close", action("actClose")},
        {"Close All", action("actCloseAll")},
        {"close button", [this] { editor_->CloseButton()->click(); }},
    };
    dialogs_.SaveAnswer = ProjectFile("Demo.qmb");
    for (const auto& command : commands) {
        SCOPED_TRACE(command.Name);
        recorder.Recording = false;
        editor_->UpdateActions();
        // The recording starts after the last idle pass.
        recorder.Recording = true;
        command.Run();
        EXPECT_TRUE(dialogs_.Messages.isEmpty()) << "no save question";
        EXPECT_TRUE(dialogs_.SaveOffered.isEmpty()) << "no save dialog";
        ASSERT_EQ(editor_->ActiveProject, project) << "the project stays open";
        EXPECT_TRUE(project->FileName.isEmpty()) << "nothing saved";
    }
    recorder.Recording = false;
    dialogs_.Answers = {MB::IDCANCEL};
    editor_->CloseButton()->click();
    EXPECT_EQ(dialogs_.Messages.size(), 1) << "the close asks once the recording has ended";
    EXPECT_EQ(editor_->ActiveProject, project);
}

// However many projects are open, their tabs leave every menu of the menu row in sight and
// clickable: the tabs that do not fit scroll.
TEST_F(EditorFiles, TheProjectTabsLeaveTheMenusTheirRoom) {
    editor_->resize(1280, 760);
    editor_->show();
    New("Project 1");
    for (int slot = 2; slot <= TEditor::SlotCount; ++slot) {
        SCOPED_TRACE(slot);
        New(QString("Project %1").arg(slot));
        QApplication::processEvents();
        const QTabBar& tabs = *editor_->Tabs();
        ASSERT_TRUE(tabs.isVisible()) << "the tabs of two projects and more";
        const int tabsLeft = tabs.mapTo(editor_.get(), QPoint(0, 0)).x();
        const QMenuBar& menus = *editor_->MenuBar();
        for (QAction* menu : menus.actions()) {
            const QRect item = menus.actionGeometry(menu);
            EXPECT_LE(menus.mapTo(editor_.get(), item.topRight()).x(), tabsLeft)
                << menu->text().toStdString();
        }
        EXPECT_GT(tabs.width(), 0);
    }
}

TEST_F(EditorFiles, SaveAsRenamesTheProjectAndOpeningItAgainIsRefused) {
    New("Demo");
    New("Other");
    editor_->ClickProject(1);
    dialogs_.SaveAnswer = ProjectFile("intro");
    ASSERT_TRUE(editor_->SaveCommand()) << dialogs_.Messages.join("|").toStdString();
    const QString file = ProjectFile("intro.qmb");
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(editor_->ActiveProject->ObjectName(), "intro");
    EXPECT_EQ(editor_->windowTitle(), "Tavrin - intro");
    EXPECT_EQ(editor_->Tabs()->tabText(0), "intro");
    EXPECT_EQ(editor_->ProjectAction(1)->text(), "intro");
    EXPECT_EQ(SettingsRecord.RecentProjects.Slots[1].text(), file);
    ASSERT_EQ(editor_->RecentMenu()->actions().size(), 1);
    EXPECT_EQ(editor_->RecentMenu()->actions().first()->text(), "intro");
    EXPECT_EQ(editor_->RecentMenu()->actions().first()->toolTip(), file);
    EXPECT_EQ(editor_->IntroPanel()->Tile(0)->Button()->text(), "intro");
    // Open the same file again: refused, nothing changes.
    editor_->ProjectToOpen = file;
    editor_->OpenProject();
    EXPECT_EQ(dialogs_.Messages.last(),
              "The project is already opened.\r" + dir_.filePath("Projects") + "/\rintro.qmb\r");
    EXPECT_EQ(Filled(), 2);
    // Closed, it opens again from the recent list into the first free slot.
    EXPECT_EQ(editor_->CloseActiveProject(), 1);
    editor_->RecentMenu()->actions().first()->trigger();
    ASSERT_NE(editor_->ActiveProject, nullptr);
    EXPECT_EQ(editor_->ActiveProject, editor_->Project(1));
    EXPECT_EQ(editor_->ActiveProject->ObjectName(), "intro");
    EXPECT_FALSE(editor_->ActiveProject->Modified());
}

// On the first start the two sample projects are copied into the projects folder and stand
// first in the Projects list, from which they open.
TEST_F(EditorFiles, TheSamplesOpenFromTheProjectsListOnAFirstStart) {
    RegisterDrawableKinds();
    const auto restore = qScopeGuard([samples = SamplesFolder, projects = ProjectsFolder] {
        SamplesFolder = samples;
        ProjectsFolder = projects;
    });
    SamplesFolder = QString::fromUtf8(kTestsSourceDir) + "/../Depot/Samples/";
    ProjectsFolder = dir_.filePath("Projects") + '/';
    SettingsRecord.CopySamplesPending = 1;
    editor_ = std::make_unique<TEditor>();
    TRIntroPage& intro = *editor_->IntroPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !intro.Tile(1)->isHidden(); }, 20000));
    const QString names[] = {"Sample - Interactivity", "Sample - Contact"};
    for (int tile = 0; tile < 2; ++tile) {
        SCOPED_TRACE(tile);
        EXPECT_EQ(intro.Tile(tile)->Button()->text(), names[tile]);
        EXPECT_FALSE(intro.Tile(tile)->Missing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !intro.Tile(tile)->Reading(); }));
        EXPECT_TRUE(intro.Tile(tile)->HasThumbnail());
        EXPECT_TRUE(QFileInfo::exists(ProjectFile(names[tile] + ".qmb")));
    }
    for (int tile = 0; tile < 2; ++tile) {
        SCOPED_TRACE(tile);
        intro.Tile(tile)->Button()->click();
        ASSERT_NE(editor_->ActiveProject, nullptr) << dialogs_.Messages.join("|").toStdString();
        EXPECT_EQ(editor_->ActiveProject->ObjectName(), names[tile]);
        EXPECT_GT(editor_->ActiveProject->Objects().size(), 5u);
        EXPECT_EQ(editor_->CloseActiveProject(), 1);
    }
}

// The Projects list shows a saved project's first frame: the background, a shape and a
// picture at their places.
TEST_F(EditorFiles, TheProjectsListShowsTheSavedProjectsFirstFrame) {
    InitDX();
    RegisterDrawableKinds();
    TRProject* project = ShowNewProject(*editor_, 5000, "Frame", QSize(320, 180));
    const auto fill = [](TRObject& object, TColor color) {
        auto* group = object.Get<TRPropBackgroundFill>(ptBackgroundFill, true);
        group->SetChecked(true);
        group->FColors.BeginAddColors();
        group->FColors.AddColor(color, 0, 1);
    };
    const auto place = [](TRObject& object, QPointF at, QSizeF size) {
        auto* placement = object.Get<TRPropPlacement>(ptPlacement, true);
        placement->FSize = placement->FOriginalSize = size;
        placement->FPosition = at;
    };
    fill(*project, 0x00C000); // green (TColor is $00BBGGRR)
    TRObject* shape = project->AddObject(CreateObjectOfType(project, otShape));
    shape->SetTimeStartField(0);
    shape->SetTimeEnd(5000);
    fill(*shape, 0x0000FF); // red
    place(*shape, {-80, 0}, {100, 100});
    QImage blue(100, 100, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString picture = dir_.filePath("blue.png");
    ASSERT_TRUE(blue.save(picture));
    std::int32_t w = 0, h = 0;
    editor_->SetPlayHead(0);
    TRObject* image = project->AddMedia(otImage, picture, w, h);
    ASSERT_NE(image, nullptr);
    image->SetTrack(1);
    place(*image, {80, 0}, {100, 100});
    dialogs_.SaveAnswer = ProjectFile("frame");
    ASSERT_TRUE(editor_->SaveCommand()) << dialogs_.Messages.join("|").toStdString();

    // The 320 x 180 frame, thumbnailed at 240 x 135, fills the tile's 192 x 108 picture: scene
    // point (x, y) lands at (96 + 0.6 x, 54 + 0.6 y).
    const TRRecentTile& tile = *editor_->IntroPanel()->Tile(0);
    ASSERT_EQ(tile.Button()->text(), "frame");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.Reading(); }));
    ASSERT_TRUE(tile.HasThumbnail());
    const QImage shown = tile.Image()->grab().toImage();
    const auto at = [&](double x, double y) {
        return shown.pixelColor(int(96 + 0.6 * x), int(54 + 0.6 * y));
    };
    const auto mostly = [](const QColor& c, int red, int green, int blue) {
        return std::abs(c.red() - red) < 40 && std::abs(c.green() - green) < 40 &&
               std::abs(c.blue() - blue) < 40;
    };
    EXPECT_TRUE(mostly(at(-80, 0), 255, 0, 0)) << "the shape " << at(-80, 0).name().toStdString();
    EXPECT_TRUE(mostly(at(80, 0), 0, 0, 255)) << "the picture " << at(80, 0).name().toStdString();
    EXPECT_TRUE(mostly(at(0, -70), 0, 192, 0))
        << "the background " << at(0, -70).name().toStdString();
}

// A project whose last clip ends at ten seconds is listed as lasting ten seconds, though its
// end is its last millisecond, 9999.
TEST_F(EditorFiles, TheProjectsListShowsATenSecondProjectAsTenSeconds) {
    RegisterDrawableKinds();
    TRProject* project = ShowNewProject(*editor_, 1000, "Ten");
    TRObject* shape = project->AddObject(CreateObjectOfType(project, otShape));
    shape->SetTimeStartField(0);
    shape->SetTimeEnd(10000);
    project->UpdateTimeEnd();
    ASSERT_EQ(project->TimeEnd(), 9999);
    dialogs_.SaveAnswer = ProjectFile("ten");
    ASSERT_TRUE(editor_->SaveCommand()) << dialogs_.Messages.join("|").toStdString();
    const TRRecentTile& tile = *editor_->IntroPanel()->Tile(0);
    ASSERT_EQ(tile.Button()->text(), "ten");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.Reading(); }));
    EXPECT_EQ(tile.Duration(), "00:00:10");
}

TEST_F(EditorFiles, TooLittleRoomInTheTemporaryRootOpensNothing) {
    New("Demo");
    dialogs_.SaveAnswer = ProjectFile("big.qmb");
    ASSERT_TRUE(editor_->SaveAsCommand());
    ASSERT_EQ(editor_->CloseActiveProject(), 1);
    const QString file = ProjectFile("big.qmb");
    dialogs_.Free = QFileInfo(file).size() - 1;
    editor_->ProjectToOpen = file;
    editor_->OpenProject();
    EXPECT_EQ(Filled(), 0);
    ASSERT_FALSE(dialogs_.Messages.isEmpty());
    EXPECT_EQ(dialogs_.Messages.last(),
              QString("The project cannot be opened.\r\r"
                      "There is not enough space available on the disk %1.\r"
                      "Please free up %2 KB of disk space.\r")
                  .arg(TempRoot)
                  .arg(QFileInfo(file).size() / 1024));
    dialogs_.Free = QFileInfo(file).size();
    editor_->OpenProject();
    EXPECT_EQ(Filled(), 1);
}

TEST_F(EditorFiles, AFolderLeftByACrashStaysWholeUnlessItOpened) {
    const struct {
        const char* Name;
        bool Cancel;
        bool Damaged;
        bool Opens;
    } cases[] = {
        {"cancelled", true, false, false},
        {"damaged", false, true, false},
        {"opens", false, false, true},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.Name);
        const QString folder = CrashFolder("Crashed");
        if (run.Damaged) {
            QFile description(folder + "project.xml");
            ASSERT_TRUE(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
            description.write("<Project><Objects><broken");
        }
        dialogs_.Messages.clear();
        dialogs_.Cancel = run.Cancel;
        editor_->ProjectToOpen = folder;
        editor_->OpenProject();
        EXPECT_EQ(Filled(), run.Opens ? 1 : 0);
        EXPECT_TRUE(QFileInfo::exists(folder + "project.xml"));
        if (run.Opens) {
            EXPECT_EQ(dialogs_.Messages, QStringList{"It seems that one project has closed "
                                                     "unexpectedly. Please save it in another "
                                                     "folder."});
            EXPECT_TRUE(editor_->ActiveProject->FileName.isEmpty()) << "saving asks for a file";
            EXPECT_TRUE(SettingsRecord.RecentProjects.Slots[1].isEmpty());
        } else {
            EXPECT_EQ(dialogs_.Messages.size(), run.Damaged ? 1 : 0);
            DeleteTempFolder(folder);
        }
    }
}

// A project killed while a recording went into it: what of the recording loads joins the
// project at its playhead, and a track that does not moves to a folder of its own, as the run
// left it, which no later start offers again.
TEST_F(EditorFiles, AKilledRecordingsTrackThatDoesNotLoadIsKeptAndNotOfferedAgain) {
    RegisterDrawableKinds();
    const QString folder = CrashFolder("Crashed", 1500);
    fixtures::writeTone(folder + "mic.m4a", {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
    const QByteArray cut = CutSound();
    {
        QFile sound(folder + "sound.m4a");
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        sound.write(cut);
    }
    editor_->ProjectToOpen = folder;
    editor_->OpenProject();
    ASSERT_NE(editor_->ActiveProject, nullptr);
    ASSERT_EQ(editor_->ActiveProject->Objects().size(), 1u);
    const TRObject& voice = *editor_->ActiveProject->Objects().front();
    EXPECT_TRUE(voice.ObjectName().startsWith("Voice "));
    EXPECT_EQ(voice.TimeStart(), 1500);
    ASSERT_EQ(dialogs_.Messages.size(), 2);
    const QStringList lines = dialogs_.Messages.last().split('\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Some tracks of the recording could not be loaded.");
    EXPECT_EQ(lines[1], "They are kept in the folder");
    EXPECT_EQ(lines[3], "which Tavrin does not offer again.");
    const QString kept = lines[2];
    EXPECT_NE(QDir(kept).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(QDir(kept).entryList(QDir::Files),
              QStringList({NotRecoveredFileName(), "sound.m4a"}));
    EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the recovery just tried these tracks";
    QFile sound(QDir(kept).filePath("sound.m4a"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(sound.readAll(), cut);
    EXPECT_FALSE(QFileInfo::exists(folder + "sound.m4a")) << "offered once, not with the project";
    DeleteTempFolder(QDir(kept).absolutePath() + '/');
}

// A project killed while a take went into it, the take's screen track damaged (cut short by the
// kill or a full disk, empty, garbage), whether the take's load had renamed it and whether the
// record of taken tracks can be read: the start tells the user what became of the track, and
// closing the project unsaved takes nothing with it that the user was not shown. A track that
// loads is in the project; one that does not is kept in a folder the message names; an empty
// one held nothing, and its lost picture is told. A load notes its tracks' new names before it
// renames them, so a record that cannot be read or written keeps every take from loading.
TEST_F(EditorFiles, ADamagedTakeIntoAProjectIsToldAndOutlivesItsClose) {
    RegisterDrawableKinds();
    const QString recovered = "It seems that one project has closed unexpectedly. Please save it "
                              "in another folder.";
    const QString pictureLost = "\rThe recording's picture was lost: the program stopped before "
                                "the first picture of the screen was saved.";
    enum class Fate { Loaded, KeptAside, Empty };
    const QByteArray whole = Written(true, 1500);
    const struct {
        const char* Name;
        QByteArray Track;
        Fate Expected;
    } tracks[] = {
        {"cut to half", whole.left(whole.size() / 2), Fate::KeptAside},
        // The writer's header and its first picture.
        {"cut to 4 KB", whole.left(4096), Fate::Loaded},
        {"empty", {}, Fate::Empty},
        {"garbage", ReadAll(DamagedScreen() + "screen.mp4"), Fate::KeptAside},
    };
    int run = 0;
    for (const bool renamed : {false, true})
        for (const bool recordReadable : {true, false})
            for (const auto& track : tracks) {
                SCOPED_TRACE(std::string(track.Name) + (renamed ? ", renamed" : "") +
                             (recordReadable ? "" : ", its record a folder"));
                TempRoot = dir_.filePath(QStringLiteral("damaged%1/QMBTemp/").arg(run++));
                QDir().mkpath(TempRoot);
                ResetTempFolderCounter();
                const QString folder = CrashFolder("Crashed");
                // The description was written before the take's load began.
                WrittenAgo(folder, 60);
                const QString name = renamed ? "m7_123_screen.mp4" : "screen.mp4";
                if (!recordReadable)
                    ASSERT_TRUE(QDir().mkdir(folder + TakenTracksFileName()));
                else if (renamed)
                    recording::WriteBytes(folder + TakenTracksFileName(), name.toUtf8() + '\n');
                recording::WriteBytes(folder + name, track.Track);
                editor_ = std::make_unique<TEditor>();
                dialogs_.Messages.clear();

                Start();
                ASSERT_EQ(Filled(), 1);
                const TRProject& project = *editor_->Project(1);
                // A load notes the names it gives the tracks first: without a record to note
                // them in, no track loads.
                const Fate expected = track.Expected == Fate::Loaded && !recordReadable
                                          ? Fate::KeptAside
                                          : track.Expected;
                switch (expected) {
                case Fate::Loaded:
                    ASSERT_EQ(project.Objects().size(), 1u);
                    EXPECT_TRUE(ReadAll(folder + project.Objects()[0]->MediaName()) == track.Track);
                    EXPECT_EQ(dialogs_.Messages, QStringList{recovered});
                    break;
                case Fate::Empty:
                    EXPECT_TRUE(project.Objects().empty());
                    EXPECT_EQ(dialogs_.Messages, QStringList{recovered + pictureLost});
                    break;
                case Fate::KeptAside: {
                    EXPECT_TRUE(project.Objects().empty());
                    ASSERT_EQ(dialogs_.Messages.size(), 2);
                    const QStringList lines = dialogs_.Messages[1].split('\r');
                    ASSERT_EQ(lines.size(), 4);
                    EXPECT_EQ(lines[0], "Some tracks of the recording could not be loaded.");
                    const QString kept = QDir(lines[2]).absolutePath() + '/';
                    EXPECT_NE(QDir(kept).canonicalPath(), QDir(folder).canonicalPath());
                    dialogs_.Answers = {MB::IDNO};
                    EXPECT_EQ(editor_->CloseActiveProject(), 1);
                    // The close removes what the program writes there: a folder at the
                    // record's name, which it never makes, stays, and the folder with it.
                    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot),
                              recordReadable ? QStringList() : QStringList{TakenTracksFileName()})
                        << "the unsaved project is closed";
                    EXPECT_TRUE(ReadAll(kept + "screen.mp4") == track.Track)
                        << "the track outlives the close";
                    break;
                }
                }
                editor_.reset();
            }
}

// A project killed while a take went into it, on a disk that fills up while the take's damaged
// track is tried: the track cannot be set aside, and the project, whose close would delete it,
// does not open. The user is told why, and the folder waits, whole, for the next start.
TEST_F(EditorFiles, ATakeThatCannotBeSetAsideKeepsItsProjectClosed) {
    RegisterDrawableKinds();
    const QString folder = CrashFolder("Crashed");
    const QByteArray track = ReadAll(DamagedScreen() + "screen.mp4");
    recording::WriteBytes(folder + "screen.mp4", track);
    const QStringList offered = FindRecoveryFolders();
    ASSERT_TRUE(offered.contains(folder));
    // No folder can be made in the root any more once the project has read its folder.
    const QString root = TempRoot;
    recording::WriteBytes(dir_.filePath("plain file"), "x");
    dialogs_.AfterWork = [this] { TempRoot = dir_.filePath("plain file/QMBTemp/"); };
    editor_->ProjectToOpen = folder;
    editor_->OpenProject();
    TempRoot = root;
    dialogs_.AfterWork = nullptr;

    EXPECT_EQ(Filled(), 0);
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    const QStringList lines = dialogs_.Messages[0].split('\r');
    EXPECT_EQ(lines.first(), "The project cannot be opened.");
    EXPECT_TRUE(lines.filter("cannot be set aside: Cannot use the temporary folder").size() == 1)
        << dialogs_.Messages[0].toStdString();
    EXPECT_EQ(lines.last(), "Its folder is kept as it is and offered again at the next start.");
    EXPECT_TRUE(ReadAll(folder + "screen.mp4") == track);
    EXPECT_TRUE(QFileInfo::exists(folder + "project.xml"));
    EXPECT_FALSE(GivenUp(folder));
    EXPECT_TRUE(FindRecoveryFolders().contains(folder)) << "offered again";
}

// A saved project was open when a take into a new project was killed, a short take after it:
// the next start brings back both the take and the project, the latest first; the take killed
// before any of its tracks held a sample is told of once, by its start, as too short to keep,
// before the older projects open, and its folder, holding nothing of the user's, is removed.
TEST_F(EditorFiles, TheStartOffersEveryLossTheLatestFirst) {
    RegisterDrawableKinds();
    const QDateTime now = QDateTime::currentDateTime();
    const QString older = CrashFolder("Older");
    WrittenAt(older, now.addSecs(-120));
    const QString take = LeftFolder({});
    fixtures::writeTone(take + "mic.m4a", {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
    WrittenAt(take, now.addSecs(-10));
    const QString shortTake = ShortTake();
    const QDateTime shortStart = WrittenAt(shortTake, now.addSecs(-5));

    Start();
    ASSERT_EQ(Filled(), 2);
    ASSERT_EQ(editor_->Project(1)->Objects().size(), 1u);
    EXPECT_TRUE(editor_->Project(1)->Objects().front()->ObjectName().startsWith("Voice "));
    EXPECT_EQ(QDir(editor_->Project(1)->TempFolder).canonicalPath(), QDir(take).canonicalPath());
    EXPECT_EQ(editor_->Project(2)->ObjectName(), "Older_r");
    const QString recovered = "It seems that one project has closed unexpectedly. Please save it "
                              "in another folder.";
    EXPECT_EQ(
        dialogs_.Messages,
        QStringList({"The recording started on " + shortStart.toString("d MMM yyyy 'at' hh:mm:ss") +
                         " was too short to keep: Tavrin closed unexpectedly before it "
                         "held any picture or sound.\rIt held nothing else and is removed.",
                     recovered, recovered}));
    EXPECT_FALSE(QFileInfo::exists(shortTake));

    EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the next start offers nothing";
}

// A take killed in its first moments, whose voice had its first second: what each track holds
// comes back (the screen track's first picture goes to the file at once, so a screen track holds
// nothing only when the kill came before it), the empty tracks go, a lost picture is told, and
// nothing is set aside for a later start.
TEST_F(EditorFiles, AShortTakeKeepsWhatItHolds) {
    RegisterDrawableKinds();
    const QString recovered = "It seems that one project has closed unexpectedly. Please save it "
                              "in another folder.";
    const struct {
        int screenMs;
        QStringList objects;
        QString message;
    } cases[] = {{0,
                  {"Voice "},
                  recovered + "\rThe recording's picture was lost: the program stopped before the "
                              "first picture of the screen was saved."},
                 {300, {"Screen Recording", "Voice "}, recovered}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenMs);
        TempRoot = dir_.filePath(QStringLiteral("root%1/QMBTemp/").arg(c.screenMs));
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
        const QString take = LeftFolder({{"screen.mp4", Written(true, c.screenMs)},
                                         {"mic.m4a", Written(false, 1500)},
                                         {"sound.m4a", Written(false, 300)}});
        editor_ = std::make_unique<TEditor>();
        dialogs_.Messages.clear();
        Start();
        ASSERT_EQ(Filled(), 1);
        const TRProject& project = *editor_->Project(1);
        ASSERT_EQ(project.Objects().size(), size_t(c.objects.size()));
        for (qsizetype i = 0; i < c.objects.size(); ++i)
            EXPECT_TRUE(project.Objects()[size_t(i)]->ObjectName().startsWith(c.objects[i]))
                << project.Objects()[size_t(i)]->ObjectName().toStdString();
        const TRObject& voice = *project.Objects().back();
        EXPECT_GE(voice.TimeEnd() - voice.TimeStart(), 900);
        EXPECT_EQ(dialogs_.Messages, QStringList{c.message});
        EXPECT_EQ(QDir(project.TempFolder).canonicalPath(), QDir(take).canonicalPath());
        for (const char* name : {"screen.mp4", "sound.m4a", "mic.m4a"})
            EXPECT_FALSE(QFileInfo::exists(take + name)) << name;
        EXPECT_EQ(QDir(TempRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
            << "no folder is set aside";
    }
}

// A take killed while the editor loads it: the load renames each track to a name of the
// project's, one after another, and the description naming them comes after the last. Every
// state the folder can be left in (any of the tracks renamed, then the description written) is
// offered by the next start with every track the take recorded: the screen with its pointer and
// its system sound, and the voice. So for Record && Edit, whose new project has no description
// before its take, and for Screen Recording into a project whose description was written before.
TEST_F(EditorFiles, ATakeKilledWhileItsLoadRenamesItsTracksComesBackWhole) {
    RegisterDrawableKinds();
    const std::map<QString, QByteArray> take = {
        {"screen.mp4", Written(true, 1500)},
        {"screen.tcf", recording::CursorTrack({{8, 8, {}, 0xFFFFFF00}},
                                              {{0, 10, 10, 0, 0}, {1400, 30, 20, 0, 0}})},
        {"mic.m4a", Written(false, 1500)},
        {"sound.m4a", Written(false, 1500)}};
    const QString recovered = "It seems that one project has closed unexpectedly. Please save it "
                              "in another folder.";
    int run = 0;
    for (const bool intoOpenProject : {false, true}) {
        SCOPED_TRACE(intoOpenProject ? "into an open project" : "into a new project");
        // The names the editor's load gives the tracks, its record of them, and the
        // descriptions before and after.
        std::map<QString, QString> renamed;
        QByteArray record, before, after;
        {
            TRProject loaded;
            const QString folder = loaded.TempFolder;
            if (intoOpenProject) {
                ASSERT_TRUE(loaded.AutoSave());
                before = ReadAll(folder + "project.xml");
            }
            for (const auto& [name, bytes] : take)
                recording::WriteBytes(folder + name, bytes);
            std::int32_t width = 0, height = 0;
            TRObject* selected = nullptr;
            ASSERT_TRUE(loaded.AddScreenRecorder(true, false, true, true, width, height, selected));
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                for (const auto& [recorded, bytes] : take)
                    if (name.endsWith("_" + recorded))
                        renamed[recorded] = name;
            ASSERT_EQ(renamed.size(), take.size()) << "every track is renamed by the load";
            record = ReadAll(folder + TakenTracksFileName());
            ASSERT_TRUE(loaded.AutoSave());
            after = ReadAll(folder + "project.xml");
        }
        // The load renames the screen's tracks, then the voice's: a kill after each rename, then
        // one after the description.
        const QStringList order = {"screen.mp4", "screen.tcf", "sound.m4a", "mic.m4a"};
        for (qsizetype done = 0; done <= order.size() + 1; ++done) {
            const bool described = done > order.size();
            SCOPED_TRACE(described ? std::string("described")
                                   : std::to_string(done) + " tracks renamed");
            TempRoot = dir_.filePath(QStringLiteral("take%1/QMBTemp/").arg(run++));
            QDir().mkpath(TempRoot);
            ResetTempFolderCounter();
            // The load notes the names before it renames. A video taken in before, named like
            // a camera track, is no track of the take.
            const QString imported = "m9_1_camera.mp4";
            std::map<QString, QByteArray> left = {{TakenTracksFileName(), record},
                                                  {imported, take.at("screen.mp4")}};
            if (!described && intoOpenProject)
                left["project.xml"] = before;
            const QString folder = LeftFolder(left);
            // The description before was written before the take's load began.
            if (!described && intoOpenProject)
                WrittenAgo(folder, 60);
            for (qsizetype i = 0; i < order.size(); ++i)
                recording::WriteBytes(folder + (i < done ? renamed[order[i]] : order[i]),
                                      take.at(order[i]));
            if (described)
                recording::WriteBytes(folder + "project.xml", after);
            editor_ = std::make_unique<TEditor>();
            dialogs_.Messages.clear();

            Start();
            ASSERT_EQ(Filled(), 1) << "the take is offered";
            const TRProject& project = *editor_->Project(1);
            EXPECT_EQ(QDir(project.TempFolder).canonicalPath(), QDir(folder).canonicalPath());
            EXPECT_EQ(dialogs_.Messages, QStringList{recovered});
            ASSERT_EQ(project.Objects().size(), 2u);
            const TRObject& screen = *project.Objects()[0];
            const TRObject& voice = *project.Objects()[1];
            EXPECT_TRUE(screen.ObjectName().startsWith("Screen Recording"));
            EXPECT_TRUE(voice.ObjectName().startsWith("Voice "));
            // Each track is in the project, with the bytes it was recorded with.
            const QStringList held = {screen.MediaName(), screen.CursorName(), screen.AudioName(),
                                      voice.MediaName()};
            const QStringList recordedAs = {"screen.mp4", "screen.tcf", "sound.m4a", "mic.m4a"};
            for (qsizetype i = 0; i < held.size(); ++i) {
                EXPECT_TRUE(held[i].endsWith("_" + recordedAs[i])) << held[i].toStdString();
                EXPECT_TRUE(ReadAll(folder + held[i]) == take.at(recordedAs[i]))
                    << recordedAs[i].toStdString();
            }
            const auto* recording = dynamic_cast<const TRScreenRecorder*>(&screen);
            ASSERT_NE(recording, nullptr);
            EXPECT_NE(recording->CursorReader, nullptr) << "the pointer's track is open";
            EXPECT_GE(voice.TimeEnd() - voice.TimeStart(), 900);
            EXPECT_TRUE(QFileInfo::exists(folder + imported)) << "the video keeps its name";
            EXPECT_FALSE(QFileInfo::exists(folder + "camera.mp4"));
        }
    }
}

// Media taken into a project is named as a take's loaded tracks are, "m<id>_<tick>_" and its
// own name. Killed before a description named it, a video or a sound named like a track
// ("screen.mp4", "mic.m4a") stays as it was and is taken for no take: the next start opens the
// project as it was described, or, where the media went into a new project that was never
// described (File > Open, the intro page's Edit), offers nothing and leaves the folder as it is.
TEST_F(EditorFiles, MediaNamedLikeATrackIsNoTake) {
    RegisterDrawableKinds();
    const struct {
        const char* Name;
        TRObjectType Type;
    } imports[] = {{"screen.mp4", otVideo},
                   {"camera.mp4", otVideo},
                   {"mic.m4a", otAudio},
                   {"sound.m4a", otAudio}};
    const QString recovered = "It seems that one project has closed unexpectedly. Please save it "
                              "in another folder.";
    int run = 0;
    for (const bool described : {true, false})
        for (const auto& import : imports) {
            SCOPED_TRACE(std::string(import.Name) + (described ? " described" : " undescribed"));
            TempRoot = dir_.filePath(QStringLiteral("import%1/QMBTemp/").arg(run));
            QDir().mkpath(TempRoot);
            ResetTempFolderCounter();
            const QString source =
                dir_.filePath(QStringLiteral("media%1/").arg(run++) + import.Name);
            QDir().mkpath(QFileInfo(source).path());
            if (import.Type == otVideo)
                fixtures::writeVideo(source, fixtures::VideoSpec{});
            else
                fixtures::writeTone(source, {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
            QString folder, stored;
            {
                TRProject project;
                folder = project.TempFolder;
                if (described) {
                    ASSERT_TRUE(project.AutoSave());
                    // The description was written before the import.
                    WrittenAgo(folder, 60);
                }
                std::int32_t width = 0, height = 0;
                const TRObject* object = project.AddMedia(import.Type, source, width, height);
                ASSERT_NE(object, nullptr);
                stored = object->MediaName();
                ASSERT_FALSE(RecorderTrackName(stored).isEmpty()) << "named as a loaded track is";
                // Killed: the folder stays as it is.
                ReleaseTempFolder(folder);
                project.TempFolder.clear();
            }
            const QByteArray bytes = ReadAll(folder + stored);
            editor_ = std::make_unique<TEditor>();
            dialogs_.Messages.clear();
            Start();
            if (described) {
                ASSERT_EQ(Filled(), 1);
                const TRProject& project = *editor_->Project(1);
                EXPECT_EQ(QDir(project.TempFolder).canonicalPath(), QDir(folder).canonicalPath());
                EXPECT_EQ(dialogs_.Messages, QStringList{recovered});
                EXPECT_TRUE(project.Objects().empty())
                    << project.Objects()[0]->ObjectName().toStdString();
            } else {
                EXPECT_EQ(Filled(), 0);
                EXPECT_TRUE(dialogs_.Messages.isEmpty())
                    << dialogs_.Messages.join(" | ").toStdString();
                EXPECT_FALSE(GivenUp(folder));
            }
            EXPECT_FALSE(QFileInfo::exists(folder + import.Name));
            EXPECT_TRUE(ReadAll(folder + stored) == bytes) << "the import stays as it was";
        }
}

// Folders that can never load, newer than a good one: the start gives each up in one message,
// keeping its files, removes as many takes too short to keep with one message of their own,
// naming them by their start before the good one opens, and opens the good one; the next start
// offers nothing. (The search past 10,000 given-up folders is the core's test and benchmark.)
TEST_F(EditorFiles, BrokenFoldersAreGivenUpOnceAndHideNoGoodFolder) {
    RegisterDrawableKinds();
    const std::function<QString()> broken[] = {DamagedScreen, SetAside};
    for (const int count : {1, 100}) {
        SCOPED_TRACE(count);
        TempRoot = dir_.filePath(QStringLiteral("root%1/QMBTemp/").arg(count));
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
        const QDateTime now = QDateTime::currentDateTime();
        const QString good = CrashFolder("Good");
        WrittenAt(good, now.addSecs(-3600));
        QStringList bad, tooShort, shortStarts;
        for (int i = 0; i < count; ++i) {
            bad << broken[i % 2]();
            tooShort << ShortTake();
            shortStarts << WrittenAt(tooShort.last(), now.addSecs(-60 - i))
                               .toString("d MMM yyyy 'at' hh:mm:ss");
        }
        editor_ = std::make_unique<TEditor>();
        dialogs_.Messages.clear();

        Start();
        ASSERT_EQ(Filled(), 1);
        EXPECT_EQ(editor_->Project(1)->ObjectName(), "Good_r");
        ASSERT_EQ(dialogs_.Messages.size(), 3);
        // The takes, newer than the good project, are told of before it opens, the latest first.
        EXPECT_EQ(dialogs_.Messages[1], "It seems that one project has closed unexpectedly. "
                                        "Please save it in another folder.");
        const QStringList shortTold = dialogs_.Messages[0].split('\r');
        if (count == 1) {
            EXPECT_EQ(shortTold, QStringList({"The recording started on " + shortStarts.first() +
                                                  " was too short to keep: Tavrin closed "
                                                  "unexpectedly before it held any picture or "
                                                  "sound.",
                                              "It held nothing else and is removed."}));
        } else {
            EXPECT_EQ(shortTold,
                      QStringList({QStringLiteral("%1 recordings were too short to keep: Tavrin "
                                                  "closed unexpectedly before they held any "
                                                  "picture or sound. They held nothing else and "
                                                  "are removed. They started on:")
                                       .arg(count)})
                          << shortStarts.mid(0, 10)
                          << QStringLiteral("and %1 more").arg(count - 10));
        }
        for (const QString& folder : tooShort)
            ASSERT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
        const QStringList told = dialogs_.Messages.last().split('\r');
        if (count == 1) {
            EXPECT_EQ(told.first(), "The project cannot be opened.");
            EXPECT_EQ(told[1], bad.first());
        } else {
            EXPECT_EQ(told.first(), QStringLiteral("%1 projects left when Tavrin closed "
                                                   "unexpectedly cannot be opened.")
                                        .arg(count));
            EXPECT_EQ(told.size(), 2 + std::min(count, 10) + (count > 10));
            for (int i = 2; i < std::min(count, 10) + 2; ++i)
                EXPECT_TRUE(bad.contains(told[i])) << told[i].toStdString();
            if (count > 10) {
                EXPECT_EQ(told.last(),
                          QStringLiteral("and %1 more in %2").arg(count - 10).arg(TempRoot));
            }
        }
        for (const QString& folder : bad) {
            ASSERT_TRUE(GivenUp(folder)) << folder.toStdString();
            ASSERT_GT(QDir(folder).entryList(QDir::Files).size(), 1) << folder.toStdString();
        }
        EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the next start offers nothing";
        editor_.reset();
    }
}

// A folder holding a FIFO (where a description, a track or a cache of a track would be) is given
// up at the start, its files kept, without ever waiting on the FIFO for a writer; the next start
// offers nothing.
TEST_F(EditorFiles, AFolderHoldingAFifoIsGivenUpWithoutWaiting) {
    RegisterDrawableKinds();
    const struct {
        const char* Fifo;
        bool Description;
    } cases[] = {
        {"project.xml", false},
        {"sound.m4a", false},
        {"mic.m4a", true},
        {"sound.waveform", true},
    };
    int root = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fifo);
        TempRoot = dir_.filePath(QStringLiteral("fifo%1/QMBTemp/").arg(++root));
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
        const QString folder = c.Description ? CrashFolder("Piped") : LeftFolder({});
        if (c.Description)
            fixtures::writeTone(folder + "sound.m4a",
                                {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
        ASSERT_TRUE(FifoGuard::Make(folder + c.Fifo));
        editor_ = std::make_unique<TEditor>();
        dialogs_.Messages.clear();
        {
            const FifoGuard guard(folder + c.Fifo, std::chrono::seconds(20));
            Start();
            EXPECT_FALSE(guard.Freed()) << "the start waited on the FIFO";
        }
        EXPECT_EQ(Filled(), 0);
        ASSERT_FALSE(dialogs_.Messages.isEmpty());
        EXPECT_EQ(dialogs_.Messages.last().split('\r').mid(0, 2),
                  QStringList({"The project cannot be opened.", folder}));
        EXPECT_TRUE(GivenUp(folder));
        const QFileInfo fifo(folder + c.Fifo);
        EXPECT_TRUE(fifo.exists() && !fifo.isFile() && !fifo.isDir()) << "kept as it is";
        EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the next start offers nothing";
        editor_.reset();
    }
}

// Trades what stands at two names of one file system in one step.
bool Trade(const QString& one, const QString& other) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(one).constData(), AT_FDCWD,
                       QFile::encodeName(other).constData(), RENAME_EXCHANGE) == 0;
}

// A killed take's folder holding a screen track and a voice track, their description beside
// them, as the start finds it.
QString TakeFolder(const QString& name) {
    auto project = std::make_unique<TRProject>();
    project->SetObjectName(name);
    project->SetTimeEnd(4000);
    EXPECT_TRUE(project->AutoSave());
    const QString folder = project->TempFolder;
    ReleaseTempFolder(folder);
    project->TempFolder.clear();
    fixtures::writeTone(folder + "mic.m4a", {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
    fixtures::VideoSpec spec;
    fixtures::writeVideo(folder + "screen.mp4", spec);
    return folder;
}

// A track traded for a FIFO after the folder passed its check, just before the start loads
// the tracks: the load refuses the FIFO at once, the other track comes in, and the FIFO is set
// aside untouched.
TEST_F(EditorFiles, ATrackTradedForAFifoAfterTheCheckHoldsUpNothing) {
    RegisterDrawableKinds();
    const auto loader = RecordedTracksLoader;
    const auto restore = qScopeGuard([&] { RecordedTracksLoader = loader; });
    const struct {
        const char* Track;
        TRObjectType Loaded;
    } cases[] = {{"screen.mp4", otAudio}, {"mic.m4a", otScreenRecorder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Track);
        TempRoot = dir_.filePath(QStringLiteral("traded-%1/QMBTemp/").arg(c.Track));
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
        const QString folder = TakeFolder("Traded");
        const QString track = folder + c.Track;
        const QString fifo = dir_.filePath(QStringLiteral("pipe-%1").arg(c.Track));
        ASSERT_TRUE(FifoGuard::Make(fifo));
        const QByteArray written = ReadAll(track);
        RecordedTracksLoader = [&](TRProject& project, const TRRecordedTracks& tracks,
                                   std::int32_t& width, std::int32_t& height) {
            EXPECT_TRUE(Trade(track, fifo));
            return loader(project, tracks, width, height);
        };
        editor_ = std::make_unique<TEditor>();
        dialogs_.Messages.clear();
        {
            const FifoGuard guard(track, std::chrono::seconds(20));
            Start();
            EXPECT_FALSE(guard.Freed()) << "the start waited on the FIFO";
        }
        ASSERT_NE(editor_->ActiveProject, nullptr);
        std::vector<TRObjectType> loaded;
        for (const auto& object : editor_->ActiveProject->Objects())
            loaded.push_back(object->ObjectType());
        EXPECT_EQ(loaded, std::vector<TRObjectType>{c.Loaded});
        ASSERT_FALSE(dialogs_.Messages.isEmpty());
        EXPECT_EQ(dialogs_.Messages.last().split('\r').first(),
                  "Some tracks of the recording could not be loaded.");
        EXPECT_EQ(ReadAll(fifo), written) << "the track traded away is untouched";
        editor_.reset();
    }
}

// A loop trading a take's screen track with a FIFO outside the root while the start runs, start
// after start: whenever the trade falls (before, during or after the folder's check, during the
// load), no start waits on the FIFO. Each loop is bounded in trades and in time, and the FIFO is
// freed where it stands after a long wait, so a regression fails instead of hanging.
TEST_F(EditorFiles, TradingATrackWithAFifoBesideTheStartNeverHoldsItUp) {
    RegisterDrawableKinds();
    QElapsedTimer clock;
    clock.start();
    int starts = 0;
    for (; starts < 16 && clock.elapsed() < 60000; ++starts) {
        SCOPED_TRACE(starts);
        TempRoot = dir_.filePath(QStringLiteral("race%1/QMBTemp/").arg(starts));
        QDir().mkpath(TempRoot);
        ResetTempFolderCounter();
        const QString track = TakeFolder("Raced") + "screen.mp4";
        const QString fifo = dir_.filePath(QStringLiteral("pipe%1").arg(starts));
        ASSERT_TRUE(FifoGuard::Make(fifo));
        editor_ = std::make_unique<TEditor>();
        dialogs_.Messages.clear();
        const FifoGuard atTrack(track, std::chrono::seconds(20));
        const FifoGuard outside(fifo, std::chrono::seconds(20));
        std::atomic<bool> started{false}, done{false};
        std::thread trader([&] {
            QElapsedTimer trading;
            trading.start();
            // A trade fails once the folder is gone (a start that gave it up and removed it).
            for (int trades = 0; !done && trades < 2000000 && trading.elapsed() < 15000; ++trades)
                if (Trade(track, fifo))
                    started = true;
        });
        Start();
        done = true;
        trader.join();
        EXPECT_TRUE(started) << "the trades ran beside the start";
        EXPECT_FALSE(atTrack.Freed() || outside.Freed()) << "the start waited on the FIFO";
        editor_.reset();
    }
    EXPECT_GE(starts, 4);
}

// A link in the temporary root to a folder of the user's elsewhere is no folder a run left, and
// a link in a folder left by a run leads nowhere: the start opens, changes, removes and writes
// nothing outside the root, and the next start offers nothing.
TEST_F(EditorFiles, TheStartTouchesNothingOutsideTheRootThroughALink) {
    RegisterDrawableKinds();
    // The user's folder, holding what a take too short to keep would hold, and a description
    // of the user's beside it.
    const QString mine = dir_.filePath("Mine/");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther));
    const QFileDevice::Permissions mode = QFileInfo(mine).permissions();
    for (const auto& [name, data] :
         std::map<QString, QByteArray>{{"screen.mp4", Written(true, 0)}, {"sound.m4a", {}}}) {
        QFile file(mine + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    const QString described = CrashFolder("Elsewhere");
    const QString description = dir_.filePath("Elsewhere.xml");
    ASSERT_TRUE(QFile::rename(described + "project.xml", description));
    DeleteTempFolder(described);
    const auto contents = [&] {
        std::map<QString, QByteArray> found;
        for (const QString& name : QDir(mine).entryList(QDir::Files | QDir::Hidden))
            found[name] = ReadAll(mine + name);
        found["description"] = ReadAll(description);
        return found;
    };
    const std::map<QString, QByteArray> before = contents();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(QFile::link(QDir::cleanPath(mine), TempRoot + "7"));
    const QString linking = LeftFolder({});
    ASSERT_TRUE(QFile::link(description, linking + "project.xml"));

    Start();
    // What a recovered project would do next: its description is written into its folder.
    for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
        if (editor_->Project(slot))
            editor_->Project(slot)->AutoSave();
    EXPECT_EQ(Filled(), 0);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QFileInfo(mine).permissions(), mode);
    EXPECT_TRUE(QFileInfo(TempRoot + "7").isSymLink());
    EXPECT_TRUE(QFileInfo(linking + "project.xml").isSymLink());
    EXPECT_TRUE(GivenUp(linking));
    EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the next start offers nothing";
}

// A folder that fails to load leaves the offer, its files kept, whatever stands at the name of
// its note: here a folder of that name, which no note can be written over.
TEST_F(EditorFiles, AFolderThatFailsLeavesTheOfferWhateverStandsAtItsNotesName) {
    RegisterDrawableKinds();
    const QString folder = DamagedScreen();
    ASSERT_TRUE(QDir().mkdir(folder + NotRecoveredFileName()));
    Start();
    EXPECT_EQ(Filled(), 0);
    ASSERT_FALSE(dialogs_.Messages.isEmpty());
    EXPECT_EQ(dialogs_.Messages.last().split('\r').mid(0, 2),
              QStringList({"The project cannot be opened.", folder}));
    EXPECT_TRUE(FindRecoveryFolders().isEmpty()) << "the next start offers nothing";
    EXPECT_TRUE(QFileInfo(folder + "screen.mp4").isFile());
    EXPECT_TRUE(QFileInfo(folder + NotRecoveredFileName()).isDir());
}

// Five projects are the most the editor holds: the five latest losses open, and the user is told
// that the rest wait, untouched, for the next start.
TEST_F(EditorFiles, LossesBeyondTheFreeSlotsWaitForTheNextStart) {
    const QDateTime now = QDateTime::currentDateTime();
    QStringList folders;
    for (int i = 1; i <= TEditor::SlotCount + 2; ++i) {
        folders << CrashFolder(QStringLiteral("Lost%1").arg(i));
        WrittenAt(folders.last(), now.addSecs(-i * 10));
    }
    Start();
    ASSERT_EQ(Filled(), TEditor::SlotCount);
    for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
        EXPECT_EQ(editor_->Project(slot)->ObjectName(), QStringLiteral("Lost%1_r").arg(slot));
    ASSERT_FALSE(dialogs_.Messages.isEmpty());
    EXPECT_EQ(dialogs_.Messages.last(),
              QStringLiteral("Tavrin holds 5 open projects at a time.\r2 more projects left when "
                             "Tavrin closed unexpectedly are kept in\r%1\rand offered at the "
                             "next start.")
                  .arg(TempRoot));
    EXPECT_EQ(FindRecoveryFolders(), folders.mid(TEditor::SlotCount));
    for (const QString& folder : folders)
        EXPECT_FALSE(GivenUp(folder));
}

TEST_F(EditorFiles, CloseAllStopsAtTheFirstCancel) {
    New("One");
    New("Two");
    New("Three");
    editor_->ClickProject(1);
    dialogs_.Answers = {MB::IDNO, MB::IDCANCEL};
    editor_->CloseAllCommand();
    EXPECT_EQ(Filled(), 2);
    EXPECT_EQ(editor_->ActiveProject->ObjectName(), "Two");
    EXPECT_EQ(dialogs_.Messages.size(), 2);
}

// Whichever page the intro was left on, closing the last project, with Close or with Close All,
// brings the intro back on its Projects page with that tab pressed, and the setting keeps it.
TEST_F(EditorFiles, ClosingTheLastProjectOpensTheProjectsPage) {
    for (const char* command : {"actClose", "actCloseAll"})
        for (const TRIntroPage::TRPage page :
             {TRIntroPage::pageRecordings, TRIntroPage::pageProjects, TRIntroPage::pageVideos,
              TRIntroPage::pageImages}) {
            SCOPED_TRACE(testing::Message() << command << " from page " << page);
            editor_->IntroPanel()->ShowPage(page);
            New("One");
            New("Two");
            dialogs_.Answers = {MB::IDNO, MB::IDNO};
            const auto run = [&] {
                editor_->UpdateActions();
                editor_->Action(command)->trigger();
            };
            run();
            if (Filled() == 1) {
                EXPECT_FALSE(editor_->IntroPanel()->isVisibleTo(editor_.get()));
                run();
            }
            ASSERT_EQ(Filled(), 0);
            EXPECT_TRUE(ShowsIntroPage(*editor_, TRIntroPage::pageProjects));
            EXPECT_EQ(SettingsRecord.IntroPage, TRIntroPage::pageProjects);
        }
}

TEST_F(EditorFiles, NewProjectNamesSkipUsedNumbers) {
    const struct {
        const char* Name;
        QStringList Files;
        QStringList Open;
        QString Expected;
    } cases[] = {
        {"none", {}, {}, "Untitled Project"},
        {"the base", {"Untitled Project.qmb"}, {}, "Untitled Project 1"},
        {"any case", {"untitled project 3.QMB"}, {}, "Untitled Project 4"},
        {"other extensions",
         {"Untitled Project 7.mp4", "Untitled Project 2.qmb"},
         {},
         "Untitled Project 3"},
        {"text after the number", {"Untitled Project 2b.qmb"}, {}, "Untitled Project 1"},
        {"open projects", {"Untitled Project 1.qmb"}, {"Untitled Project 5"}, "Untitled Project 6"},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.Name);
        QDir folder(dir_.filePath("Projects"));
        for (const QString& entry : folder.entryList(QDir::Files))
            folder.remove(entry);
        for (const QString& file : run.Files) {
            QFile touch(folder.filePath(file));
            ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        }
        for (const QString& name : run.Open)
            New(name)->SetModified(false);
        EXPECT_EQ(editor_->GetNewProjectName(), run.Expected);
        editor_->CloseAllCommand();
    }
}

TEST_F(EditorFiles, NewBlankTakesTheChosenSizeAndANumberedNameForAnEmptyOne) {
    const struct {
        const char* Name;
        QString Typed;
        bool Create;
        QString Expected;
    } cases[] = {
        {"named", "Tutorial", true, "Tutorial"},
        // The dialog cleans a name of only invalid characters down to nothing.
        {"emptied", "", true, "Untitled Project"},
        {"cancelled", "Never", false, ""},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.Name);
        dialogs_.NewName = run.Typed;
        dialogs_.NewWidth = 1080;
        dialogs_.NewHeight = 1920;
        dialogs_.Create = run.Create;
        editor_->NewProjectCommand();
        EXPECT_EQ(dialogs_.Offered, "Untitled Project");
        if (!run.Create) {
            EXPECT_EQ(editor_->ActiveProject, nullptr);
            EXPECT_TRUE(editor_->IntroPanel()->isVisibleTo(editor_.get()));
            continue;
        }
        ASSERT_NE(editor_->ActiveProject, nullptr);
        EXPECT_EQ(editor_->ActiveProject->ObjectName(), run.Expected);
        std::int32_t width = 0, height = 0;
        editor_->ActiveProject->GetProjectSize(width, height);
        EXPECT_EQ(width, 1080);
        EXPECT_EQ(height, 1920);
        EXPECT_TRUE(editor_->ActiveProject->Modified());
        EXPECT_FLOAT_EQ(editor_->ActiveProject->InterfaceOptions.DesignScale,
                        editor_->ComputeDesignScale(1080, 1920));
        editor_->ActiveProject->SetModified(false);
        editor_->CloseActiveProject();
    }
}

TEST_F(EditorFiles, FileMenuRulesFollowTheSlots) {
    const auto action = [&](const char* name) { return editor_->Action(name); };
    const auto enabled = [&](const char* name) {
        editor_->UpdateActions();
        QAction* found = action(name);
        return found && found->isEnabled();
    };
    EXPECT_EQ(action("actNewProject")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(action("actOpenProject")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(action("actSaveProject")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(action("actClose")->shortcut(), QKeySequence("Ctrl+W"));
    EXPECT_TRUE(enabled("actOpenProject"));
    EXPECT_FALSE(enabled("actSaveProject"));
    EXPECT_FALSE(enabled("actCloseAll"));
    EXPECT_FALSE(editor_->RecentMenu()->menuAction()->isEnabled()) << "no recent project";
    for (int i = 0; i < TEditor::SlotCount; ++i)
        New(QString("P%1").arg(i));
    EXPECT_FALSE(enabled("actOpenProject"));
    EXPECT_FALSE(enabled("actNewProject"));
    EXPECT_TRUE(enabled("actSaveAs"));
    EXPECT_TRUE(enabled("actExit"));
    // Open with all slots filled does nothing, not even the dialog.
    dialogs_.OpenAnswer = ProjectFile("x.qmb");
    editor_->OpenProjectCommand();
    EXPECT_EQ(Filled(), TEditor::SlotCount);
    // A recent entry does nothing while the start-up open is pending.
    dialogs_.Answers = {MB::IDNO};
    EXPECT_EQ(editor_->CloseActiveProject(), 1);
    dialogs_.Messages.clear();
    SettingsRecord.RecentProjects.Slots[1].setText(ProjectFile("x.qmb"));
    editor_->TimerOpenProject->start(60000);
    editor_->RecentExecute(1);
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
    editor_->TimerOpenProject->stop();
}

} // namespace
