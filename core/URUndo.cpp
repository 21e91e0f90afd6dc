#include "core/URUndo.h"

#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URXmlStream.h"
#include "core/URXmlValues.h"
#include "platform/system/BoundedRead.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString ObjectsElement = QStringLiteral("Objects");
const QString ObjectElement = QStringLiteral("Object");

enum class UndoClass { Initial, Appeared, Disappeared, Changed, Arranged };

UndoClass ClassOf(TUndoType type) {
    switch (type) {
    case undoInit:
        return UndoClass::Initial;
    case undoInsert:
    case undoPaste:
        return UndoClass::Appeared;
    case undoDelete:
        return UndoClass::Disappeared;
    case undoArrange:
        return UndoClass::Arranged;
    default:
        return UndoClass::Changed;
    }
}

// An object's element stands below the "Project" and "Objects" elements of a description and
// is read as deep as there, in a snapshot below its "Objects" root alone as well.
constexpr int ObjectParentDepth = 2;

// The snapshot's "Object" element, stepped to in `stream`; false when there is none.
bool StepToSnapshotElement(TRXmlElementStream& stream) {
    if (!stream.ReadRoot() || stream.Name() != ObjectsElement)
        return false;
    stream.Enter();
    return stream.NextChild() && stream.Name() == ObjectElement;
}

// Reads a snapshot with the same bounds as a description.
class TRSnapshotStream {
public:
    explicit TRSnapshotStream(const QByteArray& snapshot) : FBytes(snapshot), FBuffer(&FBytes) {
        FBuffer.open(QIODevice::ReadOnly);
    }
    TRXmlElementStream& Stream() { return FStream; }

private:
    QByteArray FBytes;
    QBuffer FBuffer;
    TRXmlElementStream FStream{FBuffer, MaxDescriptionDepth};
};

// The length an undo or redo leaves the project: the one the group's action had on that side,
// or the present one when the action left the length alone, so that a length set since stays.
std::int32_t TimeEndAfterStep(const TUndoRec& top, bool undo, std::int32_t present) {
    if (top.TimeEndBefore == top.TimeEndAfter)
        return present;
    return undo ? top.TimeEndBefore : top.TimeEndAfter;
}

// The separator the numbers of a description are written with, as its root records.
QChar DescriptionDecimal(QFile& file) {
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement())
        return QChar('.');
    const QStringView decimal = reader.attributes().value(QLatin1String("Decimal"));
    return decimal.size() == 1 ? decimal.at(0) : QChar('.');
}

// The bytes of one element of a file from where the file stands, hashed as they are read: the
// reader is given no byte past the element, and whether they are the bytes noted before is known
// once they have all been read.
class TRSpanDevice : public QIODevice {
public:
    TRSpanDevice(QIODevice& source, const TRXmlSpan& span) : FSource(source), FSpan(span) {
        FLeft = span.Length;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return FLeft == 0 || FSource.atEnd(); }
    qint64 bytesAvailable() const override {
        return std::min(FLeft, FSource.bytesAvailable()) + QIODevice::bytesAvailable();
    }
    // Reads what is left of the element; true when all its bytes were there as noted.
    bool Unchanged() {
        char rest[4096];
        while (FLeft > 0 && read(rest, sizeof rest) > 0) {
        }
        return FLeft == 0 && FHash.Size() == FSpan.Length && FHash.Value() == FSpan.Hash;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 read = FSource.read(data, std::min(maxSize, FLeft));
        if (read > 0) {
            FHash.Add(data, read);
            FLeft -= read;
        }
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& FSource;
    const TRXmlSpan FSpan;
    qint64 FLeft = 0;
    TRByteHash FHash;
};
// The positions of the run of records of one group and one class that starts at `from`, in
// the order `step` walks them: -1 down, as an undo goes, 1 up, as a redo goes.
std::vector<std::int32_t> RunFrom(const std::vector<TUndoRec>& records, std::int32_t from,
                                  std::int32_t step) {
    std::vector<std::int32_t> run;
    const TUndoRec& first = records[std::size_t(from)];
    for (std::int32_t i = from; i >= 0 && i < std::int32_t(records.size()) &&
                                records[std::size_t(i)].UGroupIndex == first.UGroupIndex &&
                                ClassOf(records[std::size_t(i)].UType) == ClassOf(first.UType);
         i += step)
        run.push_back(i);
    return run;
}

// Counts marked places below a place: a Fenwick tree over the places of the paint order.
class TRPlacesBelow {
public:
    explicit TRPlacesBelow(std::size_t places) : FCounts(places + 1, 0) {}
    void Mark(std::size_t place) {
        for (std::size_t i = place + 1; i < FCounts.size(); i += i & (~i + 1))
            ++FCounts[i];
    }
    std::int32_t Below(std::size_t place) const {
        std::int32_t count = 0;
        for (std::size_t i = place; i > 0; i -= i & (~i + 1))
            count += FCounts[i];
        return count;
    }

private:
    std::vector<std::int32_t> FCounts;
};

} // namespace

void TRDescribedPlaces::emplace(std::int32_t uniqueId, const TRXmlSpan& span) {
    FSorted = FSorted && (FPlaces.empty() || FPlaces.back().first < uniqueId);
    FPlaces.emplace_back(uniqueId, span);
}

const TRXmlSpan* TRDescribedPlaces::Find(std::int32_t uniqueId) const {
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!FSorted) {
        // Stable: of two places of one id the first given stays first.
        std::stable_sort(FPlaces.begin(), FPlaces.end(), byId);
        FSorted = true;
    }
    const std::pair<std::int32_t, TRXmlSpan> key{uniqueId, {}};
    const auto found = std::lower_bound(FPlaces.begin(), FPlaces.end(), key, byId);
    return found != FPlaces.end() && found->first == uniqueId ? &found->second : nullptr;
}

// The description the start's objects without a snapshot are read from, open since the start
// was made, and the separator of its numbers.
struct TRUndoHistory::TStart {
    QFile File;
    QChar Decimal;
    TRXmlEncoding Encoding;
};

TRUndoHistory::TRUndoHistory(TRProject& project) : FProject(project) {}

TRUndoHistory::~TRUndoHistory() = default;

TRObject* TRUndoHistory::ObjectOf(const TUndoRec& record) const {
    return FProject.FindObjectByUniqueID(record.UniqueID);
}

// The project itself is recorded as its own object element only: its children are recorded
// one by one. Written as a save writes it, with the separator a snapshot is read with.
void TRUndoHistory::SaveObject(TUndoRec& record, const TRObject& object) const {
    record.UMStream = ObjectSnapshot(object);
    if (record.UType == undoInit)
        record.UMStream = FPacker.Pack(object.ObjectType(), record.UMStream);
}

QByteArray TRUndoHistory::Snapshot(const TUndoRec& record) const {
    return record.UType == undoInit ? FPacker.Unpack(record.UMStream) : record.UMStream;
}

// The keyframes are read aside until the whole element has been: a damaged one leaves the
// object as it was.
bool TRUndoHistory::ReadElement(TRObject& object, TRXmlElementStream& stream,
                                const std::function<bool()>& whole) const {
    TRXmlTree tree;
    if (!stream.Take(tree, object.BeginStreamedRead(MostKeyframeElements())) || stream.HasError() ||
        (whole && !whole())) {
        object.CancelStreamedRead();
        return false;
    }
    try {
        // The project's own element holds its groups; its objects are recorded one by one.
        if (&object == &FProject)
            object.TRObject::ReadXml(tree.Root());
        else
            object.ReadXml(tree.Root());
    } catch (const TRDamagedProject&) {
        object.CancelStreamedRead();
        return false;
    }
    return true;
}

bool TRUndoHistory::UpdateObject(TRObject& object, const TUndoRec& record) const {
    if (record.Place.Offset < 0) {
        TRSnapshotStream snapshot(Snapshot(record));
        return StepToSnapshotElement(snapshot.Stream()) && ReadElement(object, snapshot.Stream());
    }
    if (!FStart || !FStart->File.seek(record.Place.Offset))
        return false;
    TRSpanDevice span(FStart->File, record.Place);
    TRXmlElementStream stream(span, MaxDescriptionDepth, FStart->Encoding);
    std::int32_t type = -1;
    std::int32_t id = 0;
    // The element there must be the object's own, byte for byte as it was when the start was
    // made: a description changed since by another program, even to an element of the same
    // kind and "Id", or a place counted wrong, must not hand the object another state.
    return stream.ReadPiece(ObjectParentDepth, FStart->Decimal) && stream.Name() == ObjectElement &&
           TextToInt(stream.Attribute(QLatin1String("Type")), type) && type == record.Kind &&
           TextToInt(stream.Attribute(QLatin1String("Id")), id) && id == record.ObjectId &&
           ReadElement(object, stream, [&] { return span.Unchanged(); });
}

// Only the records that bring, take or move an object need its place: the others do without
// the search through the paint order, so recording a change of every object of a large project
// takes as long as writing their snapshots.
void TRUndoHistory::AddInsertDelete(const TRObject* object, TUndoType type, TUndoIndex index) {
    if (object)
        AddRecord(*object, type, index,
                  ClassOf(type) == UndoClass::Changed ? -1 : FProject.IndexOfObject(object));
}

void TRUndoHistory::AddDelete(const TRObject& object, std::int32_t paintIndex) {
    AddRecord(object, undoDelete, undoCurrent, paintIndex);
}

void TRUndoHistory::AddRecord(const TRObject& object, TUndoType type, TUndoIndex index,
                              std::int32_t paintIndex) {
    TruncateList();
    TUndoRec record;
    record.UType = type;
    record.UniqueID = object.UniqueID();
    if (index == undoIncrement)
        Increment();
    record.UGroupIndex = FGroupIndex;
    record.PaintIndex = paintIndex;
    record.TimeEndBefore = FGroupTimeEnd;
    record.TimeEndAfter = FProject.TimeEnd();
    SaveObject(record, object);
    FRecords.push_back(std::move(record));
    ++FPosition;
    ++FChanges;
    FProject.SetModified(true);
}

void TRUndoHistory::AddModify(const TRObject* object, TUndoType type, TUndoIndex index) {
    if (!object)
        return;
    TruncateList();
    const bool atTop = !FRecords.empty() && FPosition == std::int32_t(FRecords.size()) - 1;
    if (atTop && FRecords.back().UniqueID == object->UniqueID() && FRecords.back().UType == type) {
        SaveObject(FRecords.back(), *object);
        FRecords.back().TimeEndAfter = FProject.TimeEnd();
        ++FChanges;
        return;
    }
    AddInsertDelete(object, type, index);
}

void TRUndoHistory::AddArrange(const TRObject* object, std::int32_t formerIndex) {
    AddInsertDelete(object, undoArrange, undoIncrement);
    if (object && FPosition >= 0)
        FRecords[FPosition].FormerPaintIndex = formerIndex;
}

void TRUndoHistory::Increment() {
    TakeGroupTimeEnd();
    ++FGroupIndex;
    FGroupTimeEnd = FProject.TimeEnd();
}

void TRUndoHistory::TakeGroupTimeEnd() {
    if (FRecords.empty() || FPosition != std::int32_t(FRecords.size()) - 1)
        return;
    if (FRecords.back().UGroupIndex == FGroupIndex)
        FRecords.back().TimeEndAfter = FProject.TimeEnd();
}

void TRUndoHistory::BeginStart() {
    ClearList();
    Increment();
    // The project's own groups (size, background, caption style, progress bar) have a state to
    // go back to as well: without it the first change of one could not be undone. Its record
    // alone does not mark the project modified.
    const bool modified = FProject.Modified();
    AddInsertDelete(&FProject, undoInit, undoCurrent);
    FProject.SetModified(modified);
}

// Room for the start and for the records to come: the first edits after opening a large project
// add a record each without moving the whole start.
void TRUndoHistory::ReserveStart(std::size_t objects) {
    constexpr std::size_t RoomAfterStart = 1024;
    FRecords.reserve(FRecords.size() + objects + objects / 2 + RoomAfterStart);
}

void TRUndoHistory::Init() {
    BeginStart();
    // Objects are recorded in paint order: their places need no search.
    const auto& objects = FProject.Objects();
    ReserveStart(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        AddRecord(*objects[i], undoInit, undoCurrent, std::int32_t(i));
}

// Writing every object again and packing it cost as much as the reading itself; most of those
// snapshots are never used. The records are those Init makes, those of the objects with a place
// without their snapshot.
void TRUndoHistory::InitFromDescription(const QString& file, const TRDescribedPlaces& places,
                                        TRXmlEncoding encoding) {
    auto start = std::make_unique<TStart>();
    start->Encoding = encoding;
    if (places.empty() || !platform::system::openRegularFile(
                              start->File, file, platform::system::LinkAtRead::Refused)) {
        Init();
        return;
    }
    start->Decimal = DescriptionDecimal(start->File);
    BeginStart();
    const auto& objects = FProject.Objects();
    ReserveStart(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        TUndoRec record;
        record.UniqueID = objects[i]->UniqueID();
        record.UGroupIndex = FGroupIndex;
        record.PaintIndex = std::int32_t(i);
        record.TimeEndBefore = FGroupTimeEnd;
        record.TimeEndAfter = FProject.TimeEnd();
        record.Kind = std::uint8_t(objects[i]->ObjectType());
        record.ObjectId = objects[i]->ObjectId();
        if (const TRXmlSpan* place = places.Find(record.UniqueID);
            place && place->Offset >= 0 && place->Length > 0)
            record.Place = *place;
        else
            SaveObject(record, *objects[i]);
        FRecords.push_back(std::move(record));
        ++FPosition;
        ++FChanges;
        FProject.SetModified(true);
    }
    FStart = std::move(start);
}

void TRUndoHistory::StartWithProject() {
    if (FRecords.empty() || FRecords.front().UType != undoInit ||
        FRecords.front().UniqueID != FProject.UniqueID()) {
        const bool modified = FProject.Modified();
        Init();
        FProject.SetModified(modified);
        return;
    }
    // A start and nothing after it (the start records come first, and only they are initial):
    // the project's own record takes what was done to the project since, such as the name a
    // recovered project is given; its objects' records stay as they were made.
    if (FRecords.back().UType == undoInit)
        SaveObject(FRecords.front(), FProject);
}

void TRUndoHistory::ClearList() {
    FStart.reset();
    FRecords.clear();
    FPosition = -1;
}

void TRUndoHistory::TruncateList() {
    if (FRecords.empty()) {
        FPosition = -1;
        return;
    }
    if (FPosition >= std::int32_t(FRecords.size())) {
        Init();
        return;
    }
    FRecords.resize(static_cast<std::size_t>(FPosition + 1));
}

bool TRUndoHistory::CanUndo() {
    if (FRecords.empty())
        return false;
    if (FPosition >= std::int32_t(FRecords.size())) {
        TruncateList();
        return false;
    }
    return FPosition >= 0 && FRecords[FPosition].UType != undoInit;
}

bool TRUndoHistory::CanRedo() {
    if (FRecords.empty())
        return false;
    if (FPosition >= std::int32_t(FRecords.size())) {
        TruncateList();
        return false;
    }
    return FPosition + 1 < std::int32_t(FRecords.size());
}

std::unique_ptr<TRObject> TRUndoHistory::MakeObject(const TUndoRec& record) {
    TRSnapshotStream snapshot(Snapshot(record));
    if (!StepToSnapshotElement(snapshot.Stream()))
        return nullptr;
    std::int32_t type = 0;
    TextToInt(snapshot.Stream().Attribute(QLatin1String("Type")), type);
    std::unique_ptr<TRObject> object = CreateObjectOfType(&FProject, type);
    if (!object || !ReadElement(*object, snapshot.Stream()))
        return nullptr;
    return object;
}

// A run of records that take objects away (the insertions undone, the deletions redone) is
// done at once, with one table of the objects and one pass over the paint order, however many
// objects it holds (an import adds a hundred thousand): done one by one, each would search the
// whole list. Each record keeps the place its object had when those before it in the run were
// gone, as removing them one by one gives.
void TRUndoHistory::RemoveObjects(const std::vector<std::int32_t>& run) {
    const auto& objects = FProject.Objects();
    std::unordered_map<std::int32_t, std::size_t> placeOf;
    placeOf.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        placeOf.emplace(objects[i]->UniqueID(), i);
    TRPlacesBelow removed(objects.size());
    std::unordered_set<const TRObject*> gone;
    for (const std::int32_t position : run) {
        TUndoRec& record = FRecords[position];
        const auto found = placeOf.find(record.UniqueID);
        if (found == placeOf.end() || !gone.insert(objects[found->second].get()).second)
            continue;
        record.PaintIndex = std::int32_t(found->second) - removed.Below(found->second);
        removed.Mark(found->second);
    }
    FProject.DeleteObjects(gone);
}

// A run of records that bring objects back (the deletions undone, the insertions redone) is
// done at once: the objects there are looked up in one table, the objects made again go into
// the paint order in one pass, each where inserting them one by one at their records' places
// puts it, and the records of the objects made again are re-pointed to them in one pass over
// the history. A record whose object cannot be made again can never be replayed: it leaves the
// history. Returns how many records left.
std::size_t TRUndoHistory::MakeObjects(const std::vector<std::int32_t>& run) {
    std::unordered_set<std::int32_t> there{FProject.UniqueID()};
    for (const auto& object : FProject.Objects())
        there.insert(object->UniqueID());
    std::unordered_map<std::int32_t, std::int32_t> madeAgain;
    std::vector<TRProject::TRPlacedObject> made;
    std::unordered_set<std::int32_t> dropped;
    // The snapshots give every object its id and track: none is searched for.
    const TRBatchAdding batch(FProject);
    for (const std::int32_t position : run) {
        const TUndoRec& record = FRecords[position];
        if (there.contains(record.UniqueID) || madeAgain.contains(record.UniqueID))
            continue;
        if (std::unique_ptr<TRObject> object = MakeObject(record)) {
            madeAgain.emplace(record.UniqueID, object->UniqueID());
            made.push_back({record.PaintIndex, std::move(object)});
        } else {
            dropped.insert(position);
        }
    }
    FProject.InsertObjects(std::move(made));
    for (TUndoRec& record : FRecords)
        if (const auto found = madeAgain.find(record.UniqueID); found != madeAgain.end())
            record.UniqueID = found->second;
    // Each record is tested where it stood: those before it moved down, never it.
    std::erase_if(FRecords, [&](const TUndoRec& record) {
        return dropped.contains(std::int32_t(&record - FRecords.data()));
    });
    return dropped.size();
}

// A short run finds its few objects by searching the paint order, which costs less than a table
// of every object: undoing one change of a project of a hundred thousand objects takes no more
// than a fraction of a millisecond to find its object.
std::unordered_map<std::int32_t, TRObject*>
TRUndoHistory::ObjectsOf(const std::vector<std::int32_t>& run) const {
    constexpr std::size_t FewRecords = 8;
    if (run.size() > FewRecords)
        return ObjectsByUniqueID();
    std::unordered_map<std::int32_t, TRObject*> objects;
    for (const std::int32_t position : run)
        if (TRObject* object = ObjectOf(FRecords[position]))
            objects.emplace(object->UniqueID(), object);
    return objects;
}

std::unordered_map<std::int32_t, TRObject*> TRUndoHistory::ObjectsByUniqueID() const {
    std::unordered_map<std::int32_t, TRObject*> objects{{FProject.UniqueID(), &FProject}};
    objects.reserve(FProject.Objects().size() + 1);
    for (const auto& object : FProject.Objects())
        objects.emplace(object->UniqueID(), object.get());
    return objects;
}

// A run of changes (positions from the top down) is undone record by record, each by the
// record of its object before it. Those are found for the whole run in one walk down the
// history from the run, which stops once every record has its own: a change of every object of
// a large project undoes in one pass, and a single change walks no further than before.
bool TRUndoHistory::UndoChanges(const std::vector<std::int32_t>& run) {
    const auto objects = ObjectsOf(run);
    const std::int32_t top = run.front();
    const std::int32_t bottom = run.back();
    std::vector<std::int32_t> earlier(run.size(), -1);
    // The records of the run still looking for their earlier one, by their objects.
    std::unordered_map<std::int32_t, std::size_t> waiting;
    for (std::int32_t i = top; i >= 0 && (i >= bottom || !waiting.empty()); --i) {
        const std::int32_t id = FRecords[i].UniqueID;
        if (const auto found = waiting.find(id); found != waiting.end()) {
            earlier[found->second] = i;
            waiting.erase(found);
        }
        if (i >= bottom && objects.contains(id))
            waiting.emplace(id, std::size_t(top - i));
    }
    bool done = true;
    for (std::size_t k = 0; k < run.size(); ++k)
        if (earlier[k] >= 0)
            done =
                UpdateObject(*objects.at(FRecords[run[k]].UniqueID), FRecords[earlier[k]]) && done;
    return done;
}

bool TRUndoHistory::RedoChanges(const std::vector<std::int32_t>& run) {
    const auto objects = ObjectsOf(run);
    bool done = true;
    for (const std::int32_t position : run)
        if (const auto found = objects.find(FRecords[position].UniqueID); found != objects.end())
            done = UpdateObject(*found->second, FRecords[position]) && done;
    return done;
}

bool TRUndoHistory::Undo() {
    if (!CanUndo())
        return true;
    FProject.MouseOverObject = nullptr;
    TakeGroupTimeEnd();
    const std::int32_t group = FRecords[FPosition].UGroupIndex;
    const std::int32_t timeEnd = TimeEndAfterStep(FRecords[FPosition], true, FProject.TimeEnd());
    bool done = true;
    while (FPosition >= 0 && FPosition < std::int32_t(FRecords.size()) &&
           FRecords[FPosition].UGroupIndex == group) {
        const TUndoRec& record = FRecords[FPosition];
        const UndoClass kind = ClassOf(record.UType);
        if (kind == UndoClass::Arranged) {
            FProject.MoveObjectTo(ObjectOf(record), record.FormerPaintIndex);
            --FPosition;
            continue;
        }
        const std::vector<std::int32_t> run = RunFrom(FRecords, FPosition, -1);
        FPosition -= std::int32_t(run.size());
        // The records a run drops lie above the position.
        if (kind == UndoClass::Appeared)
            RemoveObjects(run);
        else if (kind == UndoClass::Disappeared)
            MakeObjects(run);
        else if (kind == UndoClass::Changed)
            done = UndoChanges(run) && done;
    }
    Finish(timeEnd);
    return done;
}

bool TRUndoHistory::Redo() {
    if (!CanRedo())
        return true;
    FProject.MouseOverObject = nullptr;
    const std::int32_t group = FRecords[FPosition + 1].UGroupIndex;
    const std::int32_t present = FProject.TimeEnd();
    std::int32_t timeEnd = present;
    bool done = true;
    while (FPosition + 1 < std::int32_t(FRecords.size()) &&
           FRecords[FPosition + 1].UGroupIndex == group) {
        const TUndoRec& record = FRecords[FPosition + 1];
        const UndoClass kind = ClassOf(record.UType);
        if (kind == UndoClass::Arranged) {
            timeEnd = TimeEndAfterStep(record, false, present);
            FProject.MoveObjectTo(ObjectOf(record), record.PaintIndex);
            ++FPosition;
            continue;
        }
        const std::vector<std::int32_t> run = RunFrom(FRecords, FPosition + 1, 1);
        // The group's top record holds its latest length.
        timeEnd = TimeEndAfterStep(FRecords[run.back()], false, present);
        std::size_t dropped = 0;
        if (kind == UndoClass::Appeared)
            dropped = MakeObjects(run);
        else if (kind == UndoClass::Disappeared)
            RemoveObjects(run);
        else if (kind == UndoClass::Changed)
            done = RedoChanges(run) && done;
        FPosition += std::int32_t(run.size() - dropped);
    }
    Finish(timeEnd);
    return done;
}

// Snapshots of the project itself carry a length of their own; the group's length wins.
void TRUndoHistory::Finish(std::int32_t timeEnd) {
    ++FChanges;
    FProject.SetModified(true);
    FProject.RestoreTimeEnd(timeEnd);
}

QString TRUndoHistory::GetLastOperations() const {
    QString text = QStringLiteral("_");
    const bool canUndo = FPosition >= 0 && FPosition < std::int32_t(FRecords.size()) &&
                         FRecords[FPosition].UType != undoInit;
    if (!canUndo)
        return text;
    for (std::int32_t i = FPosition; i >= 0 && i > FPosition - 6; --i) {
        const TUndoRec& record = FRecords[i];
        text += QString::number(record.UGroupIndex) + "_" + QString::number(record.UType);
        if (const TRObject* object = ObjectOf(record))
            text += "_(" + QString::number(object->ObjectType()) + "_" + object->ObjectName() + ")";
        text += ";";
    }
    return text;
}
