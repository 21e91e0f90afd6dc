// Saving and opening projects: the package layout, the description round trip with either
// decimal separator, the naming, backup and failure rules of a save, and recovery folders.

#include "CoreTestEnvironment.h"
#include "SaveTestProject.h"
#include "core/UPackFiles.h"
#include "core/URDescriptionWriter.h"
#include "core/UREditorServices.h"
#include "core/URFormHooks.h"
#include "core/URServerMessages.h"
#include "core/URSettings.h"
#include "core/URTempFolders.h"
#include "core/URXmlValues.h"
#include "tests/support/CancelingProgress.h"
#include "tests/support/ReadAll.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>

namespace {

// The folder must exist already, since QFile does not create it; an existing file is replaced. A
// failed ASSERT leaves only this helper, and the calling test carries on.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every test starts with an empty-handed engine state: its own temp root, a restarted folder
// counter and an existing target folder. Projects are held by unique_ptr in most tests, so that a
// test can choose the moment one is closed.
class SaveProjectTest : public CoreTestEnvironment {
protected:
    void SetUp() override {
        CoreTestEnvironment::SetUp();
        // Set before any project is built, because the constructor makes the project's folder
        // under this root.
        TempRoot = path("tmp/QMBTemp/");
        ResetTempFolderCounter();
        RegisterEngineKinds();
        // Ends in a slash because tests append bare file names to it, and because project->Path is
        // compared with it as it stands.
        target_ = path("home/Projects/");
        QDir().mkpath(target_);
    }

    // Projects local to a test body are destroyed before TearDown runs, so they still see the root
    // they were created under.
    void TearDown() override { TempRoot.clear(); }

    std::unique_ptr<TRProject> NewProject() { return std::make_unique<TRProject>(); }

    // The run ends without closing the project, as a crash does: its folder stays behind.
    static QString Abandon(std::unique_ptr<TRProject>& project) {
        // The path is copied first, as both the field and the project are gone by the time it is
        // returned.
        const QString folder = project->TempFolder;
        // With the field emptied, the destructor has no folder to delete. Doing this after reset()
        // would be too late. The caller's pointer is null afterwards, so anything needed from the
        // project has to be read before calling Abandon.
        project->TempFolder.clear();
        project.reset();
        return folder;
    }

    std::unique_ptr<TRProject> SampleProject() {
        auto project = NewProject();
        savetest::BuildSampleProject(*project);
        return project;
    }

    QString target_;
};

TEST_F(SaveProjectTest, PackageStartsWithThumbnailAndDescriptionAndHoldsTheMedia) {
    auto project = SampleProject();
    ASSERT_EQ(project->SaveToFile(target_ + "Demo.qmb"), "");
    TPackFiles package(nullptr);
    const QString unpacked = path("unpacked/");
    ASSERT_TRUE(package.Extract(target_ + "Demo.qmb", unpacked));
    QFile file(target_ + "Demo.qmb");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Skips the first 5 + 4 + 8 = 17 bytes to reach the name of the first packed entry;
    // "project_thumbnail.jpg" is 21 characters long, hence the length read next.
    file.seek(5 + 4 + 8);
    EXPECT_EQ(file.read(21), "project_thumbnail.jpg");
    EXPECT_FALSE(QImage(unpacked + "project_thumbnail.jpg").isNull());
    // The description in the package must be a byte copy of the one the save left in the project's
    // temp folder.
    EXPECT_EQ(ReadAll(unpacked + "project.xml"), ReadAll(project->TempFolder + "project.xml"));
    // Walks the object types from otShape up to, but not including, otEnd. The sample project
    // holds one object of each, so a new type in that range also needs a media file in the sample.
    for (int type = otShape; type < otEnd; ++type)
        EXPECT_TRUE(QFileInfo::exists(unpacked + savetest::MediaFileName(type))) << type;
    EXPECT_TRUE(QFileInfo::exists(unpacked + "cursor.tcf"));
    EXPECT_TRUE(QFileInfo::exists(unpacked + "audio.m4a"));
    // A successful save clears both the modified flag and the undo history.
    EXPECT_FALSE(project->Modified());
    EXPECT_FALSE(project->History_CanUndo());
}

// The saved description is written object by object; it must be the bytes of the whole
// document.
TEST_F(SaveProjectTest, DescriptionWrittenByPartsIsTheWholeDocument) {
    auto project = SampleProject();
    ASSERT_EQ(project->SaveToFile(target_ + "Parts.qmb"), "");
    const QByteArray written = ReadAll(project->TempFolder + "project.xml");
    // The file is written with the system's separator, so the expected document has to be built
    // with the same one; a fixed '.' would fail on a system that uses a comma.
    EXPECT_EQ(written, XmlDocumentBytes(project->ProjectDocument(SystemDecimalSeparator())));
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project "));
    EXPECT_TRUE(written.endsWith("</Objects>\n</Project>\n"));
}

// A recovery copy's pieces, against a deadline already passed: one object per call, the call
// that writes the last one ends the description as well, and the pieces make the whole document.
TEST_F(SaveProjectTest, DescriptionInPiecesEndsWithItsLastObject) {
    auto project = SampleProject();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    TRDescriptionWriter writer(*project, buffer);
    // Starts at 1 because the call that returns true ends the loop without running its body. With
    // three objects the results are false, false, true, and the count is 1 + 2 = 3. A writer that
    // needed one extra call just to close the document would give 4.
    std::size_t calls = 1;
    // A deadline of 0 has expired before the call, so each call does only the least it may: one
    // object.
    while (!writer.Continue(QDeadlineTimer(0)))
        ++calls;
    EXPECT_EQ(calls, project->Objects().size());
    EXPECT_EQ(bytes, XmlDocumentBytes(project->ProjectDocument(SystemDecimalSeparator())));
}

TEST_F(SaveProjectTest, SaveThenOpenGivesTheSameDescription) {
    auto project = SampleProject();
    ASSERT_EQ(project->SaveToFile(target_ + "Sample.qmb"), "");
    auto opened = NewProject();
    ASSERT_EQ(opened->OpenFromFile(target_ + "Sample.qmb"), "");
    // One object for each type from otShape to just before otEnd.
    EXPECT_EQ(opened->Objects().size(), std::size_t(otEnd - otShape));
    // Both documents are built in memory with '.', so the comparison does not depend on the
    // separator used in the saved file.
    EXPECT_EQ(opened->ProjectDocument('.').toByteArray(2),
              project->ProjectDocument('.').toByteArray(2));
    EXPECT_TRUE(opened->MissingMedia.isEmpty());
    EXPECT_FALSE(opened->History_CanUndo());
    EXPECT_FALSE(opened->Modified());
    // FileName holds the bare name; the folder is kept apart in Path.
    EXPECT_EQ(opened->FileName, "Sample.qmb");
}

TEST_F(SaveProjectTest, CommaSeparatorRoundTripsAndIsReadWithoutTheLocale) {
    auto project = SampleProject();
    const QByteArray written = project->ProjectDocument(',').toByteArray(2);
    // The float 0.3f is slightly more than 0.3, and widened to double it prints as
    // 0.300000011920929, here with the comma. This ASSERT makes sure the text under test really
    // contains a comma number before the reading is judged.
    ASSERT_TRUE(written.contains("AudioVolume=\"0,300000011920929\""));
    const QString folder = path("recovery/");
    QDir().mkpath(folder);
    // The bytes are put into a folder by hand rather than through SaveToFile, which would use the
    // system's separator instead of the comma.
    WriteAll(folder + "project.xml", written);
    auto opened = NewProject();
    ASSERT_EQ(opened->OpenFromFile(folder), "");
    EXPECT_FLOAT_EQ(opened->ExportOptions().AudioVolume, 0.3f);
    EXPECT_FLOAT_EQ(opened->InterfaceOptions.DesignScale, 0.75f);
    // Opening a folder added "_r" to the name; it has to be set back or the two descriptions would
    // differ there.
    opened->SetObjectName(project->ObjectName());
    EXPECT_EQ(opened->ProjectDocument(',').toByteArray(2), written);
}

TEST_F(SaveProjectTest, TheProjectTakesTheFileNameOnlyWhenItHadNoOtherName) {
    struct Case {
        const char* name;
        const char* oldFile;
        const char* newFile;
        const char* expected;
    };
    // The project's name is compared with the base name of its previous file. "Untitled" with no
    // file takes "Demo"; "Talk" differs from "Old" and is kept; "Old" equals the base of Old.qmb,
    // so it follows the file and becomes "New".
    const Case cases[] = {{"Untitled", "", "Demo.qmb", "Demo"},
                          {"Talk", "Old.qmb", "New.qmb", "Talk"},
                          {"Old", "Old.qmb", "New.qmb", "New"}};
    for (const Case& c : cases) {
        auto project = NewProject();
        project->SetObjectName(c.name);
        // Set directly to stand for an earlier save, without writing one.
        project->FileName = c.oldFile;
        ASSERT_EQ(project->SaveToFile(target_ + c.newFile), "");
        EXPECT_EQ(project->ObjectName(), c.expected) << c.name;
        EXPECT_EQ(project->Path, target_);
        EXPECT_EQ(project->FileName, c.newFile);
    }
}

// A project saves, and saves again over its file, under a name as long as a folder takes (255
// bytes), in plain letters and in letters of several bytes, and opens from it.
TEST_F(SaveProjectTest, AProjectSavesUnderTheLongestNameAFolderTakes) {
    // In bytes: 251 + 4 = 255 for the first name, and 80 * 2 + 30 * 3 + 5 = 255 for the second,
    // which has only 115 characters. A limit counted in characters would pass the first and miss
    // the second.
    const QString names[] = {QString(251, 'p') + ".qmb",
                             QString::fromUtf8("\u00e9").repeated(80) +
                                 QString::fromUtf8("\u20ac").repeated(30) + "p.qmb"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Guards the sums above, since the limit applies to the encoded name.
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        // The character counts differ, 255 and 115, so each name gets a folder of its own and the
        // listing below sees one project only.
        const QString folder = target_ + QString::number(name.size()) + '/';
        ASSERT_TRUE(QDir().mkpath(folder));
        auto project = NewProject();
        ASSERT_EQ(project->SaveToFile(folder + name).toStdString(), "");
        // The second save meets an existing file. A helper file named by adding anything to this
        // name would go past 255 bytes, so the replacing step has to work with shorter names.
        ASSERT_EQ(project->SaveToFile(folder + name).toStdString(), "");
        // Hidden entries are listed too, so a leftover helper file would show up here; joining the
        // names prints them all on a mismatch.
        EXPECT_EQ(QDir(folder)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join('/')
                      .toStdString(),
                  name.toStdString());
        auto opened = NewProject();
        ASSERT_EQ(opened->OpenFromFile(folder + name).toStdString(), "");
        EXPECT_EQ(opened->ProjectDocument('.').toByteArray(2),
                  project->ProjectDocument('.').toByteArray(2));
    }
}

TEST_F(SaveProjectTest, FailedSavesReportAndKeepTheEarlierFile) {
    auto project = SampleProject();
    ASSERT_EQ(project->SaveToFile(target_ + "Keep.qmb"), "");
    const QByteArray earlier = ReadAll(target_ + "Keep.qmb");
    // A file that merely happens to have a backup-like name belongs to the user and must survive
    // the failed saves.
    WriteAll(target_ + "Keep_backup.qmb", "another project");

    // A null thumbnail image makes the packing step fail, which gives a failure after the target's
    // path and name have been accepted.
    ProjectThumbnailPainter = [](TRProject&) { return QImage(); };
    EXPECT_EQ(project->SaveToFile(target_ + "Keep.qmb"), "Cannot pack files.");
    // The painter is global; left in place, it would make later saves fail as well.
    ProjectThumbnailPainter = nullptr;

    EXPECT_EQ(project->SaveToFile(path("nowhere/") + "X.qmb"), "Invalid file path.");
    // Nothing is left of the name once the extension is taken off.
    EXPECT_EQ(project->SaveToFile(target_ + ".qmb"), "Invalid file name.");

    EXPECT_EQ(ReadAll(target_ + "Keep.qmb"), earlier);
    EXPECT_EQ(ReadAll(target_ + "Keep_backup.qmb"), "another project");
    // Exactly the two known files, hidden ones counted: no failed save left a partial or temporary
    // file beside them.
    EXPECT_EQ(QDir(target_).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A folder that takes no file is reported as such. /proc reports no free byte at all, which
// must not read as a full disk; nothing is packed for it.
TEST_F(SaveProjectTest, AFolderThatCannotBeWrittenIsReportedAsSuchNotAsAFullDisk) {
    auto project = SampleProject();
    EXPECT_EQ(project->SaveToFile("/proc/Demo.qmb").toStdString(),
              "Tavrin cannot write data to the following folder:\r/proc/\r"
              "Please enter a valid location.");
    // project.qmb in the temp folder would be the sign of packing; its absence shows that the
    // folder was refused before that work began.
    EXPECT_FALSE(QFileInfo::exists(project->TempFolder + "project.qmb"));
}

// A Save As that fails or is cancelled leaves the project bound to its own file under its own
// name: the next plain save goes there, not to the place that failed.
TEST_F(SaveProjectTest, ASaveAsThatFailsOrIsCanceledKeepsTheProjectsFileAndName) {
    // Declared before the cases because one of them installs its address.
    CancelingProgress canceling;
    // Each case sets up its failure in arrange and takes it back in undo; the first two need
    // neither, as the target alone is wrong.
    const struct {
        const char* what;
        QString target;
        QString error;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"missing folder", path("nowhere/") + "Other.qmb", "Invalid file path.", [] {}, [] {}},
        {"blank name", target_ + ".qmb", "Invalid file name.", [] {}, [] {}},
        {"packing fails", target_ + "Other.qmb", "Cannot pack files.",
         [] { ProjectThumbnailPainter = [](TRProject&) { return QImage(); }; },
         [] { ProjectThumbnailPainter = nullptr; }},
        {"cancelled", target_ + "Other.qmb", "", [&] { InstallProgress(&canceling); },
         [] { InstallProgress(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto project = SampleProject();
        // The name equals the base of Keep.qmb on purpose. By the naming rule a Save As to
        // Other.qmb that succeeded would rename the project to "Other", so the name check below
        // can tell whether that happened too early.
        project->SetObjectName("Keep");
        ASSERT_EQ(project->SaveToFile(target_ + "Keep.qmb"), "");
        c.arrange();
        // A cancelled save returns an empty string just like a finished one, so a caller cannot
        // tell the two apart by the error text.
        EXPECT_EQ(project->SaveToFile(c.target).toStdString(), c.error.toStdString());
        // Must run before the plain save below, which would otherwise fail or be cancelled too.
        c.undo();
        EXPECT_EQ(project->Path.toStdString(), target_.toStdString());
        EXPECT_EQ(project->FileName.toStdString(), "Keep.qmb");
        EXPECT_EQ(project->ObjectName().toStdString(), "Keep");
        EXPECT_FALSE(QFileInfo::exists(target_ + "Other.qmb"));
        // An empty file name means the file the project is already bound to.
        ASSERT_EQ(project->SaveToFile("").toStdString(), "");
        EXPECT_TRUE(QFileInfo::exists(target_ + "Keep.qmb"));
    }
}

// A project that opened with a media file missing can still be saved: what exists goes into
// the package and the missing names come back as a warning.
TEST_F(SaveProjectTest, MissingMediaAreLeftOutWithAWarning) {
    auto project = SampleProject();
    // Only the file goes; the object that refers to it stays in the project.
    QFile::remove(project->TempFolder + savetest::MediaFileName(otImage));
    ASSERT_EQ(project->SaveToFile(target_ + "Partial.qmb"), "");
    // Missing media do not count as an error: the save returns an empty string and the names are
    // put in SaveWarning instead.
    EXPECT_EQ(project->SaveWarning, "Missing media files: " + savetest::MediaFileName(otImage));
    EXPECT_FALSE(project->Modified());
    TRProject opened;
    ASSERT_EQ(opened.OpenFromFile(target_ + "Partial.qmb"), "");
    // The object without its file is still in the description, so nothing but the media itself is
    // lost.
    EXPECT_EQ(opened.Objects().size(), project->Objects().size());
    EXPECT_TRUE(QFileInfo::exists(opened.TempFolder + savetest::MediaFileName(otVideo)));
    EXPECT_EQ(opened.MissingMedia, QStringList{savetest::MediaFileName(otImage)});

    // A project opened with a gap can be saved again, and the warning is repeated.
    ASSERT_EQ(opened.SaveToFile(""), "");
    EXPECT_EQ(opened.SaveWarning, "Missing media files: " + savetest::MediaFileName(otImage));
    ASSERT_EQ(project->SaveToFile(""), "");
    // The file's presence is what matters here, as these four bytes are no image. The save after
    // it works the warning out afresh, so the old text does not linger.
    WriteAll(project->TempFolder + savetest::MediaFileName(otImage), "back");
    ASSERT_EQ(project->SaveToFile(""), "");
    EXPECT_EQ(project->SaveWarning, "");
}

// Records what the save and the open tell the progress form.
class StepRecorder final : public TRProgressReporter {
public:
    // Percentages are left out of the log to keep the expected lists to the steps alone.
    void SetProgress(int) override {}
    bool IsCanceled() const override { return false; }
    void InitSteps(const QString& a, const QString& b, const QString& c) override {
        // An empty third name shows up as a trailing '|', which is how a two-step operation
        // appears in the log.
        log << "steps " + QStringList{a, b, c}.join('|');
    }
    void StartStep(int step) override { log << "start " + QString::number(step); }
    void EndStep(int step) override { log << "end " + QString::number(step); }
    QStringList log;
};

TEST_F(SaveProjectTest, SaveAndOpenNameTheirStepsOnTheProgressForm) {
    auto project = SampleProject();
    StepRecorder steps;
    InstallProgress(&steps);
    EXPECT_EQ(project->SaveToFile(target_ + "Steps.qmb"), "");
    EXPECT_EQ(steps.log,
              QStringList({"steps Saving objects...|Saving media files...|Saving project...",
                           "start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
    EXPECT_EQ(SettingsRecord.LastStep.text(), "Save_End");
    // One recorder serves all three operations, so the log is emptied before each new one.
    steps.log.clear();
    TRProject opened;
    EXPECT_EQ(opened.OpenFromFile(target_ + "Steps.qmb"), "");
    EXPECT_EQ(steps.log, QStringList({"steps Extracting files...|Loading objects...|", "start 1",
                                      "end 1", "start 2", "end 2"}));
    steps.log.clear();
    // AutoSave writes the description into the temp folder, which is what makes the folder
    // openable once the project has been abandoned.
    ASSERT_TRUE(project->AutoSave());
    const QString folder = Abandon(project);
    TRProject recovered;
    EXPECT_EQ(recovered.OpenFromFile(folder), "");
    // Opening a folder announces "Recovering files..." where a package has "Extracting files...".
    // value(0) gives an empty string on an empty log, so the check fails instead of reading out of
    // range.
    EXPECT_EQ(steps.log.value(0), "steps Recovering files...|Loading objects...|");
    InstallProgress(nullptr);
}

// The last breadcrumb of a save that could not write its description names that step.
TEST_F(SaveProjectTest, AFailedDescriptionWriteLeavesItsBreadcrumb) {
    auto project = SampleProject();
    QStringList sent;
    // The sink takes the place of the real sending and keeps each status text for the checks
    // below.
    SetServerMessageSink([&](const QString& status, bool) {
        sent << status;
        return QString();
    });
    // A folder of that name cannot be opened for writing as a file, whatever rights the tests run
    // with.
    QDir().mkpath(project->TempFolder + "project.xml"); // a folder where the file should go
    EXPECT_EQ(project->SaveToFile(target_ + "Crumbs.qmb"), "XML error.");
    // The sink refers to a local list, so it must be removed before the test ends.
    SetServerMessageSink(nullptr);
    // The breadcrumb stays at the step that failed, because the save stops there; a full save
    // would have moved it on to "Save_End".
    EXPECT_EQ(SettingsRecord.LastStep.text(), "Save_XML_SaveToFile");
    EXPECT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.value(0).contains("Save_XML_Error")) << sent.value(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(target_ + "Crumbs.qmb"));
}

// Cancels as soon as the save reaches its copy step.
class CancelAtCopy final : public TRProgressReporter {
public:
    // The flag latches: 59 leaves it false, 60 sets it, and a lower figure reported later does not
    // clear it.
    void SetProgress(int percent) override { canceled_ = canceled_ || percent >= 60; }
    bool IsCanceled() const override { return canceled_; }

private:
    bool canceled_ = false;
};

TEST_F(SaveProjectTest, ACancelledCopyLeavesTheTargetUntouched) {
    auto project = SampleProject();
    ASSERT_EQ(project->SaveToFile(target_ + "Copy.qmb"), "");
    const QByteArray earlier = ReadAll(target_ + "Copy.qmb");
    // The change makes a second package differ from the first; without it, equal bytes would not
    // show that the target was left alone.
    project->SetObjectName("Changed");
    project->SetModified(true);
    CancelAtCopy cancel;
    InstallProgress(&cancel);
    EXPECT_EQ(project->SaveToFile(""), "");
    InstallProgress(nullptr);
    EXPECT_EQ(ReadAll(target_ + "Copy.qmb"), earlier);
    // One file, hidden ones included: the interrupted copy left nothing behind.
    EXPECT_EQ(QDir(target_).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Nothing reached the target, so the changes still count as unsaved.
    EXPECT_TRUE(project->Modified());
}

TEST_F(SaveProjectTest, RecoveryFolderOpensWithItsNameMarked) {
    auto project = SampleProject();
    ASSERT_TRUE(project->AutoSave());
    // Taken before Abandon, which leaves the pointer null.
    const QByteArray expected = project->ProjectDocument('.').toByteArray(2);
    const QString folder = Abandon(project);
    auto opened = NewProject();
    // A new project already has a folder of its own. Opening a recovery folder adopts that one
    // instead, and the unused fresh folder has to be removed.
    const QString fresh = opened->TempFolder;
    ASSERT_EQ(opened->OpenFromFile(folder), "");
    EXPECT_EQ(opened->TempFolder, folder);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(opened->ObjectName(), "Sample_r");
    // A recovered project counts as changed, unlike one opened from a package.
    EXPECT_TRUE(opened->Modified());
    opened->SetObjectName("Sample");
    EXPECT_EQ(opened->ProjectDocument('.').toByteArray(2), expected);
}

TEST_F(SaveProjectTest, FailedRecoveryOpenKeepsTheRecoveryFolder) {
    const QString folder = TempRoot + "77/";
    QDir().mkpath(folder);
    // A track file without project.xml sends the open to recovery from tracks, which fails on this
    // text.
    WriteAll(folder + "screen.tvf", "unfinished track");
    auto opened = NewProject();
    EXPECT_EQ(opened->OpenFromFile(folder), "Recovering error!");
    // The project must not hold on to the folder after a failure: closing it deletes the temp
    // folder it owns, and here that would destroy the only copy of the recording.
    EXPECT_NE(opened->TempFolder, folder);
    opened.reset();
    EXPECT_EQ(ReadAll(folder + "screen.tvf"), "unfinished track");

    // With a description present the other path is taken; the unclosed elements make it invalid
    // XML, and a different message comes back.
    WriteAll(folder + "project.xml", "<Project><Objects>");
    auto damaged = NewProject();
    EXPECT_EQ(damaged->OpenFromFile(folder), "The file is not a valid Tavrin project.");
    EXPECT_NE(damaged->TempFolder, folder);
    EXPECT_TRUE(QFileInfo::exists(folder + "screen.tvf"));
}

// The editor that reports the canvas zoom a recording of 1920 x 1080 fits with.
class FittingEditor : public TREditorServices {
public:
    TRProject* ActiveProject() const override { return nullptr; }
    void RepaintScene() override {}
    float DesignScale(std::int32_t width, std::int32_t height) const override {
        return width == 1920 && height == 1080 ? 0.5f : 1.0f;
    }
};

// Tracks alone give the project the recording's size and the zoom that fits it on the canvas.
TEST_F(SaveProjectTest, ARecoveryFromTracksAloneZoomsToFitTheRecording) {
    const QString folder = TempRoot + "78/";
    QDir().mkpath(folder);
    WriteAll(folder + "screen.tvf", "unfinished track");
    // The loader is global, so the original is kept and put back after the open.
    const auto savedLoader = RecordedTracksLoader;
    // Stands in for real decoding, so the text in screen.tvf is enough. It adds one clip, hands
    // back the size through width and height, and reports success by returning true.
    RecordedTracksLoader = [](TRProject& project, const TRRecordedTracks& tracks,
                              std::int32_t& width, std::int32_t& height) {
        EXPECT_TRUE(tracks.Screen);
        auto clip = CreateObjectOfType(&project, otScreenRecorder);
        clip->SetTimeEnd(3000);
        project.AddObject(std::move(clip));
        width = 1920;
        height = 1080;
        return true;
    };
    FittingEditor editor;
    InstallEditorServices(&editor);
    auto opened = NewProject();
    EXPECT_EQ(opened->OpenFromFile(folder), "");
    // Removed before the local editor goes out of scope.
    InstallEditorServices(nullptr);
    RecordedTracksLoader = savedLoader;
    std::int32_t width = 0, height = 0;
    opened->GetProjectSize(width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // 0.5 is exact in binary, so plain equality is enough for this float.
    EXPECT_EQ(opened->InterfaceOptions.DesignScale, 0.5f);
}

TEST_F(SaveProjectTest, MissingMediaIsReportedOnOpen) {
    auto project = SampleProject();
    ASSERT_TRUE(project->AutoSave());
    // The files go after the AutoSave, so the description still names them when the folder is
    // opened.
    QFile::remove(project->TempFolder + savetest::MediaFileName(otVideo));
    QFile::remove(project->TempFolder + "cursor.tcf");
    const QString folder = Abandon(project);
    auto opened = NewProject();
    ASSERT_EQ(opened->OpenFromFile(folder), "");
    EXPECT_EQ(opened->MissingMedia, QStringList({savetest::MediaFileName(otVideo), "cursor.tcf"}));
}

// A cleanly closed project is never offered for recovery, and an opened package does not leave
// its media behind.
TEST_F(SaveProjectTest, AProjectMakesItsFolderAndRemovesItWhenClosed) {
    auto project = NewProject();
    const QString made = project->TempFolder;
    ASSERT_TRUE(made.startsWith(TempRoot)) << made.toStdString();
    EXPECT_TRUE(QFileInfo(made).isDir());
    ASSERT_EQ(project->SaveToFile(target_ + "Fresh.qmb"), "");
    project.reset();
    EXPECT_FALSE(QFileInfo::exists(made));
    // With its folder removed, a closed project leaves nothing for the next start to find.
    EXPECT_EQ(FindRecoveryFolder(), "");

    auto opened = NewProject();
    ASSERT_EQ(opened->OpenFromFile(target_ + "Fresh.qmb"), "");
    EXPECT_EQ(opened->ObjectName(), "Fresh");
    // The path is copied because the project is gone when the folder is checked.
    const QString unpacked = opened->TempFolder;
    EXPECT_TRUE(QFileInfo::exists(unpacked + "project.xml"));
    opened.reset();
    EXPECT_FALSE(QFileInfo::exists(unpacked));

    // A folder that the project only points at is not the project's to delete.
    const QString elsewhere = path("elsewhere/");
    QDir().mkpath(elsewhere);
    auto pointing = NewProject();
    const QString own = pointing->TempFolder;
    // The project is about to be pointed elsewhere and will no longer clean up its first folder,
    // so the test removes it.
    DeleteTempFolder(own);
    // This folder lies outside TempRoot and was not made by the project, so closing the project
    // must leave it and the description that AutoSave writes into it.
    pointing->TempFolder = elsewhere;
    ASSERT_TRUE(pointing->AutoSave());
    pointing.reset();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "project.xml"));
}

TEST_F(SaveProjectTest, AProjectWithoutAFolderWritesNothingAndSaysWhy) {
    // The parent folder does not exist, so the project cannot make its own. The constructor
    // returns no error; TempFolder stays empty and the reason is kept in TempFolderError().
    TempRoot = path("no-such-parent/QMBTemp/");
    TRProject project;
    EXPECT_EQ(project.TempFolder, "");
    EXPECT_TRUE(project.TempFolderError().startsWith("Cannot use the temporary folder"));
    EXPECT_FALSE(project.AutoSave());
    // With an empty TempFolder, TempFolder + "project.xml" would be a relative name, and the
    // description would land in the working directory.
    EXPECT_FALSE(QFileInfo::exists("project.xml"));
    // Saving and opening both answer with the stored reason, and neither gets as far as the target
    // file.
    EXPECT_EQ(project.SaveToFile(target_ + "Nowhere.qmb"), project.TempFolderError());
    EXPECT_EQ(project.OpenFromFile(target_ + "Nowhere.qmb"), project.TempFolderError());
    EXPECT_FALSE(QFileInfo::exists(target_ + "Nowhere.qmb"));
}

} // namespace
