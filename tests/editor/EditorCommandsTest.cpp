// The editor's command set: which commands each editor state enables, the clipboard, delete,
// history and canvas commands reached by their keys (each undone and redone in one step), the
// Delete Selection rule that must not move the project's time, and the report of an exception
// that repeats.

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "core/ui/URApplication.h"
#include "core/ui/URGPEditEx.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URScene.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URProjectCaptions.h"
#include "objects/URPropPlacement.h"
#include "objects/kinds/URKindsRegistry.h"
#include "properties/ui/UFramePropName.h"
#include "properties/ui/UFramePropProjectSize.h"
#include "properties/ui/URPropertiesPages.h"
#include "tests/editor/CommandTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

using NameSet = std::set<QString>;

class EditorCommands : public testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterEngineKinds();
        RegisterDrawableKinds();
    }
    void SetUp() override {
        PropertiesClipboard.Reset();
        editor_ = std::make_unique<TEditor>();
        ASSERT_TRUE(ShowActive(*editor_));
    }
    void TearDown() override {
        editor_.reset();
        PropertiesClipboard.Reset();
    }
    // A 1280 x 720 project of 10 s with shape A (track 0, 0..4 s) and shape B (track 1,
    // 2..6 s), both 200 x 100 at the centre, the playhead at `playHead`, nothing selected.
    TRProject* Open(std::int32_t playHead = 0) {
        auto owned = std::make_unique<TRProject>();
        TRProject* project = owned.get();
        project->SetProjectSize(1280, 720);
        project->SetTimeEnd(10000);
        a_ = AddShape(*project, 0, 0, 4000);
        b_ = AddShape(*project, 1, 2000, 6000);
        editor_->ClickProject(editor_->AddProject(std::move(owned)));
        editor_->ZoomCanvas()->SetValue(100);
        editor_->SetPlayHead(playHead);
        project->History_Init();
        return project;
    }
    static TRObject* AddShape(TRProject& project, int track, int start, int end) {
        TRObject* object = project.AddObject(CreateObjectOfType(&project, otShape));
        object->SetTrack(track);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        Placement(*object)->FSize = QSizeF(200, 100);
        Placement(*object)->FOriginalSize = QSizeF(200, 100);
        // Only the rectangle itself counts for the edges.
        for (TRPropertyType off : {ptBackgroundBorder, ptShadow, ptReflection})
            if (TRPropBase* group = object->GetProperty(off, true))
                group->SetChecked(false);
        return object;
    }
    static TRPropPlacement* Placement(TRObject& object) {
        return object.Get<TRPropPlacement>(ptPlacement, true);
    }
    void Select(TRObject* object) { editor_->SetSelectedObject(object, true); }
    void MultiSelect(std::initializer_list<TRObject*> objects) {
        TRProject* project = editor_->ActiveProject;
        editor_->SetSelectedObject(project, true);
        for (TRObject* object : objects)
            object->SetMultiSelect(true);
        project->SetMultiSelect(false);
    }
    // Every command of the window that the rules leave enabled.
    NameSet EnabledCommands() {
        editor_->UpdateActions();
        NameSet enabled;
        // The Projects menu's items have no rule: they are always enabled.
        for (QAction* action : editor_->findChildren<QAction*>())
            if (action->objectName().startsWith("act", Qt::CaseInsensitive) &&
                !action->objectName().startsWith("actClickProject") && action->isEnabled())
                enabled.insert(action->objectName());
        return enabled;
    }
    static NameSet Join(std::initializer_list<NameSet> parts) {
        NameSet all;
        for (const NameSet& part : parts)
            all.insert(part.begin(), part.end());
        return all;
    }
    // The rules run first, as when the program falls idle between two keys.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        editor_->UpdateActions();
        QTest::keyClick(editor_.get(), key, modifiers);
    }
    // Runs a command the way its menu item does once the rules ran.
    void Run(const char* name) {
        editor_->UpdateActions();
        editor_->Action(name)->trigger();
    }
    // One Undo takes the project back to `before`, one Redo forward to `after`.
    void ExpectOneStep(const std::function<QString()>& state, const QString& before,
                       const QString& after) {
        Key(Qt::Key_Z);
        EXPECT_EQ(state(), before) << "undone in one step";
        Key(Qt::Key_Y);
        EXPECT_EQ(state(), after) << "redone in one step";
    }
    // The objects' start times in paint order, and their x positions.
    QString Starts() const {
        QStringList starts;
        for (const auto& object : editor_->ActiveProject->Objects())
            starts << QString::number(object->TimeStart());
        return starts.join(' ');
    }

    QTemporaryDir dir_;
    CommandTestScope scope_{dir_};
    TestAnswers& dialogs_ = scope_.Dialogs;
    TestRecorder& recorder_ = scope_.Recorder;
    std::unique_ptr<TEditor> editor_;
    TRObject* a_ = nullptr;
    TRObject* b_ = nullptr;
};

// Quick Record is always offered; its handler refuses while a recording runs.
const NameSet Always = {"actExit",     "actPreferences", "actOnlineHelp",     "acthowto",
                        "actLiveChat", "actAbout",       "actSaveDeviceList", "actNewVideo"};
const NameSet SlotFree = {"actNewProject", "actOpenProject", "actNewSR"};
const NameSet ProjectOpen = {"actSaveProject",        "actSaveAs",    "actClose",
                             "actCloseAll",           "actExport",    "actExportFrame",
                             "actaddScreenRecording", "actMuteSound", "actGroupedProperties",
                             "actFloatingInspector",  "actTrim"};
// The Insert menu but Screen Recording and Voice-Over, which have guards of their own: a project
// is all they need.
const NameSet Inserts = {
    "actAddImage",  "actAddVideo",       "actAddAudio",        "actAddShape",    "actAddText",
    "actAddSketch", "actaddKeystroke",   "actaddBlur",         "actAddZoomArea", "actaddTransition",
    "actAddTTS",    "actAddVideoAction", "actAddClosedCaption"};
const NameSet Zooms = {"actCanvasZoomIn", "actCanvasZoomout", "actTimelineZoomIn",
                       "actTimelineZoomOut"};
const NameSet AtStart = {"actPlay", "actGoToNextFrame", "actGoToLastFrame"};
const NameSet Inside = {"actPlay",           "actGoToNextFrame",     "actGoToLastFrame",
                        "actGoToFirstFrame", "actGoToPreviousFrame", "actSelectionStart",
                        "actSelectionEnd"};
const NameSet ObjectCommands = {"actCut", "actCopy", "actDelete", "actRippleDelete"};
// At 3 s both shapes can be cut: A 3 s in and 1 s before its end, B 1 s in and 3 s before.
const NameSet CutAll = {"actSplitAll", "actTrimFrontProject", "actTrimEndProject"};
const NameSet CutObject = {"ActSplit", "actTrimFront", "actTrimEnd"};
const NameSet Placed = {"actMove",       "actMoveLeft", "actMoveRight",   "actMoveUp",
                        "actMoveDown",   "actAlign",    "actAlignLeft",   "actAlignCenter",
                        "actAlignRight", "actAlignTop", "actAlignMiddle", "actAlignBottom"};

TEST_F(EditorCommands, RulesFollowTheEditorState) {
    // A project open with a slot free.
    const NameSet Editing = Join({Always, SlotFree, ProjectOpen, Inserts, Zooms});
    // The playhead inside both shapes, one of them selected and free to move.
    const NameSet OnObject = Join({Editing, Inside, ObjectCommands, Placed, CutAll, CutObject});
    // The selected object is A, under B: it can come forward.
    const NameSet UnderB = {"actSelectAll",    "actTiming",       "actCopyProperties", "actArrange",
                            "actBringToFront", "actBringForward", "actAddAnimation"};
    const struct {
        const char* State;
        std::function<void()> Setup;
        NameSet Enabled;
    } cases[] = {
        {"no project", [] {}, Join({Always, SlotFree})},
        {"playhead at 0", [&] { Open(0); },
         Join({Editing,
               AtStart,
               // A starts at the playhead, so all is split there, though nothing is cut.
               {"actSelectAll", "actSelectionStart", "actSplitAll"}})},
        {"playhead at the end", [&] { Open(10000); },
         Join({Editing, {"actGoToFirstFrame", "actGoToPreviousFrame", "actSelectionEnd"}})},
        {"one object selected where both show",
         [&] {
             Open(3000);
             Select(a_);
         },
         Join({OnObject, UnderB})},
        {"the top object selected",
         [&] {
             Open(3000);
             Select(b_);
         },
         Join({OnObject,
               {"actSelectAll", "actTiming", "actCopyProperties", "actArrange", "actSendBackward",
                "actSendToBack", "actAddAnimation"}})},
        {"multi-selection",
         [&] {
             Open(3000);
             MultiSelect({a_, b_});
         },
         Join({Editing,
               Inside,
               ObjectCommands,
               Placed,
               CutAll,
               {"actSelectAll", "actAlignToSelection"}})},
        {"locked object",
         [&] {
             Open(3000);
             Placement(*a_)->FLocked = true;
             Select(a_);
         },
         Join({Editing, Inside, ObjectCommands, CutAll, CutObject, UnderB})},
        {"recording",
         [&] {
             Open(3000);
             Select(a_);
             recorder_.Recording = true;
         },
         // Cutting the selected object waits for the recording's end; cutting all does not.
         Join({Always,
               Inside,
               CutAll,
               Inserts,
               // Screen Recording stays offered; its handler refuses while one runs.
               {"actaddScreenRecording", "actAddAnimation", "actMuteSound", "actGroupedProperties",
                "actFloatingInspector", "actTrim", "actCopyProperties", "actArrange",
                "actBringToFront", "actBringForward", "actAlign", "actAlignLeft", "actAlignCenter",
                "actAlignRight", "actAlignTop", "actAlignMiddle", "actAlignBottom"}})},
        {"clipboard full, timeline selection set",
         [&] {
             Open(3000);
             Select(a_);
             editor_->UpdateActions();
             editor_->Action("actCopy")->trigger();
             editor_->Action("actCopyProperties")->trigger();
             editor_->Timeline.SelectionStart = 1000;
             editor_->Timeline.SelectionEnd = 8000;
         },
         Join({OnObject,
               UnderB,
               {"actPaste", "actPasteProperties", "actPlaySelection", "actExportSelection",
                "actSelectionDeselect", "actDeleteSelection", "actRippleDeleteSelection"}})},
        {"five slots",
         [&] {
             for (int i = 0; i < TEditor::SlotCount; ++i)
                 Open(0);
         },
         Join({Always,
               ProjectOpen,
               Inserts,
               Zooms,
               AtStart,
               {"actSelectAll", "actSelectionStart", "actSplitAll"}})},
    };
    for (const auto& c : cases) {
        editor_.reset();
        PropertiesClipboard.Reset();
        recorder_.Recording = false;
        editor_ = std::make_unique<TEditor>();
        c.Setup();
        const NameSet enabled = EnabledCommands();
        QStringList extra, missing;
        for (const QString& name : enabled)
            if (!c.Enabled.count(name))
                extra << name;
        for (const QString& name : c.Enabled)
            if (!enabled.count(name))
                missing << name;
        EXPECT_EQ(extra.join(' ').toStdString() + " | " + missing.join(' ').toStdString(), " | ")
            << c.State << ": enabled beyond the rules | not enabled";
    }
}

TEST_F(EditorCommands, CaptionsShortcutsAndChecks) {
    const struct {
        const char* Name;
        const char* Caption;
        QKeySequence Shortcut;
    } cases[] = {
        {"actSplitAndFreeze", "Split && Free&ze", QKeySequence("Ctrl+F")},
        {"actRippleDelete", "Ripple Delete", QKeySequence("Ctrl+Del")},
        {"actCanvasZoomIn", "&Canvas Zoom In",
         QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)},
        {"actCanvasZoom100", "Ca&nvas Zoom to 100%",
         QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)},
        {"actTimelineZoomOut", "T&imeline Zoom Out",
         QKeySequence(Qt::ShiftModifier | Qt::KeypadModifier | Qt::Key_Minus)},
        {"actPlaySelection", "Pl&ay Timeline Selection", QKeySequence("Shift+Space")},
        {"actMoveDown", "&Down", QKeySequence("Ctrl+Down")},
    };
    for (const auto& c : cases) {
        QAction* action = editor_->Action(c.Name);
        ASSERT_TRUE(action) << c.Name;
        EXPECT_EQ(action->text(), c.Caption);
        EXPECT_EQ(action->shortcut(), c.Shortcut) << c.Name;
    }
    EXPECT_EQ(editor_->Action("actMoveUp")->data().toInt(), 2);
    // A run leaves its caption, access keys removed, as the last step.
    Open(0);
    FirstInstance = true;
    editor_->UpdateActions();
    editor_->Action("actGoToLastFrame")->trigger();
    EXPECT_EQ(SettingsRecord.LastStep.text(), "Skip to End");
    FirstInstance = false;
    editor_->MuteButton()->click();
    editor_->UpdateActions();
    EXPECT_TRUE(editor_->Action("actMuteSound")->isChecked());
}

// The canvas zooms by the main row's keys, as a keyboard without a keypad has them, and by the
// keypad's: in and out by tens, and back to 100 %. The timeline zooms by Shift with the keypad's
// "+" and "-", which reach the shortcuts under X11 as "Shift++" and "Shift+-"; a "+" typed with
// Shift and the main row's "=" reaches them as "+" or "Shift+=" and zooms nothing.
TEST_F(EditorCommands, ZoomKeysOfTheMainRowAndTheKeypad) {
    Open(0);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlPad = ctrl | Qt::KeypadModifier;
    const Qt::KeyboardModifiers shiftPad = shift | Qt::KeypadModifier;
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        double Canvas;
        int Timeline;
    } cases[] = {
        {Qt::Key_Plus, ctrl, 160, 10},     {Qt::Key_Equal, ctrl, 160, 10},
        {Qt::Key_Plus, ctrlPad, 160, 10},  {Qt::Key_Minus, ctrl, 140, 10},
        {Qt::Key_Minus, ctrlPad, 140, 10}, {Qt::Key_0, ctrl, 100, 10},
        {Qt::Key_0, ctrlPad, 100, 10},     {Qt::Key_Plus, shift, 150, 11},
        {Qt::Key_Plus, shiftPad, 150, 11}, {Qt::Key_Minus, shift, 150, 9},
        {Qt::Key_Minus, shiftPad, 150, 9}, {Qt::Key_Plus, Qt::NoModifier, 150, 10},
        {Qt::Key_Equal, shift, 150, 10},
    };
    for (const auto& c : cases) {
        editor_->ZoomCanvas()->SetValue(150);
        editor_->ZoomTimeline()->setValue(10);
        Key(c.Key, c.Modifiers);
        const std::string keys =
            QKeySequence(QKeyCombination(c.Modifiers, c.Key)).toString().toStdString();
        EXPECT_DOUBLE_EQ(editor_->ZoomCanvas()->Value(), c.Canvas) << keys;
        EXPECT_EQ(editor_->ZoomTimeline()->value(), c.Timeline) << keys;
    }
}

// Three objects at 2, 5 and 7 s copied with the playhead at 10 s paste at 10, 13 and 15 s, as
// one step of the history.
TEST_F(EditorCommands, CopyAndPasteKeepTheDistances) {
    TRProject* project = Open(0);
    a_->SetTimeStartField(2000);
    b_->SetTimeStartField(5000);
    TRObject* c = AddShape(*project, 2, 7000, 8000);
    MultiSelect({a_, b_, c});
    Key(Qt::Key_C);
    editor_->SetPlayHead(10000);
    Key(Qt::Key_V);
    EXPECT_EQ(Starts(), "2000 5000 7000 10000 13000 15000");
    ExpectOneStep([&] { return Starts(); }, "2000 5000 7000", "2000 5000 7000 10000 13000 15000");
}

// A cut is pasted and the originals go, in one step; a second paste has nothing left.
TEST_F(EditorCommands, CutThenPasteMovesTheObjects) {
    Open(0);
    Select(b_);
    Key(Qt::Key_X);
    editor_->SetPlayHead(7000);
    Key(Qt::Key_V);
    EXPECT_EQ(Starts(), "0 7000");
    ExpectOneStep([&] { return Starts(); }, "0 2000", "0 7000");
    EXPECT_TRUE(PropertiesClipboard.Objects.isEmpty());
}

TEST_F(EditorCommands, DeleteAsksUnlessSwitchedOff) {
    Open(3000);
    Select(b_);
    dialogs_.ConfirmAnswer = TRMessageBox::IDNO;
    Key(Qt::Key_Delete, {});
    ASSERT_EQ(dialogs_.Questions.size(), 1);
    EXPECT_TRUE(dialogs_.Questions[0].startsWith("Are you sure you want to Delete this object ("));
    EXPECT_EQ(Starts(), "0 2000") << "No keeps the object";
    dialogs_.ConfirmAnswer = TRMessageBox::IDYES;
    Key(Qt::Key_Delete, {});
    EXPECT_EQ(Starts(), "0");
    ExpectOneStep([&] { return Starts(); }, "0 2000", "0");
    SettingsRecord.ConfirmDelete = 0;
    Select(a_);
    Key(Qt::Key_Delete, {});
    EXPECT_EQ(Starts(), "") << "switched off: gone at once";
    EXPECT_EQ(dialogs_.Questions.size(), 2);
}

// The last line of text drawn in `label`: the left and right columns of its ink, told from the
// label's background at its top left corner.
std::pair<int, int> LastLineInk(QLabel& label) {
    const QImage image = label.grab().toImage();
    const int background = qGray(image.pixel(0, 0));
    const auto ink = [&](int x, int y) {
        return std::abs(qGray(image.pixel(x, y)) - background) > 60;
    };
    int bottom = image.height() - 1;
    const auto rowHasInk = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y))
                return true;
        return false;
    };
    while (bottom > 0 && !rowHasInk(bottom))
        --bottom;
    int top = bottom;
    while (top > 0 && rowHasInk(top - 1))
        --top;
    int left = image.width(), right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The question too long for one line of the box wraps before the object's name: shown in the
// message box, its last line is the whole name in brackets, never a piece of it.
TEST_F(EditorCommands, TheDeleteQuestionKeepsTheNameWhole) {
    Open(3000);
    b_->SetObjectName("Our summer holiday 1");
    Select(b_);
    dialogs_.ConfirmAnswer = TRMessageBox::IDNO;
    Key(Qt::Key_Delete, {});
    ASSERT_EQ(dialogs_.Questions.size(), 1);
    TRMessageBox box;
    std::pair<int, int> ink;
    QTimer::singleShot(0, &box, [&] {
        ink = LastLineInk(*box.textLabel());
        box.button('C')->click();
    });
    EXPECT_EQ(box.Execute(dialogs_.Questions[0], TRMessageBox::MB_YESNO,
                          TRMessageBox::MB_ICONWARNING, cmDelete),
              TRMessageBox::IDNO);
    const int nameWidth =
        box.textLabel()->fontMetrics().horizontalAdvance("(Our summer holiday 1)?");
    EXPECT_NEAR(ink.second - ink.first + 1, nameWidth, 4);
}

// Captions imported past the project's end move it, and the project's page shows the new end
// in its time frame at once.
TEST_F(EditorCommands, TheProjectsTimeFrameFollowsAnImportPastItsEnd) {
    TRProject* project = Open();
    editor_->SetSelectedObject(nullptr, true);
    const QLabel* timeFrame = editor_->Inspector()->Page(otProject).NameFrame->InfoLabel();
    const QString before = timeFrame->text();
    AddProjectCaptions(*project, {{12000, 15000, "Late"}});
    EXPECT_GE(project->TimeEnd(), 15000 - 1);
    EXPECT_NE(timeFrame->text(), before);
    EXPECT_EQ(timeFrame->text(), project->GetCurrentIndexTimeSpan());
}

// An edit the project refuses tells the user why, as a warning through the editor's dialogs:
// speech for A too long to end before B starts on A's track.
TEST_F(EditorCommands, ARefusedEditIsExplainedToTheUser) {
    TRProject* project = Open();
    b_->SetTrack(a_->Track());
    b_->SetTimeStartField(5000);
    b_->SetTimeEnd(6000);
    EXPECT_FALSE(project->TestChangeTTSText(a_, 8000));
    ASSERT_EQ(dialogs_.Messages.size(), 1);
    EXPECT_TRUE(dialogs_.Messages[0].startsWith("There is not enough space on the timeline"));
    EXPECT_EQ(dialogs_.Icons.back(), TRMessageBox::MB_ICONWARNING);
    editor_.reset();
    EXPECT_EQ(EditWarningHook, nullptr) << "the closed editor leaves no hook behind";
}

// A nudge and an align each record one step; a locked object stays and records nothing, so
// Undo goes back to the change before.
TEST_F(EditorCommands, MoveAndAlignRecordOnlyWhatMoved) {
    TRProject* project = Open(1000);
    Select(a_);
    const auto x = [&] { return QString::number(Placement(*a_)->FPosition.x()); };
    Key(Qt::Key_Right);
    EXPECT_EQ(x(), "1");
    ExpectOneStep(x, "0", "1");
    // Steps of one object and kind in a row merge in the history; the align starts afresh.
    project->History_Init();
    Run("actAlignLeft");
    EXPECT_EQ(x(), "-540") << "left edge on -640";
    ExpectOneStep(x, "1", "-540");
    Run("actAlignCenter");
    EXPECT_EQ(x(), "0");
    Placement(*a_)->FLocked = true;
    const std::size_t records = project->History().Records().size();
    Key(Qt::Key_Right);
    Run("actAlignRight");
    EXPECT_EQ(x(), "0");
    EXPECT_EQ(project->History().Records().size(), records) << "nothing moved, nothing recorded";
}

// The guides of a keyboard nudge stay while Ctrl is held, however long, and go at the first
// tick of the guide timer after Ctrl is let go.
TEST_F(EditorCommands, NudgeGuidesGoOnceCtrlIsLetGo) {
    Open(1000);
    Select(a_);
    Key(Qt::Key_Right);
    // The application's modifier state is that of the last key event it received.
    QTest::keyPress(editor_.get(), Qt::Key_Control, Qt::ControlModifier);
    const auto letGo = [this] {
        QTest::keyRelease(editor_.get(), Qt::Key_Control, Qt::NoModifier);
    };
    const auto released = qScopeGuard(letGo);
    ASSERT_TRUE(QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    ASSERT_EQ(Placement(*a_)->FPosition.x(), 1) << "the nudge moved the shape";
    ASSERT_FALSE(editor_->Scene->HelperLines().empty()) << "the nudge shows its guides";
    QTimer* timer = editor_->MoveTimer();
    ASSERT_NE(timer, nullptr);
    // Ticks come quickly here; the user's two seconds change nothing of the rule.
    timer->setInterval(10);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 2; }, 10000))
        << "the timer keeps watching while Ctrl is held";
    EXPECT_FALSE(editor_->Scene->HelperLines().empty()) << "Ctrl still held";
    letGo();
    ASSERT_FALSE(QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    EXPECT_TRUE(QTest::qWaitFor([this] { return editor_->Scene->HelperLines().empty(); }, 10000))
        << "the guides went after Ctrl was let go";
    EXPECT_FALSE(timer->isActive()) << "the timer ends with the guides";
}

// Presets "720 x 720" and Apply in the inspector of a project made without a history: Edit >
// Undo takes the canvas back in one step, the inspector shows the size undone, and the frame
// goes on editing the project's size as it now is.
TEST_F(EditorCommands, AppliedProjectSizeIsOneStep) {
    auto owned = std::make_unique<TRProject>();
    TRProject* project = owned.get();
    project->SetProjectSize(1280, 720);
    a_ = AddShape(*project, 0, 0, 4000);
    Placement(*a_)->FPosition = QPointF(300, 0);
    editor_->ClickProject(editor_->AddProject(std::move(owned)));
    editor_->Inspector()->ShowObjectProperties();
    auto* frame = dynamic_cast<TFramePropProjectSize*>(
        editor_->Inspector()->Page(otProject).Frames[ptProjectSize]);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->ShownObject(), project);
    const auto size = [&] {
        std::int32_t w = 0, h = 0;
        project->GetProjectSize(w, h);
        return QString("%1 x %2, shape at %3")
            .arg(w)
            .arg(h)
            .arg(Placement(*project->Objects().front())->FPosition.x());
    };
    const int medium = frame->Presets()->findText("720 x 720  [1:1]  Medium");
    ASSERT_GE(medium, 0);
    frame->Presets()->setCurrentIndex(medium);
    QTest::mouseClick(frame->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(size(), "720 x 720, shape at 300");
    EXPECT_TRUE(EnabledCommands().contains("actUndo"));
    ExpectOneStep(size, "1280 x 720, shape at 300", "720 x 720, shape at 300");
    Key(Qt::Key_Z);
    EXPECT_FALSE(EnabledCommands().contains("actUndo"));
    EXPECT_EQ(frame->WidthEdit()->value(), 1280);
    EXPECT_EQ(frame->ShownProperty(), project->GetProperty(ptProjectSize));
    frame->Presets()->setCurrentIndex(medium);
    QTest::mouseClick(frame->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(size(), "720 x 720, shape at 300");
}

TEST_F(EditorCommands, ArrangeIsOneStep) {
    TRProject* project = Open(3000);
    Select(a_);
    const auto order = [&] {
        return QString(project->Objects().front().get() == a_ ? "A B" : "B A");
    };
    Run("actBringToFront");
    EXPECT_EQ(order(), "B A");
    ExpectOneStep(order, "A B", "B A");
}

// A right click on the canvas drops down the object menu, on the timeline the timeline menu,
// with the rules of the moment: the selected shape can be cut.
TEST_F(EditorCommands, RightClicksOnTheCanvasAndTheTimelineOpenTheirMenus) {
    Open(3000);
    Select(a_);
    const struct {
        QWidget* Widget;
        QMenu* Menu;
    } cases[] = {{editor_->Scene, editor_->ObjectMenu()},
                 {&editor_->Timeline, editor_->PlayHeadMenu()}};
    editor_->Action("actCut")->setEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Menu->objectName().toStdString());
        const QPoint at(c.Widget->width() / 2, c.Widget->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, c.Widget->mapToGlobal(at));
        QCoreApplication::sendEvent(c.Widget, &click);
        EXPECT_TRUE(c.Menu->isVisible());
        EXPECT_TRUE(editor_->Action("actCut")->isEnabled());
        c.Menu->hide();
        editor_->Action("actCut")->setEnabled(false);
    }
}

// The rule asks whether both selection ends can be cut without moving the project's time; an
// end inside an animation forbids it.
TEST_F(EditorCommands, DeleteSelectionRuleKeepsTheTime) {
    TRProject* project = Open(3000);
    a_->AddNewTransformation(2000);
    a_->TransformationAt(1).AnimateDuration = 1000;
    project->SetTimePosition(3000);
    editor_->Timeline.SelectionStart = 600;
    editor_->Timeline.SelectionEnd = 8000;
    editor_->UpdateActions();
    EXPECT_TRUE(editor_->Action("actDeleteSelection")->isEnabled());
    EXPECT_EQ(project->TimePosition(), 3000);
    editor_->Timeline.SelectionStart = 1500; // inside A's animation towards 2 s
    editor_->UpdateActions();
    EXPECT_FALSE(editor_->Action("actDeleteSelection")->isEnabled());
    EXPECT_EQ(project->TimePosition(), 3000);
    EXPECT_EQ(a_->TimePosition(), 3000) << "no object's time moved either";
}

TEST_F(EditorCommands, RepeatedExceptionIsReportedSavedAndShownOnce) {
    TRProject* project = Open(0);
    QStringList sent, shown;
    SetServerMessageSink([&](const QString& status, bool) {
        sent << status;
        return QString();
    });
    TRExceptionReport report;
    report.ShowError = [&](const QString& message) { shown << message; };
    const QString recovery = project->TempFolder + "project.xml";
    const auto fail = [&](const char* message) {
        return report.Guard([&]() -> bool { throw std::runtime_error(message); });
    };
    EXPECT_FALSE(fail("broken"));
    EXPECT_TRUE(QFile::exists(recovery)) << "autosaved";
    QFile::remove(recovery);
    EXPECT_FALSE(fail("broken"));
    EXPECT_FALSE(QFile::exists(recovery)) << "a repeat is not saved again";
    EXPECT_EQ(shown, QStringList{"broken"});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains("broken:"));
    fail("other");
    fail("broken");
    EXPECT_EQ(shown, (QStringList{"broken", "other", "broken"}));
    EXPECT_TRUE(report.Guard([] { return true; }));
    SetServerMessageSink({});
}

} // namespace
