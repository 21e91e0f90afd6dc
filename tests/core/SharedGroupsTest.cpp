// Groups read from a description that are equal are shared between keyframe lists until one
// list writes its group, and the undo history packs the snapshots it takes when it starts:
// what a project saves, what an edit changes and what undo gives back stay those of groups of
// their own.

#include "CoreTestEnvironment.h"
#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URPropShare.h"
#include "core/URSnapshotPack.h"
#include "core/URTempFolders.h"
#include "core/URXmlTree.h"
#include "graphics/URPropShadow.h"
#include "objects/URObjectsRegistry.h"
#include "tests/support/BoundedRun.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <array>

namespace {

class SharedGroupsTest : public CoreTestEnvironment {
protected:
    void SetUp() override {
        CoreTestEnvironment::SetUp();
        RegisterEngineKinds();
        TempRoot = path("tmp/QMBTemp/");
    }
    void TearDown() override { TempRoot.clear(); }

    // A project of `count` shapes alike but for their ids and tracks, whose shadows have an
    // angle no other test uses, saved; returns the description.
    QByteArray SaveShapes(TRProject& project, int count, float angle) {
        project.TempFolder = NewProjectTempFolder();
        for (int i = 0; i < count; ++i) {
            auto shape = CreateObjectOfType(nullptr, otShape);
            shape->SetObjectId(i + 1);
            shape->SetTrack(i);
            ShadowOf(*shape)->FAngle = angle;
            project.AddObject(std::move(shape));
        }
        EXPECT_TRUE(project.AutoSave());
        QFile file(project.TempFolder + "project.xml");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    std::unique_ptr<TRProject> Open(const QByteArray& description) {
        const QString folder = path(QStringLiteral("open%1/").arg(++opened_));
        QDir().mkpath(folder);
        QFile file(folder + "project.xml");
        file.open(QIODevice::WriteOnly);
        file.write(description);
        file.close();
        auto project = std::make_unique<TRProject>();
        EXPECT_EQ(project->OpenFromFile(folder), "");
        return project;
    }

    static TRPropList& List(TRObject& object) { return *object.TransformationAt(0).Properties; }
    // Looked at without being written: a shared group stays shared.
    static const TRPropShadow* PeekShadow(TRObject& object) {
        return dynamic_cast<const TRPropShadow*>(List(object).Peek(ptShadow));
    }
    static TRPropShadow* ShadowOf(TRObject& object) {
        return List(object).Get<TRPropShadow>(ptShadow);
    }

    int opened_ = 0;
};

TEST_F(SharedGroupsTest, EqualGroupsAreSharedUntilOneIsWrittenAndUndoGivesTheValueBack) {
    TRProject source;
    const QByteArray description = SaveShapes(source, 4, -77.5f);
    const std::unique_ptr<TRProject> project = Open(description);
    ASSERT_EQ(project->Objects().size(), 4u);
    const std::array<TRObject*, 4> shapes{project->Objects()[0].get(), project->Objects()[1].get(),
                                          project->Objects()[2].get(), project->Objects()[3].get()};
    // A content is shared from its second reading on.
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(List(*shapes[i]).IsShared(ptShadow)) << i;
        EXPECT_EQ(PeekShadow(*shapes[i]), PeekShadow(*shapes[1])) << i;
        EXPECT_EQ(PeekShadow(*shapes[i])->FAngle, -77.5f);
    }
    // Each object writes what it was saved with.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ObjectSnapshot(*shapes[i]), ObjectSnapshot(*source.Objects()[i])) << i;

    // Writing one object's group leaves the others' alone.
    ShadowOf(*shapes[2])->FAngle = 12;
    EXPECT_FALSE(List(*shapes[2]).IsShared(ptShadow));
    project->History_AddModify(shapes[2], undoShadow, undoIncrement);
    for (const int i : {1, 3}) {
        EXPECT_TRUE(List(*shapes[i]).IsShared(ptShadow)) << i;
        EXPECT_EQ(PeekShadow(*shapes[i])->FAngle, -77.5f) << i;
        EXPECT_EQ(ObjectSnapshot(*shapes[i]), ObjectSnapshot(*source.Objects()[i])) << i;
    }
    EXPECT_EQ(PeekShadow(*shapes[2])->FAngle, 12.0f);

    // Undo reads the packed snapshot of the opening back; redo the edit.
    project->History_Undo();
    EXPECT_EQ(PeekShadow(*shapes[2])->FAngle, -77.5f);
    EXPECT_EQ(ObjectSnapshot(*shapes[2]), ObjectSnapshot(*source.Objects()[2]));
    project->History_Redo();
    EXPECT_EQ(PeekShadow(*shapes[2])->FAngle, 12.0f);
    EXPECT_EQ(PeekShadow(*shapes[3])->FAngle, -77.5f);
}

// An element that leaves some of its group's values out is read into the list's own group,
// which keeps them: shared, they would be those of whichever list read the element first.
TEST_F(SharedGroupsTest, AnElementLeavingValuesOutIsReadIntoTheListsOwnGroup) {
    TRXmlTree tree;
    ASSERT_TRUE(tree.Parse("<Transformation ObjectType='2'><Property Type='8' Angle='-66'/>"
                           "</Transformation>"));
    const std::size_t held = SharedGroupCount();
    std::array<TRPropList, 3> lists;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        lists[i].CreateObjectProperties(ObjectPropertyGroups[otShape], otShape);
        lists[i].Get<TRPropShadow>(ptShadow)->FBlur = float(i + 1);
        lists[i].ReadXml(tree.Root());
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_FALSE(lists[i].IsShared(ptShadow)) << i;
        const auto* shadow = dynamic_cast<const TRPropShadow*>(lists[i].Peek(ptShadow));
        EXPECT_EQ(shadow->FAngle, -66.0f) << i;
        EXPECT_EQ(shadow->FBlur, float(i + 1)) << i;
    }
    EXPECT_EQ(SharedGroupCount(), held);
}

TEST_F(SharedGroupsTest, SnapshotsPackAgainstTheirKindsFirstAndUnpackExactly) {
    const auto snapshot = [](int id, const char* kind) {
        QByteArray text =
            "<Objects><Object Id='" + QByteArray::number(id) + "' Type='" + kind + "'>";
        for (int i = 0; i < 40; ++i)
            text += "<Property Angle='-135' Blur='10' Type='" + QByteArray::number(i) + "'/>";
        return text + "</Object></Objects>";
    };
    TRSnapshotPacker packer;
    const QByteArray first = snapshot(1, "2"), second = snapshot(2, "2"), other = snapshot(3, "7");
    const QByteArray packedFirst = packer.Pack(2, first);
    const QByteArray packedSecond = packer.Pack(2, second);
    const QByteArray packedOther = packer.Pack(7, other);
    // Against the kind's first snapshot, one much like it keeps little more than what differs.
    EXPECT_LT(packedSecond.size(), second.size() / 20);
    EXPECT_EQ(packer.Unpack(packedFirst), first);
    EXPECT_EQ(packer.Unpack(packedSecond), second);
    EXPECT_EQ(packer.Unpack(packedOther), other);
    // What this packer did not make unpacks to nothing.
    TRSnapshotPacker another;
    EXPECT_EQ(another.Unpack(packedSecond), QByteArray());
    EXPECT_EQ(packer.Unpack(packedSecond.left(packedSecond.size() - 2)), QByteArray());
    EXPECT_EQ(packer.Unpack("xy"), QByteArray());
}

// A damaged packed snapshot unpacks to nothing: a plain size no stream of its length can reach
// is refused before anything is allocated for it (the unpack runs with 64 MB to spare), and a
// kind byte naming another kind's first snapshot, or a changed byte of the stream, never gives
// other text.
TEST_F(SharedGroupsTest, DamagedPackedSnapshotsUnpackToNothing) {
    const auto snapshot = [](const char* kind, const char* value) {
        return QByteArray("<Objects><Object Type='") + kind + "' Name='" + value + "'/></Objects>";
    };
    TRSnapshotPacker packer;
    const QByteArray first = packer.Pack(2, snapshot("2", "first of kind 2"));
    const QByteArray packed = packer.Pack(2, snapshot("2", "second of kind 2"));
    packer.Pack(7, snapshot("7", "first of kind 7"));
    ASSERT_EQ(packer.Unpack(packed), snapshot("2", "second of kind 2"));
    const auto withByte = [&](int at, char value) {
        QByteArray damaged = packed;
        damaged[at] = value;
        return damaged;
    };
    const auto withSize = [&](quint32 size) {
        QByteArray damaged = packed;
        qToLittleEndian(size, damaged.data());
        return damaged;
    };
    const quint32 size = qFromLittleEndian<quint32>(packed.constData());
    const struct {
        const char* name;
        QByteArray packed;
    } cases[] = {
        {"size 2^32-1", withSize(0xFFFFFFFFu)},
        {"size 2^31", withSize(0x80000000u)},
        {"size one more", withSize(size + 1)},
        {"size one less", withSize(size - 1)},
        {"kind of another first snapshot", withByte(4, 7)},
        {"kind without a first snapshot", withByte(4, 9)},
        {"stream byte changed", withByte(packed.size() - 6, char(packed[packed.size() - 6] ^ 1))},
        {"stream cut", packed.left(packed.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outcome = bounded::Run(qint64(64) << 20, [&] {
            const QByteArray plain = packer.Unpack(c.packed);
            return plain.isEmpty() ? QStringLiteral("nothing") : QString::fromUtf8(plain);
        });
        EXPECT_EQ(outcome, "nothing");
    }
    EXPECT_EQ(packer.Unpack(first), snapshot("2", "first of kind 2"));
}

} // namespace
