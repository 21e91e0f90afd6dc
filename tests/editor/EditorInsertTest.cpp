// The Insert menu: each object kind lands at the playhead on the first free track, selected, as
// one undo step; pictures, videos and sounds come from the file dialog (an animated GIF or WebP
// as a video); a cancelled dialog or speech editor changes nothing, a damaged file tells the user
// and changes nothing; the object bar's buttons run the same commands.

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropPlacement.h"
#include "objects/URSpeechEditor.h"
#include "objects/kinds/URKindsRegistry.h"
#include "objects/kinds/URMediaHooks.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/media/MediaFixtures.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the file dialog of the media objects is asked and answers.
struct DialogAnswers {
    // Left empty, it plays a cancelled dialog: the chooser installed in SetUp returns it as it
    // stands.
    QString File;
    // Gets one entry each time the dialog opens, so its size also tells how often a command asked.
    QStringList Filters;
    QStringList Messages;
};

// The static outlives each test, which is why SetUp assigns a blank value; tests assign a new one
// per case to set the answer and clear both logs together.
DialogAnswers& Dialog() {
    static DialogAnswers answers;
    return answers;
}

// Tells the editor whether a recording runs. A test flips the flag, and since the object belongs
// to the fixture and not to the editor, the flag survives Fresh().
class RecorderState : public TRRecorderLink {
public:
    bool Working() const override { return Recording; }
    void KeepWindowsTopMost() override {}
    void StopRecordingOnEndSession() override {}
    bool Recording = false;
};

// The speech editor's stand-in: confirms a speech of `Milliseconds` or cancels.
class SpeechStandIn : public TRSpeechEditor {
public:
    // Insert commands must go through ExecuteNew, so reaching this method fails the running test.
    bool ExecuteEdit(const QString&, bool, QString&, TRSpeechSettings&) override {
        ADD_FAILURE() << "an existing speech was edited";
        return false;
    }
    bool ExecuteNew(const QString& workFile, QString& text) override {
        // Logged before the cancel check, so a cancelled call is counted as well.
        WorkFiles << workFile;
        // Clears whatever is at the path before the answer is chosen: a cancel leaves no file
        // behind, and a confirmed speech is written afresh.
        QFile::remove(workFile);
        if (Cancel)
            return false;
        // Dividing by 1000.0 keeps the fraction: 1500 gives 1.5 seconds, where an integer division
        // would give 1.
        fixtures::writeTone(workFile, {"wav", "pcm_s16le", 44100, 1, Milliseconds / 1000.0});
        text = "Hello there";
        return true;
    }
    QStringList WorkFiles;
    bool Cancel = false;
    int Milliseconds = 1500;
};

// An object as the tests compare it: kind, span and track.
QString Describe(const TRObject& object) {
    // A shape from 3 s to 8 s on the third track ends in "3000..8000 t2". The table test below
    // builds its expected text with the same pattern, so the two must change together.
    return QString("%1 %2..%3 t%4")
        .arg(int(object.ObjectType()))
        .arg(object.TimeStart())
        .arg(object.TimeEnd())
        .arg(object.Track());
}

class EditorInsert : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the kinds are registered before any editor
    // or object is created.
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    // The hooks go in before Fresh() so that the editor finds them from its construction on.
    void SetUp() override {
        Dialog() = {};
        InstallMediaFileChooser([](const QString& filter) {
            Dialog().Filters << filter;
            return Dialog().File;
        });
        InstallMediaErrorBox([](const QString& text) { Dialog().Messages << text; });
        InstallRecorderLink(&recorder_);
        InstallSpeechEditor(&speech_);
        Fresh();
    }
    // A new editor window, shown and active so that its shortcuts work.
    void Fresh() {
        // Assigning alone would build the new window while the old one still lives; the reset
        // keeps it to one editor at a time.
        editor_.reset();
        editor_ = std::make_unique<TEditor>();
        ASSERT_TRUE(ShowActive(*editor_));
    }
    void TearDown() override {
        // The editor goes first, while its hooks still work. The hooks are then cleared because
        // recorder_ and speech_ die with the fixture and would leave dangling pointers.
        editor_.reset();
        InstallSpeechEditor(nullptr);
        InstallRecorderLink(nullptr);
        InstallMediaErrorBox(nullptr);
        InstallMediaFileChooser(nullptr);
    }
    // A 1280 x 720 project of 10 s with a shape on track 0 (0..4 s) and one on track 1
    // (2..6 s), the playhead at `playHead`, a fresh history.
    TRProject* Open(std::int32_t playHead) {
        auto owned = std::make_unique<TRProject>();
        // Taken before the move below empties `owned`; the project then belongs to the editor, and
        // the pointer is good until the next Fresh().
        TRProject* project = owned.get();
        project->SetProjectSize(1280, 720);
        project->SetTimeEnd(10000);
        // These spans decide the tracks expected later. A new object at 3000 meets both shapes and
        // goes to track 2; at 5000 track 0 is free again; at 7000 both are.
        AddShape(*project, 0, 0, 4000);
        AddShape(*project, 1, 2000, 6000);
        editor_->ClickProject(editor_->AddProject(std::move(owned)));
        editor_->SetPlayHead(playHead);
        // Comes after the shapes and the playhead, so that building the project is no undo step
        // and leaves no change mark. ExpectUnchanged and the Modified checks rely on this.
        project->History_Init();
        project->SetModified(false);
        return project;
    }
    static void AddShape(TRProject& project, int track, int start, int end) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, otShape));
        object->SetTrack(track);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
    }
    void Run(const char* name) {
        // QAction::trigger does nothing on a disabled action, so the enabled states must first
        // catch up with the project just opened.
        editor_->UpdateActions();
        editor_->Action(name)->trigger();
    }
    // Null while no project is open; Added, Newest and ExpectUnchanged dereference it and need
    // Open first.
    TRProject* Project() const { return editor_->ActiveProject; }
    // The objects beyond the two shapes, in paint order.
    QStringList Added() const {
        QStringList added;
        const auto& objects = Project()->Objects();
        // Skips the two shapes by position, which holds because Open adds them first and inserted
        // objects follow them.
        for (std::size_t i = 2; i < objects.size(); ++i)
            added << Describe(*objects[i]);
        return added;
    }
    // The last object added, which the command must have selected.
    TRObject* Newest() const { return Project()->Objects().back().get(); }
    // One Ctrl+Z removes what the command added, one Ctrl+Y puts it back.
    void ExpectOneUndoStep(const QStringList& after) {
        // A shortcut does not fire while its action is disabled, so undo must be enabled before
        // the key is sent.
        editor_->UpdateActions();
        QTest::keyClick(editor_.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Added(), QStringList()) << "undone in one step";
        // Redo only becomes possible through the undo just made, so the states are refreshed a
        // second time.
        editor_->UpdateActions();
        QTest::keyClick(editor_.get(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Added(), after) << "redone in one step";
    }
    // Nothing was added, no undo step recorded and the project is not marked changed.
    void ExpectUnchanged() {
        EXPECT_EQ(Added(), QStringList());
        // Checked apart from the object list, since a command could leave the objects alone and
        // still record an empty step.
        EXPECT_FALSE(Project()->History_CanUndo());
        EXPECT_FALSE(Project()->Modified());
    }
    QString Source(const QString& name) const { return source_.filePath(name); }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    QTemporaryDir source_;
    RecorderState recorder_;
    SpeechStandIn speech_;
    std::unique_ptr<TEditor> editor_;
};

const char* const InsertCommands[] = {
    "actAddImage",  "actAddVideo",       "actAddAudio",        "actAddShape",    "actAddText",
    "actAddSketch", "actaddKeystroke",   "actaddBlur",         "actAddZoomArea", "actaddTransition",
    "actAddTTS",    "actAddVideoAction", "actAddClosedCaption"};

TEST_F(EditorInsert, TheCommandsNeedAProjectAndNothingElse) {
    const struct {
        const char* State;
        std::function<void()> Setup;
        bool Enabled;
    } cases[] = {
        {"no project", [] {}, false},
        {"a project", [&] { Open(0); }, true},
        {"a project while recording",
         [&] {
             Open(0);
             recorder_.Recording = true;
         },
         true},
        {"a project at its end with a locked selected object",
         [&] {
             // The playhead stands exactly on the project's end, 10000, where an insert makes the
             // project longer.
             Open(10000);
             TRObject* shape = Project()->Objects().front().get();
             shape->Get<TRPropPlacement>(ptPlacement, true)->FLocked = true;
             editor_->SetSelectedObject(shape, true);
         },
         true},
    };
    for (const auto& c : cases) {
        Fresh();
        // Without this the recording case would leak its flag into the case after it.
        recorder_.Recording = false;
        c.Setup();
        editor_->UpdateActions();
        for (const char* name : InsertCommands)
            EXPECT_EQ(editor_->Action(name)->isEnabled(), c.Enabled) << c.State << ": " << name;
    }
    // Without a project the handlers themselves do nothing either.
    Fresh();
    // Called directly, because the disabled actions would never reach the handlers.
    editor_->InsertObjectCommand(otShape);
    editor_->ImportImageCommand();
    editor_->TextToSpeechCommand();
    EXPECT_EQ(editor_->ActiveProject, nullptr);
    EXPECT_TRUE(Dialog().Filters.isEmpty());
    EXPECT_TRUE(speech_.WorkFiles.isEmpty());
}

// Default objects last the preferences' 5 s; a keystroke lasts 2 s and a video action 400 ms.
// At 3 s both shapes' tracks are busy over the new span, at 5 s only the second shape's; an
// object reaching past 10 s makes the project end one millisecond before the object's end.
TEST_F(EditorInsert, EachKindLandsAtThePlayheadOnTheFirstFreeTrackAsOneStep) {
    const struct {
        const char* Command;
        TRObjectType Type;
        std::int32_t PlayHead;
        std::int32_t Length;
        int Track;
    } cases[] = {
        {"actAddShape", otShape, 3000, 5000, 2},
        {"actAddText", otText, 5000, 5000, 0},
        {"actAddSketch", otSketch, 3000, 5000, 2},
        {"actaddKeystroke", otKeystroke, 3000, 2000, 2},
        {"actaddBlur", otBlur, 8000, 5000, 0},
        {"actAddZoomArea", otZoomArea, 3000, 5000, 2},
        {"actaddTransition", otTransition, 5000, 5000, 0},
        {"actAddVideoAction", otVideoAction, 3000, 400, 2},
        {"actAddClosedCaption", otCaption, 3000, 5000, 2},
    };
    for (const auto& c : cases) {
        // Each row needs the two untouched shapes and an empty history, otherwise an earlier
        // insert would occupy the track a later row expects.
        Fresh();
        Open(c.PlayHead);
        Run(c.Command);
        const QString expected = QString("%1 %2..%3 t%4")
                                     .arg(int(c.Type))
                                     .arg(c.PlayHead)
                                     .arg(c.PlayHead + c.Length)
                                     .arg(c.Track);
        // Stops here on a mismatch, since Newest() would otherwise be one of the two shapes and
        // the checks below would mislead.
        ASSERT_EQ(Added(), QStringList{expected}) << c.Command;
        EXPECT_EQ(Project()->SelectedObject, Newest()) << c.Command;
        EXPECT_TRUE(Project()->Modified()) << c.Command;
        // The blur at 8000 ends at 13000, so the project grows to 12999; the text at 5000 ends at
        // 10000, and the project stays at 10000.
        EXPECT_EQ(Project()->TimeEnd(), std::max(10000, c.PlayHead + c.Length - 1)) << c.Command;
        ExpectOneUndoStep({expected});
    }
}

TEST_F(EditorInsert, AClosedCaptionSwitchesTheProjectsCaptionsOn) {
    TRProject* project = Open(0);
    TRPropBase* captions = project->GetProperty(ptClosedCaptioning, true);
    ASSERT_NE(captions, nullptr);
    // Switched off first, so that the checked state at the end can only come from the command.
    captions->SetChecked(false);
    Run("actAddClosedCaption");
    EXPECT_TRUE(captions->Checked());
}

// A still picture becomes an image and an animation a video, each at the playhead on a free
// track; SVG is offered and taken.
TEST_F(EditorInsert, PicturesBecomeImagesAndAnimationsVideos) {
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Source("still.png")));
    // one.gif is given one entry and two.gif two. Only the second is expected as a video, so the
    // file extension alone does not decide.
    fixtures::writeGif(Source("one.gif"), {{10}, {}, {}});
    fixtures::writeGif(Source("two.gif"), {{10, 10}, {}, {}});
    fixtures::writeWebP(Source("moving.webp"), {100, 100, 100});
    QFile svg(Source("drawing.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='32'>"
              "<rect width='64' height='32' fill='blue'/></svg>");
    // Closing flushes the buffered bytes, so the import below reads the whole drawing.
    svg.close();
    const struct {
        const char* File;
        TRObjectType Type;
    } cases[] = {{"still.png", otImage},
                 {"one.gif", otImage},
                 {"two.gif", otVideo},
                 {"moving.webp", otVideo},
                 {"drawing.svg", otImage}};
    for (const auto& c : cases) {
        Fresh();
        Open(7000);
        Dialog() = {Source(c.File), {}, {}};
        Run("actAddImage");
        ASSERT_EQ(Added().size(), 1) << c.File;
        EXPECT_EQ(Newest()->ObjectType(), c.Type) << c.File;
        EXPECT_EQ(Newest()->TimeStart(), 7000) << c.File;
        EXPECT_EQ(Newest()->Track(), 0) << c.File;
        EXPECT_EQ(Project()->SelectedObject, Newest()) << c.File;
        EXPECT_TRUE(Dialog().Messages.isEmpty()) << c.File;
        // Added() is evaluated before the call, so it holds the state that the redo must bring
        // back.
        ExpectOneUndoStep(Added());
    }
    // Pairs of a description and its patterns, split by "|", with the pair for all formats first.
    // The last entry belongs to the last row, as each row clears the log.
    EXPECT_EQ(Dialog().Filters.last(),
              "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.svg;*.webp;*.heic;*.heif)|"
              "*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.svg;*.webp;*.heic;*.heif|GIF "
              "Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
              "(*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced "
              "Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Scalable Vector Graphics "
              "(*.svg)|*.svg|WebP (*.webp)|*.webp|High Efficiency Image File Format "
              "(*.heic;*.heif)|*.heic;*.heif");
}

// Videos and sounds take their length from the file: 1 s of video, 1.5 s of MP3.
TEST_F(EditorInsert, VideosAndSoundsTakeTheirLengthFromTheFile) {
    fixtures::VideoSpec video;
    // The table expects these 30 frames to last 1000 ms.
    video.frames = 30;
    fixtures::writeVideo(Source("clip.mp4"), video);
    fixtures::writeTone(Source("song.mp3"), {"mp3", "libmp3lame", 44100, 2, 1.5});
    const struct {
        const char* Command;
        const char* File;
        TRObjectType Type;
        std::int32_t Length;
    } cases[] = {{"actAddVideo", "clip.mp4", otVideo, 1000},
                 {"actAddAudio", "song.mp3", otAudio, 1500}};
    for (const auto& c : cases) {
        Fresh();
        Open(3000);
        Dialog() = {Source(c.File), {}, {}};
        Run(c.Command);
        ASSERT_EQ(Added().size(), 1) << c.File;
        EXPECT_EQ(Newest()->ObjectType(), c.Type) << c.File;
        EXPECT_EQ(Newest()->TimeStart(), 3000) << c.File;
        // The tolerance leaves room for encoders that work in whole frames: an MP3 frame at 44100
        // Hz holds 1152 samples, about 26 ms.
        EXPECT_NEAR(Newest()->TimeEnd() - 3000, c.Length, 60) << c.File;
        EXPECT_EQ(Newest()->Track(), 2) << c.File;
        EXPECT_EQ(Project()->SelectedObject, Newest()) << c.File;
        EXPECT_TRUE(Dialog().Messages.isEmpty()) << Dialog().Messages.join('\n').toStdString();
        ExpectOneUndoStep(Added());
    }
}

TEST_F(EditorInsert, ACancelledDialogChangesNothing) {
    for (const char* command : {"actAddImage", "actAddVideo", "actAddAudio", "actAddTTS"}) {
        Fresh();
        TRProject* project = Open(3000);
        TRObject* selected = project->SelectedObject;
        // Both ways of cancelling are set in each round: the empty answer serves the three media
        // commands, the flag serves actAddTTS.
        Dialog() = {};
        speech_.Cancel = true;
        Run(command);
        ExpectUnchanged();
        EXPECT_EQ(project->SelectedObject, selected) << command;
        EXPECT_TRUE(Dialog().Messages.isEmpty()) << command;
    }
    // The log is cleared at the start of each round, so this counts only the actAddTTS round.
    EXPECT_EQ(Dialog().Filters.size(), 0) << "the last dialog was the speech editor's";
    // speech_ is not reset between rounds, so one entry over all four shows that the media
    // commands never opened the speech editor.
    EXPECT_EQ(speech_.WorkFiles.size(), 1);
}

// A file that cannot be read is named in a message and nothing is added; a drawing in a
// metafile is not taken at all.
TEST_F(EditorInsert, ADamagedFileIsNamedAndChangesNothing) {
    // The file is closed and flushed when the local QFile goes out of scope.
    const auto junk = [this](const char* name) {
        QFile file(Source(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(5000, 'j'));
    };
    for (const char* name : {"broken.png", "drawing.emf", "broken.gif", "clip.mp4", "song.mp3"})
        junk(name);
    const struct {
        const char* Command;
        const char* File;
    } cases[] = {{"actAddImage", "broken.png"},
                 {"actAddImage", "drawing.emf"},
                 {"actAddImage", "broken.gif"},
                 {"actAddVideo", "clip.mp4"},
                 {"actAddAudio", "song.mp3"}};
    for (const auto& c : cases) {
        Fresh();
        Open(3000);
        Dialog() = {Source(c.File), {}, {}};
        Run(c.Command);
        ExpectUnchanged();
        // Comparing the whole list also demands exactly one message, carrying the file name
        // without its folder.
        EXPECT_EQ(Dialog().Messages, QStringList{QString("Cannot open %1 file.").arg(c.File)});
    }
}

TEST_F(EditorInsert, AnImageThatIsGoneIsNotAskedFor) {
    Open(3000);
    // This path is never created. Unlike a damaged file, a missing one brings no message and no
    // second dialog.
    Dialog() = {Source("gone.png"), {}, {}};
    Run("actAddImage");
    ExpectUnchanged();
    EXPECT_EQ(Dialog().Filters.size(), 1) << "asked once, by the command";
    EXPECT_TRUE(Dialog().Messages.isEmpty());
}

TEST_F(EditorInsert, SpeechBecomesASpeechClipWithItsText) {
    TRProject* project = Open(3000);
    Run("actAddTTS");
    // One entry with this path shows that the command opened the speech editor once and chose the
    // work file itself.
    ASSERT_EQ(speech_.WorkFiles, QStringList{project->TempFolder + "tts.wav"});
    ASSERT_EQ(Added().size(), 1);
    EXPECT_EQ(Newest()->ObjectType(), otAudioTTS);
    EXPECT_EQ(Newest()->TimeStart(), 3000);
    EXPECT_NEAR(Newest()->TimeEnd() - 3000, 1500, 30);
    EXPECT_EQ(Newest()->GetText(), "Hello there");
    EXPECT_EQ(project->SelectedObject, Newest());
    EXPECT_FALSE(QFile::exists(project->TempFolder + "tts.wav")) << "the speech took the file";
    ExpectOneUndoStep(Added());
}

// The buttons are found by object name, so the odd spelling of "bntAction" has to stay as it is in
// the window.
TEST_F(EditorInsert, TheObjectBarRunsTheInsertCommands) {
    const struct {
        const char* Button;
        const char* Command;
    } bar[] = {{"btnShape", "actAddShape"},           {"btnImage", "actAddImage"},
               {"btnVideo", "actAddVideo"},           {"btnText", "actAddText"},
               {"btnAudio", "actAddAudio"},           {"btnBlur", "actaddBlur"},
               {"btnSketch", "actAddSketch"},         {"btnZoomArea", "actAddZoomArea"},
               {"btnTransition", "actaddTransition"}, {"btnTTS", "actAddTTS"},
               {"btnKeystroke", "actaddKeystroke"},   {"btnClosedCaption", "actAddClosedCaption"},
               {"bntAction", "actAddVideoAction"}};
    editor_->UpdateActions();
    for (const auto& pair : bar) {
        auto* button = editor_->findChild<QToolButton*>(pair.Button);
        ASSERT_NE(button, nullptr) << pair.Button;
        EXPECT_FALSE(button->isEnabled()) << pair.Button << " without a project";
        EXPECT_FALSE(button->icon().isNull()) << pair.Button;
    }
    EXPECT_EQ(editor_->findChild<QToolButton*>("btnMicRecord")->toolTip(), "Voice Over");
    EXPECT_EQ(editor_->findChild<QToolButton*>("bntAction")->toolTip(), "Video Action");
    Open(3000);
    editor_->UpdateActions();
    for (const auto& pair : bar) {
        auto* button = editor_->findChild<QToolButton*>(pair.Button);
        EXPECT_TRUE(button->isEnabled()) << pair.Button;
        int runs = 0;
        const auto counter = QObject::connect(editor_->Action(pair.Command), &QAction::triggered,
                                              [&runs] { ++runs; });
        button->click();
        // The connected lambda holds a reference to `runs`, which ends with this round, so the
        // connection must not outlive it.
        QObject::disconnect(counter);
        EXPECT_GE(runs, 1) << pair.Button;
    }
    // Holds because the video action is the last row of the table; another order would need
    // another kind here.
    EXPECT_EQ(Project()->Objects().back()->ObjectType(), otVideoAction);
}

} // namespace
