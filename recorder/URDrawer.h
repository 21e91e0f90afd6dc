#pragma once
// What the user draws on the screen during a recording: an ordered list of drawing objects with
// an undo position, shaped by the mouse and painted onto the capture-area frame. Headless: it
// paints on any QPainter, so a test or the frame's backing image can take it.

#include "core/URSettings.h"
#include "objects/URDrawTools.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class QPainter;
class QRegion;

struct TRDrawObject {
    TRDrawTool Tool = dtNone;
    std::vector<QPoint> Points; // start and current point; pen strokes append the rest
    std::uint32_t Color = 0;    // 0x00BBGGRR
    int Size = 0;               // line width in px, or font size in points for badges and text
    int Number = 0;             // badge number
    QString Text;
};

// A clear is stored as an eraser over everything, so that undo brings the drawing back.
inline constexpr int ClearMarkerReach = 10000;

enum class TRDrawOperation : std::uint8_t { Undo = 1, Redo = 2, Clear = 3 };

class TRDrawer {
public:
    // The tool, colour and size of new objects are read from settings at each press.
    explicit TRDrawer(const TSettingsRecord& settings = SettingsRecord) : FSettings(settings) {}

    void ClearObjects();
    int NrOfObjects() const { return int(FObjects.size()); }
    const std::vector<TRDrawObject>& Objects() const { return FObjects; }
    int UndoPosition() const { return m_Undo_Position; }
    bool Dragging() const { return m_drag; }

    // Mouse input in window coordinates; each returns whether the drawing changed. A drawing
    // holds at most as many objects and points as a project's drawing (MaxDrawingTools,
    // MaxDrawingPoints): past them a new object or a free-hand point is refused and the stroke
    // ends; TakeRefusal() then says so once.
    bool MouseDown(bool leftButton, int x, int y);
    bool MouseMove(int x, int y);
    bool TakeRefusal() { return std::exchange(FFull, false); }
    bool MouseUp();
    // The text box's result goes into the last object when that is a text object.
    void UpdateLastText(const QString& text, int left, int top, int right, int bottom);
    // 1 undo, 2 redo, 3 clear; other values do nothing.
    void DoSpecialOperation(std::uint8_t operation);

    // Paints the visible objects shifted by (ax, ay).
    void DrawTo(QPainter* painter, int ax, int ay) const;
    // The capture-area frame's red border and its dashed edges with eight handles.
    static void DrawBorder(QPainter* painter, int width, int height);
    static void DrawHandles(QPainter* painter, int width, int height, int corner, int border);

private:
    int NextNumber() const;
    bool IsLastObjectUsed() const;
    void TruncateRedo();
    int LastVisible() const;
    void ExcludeErasedAreas(QPainter& painter, const QRegion& area, int from, int ax, int ay) const;
    void DrawObject(QPainter& painter, const QRegion& area, int index, int ax, int ay) const;

    const TSettingsRecord& FSettings;
    std::vector<TRDrawObject> FObjects;
    bool m_drag = false;
    int m_Undo_Position = -1;
    bool FFull = false;
    // The points the object being drawn may still gain.
    std::size_t FPointsLeft = 0;
};
