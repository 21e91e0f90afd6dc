// The intro page's item commands on the file selected in its folder list: Play opens it with
// its own program, Edit makes it a new project of its own, Delete removes it from the disk after
// a question. A media file opened from the File menu becomes a new project the same way.

#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URTempFolders.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "platform/imaging/ImageFile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int NewProjectWidth = 1280;
constexpr int NewProjectHeight = 720;

// The kind of object a listed file becomes; false for a file the editor does not take (a
// ".jpeg" among them: the lists never show one).
bool ItemObjectType(const QString& file, TRObjectType& type) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    const auto among = [&suffix](std::initializer_list<const char*> suffixes) {
        for (const char* one : suffixes)
            if (suffix == QLatin1String(one))
                return true;
        return false;
    };
    if (among({"mp4", "wmv"}))
        type = otVideo;
    else if (among({"bmp", "png", "jpg", "tif", "heif"}))
        type = otImage;
    else if (among({"gif", "webp"}))
        // An animation plays as a video; a single picture is an image.
        type = platform::imaging::imageFrameCount(file) > 1 ? otVideo : otImage;
    else if (among({"m4a", "wav", "mp3"}))
        type = otAudio;
    else
        return false;
    return true;
}

} // namespace

bool TEditor::NewProjectFromMedia(const QString& file, TRObjectType type) {
    if (!FreeSlot())
        return false;
    auto project = std::make_unique<TRProject>();
    project->SetProjectSize(NewProjectWidth, NewProjectHeight);
    project->SetProjectOriginalSize(NewProjectWidth, NewProjectHeight);
    project->SetObjectName(GetNewProjectName());
    project->InterfaceOptions.DesignScale = ComputeDesignScale(NewProjectWidth, NewProjectHeight);
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting) {
        waiting->Show();
        waiting->UpdateInfo("Loading the file...");
    }
    std::int32_t width = 0, height = 0;
    const TRObject* added = project->AddMedia(type, file, width, height);
    if (waiting) {
        waiting->UpdateInfo({});
        waiting->Close();
    }
    if (!added) {
        project.reset();
        ShowIntroWhenIdle();
        return false;
    }
    // A picture or a video sizes the project; sound leaves it at the default size.
    if (width > 0 && height > 0) {
        project->SetProjectSize(width, height);
        project->SetProjectOriginalSize(width, height);
        project->InterfaceOptions.DesignScale = ComputeDesignScale(width, height);
    }
    project->ShrinkTimeEnd();
    ClickProject(AddProject(std::move(project)));
    return true;
}

void TEditor::PlayItemCommand() {
    panelIntro->OpenItem(panelIntro->SelectedPath());
}

void TEditor::EditItemCommand(const QString& file) {
    TRObjectType type = otBase;
    if (file.isEmpty() || !FreeSlot())
        return;
    panelIntro->hide();
    if (!ItemObjectType(file, type)) {
        ShowIntroWhenIdle();
        return;
    }
    NewProjectFromMedia(file, type);
}

void TEditor::DeleteItemCommand(const QString& file) {
    if (!QFileInfo(file).isFile())
        return;
    TRWaitingReporter* waiting = InstalledWaiting();
    if (waiting)
        waiting->Show();
    const bool locked = IsFileLocked(file);
    if (waiting)
        waiting->Close();
    if (locked) {
        Ask("The action can't be completed because the file is open in another program.\r"
            "Close the file and try again.",
            TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
        return;
    }
    if (!RunDimmed(this, [&] {
            return ConfirmCommand(
                this, "Are you sure you want to permanently Delete the file?\r" + file + "\r",
                cmDelete);
        }))
        return;
    QFile::remove(file);
    panelIntro->RefreshItemButtons();
}

void TEditor::CreateIntroItemCommands() {
    Command("actPlayItem", "Play Item", "Intro", {}, [this] { PlayItemCommand(); });
    Command("actEditItem", "Edit Item", "Intro", {},
            [this] { EditItemCommand(panelIntro->SelectedPath()); });
    Command("actDeleteItem", "Delete Item", "Intro", {},
            [this] { DeleteItemCommand(panelIntro->SelectedPath()); });
    const auto fileSelected = [this] {
        return !ActiveProject && !panelIntro->SelectedPath().isEmpty();
    };
    Rule({"actPlayItem", "actDeleteItem"}, fileSelected);
    Rule({"actEditItem"}, [=, this] { return fileSelected() && FreeSlot() != 0; });
    connect(panelIntro, &TRIntroPage::EditItemClicked, this, &TEditor::EditItemCommand);
    connect(panelIntro, &TRIntroPage::DeleteItemClicked, this, &TEditor::DeleteItemCommand);
}
