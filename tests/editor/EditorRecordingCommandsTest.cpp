// The recording commands with a recorder played by the test: the editor hides while the
// recorder works and comes back after it; a cancelled Record && Edit leaves no project and
// never asks about screenshots, a cancelled Screen Recording offers to import them; a
// recording whose tracks cannot be loaded keeps them in a folder the next start recovers and
// says so (when no such folder can be made, in the project's folder, which outlives the project
// and takes no take or voice-over over them), and a next take leaves them alone; Quick Record names
// the file by the format setting (sound only: M4A, an unknown code: MP4) and shows the summary only
// for a file that is there. The quick setups run first when switched on, and only a name the user
// changed in the video one reaches the recorder. The waiting form tells each step of a take's load;
// closing a recording's project brings the intro back on its Projects page.
#include "core/URExportForms.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URRecorderEngines.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/recorder/FakeEngines.h"
#include "tests/support/ReadAll.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <utility>

namespace {

using MB = TRMessageBox;

// The recorder as the test plays it: each run calls `Run` with the folder it records into.
class PlayedRecorder : public TRRecorderLink {
public:
    bool Working() const override { return FWorking; }
    void KeepWindowsTopMost() override {}
    void StopRecordingOnEndSession() override {}
    void SetWorking(bool working) override {
        FWorking = working;
        WorkingChanges.push_back(working);
    }
    bool ScreenQuickSetup() override {
        ScreenSetupSteps << SettingsRecord.LastStep.text();
        EXPECT_TRUE(FWorking);
        EXPECT_FALSE(Editor->isVisible());
        return ScreenSetupSaved;
    }
    bool VideoQuickSetup(const QString& proposal, QString& fileName) override {
        Proposals << proposal;
        EXPECT_TRUE(FWorking);
        EXPECT_FALSE(Editor->isVisible());
        fileName = VideoSetupName ? VideoSetupName(proposal) : proposal;
        return VideoSetupSaved;
    }
    bool RecordTracks(TRProject& project, int slot, TRRecordedSources& sources) override {
        Slots.push_back(slot);
        return Record(project.TempFolder, sources);
    }
    bool RecordVideo(const QString& folder, const QString& name, TRRecordedSources& sources,
                     QString& baseName) override {
        Names << name;
        baseName = BaseName;
        return Record(folder, sources);
    }
    QStringList TakeScreenshots() override { return std::exchange(Screenshots, {}); }

    bool Record(const QString& folder, TRRecordedSources& sources) {
        EditorHiddenWhileRecording = EditorHiddenWhileRecording && !Editor->isVisible();
        EXPECT_TRUE(FWorking);
        sources = Sources;
        return Run ? Run(folder) : false;
    }

    TEditor* Editor = nullptr;
    std::function<bool(const QString& folder)> Run;
    // The breadcrumb written when each screen quick setup opened.
    QStringList ScreenSetupSteps;
    bool ScreenSetupSaved = true;
    // The proposals the video quick setup opened with; the name box as the user leaves it.
    QStringList Proposals;
    std::function<QString(const QString& proposal)> VideoSetupName;
    bool VideoSetupSaved = true;
    TRRecordedSources Sources;
    QString BaseName;
    QStringList Screenshots;
    QStringList Names;
    std::vector<int> Slots;
    std::vector<bool> WorkingChanges;
    bool EditorHiddenWhileRecording = true;

private:
    bool FWorking = false;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class EditorRecordingCommands : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        SettingsRecord.RecordingsFolders.Slots[1].setText(dir_.filePath("Recordings"));
        QDir().mkpath(dir_.filePath("Recordings"));
        InstallExportForms({{}, [this](const QString& file) { summaries_ << file; }});
        editor_ = std::make_unique<TEditor>();
        editor_->show();
        recorder_.Editor = editor_.get();
        InstallRecorderLink(&recorder_);
    }
    void TearDown() override {
        InstallRecorderLink(nullptr);
        editor_.reset();
        InstallExportForms({});
    }
    void Run(const char* command) {
        editor_->UpdateActions();
        ASSERT_TRUE(editor_->Action(command)->isEnabled()) << command;
        editor_->Action(command)->trigger();
    }
    TRProject* OpenProject() {
        auto project = std::make_unique<TRProject>();
        project->SetObjectName("Open");
        project->SetTimeEnd(4000);
        TRProject* raw = project.get();
        editor_->ClickProject(editor_->AddProject(std::move(project)));
        return raw;
    }
    // Closes the active project, answering No to the question whether to save it.
    void CloseUnsaved() {
        dialogs_.Answers = {MB::IDNO};
        editor_->CloseActiveProject();
        dialogs_.Answers.clear();
    }
    QString Picture(const QString& name) {
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir dir_;
    TestAnswers dialogs_;
    EditorCommandScope scope_{dir_, dialogs_};
    PlayedRecorder recorder_;
    QStringList summaries_;
    std::unique_ptr<TEditor> editor_;
};

TEST_F(EditorRecordingCommands, CancelledRecordAndEditLeavesNoProjectAndAsksNothing) {
    recorder_.Screenshots = {Picture("shot1.png"), Picture("shot2.png")};
    QString folder;
    recorder_.Run = [&](const QString& f) {
        folder = f;
        return false;
    };
    Run("actNewSR");
    EXPECT_TRUE(recorder_.EditorHiddenWhileRecording);
    EXPECT_TRUE(editor_->isVisible());
    EXPECT_EQ(recorder_.WorkingChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(recorder_.Slots, std::vector<int>{1});
    EXPECT_EQ(editor_->ActiveProject, nullptr);
    EXPECT_EQ(editor_->Project(1), nullptr);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
    EXPECT_TRUE(recorder_.Screenshots.isEmpty());
    EXPECT_EQ(SettingsRecord.LastStep.text(), "NewSR_End0");
}

TEST_F(EditorRecordingCommands, RecordAndEditNeedsAFreeSlotAndAnIdleRecorder) {
    for (int slot = 1; slot <= TEditor::SlotCount; ++slot)
        OpenProject();
    editor_->UpdateActions();
    EXPECT_FALSE(editor_->Action("actNewSR")->isEnabled());
    editor_->RecordAndEditCommand();
    EXPECT_TRUE(recorder_.Slots.empty());

    dialogs_.Answers = {MB::IDNO};
    editor_->CloseActiveProject();
    recorder_.SetWorking(true);
    recorder_.WorkingChanges.clear();
    editor_->RecordAndEditCommand();
    editor_->QuickRecordCommand();
    EXPECT_TRUE(recorder_.Slots.empty());
    EXPECT_TRUE(recorder_.Names.isEmpty());
    EXPECT_TRUE(recorder_.WorkingChanges.empty());
    EXPECT_TRUE(editor_->isVisible());
}

TEST_F(EditorRecordingCommands, CancelledScreenRecordingOffersTheScreenshots) {
    TRProject* project = OpenProject();
    const struct {
        const char* Name;
        int Answer;
        size_t Objects;
    } cases[] = {{"no", MB::IDNO, 0}, {"yes", MB::IDYES, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        dialogs_.Messages.clear();
        dialogs_.Answers = {c.Answer};
        recorder_.Screenshots = {Picture("a.png"), Picture("b.png")};
        const size_t before = project->Objects().size();
        Run("actaddScreenRecording");
        ASSERT_EQ(dialogs_.Messages, QStringList{"Do you want to import the screenshots?"});
        EXPECT_EQ(dialogs_.Icons.back(), MB::MB_ICONQUESTION);
        EXPECT_EQ(project->Objects().size() - before, c.Objects);
        EXPECT_TRUE(recorder_.Screenshots.isEmpty());
        EXPECT_FALSE(recorder_.Working());
    }
    EXPECT_TRUE(recorder_.EditorHiddenWhileRecording);
    EXPECT_EQ(recorder_.Slots, (std::vector<int>{0, 0}));
}

// Tracks that do not load: the recorder wrote a screen track the reader cannot read, or the load
// throws (out of memory, say). Either way the track is kept in a folder the next start recovers,
// the user is told where, and the editor is usable after it.
TEST_F(EditorRecordingCommands, ARecordingThatCannotBeLoadedKeepsItsTracksAndSaysWhere) {
    const QByteArray broken(600, 'x');
    recorder_.Sources.Screen = true;
    recorder_.Sources.Mic = false;
    recorder_.Run = [&](const QString& folder) {
        WriteFile(folder + "screen.tvf", broken);
        return true;
    };
    const TRPropertiesPageHook hook = EnsurePropertiesPageHook;
    const auto restore = qScopeGuard([hook] { EnsurePropertiesPageHook = hook; });
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the load throws" : "the track cannot be read");
        EnsurePropertiesPageHook = throws ? [](TRObjectType) { throw std::bad_alloc(); } : hook;
        for (const char* command : {"actNewSR", "actaddScreenRecording"}) {
            SCOPED_TRACE(command);
            const bool intoOpenProject =
                QLatin1String(command) == QLatin1String("actaddScreenRecording");
            TRProject* open = intoOpenProject ? OpenProject() : nullptr;
            dialogs_.Messages.clear();
            Run(command);
            ASSERT_EQ(dialogs_.Messages.size(), 1);
            EXPECT_EQ(dialogs_.Icons.back(), MB::MB_ICONERROR);
            const QString message = dialogs_.Messages[0];
            EXPECT_TRUE(message.startsWith("The recording could not be loaded."))
                << message.toStdString();
            // The folder named in the message holds the track and is free for the next start.
            const QString folder = message.section('\r', 2, 2);
            QFile kept(QDir(folder).filePath("screen.tvf"));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << folder.toStdString();
            EXPECT_EQ(kept.readAll(), broken);
            EXPECT_TRUE(LockTempFolder(QDir(folder).absolutePath() + "/"));
            ReleaseTempFolder(QDir(folder).absolutePath() + "/");
            if (intoOpenProject) {
                EXPECT_EQ(editor_->ActiveProject, open);
                EXPECT_TRUE(open->Objects().empty());
                EXPECT_FALSE(QFile::exists(open->TempFolder + "screen.tvf"))
                    << "out of the way of the project's next take";
                EXPECT_NE(QDir(folder), QDir(open->TempFolder));
            } else {
                EXPECT_EQ(editor_->ActiveProject, nullptr);
            }
            EXPECT_FALSE(recorder_.Working());
            EXPECT_TRUE(editor_->isVisible());
            editor_->UpdateActions();
            for (const char* usable : {"actNewProject", "actNewSR", "actNewVideo"})
                EXPECT_TRUE(editor_->Action(usable)->isEnabled()) << usable;
            for (const char* usable : {"actSaveProject", "actExport", "actaddScreenRecording"})
                EXPECT_EQ(editor_->Action(usable)->isEnabled(), open != nullptr) << usable;
            if (open) {
                CloseUnsaved();
            }
        }
    }
}

// A take whose camera track loads and whose screen track does not: the project gets the camera
// clip, and the screen track, which no clip holds, is kept where the project's close leaves it
// and the user told where.
TEST_F(EditorRecordingCommands, ATakeThatLoadsInPartKeepsWhatDidNotLoad) {
    const QByteArray broken(600, 'x');
    recorder_.Sources.Screen = recorder_.Sources.Camera = true;
    recorder_.Run = [&](const QString& folder) {
        WriteFile(folder + "screen.tvf", broken);
        fixtures::writeVideo(folder + "camera.mp4", fixtures::VideoSpec{});
        return true;
    };
    for (const char* command : {"actNewSR", "actaddScreenRecording"}) {
        SCOPED_TRACE(command);
        if (QLatin1String(command) == QLatin1String("actaddScreenRecording"))
            OpenProject();
        dialogs_.Messages.clear();
        Run(command);
        TRProject* project = editor_->ActiveProject;
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->Objects().size(), 1u);
        EXPECT_TRUE(project->Objects()[0]->ObjectName().startsWith("Camera "));
        ASSERT_EQ(dialogs_.Messages.size(), 1);
        const QStringList lines = dialogs_.Messages[0].split('\r');
        ASSERT_EQ(lines.size(), 4) << dialogs_.Messages[0].toStdString();
        EXPECT_EQ(lines[0], "Some tracks of the recording could not be loaded.");
        EXPECT_EQ(lines[3], "and are offered again at the next start.");
        EXPECT_FALSE(QFile::exists(project->TempFolder + "screen.tvf"));
        CloseUnsaved();
        EXPECT_TRUE(ReadAll(QDir(lines[2]).filePath("screen.tvf")) == broken)
            << "outlives the close";
    }
}

// The screen-video writer truncates the file at its name: a take into a project that records
// over the names of tracks set aside after an earlier take leaves those tracks as they were.
TEST_F(EditorRecordingCommands, ANextTakeLeavesTheTracksSetAsideAlone) {
    OpenProject();
    const QByteArray first(600, 'x'), second(700, 'y');
    recorder_.Sources.Screen = true;
    for (const QByteArray* take : {&first, &second}) {
        recorder_.Run = [take](const QString& folder) {
            WriteFile(folder + "screen.tvf", *take);
            return true;
        };
        Run("actaddScreenRecording");
    }
    ASSERT_EQ(dialogs_.Messages.size(), 2);
    const QString kept = dialogs_.Messages[0].section('\r', 2, 2);
    EXPECT_TRUE(ReadAll(QDir(kept).filePath("screen.tvf")) == first);
    EXPECT_TRUE(ReadAll(QDir(dialogs_.Messages[1].section('\r', 2, 2)).filePath("screen.tvf")) ==
                second);
}

// A take into the open project that does not load, on a disk that filled up while it was being
// recorded: no folder can be made for its tracks, so they stay in the project's folder, and the
// user is told so and that the folder outlives the project. Until they can be set aside, neither
// another take nor a voice-over records over them; closing the project leaves its folder, whole,
// for the next start, and a take once the disk has room again first sets them aside.
TEST_F(EditorRecordingCommands, TracksThatCannotBeSetAsideOutliveTheProject) {
    FakeEngineFactory microphones;
    InstallRecorderEngines(&microphones);
    // A voice-over that started ends while its engine lives.
    const auto uninstall = qScopeGuard([this] {
        editor_->Stop();
        InstallRecorderEngines(nullptr);
    });
    const QString root = TempRoot;
    WriteFile(dir_.filePath("plain file"), "x");
    const QString full = dir_.filePath("plain file/QMBTemp/");
    const auto restore = qScopeGuard([root] { TempRoot = root; });
    const QByteArray screen(600, 'x'), voice(300, 'v'), next(700, 'y');
    recorder_.Sources.Screen = recorder_.Sources.Mic = true;
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "the project closed" : "a take once there is room");
        TRProject* open = OpenProject();
        const QString folder = open->TempFolder;
        recorder_.Run = [&](const QString& into) {
            WriteFile(into + "screen.tvf", screen);
            WriteFile(into + "mic.m4a", voice);
            TempRoot = full;
            return true;
        };
        dialogs_.Messages.clear();
        recorder_.Slots.clear();
        Run("actaddScreenRecording");
        ASSERT_EQ(dialogs_.Messages.size(), 1);
        const QStringList lines = dialogs_.Messages[0].split('\r');
        ASSERT_EQ(lines.size(), 5) << dialogs_.Messages[0].toStdString();
        EXPECT_EQ(lines[0], "The recording could not be loaded.");
        EXPECT_EQ(lines[1], "Its tracks are kept in the folder");
        EXPECT_EQ(QDir(lines[2]), QDir(folder));
        EXPECT_EQ(lines[3], "the project's own folder, which stays when the project closes and is "
                            "offered again at the next start.");
        EXPECT_TRUE(lines[4].startsWith("They cannot be set aside: Cannot use the temporary "
                                        "folder"))
            << lines[4].toStdString();

        // The disk is still full.
        const QString refusal = "Nothing can be recorded into the project while its folder keeps "
                                "the tracks of a recording that could not be loaded:";
        dialogs_.Messages.clear();
        Run("actaddScreenRecording");
        Run("actAddMicRecord");
        EXPECT_EQ(dialogs_.Messages.size(), 2);
        for (const QString& message : dialogs_.Messages)
            EXPECT_TRUE(message.startsWith(refusal)) << message.toStdString();
        EXPECT_EQ(recorder_.Slots.size(), 1u) << "no second take";
        EXPECT_FALSE(editor_->VoiceOverRecording());
        EXPECT_TRUE(microphones.log.calls.isEmpty()) << "no voice-over";
        EXPECT_TRUE(ReadAll(folder + "screen.tvf") == screen);
        EXPECT_TRUE(ReadAll(folder + "mic.m4a") == voice);

        TempRoot = root;
        dialogs_.Messages.clear();
        if (closed) {
            CloseUnsaved();
            EXPECT_TRUE(ReadAll(folder + "screen.tvf") == screen) << "the close keeps them";
            EXPECT_TRUE(ReadAll(folder + "mic.m4a") == voice);
            EXPECT_TRUE(FindRecoveryFolders().contains(folder)) << "offered at the next start";
            continue;
        }
        recorder_.Run = [&](const QString& into) {
            WriteFile(into + "screen.tvf", next);
            return true;
        };
        Run("actaddScreenRecording");
        ASSERT_EQ(dialogs_.Messages.size(), 2);
        const QStringList moved = dialogs_.Messages[0].split('\r');
        ASSERT_EQ(moved.size(), 3) << dialogs_.Messages[0].toStdString();
        EXPECT_EQ(moved[0], "The tracks of the recording that could not be loaded are now kept in "
                            "the folder");
        EXPECT_EQ(moved[2], "and are offered again at the next start.");
        EXPECT_TRUE(ReadAll(QDir(moved[1]).filePath("screen.tvf")) == screen);
        EXPECT_TRUE(ReadAll(QDir(moved[1]).filePath("mic.m4a")) == voice);
        EXPECT_EQ(recorder_.Slots.size(), 2u) << "the take went ahead";
        CloseUnsaved();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing left in it to keep";
    }
}

// The project a Record & Edit makes opens at the top of its tracks with its clip in view, though
// the project shown before was scrolled down to its last track.
TEST_F(EditorRecordingCommands, RecordAndEditShowsTheNewRecordingInView) {
    TRProject* open = OpenProject();
    QScrollBar* bar = editor_->TimelineVScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_GT(editor_->Timeline.StartY, 0);
    recorder_.Sources.Camera = true;
    recorder_.Run = [](const QString& folder) {
        fixtures::writeVideo(folder + "camera.mp4", fixtures::VideoSpec{});
        return true;
    };
    Run("actNewSR");
    ASSERT_NE(editor_->ActiveProject, nullptr) << dialogs_.Messages.join("|").toStdString();
    ASSERT_NE(editor_->ActiveProject, open);
    ASSERT_EQ(editor_->ActiveProject->Objects().size(), 1U);
    const TRObject& clip = *editor_->ActiveProject->Objects().front();
    const TRTimeline& timeline = editor_->Timeline;
    EXPECT_EQ(timeline.StartY, 0);
    EXPECT_EQ(bar->value(), 0);
    const int row = timeline.TrackHeight + timeline.TrackSpace;
    const int top = clip.Track() * row + timeline.TopSpace + timeline.TrackSpace - timeline.StartY;
    EXPECT_GE(top, timeline.TopSpace) << "below the ruler";
    const int scrollBar = editor_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_LE(top + timeline.TrackHeight, editor_->TimelinePanel()->height() - scrollBar)
        << "above the horizontal scroll bar";
    EXPECT_LE(timeline.StartTime, clip.TimeStart()) << "and not scrolled past in time";
}

// Counts the paints of the widgets of one window.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QWidget& window) : FWindow(window) {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == &FWindow)
            ++Paints;
        return false;
    }

private:
    const QWidget& FWindow;
};

// What the editor showed when the take's load began.
struct LoadStart {
    static inline const TEditor* Editor = nullptr;
    static inline const PaintCounter* Counter = nullptr;
    static inline bool Seen = false, Exposed = false;
    static inline int Paints = 0;
    static void Note(TRObjectType) {
        if (std::exchange(Seen, true))
            return;
        Exposed = Editor->windowHandle() && Editor->windowHandle()->isExposed();
        Paints = Counter->Paints;
    }
};

// The load of a take keeps the event loop away for seconds: the editor is back on the screen,
// painted, before the load begins, so that the user never looks at an empty desktop meanwhile.
TEST_F(EditorRecordingCommands, TheEditorIsOnTheScreenBeforeTheTakeLoads) {
    PaintCounter counter(*editor_);
    LoadStart::Editor = editor_.get();
    LoadStart::Counter = &counter;
    const TRPropertiesPageHook hook = std::exchange(EnsurePropertiesPageHook, &LoadStart::Note);
    const auto restore = qScopeGuard([hook] { EnsurePropertiesPageHook = hook; });
    recorder_.Sources.Camera = true;
    recorder_.Run = [&](const QString& folder) {
        fixtures::writeVideo(folder + "camera.mp4", fixtures::VideoSpec{});
        counter.Paints = 0;
        return true;
    };
    OpenProject();
    for (const char* command : {"actNewSR", "actaddScreenRecording"}) {
        SCOPED_TRACE(command);
        LoadStart::Seen = false;
        Run(command);
        ASSERT_TRUE(LoadStart::Seen);
        EXPECT_TRUE(LoadStart::Exposed);
        EXPECT_GT(LoadStart::Paints, 0);
        ASSERT_NE(editor_->ActiveProject, nullptr);
        EXPECT_FALSE(editor_->ActiveProject->Objects().empty());
    }
}

// The lines the waiting form showed, in their order, while the scope lives.
class WaitingLines : public TRWaitingReporter {
public:
    WaitingLines() : FPrevious(InstalledWaiting()) { InstallWaiting(this); }
    ~WaitingLines() override { InstallWaiting(FPrevious); }
    WaitingLines(const WaitingLines&) = delete;
    WaitingLines& operator=(const WaitingLines&) = delete;
    void Show() override {}
    void UpdateInfo(const QString& info) override { Lines << info; }
    void Close() override {}
    QStringList Lines;

private:
    TRWaitingReporter* FPrevious;
};

// A take of the screen, the camera and the microphone, as the recorder leaves it.
bool WriteTake(const QString& folder) {
    fixtures::writeVideo(folder + "screen.mp4", fixtures::VideoSpec{});
    fixtures::writeVideo(folder + "camera.mp4", fixtures::VideoSpec{});
    fixtures::writeTone(folder + "mic.m4a", {"ipod", "aac", 44100, 2, 1.0, 440, 0.1, false});
    return true;
}

// The waiting form of a take's load names each inspector page it makes, then the load, and is
// cleared at the end; taken into the open project, it first says that the inspector is made.
TEST_F(EditorRecordingCommands, TheTakesWaitingFormShowsEachStepInOrder) {
    recorder_.Sources = {true, true, true, false};
    recorder_.Run = WriteTake;
    const QStringList load = {"Creating the object inspector [screen recording]...",
                              "Creating the object inspector [video]...",
                              "Creating the object inspector [audio]...",
                              "Loading the recording...", ""};
    const struct {
        const char* Command;
        QStringList Lines;
    } cases[] = {{"actNewSR", load},
                 {"actaddScreenRecording", QStringList{"Creating the object inspector..."} + load}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        WaitingLines waiting;
        const std::size_t before =
            editor_->ActiveProject ? editor_->ActiveProject->Objects().size() : 0;
        Run(c.Command);
        EXPECT_EQ(waiting.Lines.join('|').toStdString(), c.Lines.join('|').toStdString());
        ASSERT_NE(editor_->ActiveProject, nullptr) << dialogs_.Messages.join("|").toStdString();
        // The voice goes with the camera.
        EXPECT_EQ(editor_->ActiveProject->Objects().size() - before, 2u) << "the take loaded";
    }
}

// Closing the project a recording made brings the intro page back on its Projects page with
// that tab pressed, whichever page the recording was started from.
TEST_F(EditorRecordingCommands, ClosingARecordingsProjectOpensTheProjectsPage) {
    recorder_.Sources.Camera = true;
    recorder_.Run = [](const QString& folder) {
        fixtures::writeVideo(folder + "camera.mp4", fixtures::VideoSpec{});
        return true;
    };
    for (const TRIntroPage::TRPage page : {TRIntroPage::pageRecordings, TRIntroPage::pageProjects,
                                           TRIntroPage::pageVideos, TRIntroPage::pageImages}) {
        SCOPED_TRACE(page);
        editor_->IntroPanel()->ShowPage(page);
        Run("actNewSR");
        ASSERT_NE(editor_->ActiveProject, nullptr) << dialogs_.Messages.join("|").toStdString();
        dialogs_.Answers = {MB::IDNO};
        Run("actClose");
        EXPECT_EQ(editor_->ActiveProject, nullptr);
        EXPECT_TRUE(ShowsIntroPage(*editor_, TRIntroPage::pageProjects));
    }
}

TEST_F(EditorRecordingCommands, QuickRecordNamesTheFileByTheFormatAndShowsItsSummary) {
    const struct {
        int Format;
        bool Screen, Camera, Mic;
        const char* File;
    } cases[] = {
        {6, true, false, false, "take.gif"},  {7, false, true, false, "take.webp"},
        {1, true, false, true, "take.mp4"},   {4, true, true, false, "take.mp4"},
        {0, true, false, false, "take.mp4"},  {99, true, false, false, "take.mp4"},
        {-5, true, false, false, "take.mp4"}, {6, false, false, true, "take.m4a"},
        {1, false, false, true, "take.m4a"},
    };
    const QDir recordings(dir_.filePath("Recordings"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format << " " << c.File);
        SettingsRecord.OutputFormat = c.Format;
        recorder_.Sources = {c.Screen, c.Camera, c.Mic, false};
        recorder_.BaseName = "take";
        recorder_.Run = [&](const QString& folder) {
            EXPECT_EQ(QDir(folder), recordings);
            WriteFile(QDir(folder).filePath(c.File), "data");
            return true;
        };
        summaries_.clear();
        // Wherever the intro was left, it comes back on the new file.
        editor_->IntroPanel()->ShowPage(TRIntroPage::pageVideos);
        Run("actNewVideo");
        EXPECT_EQ(summaries_, QStringList{recordings.filePath(c.File)});
        EXPECT_TRUE(dialogs_.Messages.isEmpty());
        const TRIntroPage& intro = *editor_->IntroPanel();
        EXPECT_TRUE(ShowsIntroPage(*editor_, TRIntroPage::pageRecordings));
        EXPECT_EQ(intro.SelectedPath(), recordings.filePath(c.File)) << "the new file is selected";
        EXPECT_TRUE(intro.ItemButton(TRIntroPage::ItemPlay)->isVisibleTo(&intro))
            << "with its Play, Edit and Delete buttons";
        QFile::remove(recordings.filePath(c.File));
    }
    // The recorder chooses the name itself.
    EXPECT_EQ(recorder_.Names, QStringList(std::size(cases), QString()));
    EXPECT_TRUE(recorder_.EditorHiddenWhileRecording);
}

// The tool bar's settings may move the recordings folder before REC: the file is looked for
// where the recording went, not where the folder was when the tool bar opened.
TEST_F(EditorRecordingCommands, QuickRecordFindsItsFileInAFolderChosenOnTheToolBar) {
    const QString moved = dir_.filePath("Chosen on the tool bar");
    ASSERT_TRUE(QDir().mkpath(moved));
    recorder_.Sources.Screen = true;
    recorder_.BaseName = "take";
    recorder_.Run = [&](const QString&) {
        SettingsRecord.RecordingsFolders.Slots[1].setText(moved);
        WriteFile(QDir(moved).filePath("take.mp4"), "data");
        return true;
    };
    Run("actNewVideo");
    EXPECT_TRUE(dialogs_.Messages.isEmpty()) << dialogs_.Messages.join("|").toStdString();
    EXPECT_EQ(summaries_, QStringList{QDir(moved).filePath("take.mp4")});
    EXPECT_EQ(editor_->IntroPanel()->SelectedPath(), QDir(moved).filePath("take.mp4"));
}

TEST_F(EditorRecordingCommands, QuickRecordWithoutItsFileShowsAnErrorAndNoSummary) {
    recorder_.Sources.Screen = true;
    recorder_.BaseName = "lost";
    recorder_.Run = [](const QString&) { return true; };
    Run("actNewVideo");
    EXPECT_TRUE(summaries_.isEmpty());
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    EXPECT_TRUE(dialogs_.Messages[0].contains("lost.mp4"));
    EXPECT_EQ(dialogs_.Icons[0], MB::MB_ICONERROR);

    // Nothing recorded: neither.
    dialogs_.Messages.clear();
    recorder_.Run = [](const QString&) { return false; };
    Run("actNewVideo");
    EXPECT_TRUE(summaries_.isEmpty());
    EXPECT_TRUE(dialogs_.Messages.isEmpty());
}

TEST_F(EditorRecordingCommands, QuickSetupsRunBeforeTheRecordingOnlyWhenSwitchedOn) {
    OpenProject();
    const struct {
        const char* Command;
        std::uint8_t ScreenWizard, VideoWizard;
        QStringList ScreenSteps;
        int Proposals;
    } cases[] = {
        {"actNewSR", 1, 0, {"NewSR_StartConfigurator"}, 0},
        {"actNewSR", 0, 1, {}, 0},
        {"actaddScreenRecording", 1, 0, {"AddSR_StartConfigurator"}, 0},
        {"actaddScreenRecording", 0, 1, {}, 0},
        {"actNewVideo", 0, 1, {}, 1},
        {"actNewVideo", 1, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Command << " screen " << int(c.ScreenWizard)
                                        << " video " << int(c.VideoWizard));
        SettingsRecord.ShowRecorderWizard = c.ScreenWizard;
        SettingsRecord.ShowVideoWizard = c.VideoWizard;
        recorder_.ScreenSetupSteps.clear();
        recorder_.Proposals.clear();
        recorder_.Slots.clear();
        recorder_.Names.clear();
        Run(c.Command);
        EXPECT_EQ(recorder_.ScreenSetupSteps, c.ScreenSteps);
        EXPECT_EQ(recorder_.Proposals.size(), c.Proposals);
        // The recording follows the setup either way.
        EXPECT_EQ(recorder_.Slots.size() + recorder_.Names.size(), 1u);
        EXPECT_FALSE(recorder_.Working());
        EXPECT_TRUE(editor_->isVisible());
    }
}

TEST_F(EditorRecordingCommands, ACancelledScreenQuickSetupStillRecords) {
    SettingsRecord.ShowRecorderWizard = 1;
    recorder_.ScreenSetupSaved = false;
    Run("actNewSR");
    EXPECT_EQ(recorder_.ScreenSetupSteps, QStringList{"NewSR_StartConfigurator"});
    EXPECT_EQ(recorder_.Slots, std::vector<int>{1});
    EXPECT_EQ(SettingsRecord.LastStep.text(), "NewSR_End0");

    OpenProject();
    Run("actaddScreenRecording");
    EXPECT_EQ(recorder_.Slots, (std::vector<int>{1, 0}));
    EXPECT_EQ(recorder_.WorkingChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(EditorRecordingCommands, QuickRecordTakesTheNameOnlyWhenTheUserChangedIt) {
    SettingsRecord.ShowVideoWizard = 1;
    const struct {
        const char* Case;
        bool Saved;
        std::function<QString(const QString&)> Box;
        QString Name;
    } cases[] = {
        {"unchanged", true, [](const QString& p) { return p; }, ""},
        {"unchanged with blanks", true, [](const QString& p) { return "  " + p + " "; }, ""},
        {"unchanged with an extension", true, [](const QString& p) { return p + ".mp4"; }, ""},
        {"renamed", true, [](const QString&) { return "Demo"; }, "Demo"},
        {"renamed with blanks and extension", true, [](const QString&) { return " My clip.gif "; },
         "My clip"},
        {"only the last extension goes", true, [](const QString&) { return "take.one.webp"; },
         "take.one"},
        {"emptied", true, [](const QString&) { return ""; }, ""},
        {"blanks only", true, [](const QString&) { return "   "; }, ""},
        {"renamed, then cancelled", false, [](const QString&) { return "Demo"; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        recorder_.Names.clear();
        recorder_.Proposals.clear();
        recorder_.VideoSetupSaved = c.Saved;
        recorder_.VideoSetupName = c.Box;
        Run("actNewVideo");
        ASSERT_EQ(recorder_.Proposals.size(), 1);
        EXPECT_TRUE(QRegularExpression(R"(^Recording \d\d-\d\d-\d\d \d\d-\d\d-\d\d-\d{1,3}$)")
                        .match(recorder_.Proposals[0])
                        .hasMatch())
            << recorder_.Proposals[0].toStdString();
        // A cancelled setup still records; the recorder then names the file.
        EXPECT_EQ(recorder_.Names, QStringList{c.Name});
        EXPECT_FALSE(recorder_.Working());
    }
}

TEST(ProposedRecordingName, TwoDigitFieldsAndUnpaddedMilliseconds) {
    const struct {
        QDate Date;
        QTime Time;
        const char* Name;
    } cases[] = {
        {{2026, 12, 12}, {3, 50, 7, 5}, "Recording 26-12-12 03-50-07-5"},
        {{2009, 1, 2}, {23, 4, 5, 50}, "Recording 09-01-02 23-04-05-50"},
        {{2031, 10, 30}, {0, 0, 0, 0}, "Recording 31-10-30 00-00-00-0"},
        {{1999, 12, 31}, {13, 59, 59, 999}, "Recording 99-12-31 13-59-59-999"},
        {{2000, 7, 9}, {12, 1, 2, 100}, "Recording 00-07-09 12-01-02-100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedRecordingName(QDateTime(c.Date, c.Time)), c.Name);
}

} // namespace
