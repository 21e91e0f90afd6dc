// The timeline's editing commands: split, split and freeze, split all, the trims of one object
// and of the project, adding and deleting keyframe animations, their easing and separating a
// video's sound. Each is tried where its rule allows it and where it does not (run anyway with
// a state left from an earlier idle pass, it must change nothing), asks its question, and is
// undone and redone in one step. The player bar's tool buttons follow their commands.

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URPropAudio.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

class TimelineEdit : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    // A project of 10 s with shape A (track 0, 0..4 s) and shape B (track 1, 2..6 s).
    TRProject* Open() {
        auto owned = std::make_unique<TRProject>();
        TRProject* project = owned.get();
        project->SetProjectSize(1280, 720);
        project->SetTimeEnd(10000);
        a_ = Add(*project, otShape, "A", 0, 0, 4000);
        b_ = Add(*project, otShape, "B", 1, 2000, 6000);
        editor_->ClickProject(editor_->AddProject(std::move(owned)));
        project->History_Init();
        return project;
    }
    static TRObject* Add(TRProject& project, TRObjectType type, const char* name, int track,
                         int start, int end) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, type));
        object->SetObjectName(name);
        object->SetTrack(track);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        return object;
    }
    // A fresh window on the project of Open (with `more` objects added), the playhead at
    // `playHead` and A selected.
    TRProject* Fresh(int playHead, const std::function<void(TRProject&)>& more = {}) {
        editor_ = std::make_unique<TEditor>();
        dialogs_.Questions.clear();
        TRProject* project = Open();
        if (more) {
            more(*project);
            project->History_Init();
        }
        editor_->SetPlayHead(playHead);
        editor_->SetSelectedObject(a_, true);
        return project;
    }
    TRProject* Project() const { return editor_->ActiveProject; }
    // Every object as "start-end@track" in paint order.
    std::string Spans() const {
        QStringList spans;
        for (const auto& object : Project()->Objects())
            spans << QString("%1-%2@%3")
                         .arg(object->TimeStart())
                         .arg(object->TimeEnd())
                         .arg(object->Track());
        return spans.join(' ').toStdString();
    }
    // The spans, then the project's length: "... end 10000".
    std::string SpansAndEnd() const {
        return Spans() + " end " + std::to_string(Project()->TimeEnd());
    }
    std::string Keyframes(TRObject* object) const {
        QStringList times;
        for (const TRTransformation& keyframe : object->Transformations())
            times << QString::number(keyframe.Time);
        return times.join(' ').toStdString();
    }
    bool Enabled(const char* name) {
        editor_->UpdateActions();
        return editor_->Action(name)->isEnabled();
    }
    // Runs a command the way its menu item does once the rules ran.
    void Run(const char* name) {
        editor_->UpdateActions();
        editor_->Action(name)->trigger();
    }
    // Runs a command whose state is left over from an earlier idle pass, as a key pressed right
    // after the playhead or the selection moved does: the command must test its case again.
    void Force(const char* name) {
        editor_->Action(name)->setEnabled(true);
        editor_->Action(name)->trigger();
    }
    // One Undo gives `before` back, one Redo `after`.
    void ExpectOneStep(const std::function<std::string()>& state, const std::string& before,
                       const std::string& after) {
        Run("actUndo");
        EXPECT_EQ(state(), before) << "undone in one step";
        Run("actRedo");
        EXPECT_EQ(state(), after) << "redone in one step";
    }
    // A command that its rule refuses changes nothing, asks nothing and records nothing.
    void ExpectRefused(const char* name) {
        const std::string before = Spans();
        const std::size_t records = Project()->History().Records().size();
        EXPECT_FALSE(Enabled(name)) << name;
        Force(name);
        EXPECT_EQ(Spans(), before) << name;
        EXPECT_TRUE(dialogs_.Questions.isEmpty()) << name;
        EXPECT_EQ(Project()->History().Records().size(), records) << name;
    }
    // A command that its rule allows, answered Yes, leaving the project `end` ms long; one Undo
    // gives the objects and the length back, one Redo the command's.
    void ExpectDone(const char* name, const QString& question, const std::string& after,
                    std::int32_t end = 10000) {
        const std::string before = SpansAndEnd();
        ASSERT_TRUE(Enabled(name)) << name;
        Run(name);
        EXPECT_EQ(dialogs_.Questions, QStringList{question});
        EXPECT_EQ(Spans(), after);
        EXPECT_EQ(Project()->TimeEnd(), end);
        ExpectOneStep([this] { return SpansAndEnd(); }, before,
                      after + " end " + std::to_string(end));
    }

    QTemporaryDir dir_;
    CommandTestScope scope_{dir_};
    TestAnswers& dialogs_ = scope_.Dialogs;
    TestRecorder& recorder_ = scope_.Recorder;
    // Made after the scope and gone before it.
    std::unique_ptr<TEditor> editor_ = std::make_unique<TEditor>();
    TRObject* a_ = nullptr;
    TRObject* b_ = nullptr;
};

const std::string Initial = "0-4000@0 2000-6000@1";

// A cut needs 500 ms on both sides and the playhead on the object; the right part paints
// right above the left one, under B.
TEST_F(TimelineEdit, SplitCutsTheSelectedObjectAtThePlayhead) {
    const struct {
        int PlayHead;
        const char* Expected; // empty: refused
    } cases[] = {
        {3000, "0-3000@0 3000-4000@0 2000-6000@1"},
        {500, "0-500@0 500-4000@0 2000-6000@1"},
        {400, ""},  // 400 ms after the start
        {3600, ""}, // 400 ms before the end
        {0, ""},    // at the start
        {4000, ""}, // at the end
        {7000, ""}, // outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PlayHead);
        Fresh(c.PlayHead);
        if (QString(c.Expected).isEmpty())
            ExpectRefused("ActSplit");
        else
            ExpectDone("ActSplit", "Are you sure you want to Split this object (A)?", c.Expected);
    }
}

TEST_F(TimelineEdit, SplitAsksRefusesWhileRecordingAndInsideAnAnimation) {
    Open();
    editor_->SetPlayHead(3000);
    editor_->SetSelectedObject(a_, true);
    dialogs_.ConfirmAnswer = TRMessageBox::IDNO;
    Run("ActSplit");
    EXPECT_EQ(dialogs_.Questions.size(), 1);
    EXPECT_EQ(Spans(), Initial) << "No keeps the object whole";
    EXPECT_FALSE(Project()->History_CanUndo()) << "and records nothing";
    dialogs_.Questions.clear();
    dialogs_.ConfirmAnswer = TRMessageBox::IDYES;
    recorder_.Recording = true;
    ExpectRefused("ActSplit");
    ExpectRefused("actTrimFront");
    ExpectRefused("actTrimEnd");
    EXPECT_TRUE(Enabled("actSplitAll")) << "not guarded by the recording";
    recorder_.Recording = false;
    // An animation into a keyframe at 3.2 s runs from 2.7 s on.
    a_->AddNewTransformation(3200);
    editor_->SetPlayHead(3000);
    ASSERT_TRUE(a_->InAnimation());
    ExpectRefused("ActSplit");
    ExpectRefused("actSplitAll");
    // Switched off, the question is not asked.
    editor_->SetPlayHead(1000);
    SettingsRecord.ConfirmSplit = 0;
    Run("ActSplit");
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
    EXPECT_EQ(Project()->Objects().size(), 3u);
}

// A frozen split holds the left part's last picture for the default object length (5 s) and
// moves the right part after it; only video kinds can.
TEST_F(TimelineEdit, SplitAndFreezeOnlyForVideos) {
    TRProject* project = Open();
    editor_->SetPlayHead(3000);
    editor_->SetSelectedObject(a_, true);
    EXPECT_TRUE(Enabled("ActSplit"));
    ExpectRefused("actSplitAndFreeze");
    TRObject* video = Add(*project, otVideo, "V", 2, 0, 6000);
    project->History_Init();
    editor_->SetPlayHead(3000);
    editor_->SetSelectedObject(video, true);
    ExpectDone("actSplitAndFreeze", "Are you sure you want to Split (& Freeze) this object (V)?",
               "0-4000@0 2000-6000@1 0-8000@2 8000-11000@2",
               10999); // one millisecond under the last object's end
}

// Split All cuts every object the playhead crosses, on every track, each right part right above
// its left; one object that cannot be cut there refuses the whole command.
TEST_F(TimelineEdit, SplitAllCutsAcrossTracks) {
    const struct {
        int PlayHead;
        const char* Expected;
    } cases[] = {
        {3000, "0-3000@0 3000-4000@0 2000-3000@1 3000-6000@1"},
        {5000, "0-4000@0 2000-5000@1 5000-6000@1"}, // only B is crossed
        {2300, ""},                                 // B only 300 ms in
        {8000, ""},                                 // nothing crossed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PlayHead);
        Fresh(c.PlayHead);
        if (QString(c.Expected).isEmpty())
            ExpectRefused("actSplitAll");
        else
            ExpectDone("actSplitAll", "Are you sure you want to Split multiple objects?",
                       c.Expected);
    }
}

// Trim Front keeps the part from the playhead on, Trim End the part before it; each needs 500 ms
// on the kept side and the playhead on the object.
TEST_F(TimelineEdit, TrimsOfTheSelectedObject) {
    const struct {
        const char* Action;
        int PlayHead;
        const char* Expected;
    } cases[] = {
        {"actTrimFront", 3000, "3000-4000@0 2000-6000@1"},
        {"actTrimEnd", 3000, "0-3000@0 2000-6000@1"},
        {"actTrimFront", 3600, ""}, // 400 ms would be left
        {"actTrimEnd", 400, ""},
        {"actTrimFront", 0, ""}, // nothing before the playhead
        {"actTrimEnd", 4000, ""},
        {"actTrimFront", 7000, ""}, // outside
        {"actTrimEnd", 7000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 at %2").arg(c.Action).arg(c.PlayHead).toStdString());
        Fresh(c.PlayHead);
        if (QString(c.Expected).isEmpty()) {
            ExpectRefused(c.Action);
            continue;
        }
        const QString verb = QString(c.Action) == "actTrimEnd" ? "Trim End" : "Trim Front";
        ExpectDone(c.Action, QString("Are you sure you want to %1 this object (A)?").arg(verb),
                   c.Expected);
    }
}

// The project trims cut every object at the playhead and drop those wholly on the cut side;
// Trim Front also moves what is left to the start and shortens the project by the playhead.
TEST_F(TimelineEdit, TrimsOfTheProject) {
    const struct {
        const char* Action;
        int PlayHead;
        const char* Expected;
        int End;
        int PlayHeadAfter;
    } cases[] = {
        {"actTrimFrontProject", 3000, "0-1000@0 0-3000@1 4000-5000@2", 7000, 0},
        {"actTrimEndProject", 3000, "0-3000@0 2000-3000@1 500-1500@2", 3000, 3000},
        {"actTrimFrontProject", 3700, "", 10000, 3700}, // A would keep 300 ms
        {"actTrimFrontProject", 0, "", 10000, 0},
        {"actTrimEndProject", 10000, "", 10000, 10000},
        {"actTrimEndProject", 2300, "", 10000, 2300}, // B would keep 300 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 at %2").arg(c.Action).arg(c.PlayHead).toStdString());
        // C lies wholly before 3 s and goes with a front trim there; D wholly after.
        Fresh(c.PlayHead, [](TRProject& project) {
            Add(project, otShape, "C", 2, 500, 1500);
            Add(project, otShape, "D", 2, 7000, 8000);
        });
        if (QString(c.Expected).isEmpty()) {
            ExpectRefused(c.Action);
        } else {
            const QString verb =
                QString(c.Action) == "actTrimEndProject" ? "Trim End" : "Trim Front";
            ExpectDone(c.Action, QString("Are you sure you want to %1 the project?").arg(verb),
                       c.Expected, c.End);
        }
        EXPECT_EQ(editor_->GetPlayHead(), c.PlayHeadAfter);
    }
}

TEST_F(TimelineEdit, AddAnimationAtThePlayheadOnly) {
    Open();
    editor_->SetSelectedObject(a_, true);
    const auto keys = [this] { return Keyframes(a_); };
    editor_->SetPlayHead(2000);
    ASSERT_TRUE(Enabled("actAddAnimation"));
    Run("actAddAnimation");
    EXPECT_EQ(keys(), "0 2000");
    EXPECT_EQ(editor_->GetPlayHead(), 2000);
    EXPECT_TRUE(dialogs_.Questions.isEmpty()) << "adding asks nothing";
    ExpectOneStep(keys, "0", "0 2000");
    const struct {
        int PlayHead;
        const char* Why;
    } refused[] = {
        {2000, "a keyframe is already there"},
        {1800, "inside the animation into it"},
        {2400, "closer than the default animation length + 33 ms"},
        {5000, "after the object's end"},
    };
    for (const auto& c : refused) {
        editor_->SetPlayHead(c.PlayHead);
        EXPECT_FALSE(Enabled("actAddAnimation")) << c.Why;
        Force("actAddAnimation");
        EXPECT_EQ(keys(), "0 2000") << c.Why;
    }
    editor_->SetPlayHead(2600);
    Run("actAddAnimation");
    EXPECT_EQ(keys(), "0 2000 2600");
}

TEST_F(TimelineEdit, DeleteAnimationAsksAndTakesTheKeyframeAnimatedInto) {
    Open();
    a_->AddNewTransformation(2000);
    a_->AddNewTransformation(3500);
    Project()->History_Init();
    editor_->SetSelectedObject(a_, true);
    const auto keys = [this] { return Keyframes(a_); };
    // Not inside an animation: nothing to delete, nothing asked.
    for (int playHead : {1000, 2000, 2500}) {
        editor_->SetPlayHead(playHead);
        EXPECT_FALSE(Enabled("actDeleteAnimation")) << playHead;
        Force("actDeleteAnimation");
    }
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
    editor_->SetPlayHead(3200); // animating into 3.5 s
    ASSERT_TRUE(Enabled("actDeleteAnimation"));
    dialogs_.ConfirmAnswer = TRMessageBox::IDNO;
    Run("actDeleteAnimation");
    EXPECT_EQ(keys(), "0 2000 3500");
    dialogs_.ConfirmAnswer = TRMessageBox::IDYES;
    Run("actDeleteAnimation");
    EXPECT_EQ(dialogs_.Questions, QStringList(2, "Are you sure you want to Delete the animation?"));
    EXPECT_EQ(keys(), "0 2000");
    ExpectOneStep(keys, "0 2000 3500", "0 2000");
}

// The easing button drops the easing menu down; "Sine" "InOut" is easing 28, and only inside an
// animation does it change anything.
TEST_F(TimelineEdit, EasingMenuOfTheButton) {
    Open();
    a_->AddNewTransformation(2000);
    Project()->History_Init();
    editor_->SetSelectedObject(a_, true);
    auto* button = editor_->findChild<QToolButton*>("btnAnimationEase");
    ASSERT_TRUE(button);
    QMenu* menu = button->menu();
    ASSERT_EQ(menu, editor_->EaseMenu());
    QAction* sineInOut = nullptr;
    for (QAction* group : menu->actions())
        if (group->text() == "Sine")
            sineInOut = group->menu()->actions().at(2);
    ASSERT_TRUE(sineInOut);
    editor_->SetPlayHead(3000);
    EXPECT_FALSE(Enabled("actSetAnimationEasing"));
    sineInOut->trigger();
    EXPECT_FALSE(Project()->History_CanUndo()) << "outside an animation nothing is recorded";
    editor_->SetPlayHead(1800);
    EXPECT_TRUE(Enabled("actSetAnimationEasing"));
    sineInOut->trigger();
    const auto ease = [this] { return std::to_string(a_->Transformations().at(1).Ease); };
    EXPECT_EQ(ease(), "28");
    ExpectOneStep(ease, "0", "28");
}

// The sound of a video with its own audio file moves into a new audio clip of the same span;
// the video keeps none.
TEST_F(TimelineEdit, SeparateAudioAndVideo) {
    TRProject* project = Open();
    fixtures::ToneSpec tone;
    tone.seconds = 0.5;
    fixtures::writeTone(project->TempFolder + "voice.wav", tone);
    TRObject* silent = Add(*project, otVideo, "S", 2, 0, 3000);
    TRObject* video = Add(*project, otVideo, "V", 3, 1000, 3000);
    video->SetAudioName("voice.wav");
    auto& videoSound = dynamic_cast<TRPropAudio&>(*video->AudioV());
    videoSound.FVolume = 0.25f;
    videoSound.FFadeIN = 0.5f;
    videoSound.FFadeOUT = 0.75f;
    videoSound.FNormalizeLoudness = true;
    videoSound.FLoudness = -20.5f;
    project->History_Init();
    editor_->SetSelectedObject(a_, true);
    ExpectRefused("actSeparate"); // a shape
    editor_->SetSelectedObject(silent, true);
    ExpectRefused("actSeparate"); // no sound file
    editor_->SetSelectedObject(video, true);
    recorder_.Recording = true;
    ExpectRefused("actSeparate");
    recorder_.Recording = false;
    const auto state = [&] {
        QString kinds;
        for (const auto& object : project->Objects())
            kinds += QString::number(object->ObjectType()) + " ";
        return (kinds + video->AudioName()).toStdString() + " " + Spans();
    };
    const std::string before = state();
    ASSERT_TRUE(Enabled("actSeparate"));
    Run("actSeparate");
    ASSERT_EQ(project->Objects().size(), 5u);
    const TRObject* audio = project->Objects().back().get();
    EXPECT_EQ(audio->ObjectType(), otAudio);
    EXPECT_EQ(audio->MediaName(), "voice.wav");
    EXPECT_EQ(audio->TimeStart(), 1000);
    EXPECT_EQ(audio->TimeEnd(), 3000);
    // The separated sound plays as the video's did: its volume, loudness and fades.
    auto* sound = const_cast<TRObject*>(audio)->Get<TRPropAudio>(ptAudio);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->FVolume, 0.25f);
    EXPECT_EQ(sound->FFadeIN, 0.5f);
    EXPECT_EQ(sound->FFadeOUT, 0.75f);
    EXPECT_TRUE(sound->FNormalizeLoudness);
    EXPECT_EQ(sound->FLoudness, -20.5f);
    EXPECT_TRUE(video->AudioName().isEmpty());
    EXPECT_EQ(project->SelectedObject, audio);
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
    const std::string after = state();
    ExpectOneStep(state, before, after);
}

// Each tool button of the player bar shows its command's state and runs it; the easing button
// and the timeline tools button drop their menus down instead.
TEST_F(TimelineEdit, PlayerBarToolsFollowTheirCommands) {
    const struct {
        const char* Button;
        const char* Action;
        const char* Hint;
    } bound[] = {
        {"btnAnimationAdd", "actAddAnimation", "Add Animation"},
        {"btnAnimationDel", "actDeleteAnimation", "Delete Animation"},
        {"btnTrimFront", "actTrimFront", "Trim Front"},
        {"btnTrimEnd", "actTrimEnd", "Trim End"},
        {"btnDelete", "actDelete", "Delete"},
    };
    QWidget* bar = editor_->PlayButton()->parentWidget()->parentWidget();
    for (const auto& c : bound) {
        SCOPED_TRACE(c.Button);
        auto* button = bar->findChild<QToolButton*>(c.Button);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolTip(), c.Hint);
        QAction* action = editor_->Action(c.Action);
        for (bool enabled : {true, false, true}) {
            action->setEnabled(enabled);
            EXPECT_EQ(button->isEnabled(), enabled);
        }
        QSignalSpy runs(action, &QAction::triggered);
        button->click();
        EXPECT_EQ(runs.count(), 1);
    }
    auto* ease = bar->findChild<QToolButton*>("btnAnimationEase");
    ASSERT_TRUE(ease);
    EXPECT_EQ(ease->toolTip(), "Easing Function");
    EXPECT_EQ(ease->menu(), editor_->EaseMenu());
    editor_->Action("actSetAnimationEasing")->setEnabled(false);
    EXPECT_FALSE(ease->isEnabled());
    editor_->Action("actSetAnimationEasing")->setEnabled(true);
    EXPECT_TRUE(ease->isEnabled());
    auto* tools = bar->findChild<QToolButton*>("btnTimelineTools");
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->text(), "Timeline");
    EXPECT_EQ(tools->toolTip(), "Timeline Tools");
    EXPECT_EQ(tools->menu(), editor_->PlayHeadMenu());

    // With a project the rules set them: A selected where it can be trimmed both ways.
    Open();
    editor_->SetPlayHead(3000);
    editor_->SetSelectedObject(a_, true);
    editor_->UpdateActions();
    for (const char* name : {"btnAnimationAdd", "btnTrimFront", "btnTrimEnd", "btnDelete"})
        EXPECT_TRUE(bar->findChild<QToolButton*>(name)->isEnabled()) << name;
    EXPECT_FALSE(bar->findChild<QToolButton*>("btnAnimationDel")->isEnabled());
    bar->findChild<QToolButton*>("btnTrimEnd")->click();
    EXPECT_EQ(Spans(), "0-3000@0 2000-6000@1");
}

} // namespace
