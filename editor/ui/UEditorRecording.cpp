// The recording commands: the editor hands the screen to the recorder tool bar and takes the
// result back. Record && Edit makes a new project of the recording's tracks, Screen Recording
// adds them to the active project, Quick Record records straight into a file and shows it. The
// recorder's quick setup comes first when the user keeps it on.
// A recording whose tracks cannot be loaded is never thrown away: its folder stays for the next
// start to recover, and the user is told where it is.

#include "core/URExportForms.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URMessageBox.h"
#include "core/ui/URShowNow.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "editor/ui/URScene.h"
#include "media/UCursorReader.h"
#include "platform/system/OpenFolder.h"

#include <QAction>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QScopeGuard>
#include <QTreeView>
#include <cerrno>
#include <exception>

namespace {

QString Digit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString SourceDigits(const TRRecordedSources& s) {
    return Digit(s.Screen) + Digit(s.Camera) + Digit(s.Mic) + Digit(s.Sound);
}

void Step(const TRProject* project, const QString& step) {
    SaveLastStep(SettingsRecord, project, step);
}

// Moves the recorded tracks of `from` out of the way of the project's next take, voice-over and
// close, into a folder of their own that the next start offers to recover. A track that cannot be
// moved is linked or copied there and stays in `from` too. Returns that folder, or `from` when
// none could be made (why in `error`).
QString SetTracksAsideForRecovery(const QString& from, QString& error) {
    const QString folder = NewProjectTempFolder(&error);
    if (folder.isEmpty())
        return from;
    // Moved or linked between the two folders held, never onto anything at a name.
    const platform::system::OpenFolder source = OpenTempFolder(from);
    const platform::system::OpenFolder target = OpenTempFolder(folder);
    // A killed recording's cursor track is still a journal under a name of its own.
    QStringList names = RecoverableFileNames();
    names << TCursorReader::UnfinishedName(QStringLiteral("screen.tcf"));
    for (const QString& name : names) {
        const QByteArray entry = QFile::encodeName(name);
        if (name == QLatin1String("project.xml") || !QFileInfo::exists(from + name))
            continue;
        if (source.moveEntry(entry, target, entry))
            continue;
        if (!source.linkEntry(entry, target, entry) && errno != EEXIST)
            QFile::copy(from + name, folder + name);
    }
    ReleaseTempFolder(folder);
    return folder;
}

// What becomes of a folder holding a recording's tracks that could not be loaded.
enum class KeptFolder { OfferedAgain, NotOfferedAgain, OutlivesTheProject };

// What the user is told of where a recording's tracks are kept and what becomes of them.
QString KeptFolderLines(const QString& folder, KeptFolder kept) {
    const QString where = QDir::toNativeSeparators(folder) + QLatin1Char('\r');
    switch (kept) {
    case KeptFolder::OfferedAgain:
        return where + QStringLiteral("and are offered again at the next start.");
    case KeptFolder::NotOfferedAgain:
        return where + QStringLiteral("which Tavrin does not offer again.");
    case KeptFolder::OutlivesTheProject:
        break;
    }
    return where + QStringLiteral("the project's own folder, which stays when the project closes "
                                  "and is offered again at the next start.");
}

// What the user is told of a recording's tracks kept in `folder`: all of them, or the ones a
// recovered project (or a load cut short) could not load.
QString TracksKeptMessage(const QString& folder, bool some, KeptFolder kept) {
    return (some ? QStringLiteral("Some tracks of the recording could not be loaded.\r"
                                  "They are kept in the folder\r")
                 : QStringLiteral("The recording could not be loaded.\r"
                                  "Its tracks are kept in the folder\r")) +
           KeptFolderLines(folder, kept);
}

// Why tracks stay in the project's folder after SetTracksAsideForRecovery: no folder of their own
// could be made (`why`), or a track could not be moved out.
QString NotSetAsideReason(const QString& why) {
    return why.isEmpty() ? QStringLiteral("A track cannot be moved out of the project's folder.")
                         : why;
}

// The file a video-mode recording wrote: sound only gives an M4A file, otherwise the format
// setting chooses, any code outside the list meaning MP4.
QString RecordedFileName(const QString& baseName, const TRRecordedSources& sources) {
    if (!sources.Screen && !sources.Camera)
        return baseName + QStringLiteral(".m4a");
    switch (SettingsRecord.OutputFormat) {
    case 6:
        return baseName + QStringLiteral(".gif");
    case 7:
        return baseName + QStringLiteral(".webp");
    default:
        return baseName + QStringLiteral(".mp4");
    }
}

// The screen recorder's quick setup, when the user keeps it on. Its answer does not matter: the
// tool bar that follows can still be closed without recording.
void RunScreenQuickSetup(TRRecorderLink& recorder) {
    if (SettingsRecord.ShowRecorderWizard)
        recorder.ScreenQuickSetup();
}

// The output name Quick Record hands the recorder: the name saved in the quick setup, without
// its extension, when the user changed the proposal; otherwise empty, so the recorder names the
// file when the recording starts, at that moment rather than when the setup opened.
QString QuickRecordOutputName(TRRecorderLink& recorder) {
    if (!SettingsRecord.ShowVideoWizard)
        return {};
    const QString proposal = ProposedRecordingName(QDateTime::currentDateTime());
    QString fileName;
    if (!recorder.VideoQuickSetup(proposal, fileName))
        return {};
    fileName = fileName.trimmed();
    if (fileName.isEmpty())
        return {};
    const QString name = QFileInfo(fileName).completeBaseName();
    return name == proposal ? QString() : name;
}

} // namespace

QString ProposedRecordingName(const QDateTime& now) {
    // The milliseconds go without padding, unlike every other field.
    return QStringLiteral("Recording ") + now.toString(QStringLiteral("yy-MM-dd hh-mm-ss-")) +
           QString::number(now.time().msec());
}

void TEditor::CreateRecordingCommands() {
    Command("actNewSR", "N&ew Screen Recording", "File", QKeySequence("Ctrl+R"),
            [this] { RecordAndEditCommand(); });
    Command("actNewVideo", "Ne&w Video", "File", QKeySequence("Ctrl+Q"),
            [this] { QuickRecordCommand(); });
    Command("actaddScreenRecording", "&Screen Recording", "Insert", {}, [this] {
        AddScreenRecordingCommand();
    })->setToolTip("Screen Recording");
    Rule({"actNewSR"}, [this] { return FreeSlot() != 0 && !Recording(); });
    Rule({"actaddScreenRecording"}, [this] { return ActiveProject != nullptr; });
    connect(panelIntro, &TRIntroPage::RecordAndEditClicked, Action("actNewSR"), &QAction::trigger);
    connect(panelIntro, &TRIntroPage::QuickRecordClicked, Action("actNewVideo"), &QAction::trigger);
}

void TEditor::ComeBackFromRecording() {
    // The load of the take that follows keeps the event loop away for seconds: the editor is on
    // the screen before it.
    ShowNow(*this);
    raise();
    activateWindow();
}

bool TEditor::KeepUnloadedTracks(const TRProject& project, QString& told) {
    told.clear();
    if (!project.RecordedTracks().Any())
        return true;
    // The recovery has just tried these tracks: another start would fail on them again.
    QString why;
    const QString folder = SetTracksAsideForRecovery(project.TempFolder, why);
    if (project.RecordedTracks().Any()) {
        told = NotSetAsideReason(why);
        return false;
    }
    const bool givenUp =
        GiveUpRecoveryFolder(folder, QStringLiteral("tracks a recovered project could not load"));
    told = TracksKeptMessage(folder, true,
                             givenUp ? KeptFolder::NotOfferedAgain : KeptFolder::OfferedAgain);
    return true;
}

void TEditor::KeepTracksOfFailedTake(TRProject& project, bool some) {
    QString why;
    const QString folder = SetTracksAsideForRecovery(project.TempFolder, why);
    if (!project.RecordedTracks().Any()) {
        Ask(TracksKeptMessage(folder, some, KeptFolder::OfferedAgain), TRMessageBox::MB_OK,
            TRMessageBox::MB_ICONERROR);
        return;
    }
    project.KeepsUnloadedTracks = true;
    Ask(TracksKeptMessage(project.TempFolder, some, KeptFolder::OutlivesTheProject) +
            QStringLiteral("\rThey cannot be set aside: ") + NotSetAsideReason(why),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}

bool TEditor::SetAsideTracksKeptInProject(TRProject& project) {
    if (!project.KeepsUnloadedTracks)
        return true;
    QString why;
    const QString folder = SetTracksAsideForRecovery(project.TempFolder, why);
    if (project.RecordedTracks().Any()) {
        Ask(QStringLiteral("Nothing can be recorded into the project while its folder keeps the "
                           "tracks of a recording that could not be loaded:\r") +
                KeptFolderLines(project.TempFolder, KeptFolder::OutlivesTheProject) +
                QStringLiteral("\rThey cannot be set aside: ") + NotSetAsideReason(why),
            TRMessageBox::MB_OK, TRMessageBox::MB_ICONWARNING);
        return false;
    }
    project.KeepsUnloadedTracks = false;
    Ask(QStringLiteral("The tracks of the recording that could not be loaded are now kept in the "
                       "folder\r") +
            KeptFolderLines(folder, KeptFolder::OfferedAgain),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONINFO);
    return true;
}

bool TEditor::LoadRecording(TRProject& project, const TRRecordedSources& sources,
                            const QString& opening, std::int32_t& width, std::int32_t& height,
                            TRObject*& selected) {
    TRWaitingScope waiting;
    if (!opening.isEmpty())
        waiting.Info(opening);
    const auto page = [&](bool wanted, TRObjectType type, const char* line) {
        if (!wanted || !EnsurePropertiesPageHook)
            return;
        waiting.Info(line);
        EnsurePropertiesPageHook(type);
    };
    try {
        page(sources.Screen, otScreenRecorder,
             "Creating the object inspector [screen recording]...");
        page(sources.Camera, otVideo, "Creating the object inspector [video]...");
        page(sources.Mic || sources.Sound, otAudio, "Creating the object inspector [audio]...");
        waiting.Info("Loading the recording...");
        return project.AddScreenRecorder(sources.Screen, sources.Camera, sources.Mic, sources.Sound,
                                         width, height, selected);
    } catch (const std::exception&) {
        width = height = 0;
        selected = nullptr;
        return false;
    }
}

void TEditor::RecordAndEditCommand() {
    Stop();
    const int slot = FreeSlot();
    TRRecorderLink* recorder = InstalledRecorderLink();
    if (!slot || !recorder || recorder->Working())
        return;
    recorder->SetWorking(true);
    Step(ActiveProject, "NewSR_Start");
    hide();
    Step(ActiveProject, "NewSR_StartConfigurator");
    RunScreenQuickSetup(*recorder);
    Step(ActiveProject, "NewSR_Prepare");
    auto project = std::make_unique<TRProject>();
    project->SetProjectSize(1280, 720);
    project->SetProjectOriginalSize(1280, 720);
    project->SetObjectName(GetNewProjectName());
    project->CreatedFromRecorder = true;
    Step(project.get(), "NewSR_Execute");
    TRRecordedSources sources;
    const bool recorded = recorder->RecordTracks(*project, slot, sources);
    Step(project.get(), "NewSR_Res_" + Digit(recorded));
    ComeBackFromRecording();
    recorder->SetWorking(false);
    Step(project.get(), "NewSR_End" + Digit(recorded));
    if (recorded) {
        Step(project.get(), "Add Screen Recorder_" + SourceDigits(sources));
        panelIntro->hide();
        std::int32_t width = 0, height = 0;
        TRObject* selected = nullptr;
        const bool added = LoadRecording(*project, sources, {}, width, height, selected);
        Step(project.get(),
             "Add Screen Recorder End_" + Digit(added) + "_" + SourceDigits(sources));
        if (added) {
            if (width != 0 && height != 0) {
                project->SetProjectSize(width, height);
                project->SetProjectOriginalSize(width, height);
                project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
                project->ShrinkTimeEnd();
            }
            const int shown = AddProject(std::move(project));
            ClickProject(shown);
            // A track the load skipped would go with the project's close.
            if (Project(shown) && Project(shown)->RecordedTracks().Any())
                KeepTracksOfFailedTake(*Project(shown), true);
        } else {
            // The project goes, its folder with the tracks stays for the next start.
            const QString folder = project->TempFolder;
            ReleaseTempFolder(folder);
            project->TempFolder.clear();
            project.reset();
            UpdateInterface();
            Ask(TracksKeptMessage(folder, false, KeptFolder::OfferedAgain), TRMessageBox::MB_OK,
                TRMessageBox::MB_ICONERROR);
        }
    }
    recorder->TakeScreenshots();
    ShowIntroWhenIdle();
}

void TEditor::AddScreenRecordingCommand() {
    TRRecorderLink* recorder = InstalledRecorderLink();
    if (!ActiveProject || !recorder || recorder->Working())
        return;
    Stop();
    TRProject& project = *ActiveProject;
    if (!SetAsideTracksKeptInProject(project))
        return;
    recorder->SetWorking(true);
    // Whatever happens to the take, the editor is usable after it.
    const auto idle = qScopeGuard([recorder] { recorder->SetWorking(false); });
    hide();
    Step(&project, "AddSR_StartConfigurator");
    RunScreenQuickSetup(*recorder);
    TRRecordedSources sources;
    const bool recorded = recorder->RecordTracks(project, 0, sources);
    ComeBackFromRecording();
    const QStringList screenshots = recorder->TakeScreenshots();
    if (recorded) {
        std::int32_t width = 0, height = 0;
        TRObject* selected = nullptr;
        const std::size_t before = project.Objects().size();
        if (LoadRecording(project, sources, "Creating the object inspector...", width, height,
                          selected)) {
            if (selected)
                SetSelectedObject(selected, false);
            // A track the load skipped would be lost to the project's next take or its close.
            if (project.RecordedTracks().Any())
                KeepTracksOfFailedTake(project, true);
        } else {
            // A load cut short by an exception may have made objects of some tracks first.
            KeepTracksOfFailedTake(project, project.Objects().size() != before);
        }
    } else if (!screenshots.isEmpty() &&
               Ask("Do you want to import the screenshots?", TRMessageBox::MB_YESNO,
                   TRMessageBox::MB_ICONQUESTION) == TRMessageBox::IDYES) {
        TRWaitingScope waiting;
        waiting.Info("Importing the screenshots...");
        if (TRObject* first = project.ImportScreenshots(screenshots))
            SetSelectedObject(first, false);
    }
    UpdateMAXTimelineHScrollbar();
    Scene->update();
    pTimeline->update();
}

void TEditor::QuickRecordCommand() {
    Stop();
    TRRecorderLink* recorder = InstalledRecorderLink();
    if (!recorder || recorder->Working())
        return;
    recorder->SetWorking(true);
    Step(ActiveProject, "NewVR_Start");
    hide();
    const QString name = QuickRecordOutputName(*recorder);
    Step(ActiveProject, "NewVR_Execute");
    TRRecordedSources sources;
    QString baseName;
    const bool recorded = recorder->RecordVideo(SettingsRecord.RecordingsFolders.Slots[1].text(),
                                                name, sources, baseName);
    // The tool bar's settings may have moved the recordings folder before REC: the file is where
    // the folder stands now.
    const QString folder = SettingsRecord.RecordingsFolders.Slots[1].text();
    Step(ActiveProject, "NewVR_Res_" + Digit(recorded));
    ComeBackFromRecording();
    recorder->SetWorking(false);
    Step(ActiveProject, "NewVR_End" + Digit(recorded));
    if (recorded) {
        const QString file = QDir(folder).filePath(RecordedFileName(baseName, sources));
        ShowIntroFolder(TRIntroPage::pageRecordings, folder);
        // The list saw the file while it was being written: its size is read again.
        panelIntro->ReloadList(TRIntroPage::pageRecordings);
        if (QTreeView* list = panelIntro->List(TRIntroPage::pageRecordings)) {
            const QModelIndex item = panelIntro->Model(TRIntroPage::pageRecordings)->index(file);
            if (item.isValid()) {
                list->setCurrentIndex(item);
                list->scrollTo(item);
            }
        }
        panelIntro->ShowPage(TRIntroPage::pageRecordings);
        // Only a file that is there is shown as the result.
        if (!QFileInfo(file).isFile())
            Ask("The recording was not saved:\r" + QDir::toNativeSeparators(file),
                TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
        else if (InstalledExportForms().ShowSummary)
            RunDimmed(this, [&] { InstalledExportForms().ShowSummary(file); });
    }
    recorder->TakeScreenshots();
}
