// An import of tens of thousands of captions, in the program of the objects' long runs: under the
// sanitizers its objects and their undo steps leave as much allocator bookkeeping as all the
// other object tests together.

#include "tests/objects/ProjectCaptionsFixture.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// An import of tens of thousands of cues is one step that undoes and redoes whole, each cue back
// in its place (the time per cue is in bench/objects/CaptionImportBench.cpp).
TEST_F(ProjectCaptions, AnImportOfManyCuesUndoesAndRedoesWhole) {
    TRCaptionRecords cues;
    for (std::int32_t i = 0; i < 20000; ++i)
        cues.push_back({i * 100, i * 100 + 50, QStringLiteral("cue %1").arg(i)});
    project.History_Init();
    AddProjectCaptions(project, cues);
    ASSERT_EQ(Captions(project).size(), cues.size());
    project.History_Undo();
    EXPECT_TRUE(Captions(project).empty());
    EXPECT_FALSE(project.History_CanUndo());
    project.History_Redo();
    const std::vector<ImportedCaption> redone = Captions(project);
    ASSERT_EQ(redone.size(), cues.size());
    for (std::size_t i = 0; i < redone.size(); i += 997)
        EXPECT_EQ(redone[i], (ImportedCaption{std::int32_t(i) * 100, std::int32_t(i) * 100 + 50,
                                              QStringLiteral("cue %1").arg(i)}));
    EXPECT_EQ(redone.back(), (ImportedCaption{1999900, 1999950, "cue 19999"}));
}

} // namespace
