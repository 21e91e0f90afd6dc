// The sample projects shipped in Depot/Samples: each opens whole (every object with its media,
// the model consistent, its markers and click areas there), its frames paint over its whole
// span, and it exports to an MP4 of its length with its sound.
#include "ExportTestProject.h"
#include "core/URProject.h"
#include "objects/URObjectText.h"
#include "objects/kinds/URKindsRegistry.h"
#include "tests/support/SourcePaths.h"

#include <QImage>
#include <set>

namespace {

using exporttest::Probe;

QString SamplesFolder() {
    return QString::fromUtf8(kTestsSourceDir) + "/../Depot/Samples/";
}

class SampleProjects : public exporttest::ExportProject,
                       public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ExportProject::SetUp();
        RegisterDrawableKinds();
        InstallObjectTextPainter();
    }
};

// The colours of a painted frame: a sample shows more than a background.
std::size_t Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_P(SampleProjects, OpensPaintsItsFramesAndExportsWithItsSound) {
    const QString file = SamplesFolder() + GetParam() + ".qmb";
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    TRProject& project = *project_;
    ASSERT_EQ(project.OpenFromFile(file), QString());
    EXPECT_TRUE(project.CheckConsistency().isEmpty())
        << project.CheckConsistency().join('\n').toStdString();
    std::set<TRObjectType> kinds;
    for (const auto& object : project.Objects())
        kinds.insert(object->ObjectType());
    for (const TRObjectType kind : {otShape, otText, otCaption, otImage, otAudio})
        EXPECT_TRUE(kinds.count(kind)) << "a sample without objects of type " << kind;
    TRMarkerObjectsArray markers;
    project.GetMarkerObjectsArray(markers);
    EXPECT_GT(markers.size(), 2) << "beginning, an object's marker and the end";

    // Every second of the project paints a frame with its picture, shapes and texts: half a
    // second in, past the start, where the objects that fade in from nothing are not there yet.
    const QString still = dir_.filePath("frame.png");
    for (std::int32_t t = 500; t < project.TimeEnd(); t += 1000) {
        SCOPED_TRACE(t);
        project.SetTimePosition(t);
        ASSERT_EQ(project.ExportFrame(still, false), QString());
        EXPECT_GT(Colours(QImage(still)), 20u);
    }

    exporttest::SetClipOptions(project.ExportOptions(), dir_.filePath("out"), 5, 320, 180);
    ExportExpectingFile();
    const double seconds = Probe(Delivered(), {"format=duration"}).toDouble();
    EXPECT_NEAR(seconds, project.TimeEnd() / 1000.0, 0.3);
    EXPECT_EQ(Probe(Delivered(), {"stream=codec_type"}, "a:0"), "audio");
}

INSTANTIATE_TEST_SUITE_P(Shipped, SampleProjects,
                         ::testing::Values("Sample - Interactivity", "Sample - Contact"));

} // namespace
