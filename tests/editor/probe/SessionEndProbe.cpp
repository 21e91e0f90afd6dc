// A second process for the session-end test: an editor with three never saved projects, the
// first two modified after the editor wrote them into their folders, which prints their folders
// and "ready", then waits for the session to end.

#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "editor/ui/UEditor.h"
#include "objects/URObjectsRegistry.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir scratch(QString::fromLocal8Bit(argv[1]));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));
    RegisterEngineKinds();
    SetDefaultSettings(SettingsRecord);
    TempRoot = scratch.filePath("QMBTemp/");
    QDir().mkpath(TempRoot);
    TEditor editor;
    for (const char* name : {"First", "Second", "Unchanged"}) {
        auto project = std::make_unique<TRProject>();
        project->SetObjectName(name);
        TRProject* raw = project.get();
        editor.ClickProject(editor.AddProject(std::move(project)));
        // Changed after the editor took it in: only the session end writes this.
        if (QByteArray(name) != "Unchanged") {
            raw->SetTimeEnd(7000);
            raw->SetModified(true);
        }
        std::printf("%s\n", qPrintable(raw->TempFolder));
    }
    editor.WatchSessionEnd({});
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
