#include "objects/URProjectCaptions.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "objects/URPropCaption.h"

TRCaptionRecords CollectProjectCaptions(TRProject& project) {
    TRCaptionRecords captions;
    for (const auto& object : project.Objects()) {
        if (object->ObjectType() != otCaption)
            continue;
        if (const auto* group = object->Get<TRPropCaption>(ptCaption))
            captions.push_back(
                TRCaptionRecord{object->TimeStart(), object->TimeEnd(), group->FCaption});
    }
    return captions;
}

void ExportProjectCaptions(TRProject& project, const QString& fileName) {
    SaveSubRipFile(fileName, CollectProjectCaptions(project));
}

namespace {

void AddCaptionObject(TRProject& project, std::int32_t playhead, const TRCaptionRecord& record) {
    project.SetTimePosition(playhead + record.TimeStart);
    std::unique_ptr<TRObject> object = CreateObjectOfType(&project, otCaption);
    if (!object)
        return;
    TRObject* added = project.AddObject(std::move(object));
    added->SetTimeStartField(playhead + record.TimeStart);
    added->SetTimeEnd(playhead + record.TimeEnd);
    if (auto* group = added->Get<TRPropCaption>(ptCaption))
        group->FCaption = record.Caption;
    // Recorded once complete, so a redo brings back the caption as imported.
    project.History_AddInsertDelete(added, undoInsert, undoCurrent);
}

} // namespace

void AddProjectCaptions(TRProject& project, const TRCaptionRecords& captions) {
    if (captions.empty())
        return;
    const std::int32_t playhead = project.TimePosition();
    project.History_Increment();
    for (const TRCaptionRecord& record : captions)
        AddCaptionObject(project, playhead, record);
    // Imported captions are meant to be seen, as a caption added by hand is.
    if (TRPropBase* style = project.GetProperty(ptClosedCaptioning, true))
        style->SetChecked(true);
    project.SetModified(true);
    project.UpdateTimeEnd();
    project.SetTimePosition(playhead);
    EditorServices().RepaintScene();
    EditorServices().RepaintTimeline();
}

int ImportProjectCaptions(TRProject& project, const QString& fileName) {
    EditorServices().Stop();
    const TRSubRipRead read = LoadSubRipFile(fileName);
    AddProjectCaptions(project, read.Captions);
    return read.ErrorLine;
}
