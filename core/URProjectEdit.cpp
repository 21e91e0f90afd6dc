// Timeline editing of the project: paint order, tracks and overlaps, the timeline's drag tests,
// the inspector's length tests, inserting time, splitting, trimming and separating sound.

#include "core/URProjectEdit.h"

#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URSettings.h"
#include "core/URUtils.h"
#include "core/URXmlValues.h"

#include <QPolygonF>
#include <QSet>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <set>

// Changes the project's object list in place: each clip's span and track are kept on the clip, and
// the order of the list is the paint order. The Test and Can methods change nothing in the project
// and only answer whether an edit fits; the editing methods change the clip first and then add its
// history entry. Entries added with undoCurrent join the group that is open, so a method that
// opens none relies on its caller for that. Splitting rebuilds a clip from ObjectSnapshot through
// CopyFromSnapshot. Selection, playhead and warnings pass through three hooks, which default to
// plain changes of the project or, for warnings, to silence.
TRSelectObjectFn SelectObjectHook = nullptr;
TRSetPlayHeadFn SetPlayHeadHook = nullptr;
TREditWarningFn EditWarningHook = nullptr;

// A hook that is set takes over the whole job, including clearing the old selection when
// `unselect` is true.
void SelectObject(TRProject& project, TRObject* object, bool unselect) {
    if (SelectObjectHook) {
        SelectObjectHook(project, object, unselect);
        return;
    }
    if (unselect)
        for (const auto& item : project.Objects())
            item->SetMultiSelect(false);
    // With no object given, the project itself becomes the selected object. That is why Arrange
    // and SeparateAudioVideo test SelectedObject against `this` as well as against null.
    project.SelectedObject = object ? object : &project;
    if (object)
        object->SetMultiSelect(true);
}

void SetPlayHead(TRProject& project, std::int32_t time) {
    if (SetPlayHeadHook)
        SetPlayHeadHook(project, time);
    else
        project.SetTimePosition(time);
}

void ShowEditWarning(const QString& text) {
    if (EditWarningHook)
        EditWarningHook(text);
}

// Whole seconds, with one added so that the advice is never too small: a new end at 12500 against
// a clip starting at 10000 gives 2500 / 1000 + 1 = 3 seconds.
QString NotEnoughRoomMessage(std::int32_t newEnd, std::int32_t blockingStart) {
    const std::int32_t seconds = (newEnd - blockingStart) / 1000 + 1;
    return QStringLiteral("There is not enough space on the timeline for this operation.\r"
                          "Please leave %1 seconds empty after the object.")
        .arg(seconds);
}

QString AnimationsTooCloseMessage() {
    return QStringLiteral("The animations are too close for this operation.\r"
                          "Please leave more space between them.");
}

namespace {

// Milliseconds that must stay between a clip's dragged edge and its keyframe animation; also the
// shortest length before and after a speed drag.
constexpr std::int32_t MinAnimationRemainder = 100;
// Smallest gap in milliseconds between neighbouring keyframes once a speed change has scaled them.
constexpr std::int32_t MinKeyframeDistance = 150;

// Spans that only touch do not overlap: for 0..1000 and 1000..2000 the later start, 1000, is not
// below the earlier end, 1000. An empty span overlaps nothing.
bool Overlap(const TRObject& a, const TRObject& b) {
    return std::max(a.TimeStart(), b.TimeStart()) < std::min(a.TimeEnd(), b.TimeEnd());
}

// Track numbers outside 0..SearchedTrackCount - 1 count as track 0, so clips on such tracks are
// compared as if they shared it.
std::int32_t SearchedTrack(std::int32_t track) {
    return track >= 0 && track < SearchedTrackCount ? track : 0;
}

// The sum of the durations of the checked transition zones.
std::int32_t TransitionNeed(const TRObject& object) {
    std::int32_t need = 0;
    if (object.TrIn()->Checked())
        need += object.TrIn()->FDuration;
    if (object.TrOut()->Checked())
        need += object.TrOut()->FDuration;
    return need;
}

// Rounds to a whole millisecond before snapping to a frame. Lengths and keyframe times both go
// through here, so they are scaled alike.
std::int32_t ScaledSnap(std::int32_t value, float factor) {
    return SnapToFrame(static_cast<std::int32_t>(std::nearbyint(double(value) * factor)));
}

} // namespace

QByteArray ObjectSnapshot(const TRObject& object) {
    // Written into a buffer that keeps its memory from snapshot to snapshot, then copied at
    // its size: no growing on the way, no room to spare in the copy kept.
    thread_local QByteArray scratch;
    scratch.resize(0);
    {
        // The inner block ends the writer's life before the buffer is copied, so nothing can still
        // be writing to it.
        QXmlStreamWriter writer(&scratch);
        // CopyFromSnapshot looks for the object as a child of the root element, so the object
        // needs this wrapper.
        writer.writeStartElement(QStringLiteral("Objects"));
        object.WriteXml(writer, QChar('.'));
        writer.writeEndElement();
    }
    return QByteArray(scratch.constData(), scratch.size());
}

// Returns an object that is not yet in the project's list; the caller adds or inserts it. The
// result is nullptr when the snapshot does not parse or no object of its type can be created.
std::unique_ptr<TRObject> CopyFromSnapshot(TRProject& project, const QByteArray& snapshot) {
    TRXmlTree tree;
    if (!tree.Parse(snapshot))
        return nullptr;
    const TRXmlNode element = tree.Root().FirstChild(QLatin1String("Object"));
    std::int32_t type = 0;
    XmlReadInt(element, QLatin1String("Type"), type);
    std::unique_ptr<TRObject> copy = CreateObjectOfType(&project, type);
    if (!copy)
        return nullptr;
    // The snapshot describes the source, so the new object's own id and name are put aside and
    // restored after reading. Otherwise the copy could share its type and id with the source,
    // which CheckConsistency reports as a fault.
    const std::int32_t id = copy->ObjectId();
    const QString name = copy->ObjectName();
    copy->ReadXml(element);
    copy->SetObjectId(id);
    copy->SetObjectName(name);
    return copy;
}

// ---- consistency ----

QStringList TRProject::CheckConsistency() const {
    QStringList faults;
    std::set<std::pair<int, int>> ids;
    QSet<std::int32_t> uniques;
    for (std::size_t i = 0; i < FObjects.size(); ++i) {
        const TRObject& a = *FObjects[i];
        const QString name = a.ObjectName();
        // An object may end up to 1 ms after the project's end without being reported.
        if (a.TimeStart() < 0 || a.TimeEnd() < a.TimeStart() || a.TimeEnd() > FTimeEnd + 1)
            faults << QStringLiteral("%1: span %2..%3 outside 0..%4")
                          .arg(name)
                          .arg(a.TimeStart())
                          .arg(a.TimeEnd())
                          .arg(FTimeEnd);
        // An ObjectId has to be unique only among objects of the same type, a UniqueID among all
        // objects. The insert stands first so that the pair is recorded whatever the second test
        // says.
        if (!ids.insert({a.ObjectType(), a.ObjectId()}).second || uniques.contains(a.UniqueID()))
            faults << QStringLiteral("%1: id used twice").arg(name);
        uniques.insert(a.UniqueID());
        // Keyframe times count from the clip's start, not from the project's. The first must be 0,
        // later ones may repeat a time but not go back, and none may lie beyond the clip's length.
        const TRTransformations& keys = a.Transformations();
        if (keys.empty() || keys.front().Time != 0)
            faults << QStringLiteral("%1: first keyframe not at 0").arg(name);
        for (std::size_t k = 1; k < keys.size(); ++k)
            if (keys[k].Time < keys[k - 1].Time || keys[k].Time > a.TimeEnd() - a.TimeStart())
                faults << QStringLiteral("%1: keyframe %2 out of order").arg(name).arg(k);
        // Comparing only with earlier objects reports each overlapping pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (FObjects[j]->Track() == a.Track() && Overlap(a, *FObjects[j]))
                faults << QStringLiteral("%1 overlaps %2 on track %3")
                              .arg(name, FObjects[j]->ObjectName())
                              .arg(a.Track());
    }
    return faults;
}

// ---- paint order ----

namespace {

// The box around the object's outline in the scene: position, size, scale and rotation.
QRectF SceneBounds(TRObject& object) {
    // Points 1 to 4 form the outline. The result is an upright box, so for a rotated object it is
    // larger than the object, and two boxes can meet where the shapes do not.
    const TRTransformedPoints p = object.GetTransformedPoints();
    return QPolygonF({p[1], p[2], p[3], p[4]}).boundingRect();
}

} // namespace

// Type 0 moves the selected object to the top (the end of the list), 3 to the bottom (index 0), 1
// a step up and 2 a step down. The steps need a ptPlacement property; without one the object stays
// where it is.
void TRProject::Arrange(std::int32_t type) {
    if (type < 0 || type > 3 || !SelectedObject || SelectedObject == this || FObjects.size() == 1)
        return;
    const std::int32_t i = IndexOfObject(SelectedObject);
    if (i < 0)
        return;
    const auto n = static_cast<std::int32_t>(FObjects.size());
    SetModified(true);
    std::int32_t target = i;
    if (type == 0)
        target = n - 1;
    else if (type == 3)
        target = 0;
    else if (SelectedObject->GetProperty(ptPlacement)) {
        // The next object above (below) whose outline overlaps this one in the scene, else one
        // place up (down): the order changes by one step the user can see.
        const QRectF a = SceneBounds(*SelectedObject);
        const int step = type == 1 ? 1 : -1;
        // The fallback when no outline overlaps. With the object at index 1 and type 1 it is 2; if
        // index 2 does not overlap but index 3 does, the loop makes the target 3. The clamp keeps
        // the topmost or bottommost object in place.
        target = std::clamp(i + step, 0, n - 1);
        for (std::int32_t j = i + step; j >= 0 && j < n; j += step)
            if (FObjects[j]->GetProperty(ptPlacement) && a.intersects(SceneBounds(*FObjects[j]))) {
                target = j;
                break;
            }
    }
    if (target == i)
        return;
    MoveObjectTo(SelectedObject, target);
    // The list already shows the new order, so the history is given the former index to go back
    // to.
    History().AddArrange(SelectedObject, i);
}

// `pos` counts from 1 among the visible objects only and stays -1 when the selected object is not
// visible or is the project itself.
void TRProject::HelperArrange(std::int32_t& pos, std::int32_t& total) {
    pos = -1;
    total = 0;
    for (const auto& object : FObjects)
        if (object->IsVisibleInScene()) {
            ++total;
            if (object.get() == SelectedObject)
                pos = total;
        }
}

// ---- tracks and overlaps ----

bool TRProject::CheckAndResolveOverlap() {
    // Moves at most one clip per call, the one later in the list, and returns true at once. Since
    // its new track may matter for other pairs, a caller that wants every overlap gone repeats the
    // call until it returns false.
    for (auto i = static_cast<std::int32_t>(FObjects.size()) - 1; i >= 0; --i)
        for (std::int32_t j = i - 1; j >= 0; --j) {
            TRObject& a = *FObjects[i];
            if (a.Track() == FObjects[j]->Track() && Overlap(a, *FObjects[j])) {
                a.SetTrack(GetNextTrack(a.TimeStart(), a.TimeEnd()));
                return true;
            }
        }
    return false;
}

// Stricter than Overlap, because touching ends also count as a hit: a clip at 1000..2000 is
// refused on a track with a clip at 2000..3000. The object itself is not left out, so its present
// track is refused too.
bool TRProject::TestChangeObjectTrack(const TRObject* object, std::int32_t newTrack) const {
    if (!object)
        return false;
    const std::int32_t s = object->TimeStart();
    const std::int32_t e = object->TimeEnd();
    const std::int32_t track = SearchedTrack(newTrack);
    for (const auto& other : FObjects) {
        if (SearchedTrack(other->Track()) != track)
            continue;
        const std::int32_t s2 = other->TimeStart();
        const std::int32_t e2 = other->TimeEnd();
        if ((s2 <= s && e2 >= e) || (s <= s2 && s2 <= e) || (s <= e2 && e2 <= e))
            return false;
    }
    return true;
}

namespace {

// The other clips on the object's track that lie wholly after (before) it.
template <class Fn>
bool NoneAfter(const std::vector<std::unique_ptr<TRObject>>& objects, const TRObject& clip,
               Fn blocks) {
    // A clip that partly overlaps this one is neither wholly after nor wholly before it, so
    // neither helper passes it to `blocks`.
    for (const auto& other : objects)
        if (other.get() != &clip && other->Track() == clip.Track() &&
            other->TimeStart() >= clip.TimeEnd() && blocks(*other))
            return false;
    return true;
}

template <class Fn>
bool NoneBefore(const std::vector<std::unique_ptr<TRObject>>& objects, const TRObject& clip,
                Fn blocks) {
    for (const auto& other : objects)
        if (other.get() != &clip && other->Track() == clip.Track() &&
            other->TimeEnd() <= clip.TimeStart() && blocks(*other))
            return false;
    return true;
}

} // namespace

// Clips may touch after the move but not pass each other: a neighbour blocks as soon as the new
// span would reach into it, even if there is free room beyond.
bool TRProject::TestMoveObjectTimeline(const TRObject* object, std::int32_t offsetTime) const {
    if (!object || offsetTime == 0)
        return false;
    // Summed in 64 bits so that a large offset cannot overflow. A move beyond the start stops at 0
    // with the length kept: 300..1300 moved by -500 gives -200..800, which becomes 0..1000.
    std::int64_t ns = std::int64_t(object->TimeStart()) + offsetTime;
    std::int64_t ne = std::int64_t(object->TimeEnd()) + offsetTime;
    if (ns < 0) {
        ne -= ns;
        ns = 0;
    }
    // A clip ends by the latest time a description keeps.
    if (ne > MaxStoredTimeMs && offsetTime > 0)
        return false;
    return NoneAfter(FObjects, *object, [ne](const TRObject& o) { return ne > o.TimeStart(); }) &&
           NoneBefore(FObjects, *object, [ns](const TRObject& o) { return ns < o.TimeEnd(); });
}

// A negative offset lengthens the clip to the left, a positive one shortens it; the end stays
// fixed.
bool TRProject::TestExtendLeftObjectTimeline(const TRObject* object,
                                             std::int32_t offsetTime) const {
    if (!object || offsetTime == 0)
        return false;
    const std::int32_t ns = object->TimeStart() + offsetTime;
    if (ns < 0)
        return false;
    const std::int32_t first = object->GetFirstTransfStartTime();
    // With an animation, the new start must stay 100 ms ahead of it; without one, ahead of the
    // clip's end. For a clip at 2000..6000 whose animation begins at 500, the limit is 2500 and
    // the latest start is 2400. The checked transitions must also still fit in the new length.
    const std::int32_t limit = first > 0 ? object->TimeStart() + first : object->TimeEnd();
    if (limit - ns < MinAnimationRemainder || object->TimeEnd() - ns < TransitionNeed(*object))
        return false;
    return NoneBefore(FObjects, *object, [ns](const TRObject& o) { return ns < o.TimeEnd(); });
}

namespace {

// Tests two things: that the checked transitions fit into the new length, and that no later clip
// on the track starts before the new end. Touching is allowed.
bool RoomAfter(const std::vector<std::unique_ptr<TRObject>>& objects, const TRObject& object,
               std::int32_t ne) {
    if (ne - object.TimeStart() < TransitionNeed(object))
        return false;
    return NoneAfter(objects, object, [ne](const TRObject& o) { return o.TimeStart() < ne; });
}

} // namespace

bool TRProject::TestExtendRightObjectTimeline(const TRObject* object,
                                              std::int32_t offsetTime) const {
    if (!object || offsetTime == 0)
        return false;
    // Tested in 64 bits before the 32-bit sum below. Shortening is exempt, so a clip that ends too
    // late can still be made shorter.
    if (std::int64_t(object->TimeEnd()) + offsetTime > MaxStoredTimeMs && offsetTime > 0)
        return false;
    const std::int32_t ne = object->TimeEnd() + offsetTime;
    // The last animation's end counts from the clip's start: a clip starting at 1000 whose
    // animation ends at 2000 may not end before 3100.
    if (ne - (object->TimeStart() + object->GetLastTransfEndTime()) < MinAnimationRemainder)
        return false;
    return RoomAfter(FObjects, *object, ne);
}

bool TRProject::TestChangeSpeedObjectTimeline(const TRObject* object, std::int32_t offsetTime,
                                              std::int32_t& newSpeed) const {
    // Set first so that the early exits leave a usable speed. A later refusal can still leave the
    // computed value here, so callers should go by the return value.
    newSpeed = NormalMediaSpeed;
    if (!object || offsetTime == 0)
        return false;
    if (std::int64_t(object->TimeEnd()) + offsetTime > MaxStoredTimeMs && offsetTime > 0)
        return false;
    const std::int32_t length = object->TimeEnd() - object->TimeStart();
    const std::int32_t ne = object->TimeEnd() + offsetTime;
    if (length < MinAnimationRemainder || ne - object->TimeStart() < MinAnimationRemainder)
        return false;
    // The same media in less time needs more speed: 4000 ms at speed 1000 shortened by 1000 gives
    // 4000 * 1000 / 3000 = 1333. The product is formed in 64 bits because it can exceed 32.
    newSpeed = static_cast<std::int32_t>(std::int64_t{length} * object->MediaSpeed()->Speed() /
                                         (ne - object->TimeStart()));
    if (newSpeed < MinMediaSpeed || newSpeed > MaxMediaSpeed)
        return false;
    // Rounds down to a multiple of ten, so 1333 becomes 1330. The speed then no longer matches the
    // dragged length exactly.
    newSpeed = newSpeed / 10 * 10;
    return RoomAfter(FObjects, *object, ne);
}

namespace {

// Shows the not-enough-room warning for the first clip after `object` on its track that starts
// before `ne`; true when there is room.
bool RoomForEnd(const std::vector<std::unique_ptr<TRObject>>& objects, const TRObject& object,
                std::int32_t ne) {
    for (const auto& other : objects)
        if (other.get() != &object && other->Track() == object.Track() &&
            other->TimeStart() >= object.TimeEnd() && other->TimeStart() < ne) {
            ShowEditWarning(NotEnoughRoomMessage(ne, other->TimeStart()));
            return false;
        }
    return true;
}

} // namespace

// Unlike the drag tests, this one shows a warning when a following clip or the keyframes are in
// the way. The other refusals are silent.
bool TRProject::TestChangeSpeedObjectProperties(const TRObject* object,
                                                std::int32_t newSpeed) const {
    const std::int32_t speed = object ? object->MediaSpeed()->Speed() : 0;
    if (!object || newSpeed <= 0 || newSpeed == speed)
        return false;
    // The factor for all times in the clip: going from speed 1000 to 2000 gives 0.5, so 5000 ms
    // become about 2500. The test for `newSpeed <= 0` above keeps this division valid.
    const auto r = static_cast<float>(double(speed) / newSpeed);
    const std::int32_t length = object->TimeEnd() - object->TimeStart();
    const std::int32_t nl = ScaledSnap(length, r);
    // Refuses a change that would not alter the length after snapping, or would leave less than
    // half a second.
    if (nl == length || nl < 500)
        return false;
    if (!RoomForEnd(FObjects, *object, object->TimeStart() + nl))
        return false;
    const TRTransformations& keys = object->Transformations();
    // Stands for the first keyframe at 0, which scaling does not move; the loop therefore starts
    // at the second. A keyframe at 200 halved to about 100 is closer than 150 to it and is
    // refused.
    std::int32_t prev = 0;
    for (std::size_t k = 1; k < keys.size(); ++k) {
        const std::int32_t t = ScaledSnap(keys[k].Time, r);
        if (t - prev < MinKeyframeDistance) {
            ShowEditWarning(AnimationsTooCloseMessage());
            return false;
        }
        prev = t;
    }
    return true;
}

// `newDuration` is the length at speed 1000, so 3000 ms at speed 1500 take up 2000 ms on the
// timeline. Without an object there is nothing to collide with, and the answer is true.
bool TRProject::TestChangeTTSText(const TRObject* object, std::int32_t newDuration) const {
    if (!object)
        return true;
    const std::int32_t ne =
        object->TimeStart() +
        static_cast<std::int32_t>(std::int64_t{newDuration} * 1000 / object->MediaSpeed()->Speed());
    return RoomForEnd(FObjects, *object, ne);
}

// ---- time and cuts ----

std::int32_t TRProject::InsertTime(std::int32_t playHead, std::int32_t offset, TUndoIndex group) {
    // The clips moved on end by the latest time a description keeps.
    for (const auto& object : FObjects)
        if (offset > 0 && object->TimeStart() >= playHead)
            offset = std::int32_t(std::clamp<std::int64_t>(
                std::int64_t(MaxStoredTimeMs) - object->TimeEnd(), 0, offset));
    // Any other group value lets the entries below join the group the caller has already opened.
    if (group == undoIncrement)
        History_Increment();
    // A clip that began before the playhead is left alone, even if it reaches across it; only
    // clips starting at or after it move.
    for (const auto& object : FObjects)
        if (object->TimeStart() >= playHead) {
            // This sets the start alone, so the end has to be moved by the same amount in its own
            // step to keep the length.
            object->SetTimeStartField(object->TimeStart() + offset);
            object->SetTimeEnd(object->TimeEnd() + offset);
            History_AddModify(object.get(), undoInsertTime, undoCurrent);
        }
    SetTimeEnd(FTimeEnd + offset);
    UpdateTimeEnd();
    // The offset really used, which may be smaller than asked: if a moved clip ends 2000 ms before
    // MaxStoredTimeMs, a request for 5000 yields 2000.
    return offset;
}

// The object itself becomes the left part and a copy becomes the right part. No undo group is
// opened here, so the caller opens one; SplitAllObjects relies on this to put all its splits into
// a single group.
void TRProject::SplitObject(TRObject* object, bool freeze) {
    const std::int32_t t = FTimePosition;
    if (!object || t < object->TimeStart() || t > object->TimeEnd())
        return;
    const std::int32_t hold = SettingsRecord.DefaultObjectDuration * 1000;
    // Checked before anything changes, since a freeze pushes the right part's end back by the hold
    // time.
    if (freeze && !RoomForEnd(FObjects, *object, object->TimeEnd() + hold))
        return;
    try {
        // Taken before the trim below, because the right part is cut from the whole clip.
        const QByteArray snapshot = ObjectSnapshot(*object);
        const std::int32_t cut = t - object->TimeStart();
        object->SetTimePosition(t);
        object->TrimWithDeleteObject(cut, true);
        if (freeze)
            object->SetTimeEnd(object->TimeEnd() + hold);
        History_AddModify(object, undoSplit, undoCurrent);
        std::unique_ptr<TRObject> right = CopyFromSnapshot(*this, snapshot);
        if (!right)
            return;
        // The right part paints where its source painted: objects drawn above the clip stay
        // above both parts.
        TRObject* added = InsertObject(IndexOfObject(object) + 1, std::move(right));
        added->TrimWithDeleteObject(cut, false);
        if (freeze) {
            // The right part makes way for the lengthened left one. With a hold of 5000, a clip at
            // 0..10000 cut at 4000 becomes 0..9000 and 9000..15000.
            added->SetTimeStartField(added->TimeStart() + hold);
            added->SetTimeEnd(added->TimeEnd() + hold);
        }
        added->SetTimePosition(t);
        History_AddInsertDelete(added, undoInsert, undoCurrent);
    } catch (const std::exception&) {
        // A split that fails half-way keeps what was done.
    }
}

// Each right part goes in just above its left part and is stepped over: only the objects that
// were there at the start are split.
void TRProject::SplitAllObjects() {
    for (std::size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i]->CanSplitAtPlayhead()) {
            const std::size_t before = FObjects.size();
            SplitObject(FObjects[i].get(), false);
            // Steps by the growth of the list, which is 0 if the split added nothing. After
            // splitting A in A, B, C the list is A, A', B, C; i goes from 0 to 1, and the loop's
            // own step brings it to B.
            i += FObjects.size() - before;
        }
}

bool TRProject::CanSplitAll(bool testSelection) const {
    return CanSplitAllAt(FTimePosition, testSelection);
}

// One object that is not splittable at `time` rules out the whole operation. `testSelection` drops
// only the demand that some clip spans the time, both ends included.
bool TRProject::CanSplitAllAt(std::int32_t time, bool testSelection) const {
    if (FObjects.empty())
        return false;
    bool spans = false;
    for (const auto& object : FObjects) {
        if (!object->SplittableAt(time))
            return false;
        spans = spans || (object->TimeStart() <= time && time <= object->TimeEnd());
    }
    return testSelection || spans;
}

bool TRProject::CanTrimEndAll() const {
    for (const auto& object : FObjects)
        if (!object->CanTrimEndAll())
            return false;
    // At least half a second must remain in front of the playhead, and there must be something
    // behind it to cut.
    return FTimePosition != FTimeEnd && FTimePosition >= 500;
}

bool TRProject::CanTrimFrontAll() const {
    for (const auto& object : FObjects)
        if (!object->CanTrimFrontAll())
            return false;
    // The mirror case: at least half a second must remain after the playhead.
    return FTimePosition != 0 && FTimeEnd - FTimePosition >= 500;
}

// The playhead may stand on the clip's start but not on its end, unlike in SplitObject. The trim
// forms an undo group of its own.
void TRProject::TrimObject(TRObject* object, bool atEnd) {
    const std::int32_t t = FTimePosition;
    if (!object || t < object->TimeStart() || t >= object->TimeEnd())
        return;
    try {
        object->SetTimePosition(t);
        object->TrimWithDeleteObject(t - object->TimeStart(), atEnd);
        History_AddModify(object, atEnd ? undoTrimEnd : undoTrimFront, undoIncrement);
    } catch (const std::exception&) {
        // What was cut stays cut.
    }
}

// Works in a fixed order under one undo group: first clips crossing the playhead are cut, then
// clips lying wholly in the removed part are deleted. A clip that cannot be trimmed is passed over
// without a message.
void TRProject::TrimProject(bool atEnd) {
    History_Increment();
    const std::int32_t t = FTimePosition;
    for (const auto& object : FObjects) {
        if (!(atEnd ? object->CanTrimEnd() : object->CanTrimFront()))
            continue;
        object->TrimWithDeleteObject(t - object->TimeStart(), atEnd);
        History_AddModify(object.get(), atEnd ? undoTrimEnd : undoTrimFront, undoCurrent);
    }
    if (atEnd) {
        DeleteUnselecting([t](const TRObject& o) { return o.TimeStart() >= t; });
        ShrinkTimeEnd();
        return;
    }
    DeleteUnselecting([t](const TRObject& o) { return o.TimeEnd() <= t; });
    // After a front trim the kept clips move left to close the gap: with the playhead at 3000, a
    // clip at 1000..5000 is first cut to 3000..5000 and then shifted to 0..2000.
    for (const auto& object : FObjects) {
        object->ShiftTime(-t);
        History_AddModify(object.get(), undohtObject, undoCurrent);
    }
    FTimeEnd -= t;
    UpdateTimeEnd();
}

void TRProject::SeparateAudioVideo() {
    TRObject* video = SelectedObject;
    if (!video || video == this ||
        (video->ObjectType() != otVideo && video->ObjectType() != otScreenRecorder) ||
        video->AudioName().trimmed().isEmpty())
        return;
    std::unique_ptr<TRObject> audio = CreateObjectOfType(this, otAudio);
    if (!audio)
        return;
    // Both objects name the same sound file; no copy of it is made.
    audio->SetMediaName(video->AudioName());
    // Opened before the project is touched, so a sound that does not open leaves the video as it
    // was. The span, media range and speed are set afterwards, so that the video's values are the
    // ones that stay.
    if (!audio->OpenMedia())
        return;
    audio->SetTimeStartField(video->TimeStart());
    audio->SetMediaOffset(video->MediaOffset());
    audio->SetMediaStart(video->MediaStart());
    audio->SetMediaEnd(video->MediaEnd());
    audio->SetTimeEnd(video->TimeEnd());
    audio->MediaSpeed()->SetSpeed(video->MediaSpeed()->Speed());
    audio->MediaSpeed()->SetPreservePitch(video->MediaSpeed()->PreservePitch());
    // The sound keeps its volume, loudness and fades.
    if (TRPropBase* sound = audio->GetProperty(ptAudio); sound && video->AudioV())
        sound->CopyFrom(*video->AudioV());
    // The clip's own span decides its track, so it lands on a free one.
    audio->SetTrack(GetNextTrack(audio->TimeStart(), audio->TimeEnd()));
    TRObject* added = AddObject(std::move(audio));
    // Opens one group for the new audio clip and the changed video, so a single undo takes back
    // both.
    History_Increment();
    History_AddInsertDelete(added, undoInsert, undoCurrent);
    // Cleared only now, since the name and sound settings were needed above. Reopening makes the
    // video go on without its separate sound file.
    video->SetAudioName(QString());
    video->OpenMedia();
    History_AddModify(video, undoSeparate, undoCurrent);
    SelectObject(*this, added, true);
    SetModified(true);
}
