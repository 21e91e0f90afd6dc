#pragma once
// The undo history of a project: a list of records, each a complete XML snapshot of one object,
// grouped so that one user action undoes in one step. Records name their object by its
// UniqueID, never by pointer: an object that is deleted and re-created gets a new UniqueID and
// the records of the old one are re-pointed to it.

#include "core/URSnapshotPack.h"
#include "core/URXmlGate.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TRObject;
class TRProject;
class TRXmlElementStream;

// Where the elements of objects lie in a description, by the objects' UniqueID: the byte offset
// of the element's "<", its length in bytes and the hash of those bytes as they were read or
// written. One array, not a node per object: the hundred thousand nodes a large open let go at
// its end were left for the allocator to sort at the first edit, which held the UI that long.
class TRDescribedPlaces {
public:
    void reserve(std::size_t count) { FPlaces.reserve(count); }
    // The first place given for an id is kept.
    void emplace(std::int32_t uniqueId, const TRXmlSpan& span);
    bool empty() const { return FPlaces.empty(); }
    std::size_t size() const { return FPlaces.size(); }
    // The place of the object's element; nullptr when none was noted.
    const TRXmlSpan* Find(std::int32_t uniqueId) const;

private:
    // Sorted by id once looked up in (ids arrive in the order of the paint order).
    mutable std::vector<std::pair<std::int32_t, TRXmlSpan>> FPlaces;
    mutable bool FSorted = true;
};

// The kind of change a record describes; only the class (initial, appeared, disappeared,
// changed) changes how it is undone, the exact kind decides merging.
enum TUndoType : std::uint8_t {
    undoInit,
    undoInsert,
    undoPaste,
    undoDelete,
    undoPlacement,
    undoShape,
    undoBackgroundFill,
    undoEffect,
    undoBackgroundBorder,
    undoShadow,
    undoTransitionIn,
    undoTransitionOut,
    undoTransitionObj,
    undoText,
    undoTextAnimation,
    undoTextPath,
    undoSketch,
    undoZoomSource,
    undoAudio,
    undoFlipOpacity,
    undoZoomAndPan,
    undoChromaKey,
    undoColorAdjust,
    undoInteractivity,
    undoVideoAction,
    undohtObjectLeft,
    undohtObjectRight,
    undohtObject,
    undohtTrIn,
    undohtTrOut,
    undohtObjTransfLeft,
    undohtObjTransfRight,
    undohtObjTransf,
    undoInsertTime,
    undoSplit,
    undoAddAnimation,
    undoDeleteAnimation,
    undoAnimationEase,
    undoPasteProperties,
    undoSeparate,
    undoTrimEnd,
    undoTrimFront,
    undoKeystroke,
    undoCaption,
    undoClosedCaptioning,
    undoProgressBar,
    undoMediaSpeed,
    undoDrawing,
    undoDuplicate,
    // A change of the paint order: undone by putting the object back at its former place.
    undoArrange,
    // Edits of the reflection, kept apart from the shadow's so the two never merge.
    undoReflection,
    // A rename or a visibility switch of an object in the inspector's name header.
    undoName,
    // The HTML marker switch of an object.
    undoHTMLMarker,
    // A confirmed new speech of a speech clip.
    undoAudioTTS,
    // An edit of a screen recording's pointer and click effects.
    undoCursor,
    // A new canvas size applied to the project.
    undoProjectSize
};

// Whether a record opens a new group or joins the current one.
enum TUndoIndex : std::uint8_t { undoIncrement, undoCurrent };

struct TUndoRec {
    TUndoType UType = undoInit;
    std::int32_t UniqueID = 0;
    // The snapshot: a document with the root "Objects" holding the object's "Object" element;
    // packed in the records of the history's start (TRUndoHistory::Snapshot unpacks it), which
    // hold one snapshot per object, or none when their object is read from its place in the
    // description the start was made from (see InitFromDescription).
    QByteArray UMStream;
    // For a record of the start without a snapshot: the bytes of its object's element in that
    // description, which must be there as they were; an offset of -1 in every other record.
    TRXmlSpan Place;
    std::int32_t UGroupIndex = 0;
    // The object's place in the paint order when the record was made, kept by the records that
    // bring, take away or move an object; -1 in the others and when it had none.
    std::int32_t PaintIndex = -1;
    // For undoArrange: the place the object had before the change.
    std::int32_t FormerPaintIndex = -1;
    // The project's length when the record's group opened and after its latest change. The
    // snapshots hold objects only, yet an action such as a project trim changes the length
    // itself; these give it back.
    std::int32_t TimeEndBefore = 0;
    std::int32_t TimeEndAfter = 0;
    // The object's kind and its "Id", kept by the records of the history's start: the element
    // found at Place must carry both as well, or it is not the object's.
    std::uint8_t Kind = 0;
    std::int32_t ObjectId = 0;
};

class TRUndoHistory {
public:
    explicit TRUndoHistory(TRProject& project);
    ~TRUndoHistory();
    TRUndoHistory(const TRUndoHistory&) = delete;
    TRUndoHistory& operator=(const TRUndoHistory&) = delete;

    void AddInsertDelete(const TRObject* object, TUndoType type, TUndoIndex index);
    // Records in the current group the deletion of the object at that place of the paint order,
    // for a caller that knows the place.
    void AddDelete(const TRObject& object, std::int32_t paintIndex);
    // Merges with the top record when it is about the same object and the same kind.
    void AddModify(const TRObject* object, TUndoType type, TUndoIndex index);
    // A new group recording that `object` moved in the paint order from `formerIndex` to its
    // present place.
    void AddArrange(const TRObject* object, std::int32_t formerIndex);
    // Opens a new group; the group before it keeps the project's length as it is now.
    void Increment();
    void Init();
    // Init for a project whose objects were just read from or written to the description
    // `file`, `places` telling where: an object found there is not written again now, an undo
    // reads its start from its element as the open reads it, at the cost of that element alone;
    // every other object's start is written now. The file is held open, so a later copy renamed
    // over it does not change it; it is read in `encoding`, as it was. Without the file or any
    // place this is Init.
    void InitFromDescription(const QString& file, const TRDescribedPlaces& places,
                             TRXmlEncoding encoding);
    // Makes the history start with the project as it is now, before any object's record. A
    // project is often put together before it is shown: a clip inserted, its size then taken
    // from the clip, a recovered project renamed after its open. A history without the project's
    // own start starts again from the project with what it holds; a start with nothing after it
    // takes the project's present state.
    void StartWithProject();
    void ClearList();
    void TruncateList();
    bool CanUndo();
    bool CanRedo();
    // Both false when an object could not be given the state the step records (a damaged
    // snapshot or description): the step is done for every other object, that one left as it
    // was.
    bool Undo();
    bool Redo();
    QString GetLastOperations() const;

    const std::vector<TUndoRec>& Records() const { return FRecords; }
    // The record's snapshot as written, unpacked.
    QByteArray Snapshot(const TUndoRec& record) const;
    std::int32_t Position() const { return FPosition; }
    // Grows with every record, merge, undo and redo: the project's content may have changed.
    std::uint64_t Changes() const { return FChanges; }

private:
    // `paintIndex` is the object's place in the paint order, -1 for none.
    void AddRecord(const TRObject& object, TUndoType type, TUndoIndex index,
                   std::int32_t paintIndex);
    // The records of the start before its objects'.
    void BeginStart();
    void SaveObject(TUndoRec& record, const TRObject& object) const;
    // Gives the object the state the record holds, from its snapshot or its place in the
    // description; false, the object left as it was, when that cannot be read.
    bool UpdateObject(TRObject& object, const TUndoRec& record) const;
    // Reads the object element `stream` stands at into the object, as an open reads it; with
    // `whole`, only when it says, once the element has been read, that it is to be taken.
    bool ReadElement(TRObject& object, TRXmlElementStream& stream,
                     const std::function<bool()>& whole = {}) const;
    // The record's object made again, not yet in the project; nullptr when it cannot be made.
    std::unique_ptr<TRObject> MakeObject(const TUndoRec& record);
    // The objects of a run of records (positions in the order they are done) removed, or made
    // again; see URUndo.cpp.
    void RemoveObjects(const std::vector<std::int32_t>& run);
    std::size_t MakeObjects(const std::vector<std::int32_t>& run);
    // A run of changes undone (positions from the top down) or redone (from the bottom up);
    // false when an object could not be given its state.
    bool UndoChanges(const std::vector<std::int32_t>& run);
    bool RedoChanges(const std::vector<std::int32_t>& run);
    std::unordered_map<std::int32_t, TRObject*> ObjectsByUniqueID() const;
    // The objects the records of a run name, by UniqueID.
    std::unordered_map<std::int32_t, TRObject*>
    ObjectsOf(const std::vector<std::int32_t>& run) const;
    TRObject* ObjectOf(const TUndoRec& record) const;
    // The latest group, when nothing above it was undone, takes the project's present length:
    // an action may change the length after its last record.
    void TakeGroupTimeEnd();
    void Finish(std::int32_t timeEnd);
    // Reserves the records of a start of `objects` objects and room after them.
    void ReserveStart(std::size_t objects);

    TRProject& FProject;
    std::vector<TUndoRec> FRecords;
    std::int32_t FPosition = -1;
    std::int32_t FGroupIndex = 0;
    // The project's length when the current group opened.
    std::int32_t FGroupTimeEnd = 0;
    std::uint64_t FChanges = 0;
    mutable TRSnapshotPacker FPacker;
    // The description the start's objects without a snapshot are read from.
    struct TStart;
    std::unique_ptr<TStart> FStart;
};
