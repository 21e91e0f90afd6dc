// The drawing editor's history: strokes, undo and redo around the undo position, clear as an
// entry of its own, badge numbers that continue from the last visible badge, and a click
// without movement that leaves no trace once the next stroke begins.
#include "properties/ui/URDrawerHistory.h"

#include <gtest/gtest.h>

namespace {

constexpr int Undo = 1, Redo = 2, Clear = 3;

// A stroke from `from` to `to` with the kind's usual size.
void Stroke(TRDrawerHistory& h, TRDrawTool kind, QPoint from, QPoint to) {
    h.BeginStroke(kind, 0xFF, 5, from);
    h.MoveStroke(to);
}

std::vector<QPoint> Ends(std::span<const TRDrawToolEditor> tools) {
    std::vector<QPoint> ends;
    for (const TRDrawToolEditor& t : tools)
        ends.push_back(t.Points.back());
    return ends;
}

const QPoint A{10, 10}, B{20, 20}, C{30, 30};

TEST(DrawerHistory, UndoThenANewStrokeDropsTheUndoneOne) {
    TRDrawerHistory h;
    Stroke(h, dtLine, {0, 0}, A);
    Stroke(h, dtLine, {0, 0}, B);
    h.DoSpecialOperation(Undo);
    EXPECT_EQ(Ends(h.Visible()), std::vector<QPoint>{A});
    Stroke(h, dtLine, {0, 0}, C);
    EXPECT_EQ(Ends(h.Tools()), (std::vector<QPoint>{A, C}));
    EXPECT_EQ(h.UndoPosition(), 1);
}

TEST(DrawerHistory, ClearIsAnEntryThatUndoTakesBack) {
    TRDrawerHistory h;
    Stroke(h, dtLine, {0, 0}, A);
    h.DoSpecialOperation(Clear);
    EXPECT_TRUE(h.Visible().empty());
    EXPECT_TRUE(TRDrawerHistory::IsClearMarker(h.Tools().back()));
    Stroke(h, dtLine, {0, 0}, B);
    EXPECT_EQ(Ends(h.Visible()), std::vector<QPoint>{B});
    TRDrawToolEditorArray exported;
    h.CopyToolsTo(exported);
    EXPECT_EQ(Ends(exported), std::vector<QPoint>{B});
    h.DoSpecialOperation(Undo);
    h.DoSpecialOperation(Undo);
    EXPECT_EQ(Ends(h.Visible()), std::vector<QPoint>{A});
    // Redo clears again.
    h.DoSpecialOperation(Redo);
    EXPECT_TRUE(h.Visible().empty());
}

TEST(DrawerHistory, BadgesCountOnFromTheLastVisibleOne) {
    TRDrawerHistory h;
    Stroke(h, dtNumbering, A, A);
    Stroke(h, dtNumbering, B, B);
    EXPECT_EQ(h.Tools().back().Number, 2);
    h.DoSpecialOperation(Undo);
    EXPECT_EQ(h.NextNumber(), 2) << "an undone badge does not count";
    Stroke(h, dtLine, {0, 0}, A);
    Stroke(h, dtNumbering, C, C);
    EXPECT_EQ(h.Tools().back().Number, 2);
    h.DoSpecialOperation(Clear);
    Stroke(h, dtNumbering, C, C);
    EXPECT_EQ(h.Tools().back().Number, 1) << "a clear starts again at 1";
}

TEST(DrawerHistory, AClickWithoutMovementLeavesNoTraceExceptForFreeHandAndBadges) {
    const struct {
        TRDrawTool kind;
        std::size_t countAfterNextStroke;
    } cases[] = {
        {dtLine, 1}, {dtArrow, 1},       {dtRectangle, 1}, {dtEllipse, 1},
        {dtPen, 2},  {dtHighlighter, 2}, {dtNumbering, 2},
    };
    for (const auto& c : cases) {
        TRDrawerHistory h;
        h.BeginStroke(c.kind, 0xFF, 5, A);
        EXPECT_EQ(h.Tools().back().Points, (std::vector<QPoint>{A, A}));
        Stroke(h, dtLine, A, B);
        EXPECT_EQ(h.Tools().size(), c.countAfterNextStroke) << int(c.kind);
        // One undo after that stroke removes it.
        h.DoSpecialOperation(Undo);
        EXPECT_EQ(h.Visible().size(), c.countAfterNextStroke - 1) << int(c.kind);
    }
}

TEST(DrawerHistory, FreeHandGainsAPointPerMoveAndShapesMoveTheirEnd) {
    TRDrawerHistory h;
    h.BeginStroke(dtPen, 0, 5, A);
    h.MoveStroke(B);
    h.MoveStroke(C);
    EXPECT_EQ(h.Tools().back().Points, (std::vector<QPoint>{A, A, B, C}));
    h.BeginStroke(dtRectangle, 0, 5, A);
    h.MoveStroke(B);
    h.MoveStroke(C);
    EXPECT_EQ(h.Tools().back().Points, (std::vector<QPoint>{A, C}));
}

TEST(DrawerHistory, UndoAndRedoStopAtTheEnds) {
    TRDrawerHistory h;
    h.DoSpecialOperation(Undo);
    h.DoSpecialOperation(Redo);
    EXPECT_EQ(h.UndoPosition(), -1);
    Stroke(h, dtLine, {0, 0}, A);
    h.DoSpecialOperation(Redo);
    EXPECT_EQ(h.UndoPosition(), 0);
    h.DoSpecialOperation(Undo);
    h.DoSpecialOperation(Undo);
    EXPECT_EQ(h.UndoPosition(), -1);
    EXPECT_EQ(h.Tools().size(), 1u);
    h.DoSpecialOperation(7);
    EXPECT_EQ(h.UndoPosition(), -1);
}

TEST(DrawerHistory, CopiesInAndOutAreTheirOwn) {
    TRDrawToolEditorArray source = {{dtLine, {A, B}, 0xFF, 5, 1}, {dtPen, {A, B, C}, 0, 5, 1}};
    TRDrawerHistory h;
    h.CopyToolsFrom(source);
    EXPECT_EQ(h.UndoPosition(), 1);
    source[0].Points[0] = C;
    EXPECT_EQ(h.Tools()[0].Points[0], A);
    EXPECT_FLOAT_EQ(h.ComputeLength(), GetToolsLength(h.Tools()));
    h.CopyToolsFrom({});
    EXPECT_EQ(h.UndoPosition(), -1);
    EXPECT_EQ(h.ComputeLength(), 0);
}

} // namespace
