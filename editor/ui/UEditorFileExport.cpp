// The export commands: the whole project or the timeline selection through the export
// dialog, the canvas at the playhead as a picture, and one clip's sound as an audio file.

#include "editor/ui/UEditorFileExport.h"

#include "core/URExportForms.h"
#include "core/URFormHooks.h"
#include "core/URProject.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/ui/URDimmer.h"
#include "core/ui/URMessageBox.h"
#include "editor/ui/UEditor.h"
#include "editor/ui/UIntroPage.h"
#include "editor/ui/URCommandGuard.h"
#include "editor/ui/UREditorDialogs.h"
#include "objects/kinds/URAudioTrack.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {

// The order of these entries is tied to FrameExportFile: the dialog's filter index counts them
// from 1 and picks the extension at the same place in its table. Adding or moving an entry means
// changing both.
const QString PictureTypes =
    "Bitmap (.bmp)|*.bmp|Portable Network Graphics (.png)|*.png|GIF Image (.gif)|*.gif|"
    "JPEG Image (.jpg)|*.jpg|TIFF Image (.tif)|*.tif|High Efficiency Image File (.heif)|*.heif|"
    "WebP Image (.webp)|*.webp";
// The settings remember the chosen entry by its index alone, so reordering this list makes a
// stored index select another format.
const QString AudioTypes =
    "Wave File (*.wav)|*.wav|MPEG-4 File (*.m4a)|*.m4a|MP3 File (*.mp3)|*.mp3";

} // namespace

QString FrameExportName(const QString& projectName, std::int32_t playHead) {
    QString time = FormatTimeFrames(playHead);
    // Windows file names cannot hold a colon, and a dot left before the last digits would make
    // them read as the file's suffix.
    time.replace(':', '-').replace('.', '-');
    return projectName + ' ' + time;
}

QString FrameExportFile(const QString& fileName, int filterIndex) {
    static const char* const extensions[] = {".bmp", ".png",  ".gif", ".jpg",
                                             ".tif", ".heif", ".webp"};
    // The index counts from 1 and the array from 0: filter 2 gives extensions[1], ".png", while 0
    // or 8 falls back to ".bmp".
    const QString extension =
        filterIndex >= 1 && filterIndex <= 7 ? extensions[filterIndex - 1] : extensions[0];
    // File names keep the letter case the user typed: shot.PNG is a PNG file already.
    if (('.' + QFileInfo(fileName).suffix()).compare(extension, Qt::CaseInsensitive) == 0)
        return fileName;
    // The extension is added, never swapped, so a dot inside a name loses nothing: "shot.jpg"
    // under filter 2 becomes "shot.jpg.png".
    return fileName + extension;
}

void TEditor::CreateExportActions() {
    Command("actExport", "&Export Project", "Export", QKeySequence("Ctrl+E"),
            [this] { ExportProject(false); });
    Command("actExportSelection", "E&xport Timeline Selection", "Export",
            QKeySequence("Ctrl+Alt+E"), [this] { ExportProject(true); });
    Command("actExportFrame", "Ex&port Frame", "Export", {}, [this] { ExportFrameCommand(); });
    Command("actExportAudio", "Export Audio", "Timeline", {}, [this] { ExportAudioCommand(); });
    const auto exportable = [this] { return ActiveProject && !Recording(); };
    Rule({"actExport", "actExportFrame"}, exportable);
    // The rule holds its own copy of exportable, because the local one is gone by the time the
    // rule runs.
    Rule({"actExportSelection"}, [=, this] {
        return exportable() && Timeline.SelectionStart >= 0 && Timeline.SelectionEnd >= 0;
    });
    Rule({"actExportAudio"}, [this] {
        const TRObject* object = SelectedTimelineObject();
        return object && object->HasAudio() && !Recording();
    });
}

void TEditor::ExportProject(bool timelineSelection) {
    Stop();
    // The export dialog is an installed hook; without it the command ends here, before anything is
    // saved.
    if (Recording() || !ActiveProject || !InstalledExportForms().ExportProject)
        return;
    ActiveProject->AutoSave();
    // The two ends may be stored in either order: 300 and 120 export as 120 to 300. If one end is
    // negative, start is negative too, and the whole project is exported with the range 0 to 0.
    const std::int32_t start = std::min(Timeline.SelectionStart, Timeline.SelectionEnd);
    const std::int32_t end = std::max(Timeline.SelectionStart, Timeline.SelectionEnd);
    const bool selection = timelineSelection && start >= 0;
    RunDimmed(this, [&] {
        SaveLastStep(SettingsRecord, ActiveProject, "Export Form");
        InstalledExportForms().ExportProject(selection, selection ? start : 0, selection ? end : 0);
    });
}

void TEditor::ExportFrameCommand() {
    if (!ActiveProject)
        return;
    Stop();
    // A local copy goes to the dialog, so cancelling leaves the remembered filter as it was.
    int filterIndex = SettingsRecord.FrameExportFilter;
    const QString chosen = EditorDialogs().SaveFileOfType(
        this, GetImagesFolder(SettingsRecord),
        FrameExportName(ActiveProject->ObjectName(), Timeline.PlayHead), PictureTypes, QString(),
        filterIndex);
    if (chosen.isEmpty())
        return;
    const QString folder = QFileInfo(chosen).absolutePath();
    AddImagesFolder(SettingsRecord, folder);
    ShowIntroFolder(TRIntroPage::pageImages, folder);
    SettingsRecord.FrameExportFilter = filterIndex;
    // An empty string means the picture was written; any other text is shown to the user as the
    // error.
    const QString error = ActiveProject->ExportFrame(FrameExportFile(chosen, filterIndex), false);
    if (!error.isEmpty())
        Ask(error, TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}

void TEditor::ExportAudioCommand() {
    TRObject* object = SelectedTimelineObject();
    if (!object || !object->HasAudio())
        return;
    Stop();
    int filterIndex = SettingsRecord.AudioExportFilter;
    const QString chosen =
        EditorDialogs().SaveFileOfType(this, GetVideosFolder(SettingsRecord), object->ObjectName(),
                                       AudioTypes, "wav", filterIndex);
    if (chosen.isEmpty())
        return;
    SettingsRecord.AudioExportFilter = filterIndex;
    bool exported = false;
    {
        // The inner block ends the waiting scope as soon as the export returns, before the summary
        // or the error message appears.
        TRWaitingScope waiting;
        exported = object->ExportAudio(chosen);
    }
    // The encoder writes its own extension, so the file may differ from the one chosen.
    const QString written = AudioExportFileName(chosen);
    // Success needs both the encoder's result and a file on disk under the name it really used.
    if (exported && QFileInfo(written).isFile()) {
        if (InstalledExportForms().ShowSummary)
            InstalledExportForms().ShowSummary(written);
        return;
    }
    Ask("The sound of the clip could not be exported:\r" + QDir::toNativeSeparators(written),
        TRMessageBox::MB_OK, TRMessageBox::MB_ICONERROR);
}
