#include "properties/ui/URDrawerHistory.h"

#include <algorithm>

namespace {

constexpr int ClearReach = 10000;

TRDrawToolEditor ClearMarker() {
    return {dtErase, {{-ClearReach, -ClearReach}, {ClearReach, ClearReach}}, NoColor, 1, 0};
}

bool TwoDifferentPoints(const TRDrawToolEditor& tool) {
    return tool.Points.size() >= 2 && tool.Points[0] != tool.Points[1];
}

} // namespace

bool TRDrawerHistory::IsClearMarker(const TRDrawToolEditor& tool) {
    return tool.Tool == dtErase && !tool.Points.empty() && tool.Points[0].x() == -ClearReach;
}

void TRDrawerHistory::CopyToolsFrom(const TRDrawToolEditorArray& source) {
    Tools_ = source;
    m_Undo_Position = int(Tools_.size()) - 1;
}

void TRDrawerHistory::CopyToolsTo(TRDrawToolEditorArray& dest) const {
    const auto visible = Visible();
    dest.insert(dest.end(), visible.begin(), visible.end());
}

int TRDrawerHistory::LastApplied() const {
    return std::min(m_Undo_Position, int(Tools_.size()) - 1);
}

int TRDrawerHistory::FirstVisible(int last) const {
    for (int i = last; i >= 0; --i)
        if (IsClearMarker(Tools_[std::size_t(i)]))
            return i + 1;
    return 0;
}

std::span<const TRDrawToolEditor> TRDrawerHistory::Visible() const {
    const int last = LastApplied();
    const int first = FirstVisible(last);
    if (last < first)
        return {};
    return std::span(Tools_).subspan(std::size_t(first), std::size_t(last - first + 1));
}

void TRDrawerHistory::TruncateRedo() {
    const int count = int(Tools_.size());
    if (m_Undo_Position == count - 1)
        return;
    if (count == 0 || m_Undo_Position > count - 1 || m_Undo_Position < -1) {
        Tools_.clear();
        m_Undo_Position = -1;
        return;
    }
    Tools_.resize(std::size_t(m_Undo_Position + 1));
}

void TRDrawerHistory::DoSpecialOperation(int operation) {
    const int count = int(Tools_.size());
    switch (operation) {
    case 1:
        if (count == 0 || m_Undo_Position > count - 1) {
            Tools_.clear();
            m_Undo_Position = -1;
        } else if (m_Undo_Position >= 0) {
            --m_Undo_Position;
        }
        break;
    case 2:
        if (count > 0 && m_Undo_Position > count - 1)
            TruncateRedo();
        else if (m_Undo_Position < count - 1 && m_Undo_Position >= -1)
            ++m_Undo_Position;
        break;
    case 3:
        TruncateRedo();
        Tools_.push_back(ClearMarker());
        m_Undo_Position = int(Tools_.size()) - 1;
        break;
    default:
        break;
    }
}

std::int32_t TRDrawerHistory::NextNumber() const {
    for (int i = LastApplied(); i >= 0; --i) {
        const TRDrawToolEditor& tool = Tools_[std::size_t(i)];
        if (IsClearMarker(tool))
            return 1;
        if (tool.Tool == dtNumbering)
            return tool.Number + 1;
    }
    return 1;
}

bool TRDrawerHistory::IsLastToolUsed() const {
    return !Tools_.empty() && LeavesTrace(Tools_.back());
}

bool TRDrawerHistory::LeavesTrace(const TRDrawToolEditor& tool) {
    switch (tool.Tool) {
    case dtLine:
    case dtArrow:
    case dtRectangle:
    case dtEllipse:
    case dtErase:
        return TwoDifferentPoints(tool);
    case dtPen:
    case dtHighlighter:
    case dtNumbering:
        return true;
    default:
        return false;
    }
}

bool TRDrawerHistory::BeginStroke(TRDrawTool kind, TColor color, std::int32_t size, QPoint at) {
    // What stays visible beside the new stroke: the applied tools after the last clear, less
    // the undone ones the stroke drops and a last tool it takes the place of.
    std::span<const TRDrawToolEditor> kept = Visible();
    if (!kept.empty() && !LeavesTrace(kept.back()))
        kept = kept.first(kept.size() - 1);
    const std::size_t points = CountPoints(kept);
    if (kept.size() >= MaxDrawingTools || points + 2 > MaxDrawingPoints)
        return false;
    FPointsLeft = MaxDrawingPoints - points - 2;
    const std::int32_t number = kind == dtNumbering ? NextNumber() : 1;
    TruncateRedo();
    if (Tools_.empty() || IsLastToolUsed())
        Tools_.emplace_back();
    m_Undo_Position = int(Tools_.size()) - 1;
    Tools_.back() = {kind, {at, at}, color, size, number};
    return true;
}

bool TRDrawerHistory::MoveStroke(QPoint at) {
    if (Tools_.empty())
        return true;
    TRDrawToolEditor& tool = Tools_.back();
    if (tool.Tool == dtPen || tool.Tool == dtHighlighter) {
        if (FPointsLeft == 0)
            return false;
        --FPointsLeft;
        tool.Points.push_back(at);
    } else if (tool.Points.size() >= 2) {
        tool.Points[1] = at;
    }
    return true;
}
