// The editor's dialog commands: the Help menu's rows and the pages they open at the configured
// addresses, Timing (Ctrl+D) enabled only for one selected timeline object and applying the
// dialog's times as one undo step, and Preferences.

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropTransition.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/URTiming.h"
#include "objects/URObjectsRegistry.h"
#include "platform/system/Shell.h"
#include "tests/editor/CommandTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the editor's Help, Timing and Preferences actions on a real window, with web pages caught
// instead of opened. Each test gets a new editor, and the URL opener installed by the fixture
// collects the requested addresses in opened_ for comparison. Action states are read through
// Enabled(), which first lets the event loop run idle. A modal dialog is worked by a zero timer
// queued before the key that opens it, because the key click does not return until the dialog
// closes.
class EditorDialogCommands : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineKinds(); }
    void SetUp() override {
        saved_ = VendorBaseAddress();
        SetVendorBaseAddress("http://127.0.0.1:8123");
        // The opener captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        platform::system::setUrlOpener([this](const QString& url) {
            opened_ << url;
            return true;
        });
        editor_ = std::make_unique<TEditor>();
        ASSERT_TRUE(ShowActive(*editor_));
    }
    void TearDown() override {
        // The editor goes first, while the collecting opener and the test address are still
        // installed.
        editor_.reset();
        platform::system::setUrlOpener({});
        SetVendorBaseAddress(saved_);
    }
    // The name must be an existing object name: findChild gives null for an unknown one, and
    // callers use the result directly.
    QAction* Action(const char* name) const { return editor_->findChild<QAction*>(name); }
    // Lets the editor fall idle so the enabled states follow.
    bool Enabled(const char* name) {
        QEventLoop idle; // a loop that waits, unlike qWait, lets the dispatcher fall idle
        // This timer is what ends the loop; without it exec() would not return.
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
        return Action(name)->isEnabled();
    }
    TRProject* OpenProject() {
        auto owned = std::make_unique<TRProject>();
        TRProject* project = owned.get();
        project->SetProjectSize(640, 360);
        project->SetTimeEnd(10000);
        editor_->AddProject(std::move(owned));
        // The fixed 1 is the project just added, the first in this test's new editor, so call this
        // once per test.
        editor_->ClickProject(1);
        return project;
    }
    // Times are in milliseconds: 1000 to 2000 lasts from 1 s to 2 s.
    TRObject* AddShape(TRProject& project, int track, int start, int end) {
        auto object = std::make_unique<TRObject>(&project, otShape);
        object->SetTrack(track);
        object->SetTimeStartField(start);
        object->SetTimeEnd(end);
        object->TrIn()->SetChecked(false);
        object->TrOut()->SetChecked(false);
        return project.AddObject(std::move(object));
    }

    QTemporaryDir dir_;
    // Needs dir_ declared above it: members are built in that order and destroyed in reverse, so
    // the directory outlives the settings scope.
    SettingsTestScope settings_{dir_};
    QString saved_;
    QStringList opened_;
    std::unique_ptr<TEditor> editor_;
};

TEST_F(EditorDialogCommands, HelpMenuRowsOpenTheConfiguredPages) {
    QStringList captions;
    // Separators are listed as "-", so the comparison checks their position too.
    for (QAction* action : editor_->Menu(7)->actions())
        captions << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"&Online Help", "&How-To", "&Live Chat", "-", "&About"}));
    for (const char* name : {"actOnlineHelp", "acthowto", "actLiveChat"}) {
        EXPECT_TRUE(Enabled(name)) << name;
        Action(name)->trigger();
    }
    EXPECT_EQ(opened_, (QStringList{"http://127.0.0.1:8123/help", "http://127.0.0.1:8123/how-to",
                                    "http://127.0.0.1:8123/chat"}));
    EXPECT_TRUE(Enabled("actAbout"));
    EXPECT_TRUE(Enabled("actPreferences")) << "with no project open";
    EXPECT_EQ(Action("actPreferences")->text(), "Pre&ferences");
    EXPECT_EQ(Action("actTiming")->shortcut(), QKeySequence("Ctrl+D"));
}

TEST_F(EditorDialogCommands, TimingIsForOneSelectedTimelineObject) {
    EXPECT_FALSE(Enabled("actTiming")) << "no project";
    TRProject* project = OpenProject();
    TRObject* a = AddShape(*project, 0, 1000, 2000);
    TRObject* b = AddShape(*project, 1, 1000, 2000);
    editor_->SetSelectedObject(project, true);
    EXPECT_FALSE(Enabled("actTiming")) << "the project itself is selected";
    editor_->SetSelectedObject(a, true);
    EXPECT_TRUE(Enabled("actTiming"));
    // The object a is still the selected one here; only the multi-selection flags change the
    // answer.
    a->SetMultiSelect(true);
    b->SetMultiSelect(true);
    EXPECT_FALSE(Enabled("actTiming")) << "a multi-selection";
}

TEST_F(EditorDialogCommands, CtrlDAppliesTheTimesAsOneUndoStep) {
    TRProject* project = OpenProject();
    TRObject* object = AddShape(*project, 0, 1000, 2000);
    editor_->SetSelectedObject(object, true);
    // Starts the history from the object at 1000 to 2000, the state the undo below must return to.
    project->History_Init();
    EXPECT_TRUE(Enabled("actTiming"));
    // Queued before the key, since the dialog's own event loop has to run it.
    QTimer::singleShot(0, editor_.get(), [] {
        auto* timing = qobject_cast<TRTiming*>(QApplication::activeModalWidget());
        ASSERT_NE(timing, nullptr);
        // The end moves first, so the start stays before it throughout: 1000 to 7000, then 5500 to
        // 7000. The other order would pass through 5500 to 2000.
        timing->edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(7000));
        timing->edTimeStart->setTime(QTime::fromMSecsSinceStartOfDay(5500));
        timing->btnSave->click();
    });
    QTest::keyClick(editor_->centralWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(object->TimeStart(), 5500);
    EXPECT_EQ(object->TimeEnd(), 7000);
    EXPECT_EQ(editor_->GetPlayHead(), 5500);
    ASSERT_TRUE(project->History_CanUndo());
    // One undo must restore both times; had they been recorded separately, one would keep its new
    // value.
    project->History_Undo();
    EXPECT_EQ(object->TimeStart(), 1000);
    EXPECT_EQ(object->TimeEnd(), 2000);
}

// A recording may be writing into the project: Timing waits for its end, even when its key
// comes before the enabled states followed the recording's start.
TEST_F(EditorDialogCommands, TimingWaitsForTheRecordingsEnd) {
    TRProject* project = OpenProject();
    TRObject* object = AddShape(*project, 0, 1000, 2000);
    editor_->SetSelectedObject(object, true);
    project->History_Init();
    ASSERT_TRUE(Enabled("actTiming"));
    TestRecorder recorder;
    InstallRecorderLink(&recorder);
    // Declared after the recorder and so run before its destruction, on early returns too; the
    // editor outlives both.
    const auto unlink = qScopeGuard([] { InstallRecorderLink(nullptr); });
    // No idle loop may run between this and the key, or the action's state could catch up and the
    // stale case would go untested.
    recorder.Recording = true;
    bool shown = false;
    QTimer::singleShot(0, editor_.get(), [&shown] {
        // Finding no dialog is the expected outcome. If one does open, saving closes it, so the
        // test fails on its checks instead of hanging.
        if (auto* timing = qobject_cast<TRTiming*>(QApplication::activeModalWidget())) {
            shown = true;
            timing->edTimeEnd->setTime(QTime::fromMSecsSinceStartOfDay(7000));
            timing->edTimeStart->setTime(QTime::fromMSecsSinceStartOfDay(5500));
            timing->btnSave->click();
        }
    });
    QTest::keyClick(editor_->centralWidget(), Qt::Key_D, Qt::ControlModifier);
    // With no dialog loop to run it, the timer may still be pending; it fires here, while the
    // captured local still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(object->TimeStart(), 1000);
    EXPECT_EQ(object->TimeEnd(), 2000);
    EXPECT_FALSE(project->History_CanUndo());
}

} // namespace
