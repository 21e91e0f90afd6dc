#pragma once
// What the command tests put in place of the user and of the recorder: the editor's questions
// are kept and answered with a chosen button, and the recorder records while a flag says so.
// The scope installs both with fresh settings and a temporary root of its own, and takes all of
// it back at its end. SettingsTestScope gives a test fresh settings, a configuration folder and
// a temporary root of its own and puts back what was there; EditorCommandScope adds the
// first-instance flag and the test's dialogs; ShowNewProject gives an editor a project and
// ShowActive shows a window as the active one; ShowsIntroPage tells what the intro page shows.

#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URTimeline.h"
#include "tests/support/EnvironmentScope.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The editor's messages and questions, kept with their icons and kinds. Messages are answered
// from `Answers` in turn and then with OK; questions with `ConfirmAnswer`.
class TestAnswers : public TREditorDialogs {
public:
    int Message(QWidget*, const QString& text, int, int icon) override {
        Messages << text;
        Icons.push_back(icon);
        if (Answers.empty())
            return TRMessageBox::IDOK;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    int Confirm(QWidget*, const QString& text, TRConfirmationMessage kind) override {
        Questions << text;
        Kinds.push_back(kind);
        return ConfirmAnswer;
    }
    QStringList Messages, Questions;
    std::vector<int> Icons;
    std::vector<TRConfirmationMessage> Kinds;
    std::deque<int> Answers;
    int ConfirmAnswer = TRMessageBox::IDYES;
};

class TestRecorder : public TRRecorderLink {
public:
    bool Working() const override { return Recording; }
    void KeepWindowsTopMost() override {}
    void StopRecordingOnEndSession() override {}
    bool Recording = false;
};

// Default settings, the configuration folder and the temporary root inside `dir` for the life of
// the scope; the settings, the folder and the root that were there come back at its end.
class SettingsTestScope {
public:
    explicit SettingsTestScope(const QTemporaryDir& dir)
        : FSavedSettings(SettingsRecord), FSavedTempRoot(TempRoot),
          FConfig("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config"))) {
        SetDefaultSettings(SettingsRecord);
        TempRoot = dir.filePath("QMBTemp/");
        QDir().mkpath(TempRoot);
    }
    ~SettingsTestScope() {
        TempRoot = FSavedTempRoot;
        SettingsRecord = FSavedSettings;
    }
    SettingsTestScope(const SettingsTestScope&) = delete;
    SettingsTestScope& operator=(const SettingsTestScope&) = delete;

private:
    TSettingsRecord FSavedSettings;
    QString FSavedTempRoot;
    EnvironmentScope FConfig;
};

// The settings scope of a command test with the test's answers and recorder installed.
class CommandTestScope {
public:
    explicit CommandTestScope(const QTemporaryDir& dir) : FSettings(dir) {
        InstallEditorDialogs(&Dialogs);
        InstallRecorderLink(&Recorder);
    }
    ~CommandTestScope() {
        InstallRecorderLink(nullptr);
        InstallEditorDialogs(nullptr);
    }
    CommandTestScope(const CommandTestScope&) = delete;
    CommandTestScope& operator=(const CommandTestScope&) = delete;

    TestAnswers Dialogs;
    TestRecorder Recorder;

private:
    SettingsTestScope FSettings;
};

// The settings scope of an editor command test, with this process as the first instance (only
// that one writes the breadcrumbs) and `dialogs` answering the editor's questions.
class EditorCommandScope {
public:
    EditorCommandScope(const QTemporaryDir& dir, TREditorDialogs& dialogs)
        : FSettings(dir), FSavedFirstInstance(std::exchange(FirstInstance, true)) {
        InstallEditorDialogs(&dialogs);
    }
    ~EditorCommandScope() {
        InstallEditorDialogs(nullptr);
        FirstInstance = FSavedFirstInstance;
    }
    EditorCommandScope(const EditorCommandScope&) = delete;
    EditorCommandScope& operator=(const EditorCommandScope&) = delete;

private:
    SettingsTestScope FSettings;
    bool FSavedFirstInstance;
};

// Adds a new project `length` ms long (named and sized when given) to `editor` and makes it the
// current one.
inline TRProject* ShowNewProject(TEditor& editor, std::int32_t length, const QString& name = {},
                                 QSize size = {}) {
    auto project = std::make_unique<TRProject>();
    if (!name.isEmpty())
        project->SetObjectName(name);
    if (!size.isEmpty())
        project->SetProjectSize(size.width(), size.height());
    project->SetTimeEnd(length);
    TRProject* shown = project.get();
    editor.ClickProject(editor.AddProject(std::move(project)));
    return shown;
}

// Shows `window` and makes it the active one, as the commands that act on the active window
// expect; false when the window system never activated it.
[[nodiscard]] inline bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Makes `window` the active one again: a window an earlier step or test opened may have taken
// the activation, and a busy server can be slow to hand it back. Shortcuts reach only the
// active window.
inline bool KeepActive(QWidget& window) {
    for (int attempt = 0; attempt < 5 && !window.isActiveWindow(); ++attempt) {
        window.raise();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 1000);
    }
    return window.isActiveWindow();
}

// The timeline's pixel of `time` in the middle of `track`, as its last paint laid it out.
inline QPoint TimelinePoint(TRTimeline& timeline, std::int32_t time, std::int32_t track) {
    timeline.repaint();
    const int x = timeline.LeftSpace +
                  int(std::lround((time - timeline.StartTime) * timeline.PixelPS / 1000.0));
    const int y = timeline.TopSpace + timeline.TrackSpace - timeline.StartY +
                  track * (timeline.TrackHeight + timeline.TrackSpace) + timeline.TrackHeight / 2;
    return {x, y};
}

// True when the editor shows its intro page on `page` with that page's tab pressed.
inline bool ShowsIntroPage(const TEditor& editor, TRIntroPage::TRPage page) {
    const TRIntroPage& intro = *editor.IntroPanel();
    return intro.isVisibleTo(&editor) && intro.ActivePage() == page &&
           intro.PageButton(page)->isChecked();
}
