/*
 * Checks what the editor opens at start through its one-shot timer. Each test hands
 * EnableProjectOpening a command-line project and a list of recovery folders, lets the event loop
 * run, then compares the openProjectRequested signals with what was given. Recovery folders go
 * first, and with nothing to open the timer stays off.
 */
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "editor/ui/UEditor.h"
#include "tests/editor/CommandTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>

namespace {

class EditorOpenTimerTest : public testing::Test {
protected:
    void TearDown() override { FirstInstance = savedFirstInstance_; }
    // Runs the event loop until the timer has fired or a generous limit passed.
    void runTimer() {
        QElapsedTimer clock;
        clock.start();
        while (editor_.TimerOpenProject->isActive() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QTemporaryDir dir_;
    // Members are built in declaration order: the settings scope needs the folder, and
    // FirstInstance must be true before the editor is constructed.
    SettingsTestScope settings_{dir_};
    // Only the first instance writes the breadcrumbs the tests read.
    bool savedFirstInstance_ = std::exchange(FirstInstance, true);
    TEditor editor_;
};

TEST_F(EditorOpenTimerTest, TheRecoveryFolderWinsOverTheCommandLineProject) {
    QSignalSpy requested(&editor_, &TEditor::openProjectRequested);
    editor_.EnableProjectOpening("/home/u/Demo.QMB", {"/tmp/QMBTemp/3/"});
    EXPECT_TRUE(editor_.TimerOpenProject->isActive());
    runTimer();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().toString(), "/tmp/QMBTemp/3/");
    // The breadcrumb holds the path in lower case, while the signal carries it as given.
    EXPECT_EQ(SettingsRecord.LastStep.text(), "OpenProjectTimer_/tmp/qmbtemp/3/");
    EXPECT_FALSE(editor_.TimerOpenProject->isActive()) << "the timer fires once";
}

TEST_F(EditorOpenTimerTest, EveryRecoveryFolderIsOfferedInItsOrderAtOneStart) {
    QSignalSpy requested(&editor_, &TEditor::openProjectRequested);
    // The order 7, 2, 12 is deliberate: sorting ascending as numbers (2, 7, 12) or as text (12, 2,
    // 7) would fail the checks below.
    editor_.EnableProjectOpening("", {"/tmp/QMBTemp/7/", "/tmp/QMBTemp/2/", "/tmp/QMBTemp/12/"});
    runTimer();
    ASSERT_EQ(requested.size(), 3);
    EXPECT_EQ(requested[0].first().toString(), "/tmp/QMBTemp/7/");
    EXPECT_EQ(requested[1].first().toString(), "/tmp/QMBTemp/2/");
    EXPECT_EQ(requested[2].first().toString(), "/tmp/QMBTemp/12/");
    EXPECT_TRUE(editor_.RecoveryFolders.isEmpty());
}

TEST_F(EditorOpenTimerTest, TheCommandLineProjectOpensWithoutARecoveryFolder) {
    QSignalSpy requested(&editor_, &TEditor::openProjectRequested);
    editor_.EnableProjectOpening("/home/u/Demo.QMB", {});
    runTimer();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(editor_.OpenedProject, "/home/u/Demo.QMB");
}

TEST_F(EditorOpenTimerTest, NothingToOpenLeavesTheTimerOff) {
    editor_.EnableProjectOpening("", {});
    EXPECT_FALSE(editor_.TimerOpenProject->isActive());
    EXPECT_EQ(editor_.windowTitle(), "Tavrin");
}

} // namespace
