// The recovery copies that follow the undo history: written once the edits rest for the delay,
// never while the editor is busy (a drag), not at all without a change, and only for the
// projects that changed; each the project of one moment, and tried again until written.
#include "core/URProject.h"
#include "editor/URRecoveryCopies.h"
#include "objects/URObjectsRegistry.h"
#include "tests/editor/CommandTestSupport.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray CopiedBytes(const TRProject& project) {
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

    const QByteArray untouched = CopiedBytes(*projects_[1]);
    Edit(0, "First");
    copies.Check();
    Edit(0, "Second");
    EXPECT_FALSE(CopiedBytes(*projects_[0]).contains("Second")) << "written only after the delay";
    copies.Check();
    ASSERT_TRUE(copies.Pending());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return CopiedBytes(*projects_[0]).contains("Second"); }, 10000));
    EXPECT_TRUE(CopiedBytes(*projects_[0]).contains("First"));
    EXPECT_EQ(CopiedBytes(*projects_[1]), untouched) << "a project without a change is not written";
    copies.Check();
    // The writing thread reports the copy done just after its file is in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !copies.Pending(); }, 10000));

    // An undo is a change like any other.
    projects_[0]->History_Undo();
    copies.Check();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !CopiedBytes(*projects_[0]).contains("Second"); }, 10000));
}

TEST_F(RecoveryCopies, NoCopyIsWrittenWhileTheEditorIsBusy) {
    int asked = 0;
    QByteArray whileBusy;
    const QByteArray before = CopiedBytes(*projects_[0]);
    TRRecoveryCopies copies([this] { return Open(); },
                            [&] {
                                // Two answers of "a drag is in progress", then it ends.
                                ++asked;
                                if (asked <= 2)
                                    whileBusy +=
                                        CopiedBytes(*projects_[0]) == before ? "" : "written ";
                                return asked <= 2;
                            },
                            20);
    copies.Check();
    Edit(0, "Dragged");
    copies.Check();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return CopiedBytes(*projects_[0]).contains("Dragged"); }, 10000));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(whileBusy, "");
}

// A copy that cannot be written is tried again, with no new edit, until it is; the user is told
// once when the tries keep failing, why in one sentence and what would help (saving writes into
// the same folder, so it waits for the folder too), and told again (with nothing) once it is
// written. A folder of the user's that a link at the folder's name leads to is never written.
TEST_F(RecoveryCopies, AFailedCopyIsTriedAgainUntilWrittenAndTheUserIsToldOnce) {
    const QString folder = QDir::cleanPath(projects_[0]->TempFolder);
    const QString aside = folder + "-aside";
    const QString copyName = folder + "/project.xml";
    const QString held = projects_[0]->TempFolder;
    const QFileDevice::Permissions permissions = QFile::permissions(folder);
    const QString saveWaits = "The project cannot be saved either until its temporary folder " +
                              folder + " is back in place and writable.";
    const QString elsewhere = dir_.path() + "/elsewhere";
    const QByteArray elsewhereOwn = "the other folder's own description";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        QFile own(elsewhere + "/project.xml");
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        ASSERT_EQ(own.write(elsewhereOwn), elsewhereOwn.size());
    }
    const auto elsewhereBytes = [&] {
        QFile file(elsewhere + "/project.xml");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const struct {
        const char* name;
        bool asUserOnly; // the superuser writes into a read-only folder all the same
        std::function<bool()> fail, mend;
        QString reason, advice;
    } cases[] = {
        {"the folder is read-only", true,
         [&] { return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner); },
         [&] { return QFile::setPermissions(folder, permissions); }, "Permission denied",
         saveWaits},
        {"the folder is gone", false, [&] { return QDir().rename(folder, aside); },
         [&] { return QDir().rename(aside, folder); }, "No such file or directory", saveWaits},
        {"a folder stands where the copy goes", false,
         [&] { return QFile::remove(copyName) && QDir().mkdir(copyName); },
         [&] { return QDir().rmdir(copyName); }, "it is not a regular file", saveWaits},
        {"the folder is moved and a link to another stands at its name", false,
         [&] { return QDir().rename(folder, aside) && QFile::link(elsewhere, folder); },
         [&] { return QFile::remove(folder) && QDir().rename(aside, folder); },
         "its folder is no longer the one it was", saveWaits},
        // A save makes the folder anew.
        {"the project has no folder", false,
         [&] { return !std::exchange(projects_[0]->TempFolder, QString()).isEmpty(); },
         [&] { return std::exchange(projects_[0]->TempFolder, held).isEmpty(); },
         "the project has no folder",
         "Save the project to give it a folder and keep the latest changes."},
    };
    // A name that looks like a place holder stays as it is.
    projects_[0]->SetObjectName("Demo %1 %3");
    QStringList notices;
    TRRecoveryCopies copies([this] { return Open(); }, {}, 20,
                            [&](const QString& text) { notices += text; });
    copies.Check();
    int edits = 0;
    for (const auto& c : cases) {
        if (c.asUserOnly && geteuid() == 0)
            continue;
        SCOPED_TRACE(c.name);
        notices.clear();
        ASSERT_TRUE(c.fail());
        const QByteArray name = "Edit" + QByteArray::number(++edits);
        Edit(0, name);
        copies.Check();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !notices.isEmpty() || elsewhereBytes() != elsewhereOwn; }, 10000));
        ASSERT_EQ(elsewhereBytes().toStdString(), elsewhereOwn.toStdString());
        EXPECT_EQ(notices.back().toStdString(),
                  ("The recovery copy of \"Demo %1 %3\" could not be written (" + c.reason +
                   "); Tavrin keeps trying. " + c.advice)
                      .toStdString());
        EXPECT_TRUE(copies.Pending());
        ASSERT_TRUE(c.mend());
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() == 2; }, 10000));
        EXPECT_EQ(notices.back(), "") << "the notice goes once the copy is written";
        EXPECT_TRUE(CopiedBytes(*projects_[0]).contains(name));
        EXPECT_FALSE(copies.Pending());
    }
}

// A copy is the project of one moment: an edit made while the copy's text is built in pieces
// gives that copy up, and the next one holds the edit whole.
TEST_F(RecoveryCopies, AnEditWhileTheCopyIsBuiltGivesThatCopyUp) {
    TRProject& project = *projects_[0];
    for (int i = 0; i < 3000; ++i)
        project.AddObject(CreateObjectOfType(&project, otShape + i % (otEnd - otShape)));
    project.History_Init();
    ASSERT_TRUE(project.AutoSave());
    const QByteArray before = CopiedBytes(project);
    int asked = 0;
    TRRecoveryCopies copies([this] { return Open(); },
                            [&] {
                                // The first answer lets the copy begin; the second comes
                                // between two of its pieces: the bottom and the top object are
                                // renamed in one change.
                                if (++asked == 2) {
                                    project.History_Increment();
                                    for (TRObject* object : {project.Objects().front().get(),
                                                             project.Objects().back().get()}) {
                                        object->SetObjectName("Both");
                                        project.History_AddModify(object, undoName, undoCurrent);
                                    }
                                }
                                return false;
                            },
                            200);
    copies.Check();
    Edit(0, "Start");
    copies.Check();
    // The wait asks the copier, not the file: reading a copy of this size between two pieces
    // would hold every piece up. It runs the event loop as the editor does, each piece at once
    // after the one before (a wait that sleeps between passes spreads the pieces apart), and
    // gives the copy its time in processor time, which the machine's load does not stretch: the
    // copy takes a few seconds of it under the sanitizers.
    ASSERT_TRUE(WaitForWork([&] { return !copies.Pending(); },
                            WorkDeadline(std::chrono::minutes(2), std::chrono::minutes(5))));
    ASSERT_GE(asked, 2) << "the copy was built in more than one piece";
    EXPECT_NE(CopiedBytes(project), before);
    EXPECT_EQ(CopiedBytes(project).count("Name=\"Both\""), 2);
}

} // namespace
