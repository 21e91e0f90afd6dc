/*
 * Keeps a project's objects in their paint order and handles them as a whole: creating, adding,
 * moving and deleting them, handing out ids and tracks, keeping the project's end, and passing the
 * play head and audio calls on to them. The project is itself an object, so its size and
 * background are properties of its own. Objects belong to the project; deleting one first clears
 * the hover, selection and clipboard pointers to it. Transitions, video frames and stills are
 * painted through PaintOnScene, where Exporting and PaintingThumbnail decide what is left out.
 */
#include "core/URProject.h"

#include "core/UREditorServices.h"
#include "core/URPropProjectSize.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URUtils.h"
#include "platform/imaging/ImageFile.h"
#include "platform/render/ContextState.h"

#include <QDate>
#include <QPolygonF>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

// True while a thumbnail is painted: the frame as the canvas shows it at rest (no transition
// steps), without the canvas's own tint around the frame.
bool PaintingThumbnail = false;

// A static inside the function is built on the first call, so kinds can register while other
// files' statics are still being set up, whatever their order.
std::array<TRObjectCreator, ObjectTypeCount>& ObjectCreators() {
    static std::array<TRObjectCreator, ObjectTypeCount> creators{};
    return creators;
}

std::vector<TRProjectHook>& NewProjectDefaults() {
    static std::vector<TRProjectHook> hooks;
    return hooks;
}

constexpr std::int32_t DefaultProjectWidth = 1280;
constexpr std::int32_t DefaultProjectHeight = 720;

// The places of a paint order still free, each taken by its rank among them: a Fenwick tree of
// the free places.
class TRFreePlaces {
public:
    // FCounts[i], counted from 1, holds the free places in the block of i & -i places that ends at
    // i. Each entry passes its sum on to the next larger block, so one pass builds the tree: 5
    // places give 1, 2, 1, 4, 1.
    explicit TRFreePlaces(std::size_t places) : FCounts(places + 1, 0) {
        for (std::size_t i = 1; i <= places; ++i) {
            FCounts[i] += 1;
            if (const std::size_t up = i + (i & (~i + 1)); up <= places)
                FCounts[up] += FCounts[i];
        }
        // FTop is the largest power of two not above the number of places, the first step of the
        // search in Take.
        for (FTop = 1; FTop * 2 <= places;)
            FTop *= 2;
    }
    // Takes the free place of that rank (0: the first still free) and returns it.
    std::size_t Take(std::size_t rank) {
        // Walks down from the widest step: a block with no more free places than `rank` lies
        // wholly before the wanted one, so it is skipped and its count taken off. With 5 places of
        // which place 1 is taken, rank 1 skips the first two places and returns 2. `rank` must be
        // below the number of places still free.
        std::size_t place = 0;
        for (std::size_t step = FTop; step > 0; step /= 2)
            if (place + step < FCounts.size() && FCounts[place + step] <= rank) {
                place += step;
                rank -= FCounts[place];
            }
        // The place counts from 0 and the tree from 1; every block that contains the place loses
        // one free place.
        for (std::size_t i = place + 1; i < FCounts.size(); i += i & (~i + 1))
            --FCounts[i];
        return place;
    }

private:
    std::vector<std::size_t> FCounts;
    std::size_t FTop = 0;
};

bool IsMediaKind(TRObjectType type) {
    return type == otImage || type == otVideo || type == otScreenRecorder;
}

// The id after `id`; a stored id at the integer limit (a damaged file) gets no larger one.
std::int32_t IdAfter(std::int32_t id) {
    return id == INT32_MAX ? id : id + 1;
}

} // namespace

TRPropertiesPageHook EnsurePropertiesPageHook = nullptr;

void RegisterObjectKind(TRObjectType type, TRObjectCreator creator) {
    // The type is used as an array index, hence the test. A later registration for the same kind
    // replaces the earlier one.
    if (type < ObjectTypeCount)
        ObjectCreators()[type] = creator;
}

void RegisterNewProjectDefaults(TRProjectHook hook) {
    auto& hooks = NewProjectDefaults();
    // A hook registered twice is stored once, so it runs only once for a new project.
    if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end())
        hooks.push_back(hook);
}

std::unique_ptr<TRObject> CreateObjectOfType(TRProject* project, int objectType) {
    // The number is checked before it becomes an enum value and an array index. The project's own
    // type is refused too: a project is never one of its objects.
    if (objectType <= otProject || objectType >= otEnd)
        return nullptr;
    const auto type = static_cast<TRObjectType>(objectType);
    if (const TRObjectCreator creator = ObjectCreators()[type])
        return creator(project, type);
    // A kind without a registered creator is still made, as a plain object.
    return std::make_unique<TRObject>(project, type);
}

TRProjectExportOptions DefaultExportOptions() {
    TRProjectExportOptions options;
    options.AudioNormalizeLoudness = SettingsRecord.NormalizeLoudness != 0;
    options.AudioLoudness = SettingsRecord.TargetLoudness;
    return options;
}

std::int32_t TodayDayNumber() {
    // Days are counted from 30 December 1899, as in OLE Automation dates: 1 January 1900 is day 2.
    return static_cast<std::int32_t>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// ---- TRProject ----

TRProject::TRProject()
    : TRObject(this, otProject), SelectedObject(this), FExportOptions(DefaultExportOptions()) {
    FObjectName = QStringLiteral("Untitled Project");
    SetProjectSize(DefaultProjectWidth, DefaultProjectHeight);
    SetProjectOriginalSize(DefaultProjectWidth, DefaultProjectHeight);
    FTimeStart = 0;
    // The setting is in seconds, the time line in ms.
    FTimeEnd = SettingsRecord.DefaultObjectDuration * 1000;
    InterfaceOptions.DateCreated = TodayDayNumber();
    if (TRPropBase* fill = GetProperty(ptBackgroundFill))
        fill->SetChecked(true);
    if (TRPropBase* captions = GetProperty(ptClosedCaptioning))
        captions->SetChecked(true);
    // The hooks run after the built-in defaults, so they can replace them, and before the
    // temporary folder is made.
    for (TRProjectHook hook : NewProjectDefaults())
        hook(*this);
    TempFolder = NewProjectTempFolder(&FTempFolderError);
}

TRProject::~TRProject() {
    // The order matters: the clipboard is cleaned while the objects can still be looked up in
    // FObjects, the history is emptied before the objects go, and the folder is dropped only when
    // no object is left.
    ForgetInClipboard();
    FHistory.ClearList();
    MouseOverObject = nullptr;
    SelectedObject = nullptr;
    FObjects.clear();
    DropTempFolder();
}

void TRProject::DropTempFolder() {
    // Only a numbered folder of the temporary root goes with the project, never a folder the
    // project merely points at, nor tracks the user was told are kept.
    if (IsProjectTempFolder(TempFolder) && !KeepsUnloadedTracks)
        DeleteTempFolder(TempFolder);
    else if (!TempFolder.isEmpty())
        ReleaseTempFolder(TempFolder);
    TempFolder.clear();
}

// The copy buffer outlives the project: it must not keep pointers to it or its objects.
void TRProject::ForgetInClipboard() {
    TRPropertiesClipboard& clipboard = PropertiesClipboard;
    clipboard.Objects.removeIf(
        [this](const TRObject* object) { return object == this || IndexOfObject(object) >= 0; });
    if (clipboard.SourceProject == this) {
        // Closing the project the objects were copied from empties the whole copy buffer, the
        // copied properties with it: Paste Properties has nothing left to paste elsewhere.
        clipboard.Reset();
    }
}

TRObject* TRProject::AddObject(std::unique_ptr<TRObject> object) {
    if (!object)
        return nullptr;
    // The id must be noted before the move, which leaves `object` empty.
    NoteReadingId(*object);
    FObjects.push_back(std::move(object));
    return FObjects.back().get();
}

void TRProject::NoteReadingId(const TRObject& object) {
    // FReadingIds has a value only while a TRBatchAdding exists; otherwise GetNextId searches the
    // objects.
    if (FReadingIds) {
        std::int32_t& next = (*FReadingIds)[object.ObjectType()];
        next = std::max(next, IdAfter(object.ObjectId()));
    }
}

void TRProject::DeleteObject(const TRObject* object) {
    // A pointer that is not in this project is ignored; the search compares addresses and does not
    // follow the pointer.
    if (IndexOfObject(object) >= 0)
        DeleteObjects({object});
}

void TRProject::DeleteObjects(const std::unordered_set<const TRObject*>& objects) {
    // The pointers held elsewhere are cleared before the objects are destroyed. The selection
    // falls back to the project, so it still points at something.
    if (objects.contains(MouseOverObject))
        MouseOverObject = nullptr;
    if (objects.contains(SelectedObject))
        SelectedObject = this;
    PropertiesClipboard.Objects.removeIf(
        [&](const TRObject* object) { return objects.contains(object); });
    std::erase_if(FObjects, [&](const auto& object) { return objects.contains(object.get()); });
}

TRObject* TRProject::FindObjectByUniqueID(std::int32_t uniqueId) {
    // The project answers to its own id as well.
    if (uniqueId == FUniqueID)
        return this;
    for (const auto& object : FObjects)
        if (object->UniqueID() == uniqueId)
            return object.get();
    return nullptr;
}

TRBatchAdding::TRBatchAdding(TRProject& project) : FProject(project) {
    // Holds the next id of each kind for the length of the batch, so that GetNextId looks it up
    // instead of searching the whole list for every object added. It starts at 1, the id GetNextId
    // gives for a kind without objects, and then takes in the objects already there.
    FProject.FReadingIds.emplace();
    FProject.FReadingIds->fill(1);
    for (const auto& object : FProject.FObjects)
        FProject.NoteReadingId(*object);
}

TRBatchAdding::~TRBatchAdding() {
    // Without the table, GetNextId and GetNextTrack search the objects again. The table is dropped
    // whichever batch ends, so a project can have only one batch at a time.
    FProject.FReadingIds.reset();
}

// From the end: the object asked for is most often the one just added.
std::int32_t TRProject::IndexOfObject(const TRObject* object) const {
    for (std::size_t i = FObjects.size(); i-- > 0;)
        if (FObjects[i].get() == object)
            return static_cast<std::int32_t>(i);
    return -1;
}

TRObject* TRProject::InsertObject(std::int32_t index, std::unique_ptr<TRObject> object) {
    if (!object)
        return nullptr;
    const auto count = static_cast<std::int32_t>(FObjects.size());
    // An index outside the list appends the object at the end.
    const std::int32_t at = index < 0 || index > count ? count : index;
    return FObjects.insert(FObjects.begin() + at, std::move(object))->get();
}

void TRProject::InsertObjects(std::vector<TRPlacedObject> objects) {
    // Gives the same list as calling InsertObject for one object after the other, without shifting
    // the list each time. With A and B present, X at 0 and then Y at 0 give Y X A B: Y takes place
    // 0 first, then X takes the first place left, 1.
    const std::size_t before = FObjects.size();
    const std::size_t total = before + objects.size();
    // The last object inserted keeps the place it asked for; each one before it takes the
    // place it asked for among the places the later ones left.
    TRFreePlaces free(total);
    std::vector<std::size_t> places(objects.size());
    for (std::size_t k = objects.size(); k-- > 0;) {
        // The length the list would have had just before this object's turn, which is also the
        // index that appends.
        const std::int32_t count = std::int32_t(before + k);
        const std::int32_t index = objects[k].Index;
        places[k] = free.Take(std::size_t(index < 0 || index > count ? count : index));
    }
    std::vector<std::unique_ptr<TRObject>> order(total);
    for (std::size_t k = 0; k < objects.size(); ++k)
        order[places[k]] = std::move(objects[k].Object);
    // The old objects fill the empty slots in their old order. An empty slot is taken to mean an
    // old object, so every inserted Object must be non-null.
    auto next = FObjects.begin();
    for (auto& slot : order)
        if (!slot)
            slot = std::move(*next++);
    FObjects = std::move(order);
}

void TRProject::MoveObjectTo(const TRObject* object, std::int32_t index) {
    const std::int32_t from = IndexOfObject(object);
    if (from < 0)
        return;
    const auto last = static_cast<std::int32_t>(FObjects.size()) - 1;
    // The index is the place after the move: in A B C D, moving B to 2 gives A C B D. Values
    // outside the list go to its nearest end.
    const std::int32_t to = std::clamp(index, 0, last);
    std::unique_ptr<TRObject> moving = std::move(FObjects[from]);
    FObjects.erase(FObjects.begin() + from);
    FObjects.insert(FObjects.begin() + to, std::move(moving));
}

TRObject* TRProject::FindObject(TRObjectType type, std::int32_t id) const {
    for (const auto& object : FObjects)
        if (object->ObjectType() == type && object->ObjectId() == id)
            return object.get();
    return nullptr;
}

void TRProject::NotifyView() {
    EditorServices().ProjectViewChanged(*this);
}

void TRProject::SetModified(bool value) {
    m_Modified = value;
    NotifyView();
}

std::int32_t TRProject::GetNextId(TRObjectType type) const {
    // During a batch the table already holds the answer, kept up to date by AddObject.
    if (FReadingIds)
        return (*FReadingIds)[type];
    std::int32_t largest = 0;
    for (const auto& object : FObjects)
        if (object->ObjectType() == type)
            largest = std::max(largest, object->ObjectId());
    // One above the largest id, so gaps are not filled again: ids 1 and 4 give 5, and no objects
    // give 1.
    return IdAfter(largest);
}

std::int32_t TRProject::GetNextTrack(std::int32_t startTime, std::int32_t endTime) const {
    // During a batch the search is skipped and the answer is track 0.
    if (FReadingIds)
        return 0;
    std::array<bool, SearchedTrackCount> busy{};
    for (const auto& object : FObjects) {
        const std::int32_t s = object->TimeStart();
        const std::int32_t e = object->TimeEnd();
        const std::int32_t track = object->Track();
        // The ends count as part of the span, so an object that ends at 2000 still blocks its
        // track for one that starts at 2000.
        const bool overlaps = (s <= startTime && e >= endTime) ||
                              (startTime <= s && s <= endTime) || (startTime <= e && e <= endTime);
        // An object on a track outside the searched range marks track 0 as busy, which keeps the
        // index within the array.
        if (overlaps)
            busy[track >= 0 && track < SearchedTrackCount ? track : 0] = true;
    }
    const auto free = std::find(busy.begin(), busy.end(), false);
    // The lowest free track, or track 0 when all are busy.
    return free == busy.end() ? 0 : static_cast<std::int32_t>(free - busy.begin());
}

TRObject* TRProject::GetNextObject() const {
    TRObject* found = nullptr;
    // An object that starts exactly at the playhead is not a next one, so repeated jumps move on.
    // Of several with the same start, the first in the list wins.
    for (const auto& object : FObjects)
        if (object->TimeStart() > FTimePosition &&
            (!found || object->TimeStart() < found->TimeStart()))
            found = object.get();
    return found;
}

TRObject* TRProject::GetPreviousObject() const {
    TRObject* found = nullptr;
    for (const auto& object : FObjects)
        if (object->TimeStart() < FTimePosition &&
            (!found || object->TimeStart() > found->TimeStart()))
            found = object.get();
    return found;
}

void TRProject::GetProjectSize(std::int32_t& width, std::int32_t& height) const {
    // These values stand when the project has no keyframe or no size property.
    width = 640;
    height = 480;
    if (FTransformations.empty())
        return;
    if (const auto* size =
            FTransformations.front().Properties->Get<TRPropProjectSize>(ptProjectSize)) {
        width = size->Width;
        height = size->Height;
    }
}

void TRProject::SetProjectSize(std::int32_t width, std::int32_t height) {
    if (auto* size = Get<TRPropProjectSize>(ptProjectSize, true)) {
        size->Width = width;
        size->Height = height;
    }
}

void TRProject::SetProjectOriginalSize(std::int32_t width, std::int32_t height) {
    if (auto* size = Get<TRPropProjectSize>(ptProjectSize, true)) {
        size->OriginalWidth = width;
        size->OriginalHeight = height;
    }
}

std::int32_t TRProject::GetMaxMediaTime() const {
    std::int32_t largest = 0;
    for (const auto& object : FObjects)
        largest = std::max(largest, object->TimeEnd());
    return largest;
}

void TRProject::UpdateTimeEnd() {
    const std::int32_t largest = GetMaxMediaTime();
    // This method only lengthens. The end becomes one ms less than the largest object end: with an
    // object ending at 8000, an end of 5000 becomes 7999.
    if (FTimeEnd >= largest)
        return;
    FTimeEnd = largest - 1;
    NotifyView();
}

void TRProject::RestoreTimeEnd(std::int32_t timeEnd) {
    // Like every shrink, a length given back stops at the playhead: the playhead never lies past
    // the end, where nothing plays and the time label would read beyond the length.
    if (timeEnd < FTimeEnd)
        timeEnd = std::max(timeEnd, std::min(FTimeEnd, FTimePosition));
    // For an end of 10000 and the playhead at 6000, a request for 4000 has become 6000 here.
    if (timeEnd != FTimeEnd) {
        FTimeEnd = timeEnd;
        NotifyView();
    }
    // The objects may reach further than the length given back, so it is lengthened again where
    // needed.
    UpdateTimeEnd();
}

void TRProject::ShrinkTimeEnd() {
    std::int32_t largest = GetMaxMediaTime();
    // An end that is already at most one ms past the longest object, including the one
    // UpdateTimeEnd sets, stays as it is.
    if (largest >= FTimeEnd - 1)
        return;
    // The added 1 cancels the subtraction below, so the end stops at the playhead: with objects up
    // to 4000 and the playhead at 6000, the end is 6000.
    largest = std::max(largest, FTimePosition + 1);
    FTimeEnd = largest - 1;
    NotifyView();
}

void TRProject::GetMediaObjectsArray(const TRObject* mediaObject,
                                     TRMediaObjectsArray& array) const {
    array.clear();
    for (const auto& object : FObjects)
        if (IsMediaKind(object->ObjectType()) && object.get() != mediaObject)
            array.append({object->ObjectName(), ObjectCode(*object), object->ObjectType(),
                          object->ObjectId()});
}

void TRProject::GetMarkerObjectsArray(TRMarkerObjectsArray& array) const {
    array.clear();
    array.append({QStringLiteral("Beginning"), TRMarkerKey::Beginning(), 0});
    for (const auto& object : FObjects)
        if (object->Marker())
            array.append({object->ObjectName(), MarkerKey(*object), object->TimeStart()});
    // The same exchange sort as the lists always had, so equal times keep their known order.
    for (qsizetype j = 1; j + 1 < array.size(); ++j)
        for (qsizetype k = j + 1; k < array.size(); ++k)
            if (array[k].ObjectTime < array[j].ObjectTime)
                std::swap(array[j], array[k]);
    // Appended after the sort, which itself starts at index 1, so Beginning and End keep their
    // places whatever times the markers have.
    array.append({QStringLiteral("End"), TRMarkerKey::End(), FTimeEnd});
}

platform::render::BitmapPtr TRProject::GetMediaObjectBitmap(TRObjectType type,
                                                            std::int32_t id) const {
    const TRObject* object = FindObject(type, id);
    return object ? object->MediaBitmap() : nullptr;
}

void TRProject::CheckObjectProperties() const {
    if (!EnsurePropertiesPageHook)
        return;
    for (const auto& object : FObjects)
        EnsurePropertiesPageHook(object->ObjectType());
}

std::int32_t TRProject::GetMarkerTime(const TRMarkerKey& key) const {
    if (key == TRMarkerKey::End())
        return FTimeEnd;
    for (const auto& object : FObjects)
        if (object->Marker() && MarkerKey(*object) == key)
            return object->TimeStart();
    // The key of the beginning needs no test of its own: it ends here, as does the key of a marker
    // that no longer exists.
    return 0;
}

void TRProject::SetTimePosition(std::int32_t value) {
    FTimePosition = value;
    // An end of 0 gives progress 0 instead of a division by zero.
    Progress = FTimeEnd > 0 ? static_cast<float>(double(value) / FTimeEnd) : 0.0f;
    // Every object follows the play head. In a large project the objects lie far apart in
    // memory, and visited one after the other each would wait for it in turn: the next few are
    // fetched while one is set.
    constexpr std::size_t Ahead = 8;
    for (std::size_t i = 0; i < FObjects.size(); ++i) {
        if (i + Ahead < FObjects.size())
            FObjects[i + Ahead]->PrefetchTimeState();
        FObjects[i]->SetTimePosition(value);
    }
}

void TRProject::PlayAudio() {
    for (const auto& object : FObjects)
        object->PlayAudio();
}

void TRProject::AddAudioToVideoExporter(TRAudioExporter& exporter) {
    for (const auto& object : FObjects)
        object->AddAudioToVideoExporter(exporter);
}

void TRProject::StopAudio() {
    for (const auto& object : FObjects)
        object->StopAudio();
}

void TRProject::PrepareAudioToPlay(std::int32_t value) {
    for (const auto& object : FObjects)
        object->PrepareAudioToPlay(value);
}

// ---- painting ----

namespace {

using namespace platform::render;

bool IsOverlayKind(const TRObject& object) {
    // These kinds are left out by PaintObjects and painted in a second pass over the finished
    // objects.
    return object.ObjectType() == otTransition || object.ObjectType() == otCaption;
}

// The scene rectangle that the target shows, grown by one device pixel on every side.
RectF VisibleSceneRect(const DeviceContext& dc, float s) {
    Matrix3x2 inverse;
    // A transform that cannot be inverted shows no area, so the rectangle is empty.
    if (!dc.transform().invert(inverse))
        return {};
    const SizeF size = dc.size();
    QPolygonF corners;
    // All four corners are mapped because the transform may turn or mirror the target; the
    // bounding box covers them in any case.
    for (PointF corner : {PointF{0, 0}, PointF{size.width, 0}, PointF{0, size.height},
                          PointF{size.width, size.height}}) {
        const PointF p = inverse.transformPoint(corner);
        corners << QPointF(p.x, p.y);
    }
    const QRectF shown = corners.boundingRect();
    // `s` is device pixels per scene unit, so 1 / s is one pixel in scene units.
    return ToRectF(shown.adjusted(-1 / s, -1 / s, 1 / s, 1 / s));
}

} // namespace

TRProject::TRSceneCache& TRProject::SceneCache() {
    // The brushes are made on first use and keep the colours of that moment for as long as the
    // cache lives.
    if (!FSceneCache) {
        FSceneCache = std::make_unique<TRSceneCache>();
        FSceneCache->Outside = SolidBrush(m_BrushOutside.Color, m_BrushOutside.Opacity);
        FSceneCache->OutsideOpaque =
            SolidBrush(m_BrushOutsideOpaque.Color, m_BrushOutsideOpaque.Opacity);
        FSceneCache->Line = SolidBrush(m_LineOutside.Color, m_LineOutside.Opacity);
        FSceneCache->Selection = SolidBrush(m_BrushSelection.Color, m_BrushSelection.Opacity);
    }
    return *FSceneCache;
}

RectF TRProject::FrameRect() const {
    std::int32_t w = 0, h = 0;
    GetProjectSize(w, h);
    // The scene's origin is the middle of the frame: 1280 x 720 runs from -640 to 640 and from
    // -360 to 360.
    return RectF{float(-double(w) / 2), float(-double(h) / 2), float(double(w) / 2),
                 float(double(h) / 2)};
}

void TRProject::PaintBackground(DeviceContext& dc, const RectF& r) {
    TRPropBase* group = GetProperty(ptBackgroundFill);
    auto* fill = dynamic_cast<TRBrushSource*>(group);
    // `fill` is tested first: it is null when the property is missing, so the group is not used
    // then.
    if (fill && group->Checked())
        if (const BrushPtr brush = fill->Brush(r.width(), r.height(), true))
            dc.fillRectangle(r, *brush);
}

// The first colour at opacity 0: transparent on a target with alpha, but the colour itself on
// the editor's window, which ignores alpha, so the area around the frame is tinted from it.
bool TRProject::ClearToFirstColor(DeviceContext& dc) {
    TRPropBase* group = GetProperty(ptBackgroundFill);
    auto* fill = dynamic_cast<TRBrushSource*>(group);
    if (!fill || !group->Checked())
        return false;
    const QColor first = fill->FirstColor();
    dc.clear(ColorF{float(first.redF()), float(first.greenF()), float(first.blueF()), 0});
    return true;
}

void TRProject::PaintProgressBar(DeviceContext& dc, const RectF& r) {
    TRPropBase* group = GetProperty(ptProgressBar);
    auto* bar = dynamic_cast<TRProgressBarSource*>(group);
    auto* brush = dynamic_cast<TRBrushSource*>(group);
    auto* stroke = dynamic_cast<TRStrokeSource*>(group);
    // Progress 0 draws no bar, which is how ExportingScope keeps it out of single frames. The null
    // tests come before the use of `group`, since a missing property makes all three casts null.
    if (Progress <= 0 || !bar || !brush || !stroke || !group->Checked())
        return;
    const GeometryPtr geometry = bar->ProgressGeometry(r.toQRectF(), Progress);
    const BrushPtr paint = brush->Brush(r.width(), r.height(), true);
    if (geometry && paint)
        dc.drawGeometry(*geometry, *paint, 2 * stroke->Thickness());
}

void TRProject::PaintOutside(DeviceContext& dc, const RectF& r) {
    const float s = dc.transform().m11;
    if (s <= 0)
        return;
    TRSceneCache& cache = SceneCache();
    const RectF outside = VisibleSceneRect(dc, s);
    // The combined geometry is built again only when the visible area or the frame has changed, so
    // a still view reuses it for every repaint.
    if (!cache.OutsideGeometry || !(cache.OutsideRect == outside) || !(cache.FrameRect == r)) {
        // Xor keeps what lies in just one of the two rectangles, which for a frame inside the
        // visible area is the band around it.
        cache.OutsideGeometry = Geometry::rectangle(outside)->combined(*Geometry::rectangle(r),
                                                                       CombineMode::Xor, {}, 1.0f);
        cache.OutsideRect = outside;
        cache.FrameRect = r;
    }
    // During playback the surroundings get the opaque brush and the frame has no outline.
    const bool playing = ScenePlaybackActive();
    dc.fillGeometry(*cache.OutsideGeometry, playing ? *cache.OutsideOpaque : *cache.Outside);
    if (!playing) {
        const float px = 1 / s;
        dc.drawRectangle(RectF{r.left - px, r.top - px, r.right + px, r.bottom + px}, *cache.Line,
                         px);
    }
}

void TRProject::PaintOnScene(bool, bool paintAll, bool drawBackground, const TRObject* zoomArea) {
    DeviceContext* dc = SceneContext();
    if (!dc)
        return;
    // The order is the layering: clearing, background, objects, overlays, progress bar and last
    // the surroundings, which cover whatever objects paint beyond the frame.
    const RectF r = FrameRect();
    if (!ClearToFirstColor(*dc))
        dc->clear(ColorF{0, 0, 0, 0});
    if (paintAll || drawBackground)
        PaintBackground(*dc, r);
    PaintObjects(paintAll || drawBackground, zoomArea);
    // Without paintAll the picture ends with the plain objects; PaintOnTransition uses it this
    // way.
    if (!paintAll)
        return;
    for (const auto& object : FObjects) {
        if (IsOverlayKind(*object))
            object->PaintOnScene(false, true);
    }
    PaintProgressBar(*dc, r);
    // The surroundings belong to the editor's canvas and must not get into an exported frame or a
    // thumbnail.
    if (!Exporting && !PaintingThumbnail)
        PaintOutside(*dc, r);
}

// The objects in list order up to `zoomArea` (not included) over a `framed` target (cleared
// with the background); a zoom area repainting the frame calls this again from inside.
void TRProject::PaintObjects(bool framed, const TRObject* zoomArea) {
    // The outer value is put back on every way out, because a zoom area can call this method again
    // while it is being painted by the outer loop.
    const auto restore =
        qScopeGuard([this, outer = FObjectOverFrame] { FObjectOverFrame = outer; });
    for (const auto& object : FObjects) {
        if (IsOverlayKind(*object))
            continue;
        // A zoom area repaints only what lies beneath it; stopping here also keeps it from
        // painting itself without end.
        if (object.get() == zoomArea)
            break;
        // Names the object being painted while the target holds the frame's background, and is
        // null when it does not.
        FObjectOverFrame = framed ? object.get() : nullptr;
        if (object->Visibility())
            object->PaintOnScene(false, true);
    }
}

void TRProject::PaintOnTransition(std::int32_t position, bool drawBackground) {
    const std::int32_t saved = FTimePosition;
    SetTimePosition(position);
    // Must follow SetTimePosition, which works out Progress from the position.
    Progress = 0;
    PaintOnScene(false, false, drawBackground, nullptr);
    // Brings the objects back to the old time and works out Progress anew, so the caller finds the
    // project's playhead unchanged.
    SetTimePosition(saved);
}

void TRProject::PaintBackGroundOnTransition() {
    if (DeviceContext* dc = SceneContext())
        PaintBackground(*dc, FrameRect());
}

void TRProject::PaintOnVideo(std::int32_t position, float progress) {
    SetTimePosition(position);
    // Set after SetTimePosition, which would otherwise replace the caller's value.
    Progress = progress;
    PaintOnScene(false, true, true, nullptr);
}

bool TRProject::PaintMultiSelectOnScene() {
    DeviceContext* dc = SceneContext();
    // The selection is an editing aid, so nothing is drawn during playback or export, and false
    // says so.
    if (!dc || ScenePlaybackActive() || Exporting)
        return false;
    QPolygonF corners;
    for (const auto& object : FObjects) {
        if (!object->PaintMultiSelectOnScene())
            continue;
        const TRTransformedPoints points = object->GetTransformedPoints();
        corners << points[1] << points[2] << points[3] << points[4];
    }
    // A scale that is not positive counts as 1, since the margin below is divided by it.
    const float designScale =
        InterfaceOptions.DesignScale > 0 ? InterfaceOptions.DesignScale : 1.0f;
    const double grow = 6 / designScale;
    TRSceneCache& cache = SceneCache();
    // A rectangle of zero width means that none is being dragged out: the box around the selected
    // objects is filled instead, with a margin. In all other cases the dragged rectangle itself is
    // filled.
    if (!corners.isEmpty() && rectMultiSelect.right() == rectMultiSelect.left())
        dc->fillRectangle(ToRectF(corners.boundingRect().adjusted(-grow, -grow, grow, grow)),
                          *cache.Selection);
    else
        dc->fillRectangle(ToRectF(rectMultiSelect), *cache.Selection);
    return true;
}

float TRProject::ExportFrameScale(std::int32_t width, std::int32_t height, bool asThumb) {
    // Only thumbnails are scaled, and only down. An empty size also gives 1, before the division
    // below.
    if (!asThumb || (width <= 240 && height <= 135) || width <= 0 || height <= 0)
        return 1;
    // The tighter side decides, so the thumbnail fits within 240 x 135: 1920 x 800 gives the
    // smaller of 0.16875 and 0.125, and so 240 x 100.
    return float(std::min(135.0 / height, 240.0 / width));
}

QSize TRProject::ExportFrameSize(std::int32_t width, std::int32_t height, bool asThumb) {
    const double k = ExportFrameScale(width, height, asThumb);
    return QSize(int(std::trunc(width * k)), int(std::trunc(height * k)));
}

namespace {

// Marks the project as exporting (or not), its progress bar at the start, and puts both back
// when the scope ends.
class ExportingScope {
public:
    // The old values are read in the initialiser list, before the body overwrites them.
    ExportingScope(TRProject& project, bool exporting)
        : project_(project), progress_(project.Progress), exporting_(project.Exporting) {
        project_.Exporting = exporting;
        project_.Progress = 0;
    }
    ~ExportingScope() {
        project_.Progress = progress_;
        project_.Exporting = exporting_;
    }
    // A copy would put the old values back a second time, perhaps after they had changed again.
    ExportingScope(const ExportingScope&) = delete;
    ExportingScope& operator=(const ExportingScope&) = delete;

private:
    TRProject& project_;
    float progress_;
    bool exporting_;
};

} // namespace

QString TRProject::ExportFrame(const QString& fileName, bool asThumb) {
    // Refused before rendering: the writer names the unknown type and writes nothing.
    if (!platform::imaging::formatForFileName(fileName))
        return platform::imaging::writeImage(fileName, QImage());
    QImage frame;
    const QString cause = RenderFrame(asThumb, frame);
    // An empty text means success; anything else is the cause, placed in the message.
    if (!cause.isEmpty())
        return QStringLiteral("Cannot export %1: %2").arg(fileName, cause);
    return platform::imaging::writeImage(fileName, frame);
}

QString TRProject::RenderFrame(bool asThumb, QImage& frame) {
    DeviceContext* dc = SceneContext();
    if (!dc)
        return QStringLiteral("no drawing context.");
    std::int32_t w = 0, h = 0;
    GetProjectSize(w, h);
    // The size is cut down to whole pixels; a very long, narrow frame can reach 0 on one side.
    const QSize size = ExportFrameSize(w, h, asThumb);
    const BitmapPtr target = Bitmap::create(
        SizeU{std::uint32_t(std::max(size.width(), 0)), std::uint32_t(std::max(size.height(), 0))},
        BitmapProperties{AlphaMode::Premultiplied, 96, 96, BitmapOptions::Target});
    if (!target)
        return QStringLiteral("no picture of %1 x %2 pixels.").arg(size.width()).arg(size.height());
    // The frame is scaled by k itself, not by the truncated size's ratio, so it covers the
    // bitmap along both sides.
    const float k = ExportFrameScale(w, h, asThumb);
    // Declared outside the block so that the result outlives the guards, which put the project and
    // the selection back before it is tested.
    bool drawn = false;
    {
        const ContextStateGuard guard(*dc);
        // A thumbnail shows the frame as the canvas does at rest: the objects whole, not at the
        // start of the transitions that bring them in.
        const ExportingScope exporting(*this, !asThumb);
        const QScopedValueRollback thumbnail(PaintingThumbnail, asThumb);
        // A file shows what an export shows: no object marks itself as the editor's selection.
        const QScopedValueRollback unselected(SelectedObject, static_cast<TRObject*>(nullptr));
        dc->setTarget(target);
        // Scales first, then moves the scene's origin to the middle of the bitmap. For a 1280 x
        // 720 thumbnail that is a scale of 0.1875 and a move by (120, 67), since the halves are
        // whole numbers.
        dc->setTransform(Matrix3x2::scale(k, k) *
                         Matrix3x2::translation(float(size.width() / 2), float(size.height() / 2)));
        dc->beginDraw();
        PaintOnScene(false, true, true, nullptr);
        // Drawing errors show up only here, so the result decides whether the picture is used.
        drawn = dc->endDraw();
    }
    if (!drawn)
        return QStringLiteral("the frame could not be drawn.");
    // Read only after drawing has ended; on failure above, the caller's `frame` is left untouched.
    frame = target->image();
    return {};
}
