// Deleting objects and time ranges, and the selection: single and multi-selection, the rubber
// bands of the scene and the timeline, and moving and aligning a multi-selection.

#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URUtils.h"

#include <QPolygonF>
#include <algorithm>
#include <map>
#include <optional>

namespace {

// The clips taken out of the tracks, for closing their gaps: a clip left on a track moves back
// by the lengths of those taken out of it that ended at or before its start. The clips of a
// track never overlap, so this is where closing each gap in turn puts it.
class TRTrackGaps {
public:
    void Add(const TRObject& clip) {
        FGaps[clip.Track()].push_back({clip.TimeEnd(), clip.TimeEnd() - clip.TimeStart()});
        FFirst = std::min(FFirst, clip.TimeStart());
    }
    // Once every clip is added: each track's gaps by their ends, with the lengths summed.
    void Close() {
        for (auto& [track, gaps] : FGaps) {
            std::sort(gaps.begin(), gaps.end());
            for (std::size_t i = 1; i < gaps.size(); ++i)
                gaps[i].second += gaps[i - 1].second;
            FLargest = std::max(FLargest, gaps.back().second);
        }
    }
    // How far the clip moves back; none when no gap ends at or before its start.
    std::optional<std::int32_t> Shift(const TRObject& clip) const {
        const auto track = FGaps.find(clip.Track());
        if (track == FGaps.end())
            return std::nullopt;
        const auto& gaps = track->second;
        const auto after =
            std::upper_bound(gaps.begin(), gaps.end(), std::pair(clip.TimeStart(), INT32_MAX));
        if (after == gaps.begin())
            return std::nullopt;
        return std::prev(after)->second;
    }
    bool Empty() const { return FGaps.empty(); }
    // The most time taken out of one track, and the earliest start of a clip taken out.
    std::int32_t Largest() const { return FLargest; }
    std::int32_t First() const { return FFirst; }

private:
    // Per track: the end of each gap and the lengths of the gaps up to it.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::int32_t>>> FGaps;
    std::int32_t FLargest = 0;
    std::int32_t FFirst = INT32_MAX;
};

} // namespace

void TRProject::DeleteObject(TRObject* object, bool ripple) {
    if (!object)
        return;
    SelectObject(*this, nullptr, true);
    if (!ripple) {
        DeleteObject(static_cast<const TRObject*>(object));
        return;
    }
    const std::int32_t place = IndexOfObject(object);
    if (place < 0)
        return;
    History_Increment();
    DeleteAt({std::size_t(place)}, true);
}

void TRProject::DeleteMultiSelect(bool ripple) {
    History_Increment();
    DeleteAt(PlacesWhere([](const TRObject& object) { return object.MultiSelect(); }), ripple);
}

std::vector<std::size_t>
TRProject::PlacesWhere(const std::function<bool(const TRObject&)>& which) const {
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < FObjects.size(); ++i)
        if (which(*FObjects[i]))
            places.push_back(i);
    return places;
}

void TRProject::DeleteUnselecting(const std::function<bool(const TRObject&)>& gone) {
    const std::vector<std::size_t> places = PlacesWhere(gone);
    if (!places.empty())
        SelectObject(*this, nullptr, true);
    DeleteAt(places, false);
}

// Each deletion is recorded with the place it has when those above it are gone, and every
// clip that closes a gap once with where it ends: one pass over the objects and a search per
// clip, however many go.
void TRProject::DeleteAt(const std::vector<std::size_t>& places, bool ripple) {
    TRTrackGaps gaps;
    std::unordered_set<const TRObject*> gone;
    for (std::size_t k = places.size(); k-- > 0;) {
        const TRObject& object = *FObjects[places[k]];
        FHistory.AddDelete(object, std::int32_t(places[k]));
        gone.insert(&object);
        if (ripple)
            gaps.Add(object);
    }
    DeleteObjects(gone);
    if (!ripple || gaps.Empty())
        return;
    gaps.Close();
    for (const auto& object : FObjects)
        if (const std::optional<std::int32_t> shift = gaps.Shift(*object)) {
            object->SetTimeStartField(object->TimeStart() - *shift);
            object->SetTimeEnd(object->TimeEnd() - *shift);
            if (object->TimeStart() < 0) {
                object->SetTimeEnd(object->TimeEnd() - object->TimeStart());
                object->SetTimeStartField(0);
            }
            History_AddModify(object.get(), undohtObject, undoCurrent);
        }
    FTimeEnd -= gaps.Largest();
    UpdateTimeEnd();
    MouseOverObject = nullptr;
    ::SetPlayHead(*this, gaps.First());
}

void TRProject::DeleteSelection(std::int32_t selectionStart, std::int32_t selectionEnd,
                                bool ripple) {
    const std::int32_t a = std::min(selectionStart, selectionEnd);
    const std::int32_t b = std::max(selectionStart, selectionEnd);
    if (a < 0 || b > FTimeEnd)
        return;
    SetModified(true);
    History_Increment();
    if (b < FTimeEnd) {
        SetTimePosition(b);
        SplitAllObjects();
    }
    if (a > 0) {
        SetTimePosition(a);
        SplitAllObjects();
    }
    DeleteUnselecting([a, b](const TRObject& object) {
        return object.TimeStart() >= a && object.TimeEnd() <= b;
    });
    if (!ripple) {
        SetTimePosition(a);
        return;
    }
    for (const auto& object : FObjects)
        if (object->TimeStart() >= b) {
            object->ShiftTime(a - b);
            History_AddModify(object.get(), undohtObject, undoCurrent);
        }
    FTimeEnd -= b - a;
    UpdateTimeEnd();
    ::SetPlayHead(*this, a);
}

void TRProject::DeleteCaptions() {
    History_Increment();
    DeleteAt(PlacesWhere([](const TRObject& object) { return object.ObjectType() == otCaption; }),
             false);
}

// ---- selecting ----

namespace {

bool SpansPlayhead(const TRObject& object, std::int32_t t) {
    return object.TimeStart() <= t && t <= object.TimeEnd();
}

} // namespace

void TRProject::SelectAll() {
    for (const auto& object : FObjects)
        object->SetMultiSelect(SpansPlayhead(*object, FTimePosition));
    UpdateMultiSelect();
}

bool TRProject::UnSelectAll() {
    bool any = false;
    for (const auto& object : FObjects) {
        any = any || object->MultiSelect();
        object->SetMultiSelect(false);
    }
    return any;
}

bool TRProject::HasObjectToSelectAll() const {
    return std::any_of(FObjects.begin(), FObjects.end(),
                       [this](const auto& o) { return SpansPlayhead(*o, FTimePosition); });
}

bool TRProject::HasMultiSelect() const {
    return std::count_if(FObjects.begin(), FObjects.end(),
                         [](const auto& o) { return o->MultiSelect(); }) >= 2;
}

std::int32_t TRProject::UpdateMultiSelect() {
    std::int32_t n = 0;
    TRObject* single = nullptr;
    for (const auto& object : FObjects)
        if (object->MultiSelect()) {
            ++n;
            single = object.get();
        }
    SelectObject(*this, n == 1 ? single : nullptr, n < 2);
    return n;
}

namespace {

// The edge value of the inside test, each step rounded to Single.
float EdgeValue(const QPointF& c, const QPointF& pi, const QPointF& pj) {
    const auto f = [](double v) { return double(static_cast<float>(v)); };
    const double a = f(c.x() * f(pi.y() - pj.y()));
    const double b = f(c.y() * f(pi.x() - pj.x()));
    const double d = f(f(pi.x() * pj.y()) - f(pi.y() * pj.x()));
    return static_cast<float>(f(f(a - b) + d));
}

bool InsideQuad(const QPointF& c, const TRTransformedPoints& p) {
    int positive = 0;
    for (int i = 1; i <= 4; ++i)
        positive += EdgeValue(c, p[i], p[i == 4 ? 1 : i + 1]) >= 0 ? 1 : 0;
    return positive == 0 || positive == 4;
}

bool BandHits(const QRectF& band, const TRTransformedPoints& p) {
    for (const QPointF& point : p)
        if (point.x() >= band.left() && point.x() <= band.right() && point.y() >= band.top() &&
            point.y() <= band.bottom())
            return true;
    const QPointF corners[4] = {band.topLeft(), band.topRight(), band.bottomRight(),
                                band.bottomLeft()};
    return std::any_of(std::begin(corners), std::end(corners),
                       [&p](const QPointF& c) { return InsideQuad(c, p); });
}

} // namespace

void TRProject::ComputeMultiSelect() {
    // A band drawn from right to left or bottom to top selects like the other way round.
    const QRectF band = rectMultiSelect.normalized();
    for (const auto& object : FObjects) {
        object->SetMultiSelect(false);
        if (!object->HasPlacement() || !SpansPlayhead(*object, FTimePosition))
            continue;
        object->SetMultiSelect(BandHits(band, object->GetTransformedPoints()));
    }
    UpdateMultiSelect();
}

void TRProject::ComputeMultiSelectOnTimeline(const QRectF& rect) {
    const QRectF band = rect.normalized();
    for (const auto& object : FObjects) {
        const QRectF& clip = object->rectTimeline;
        const bool hit =
            std::max(clip.left(), band.left()) < std::min(clip.right(), band.right()) &&
            std::max(clip.top(), band.top()) < std::min(clip.bottom(), band.bottom());
        object->SetMultiSelect(hit);
    }
    UpdateMultiSelect();
}

void TRProject::CopyMultiSelect() {
    constexpr std::int32_t none = 100000000;
    PropertiesClipboard.EarliestStart = none;
    for (const auto& object : FObjects)
        if (object->MultiSelect()) {
            PropertiesClipboard.Objects.append(object.get());
            PropertiesClipboard.EarliestStart =
                std::min(PropertiesClipboard.EarliestStart, object->TimeStart());
        }
    if (PropertiesClipboard.EarliestStart == none)
        PropertiesClipboard.EarliestStart = 0;
}

void TRProject::MoveMultiSelect(float dx, float dy) {
    History_Increment();
    for (const auto& object : FObjects)
        if (object->MultiSelect()) {
            object->Move(dx, dy);
            History_AddModify(object.get(), undoPlacement, undoCurrent);
        }
}

namespace {

struct TRSpan {
    std::int32_t Start, End, Track;
};

// Whether two spans on one track overlap. Sorted by track and start, a span overlaps one before
// it exactly when it starts before the latest end so far on its track; an empty or reversed
// span overlaps nothing.
bool AnyOverlap(std::vector<TRSpan> spans) {
    std::erase_if(spans, [](const TRSpan& span) { return span.End <= span.Start; });
    std::sort(spans.begin(), spans.end(), [](const TRSpan& a, const TRSpan& b) {
        return std::pair(a.Track, a.Start) < std::pair(b.Track, b.Start);
    });
    for (std::size_t i = 1, first = 0; i < spans.size(); ++i) {
        if (spans[i].Track != spans[first].Track) {
            first = i;
            continue;
        }
        if (spans[i].Start < spans[first].End)
            return true;
        spans[first].End = std::max(spans[first].End, spans[i].End);
    }
    return false;
}

} // namespace

bool TRProject::MoveMultiSelectOnTimeLine(std::int32_t dtime, std::int32_t dtrack,
                                          TUndoIndex group) {
    std::vector<TRSpan> spans;
    spans.reserve(FObjects.size());
    for (const auto& object : FObjects) {
        const bool moves = object->MultiSelect();
        const TRSpan span{object->TimeStart() + (moves ? dtime : 0),
                          object->TimeEnd() + (moves ? dtime : 0),
                          object->Track() + (moves ? dtrack : 0)};
        // Clips already below the shown tracks (old files) may stay there or move up; only a
        // move down past the last shown track is refused.
        if (span.Start < 0 || span.End < 0 || span.Track < 0 ||
            (moves && dtime > 0 && std::int64_t(object->TimeEnd()) + dtime > MaxStoredTimeMs) ||
            (moves && dtrack > 0 && span.Track >= TimelineTrackCount))
            return false;
        spans.push_back(span);
    }
    if (AnyOverlap(std::move(spans)))
        return false;
    if (group == undoIncrement)
        History_Increment();
    for (const auto& object : FObjects)
        if (object->MultiSelect()) {
            object->ShiftTime(dtime);
            object->SetTrack(object->Track() + dtrack);
            History_AddModify(object.get(), undohtObject, undoCurrent);
        }
    UpdateTimeEnd();
    return true;
}

void TRProject::AlignMultiSelect(std::uint8_t type, bool alignToSelection) {
    std::int32_t w = 0, h = 0;
    GetProjectSize(w, h);
    float targets[7] = {0, -w / 2.0f, 0, w / 2.0f, -h / 2.0f, 0, h / 2.0f};
    if (alignToSelection) {
        QRectF box;
        bool any = false;
        for (const auto& object : FObjects)
            if (object->MultiSelect() && object->HasPlacement()) {
                const TRTransformedPoints p = object->GetTransformedPoints();
                const QRectF corners = QPolygonF({p[1], p[2], p[3], p[4]}).boundingRect();
                box = any ? box.united(corners) : corners;
                any = true;
            }
        if (!any)
            return;
        const float cx = float((box.left() + box.right()) / 2);
        const float cy = float((box.top() + box.bottom()) / 2);
        const float fromBox[7] = {0,  float(box.left()),  cx, float(box.right()), float(box.top()),
                                  cy, float(box.bottom())};
        std::copy(std::begin(fromBox), std::end(fromBox), std::begin(targets));
    }
    History_Increment();
    for (const auto& object : FObjects)
        if (object->MultiSelect() && object->HasPlacement()) {
            if (type >= 1 && type <= 6)
                object->Align(type, targets[type]);
            History_AddModify(object.get(), undoPlacement, undoCurrent);
        }
}

void TRProject::ComputeMultiSelectProperties(TRPropertiesChecked& props) const {
    std::array<std::int32_t, PropertyTypeCount> count{};
    std::int32_t n = 0;
    for (const auto& object : FObjects) {
        if (!object->MultiSelect())
            continue;
        ++n;
        const TRPropertiesObject& row = ObjectPropertyGroups[object->ObjectType()];
        // The name (entry 0) is every object's own.
        for (std::size_t i = 1; i < row.size() && row[i] != ptBase; ++i)
            if (row[i] > 0 && row[i] < PropertyTypeCount)
                ++count[row[i]];
    }
    for (std::size_t t = 0; t < props.size(); ++t)
        props[t] = count[t] == n;
}

void TRProject::MultiSelectPastePropertiesFromClipboard(const TRPropertiesChecked& props) {
    History_Increment();
    for (const auto& object : FObjects)
        if (object->MultiSelect()) {
            object->PastePropertiesFromClipboard(props);
            History_AddModify(object.get(), undoPasteProperties, undoCurrent);
        }
}
