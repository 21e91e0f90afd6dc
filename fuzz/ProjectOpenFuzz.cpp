// Any bytes as the project.xml of a recovery folder, or as the files of one (its description,
// screen track and cursor tracks, see RecoveryFolderInput.h), opened as the editor opens one:
// the streamed reader, the objects and their keyframes, the recorded-tracks loader. A project that
// opens is walked through its length, edited, undone and redone to the start and back (the undo
// history's packed snapshots included), saved to a package, and that package opens again with as
// many objects. Every project folder is gone from the temporary root once the projects are; a
// recovery folder that did not open is kept for its owner, as the open promises.
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URStartup.h"
#include "core/URUtils.h"
#include "fuzz/RecoveryFolderInput.h"
#include "objects/URObjectsRegistry.h"
#include "objects/kinds/URKindsRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// The program's state a run of the editor would have; never torn down, as the fuzzer ends the
// process from anywhere.
struct Program {
    Program() : application((qputenv("QT_QPA_PLATFORM", "offscreen"), argc), argv) {
        FirstInstance = false; // no breadcrumbs to write
        SetSettingsSaveEnabled(false);
        SetServerMessageSink([](const QString&, bool) { return QString(); });
        SetDefaultSettings(SettingsRecord);
        RegisterEngineKinds();
        // Every kind the program opens, the screen recording and its tracks' loader among them.
        RegisterDrawableKinds();
    }

    int argc = 1;
    char name[24] = "tavrin_fuzz_projectopen";
    char* argv[2] = {name, nullptr};
    QCoreApplication application;
};

// The run's scratch folder, with the temporary root inside; removed when the run ends.
const QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    require(dir.isValid());
    return dir;
}

// Moves each of the first objects in a group of its own and undoes every change, then redoes
// them: the objects' first states come from the history's packed snapshots.
void EditUndoAndRedo(TRProject& project) {
    int changes = 0;
    for (std::size_t i = 0; i < project.Objects().size() && i < 3; ++i) {
        TRObject* object = project.Objects()[i].get();
        object->SetTimeStartField(object->TimeStart() + 100);
        project.History_AddModify(object, undohtObject, undoIncrement);
        ++changes;
    }
    if (!project.Objects().empty()) {
        project.DeleteObject(project.Objects().back().get(), true);
        ++changes;
    }
    for (int i = 0; i < changes && project.History_CanUndo(); ++i)
        project.History_Undo();
    for (int i = 0; i < changes && project.History_CanRedo(); ++i)
        project.History_Redo();
}

void Walk(TRProject& project) {
    for (const std::int32_t t : {0, project.TimeEnd() / 2, project.TimeEnd()})
        project.SetTimePosition(t);
}

// Saves the opened project and opens what was saved: it opens, with the same objects.
void SaveAndOpenAgain(TRProject& project) {
    const QString package = Scratch().filePath("saved.qmb");
    if (project.SaveToFile(package).isEmpty()) {
        const std::size_t objects = project.Objects().size();
        TRProject again;
        require(again.OpenFromFile(package).isEmpty());
        require(again.Objects().size() == objects);
    }
    QFile::remove(package);
    QFile::remove(Scratch().filePath("saved_backup.qmb"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Program* program = new Program;
    (void)program;
    TempRoot = Scratch().filePath("QMBTemp") + '/';
    const QString folder = TempRoot + "recovered/";
    require(QDir().mkpath(folder));
    require(fuzz::WriteFolder(data, size, folder));
    {
        TRProject project;
        if (project.OpenFromFile(folder).isEmpty()) {
            Walk(project);
            EditUndoAndRedo(project);
            Walk(project);
            SaveAndOpenAgain(project);
        }
    }
    QDir(folder).removeRecursively();
    require(QDir(TempRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    return 0;
}
