#include "core/URUndo.h"

#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URXmlValues.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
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

// The "Object" element of a snapshot; null when the snapshot does not parse.
TRXmlNode SnapshotElement(TRXmlTree& tree, const QByteArray& snapshot) {
    if (!tree.Parse(snapshot))
        return {};
    const TRXmlNode root = tree.Root();
    return root.Name() == ObjectsElement ? root.FirstChild(ObjectElement) : TRXmlNode();
}

// The length an undo or redo leaves the project: the one the group's action had on that side,
// or the present one when the action left the length alone, so that a length set since stays.
std::int32_t TimeEndAfterStep(const TUndoRec& top, bool undo, std::int32_t present) {
    if (top.TimeEndBefore == top.TimeEndAfter)
        return present;
    return undo ? top.TimeEndBefore : top.TimeEndAfter;
}

// The element the reader stands at, copied whole as a snapshot: under an "Objects" root that
// records the separator its numbers were written with. Empty when the element does not end.
QByteArray ElementSnapshot(QXmlStreamReader& reader, const QString& decimal) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartElement(ObjectsElement);
    if (!decimal.isEmpty())
        writer.writeAttribute(QStringLiteral("Decimal"), decimal);
    writer.writeCurrentToken(reader);
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        reader.readNext();
        depth += reader.isStartElement() ? 1 : reader.isEndElement() ? -1 : 0;
        writer.writeCurrentToken(reader);
    }
    writer.writeEndElement();
    return reader.hasError() ? QByteArray() : bytes;
}

bool WaitsForStart(const TUndoRec& record) {
    return record.UType == undoInit && record.UMStream.isEmpty();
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

// The description the start's snapshots come from, open since the start was made.
struct TRUndoHistory::TStart {
    QFile File;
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

void TRUndoHistory::UpdateObject(TRObject& object, const QByteArray& snapshot) const {
    TRXmlTree tree;
    const TRXmlNode element = SnapshotElement(tree, snapshot);
    if (element.IsNull())
        return;
    try {
        if (&object == &FProject)
            object.TRObject::ReadXml(element);
        else
            object.ReadXml(element);
    } catch (const TRDamagedProject&) {
        // A snapshot the history wrote itself; a damaged one leaves the object as it is.
    }
}

void TRUndoHistory::AddInsertDelete(const TRObject* object, TUndoType type, TUndoIndex index) {
    if (object)
        AddRecord(*object, type, index, FProject.IndexOfObject(object));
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

void TRUndoHistory::Init() {
    BeginStart();
    // Objects are recorded in paint order: their places need no search.
    const auto& objects = FProject.Objects();
    FRecords.reserve(FRecords.size() + objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        AddRecord(*objects[i], undoInit, undoCurrent, std::int32_t(i));
}

// Writing every object again and packing it cost as much as the reading itself; most of those
// snapshots are never used. The records are those Init makes, their snapshots still empty.
void TRUndoHistory::InitFromDescription(const QString& file) {
    auto start = std::make_unique<TStart>();
    start->File.setFileName(file);
    if (!start->File.open(QIODevice::ReadOnly)) {
        Init();
        return;
    }
    BeginStart();
    const auto& objects = FProject.Objects();
    FRecords.reserve(FRecords.size() + objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        TUndoRec record;
        record.UniqueID = objects[i]->UniqueID();
        record.UGroupIndex = FGroupIndex;
        record.PaintIndex = std::int32_t(i);
        record.TimeEndBefore = FGroupTimeEnd;
        record.TimeEndAfter = FProject.TimeEnd();
        record.Kind = std::uint8_t(objects[i]->ObjectType());
        FRecords.push_back(std::move(record));
        ++FPosition;
        ++FChanges;
        FProject.SetModified(true);
    }
    FStart = std::move(start);
}

// The objects' elements follow in paint order, but for those the reading passed over (of a kind
// it does not know): an element is taken by the next waiting record of its kind.
void TRUndoHistory::TakeStart() {
    const std::unique_ptr<TStart> start = std::move(FStart);
    if (!start)
        return;
    QXmlStreamReader reader(&start->File);
    if (!reader.readNextStartElement())
        return;
    const QString decimal = reader.attributes().value(QLatin1String("Decimal")).toString();
    while (reader.readNextStartElement() && reader.name() != ObjectsElement)
        reader.skipCurrentElement();
    auto record = std::find_if(FRecords.begin(), FRecords.end(), WaitsForStart);
    while (record != FRecords.end() && reader.readNextStartElement()) {
        std::int32_t type = -1;
        TextToInt(reader.attributes().value(QLatin1String("Type")), type);
        if (type != record->Kind) {
            reader.skipCurrentElement();
            continue;
        }
        record->UMStream = FPacker.Pack(record->Kind, ElementSnapshot(reader, decimal));
        record = std::find_if(record + 1, FRecords.end(), WaitsForStart);
    }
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

void TRUndoHistory::ChangeObject(std::int32_t oldUniqueId, std::int32_t newUniqueId) {
    for (TUndoRec& record : FRecords)
        if (record.UniqueID == oldUniqueId)
            record.UniqueID = newUniqueId;
}

TRObject* TRUndoHistory::MakeObject(const TUndoRec& record) {
    TRXmlTree tree;
    const TRXmlNode element = SnapshotElement(tree, Snapshot(record));
    std::int32_t type = 0;
    XmlReadInt(element, QLatin1String("Type"), type);
    std::unique_ptr<TRObject> object = CreateObjectOfType(&FProject, type);
    if (!object)
        return nullptr;
    try {
        object->ReadXml(element);
    } catch (const TRDamagedProject&) {
        return nullptr;
    }
    return FProject.InsertObject(record.PaintIndex, std::move(object));
}

bool TRUndoHistory::OpenObject(TUndoRec& record) {
    const TRObject* made = MakeObject(record);
    if (made)
        ChangeObject(record.UniqueID, made->UniqueID());
    return made != nullptr;
}

// A record whose object cannot be made again can never be replayed: it leaves the history.
void TRUndoHistory::DropRecord(std::int32_t position) {
    FRecords.erase(FRecords.begin() + position);
}

// Removes the object without recording it, keeping its place for the re-creation.
void TRUndoHistory::RemoveObject(TUndoRec& record, const TRObject* object) {
    if (!object)
        return;
    record.PaintIndex = FProject.IndexOfObject(object);
    FProject.DeleteObject(object);
}

// The run of insertions of `group` down from `top` is undone at once, with one table of the
// objects and one pass over the paint order, however many objects it added (an import adds a
// hundred thousand): undone one by one, each would search the whole list. Each record keeps
// the place its object had when those above it were gone, as removing them one by one gives.
// Returns the position below the run.
std::int32_t TRUndoHistory::UndoAppeared(std::int32_t top, std::int32_t group) {
    const auto& objects = FProject.Objects();
    std::unordered_map<std::int32_t, std::size_t> placeOf;
    placeOf.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        placeOf.emplace(objects[i]->UniqueID(), i);
    TRPlacesBelow removed(objects.size());
    std::unordered_set<const TRObject*> gone;
    std::int32_t position = top;
    for (; position >= 0 && FRecords[position].UGroupIndex == group &&
           ClassOf(FRecords[position].UType) == UndoClass::Appeared;
         --position) {
        TUndoRec& record = FRecords[position];
        const auto found = placeOf.find(record.UniqueID);
        if (found == placeOf.end() || !gone.insert(objects[found->second].get()).second)
            continue;
        record.PaintIndex = std::int32_t(found->second) - removed.Below(found->second);
        removed.Mark(found->second);
    }
    FProject.DeleteObjects(gone);
    return position;
}

// The run of insertions of `group` above the position is redone at once: the objects there are
// looked up in one table and the records of the objects made again are re-pointed to them in
// one pass over the history, not one pass for each. Returns the length the run's top record
// gives.
std::int32_t TRUndoHistory::RedoAppeared(std::int32_t group, std::int32_t present) {
    std::unordered_set<std::int32_t> there{FProject.UniqueID()};
    for (const auto& object : FProject.Objects())
        there.insert(object->UniqueID());
    std::unordered_map<std::int32_t, std::int32_t> madeAgain;
    std::int32_t timeEnd = present;
    while (FPosition + 1 < std::int32_t(FRecords.size()) &&
           FRecords[FPosition + 1].UGroupIndex == group &&
           ClassOf(FRecords[FPosition + 1].UType) == UndoClass::Appeared) {
        const TUndoRec& record = FRecords[FPosition + 1];
        timeEnd = TimeEndAfterStep(record, false, present);
        if (there.contains(record.UniqueID) || madeAgain.contains(record.UniqueID)) {
            ++FPosition;
        } else if (const TRObject* made = MakeObject(record)) {
            madeAgain.emplace(record.UniqueID, made->UniqueID());
            ++FPosition;
        } else {
            DropRecord(FPosition + 1);
        }
    }
    for (TUndoRec& record : FRecords)
        if (const auto found = madeAgain.find(record.UniqueID); found != madeAgain.end())
            record.UniqueID = found->second;
    return timeEnd;
}

void TRUndoHistory::UndoRecord(std::int32_t position) {
    TUndoRec& record = FRecords[position];
    TRObject* object = ObjectOf(record);
    switch (ClassOf(record.UType)) {
    case UndoClass::Appeared:
        RemoveObject(record, object);
        break;
    case UndoClass::Disappeared:
        if (!object && !OpenObject(record))
            DropRecord(position);
        break;
    case UndoClass::Changed:
        for (std::int32_t i = position - 1; object && i >= 0; --i)
            if (FRecords[i].UniqueID == record.UniqueID) {
                if (WaitsForStart(FRecords[i]))
                    TakeStart();
                UpdateObject(*object, Snapshot(FRecords[i]));
                break;
            }
        break;
    case UndoClass::Arranged:
        FProject.MoveObjectTo(object, record.FormerPaintIndex);
        break;
    case UndoClass::Initial:
        break;
    }
}

void TRUndoHistory::RedoRecord(std::int32_t position) {
    TUndoRec& record = FRecords[position];
    TRObject* object = ObjectOf(record);
    switch (ClassOf(record.UType)) {
    case UndoClass::Appeared:
        if (!object && !OpenObject(record))
            DropRecord(position);
        break;
    case UndoClass::Disappeared:
        RemoveObject(record, object);
        break;
    case UndoClass::Changed:
        if (object)
            UpdateObject(*object, Snapshot(record));
        break;
    case UndoClass::Arranged:
        FProject.MoveObjectTo(object, record.PaintIndex);
        break;
    case UndoClass::Initial:
        break;
    }
}

void TRUndoHistory::Undo() {
    if (!CanUndo())
        return;
    FProject.MouseOverObject = nullptr;
    TakeGroupTimeEnd();
    const std::int32_t group = FRecords[FPosition].UGroupIndex;
    const std::int32_t timeEnd = TimeEndAfterStep(FRecords[FPosition], true, FProject.TimeEnd());
    while (FPosition >= 0 && FPosition < std::int32_t(FRecords.size()) &&
           FRecords[FPosition].UGroupIndex == group) {
        if (ClassOf(FRecords[FPosition].UType) == UndoClass::Appeared) {
            FPosition = UndoAppeared(FPosition, group);
            continue;
        }
        UndoRecord(FPosition);
        --FPosition;
    }
    Finish(timeEnd);
}

void TRUndoHistory::Redo() {
    if (!CanRedo())
        return;
    FProject.MouseOverObject = nullptr;
    const std::int32_t group = FRecords[FPosition + 1].UGroupIndex;
    const std::int32_t present = FProject.TimeEnd();
    std::int32_t timeEnd = present;
    while (FPosition + 1 < std::int32_t(FRecords.size()) &&
           FRecords[FPosition + 1].UGroupIndex == group) {
        if (ClassOf(FRecords[FPosition + 1].UType) == UndoClass::Appeared) {
            timeEnd = RedoAppeared(group, present);
            continue;
        }
        // The group's top record holds its latest length.
        timeEnd = TimeEndAfterStep(FRecords[FPosition + 1], false, present);
        const std::size_t before = FRecords.size();
        RedoRecord(FPosition + 1);
        if (FRecords.size() == before)
            ++FPosition;
    }
    Finish(timeEnd);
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
