// The undo history: exact states after each undo and redo, merging, grouping, paint order of
// re-created objects and records whose object cannot be made again.

#include "CoreTestEnvironment.h"
#include "EncodedText.h"
#include "SaveTestProject.h"
#include "core/URProjectEdit.h"
#include "core/URTempFolders.h"
#include "objects/URProjectCaptions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class UndoHistoryTest : public CoreTestEnvironment {
protected:
    void SetUp() override {
        CoreTestEnvironment::SetUp();
        TempRoot = path("tmp/QMBTemp/");
        project_.TempFolder = NewProjectTempFolder();
        savetest::BuildSampleProject(project_);
        project_.History_Init();
    }
    void TearDown() override { TempRoot.clear(); }

    QByteArray State() const { return savetest::Described(project_); }

    TRObject* Add(TRObjectType type) {
        TRObject* object = project_.AddObject(CreateObjectOfType(&project_, type));
        project_.History_AddInsertDelete(object, undoInsert, undoIncrement);
        return object;
    }

    void Move(TRObject* object, std::int32_t start, TUndoType type = undohtObject) {
        object->SetTimeStartField(start);
        object->SetTimeEnd(start + 3000);
        project_.History_AddModify(object, type, undoIncrement);
    }

    void Delete(TRObject* object) {
        project_.History_AddInsertDelete(object, undoDelete, undoIncrement);
        project_.DeleteObject(object);
    }

    TRObject* At(std::size_t index) const { return project_.Objects().at(index).get(); }

    bool registered_ = (RegisterEngineKinds(), true);
    TRProject project_;
};

TEST_F(UndoHistoryTest, EveryUndoAndRedoRestoresTheExactState) {
    EXPECT_FALSE(project_.History_CanUndo());
    std::vector<QByteArray> states{State()};
    TRObject* shape = Add(otShape);
    states.push_back(State());
    Move(shape, 4000);
    states.push_back(State());
    Move(At(0), 12000, undoShadow);
    states.push_back(State());
    project_.History_Increment();
    for (std::size_t i = 1; i <= 3; ++i) {
        At(i)->SetMarker(!At(i)->Marker());
        project_.History_AddModify(At(i), undoPasteProperties, undoCurrent);
    }
    states.push_back(State());
    Delete(At(2));
    states.push_back(State());
    Delete(shape);
    states.push_back(State());

    for (std::size_t step = states.size() - 1; step > 0; --step) {
        ASSERT_TRUE(project_.History_CanUndo()) << step;
        project_.History_Undo();
        EXPECT_EQ(State(), states[step - 1]) << "undo to state " << step - 1;
    }
    EXPECT_FALSE(project_.History_CanUndo());
    for (std::size_t step = 1; step < states.size(); ++step) {
        ASSERT_TRUE(project_.History_CanRedo()) << step;
        project_.History_Redo();
        EXPECT_EQ(State(), states[step]) << "redo to state " << step;
    }
    EXPECT_FALSE(project_.History_CanRedo());
}

TEST_F(UndoHistoryTest, RunsOfOneKindOnOneObjectMerge) {
    const QByteArray before = State();
    const std::size_t records = project_.History().Records().size();
    for (std::int32_t start : {1000, 2000, 3000})
        Move(At(0), start, undoPlacement);
    EXPECT_EQ(project_.History().Records().size(), records + 1);
    project_.History_Undo();
    EXPECT_EQ(State(), before);
    project_.History_Redo();
    EXPECT_EQ(At(0)->TimeStart(), 3000);

    Move(At(0), 4000, undoShadow);
    Move(At(0), 5000, undoPlacement);
    Move(At(1), 6000, undoPlacement);
    EXPECT_EQ(project_.History().Records().size(), records + 4);
}

TEST_F(UndoHistoryTest, UndoingADeleteRestoresThePaintOrder) {
    const QByteArray before = State();
    TRObject* bottom = At(0);
    const QString name = bottom->ObjectName();
    Delete(bottom);
    project_.History_Undo();
    EXPECT_EQ(At(0)->ObjectName(), name);
    EXPECT_EQ(State(), before);
    // Later records follow the re-created object.
    Move(At(0), 7000, undoPlacement);
    project_.History_Undo();
    EXPECT_EQ(State(), before);
}

// One group of insertions between the objects there were, the later ones below the earlier
// ones as well as above: undone at once and redone, every object is back at its own place.
TEST_F(UndoHistoryTest, AnInsertGroupUndoesAndRedoesToItsPlaces) {
    const QByteArray before = State();
    const std::size_t count = project_.Objects().size();
    ASSERT_GE(count, 2u);
    project_.History_Increment();
    for (const std::int32_t place : {1, 0, -1, 2, 0, 4, -1, 1}) {
        TRObject* object = project_.InsertObject(place, CreateObjectOfType(&project_, otShape));
        project_.History_AddInsertDelete(object, undoInsert, undoCurrent);
    }
    const QByteArray after = State();
    project_.History_Undo();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(project_.Objects().size(), count);
    project_.History_Redo();
    EXPECT_EQ(State(), after);
    project_.History_Undo();
    EXPECT_EQ(State(), before);
}

// One group of deletions in any order, the later ones below the earlier ones as well as above,
// and one of every other object as the editor deletes a selection (from the top down): undone
// at once and redone, every object is back at its own place.
TEST_F(UndoHistoryTest, ADeleteGroupUndoesAndRedoesToItsPlaces) {
    for (int i = 0; i < 6; ++i)
        project_.AddObject(CreateObjectOfType(&project_, otShape));
    project_.History_Init();
    const QByteArray before = State();
    project_.History_Increment();
    for (const std::size_t place : {3, 0, 5, 1, 1, 6, 0}) {
        project_.History_AddInsertDelete(At(place), undoDelete, undoCurrent);
        project_.DeleteObject(At(place));
    }
    const QByteArray after = State();
    project_.History_Undo();
    EXPECT_EQ(State(), before);
    project_.History_Redo();
    EXPECT_EQ(State(), after);
    project_.History_Undo();
    EXPECT_EQ(State(), before);

    for (std::size_t i = 0; i < project_.Objects().size(); i += 2)
        At(i)->SetMultiSelect(true);
    project_.DeleteMultiSelect(false);
    const QByteArray selectionGone = State();
    project_.History_Undo();
    EXPECT_EQ(State(), before);
    project_.History_Redo();
    EXPECT_EQ(State(), selectionGone);
}

// What a caption import leaves: every step a user takes over all the captions at once (undo and
// redo of the import, a move on the timeline, deleting every other one with the gaps closed,
// deleting them all) undoes and redoes to the exact places and times, and records each object
// once, not once per gap before it. (How the time of these steps grows with the captions is
// measured by the caption import benchmark.)
TEST_F(UndoHistoryTest, StepsOverEveryImportedCaptionUndoAndRedo) {
    constexpr std::int32_t Cues = 600;
    // Caption i spans 2000 i .. 2000 i + 1500 ms.
    TRCaptionRecords cues;
    for (std::int32_t i = 0; i < Cues; ++i)
        cues.push_back({2000 * i, 2000 * i + 1500, QStringLiteral("Cue %1").arg(i)});
    TRProject project;
    project.History_Init();
    const auto spans = [&project] {
        std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> all;
        for (const auto& object : project.Objects())
            all.emplace_back(object->ObjectId(), object->TimeStart(), object->TimeEnd(),
                             object->Track());
        return all;
    };
    const auto undoAndRedo = [&](const auto& before, const auto& after) {
        project.History_Undo();
        EXPECT_EQ(spans(), before);
        project.History_Redo();
        EXPECT_EQ(spans(), after);
    };
    const auto selectEvery = [&project](std::size_t step) {
        for (std::size_t i = 0; i < project.Objects().size(); ++i)
            project.Objects()[i]->SetMultiSelect(i % step == 0);
    };

    AddProjectCaptions(project, cues);
    const auto imported = spans();
    ASSERT_EQ(imported.size(), std::size_t(Cues));
    const std::int32_t track = std::get<3>(imported.front());
    EXPECT_EQ(imported.back(),
              std::tuple(Cues, 2000 * (Cues - 1), 2000 * (Cues - 1) + 1500, track));
    undoAndRedo(decltype(imported){}, imported);

    selectEvery(1);
    ASSERT_TRUE(project.MoveMultiSelectOnTimeLine(500, 0));
    const auto moved = spans();
    EXPECT_EQ(std::get<1>(moved.back()), 2000 * (Cues - 1) + 500);
    undoAndRedo(imported, moved);
    project.History_Undo();

    // With every other caption gone the one at i = 2 j + 1 has j + 1 gaps of 1500 ms before it;
    // each deletion and each caption moved is recorded once.
    selectEvery(2);
    const std::int32_t position = project.History().Position();
    project.DeleteMultiSelect(true);
    const auto rippled = spans();
    ASSERT_EQ(rippled.size(), std::size_t(Cues / 2));
    for (std::int32_t j = 0; j < Cues / 2; ++j)
        EXPECT_EQ(rippled[j], std::tuple(2 * j + 2, 2000 * (2 * j + 1) - 1500 * (j + 1),
                                         2000 * (2 * j + 1) - 1500 * (j + 1) + 1500, track));
    EXPECT_EQ(project.History().Position(), position + Cues);
    undoAndRedo(imported, rippled);
    project.History_Undo();

    selectEvery(1);
    project.DeleteMultiSelect(false);
    EXPECT_TRUE(project.Objects().empty());
    undoAndRedo(imported, decltype(imported){});
}

TEST_F(UndoHistoryTest, ANewChangeDropsTheRedoTail) {
    Move(At(0), 1000);
    project_.History_Undo();
    ASSERT_TRUE(project_.History_CanRedo());
    Move(At(1), 2000);
    EXPECT_FALSE(project_.History_CanRedo());
    // The latest record first, then the five below it: group, kind, and the object's type and
    // name. The start of the history is group 1; each change opened a group of its own, and the
    // undone one is gone.
    const auto entry = [](int group, int kind, const TRObject* object) {
        return QStringLiteral("%1_%2_(%3_%4);")
            .arg(group)
            .arg(kind)
            .arg(object->ObjectType())
            .arg(object->ObjectName());
    };
    const std::size_t count = project_.Objects().size();
    QString expected = "_" + entry(3, undohtObject, At(1));
    for (std::size_t i = count - 1; i + 5 >= count; --i)
        expected += entry(1, undoInit, At(i));
    EXPECT_EQ(project_.History_GetLastOperations(), expected);
}

TRObject* AddShapeAt(TRProject& project, std::int32_t start, std::int32_t end, std::int32_t track) {
    TRObject* object = project.AddObject(CreateObjectOfType(&project, otShape));
    object->SetTimeStartField(start);
    object->SetTimeEnd(end);
    object->SetTrack(track);
    return object;
}

// A project of 10 s with two shapes, 0-5 s on track 0 and 6-9 s on track 1, and its history
// started.
void StartTwoShapeProject(TRProject& project) {
    project.TempFolder = NewProjectTempFolder();
    AddShapeAt(project, 0, 5000, 0);
    AddShapeAt(project, 6000, 9000, 1);
    project.SetTimeEnd(10000);
    project.History_Init();
}

// The snapshots hold objects, yet a project trim changes the project's length itself: undo and
// redo give that length back, while an action that left the length alone leaves a length set
// since (here by inserting time past every object, which records nothing) as it is.
TEST_F(UndoHistoryTest, UndoAndRedoGiveBackTheLengthAnActionSet) {
    const auto moveLast = [](TRProject& project) {
        TRObject* object = project.Objects().back().get();
        object->SetTimeStartField(object->TimeStart() + 500);
        object->SetTimeEnd(object->TimeEnd() + 500);
        project.History_AddModify(object, undohtObject, undoIncrement);
    };
    const auto trim = [](bool atEnd) {
        return [atEnd](TRProject& project) {
            project.SetTimePosition(3000);
            project.History_Increment();
            project.TrimProject(atEnd);
        };
    };
    const auto extend = [](TRProject& project) { project.InsertTime(9900, 5000); };
    const auto marker = [](TRProject& project) {
        TRObject* object = project.Objects().front().get();
        object->SetMarker(!object->Marker());
        project.History_AddModify(object, undoPasteProperties, undoIncrement);
    };
    using Edit = std::function<void(TRProject&)>;
    const struct {
        const char* Name;
        std::vector<Edit> Edits;
        // The length after the edits, then after each undo, one per recorded action; redoing
        // them all walks the list back.
        std::vector<std::int32_t> Lengths;
    } cases[] = {
        {"trim end", {trim(true)}, {3000, 10000}},
        {"trim front", {trim(false)}, {7000, 10000}},
        {"a move", {moveLast}, {10000, 10000}},
        {"a trim, then a change elsewhere", {trim(true), marker}, {3000, 3000, 10000}},
        {"a move, then the project made longer", {moveLast, extend}, {15000, 15000}},
        {"the project made longer, then a move", {extend, moveLast}, {15000, 15000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRProject project;
        StartTwoShapeProject(project);
        ASSERT_EQ(project.TimeEnd(), 10000);
        for (const Edit& edit : c.Edits)
            edit(project);
        EXPECT_EQ(project.TimeEnd(), c.Lengths.front());
        for (std::size_t step = 1; step < c.Lengths.size(); ++step) {
            ASSERT_TRUE(project.History_CanUndo()) << step;
            project.History_Undo();
            EXPECT_EQ(project.TimeEnd(), c.Lengths[step]) << "undo " << step;
        }
        EXPECT_FALSE(project.History_CanUndo());
        for (std::size_t step = c.Lengths.size() - 1; step > 0; --step) {
            ASSERT_TRUE(project.History_CanRedo()) << step;
            project.History_Redo();
            EXPECT_EQ(project.TimeEnd(), c.Lengths[step - 1]) << "redo to " << step - 1;
        }
    }
}

// A length given back shrinks the project no further than the playhead, as every shrink does:
// the playhead, moved into the length an action added, stays within the project when the action
// is undone; and so when a trim is redone after the playhead moved on.
TEST_F(UndoHistoryTest, AGivenBackLengthEndsNoEarlierThanThePlayhead) {
    const auto addLongShape = [](TRProject& project) {
        project.History_AddInsertDelete(AddShapeAt(project, 9000, 20000, 0), undoInsert,
                                        undoIncrement);
        project.UpdateTimeEnd();
    };
    const auto trimEndAt3s = [](TRProject& project) {
        project.SetTimePosition(3000);
        project.History_Increment();
        project.TrimProject(true);
        project.History_Undo();
    };
    const struct {
        const char* Name;
        std::function<void(TRProject&)> Edit;
        bool Redo;
        std::int32_t Playhead, Length;
    } cases[] = {
        {"an added clip undone, the playhead past the former end", addLongShape, false, 15000,
         15000},
        {"an added clip undone, the playhead within the former end", addLongShape, false, 4000,
         10000},
        {"an added clip undone, the playhead at the former end", addLongShape, false, 10000, 10000},
        {"a trim redone, the playhead past the trimmed end", trimEndAt3s, true, 8000, 8000},
        {"a trim redone, the playhead within the trimmed end", trimEndAt3s, true, 2000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRProject project;
        StartTwoShapeProject(project);
        c.Edit(project);
        project.SetTimePosition(c.Playhead);
        c.Redo ? project.History_Redo() : project.History_Undo();
        EXPECT_EQ(project.TimeEnd(), c.Length);
        EXPECT_EQ(project.TimePosition(), c.Playhead);
    }
}

std::unique_ptr<TRObject> NoObject(TRProject*, TRObjectType) {
    return nullptr;
}

TEST_F(UndoHistoryTest, ARecordWhoseObjectCannotBeMadeAgainIsDropped) {
    Add(otKeystroke);
    const std::size_t records = project_.History().Records().size();
    project_.History_Undo();
    RegisterObjectKind(otKeystroke, NoObject);
    project_.History_Redo();
    RegisterObjectKind(otKeystroke, nullptr);
    EXPECT_EQ(project_.History().Records().size(), records - 1);
    EXPECT_FALSE(project_.History_CanRedo());
    EXPECT_EQ(project_.Objects().size(), std::size_t(otEnd - otShape));
    project_.History_Undo();
    project_.History_Redo();
}

// After an open, a recovery open or a save the history starts from the description just read or
// written. Every object kind, changed one by one and one deleted, undoes to the state the project
// had then, even when recovery copies have replaced the description since, and redoes again.
TEST_F(UndoHistoryTest, UndoAfterOpenOrSaveRestoresThatStateExactly) {
    const QString packageFile = path("home/Sample.qmb");
    ASSERT_EQ(project_.SaveToFile(packageFile), "");
    // A description written with comma separators by hand, holding an element of a kind this
    // program does not know between two objects: the open passes over it.
    QByteArray commaText = project_.ProjectDocument(',').toByteArray(2);
    const int second = commaText.indexOf("<Object ", commaText.indexOf("<Objects"));
    commaText.insert(commaText.indexOf("<Object ", second + 1),
                     "<Object Type=\"250\" Name=\"Unknown\"><Transformations/></Object>\n");
    const QString recoveryFolder = path("recovery/");
    QDir().mkpath(recoveryFolder);
    QFile recoveryFile(recoveryFolder + "project.xml");
    ASSERT_TRUE(recoveryFile.open(QIODevice::WriteOnly));
    recoveryFile.write(commaText);
    recoveryFile.close();

    TRProject opened, recovered;
    ASSERT_EQ(opened.OpenFromFile(packageFile), "");
    ASSERT_EQ(recovered.OpenFromFile(recoveryFolder), "");
    const struct {
        const char* name;
        TRProject& project;
    } cases[] = {{"saved", project_}, {"opened", opened}, {"recovered", recovered}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRProject& project = c.project;
        ASSERT_EQ(project.Objects().size(), std::size_t(otEnd - otShape));
        const auto state = [&] { return savetest::Described(project); };
        std::vector<QByteArray> states{state()};
        for (std::size_t i = 0; i < project.Objects().size(); ++i) {
            TRObject* object = project.Objects()[i].get();
            savetest::ShiftKeyframe(object->TransformationAt(0), int(i) + 11);
            object->SetTimeStartField(object->TimeStart() + 500);
            project.History_AddModify(object, undoPasteProperties, undoIncrement);
            states.push_back(state());
            if (i % 4 == 0) { // a recovery copy replaces the description
                ASSERT_TRUE(project.AutoSave());
            }
        }
        TRObject* deleted = project.Objects()[1].get();
        project.History_AddInsertDelete(deleted, undoDelete, undoIncrement);
        project.DeleteObject(deleted);
        states.push_back(state());

        for (std::size_t step = states.size() - 1; step > 0; --step) {
            ASSERT_TRUE(project.History_CanUndo()) << step;
            project.History_Undo();
            ASSERT_EQ(state(), states[step - 1]) << "undo to state " << step - 1;
        }
        EXPECT_FALSE(project.History_CanUndo());
        for (std::size_t step = 1; step < states.size(); ++step) {
            project.History_Redo();
            ASSERT_EQ(state(), states[step]) << "redo to state " << step;
        }
    }
}

// Puts back, however the test ends, the recorded-tracks loader it replaced.
class LoaderScope {
public:
    explicit LoaderScope(decltype(RecordedTracksLoader) loader)
        : FSaved(std::exchange(RecordedTracksLoader, std::move(loader))) {}
    ~LoaderScope() { RecordedTracksLoader = FSaved; }

private:
    decltype(RecordedTracksLoader) FSaved;
};

// A recovery folder whose description is the sample project's.
QString WriteRecoveryFolder(const QString& folder, const QByteArray& description) {
    QDir().mkpath(folder);
    QFile file(folder + "project.xml");
    if (!file.open(QIODevice::WriteOnly) || file.write(description) != description.size())
        return {};
    return folder;
}

// A killed recording beside its recovery copy: the recorded tracks add an object that is in no
// description, placed at the project's play head. Moved after the open, it undoes to the state
// the open gave it, as the objects read from the description do, in one step with them.
TEST_F(UndoHistoryTest, AnObjectTheRecordedTracksAddedUndoesAfterTheOpen) {
    const QString folder =
        WriteRecoveryFolder(path("recovery/"), project_.ProjectDocument('.').toByteArray(2));
    ASSERT_FALSE(folder.isEmpty());
    TRProject recovered;
    {
        const LoaderScope loader([](TRProject& project, const TRRecordedTracks&,
                                    std::int32_t& width, std::int32_t& height) {
            TRObject* added = project.AddObject(CreateObjectOfType(&project, otShape));
            added->SetTimeStartField(1000);
            added->SetTimeEnd(4000);
            width = 640;
            height = 360;
            return true;
        });
        ASSERT_EQ(recovered.OpenFromFile(folder), "");
    }
    const auto state = [&] { return savetest::Described(recovered); };
    const QByteArray opened = state();
    TRObject* added = recovered.Objects().back().get();
    const std::int32_t openedStart = added->TimeStart();
    ASSERT_GE(openedStart, 1000);
    recovered.History_Increment();
    for (TRObject* object : {recovered.Objects().front().get(), added}) {
        object->SetTimeStartField(object->TimeStart() + 2500);
        object->SetTimeEnd(object->TimeEnd() + 2500);
        recovered.History_AddModify(object, undohtObject, undoCurrent);
    }
    ASSERT_NE(state(), opened);
    EXPECT_TRUE(recovered.History_Undo());
    EXPECT_EQ(state(), opened);
    EXPECT_EQ(added->TimeStart(), openedStart);
}

// The sample project's description as another writer may have left it: names of characters of
// two, three and four bytes, a byte order mark, CR LF line ends, and elements of names this
// version does not know under every object and under a keyframe of one.
QByteArray ForeignDescription(TRProject& project) {
    for (std::size_t i = 0; i < project.Objects().size(); ++i)
        project.Objects()[i]->SetObjectName(
            QString::fromUtf8("R\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 ") + QString::number(i));
    QByteArray text = project.ProjectDocument('.').toByteArray(2);
    const QByteArray unknown = "<Later Kind=\"1\"><Deeper><Deepest/></Deeper></Later>";
    for (qsizetype at = text.indexOf("<Object ", text.indexOf("<Objects")); at >= 0;
         at = text.indexOf("<Object ", at + 1))
        text.insert(text.indexOf('>', at) + 1, unknown);
    const qsizetype keyframes = text.indexOf("<Transformations>", text.indexOf("<Objects"));
    const qsizetype keyframe = text.indexOf('<', keyframes + 1);
    const qsizetype end = text.indexOf('>', keyframe);
    const QByteArray name = text.mid(keyframe + 1, text.indexOf(' ', keyframe) - keyframe - 1);
    if (text[end - 1] == '/')
        text.replace(end - 1, 2, ">" + unknown + "</" + name + ">");
    else
        text.insert(end + 1, unknown);
    return "\xEF\xBB\xBF" + text.replace("\n", "\r\n");
}

// Each object of a project just opened or saved, changed in turn, undoes to that state, its start
// read from the description: no start record holds a snapshot.
void ExpectEachUndoReadsItsOwnElement(TRProject& project) {
    const auto state = [&] { return savetest::Described(project); };
    const QByteArray start = state();
    for (std::size_t i = 0; i < project.Objects().size(); ++i) {
        SCOPED_TRACE(i);
        TRObject* object = project.Objects()[i].get();
        savetest::ShiftKeyframe(object->TransformationAt(0), int(i) + 11);
        object->SetTimeStartField(object->TimeStart() + 500);
        project.History_AddModify(object, undoPasteProperties, undoIncrement);
        ASSERT_NE(state(), start);
        EXPECT_TRUE(project.History_Undo());
        ASSERT_EQ(state(), start);
    }
    for (const TUndoRec& record : project.History().Records())
        if (record.UType == undoInit && record.UniqueID != project.UniqueID()) {
            EXPECT_TRUE(record.UMStream.isEmpty()) << record.UniqueID;
        }
}

// After an open, an undo reads the start of its object from that object's element alone, what
// the open passed over passed over again: each object changed in turn undoes to the opened state
// however many bytes a character took before it, and no other object's start is ever taken.
TEST_F(UndoHistoryTest, EachUndoAfterAnOpenReadsItsObjectsOwnElement) {
    const QString folder = WriteRecoveryFolder(path("foreign/"), ForeignDescription(project_));
    ASSERT_FALSE(folder.isEmpty());
    TRProject opened;
    ASSERT_EQ(opened.OpenFromFile(folder), "");
    ASSERT_EQ(opened.Objects().size(), std::size_t(otEnd - otShape));
    ExpectEachUndoReadsItsOwnElement(opened);
}

// A save notes the objects' places in paint order; objects brought forward and sent back before
// it are noted out of the order they were made in, and each still reads its own element.
TEST_F(UndoHistoryTest, EachUndoAfterASaveOfAReorderedProjectReadsItsOwnElement) {
    const std::size_t count = project_.Objects().size();
    ASSERT_GE(count, std::size_t(3));
    // Reversed: every place comes after one of a later-made object.
    for (std::size_t i = 0; i < count; ++i)
        project_.MoveObjectTo(project_.Objects().back().get(), std::int32_t(i));
    ASSERT_GT(At(0)->UniqueID(), At(count - 1)->UniqueID());
    ASSERT_EQ(project_.SaveToFile(path("home/Reordered.qmb")).toStdString(), "");
    ExpectEachUndoReadsItsOwnElement(project_);
}

// The element at `at` as another object of the same kind writes it: another "Id" and name.
QByteArray OtherObjectOfItsKind(const QByteArray& description, qsizetype at) {
    QByteArray element = description.mid(at, description.indexOf("</Objects>") - at);
    for (const QByteArray& attribute : {QByteArray(" Id=\""), QByteArray(" Name=\"")}) {
        const qsizetype value = element.indexOf(attribute) + attribute.size();
        element.replace(value, element.indexOf('"', value) - value, "4242");
    }
    return element;
}

// The description's element the last object's start is read from, damaged in place since the
// open: the undo says so, leaves that object as it was and undoes the first object of its step.
TEST_F(UndoHistoryTest, AStartThatCannotBeReadIsReportedAndLeavesItsObject) {
    const QByteArray description = project_.ProjectDocument('.').toByteArray(2);
    const qsizetype last = description.lastIndexOf("<Object ");
    const QByteArray type =
        "<Object Type=\"" + QByteArray::number(project_.Objects().back()->ObjectType()) + "\">";
    const auto nested = [](const QByteArray& open, const QByteArray& close, std::size_t times) {
        QByteArray text;
        for (std::size_t i = 0; i < times; ++i)
            text += open;
        for (std::size_t i = 0; i < times; ++i)
            text += close;
        return text;
    };
    const struct {
        const char* why;
        QByteArray element;
    } cases[] = {
        {"not well-formed", type + "<Transformations></Object>"},
        {"nested too deeply",
         type + nested("<Deep>", "</Deep>", MaxDescriptionDepth) + "</Object>"},
        {"a keyframe too large",
         type + "<Transformations><Transformation>" +
             nested("<Property>", "</Property>", 1).repeated(int(MostKeyframeElements())) +
             "</Transformation></Transformations></Object>"},
        {"another kind's element", "<Object Type=\"" +
                                       QByteArray::number(project_.Objects()[0]->ObjectType()) +
                                       "\"><Transformations/></Object>"},
        {"another object's element of its kind", OtherObjectOfItsKind(description, last)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString folder =
            WriteRecoveryFolder(path(QStringLiteral("damaged/%1/").arg(c.why)), description);
        ASSERT_FALSE(folder.isEmpty());
        TRProject opened;
        ASSERT_EQ(opened.OpenFromFile(folder), "");
        opened.History_Increment();
        for (TRObject* object : {opened.Objects().front().get(), opened.Objects().back().get()}) {
            object->SetTimeStartField(object->TimeStart() + 700);
            opened.History_AddModify(object, undohtObject, undoCurrent);
        }
        const QByteArray moved = ObjectSnapshot(*opened.Objects().back());
        {
            QFile file(folder + "project.xml"); // the same file, rewritten in place
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(description.left(last) + c.element + "</Objects></Project>");
        }
        EXPECT_FALSE(opened.History_Undo());
        EXPECT_EQ(ObjectSnapshot(*opened.Objects().back()), moved);
        EXPECT_EQ(ObjectSnapshot(*opened.Objects().front()),
                  ObjectSnapshot(*project_.Objects()[0]));
    }
}

// A description in each encoding the open reads, with and without a byte-order mark, whose
// names take one byte in some and two or four in others before the elements: three objects of
// one kind, so that a place counted in the wrong units finds another of them. Each object moved
// after the open undoes to the state the open gave it, its name read as written.
TEST_F(UndoHistoryTest, AStartIsFoundInEveryEncodingTheOpenReads) {
    using encoded::Form;
    const struct {
        const char* name;
        encoded::Encoding encoding;
    } cases[] = {
        {"UTF-8", {Form::Utf8, false, false}},    {"UTF-8", {Form::Utf8, false, true}},
        {"ISO-8859-1", {Form::Latin1}},           {"UTF-16", {Form::Utf16, false, true}},
        {"UTF-16", {Form::Utf16, true, true}},    {"UTF-16LE", {Form::Utf16, false, false}},
        {"UTF-16BE", {Form::Utf16, true, false}}, {"UTF-32", {Form::Utf32, false, true}},
        {"UTF-32BE", {Form::Utf32, true, false}},
    };
    for (int kind = 0; kind < 3; ++kind)
        project_.AddObject(CreateObjectOfType(&project_, otShape))->SetTimeStartField(kind * 900);
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const auto& [name, encoding] = cases[c];
        SCOPED_TRACE(testing::Message() << name << (encoding.bigEndian ? " big-endian" : "")
                                        << (encoding.mark ? " marked" : ""));
        const QString wide =
            encoding.form == Form::Latin1 ? QString() : QStringLiteral("\U0001F600");
        project_.SetObjectName(QString(1746, QChar(0xA9)) + wide);
        std::vector<QString> names;
        for (std::size_t i = 0; i < project_.Objects().size(); ++i) {
            names.push_back(QString(char16_t('A' + i)) + QString(int(i) * 37, QChar(0xE9)) + wide);
            project_.Objects()[i]->SetObjectName(names.back());
        }
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(name) +
                             QString::fromUtf8(project_.ProjectDocument('.').toByteArray(2));
        const QString folder = WriteRecoveryFolder(path(QStringLiteral("encoded/%1/").arg(c)),
                                                   encoded::Bytes(text, encoding));
        ASSERT_FALSE(folder.isEmpty());
        TRProject opened;
        ASSERT_EQ(opened.OpenFromFile(folder).toStdString(), "");
        ASSERT_EQ(opened.Objects().size(), names.size());
        const auto state = [&] { return savetest::Described(opened); };
        const QByteArray start = state();
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(i);
            TRObject* object = opened.Objects()[i].get();
            ASSERT_EQ(object->ObjectName(), names[i]);
            object->SetTimeStartField(object->TimeStart() + 500);
            opened.History_AddModify(object, undohtObject, undoIncrement);
            ASSERT_NE(state(), start);
            EXPECT_TRUE(opened.History_Undo());
            ASSERT_EQ(state(), start);
        }
    }
}

// The element of the object the start reads, rewritten in place by another program after an
// open or a save into one of the same kind and "Id" but another content, of the same length
// or not: the undo refuses it and leaves the project as it was, in every encoding the open
// reads. Before the rewrite the same description undoes to the opened state. Three objects of
// one kind in a row, so that the element found is always one of that kind.
TEST_F(UndoHistoryTest, AStartRewrittenInPlaceToAnotherContentIsRefused) {
    using encoded::Form;
    const struct {
        const char* name;
        encoded::Encoding encoding;
    } encodings[] = {
        {"UTF-8", {}}, // opened, then saved: the start is read from what the save wrote
        {"UTF-8", {Form::Utf8, false, false}},
        {"UTF-8", {Form::Utf8, false, true}},
        {"ISO-8859-1", {Form::Latin1}},
        {"UTF-16", {Form::Utf16, false, true}},
        {"UTF-16", {Form::Utf16, true, true}},
        {"UTF-16LE", {Form::Utf16, false, false}},
        {"UTF-16BE", {Form::Utf16, true, false}},
        {"UTF-32", {Form::Utf32, false, true}},
        {"UTF-32BE", {Form::Utf32, true, false}},
    };
    // Each rewrites the element starting at `at` in the description's text.
    const auto replaced = [](const char* pattern, const QString& by) {
        return [pattern, by](QString& text, qsizetype at) {
            const QRegularExpression expression(QString::fromLatin1(pattern));
            const QRegularExpressionMatch match = expression.match(text, at);
            text.replace(match.capturedStart(1), match.capturedLength(1), by);
        };
    };
    const auto otherDigit = [](QString& text, qsizetype at) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral(" TimeStart=\"(\\d+)\"")).match(text, at);
        const qsizetype last = match.capturedEnd(1) - 1;
        text[last] = QChar(u'0' + (text[last].unicode() - u'0' + 1) % 10);
    };
    const struct {
        const char* change;
        bool sameLength;
        std::function<void(QString&, qsizetype)> rewrite;
    } changes[] = {
        {"another name", true, replaced(" Name=\"(.)", QStringLiteral("Q"))},
        {"another start", true, otherDigit},
        {"a longer name", false, replaced(" Name=\"(.)", QStringLiteral("QQ"))},
        {"another track", false, replaced(" Track=\"(\\d+)\"", QStringLiteral("17"))},
    };
    for (int kind = 0; kind < 3; ++kind)
        project_.AddObject(CreateObjectOfType(&project_, otShape))->SetTimeStartField(kind * 900);
    const std::size_t target = project_.Objects().size() - 2;
    for (std::size_t c = 0; c < std::size(encodings); ++c) {
        const auto& [name, encoding] = encodings[c];
        const bool saved = c == 0;
        SCOPED_TRACE(testing::Message()
                     << (saved ? "saved" : name) << (encoding.bigEndian ? " big-endian" : "")
                     << (encoding.mark ? " marked" : ""));
        const QString wide =
            encoding.form == Form::Latin1 || saved ? QString() : QStringLiteral("\U0001F600");
        project_.SetObjectName(QString(1746, QChar(0xA9)) + wide);
        for (std::size_t i = 0; i < project_.Objects().size(); ++i)
            project_.Objects()[i]->SetObjectName(QString(char16_t('A' + i)) +
                                                 QString(int(i) * 37, QChar(0xE9)) + wide);
        QString text = QString::fromUtf8(project_.ProjectDocument('.').toByteArray(2));
        text.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(name));
        const QString folder = WriteRecoveryFolder(path(QStringLiteral("rewritten/%1/").arg(c)),
                                                   encoded::Bytes(text, encoding));
        ASSERT_FALSE(folder.isEmpty());
        TRProject project;
        ASSERT_EQ(project.OpenFromFile(folder).toStdString(), "");
        const QString file = project.TempFolder + "project.xml";
        QString written = text;
        if (saved) {
            ASSERT_EQ(project.SaveToFile(path("home/Rewritten.qmb")).toStdString(), "");
            QFile description(file);
            ASSERT_TRUE(description.open(QIODevice::ReadOnly));
            written = QString::fromUtf8(description.readAll());
        }
        const auto encode = [&, &encoding = encoding](const QString& description) {
            return saved ? description.toUtf8() : encoded::Bytes(description, encoding);
        };
        // The description's bytes replaced where they stand, in the same file.
        const auto rewrite = [&](const QByteArray& bytes, bool sameLength) {
            QFile same(file);
            return same.open(sameLength ? QIODevice::ReadWrite
                                        : QIODevice::WriteOnly | QIODevice::Truncate) &&
                   same.size() == (sameLength ? bytes.size() : 0) &&
                   same.write(bytes) == bytes.size();
        };
        ASSERT_EQ(project.Objects().size(), project_.Objects().size());
        const auto state = [&] { return savetest::Described(project); };
        const QByteArray start = state();
        TRObject* object = project.Objects()[target].get();
        const auto move = [&] {
            object->SetTimeStartField(object->TimeStart() + 500);
            object->SetTimeEnd(object->TimeEnd() + 500);
            project.History_AddModify(object, undohtObject, undoIncrement);
        };
        move();
        ASSERT_TRUE(project.History_Undo());
        ASSERT_EQ(state(), start);
        const qsizetype at = written.lastIndexOf(
            QLatin1String("<Object "),
            written.indexOf(QStringLiteral(" Name=\"") + QChar(char16_t('A' + target))));
        ASSERT_TRUE(written.mid(at).startsWith(QLatin1String("<Object ")));
        for (const auto& change : changes) {
            SCOPED_TRACE(change.change);
            move();
            const QByteArray moved = state();
            QString rewritten = written;
            change.rewrite(rewritten, at);
            ASSERT_NE(rewritten, written);
            ASSERT_TRUE(rewrite(encode(rewritten), change.sameLength));
            EXPECT_FALSE(project.History_Undo());
            EXPECT_EQ(state(), moved);
            // The element as it was read undoes again.
            ASSERT_TRUE(rewrite(encode(written), change.sameLength));
        }
        move();
        EXPECT_TRUE(project.History_Undo());
        EXPECT_EQ(state(), start);
    }
}

// The history starts with the project's own state too, so the first change of one of its groups
// undoes; starting it marks an unmodified project with no objects as modified no more than
// before.
TEST_F(UndoHistoryTest, TheFirstChangeOfTheProjectsOwnGroupsUndoes) {
    const QByteArray before = State();
    project_.SetProjectSize(800, 600);
    project_.History_AddModify(&project_, undoPlacement, undoIncrement); // any changed type
    ASSERT_NE(State(), before);
    project_.History_Undo();
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(project_.History_CanUndo());

    TRProject empty;
    empty.SetModified(false);
    empty.History_Init();
    EXPECT_FALSE(empty.Modified());
    EXPECT_EQ(empty.History().Records().size(), 1u);
}

} // namespace
