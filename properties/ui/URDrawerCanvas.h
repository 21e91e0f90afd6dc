#pragma once
// The drawing surface of the drawing editor: one media frame shrunk to fit (never enlarged)
// and centred, the strokes drawn on it with the left mouse button, kept in media pixels so
// that the drawing does not depend on the window's size. The tools are rendered at media
// resolution with the drawing group's budget rules, so a preview can show what a number of
// milliseconds draw.

#include "core/URSettings.h"
#include "graphics/ui/URCustomcontrol.h"
#include "platform/render/Bitmap.h"
#include "properties/ui/URDrawerHistory.h"

#include <functional>

class TRDrawerEditor : public TRCustomControl {
    Q_OBJECT
public:
    // New strokes take their kind, colour and size from `settings` at every press.
    explicit TRDrawerEditor(QWidget* AOwner, const TSettingsRecord& settings = SettingsRecord);

    void SetMedia(platform::render::BitmapPtr media);
    TRDrawerHistory& History() { return FHistory; }
    const TRDrawerHistory& History() const { return FHistory; }
    // The display scale of the last paint (media to control pixels, at most 1).
    float Scale() const { return FScale; }
    // A control position in media pixels.
    QPoint ToMedia(QPointF control) const;
    bool Dragging() const { return m_drag; }

    std::int32_t MaxDrawTime = DrawEverything;
    float Speed = 1;
    std::int32_t Ease = 0;

    // Called when a stroke begins, and as it changes and ends.
    std::function<void()> OnStrokeBegin;
    std::function<void()> OnStrokeChange;
    // Called when a stroke or a point is refused because the drawing is full.
    std::function<void()> OnDrawingFull;

protected:
    void Paint() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RenderTools();
    void Notify(const std::function<void()>& callback);

    const TSettingsRecord& FSettings;
    platform::render::BitmapPtr FMediaBitmap;
    std::uint32_t FMediaWidth = 0, FMediaHeight = 0;
    float FScale = 1;
    platform::render::BitmapPtr FToolsBitmap;
    bool m_drag = false;
    TRDrawerHistory FHistory;
};
