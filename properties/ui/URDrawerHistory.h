#pragma once
// The strokes of one drawing edit as a history with an undo position: tools up to the position
// are applied, those above it are undone and can be redone until the next stroke or clear.
// A clear is itself an entry (a clear marker), so undo brings the drawing back.

#include "objects/URDrawTools.h"

#include <span>

class TRDrawerHistory {
public:
    // Replaces the history with copies of `source`, all applied.
    void CopyToolsFrom(const TRDrawToolEditorArray& source);
    // Appends the visible tools to `dest` (undone tools and clear markers stay behind).
    void CopyToolsTo(TRDrawToolEditorArray& dest) const;
    // The visible drawing: the applied tools after the last clear.
    std::span<const TRDrawToolEditor> Visible() const;
    float ComputeLength() const { return GetToolsLength(Visible()); }

    // 1 undo, 2 redo, 3 clear; other values do nothing.
    void DoSpecialOperation(int operation);
    // Starts a stroke of `kind` at `at`: drops undone tools and takes a new slot, or the last
    // one again when that tool would leave no trace (a click without movement). Refused (false,
    // nothing changes) when the visible drawing has no room left for one more tool of two
    // points: a drawing never holds more than a project keeps (MaxDrawingTools,
    // MaxDrawingPoints), so what is saved opens again.
    bool BeginStroke(TRDrawTool kind, TColor color, std::int32_t size, QPoint at);
    // Extends the stroke being drawn: free-hand kinds gain a point, the others move their end.
    // False when a free-hand stroke's point is refused because the drawing is full.
    bool MoveStroke(QPoint at);

    // The number of the next badge: one more than the last visible badge, else 1.
    std::int32_t NextNumber() const;
    void TruncateRedo();
    bool IsLastToolUsed() const;

    const TRDrawToolEditorArray& Tools() const { return Tools_; }
    int UndoPosition() const { return m_Undo_Position; }

    static bool IsClearMarker(const TRDrawToolEditor& tool);
    // Whether the tool is more than a click without movement.
    static bool LeavesTrace(const TRDrawToolEditor& tool);

private:
    int LastApplied() const;
    int FirstVisible(int last) const;

    TRDrawToolEditorArray Tools_;
    int m_Undo_Position = -1;
    // The points the stroke being drawn may still gain.
    std::size_t FPointsLeft = 0;
};
