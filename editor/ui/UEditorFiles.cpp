// Projects in and out of the editor's slots: the open and save workers under the progress form,
// closing the active project with its save question, the name of a new project, the File
// menu's commands and the rules that enable them. The rules run when the event loop is about
// to wait and before the File menu opens.

#include "core/UREditorServices.h"
#include "core/URFileFilter.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URShortTake.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URStyle.h"
#include "editor/URRecoveryCopies.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "platform/system/Allocator.h"
#include "platform/system/OpenFolder.h"
#include "platform/system/SessionEnd.h"
#include "properties/ui/URPropertiesPages.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

namespace {

const QString NewProjectBase = "Untitled Project";
const QString ProjectFilter = "Tavrin Project (*.qmb)|*.qmb";
// Open takes a project or a video, which becomes a new project of its own.
const QString OpenFilter =
    "All (*.qmb;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv;*.webm)|"
    "*.qmb;*.avi;*.asf;*.wmv;*.wm;*.mp4;*.m4v;*.mov;*.mkv;*.webm|" +
    ProjectFilter +
    "|Audio Visual Interleave (*.avi)|*.avi|Advanced Systems Format (*.asf)|*.asf|"
    "Windows Media Video (*.wmv,* .wm)|*.wmv;*.wm|"
    "Moving Pictures Experts Group (*.mp4;*.m4v;*.mov)|*.mp4;*.m4v;*.mov|"
    "Matroska Media Container (*.mkv)|*.mkv|WebM Media Container (*.webm)|*.webm";

bool IsProjectFile(const QString& fileName) {
    return fileName.endsWith(".qmb", Qt::CaseInsensitive);
}

// The least number a name asks of the new project's name: 0 for a name not beginning with the
// base, the number after the base plus one, 1 for the base followed by anything else.
int NumberAfterBase(const QString& name) {
    if (!name.startsWith(NewProjectBase, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int value = name.mid(NewProjectBase.size()).toInt(&ok);
    return ok ? value + 1 : 1;
}

} // namespace

int TEditor::Ask(const QString& text, int buttons, int icon) {
    return RunDimmed(this, [&] { return EditorDialogs().Message(this, text, buttons, icon); });
}

int TEditor::FreeSlot() const {
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (!Projects[slot])
            return slot;
    return 0;
}

void TEditor::ShowIntroWhenIdle() {
    if (!ActiveProject)
        UpdateInterface();
}

void TEditor::ShowIntroFolder(TRIntroPage::TRPage page, const QString& folder) {
    panelIntro->PopulateMenuList(page);
    panelIntro->SetListFolder(page, folder);
}

bool TEditor::EnoughSpaceToOpen(std::int64_t size) {
    const std::int64_t free = EditorDialogs().FreeDiskSpace(TempRoot);
    if (free < 0 || free >= size)
        return true;
    Ask(QString("The project cannot be opened.\r\r"
                "There is not enough space available on the disk %1.\r"
                "Please free up %2 KB of disk space.\r")
            .arg(QDir::toNativeSeparators(TempRoot))
            .arg(size / 1024),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
    return false;
}

void TEditor::OpenProject() {
    const QString path = ProjectToOpen.trimmed();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString where = info.absolutePath() + "/\r" + info.fileName() + "\r";
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (Projects[slot] && Projects[slot]->Path + Projects[slot]->FileName == path) {
            Ask("The project is already opened.\r" + where, TRMessageBox::MB_OK,
                TRMessageBox::MB_ICONERROR);
            ShowIntroWhenIdle();
            return;
        }
    if (!FreeSlot())
        return;
    const bool recovery = info.isDir();
    if (!EnoughSpaceToOpen(recovery ? 0 : info.size())) {
        ShowIntroWhenIdle();
        return;
    }
    auto project = std::make_unique<TRProject>();
    QString error;
    bool failed = false;
    const bool canceled = EditorDialogs().Progress("Loading...", [&] {
        try {
            error = project->OpenFromFile(path);
        } catch (const std::exception&) {
            failed = true;
        }
    });
    failed = failed || !error.isEmpty();
    // A folder left by a crash stays whole for the next start, whatever went wrong. What is
    // done with it next is done with the folder the load locked.
    platform::system::OpenFolder loaded;
    const auto dropProject = [&] {
        loaded = project->TakeFailedRecoveryFolder();
        if (recovery && SameTempFolder(project->TempFolder, path)) {
            loaded = OpenTempFolder(project->TempFolder);
            ReleaseTempFolder(project->TempFolder);
            project->TempFolder = NewProjectTempFolder();
        }
        project.reset();
    };
    if (canceled || failed) {
        dropProject();
        // A take killed before any of its tracks held a sample holds nothing of the user's: it
        // goes, and the user is told once. A folder that does not open now never will: it
        // leaves the offer, whole, and the user is told where it is (unless another Tavrin
        // holds it, which the lock tells).
        // Read before the folder goes.
        const QDateTime started = TakeStartTime(path);
        if (failed && !canceled && recovery && ClearTooShortTake(loaded, path)) {
            FTooShort.append(started);
            if (!FOfferingRecovery)
                ReportUnrecovered();
        } else if (failed && !canceled && recovery && !IsFileLocked(path) &&
                   GiveUpRecoveryFolder(path, error)) {
            FUnrecovered.append({path, error});
            if (!FOfferingRecovery)
                ReportUnrecovered();
        } else if (failed && !canceled) {
            Ask("The project cannot be opened.\r" + where + error, TRMessageBox::MB_OK,
                TRMessageBox::MB_ICONWARNING);
        }
        if (!FOfferingRecovery)
            ShowIntroWhenIdle();
        return;
    }
    if (recovery) {
        // The takes too short to keep, newer than this project, are told of before it opens. A
        // track the take was killed too early to fill (a screen track with no picture yet, a
        // sound track with no sound) holds nothing to keep; a lost picture is told.
        ReportTooShort();
        const QStringList emptied = RemoveTracksHoldingNothing(project->TempFolder);
        QString kept;
        if (!KeepUnloadedTracks(*project, kept)) {
            // Tracks the project does not hold would go with it at its close: it does not open,
            // and its folder waits, whole, for a start that can set them aside.
            dropProject();
            Ask("The project cannot be opened.\r" + where +
                    "The tracks of its recording that could not be loaded cannot be set aside: " +
                    kept + "\rIts folder is kept as it is and offered again at the next start.",
                TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
            if (!FOfferingRecovery)
                ShowIntroWhenIdle();
            return;
        }
        Ask(RecoveredProjectMessage(project->TempFolder, emptied), TRMessageBox::MB_OK,
            TRMessageBox::MB_ICONWARNING);
        // The folder is no package: saving goes through Save As.
        project->Path.clear();
        project->FileName.clear();
        if (!kept.isEmpty())
            Ask(kept, TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
    }
    project->CheckObjectProperties();
    ClickProject(AddProject(std::move(project)));
    if (info.isFile()) {
        AddRecentProject(SettingsRecord, path);
        UpdateRecentProjects();
    }
}

void TEditor::SaveProject() {
    if (ActiveProject)
        ErrorProjectSave = ActiveProject->SaveToFile(ProjectToSave);
}

bool TEditor::RunSave(const QString& stepPrefix) {
    ErrorProjectSave.clear();
    const bool canceled = EditorDialogs().Progress("Saving...", [this] { SaveProject(); });
    SaveLastStep(SettingsRecord, ActiveProject, stepPrefix + " Saving End" + ErrorProjectSave);
    if (!ErrorProjectSave.isEmpty()) {
        Ask("The project cannot be saved.\r" + ErrorProjectSave, TRMessageBox::MB_OK,
            TRMessageBox::MB_ICONERROR);
        return false;
    }
    // A cancelled save is no save: a close that asked for it must not go on and delete the
    // project, nor may the file it meant to write be listed.
    if (canceled)
        return false;
    AddRecentProject(SettingsRecord, ActiveProject->Path + ActiveProject->FileName);
    UpdateRecentProjects();
    UpdateCaption();
    return true;
}

bool TEditor::SaveCommand() {
    if (!ActiveProject || Recording())
        return false;
    Stop();
    SaveLastStep(SettingsRecord, ActiveProject, "Save Project Execute");
    if (ActiveProject->FileName.isEmpty())
        return SaveAsCommand();
    SaveLastStep(SettingsRecord, ActiveProject, "Save Start");
    StoreViewState();
    SaveLastStep(SettingsRecord, ActiveProject, "Save Saving...");
    ProjectToSave.clear();
    return RunSave("Save");
}

bool TEditor::SaveAsCommand() {
    if (!ActiveProject || Recording())
        return false;
    Stop();
    const QString start =
        ActiveProject->FileName.isEmpty()
            ? QDir(SettingsRecord.LastProjectFolder.text()).filePath(ActiveProject->ObjectName())
            : ActiveProject->Path + ActiveProject->FileName;
    ActiveProject->AutoSave();
    SaveLastStep(SettingsRecord, ActiveProject, "Save Dialog Execute");
    QString file = RunDimmed(this, [&] {
        return EditorDialogs().SaveFileName(this, start, QtFileFilter(ProjectFilter));
    });
    SaveLastStep(SettingsRecord, ActiveProject, "Save Dialog Execute End");
    if (file.isEmpty())
        return false;
    if (!IsProjectFile(file))
        file += ".qmb";
    SettingsRecord.LastProjectFolder.setText(QFileInfo(file).absolutePath());
    SaveLastStep(SettingsRecord, ActiveProject, "SaveAs StartSave");
    StoreViewState();
    SaveLastStep(SettingsRecord, ActiveProject, "SaveAs Saving...");
    ProjectToSave = file;
    if (!RunSave("SaveAs"))
        return false;
    ActiveProject->SetObjectName(QFileInfo(file).completeBaseName());
    UpdateCaption();
    UpdateTabs();
    if (!ActiveProject->SelectedObject || ActiveProject->SelectedObject == ActiveProject) {
        ActiveProject->LastIndexShowProperties = -1;
        FInspector->ShowObjectProperties();
    }
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (Projects[slot].get() == ActiveProject)
            FProjectActions[slot]->setText(ActiveProject->ObjectName());
    return true;
}

int TEditor::CloseActiveProject() {
    if (!ActiveProject)
        return 1;
    Stop();
    SaveLastStep(SettingsRecord, ActiveProject, "Close Active Project");
    if (ActiveProject->Modified()) {
        const bool saved = !ActiveProject->FileName.isEmpty();
        QString text = QString("Save changes to the project '%1' ?")
                           .arg(saved ? ActiveProject->FileName : ActiveProject->ObjectName());
        if (!saved)
            text += "\rIt will be completely deleted unless saved.";
        const int answer = Ask(text, TRMessageBox::MB_YESNOCANCEL, TRMessageBox::MB_ICONQUESTION);
        // A Save As cancelled after Yes keeps the project as surely as Cancel does.
        if (answer == TRMessageBox::IDYES ? !SaveCommand() : answer != TRMessageBox::IDNO)
            return 2;
    }
    int slot = 1;
    while (Projects[slot].get() != ActiveProject)
        ++slot;
    SetSelectedObject(nullptr, true);
    SetActiveProject(nullptr);
    Projects[slot].reset();
    // What the project held goes back to the system.
    platform::system::giveBackFreedMemory();
    FProjectActions[slot]->setChecked(false);
    FProjectActions[slot]->setVisible(false);
    setWindowTitle("Tavrin");
    for (int other = 1; other <= SlotCount; ++other)
        if (Projects[other]) {
            FMenus[6]->setEnabled(true);
            ClickProject(other);
            return 1;
        }
    FMenus[6]->setEnabled(false);
    UpdateInterface();
    // With nothing left open the user most likely reopens a project next.
    panelIntro->ShowPage(TRIntroPage::pageProjects);
    return 1;
}

QString TEditor::GetNewProjectName() const {
    int number = 0;
    const auto take = [&number](const QString& name) {
        number = std::max(number, NumberAfterBase(name));
    };
    const QDir folder(SettingsRecord.LastProjectFolder.text());
    if (!SettingsRecord.LastProjectFolder.isEmpty())
        for (const QFileInfo& entry :
             folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (IsProjectFile(entry.fileName()))
                take(entry.completeBaseName());
    for (int slot = 1; slot <= SlotCount; ++slot)
        if (Projects[slot])
            take(QFileInfo(Projects[slot]->ObjectName()).completeBaseName());
    return number == 0 ? NewProjectBase : NewProjectBase + " " + QString::number(number);
}

void TEditor::NewProjectCommand() {
    if (!FreeSlot())
        return;
    Stop();
    panelIntro->hide();
    QString name = GetNewProjectName();
    int width = 1280;
    int height = 720;
    if (RunDimmed(this,
                  [&] { return EditorDialogs().NewBlankProject(this, name, width, height); })) {
        auto project = std::make_unique<TRProject>();
        project->SetProjectSize(width, height);
        project->SetProjectOriginalSize(width, height);
        // A name of nothing but characters a file cannot hold falls back to a numbered one.
        project->SetObjectName(name.isEmpty() ? GetNewProjectName() : name);
        project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
        project->SetModified(true);
        ClickProject(AddProject(std::move(project)));
    }
    ShowIntroWhenIdle();
}

void TEditor::OpenProjectCommand() {
    Stop();
    if (!FreeSlot())
        return;
    const QString file = RunDimmed(this, [&] {
        SaveLastStep(SettingsRecord, ActiveProject, "Open Dialog Execute");
        const QString chosen = EditorDialogs().OpenFileName(
            this, SettingsRecord.LastProjectFolder.text(), QtFileFilter(OpenFilter));
        SaveLastStep(SettingsRecord, ActiveProject, "Open Dialog End");
        return chosen;
    });
    if (file.isEmpty())
        return;
    panelIntro->hide();
    if (!IsProjectFile(file)) {
        NewProjectFromMedia(file, otVideo);
        return;
    }
    SaveLastStep(SettingsRecord, ActiveProject, "OpenProject");
    SettingsRecord.LastProjectFolder.setText(QFileInfo(file).absolutePath());
    ProjectToOpen = file;
    OpenProject();
    SaveLastStep(SettingsRecord, ActiveProject, "OpenProject End");
}

void TEditor::RecentExecute(int tag) {
    if (tag < 1 || tag > 10 || TimerOpenProject->isActive())
        return;
    Stop();
    SaveLastStep(SettingsRecord, ActiveProject, "OpenProjectRecent");
    ProjectToOpen = SettingsRecord.RecentProjects.Slots[tag].text();
    OpenProject();
    SaveLastStep(SettingsRecord, ActiveProject, "OpenProjectRecent End");
}

void TEditor::UpdateRecentProjects() {
    FRecentMenu->clear();
    const QStringList recent = ListEntries(SettingsRecord.RecentProjects);
    for (int tag = 1; tag <= recent.size(); ++tag) {
        const QString& file = recent[tag - 1];
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        // The caption is the project's name; "&" in it is no mnemonic.
        QAction* item = FRecentMenu->addAction(
            QFileInfo(file).fileName().chopped(4).toLower().replace('&', "&&"));
        item->setToolTip(file);
        item->setData(tag);
        item->setProperty("category", QString("Open Recent"));
        const QString step = item->text();
        connect(item, &QAction::triggered, this, [this, tag, step] {
            SaveLastStep(SettingsRecord, ActiveProject, step);
            RecentExecute(tag);
        });
    }
    panelIntro->UpdateRecentProjects();
}

void TEditor::CloseCommand() {
    if (!Recording())
        CloseActiveProject();
}

void TEditor::CloseAllCommand() {
    if (Recording())
        return;
    while (ActiveProject)
        if (CloseActiveProject() == 2)
            return;
}

void TEditor::EndSession() {
    const QString before = SettingsRecord.LastStep.text();
    if (ActiveProject)
        StoreViewState();
    for (const auto& project : Projects)
        if (project && project->Modified())
            project->AutoSave();
    RescueRecordingAtSessionEnd();
    // A project with nothing unsaved (its tracks rescued just now would be) leaves nothing
    // behind, as a close would: the next start must not offer to recover it.
    for (const auto& project : Projects)
        if (project && !project->Modified())
            project->DropTempFolder();
    QString step = before;
    if (SettingsRecord.LastStep.text() != before)
        step += " : " + SettingsRecord.LastStep.text();
    SaveLastStep(SettingsRecord, ActiveProject, "EndSession:" + step);
}

void TEditor::WatchSessionEnd(std::function<void()> finish) {
    FSessionEnd = std::make_unique<platform::system::SessionEnd>();
    connect(FSessionEnd.get(), &platform::system::SessionEnd::Ending, this,
            [this, finish = std::move(finish)] {
                EndSession();
                if (finish)
                    finish();
                std::_Exit(0);
            });
}

void TEditor::CreateRecoveryCopies() {
    const auto projects = [this] {
        std::vector<TRProject*> open;
        for (const auto& project : Projects)
            if (project)
                open.push_back(project.get());
        return open;
    };
    const auto busy = [projects] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton || EditorServices().Playing())
            return true;
        const auto open = projects();
        return std::any_of(open.begin(), open.end(),
                           [](const TRProject* project) { return project->Exporting; });
    };
    // Copies that keep failing are told in a strip over the canvas (placed by FormResize),
    // which stays out of the user's way.
    auto* notice = new QLabel(FClient);
    notice->setObjectName(RecoveryNoticeName);
    notice->setWordWrap(true);
    notice->setMargin(Scaled(6, this));
    notice->setStyleSheet("background: #fff3c4; color: #3a2c00;");
    notice->hide();
    FRecoveryCopies = std::make_unique<TRRecoveryCopies>(
        projects, busy, TRRecoveryCopies::DefaultDelayMs, [this, notice](const QString& text) {
            notice->setText(text);
            notice->setVisible(!text.isEmpty());
            FormResize();
        });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
            FRecoveryCopies.get(), [copies = FRecoveryCopies.get()] { copies->Check(); });
}

void TEditor::ExitCommand() {
    close();
}

void TEditor::CreateFileActions() {
    Command("actNewProject", "&New Blank", "File", QKeySequence("Ctrl+N"),
            [this] { NewProjectCommand(); });
    Command("actOpenProject", "&Open", "File", QKeySequence("Ctrl+O"),
            [this] { OpenProjectCommand(); });
    FRecentMenu = new QMenu("O&pen Recent", this);
    FRecentMenu->menuAction()->setObjectName("actOpenRecent");
    Command("actSaveProject", "&Save", "File", QKeySequence("Ctrl+S"), [this] { SaveCommand(); });
    Command("actSaveAs", "S&ave As", "File", {}, [this] { SaveAsCommand(); });
    Command("actClose", "&Close", "File", QKeySequence("Ctrl+W"), [this] { CloseCommand(); });
    Command("actCloseAll", "C&lose All", "File", {}, [this] { CloseAllCommand(); });
    Command("actExit", "E&xit", "File", {}, [this] { ExitCommand(); });
    const auto slotFree = [this] { return FreeSlot() != 0 && !Recording(); };
    Rule({"actNewProject", "actOpenProject"}, slotFree);
    Rule({"actOpenRecent"}, [=, this] { return slotFree() && !FRecentMenu->isEmpty(); });
    Rule({"actSaveProject", "actSaveAs", "actClose", "actCloseAll"},
         [this] { return ActiveProject && !Recording(); });
    UpdateRecentProjects();
}
