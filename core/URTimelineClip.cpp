// An object's clip on the timeline: its painting (body, transition ramps, thumbnail, caption,
// keyframe brackets, media marks), the rectangles it leaves for the hit test, the hit test and
// the tooltip.

#include "core/URTimelineClip.h"

#include "core/URObject.h"
#include "core/URProject.h"
#include "core/URPropMediaSpeed.h"
#include "core/URPropTransition.h"
#include "core/URUtils.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Geometry.h"

#include <algorithm>
#include <cmath>

using namespace platform::render;

// Paints an object's clip and, in the same pass, stores on the object the rectangles that the hit
// test reads later, so a hit test answers for the clip as last painted. Times in milliseconds
// become pixels through TimelineTimeRect, for the clip as well as for its transitions, keyframes
// and marks. PaintOnTimeline fetches the control through the hook, sets the clip's rectangle and
// hands the full painting to a short-lived TRClipPainter. TestHitOnTimeline then compares the
// mouse with those rectangles, while HintTimeline builds its text from the object alone.
TRTimelineControlFn TimelineControlHook = nullptr;

const TRTimelineControl* TimelineControl() {
    return TimelineControlHook ? TimelineControlHook() : nullptr;
}

// Position and width are each cut to whole pixels, then moved by 0.5. With PixelPS 120 and no
// offsets, 1500 to 2000 ms gives x 180 and width 60, so the edges lie at 180.5 and 240.5.
QRectF TimelineTimeRect(const TRTimelineControl& c, std::int32_t track, std::int32_t t0,
                        std::int32_t t1) {
    const auto left = static_cast<float>(c.LeftSpace + double(t0) * c.PixelPS / 1000);
    const auto x = static_cast<std::int32_t>(static_cast<float>(left - c.StartX));
    const auto top = static_cast<float>(std::int64_t{c.TrackHeight + c.TrackSpace} * track +
                                        c.TopSpace + c.TrackSpace);
    const auto y = static_cast<std::int32_t>(top - c.StartY);
    // The width comes from the span's length, not from the position of t1, so a clip keeps its
    // width while scrolling. The right edge can therefore differ by a pixel from the left edge of
    // a span starting at t1. Subtracting as double avoids integer overflow.
    const auto width = static_cast<std::int32_t>((double(t1) - t0) * c.PixelPS / 1000.0);
    return {x + 0.5, y + 0.5, double(width), double(c.TrackHeight)};
}

namespace {

constexpr float HitTolerance = 3.0f;
// Parks the edge of a switched-off transition far left of the control, where no mouse position
// comes within HitTolerance of it.
constexpr double Unset = -10000;

PointF P(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

// The ramp of a transition zone: rising into the clip (in) or falling out of it (out).
GeometryPtr Ramp(const QRectF& z, bool in) {
    PathBuilder path;
    // The curve's bend lies a sixth of the height above the bottom: for a zone 28 high, about 4.7
    // pixels up. This keeps the ramp low at first and steep towards its tall side.
    const double mid = z.bottom() + (z.top() - z.bottom()) / 6;
    if (in) {
        path.beginFigure(P(z.left(), z.bottom() - 2));
        path.addBezier({P(z.left(), z.bottom() - 2), P(z.left() + z.width() * 3 / 4, mid),
                        P(z.right(), z.top() + 2)});
        path.addLine(P(z.right(), z.bottom() - 2));
    } else {
        path.beginFigure(P(z.left(), z.bottom() - 2));
        path.addLine(P(z.left(), z.top() + 2));
        path.addBezier({P(z.left(), z.top() + 2), P(z.left() + z.width() / 4, mid),
                        P(z.right(), z.bottom() - 2)});
    }
    path.endFigure(FigureEnd::Closed);
    return path.close();
}

void Line(DeviceContext& dc, double x0, double y0, double x1, double y1, const Brush& brush,
          float width = 1.0f, const StrokeStyle* style = nullptr) {
    dc.drawLine(P(x0, y0), P(x1, y1), brush, width, style);
}

// The brackets of a keyframe animation and, when there is room, its bow-tie handle.
void PaintKeyframe(DeviceContext& dc, const QRectF& r, const Brush& pen, const Brush& tie) {
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    Line(dc, l, t + 2, l, b - 2, pen);
    Line(dc, l, t + 2, l + 4, t + 2, pen);
    Line(dc, l, b - 2, l + 4, b - 2, pen);
    Line(dc, rt, t + 2, rt, b - 2, pen);
    Line(dc, rt - 4, t + 2, rt, t + 2, pen);
    Line(dc, rt - 4, b - 2, rt, b - 2, pen);
    // The handle is 14 pixels wide and needs a pixel of line on either side; narrower spans keep
    // just their brackets.
    if (rt - l < 16)
        return;
    const double hl = l + (rt - l - 14) / 2;
    const double ht = t + (b - t - 14) / 2;
    const double mx = hl + 7, my = ht + 7;
    Line(dc, l, my, hl, my, pen);
    Line(dc, hl + 14, my, rt, my, pen);
    PathBuilder path;
    path.beginFigure(P(hl, ht + 14));
    // The two middle points lie one pixel above and below the centre, so the tie keeps a waist 2
    // pixels thick instead of crossing itself.
    const PointF points[] = {P(hl, ht), P(mx, my - 1), P(hl + 14, ht), P(hl + 14, ht + 14),
                             P(mx, my + 1)};
    path.addLines(points);
    path.endFigure(FigureEnd::Closed);
    dc.fillGeometry(*path.close(), tie);
}

bool IsSoundOrVideo(TRObjectType type) {
    return type == otVideo || type == otScreenRecorder || type == otAudio || type == otAudioTTS;
}

// One clip of the timeline in the control's drawing pass.
class TRClipPainter {
public:
    TRClipPainter(TRObject& object, const TRTimelineControl& control, DeviceContext& dc)
        : o(object), c(control), dc(dc),
          selected(object.Project() && object.Project()->SelectedObject == &object) {}

    void Paint() {
        const RoundedRect box{ToRectF(o.rectTimeline), 3, 3};
        c.m_bodies.fillRoundedRectangle(
            dc, box, o.GetVideoAction() != 0 ? *c.m_brush_stop : *c.m_brush_object);
        if (selected)
            dc.drawRoundedRectangle(box, *c.m_brush_front, 0.5f);
        else if (!o.MultiSelect())
            dc.drawRoundedRectangle(box, *c.m_brush_back, 0.25f);
        else
            dc.drawRoundedRectangle(box, *c.m_brush_selected, 1.0f);
        o.PaintWaveForm();
        // From here avail and x describe the free strip inside 3-pixel margins. TransitionIn,
        // Thumbnail and Caption use it up from left to right, so their order matters. A clip 120
        // wide starts with 114; a 60-pixel ramp leaves 54, starting 63 pixels from the clip's left
        // edge.
        avail = o.rectTimeline.width() - 6;
        x = o.rectTimeline.left() + 3;
        TransitionIn();
        Thumbnail();
        Caption();
        TransitionOut();
        Keyframes();
        CurrentSpan();
        MediaMarks();
        Clicks();
    }

private:
    QRectF Span(std::int32_t t0, std::int32_t t1) const {
        return TimelineTimeRect(c, o.Track(), t0, t1);
    }
    const Brush& Front() const { return selected ? *c.m_brush_front : *c.m_brush_back; }

    void TransitionIn() {
        if (!o.TrIn()->Checked()) {
            o.rectTrIn.setRight(Unset);
            return;
        }
        o.rectTrIn = Span(o.TimeStart(), o.TimeStart() + o.TrIn()->FDuration);
        // A ramp that would fill the strip is not drawn and takes no room, but its rectangle stays
        // set, so its edge can still be hit.
        if (o.rectTrIn.width() >= avail)
            return;
        dc.fillGeometry(*Ramp(o.rectTrIn, true), Front());
        avail -= o.rectTrIn.width();
        x = o.rectTrIn.right() + 3;
    }

    void Thumbnail() {
        if (!o.FBitmap)
            return;
        const SizeU size = o.FBitmap->pixelSize();
        // An empty bitmap would otherwise divide by zero below.
        if (size.height == 0)
            return;
        // The picture is fitted to the track height less 3 pixels above and below. At height 28, a
        // 1920 by 1080 bitmap is scaled to 22 high and 39 wide.
        const double scale = double(c.TrackHeight - 6) / size.height;
        double tw = std::nearbyint(size.width * scale);
        const QRectF& box = o.rectTimeline;
        if (tw < avail)
            dc.drawBitmap(
                *o.FBitmap,
                RectF{float(x), float(box.top() + 3), float(x + tw), float(box.bottom() - 3)},
                0.75f, Interpolation::Linear);
        // The room is taken even when the picture did not fit. The strip is then negative and
        // Caption draws nothing.
        tw += 2;
        avail -= tw;
        x += tw;
    }

    void Caption() {
        if (avail <= 10 || !c.m_ruler_textFormat || !c.m_object_textFormat)
            return;
        QString text = o.GetText();
        if (o.ObjectType() == otText)
            text = o.ExpandTimeVariables(text);
        if (!text.isEmpty())
            text = QStringLiteral(": ") + text;
        text.prepend(o.ObjectName());
        // Line breaks become spaces to keep the caption on one line.
        text.replace('\r', ' ').replace('\n', ' ');
        const bool top = o.ObjectType() == otAudio || o.ObjectType() == otAudioTTS ||
                         o.ObjectType() == otCaption;
        TextFormat& format = *c.m_object_textFormat;
        // The text format is shared by the clips, so the alignment changed here must be set back
        // to Center after drawing, or the next captions would move to the top.
        if (top)
            format.setParagraphAlignment(ParagraphAlignment::Near);
        const QRectF& box = o.rectTimeline;
        c.m_captions.draw(dc, text, format, float(avail), float(box.height() - 2), P(x, box.top()),
                          *c.m_brush_back);
        if (top)
            format.setParagraphAlignment(ParagraphAlignment::Center);
    }

    void TransitionOut() {
        if (!o.TrOut()->Checked()) {
            o.rectTrOut.setLeft(Unset);
            return;
        }
        o.rectTrOut = Span(o.TimeEnd() - o.TrOut()->FDuration, o.TimeEnd());
        // Drawn after the caption, which reserves no room for this ramp, so the ramp covers the
        // caption's end where they meet.
        dc.fillGeometry(*Ramp(o.rectTrOut, false), Front());
    }

    void Keyframes() {
        const auto count = static_cast<std::int32_t>(o.Transformations().size());
        // Entry 0 gets no brackets and no rectangle; the hit test starts at 1 for the same reason.
        for (std::int32_t i = 1; i < count; ++i) {
            TRTransformation& key = o.TransformationAt(i);
            // A key's Time counts from the clip's start and marks the end of its animation. With a
            // clip at 1000, Time 3000 and AnimateDuration 500, the brackets span 3500 to 4000.
            key.rectTransf =
                Span(o.TimeStart() + key.Time - key.AnimateDuration, o.TimeStart() + key.Time);
            const bool current = selected && i == o.hitTransfIndex;
            PaintKeyframe(dc, key.rectTransf, Front(), current ? *c.m_brush_selected : Front());
        }
    }

    void CurrentSpan() {
        const auto& keys = o.Transformations();
        const std::int32_t k = o.LastIndexShowProperties;
        if (!selected || k < 0 || k >= static_cast<std::int32_t>(keys.size()))
            return;
        const bool last = k + 1 == static_cast<std::int32_t>(keys.size());
        // The outlined span ends where the next key's animation begins, or at the clip's end after
        // the last key. The range check above makes both key lookups valid.
        const std::int32_t e =
            last ? o.TimeEnd() : o.TimeStart() + keys[k + 1].Time - keys[k + 1].AnimateDuration;
        dc.drawRectangle(ToRectF(Span(o.TimeStart() + keys[k].Time, e)), *c.m_brush_selected, 1.0f);
    }

    void MediaMarks() {
        if (!IsSoundOrVideo(o.ObjectType()))
            return;
        const std::int32_t duration = o.MediaDuration();
        // The project time at which the media runs out. Before the clip's end, it gets a dashed
        // line; more than a frame past it, an arrowhead at the clip's right edge.
        std::int32_t t = o.TimeStart() + duration;
        const Brush& back = *c.m_brush_back;
        const StrokeStyle* dash = c.m_end_strokeStyle.get();
        if (o.TimeStart() < t && t < o.TimeEnd()) {
            const QRectF r = Span(t, o.TimeEnd());
            Line(dc, r.left(), r.top() + 2, r.left(), r.bottom() - 2, back, 1.0f, dash);
            if (o.LoopAnimation) {
                // Marks each further repeat: media of 2000 ms in a clip from 0 to 7000 has lines
                // at 2000, 4000 and 6000. A zero step would never end the loop.
                for (t += duration; duration > 0 && t < o.TimeEnd(); t += duration) {
                    const QRectF m = Span(t, t);
                    Line(dc, m.left(), m.top() + 2, m.left(), m.bottom() - 2, back, 1.0f, dash);
                }
                return;
            }
            // The pause sign's circle is 14 pixels across, so a narrower rest shows the dashed
            // line alone.
            if (o.ObjectType() == otAudio || o.ObjectType() == otAudioTTS || r.width() <= 14)
                return;
            const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
            dc.drawEllipse({P(cx, cy), 7, 7}, back, 1.0f);
            Line(dc, cx - 2, cy - 3, cx - 2, cy + 3, back, 2.0f);
            Line(dc, cx + 2, cy - 3, cx + 2, cy + 3, back, 2.0f);
            Line(dc, r.left(), cy, cx - 7, cy, back, 1.0f, dash);
            Line(dc, cx + 7, cy, r.right(), cy, back, 1.0f, dash);
        } else if (c.FramePS > 0 && t > o.TimeEnd() + 1000 / c.FramePS) {
            const QRectF r =
                Span(static_cast<std::int32_t>(o.TimeEnd() - 2000.0 / c.FramePS), o.TimeEnd());
            PathBuilder path;
            path.beginFigure(P(r.left(), r.bottom() - 4));
            const PointF points[] = {P(r.left(), r.top() + 4),
                                     P(r.right(), (r.top() + r.bottom()) / 2)};
            path.addLines(points);
            path.endFigure(FigureEnd::Closed);
            dc.fillGeometry(*path.close(), back);
        }
    }

    // A dot per mouse click inside the media window; the clicks are found by a binary search
    // and the walk ends past the window or the clip, so only the shown clicks cost.
    void Clicks() {
        const std::span<const std::int32_t> clicks = o.CursorClickTimes();
        // The search needs the click times in ascending order.
        for (auto click = std::lower_bound(clicks.begin(), clicks.end(), o.MediaStart());
             click != clicks.end() && *click <= o.MediaEnd(); ++click) {
            // Clicks are in media time: the distance from MediaStart is scaled by the media speed
            // and then added to the clip's start.
            const std::int32_t tc =
                o.TimeStart() + o.MediaSpeed()->ScaleDuration(*click - o.MediaStart());
            if (tc > o.TimeEnd())
                break;
            const QRectF r = Span(tc, tc);
            if (0 < r.left() && r.left() < c.Width)
                dc.fillEllipse({P(r.center().x(), r.center().y()), 4, 4}, *c.m_brush_back);
        }
    }

    TRObject& o;
    const TRTimelineControl& c;
    DeviceContext& dc;
    const bool selected;
    double avail = 0;
    double x = 0;
};

bool Near(double value, double edge) {
    return edge - HitTolerance < value && value < edge + HitTolerance;
}

} // namespace

void TRObject::PaintOnTimeline(bool mouseOver) {
    const TRTimelineControl* control = TimelineControl();
    DeviceContext* dc = SceneContext();
    // Returning before rectTimeline is set leaves the rectangles of the last paint in place.
    if (!control || !dc || !control->m_brush_object || !control->m_brush_back ||
        !control->m_brush_front || !control->m_brush_selected || !control->m_brush_stop)
        return;
    rectTimeline = TimelineTimeRect(*control, FTrack, FTimeStart, FTimeEnd);
    // The hover pass adds only an outline and leaves the transition and keyframe rectangles as the
    // last full paint set them. A selected clip keeps its own outline.
    if (mouseOver) {
        if (!FProject || FProject->SelectedObject != this)
            dc->drawRoundedRectangle({ToRectF(rectTimeline), 3, 3}, *control->m_brush_front, 0.5f);
        return;
    }
    TRClipPainter(*this, *control, *dc).Paint();
}

TRHitTimeline TRObject::TestHitOnTimeline(int x, int y) {
    const double px = x, py = y;
    const QRectF& r = rectTimeline;
    const bool inBand = r.top() < py && py < r.bottom();
    if (r.left() < px && px < r.right() && inBand) {
        // Inner edges come before the body, and transitions before keyframes, so where they
        // overlap the earlier test wins.
        if (Near(px, rectTrIn.right()))
            return htTrIn;
        if (Near(px, rectTrOut.left()))
            return htTrOut;
        for (std::size_t i = 1; i < FTransformations.size(); ++i) {
            const QRectF& k = FTransformations[i].rectTransf;
            TRHitTimeline hit = htNone;
            // The right edge is tested first, so a key without animation time, whose edges
            // coincide, reports its right edge.
            if (Near(px, k.right()))
                hit = htObjTransfRight;
            else if (Near(px, k.left()))
                hit = htObjTransfLeft;
            else if (k.left() < px && px < k.right())
                hit = htObjTransf;
            if (hit != htNone) {
                // Stored as a side effect of the hit; Keyframes highlights this key when the clip
                // is selected. Other hits leave the old index.
                hitTransfIndex = static_cast<std::int32_t>(i);
                return hit;
            }
        }
        return htObject;
    }
    // The clip's own edges react only from outside, as inside points have returned already. With
    // the right edge at 240.5, x 241 to 243 resizes.
    if (inBand && FCanResizeTimeline) {
        if (Near(px, r.left()))
            return htObjectLeft;
        if (Near(px, r.right()))
            return htObjectRight;
    }
    return htNone;
}

QString TRObject::HintTimeline() const {
    QString hint = FObjectName + "\n\r";
    QString text = GetText();
    if (!text.isEmpty()) {
        text = ExpandTimeVariables(text);
        text.replace('\r', ' ').replace('\n', ' ');
        // The limit applies after variables are expanded, so a text of 31 characters shows its
        // first 30 and three dots.
        if (text.size() > 30)
            text = text.left(30) + "...";
        hint += text + "\n\r";
    }
    return hint + FormatTimeFrames(FTimeStart) + " - " + FormatTimeFrames(FTimeEnd);
}
