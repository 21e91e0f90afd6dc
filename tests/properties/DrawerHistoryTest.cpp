// The drawing editor's history: strokes, undo and redo around the undo position, clear as an
// entry of its own, badge numbers that continue from the last visible badge, and a click
// without movement that leaves no trace once the next stroke begins.
#include "core/URXmlOut.h"
#include "core/URXmlValues.h"
#include "objects/URPropDrawing.h"
#include "properties/ui/URDrawerHistory.h"

#include <algorithm>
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

// A drawing never grows past what a project keeps: a stroke that would pass the number of tools
// or the points is refused, a free-hand stroke stops gaining points, and room given back by an
// undo (the undone tool is dropped by the next stroke) or by a click that left no trace counts.
TEST(DrawerHistory, AStrokeOrPointPastTheDrawingsLimitIsRefused) {
    const TRDrawToolEditor line{dtLine, {A, B}, 0xFF, 5, 1};
    const TRDrawToolEditor click{dtLine, {A, A}, 0xFF, 5, 1};
    const auto lines = [&](std::size_t count) { return TRDrawToolEditorArray(count, line); };
    // A pen stroke holding `points` points.
    const auto pen = [](std::size_t points) {
        return TRDrawToolEditor{dtPen, std::vector<QPoint>(points, A), 0xFF, 5, 1};
    };
    struct Case {
        const char* name;
        TRDrawToolEditorArray tools;
        int undos;
        TRDrawTool kind;
        bool begins;
        std::size_t pointsGained; // by a free-hand stroke of 10 moves
    };
    const Case cases[] = {
        {"one tool short of the limit", lines(MaxDrawingTools - 1), 0, dtLine, true, 0},
        {"at the tool limit", lines(MaxDrawingTools), 0, dtLine, false, 0},
        {"at the limit, last tool undone", lines(MaxDrawingTools), 1, dtLine, true, 0},
        {"at the limit, last tool a click",
         [&] {
             auto tools = lines(MaxDrawingTools - 1);
             tools.push_back(click);
             return tools;
         }(),
         0, dtLine, true, 0},
        {"room for two points", {pen(MaxDrawingPoints - 2)}, 0, dtLine, true, 0},
        {"room for one point", {pen(MaxDrawingPoints - 1)}, 0, dtLine, false, 0},
        {"pen with room for five more", {pen(MaxDrawingPoints - 7)}, 0, dtPen, true, 5},
        {"pen with room for all", {pen(MaxDrawingPoints - 20)}, 0, dtPen, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRDrawerHistory h;
        h.CopyToolsFrom(c.tools);
        for (int i = 0; i < c.undos; ++i)
            h.DoSpecialOperation(Undo);
        const std::size_t before = CountPoints(h.Visible());
        EXPECT_EQ(h.BeginStroke(c.kind, 0xFF, 5, C), c.begins);
        if (!c.begins) {
            EXPECT_EQ(h.Tools().size(), c.tools.size());
            continue;
        }
        std::size_t gained = 0;
        for (int i = 0; i < 10; ++i)
            gained += h.MoveStroke({i, i}) && c.kind == dtPen ? 1 : 0;
        EXPECT_EQ(gained, c.pointsGained);
        EXPECT_LE(h.Visible().size(), MaxDrawingTools);
        EXPECT_LE(CountPoints(h.Visible()), MaxDrawingPoints);
        if (c.kind == dtPen) {
            EXPECT_EQ(CountPoints(h.Visible()), before + 2 + c.pointsGained);
        }
    }
}

// The visible tools of `history` saved in a drawing and opened again.
TRDrawToolEditorArray SavedAndOpened(const TRDrawerHistory& history) {
    TRPropDrawing group;
    history.CopyToolsTo(group.FTools);
    const TRXmlTree saved = XmlWrittenCopy([&](TRXmlOut& out) { group.WriteXml(out); });
    TRPropDrawing opened;
    opened.ReadXml(saved.Root(), false);
    return opened.FTools;
}

// A drawing the editor filled to its limit, of points or of tools, is saved and opened again
// whole.
TEST(DrawerHistory, ADrawingAtTheEditorsLimitSavesAndOpensAgain) {
    TRDrawerHistory points;
    ASSERT_TRUE(points.BeginStroke(dtPen, 0xFF, 5, A));
    for (int i = 0; points.MoveStroke({i % 1000, i / 1000}); ++i) {
    }
    for (int i = 0; points.BeginStroke(dtLine, 0xFF, 5, A); ++i)
        points.MoveStroke({i % 500, 7});
    ASSERT_EQ(CountPoints(points.Visible()), MaxDrawingPoints);
    EXPECT_TRUE(std::ranges::equal(SavedAndOpened(points), points.Visible()));

    TRDrawerHistory lines;
    for (int i = 0; lines.BeginStroke(dtLine, 0xFF, 5, A); ++i)
        lines.MoveStroke({i % 500, 7});
    ASSERT_EQ(lines.Visible().size(), MaxDrawingTools);
    EXPECT_TRUE(std::ranges::equal(SavedAndOpened(lines), lines.Visible()));
}

} // namespace
