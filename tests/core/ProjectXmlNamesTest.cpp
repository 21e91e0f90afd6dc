// The names of the project description, pinned by a file written by hand from its layout
// (golden/project_names.xml): the writer uses exactly those names, the reader takes its values
// from them, and one project saves to the same bytes every time (across runs: SaveRecoveryTest).

#include "CoreTestEnvironment.h"
#include "SaveTestProject.h"
#include "core/URTempFolders.h"
#include "core/URXmlValues.h"
#include "objects/URObjectsRegistry.h"
#include "tests/support/ReadAll.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <set>

namespace {

QString GoldenFile() {
    return QString::fromUtf8(kTestsSourceDir) + "/core/golden/project_names.xml";
}

// "Project/Objects/Object@Name" for every attribute, and the bare path for every element; the
// groups' "Property" elements are left out (their names belong to the groups).
void CollectNames(const QDomElement& element, const QString& parent, std::set<QString>& names) {
    // Returning here also leaves out the attributes and children of a "Property" element, since
    // the recursion stops before reaching them.
    if (element.tagName() == QStringLiteral("Property"))
        return;
    // The root has an empty parent, so its path is "Project" with no leading slash; its child then
    // becomes "Project/Objects", and so on down the tree.
    const QString path = parent.isEmpty() ? element.tagName() : parent + '/' + element.tagName();
    names.insert(path);
    const QDomNamedNodeMap attributes = element.attributes();
    // The set folds repeats together: ten Object elements with the same attributes add no more
    // entries than one. The comparison is therefore about names, not about how many elements there
    // are or in which order.
    for (int i = 0; i < attributes.count(); ++i)
        names.insert(path + '@' + attributes.item(i).nodeName());
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        CollectNames(child, path, names);
}

std::set<QString> Names(const QByteArray& xml) {
    QDomDocument document;
    // An ASSERT cannot stand here because the function returns a value, so a parse failure is
    // recorded and the collecting goes on.
    EXPECT_TRUE(document.setContent(xml));
    std::set<QString> names;
    CollectNames(document.documentElement(), QString(), names);
    return names;
}

// Gives each test its own temp root and a restarted folder counter before the test creates a
// project.
class ProjectXmlNames : public CoreTestEnvironment {
protected:
    void SetUp() override {
        CoreTestEnvironment::SetUp();
        // Must be set before the first TRProject exists, because a project makes its temp folder
        // under TempRoot when it is constructed.
        TempRoot = path("tmp/QMBTemp/");
        ResetTempFolderCounter();
        RegisterEngineKinds();
    }
    // TempRoot is a global that outlives the fixture, so it is emptied to keep this test's path
    // out of the next one.
    void TearDown() override { TempRoot.clear(); }

    // Opens the golden file as the description of a recovery folder.
    QString OpenGolden(TRProject& project) {
        // The trailing slash is needed because file names are appended to the folder directly.
        // Opening a folder instead of a .qmb file takes the recovery route: the description is
        // read from "project.xml" in it and the project's name gets "_r" added. The result is the
        // error text, empty on success.
        const QString folder = path("golden/");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so a second call on the same folder would fail this
        // check.
        EXPECT_TRUE(QFile::copy(GoldenFile(), folder + "project.xml"));
        return project.OpenFromFile(folder);
    }
};

TEST_F(ProjectXmlNames, WriterUsesExactlyTheNamesOfTheLayout) {
    TRProject project;
    ASSERT_EQ(OpenGolden(project), "");
    // The separator changes only how values are spelled, and the values are dropped by Names(), so
    // the choice of ',' has no effect on the result.
    std::set<QString> written = Names(XmlDocumentBytes(project.ProjectDocument(',')));
    const std::set<QString> golden = Names(ReadAll(GoldenFile()));
    // Equality works both ways: a name the writer adds and a name it no longer writes both fail.
    // When the layout changes on purpose, the golden file has to change with it.
    EXPECT_EQ(written, golden);
}

// Neighbouring fields hold different numbers in the golden file, so a reader that swapped two
// names would be noticed: Width 640 against Height 360, or SelTimeStart 1000 against SelTimeEnd
// 4000.
TEST_F(ProjectXmlNames, ReaderTakesEveryValueUnderItsName) {
    TRProject project;
    ASSERT_EQ(OpenGolden(project), "");
    // The "_r" ending comes from opening a folder, as for a recovery.
    EXPECT_EQ(project.ObjectName(), "Golden_r");
    EXPECT_EQ(project.TimeEnd(), 9000);
    const TRProjectExportOptions& e = project.ExportOptions();
    EXPECT_EQ(e.Format, 3);
    EXPECT_EQ(e.FileName, "clip");
    EXPECT_EQ(e.FilePath, "/videos");
    EXPECT_TRUE(e.Html);
    EXPECT_FALSE(e.Html_Controls);
    EXPECT_EQ(e.Html_AtStart_Action, 2);
    EXPECT_EQ(e.Html_AtEnd_Action, 3);
    EXPECT_EQ(e.Html_AtEnd_URL, "https://example.org");
    EXPECT_EQ(e.ExportMode, 1);
    EXPECT_EQ(e.MediaSpeed, 1500);
    EXPECT_EQ(e.ReversedSpeed, 500);
    EXPECT_TRUE(e.Selection);
    EXPECT_EQ(e.SelTimeStart, 1000);
    EXPECT_EQ(e.SelTimeEnd, 4000);
    EXPECT_EQ(e.FramePS, 25);
    EXPECT_EQ(e.FramePSGIF, 12);
    EXPECT_EQ(e.FrameMode, 1);
    EXPECT_EQ(e.Quality, 70);
    EXPECT_EQ(e.VideoSize, 2);
    EXPECT_EQ(e.Width, 640);
    EXPECT_EQ(e.Height, 360);
    EXPECT_FALSE(e.AspectRatio);
    EXPECT_EQ(e.Scale, 50);
    EXPECT_EQ(e.Color, 255u);
    EXPECT_EQ(e.GifOptimize, 2);
    EXPECT_EQ(e.GifColor, 65280u);
    EXPECT_EQ(e.WebPOptimize, 0);
    EXPECT_FALSE(e.Audio);
    EXPECT_EQ(e.AudioBitrate, 2);
    EXPECT_EQ(e.AudioBitrateMP3, 5);
    EXPECT_FALSE(e.AudioPitch);
    EXPECT_FALSE(e.AudioPitchReversed);
    EXPECT_TRUE(e.AudioNormalizeLoudness);
    EXPECT_FLOAT_EQ(e.AudioLoudness, -16.5f);
    EXPECT_FLOAT_EQ(e.AudioVolume, 0.75f);
    const TRProjectInterfaceOptions& i = project.InterfaceOptions;
    EXPECT_EQ(i.DateCreated, 45000);
    EXPECT_FLOAT_EQ(i.DesignScale, 0.5f);
    EXPECT_EQ(i.Timeline_PlayHead, 1500);
    EXPECT_EQ(i.Timeline_StartTime, 500);
    EXPECT_EQ(i.Timeline_PixelPS, 60);
    EXPECT_EQ(i.Timeline_TrackHeight, 40);

    // This must be an ASSERT: the next line takes element 0, which would be undefined on an empty
    // list.
    ASSERT_EQ(project.Objects().size(), 1u);
    const TRObject& box = *project.Objects()[0];
    EXPECT_EQ(box.ObjectType(), otShape);
    EXPECT_EQ(box.ObjectId(), 7);
    EXPECT_EQ(box.ObjectName(), "Box");
    EXPECT_TRUE(box.Marker());
    EXPECT_FALSE(box.Visibility());
    EXPECT_EQ(box.TimeStart(), 2000);
    EXPECT_EQ(box.TimeEnd(), 5000);
    EXPECT_EQ(box.Track(), 3);
    EXPECT_EQ(box.MediaOffset(), 250);
    EXPECT_EQ(box.MediaStart(), 100);
    EXPECT_EQ(box.MediaEnd(), 900);
    // The second entry is the one examined, so both the count and the order of the transformations
    // have to survive reading.
    ASSERT_EQ(box.Transformations().size(), 2u);
    EXPECT_EQ(box.Transformations()[1].Time, 1200);
    EXPECT_EQ(box.Transformations()[1].AnimateDuration, 300);
    EXPECT_EQ(box.Transformations()[1].Ease, 4);
}

// Both saves go to one target from one unchanged project, so a difference could only come from the
// writing itself. The description in the temp folder is compared, not the package.
TEST_F(ProjectXmlNames, OneProjectAlwaysSavesToTheSameBytes) {
    TRProject project;
    savetest::BuildSampleProject(project);
    const QString target = path("home/Same.qmb");
    ASSERT_EQ(project.SaveToFile(target), "");
    // Read before the second save, which writes the same file again.
    const QByteArray first = ReadAll(project.TempFolder + "project.xml");
    ASSERT_EQ(project.SaveToFile(target), "");
    EXPECT_EQ(ReadAll(project.TempFolder + "project.xml"), first);
    // Qt's attribute maps promise no particular order, so equal bytes depend on the writer sorting
    // them; AspectRatio coming first in Export shows that it does. The check also fails if both
    // reads came back empty, which the comparison before it would accept.
    EXPECT_TRUE(first.contains("<Export AspectRatio=")) << "attributes in name order";
}

} // namespace
