#include "objects/URProjectCaptions.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "objects/URPropCaption.h"

#include <algorithm>
#include <numeric>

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

// A caption's times on the project's timeline, both held to the latest time it holds.
struct TRPlacedCaption {
    std::int32_t Start = 0;
    std::int32_t End = 0;
    bool Cut = false;
};

TRPlacedCaption Place(std::int32_t playhead, const TRCaptionRecord& record) {
    const auto at = [playhead](std::int32_t time) {
        return std::int32_t(std::min<std::int64_t>(std::int64_t(playhead) + time, MaxStoredTimeMs));
    };
    return {at(record.TimeStart), at(record.TimeEnd),
            std::int64_t(playhead) + record.TimeEnd > MaxStoredTimeMs};
}

// The tracks of captions added together: none on a track that an object already in the project
// uses within the captions' span, and overlapping captions of the batch on different tracks,
// each on the lowest one free at its start (captions taken by start). One pass over the project
// and a sort of the batch, however many captions there are.
std::vector<std::int32_t> BatchTracks(const TRProject& project,
                                      const std::vector<TRPlacedCaption>& placed) {
    std::vector<std::int32_t> tracks(placed.size(), 0);
    if (placed.empty())
        return tracks;
    std::int32_t first = placed.front().Start, last = placed.front().End;
    for (const TRPlacedCaption& caption : placed) {
        first = std::min(first, caption.Start);
        last = std::max(last, caption.End);
    }
    std::array<bool, SearchedTrackCount> busy{};
    for (const auto& object : project.Objects())
        if (object->TimeStart() <= last && object->TimeEnd() >= first && object->Track() >= 0 &&
            object->Track() < SearchedTrackCount)
            busy[std::size_t(object->Track())] = true;
    std::vector<std::size_t> order(placed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&placed](std::size_t a, std::size_t b) {
        return placed[a].Start < placed[b].Start;
    });
    std::array<std::int64_t, SearchedTrackCount> freeAfter;
    freeAfter.fill(INT64_MIN);
    for (const std::size_t i : order) {
        for (std::size_t t = 0; t < busy.size(); ++t) {
            if (busy[t] || freeAfter[t] >= placed[i].Start)
                continue;
            tracks[i] = std::int32_t(t);
            freeAfter[t] = placed[i].End;
            break;
        }
    }
    return tracks;
}

void AddCaptionObject(TRProject& project, const TRPlacedCaption& placed, std::int32_t track,
                      const QString& text) {
    std::unique_ptr<TRObject> object = CreateObjectOfType(&project, otCaption);
    if (!object)
        return;
    TRObject* added = project.AddObject(std::move(object));
    // Both ends exactly as the file has them: snapping only one end to the frame grid would
    // move every cue's length on each import and export.
    added->SetTimeStartField(placed.Start);
    added->SetTimeEndField(placed.End);
    added->SetTrack(track);
    added->SetTimePosition(project.TimePosition());
    if (auto* group = added->Get<TRPropCaption>(ptCaption))
        group->FCaption = text;
    // Recorded once complete, so a redo brings back the caption as imported.
    project.History_AddInsertDelete(added, undoInsert, undoCurrent);
}

} // namespace

TRImportNotes AddProjectCaptions(TRProject& project, const TRCaptionRecords& captions) {
    if (captions.empty())
        return {};
    const std::int32_t playhead = project.TimePosition();
    std::vector<TRPlacedCaption> placed;
    placed.reserve(captions.size());
    for (const TRCaptionRecord& record : captions)
        placed.push_back(Place(playhead, record));
    const std::vector<std::int32_t> tracks = BatchTracks(project, placed);
    project.History_Increment();
    TRImportNotes notes;
    {
        const TRBatchAdding batch(project);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            AddCaptionObject(project, placed[i], tracks[i], captions[i].Caption);
            if (placed[i].Cut)
                notes.Add(QStringLiteral("Caption %1 reaches past the latest time a project "
                                         "holds; it was cut short there.")
                              .arg(i + 1));
        }
    }
    // Imported captions are meant to be seen, as a caption added by hand is.
    if (TRPropBase* style = project.GetProperty(ptClosedCaptioning, true))
        style->SetChecked(true);
    project.SetModified(true);
    project.UpdateTimeEnd();
    project.SetTimePosition(playhead);
    EditorServices().RepaintScene();
    EditorServices().RepaintTimeline();
    return notes;
}

TRCaptionImport ImportProjectCaptions(TRProject& project, const QString& fileName) {
    EditorServices().Stop();
    TRSubRipRead read = LoadSubRipFile(fileName);
    TRCaptionImport import{read.ErrorLine, std::move(read.Notes)};
    import.Notes += AddProjectCaptions(project, read.Captions);
    return import;
}

QString CaptionImportMessage(const QString& fileName, const TRCaptionImport& import) {
    QStringList lines = import.Notes.Lines();
    if (import.ErrorLine != 0)
        lines.prepend(SubRipImportError(fileName, import.ErrorLine));
    return lines.join('\r');
}
