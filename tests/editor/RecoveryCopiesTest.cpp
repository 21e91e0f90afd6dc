// The recovery copies that follow the undo history: written once the edits rest for the delay,
// never while the editor is busy (a drag), not at all without a change, and only for the
// projects that changed.
#include "core/URProject.h"
#include "editor/URRecoveryCopies.h"
#include "objects/URObjectsRegistry.h"
#include "tests/editor/CommandTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray Copy(const TRProject& project) {
    QFile file(project.TempFolder + "project.xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecoveryCopies : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineKinds(); }
    void SetUp() override {
        for (auto& project : projects_) {
            project = std::make_unique<TRProject>();
            ASSERT_TRUE(project->AutoSave());
            project->History_Init();
        }
    }
    std::vector<TRProject*> Open() const { return {projects_[0].get(), projects_[1].get()}; }
    // A change recorded in the history of project `index`: a new object.
    void Edit(int index, const QString& name) {
        TRProject& project = *projects_[index];
        TRObject* object = project.AddObject(CreateObjectOfType(&project, otShape));
        object->SetObjectName(name);
        project.History_Increment();
        project.History_AddInsertDelete(object, undoInsert, undoCurrent);
    }

    QTemporaryDir dir_;
    SettingsTestScope settings_{dir_};
    std::array<std::unique_ptr<TRProject>, 2> projects_;
};

TEST_F(RecoveryCopies, TheCopyFollowsTheLastEditOnceTheEditsRest) {
    TRRecoveryCopies copies([this] { return Open(); }, {}, 50);
    copies.Check();
    EXPECT_FALSE(copies.Pending()) << "nothing changed since the projects came";

    const QByteArray untouched = Copy(*projects_[1]);
    Edit(0, "First");
    copies.Check();
    Edit(0, "Second");
    EXPECT_FALSE(Copy(*projects_[0]).contains("Second")) << "written only after the delay";
    copies.Check();
    ASSERT_TRUE(copies.Pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Copy(*projects_[0]).contains("Second"); }, 10000));
    EXPECT_TRUE(Copy(*projects_[0]).contains("First"));
    EXPECT_EQ(Copy(*projects_[1]), untouched) << "a project without a change is not written";
    copies.Check();
    EXPECT_FALSE(copies.Pending());

    // An undo is a change like any other.
    projects_[0]->History_Undo();
    copies.Check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Copy(*projects_[0]).contains("Second"); }, 10000));
}

TEST_F(RecoveryCopies, NoCopyIsWrittenWhileTheEditorIsBusy) {
    int asked = 0;
    QByteArray whileBusy;
    const QByteArray before = Copy(*projects_[0]);
    TRRecoveryCopies copies([this] { return Open(); },
                            [&] {
                                // Two answers of "a drag is in progress", then it ends.
                                ++asked;
                                if (asked <= 2)
                                    whileBusy += Copy(*projects_[0]) == before ? "" : "written ";
                                return asked <= 2;
                            },
                            20);
    copies.Check();
    Edit(0, "Dragged");
    copies.Check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Copy(*projects_[0]).contains("Dragged"); }, 10000));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(whileBusy, "");
}

} // namespace
