// The project's caption objects written as a SubRip file.

#include "ProjectCaptionsFixture.h"
#include "core/URProject.h"
#include "objects/URObjectsRegistry.h"
#include "objects/URProjectCaptions.h"
#include "objects/URPropCaption.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

TEST_F(ProjectCaptions, CaptionObjectsAreWrittenInStartOrder) {
    Add(otCaption, 5000, 6000, "A");
    Add(otImage, 0, 1000, "not a caption");
    Add(otCaption, 2000, 3000, "B\r\nsecond line");
    Add(otCaption, 2000, 2500, "C");
    QTemporaryDir dir;
    const QString path = dir.filePath("captions.srt");
    ExportProjectCaptions(project, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF"
                              "1\r\n00:00:02,000 --> 00:00:03,000\r\nB\r\nsecond line\r\n\r\n"
                              "2\r\n00:00:02,000 --> 00:00:02,500\r\nC\r\n\r\n"
                              "3\r\n00:00:05,000 --> 00:00:06,000\r\nA\r\n\r\n");
    EXPECT_THROW(ExportProjectCaptions(project, dir.filePath("missing/captions.srt")),
                 std::runtime_error);
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("in.srt");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Captions land at the playhead plus their exact times, as one undo step, and switch the
// project's captions on.
TEST_F(ProjectCaptions, ImportAddsCaptionObjectsAtThePlayheadAsOneStep) {
    project.GetProperty(ptClosedCaptioning, true)->SetChecked(false);
    project.SetTimePosition(10000);
    QTemporaryDir dir;
    const TRCaptionImport import = ImportProjectCaptions(
        project, WriteFile(dir, "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nline two\r\n\r\n"
                                "2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n\r\n"));
    EXPECT_EQ(import.ErrorLine, 0);
    EXPECT_TRUE(import.Notes.IsEmpty());
    EXPECT_EQ(Captions(project), (std::vector<ImportedCaption>{{11000, 12000, "One\r\nline two"},
                                                               {13000, 14000, "Two"}}));
    EXPECT_EQ(project.TimePosition(), 10000);
    EXPECT_TRUE(project.Modified());
    EXPECT_TRUE(project.GetProperty(ptClosedCaptioning, true)->Checked());
    EXPECT_NEAR(project.TimeEnd(), 14000, 34);
    project.History_Undo();
    EXPECT_TRUE(Captions(project).empty());
    project.History_Redo();
    EXPECT_EQ(Captions(project).size(), 2u);
}

// Off the frame grid at both ends: an import and an export give back the very same times.
TEST_F(ProjectCaptions, ImportThenExportKeepsEveryMillisecond) {
    QTemporaryDir dir;
    const QByteArray text = "\xEF\xBB\xBF"
                            "1\r\n00:00:01,001 --> 00:00:02,189\r\nA\r\n\r\n"
                            "2\r\n00:01:00,017 --> 00:01:03,983\r\nB\r\n\r\n";
    EXPECT_EQ(ImportProjectCaptions(project, WriteFile(dir, text)).ErrorLine, 0);
    const QString path = dir.filePath("out.srt");
    ExportProjectCaptions(project, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

// Overlapping captions go to different tracks, clear of the objects already there; captions
// after one another share one.
TEST_F(ProjectCaptions, OverlappingCaptionsGetTracksOfTheirOwn) {
    Add(otImage, 0, 100000, "on track 0");
    QTemporaryDir dir;
    ImportProjectCaptions(project, WriteFile(dir, "1\n00:00:01,000 --> 00:00:05,000\nA\n\n"
                                                  "2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
                                                  "3\n00:00:06,000 --> 00:00:07,000\nC\n"));
    std::vector<std::int32_t> tracks;
    for (const auto& object : project.Objects())
        if (object->ObjectType() == otCaption)
            tracks.push_back(object->Track());
    EXPECT_EQ(tracks, (std::vector<std::int32_t>{1, 2, 1}));
}

// Times that with the playhead would pass the latest time a project holds are cut there, with
// a note; an inverted cue is swapped, with a note.
TEST_F(ProjectCaptions, CuesPastTheLimitAreCutAndInvertedOnesSwapped) {
    project.SetTimePosition(MaxStoredTimeMs - 1500);
    QTemporaryDir dir;
    const TRCaptionImport import =
        ImportProjectCaptions(project, WriteFile(dir, "1\n00:00:01,000 --> 00:00:00,000\nA\n\n"
                                                      "2\n00:00:01,000 --> 00:00:02,000\nB\n\n"
                                                      "3\n00:00:03,000 --> 00:00:04,000\nC\n"));
    EXPECT_EQ(import.ErrorLine, 0);
    const std::int32_t p = MaxStoredTimeMs - 1500;
    EXPECT_EQ(Captions(project),
              (std::vector<ImportedCaption>{{p, p + 1000, "A"},
                                            {p + 1000, MaxStoredTimeMs, "B"},
                                            {MaxStoredTimeMs, MaxStoredTimeMs, "C"}}));
    EXPECT_EQ(import.Notes.Shown,
              (QStringList{"The caption at line 2 ends before it starts; its times were swapped.",
                           "Caption 2 reaches past the latest time a project holds; it was cut "
                           "short there.",
                           "Caption 3 reaches past the latest time a project holds; it was cut "
                           "short there."}));
    EXPECT_EQ(import.Notes.Unshown, 0);
    EXPECT_EQ(CaptionImportMessage("in.srt", import), import.Notes.Shown.join('\r'));
    EXPECT_EQ(CaptionImportMessage("in.srt", {4, {{"x"}}}),
              "Cannot import in.srt file.\rParse error at line 4.\rx");
    // What was imported is written and read back as it stands.
    const QString path = dir.filePath("out.srt");
    ExportProjectCaptions(project, path);
    EXPECT_EQ(LoadSubRipFile(path).Captions, CollectProjectCaptions(project));
}

// A fault in every entry gives a message of the same few lines however many entries there are:
// every cue here ends before it starts (swapped, a note each, on its time line 4k + 2) and, from
// a playhead 1.5 s before the latest time, reaches past it (cut, a note each): of the 2 × N notes
// the first five are shown, then how many more there were.
TEST_F(ProjectCaptions, AFaultInEveryEntryGivesAMessageOfBoundedLength) {
    for (const int cues : {3, 2000}) {
        SCOPED_TRACE(cues);
        TRProject fresh;
        fresh.SetTimePosition(MaxStoredTimeMs - 1500);
        QByteArray text;
        for (int k = 1; k <= cues; ++k)
            text += QByteArray::number(k) + "\n00:00:02,000 --> 00:00:01,000\nA\n\n";
        QTemporaryDir dir;
        const TRCaptionImport import = ImportProjectCaptions(fresh, WriteFile(dir, text));
        EXPECT_EQ(import.ErrorLine, 0);
        EXPECT_EQ(Captions(fresh).size(), size_t(cues));
        QStringList expected;
        for (const int line : {2, 6, 10, 14, 18})
            expected << QStringLiteral("The caption at line %1 ends before it starts; its times "
                                       "were swapped.")
                            .arg(line);
        if (cues == 3)
            expected = expected.mid(0, 3) +
                       QStringList{"Caption 1 reaches past the latest time a project holds; it "
                                   "was cut short there.",
                                   "Caption 2 reaches past the latest time a project holds; it "
                                   "was cut short there."};
        expected << QStringLiteral("And %1 more.").arg(2 * cues - 5);
        EXPECT_EQ(CaptionImportMessage("in.srt", import), expected.join('\r'));
    }
}

// A broken third entry: the two before it are added, the line of its time row is reported.
TEST_F(ProjectCaptions, ImportStopsAtABrokenEntryKeepingThoseBefore) {
    QTemporaryDir dir;
    const TRCaptionImport import =
        ImportProjectCaptions(project, WriteFile(dir, "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                                      "2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
                                                      "3\n00:00:03,000 - 00:00:04,000\nC\n\n"));
    EXPECT_EQ(import.ErrorLine, 10);
    EXPECT_EQ(Captions(project),
              (std::vector<ImportedCaption>{{1000, 2000, "A"}, {2000, 3000, "B"}}));
}

// A file with no complete entry adds nothing, reports nothing and is no step to undo.
TEST_F(ProjectCaptions, ImportOfNoCompleteEntryChangesNothing) {
    QTemporaryDir dir;
    EXPECT_EQ(ImportProjectCaptions(project, WriteFile(dir, "1\n00:00:01,000 --> 00:00:02,000\n"))
                  .ErrorLine,
              0);
    EXPECT_TRUE(Captions(project).empty());
    EXPECT_FALSE(project.Modified());
    EXPECT_FALSE(project.History_CanUndo());
}

// A file that cannot be read reaches the caller.
TEST_F(ProjectCaptions, ImportOfAMissingFileThrows) {
    QTemporaryDir dir;
    EXPECT_THROW(ImportProjectCaptions(project, dir.filePath("missing.srt")), std::runtime_error);
    EXPECT_TRUE(Captions(project).empty());
}

} // namespace
