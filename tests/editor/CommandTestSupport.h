#pragma once
// What the command tests put in place of the user and of the recorder: the editor's questions
// are kept and answered with a chosen button, and the recorder records while a flag says so.
// The scope installs both with fresh settings and a temporary root of its own, and takes all of
// it back at its end.

#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class TestAnswers : public TREditorDialogs {
public:
    int Confirm(QWidget*, const QString& text, TRConfirmationMessage) override {
        Questions << text;
        return Answer;
    }
    QStringList Questions;
    int Answer = TRMessageBox::IDYES;
};

class TestRecorder : public TRRecorderLink {
public:
    bool Working() const override { return Recording; }
    void KeepWindowsTopMost() override {}
    void StopRecordingOnEndSession() override {}
    bool Recording = false;
};

class CommandTestScope {
public:
    explicit CommandTestScope(const QTemporaryDir& dir) : FSavedTempRoot(TempRoot) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        SetDefaultSettings(SettingsRecord);
        TempRoot = dir.filePath("temp");
        InstallEditorDialogs(&Dialogs);
        InstallRecorderLink(&Recorder);
    }
    ~CommandTestScope() {
        InstallRecorderLink(nullptr);
        InstallEditorDialogs(nullptr);
        TempRoot = FSavedTempRoot;
        SetDefaultSettings(SettingsRecord);
    }
    CommandTestScope(const CommandTestScope&) = delete;
    CommandTestScope& operator=(const CommandTestScope&) = delete;

    TestAnswers Dialogs;
    TestRecorder Recorder;

private:
    QString FSavedTempRoot;
};
