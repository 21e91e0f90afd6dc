#pragma once
// Annotation tools drawn over a media frame: their lengths, how long they take to draw, and
// their rendering within a time budget. Shared by the drawing group of picture objects and the
// drawing editor, so that the editor's preview and the timeline draw alike.

#include "core/URPropBase.h"
#include "core/URSettings.h"

#include <QPoint>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::render {
class DeviceContext;
}

// One annotation. Points are pixels of the media frame, origin top left.
struct TRDrawToolEditor {
    TRDrawTool Tool = dtNone;
    std::vector<QPoint> Points;
    TColor Color = 0;
    std::int32_t Size = 0;
    std::int32_t Number = 0;

    bool operator==(const TRDrawToolEditor&) const = default;
};
using TRDrawToolEditorArray = std::vector<TRDrawToolEditor>;

// What one drawing holds at most (the drawing editor and the recorder's drawing refuse more, and
// a reader refuses a description holding more), and the ranges its values are held to when
// read: a stroke width or badge unit the editor's sizes fit into, badge numbers of five digits,
// and points well outside any media frame yet far from the integer limits.
inline constexpr std::size_t MaxDrawingTools = 10000;
inline constexpr std::size_t MaxDrawingPoints = 1000000;
inline constexpr std::int32_t MaxToolSize = 255;
inline constexpr std::int32_t MaxBadgeNumber = 99999;
inline constexpr std::int32_t MaxPointCoordinate = 1000000;

// A time budget that draws every tool completely.
inline constexpr std::int32_t DrawEverything = 10000000;

// Whether the tool is drawn and timed at all: a kind from line to numbering with at least the
// two points every such kind uses. Others (also damaged ones from a file) are kept but skipped.
bool IsToolDrawable(const TRDrawToolEditor& tool);
// The stroke width (or badge unit) a tool is drawn with: 1..MaxToolSize.
float ToolWidth(const TRDrawToolEditor& tool);
// The length in media pixels that drawing the tool covers (0 for tools that are not drawn).
float GetToolLength(const TRDrawToolEditor& tool);
// How many points the tools hold together.
std::size_t CountPoints(std::span<const TRDrawToolEditor> tools);
// The sum of GetToolLength over `tools`.
float GetToolsLength(std::span<const TRDrawToolEditor> tools);
// Milliseconds to draw `length` pixels at `speed` (1 = 1000 pixels per second; 0 and below
// count as 1), rounded to the nearest, ties to even.
std::int32_t ComputeDrawTime(float length, float speed);

// How a budget of milliseconds spreads over the tools.
struct TRDrawPace {
    float Speed = 1; // speed factor, see ComputeDrawTime
    std::int32_t Ease = 0;
};

// The fraction of one tool a remaining budget draws, and whether it is partly drawn.
struct TRToolShare {
    double Drawn = 1;
    bool Partial = false;
};
// Spends the budget on a tool of `length`: a tool that fits is drawn whole and its time is
// taken off; one that does not is drawn to the eased fraction the budget reaches, which ends
// the budget. DrawEverything is never spent.
TRToolShare SpendToolBudget(std::int32_t& budget, float length, const TRDrawPace& pace);

// Draws `tools` in order with the context's current target and transform (one unit = one media
// pixel), stopping after the first tool that uses up `drawTime` ms.
void DrawTools(platform::render::DeviceContext& dc, std::span<const TRDrawToolEditor> tools,
               std::int32_t drawTime, const TRDrawPace& pace);
