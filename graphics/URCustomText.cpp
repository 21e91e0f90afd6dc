/*
 * Lays each glyph run of a text along a path and draws it letter by letter as filled or outlined
 * geometry. drawGlyphRun measures the path for the run's baseline, splits the run into letters and
 * gives each a distance along the path and a start time; DrawLetter then turns the letter to the
 * path and applies the animator's frame. Underline and strikethrough repeat the same path
 * arithmetic, so they stay with the letters. The letter and line counters run on from one glyph
 * run to the next and determine the start times, and letter_height carries over from the last run
 * to the lines drawn after it.
 */
#include "graphics/URCustomText.h"

#include "platform/render/DeviceContext.h"
#include "platform/render/StrokeStyle.h"

#include <algorithm>
#include <cmath>

using namespace platform::render;

namespace {

// Bounds the spiral for baselines very close to the rectangle's origin, where each turn shrinks
// it by almost nothing.
constexpr int MaxSpiralArcs = 512;
// Used for both letters and lines, since OffsetOnPath is multiplied by the measured length and
// differing tolerances could shift one against the other.
constexpr float PathTolerance = 1.0f;

GeometryPtr LinePath(PointF from, PointF to) {
    PathBuilder builder;
    builder.setFillMode(FillMode::Winding);
    builder.beginFigure(from);
    builder.addLine(to);
    builder.endFigure(FigureEnd::Open);
    return builder.close();
}

// The callers subtract the baseline depth from the radii, so a line deep enough brings one to zero
// or below. The negated tests catch that and NaN as well, and the null result makes the drawing
// methods skip the line.
GeometryPtr EllipsePath(const RectF& rect, float radiusX, float radiusY) {
    if (!(radiusX > 0) || !(radiusY > 0))
        return nullptr;
    const PointF centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    return Geometry::ellipse({centre, radiusX, radiusY});
}

// The turns of a spiral narrow by the baseline depth `y` on every half turn.
GeometryPtr SpiralPath(const RectF& rect, float k, float y) {
    // With a depth of zero or less the axes would never shrink, and the loop below would stop only
    // at its arc limit.
    if (!(y > 0))
        return nullptr;
    const float w = rect.width(), h = rect.height();
    // These are the full axes of the first half turn. With a width of 400, k = 0.75 and y = 20, a
    // is 300 - 40 = 260, and p1 and p2 lie 70 inside the left and right edges, exactly 260 apart.
    float a = w * k - 2 * y, b = h * k - 2 * y;
    PointF p1{rect.left + (w - a) / 2, h / 2};
    PointF p2{rect.right - (w - a) / 2, h / 2};
    PathBuilder builder;
    builder.setFillMode(FillMode::Winding);
    builder.beginFigure(p1);
    int arcs = 0;
    for (bool toP2 = true; a > 0 && b > 0 && arcs < MaxSpiralArcs; toP2 = !toP2, ++arcs) {
        builder.addArc(
            {toP2 ? p2 : p1, {a / 2, b / 2}, 0, SweepDirection::Clockwise, ArcSize::Small});
        // The end just left moves inwards, ready for the next arc. In the example above p1 goes
        // from 70 to 90 while a drops to 240, which is again the distance to p2 at 330, so every
        // arc remains a half ellipse.
        if (toP2)
            p1.x += y;
        else
            p2.x -= y;
        a -= y;
        b -= y;
    }
    builder.endFigure(FigureEnd::Open);
    GeometryPtr path = builder.close();
    // No arc fits when the line is too deep for the rectangle; null is returned rather than a path
    // with a lone start point.
    return arcs > 0 ? path : nullptr;
}

} // namespace

// A letter starts wherever the map rises to a new glyph index; repeated, falling and out-of-range
// entries start none, and their glyphs stay with the letter before. For 4 glyphs the map 0, 0, 1,
// 3 gives starts 0, 1, 3 and so the letters {0, 1}, {1, 2}, {3, 1}.
std::vector<TRGlyphCluster> GlyphClusters(const GlyphRun& run,
                                          const GlyphRunDescription& description) {
    const std::size_t glyphs = run.glyphIndices.size();
    std::vector<std::size_t> starts{0};
    for (quint16 entry : description.clusterMap) {
        const std::size_t start = std::min<std::size_t>(entry, glyphs);
        if (start > starts.back() && start < glyphs)
            starts.push_back(start);
    }
    // Without a map every glyph counts as a letter of its own.
    if (description.clusterMap.empty()) {
        starts.clear();
        for (std::size_t i = 0; i < glyphs; ++i)
            starts.push_back(i);
    }
    std::vector<TRGlyphCluster> clusters;
    // The second test matters for a run without glyphs, where the initial start 0 must not produce
    // a letter.
    for (std::size_t i = 0; i < starts.size() && starts[i] < glyphs; ++i) {
        const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : glyphs;
        clusters.push_back({starts[i], next - starts[i]});
    }
    return clusters;
}

GeometryPtr LetterOutline(const GlyphRun& run, const TRGlyphCluster& letter) {
    // Clamps the range to each array separately, so advances or offsets shorter than the glyph
    // indices give a shorter or empty span instead of reading past the end.
    const auto part = [&letter](const auto& values) {
        const std::size_t first = std::min(letter.first, values.size());
        return std::span(values).subspan(first, std::min(letter.count, values.size() - first));
    };
    return run.fontFace->glyphRunOutline(run.emSize, part(run.glyphIndices),
                                         part(run.glyphAdvances), part(run.glyphOffsets), false);
}

float LetterAdvance(const GlyphRun& run, const TRGlyphCluster& letter) {
    float advance = 0;
    for (std::size_t i = letter.first; i < letter.first + letter.count; ++i)
        advance += i < run.glyphAdvances.size() ? run.glyphAdvances[i] : 0;
    return advance;
}

struct TRCustomTextRenderer::Timing {
    bool animated = false; // a checked group with a duration
    int interval = 0, duration = 0;
    bool perLine = false;
    bool isIn = true;
    // Sum of the advances of the current run, filled in by drawGlyphRun for per-line timing only.
    float lineWidth = 0;
};

struct TRCustomTextRenderer::Letter {
    TRGlyphCluster glyphs;
    float advance = 0;
    float distance = 0; // of its centre along the path
    int start = 0;      // ms
};

// Start times derive from these counters: without a reset, a second pass over the same text would
// start its letters after the last one of the first pass.
void TRCustomTextRenderer::ResetCounters() {
    m_nrletters = 0;
    m_nrlines = 0;
    m_last_line_Y = -1;
}

// Reads letter_height for the arc, so drawGlyphRun sets that member before calling this.
GeometryPtr TRCustomTextRenderer::GetPathGeometry(float y) const {
    const RectF& r = PathRect;
    const float w = r.width(), h = r.height(), lh = letter_height;
    // Share of the rectangle that closed paths fill: 0.75 at PathAdjust 0, 1 at -0.5, 0.5 at 0.5.
    // A circle in a 400 x 300 rectangle with PathAdjust 0 and y = 20 has the radius 150 * 0.75 -
    // 20 = 92.5, so lower lines run on smaller circles.
    const float k = 0.75f - PathAdjust / 2;
    switch (PathType) {
    case tpArc: {
        PathBuilder builder;
        builder.setFillMode(FillMode::Winding);
        builder.beginFigure({r.left + lh, y});
        // The ends are set in by a letter height on both sides. The size of PathAdjust sets the
        // height of the bow and its sign the side: a negative value sweeps clockwise from left to
        // right, over the top.
        builder.addArc(
            {{r.right - lh, y},
             {(w - 2 * lh) / 2, std::abs(PathAdjust * (h - 2 * lh) / 2)},
             0,
             PathAdjust < 0 ? SweepDirection::Clockwise : SweepDirection::CounterClockwise,
             ArcSize::Small});
        builder.endFigure(FigureEnd::Open);
        return builder.close();
    }
    case tpCircle: {
        const float radius = std::min(w, h) / 2 * k - y;
        return EllipsePath(r, radius, radius);
    }
    case tpEllipse:
        return EllipsePath(r, w / 2 * k - y, h / 2 * k - y);
    case tpSpiral:
        return SpiralPath(r, k, y);
    case tpSinusoid: {
        PathBuilder builder;
        builder.setFillMode(FillMode::Winding);
        builder.beginFigure({r.left, y});
        // The control points lie at 3/8 and 5/8 of the width, equally far below and above the
        // baseline, so the curve crosses y again at its middle.
        builder.addBezier({{r.left + w / 2 - w / 8, y + PathAdjust * h},
                           {r.left + w / 2 + w / 8, y - PathAdjust * h},
                           {r.right, y}});
        builder.endFigure(FigureEnd::Open);
        return builder.close();
    }
    default:
        return LinePath({r.left, y}, {r.right, y});
    }
}

namespace {

// Twice the signed area enclosed by the path's points (curves by their control points, which
// is enough for the sign): positive for figures running clockwise on screen.
double SignedArea(const QPainterPath& path) {
    double area = 0;
    QPointF first, previous;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            // A new figure begins: the edge back to the previous figure's start is added first, as
            // that figure may not be explicitly closed. The return statement does the same for the
            // last one.
            area += previous.x() * first.y() - first.x() * previous.y();
            first = p;
        } else {
            area += previous.x() * p.y() - p.x() * previous.y();
        }
        previous = p;
    }
    return area + previous.x() * first.y() - first.x() * previous.y();
}

} // namespace

// The letters are gathered in one path filled by the winding rule, which is their union as
// long as every letter runs the same way round: a letter running the other way (another
// font's convention, a mirroring animation) is reversed. Nothing is combined per letter, so
// the cost stays linear in the number of letters.
void TRCustomTextRenderer::AddToGeometry(const GeometryPtr& geometry) {
    if (!geometry || geometry->path().isEmpty())
        return;
    QPainterPath letters = m_Geometry ? m_Geometry->path() : QPainterPath();
    m_Geometry.reset(); // the path's data is then ours alone and grows in place
    letters.setFillRule(Qt::WindingFill);
    const QPainterPath& letter = geometry->path();
    // The sign is that of the whole letter, where an outer contour normally outweighs its holes.
    // Reversal turns all contours together, so holes still run against their outer contour and
    // stay open under the winding rule.
    letters.addPath(SignedArea(letter) < 0 ? letter.toReversed() : letter);
    m_Geometry = Geometry::fromPath(letters);
}

// Without an animator, or when it reports no timing, the defaults make every letter start at 0 and
// count as entering.
TRCustomTextRenderer::Timing TRCustomTextRenderer::AnimationTiming() const {
    Timing t;
    TRTextAnimationTiming timing;
    if (!propTextAnimation || !propTextAnimation->AnimationTiming(timing))
        return t;
    t.interval = timing.Interval;
    t.duration = timing.Duration;
    // DrawLetter divides by the duration only when this is set. With a duration of 0 the interval
    // still applies, so letters appear or vanish one after another without a transition.
    t.animated = t.duration != 0;
    t.perLine = timing.PerLine;
    t.isIn = timing.Entry;
    return t;
}

void TRCustomTextRenderer::drawGlyphRun(DeviceContext* context, PointF baselineOrigin,
                                        const GlyphRun& run,
                                        const GlyphRunDescription& description) {
    // The fill brush is required even for an outline pass, because DrawLetter sets its opacity for
    // every letter it draws.
    if (!FillBrush || !context || !run.fontFace)
        return;
    const FontFace& face = *run.fontFace;
    const float s = run.emSize / face.designUnitsPerEm();
    letter_height = s * face.ascent() + s * face.descent();
    const GeometryPtr path = GetPathGeometry(baselineOrigin.y);
    if (!path)
        return;

    Timing timing = AnimationTiming();
    const Matrix3x2 m0 = context->transform();
    LayerParameters layer;
    layer.geometricMask = Geometry::rectangle(PathRect);
    layer.maskAntialiasMode = AntialiasMode::Aliased;
    context->pushLayer(layer);

    const float length = path->computeLength({}, PathTolerance);
    // The layout's x becomes a distance along the path, and OffsetOnPath is a fraction of the
    // path's length: x = 30 on a path of 400 with offset 0.25 starts at 130.
    float pos = baselineOrigin.x + length * OffsetOnPath;
    if (PathType == tpSinusoid)
        pos += letter_height;
    if (timing.perLine) {
        for (float advance : run.glyphAdvances)
            timing.lineWidth += advance;
        // Runs with the same baseline as the previous run belong to one line, so a line made of
        // several runs is counted once.
        if (baselineOrigin.y != m_last_line_Y) {
            m_last_line_Y = baselineOrigin.y;
            ++m_nrlines;
        }
    }
    const bool leftToRight = run.bidiLevel % 2 == 0;
    for (const TRGlyphCluster& cluster : GlyphClusters(run, description)) {
        Letter letter{cluster, LetterAdvance(run, cluster)};
        // With an interval of 50 the fourth letter starts at 150; with per-line timing the whole
        // third line starts at 100. Letters that end up undrawn are counted too, so the timing
        // does not depend on what is visible.
        letter.start = (timing.perLine ? m_nrlines - 1 : m_nrletters) * timing.interval;
        ++m_nrletters;
        letter.distance = leftToRight ? pos + letter.advance / 2 : pos - letter.advance / 2;
        // An entering letter is hidden until its start, a leaving one is drawn until its
        // transition ends: with start 150 and duration 300, up to and including 450.
        const bool visible = timing.isIn ? Current_Time >= letter.start
                                         : Current_Time <= letter.start + timing.duration;
        if (visible && letter.distance >= 0 && letter.distance <= length)
            DrawLetter(*context, *path, run, letter, timing);
        // In a right-to-left run pos is the right edge of the next letter, so it moves back
        // towards the start of the path.
        pos += leftToRight ? letter.advance : -letter.advance;
    }
    context->popLayer();
    context->setTransform(m0);
}

void TRCustomTextRenderer::DrawLetter(DeviceContext& context, const Geometry& path,
                                      const GlyphRun& run, const Letter& letter,
                                      const Timing& timing) {
    PointF point, tangent;
    path.computePointAtLength(letter.distance, point, tangent);
    const float tx = tangent.x, ty = tangent.y;
    // A rotation to the path's direction that leaves the point itself fixed. The placement below
    // puts the middle of the letter's advance on that point, so the letter turns about its centre
    // on the baseline.
    const Matrix3x2 rotation{
        tx, ty, -ty, tx, point.x * (1 - tx) + point.y * ty, point.y * (1 - tx) - point.x * ty};
    const GeometryPtr outline = LetterOutline(run, letter.glyphs);
    const Matrix3x2 placement = Matrix3x2::translation(point.x - letter.advance / 2, point.y);

    TRTextAnimationFrame frame;
    frame.Geometry = outline;
    float progress = 1;
    if (timing.animated) {
        const float elapsed = static_cast<float>(Current_Time - letter.start);
        // A leaving letter stays at 0 until its start. An entering one can pass 1, and then the
        // animator is no longer asked and the frame keeps its initial values.
        progress = timing.isIn || Current_Time > letter.start ? elapsed / timing.duration : 0;
        if (progress <= 1)
            propTextAnimation->ComputeParams(
                progress, point.x, point.y, timing.perLine ? timing.lineWidth : letter.advance + 4,
                letter_height, destRect.width(), destRect.height(), frame);
    }
    if (!frame.Geometry)
        return;
    // Applied from left to right: onto the path point, turned to the path, then the animator's
    // transform in the coordinates of the text.
    const Matrix3x2 g = placement * rotation * frame.Transform;
    FillBrush->setOpacity(frame.Opacity);
    const GeometryPtr shape = frame.Geometry->transformed(g);

    // One pass draws either outlines or fills, chosen by OutlineSize, so text with both takes two
    // passes. A positive size without an outline brush draws nothing.
    if (OutlineBrush && OutlineSize > 0) {
        // Mode 0, or a finished transition, strokes the font's own outline; mode 1 strokes the
        // animator's geometry. Other modes show no outline until progress reaches 1.
        if (frame.OutlineMode == 0 || progress >= 1) {
            OutlineBrush->setOpacity(frame.Opacity);
            context.drawGeometry(*outline->transformed(g), *OutlineBrush, OutlineSize);
        } else if (frame.OutlineMode == 1) {
            context.drawGeometry(*shape, *OutlineBrush, OutlineSize);
        }
    } else if (OutlineSize == 0) {
        if (m_Erase)
            AddToGeometry(shape);
        else
            context.fillGeometry(*shape, *FillBrush);
    }
}

void TRCustomTextRenderer::drawUnderline(DeviceContext* context, PointF baselineOrigin,
                                         const TextDecoration& underline) {
    if (m_Underline)
        DrawLineAlongPath(context, baselineOrigin, underline, m_UnderlineBrush);
}

void TRCustomTextRenderer::drawStrikethrough(DeviceContext* context, PointF baselineOrigin,
                                             const TextDecoration& strikethrough) {
    if (m_Strike)
        DrawLineAlongPath(context, baselineOrigin, strikethrough, m_StrikeBrush);
}

// The line is the stretch of the path under the text: a dash pattern shows only that stretch,
// so the line bends with the letters.
void TRCustomTextRenderer::DrawLineAlongPath(DeviceContext* context, PointF baselineOrigin,
                                             const TextDecoration& line, const BrushPtr& brush) {
    const float t = line.thickness;
    // Erase mode gathers letters only, so lines are left out of it. The thickness test also
    // protects the divisions by t below.
    if (!brush || !(t > 0) || !context || m_Erase)
        return;
    // The stroke is centred on its path, hence the half thickness: baseline 100, offset 3 and
    // thickness 2 give a path at 104 and a line from 103 to 105.
    const GeometryPtr path = GetPathGeometry(baselineOrigin.y + line.offset + t / 2);
    if (!path)
        return;
    const float length = path->computeLength({}, PathTolerance);
    float s0 = baselineOrigin.x + OffsetOnPath * length;
    float s1 = baselineOrigin.x + line.width + OffsetOnPath * length;
    if (PathType == tpSinusoid) {
        s0 += letter_height;
        s1 += letter_height;
    }
    // The part before the path's start is cut off, and a line lying wholly there collapses to
    // nothing. An end beyond the path needs no limit, as the dash simply runs out with it.
    s0 = std::max(0.f, s0);
    s1 = std::max(s0, s1);
    if (s1 == s0)
        return;
    StrokeStyleProperties props;
    props.dashStyle = DashStyle::Custom;
    // The final gap outlasts the path, so the pattern never repeats.
    std::vector<float> dashes{(s1 - s0) / t, std::max(10000.f, length + 1) / t};
    // Dash lengths are in units of the thickness and a pattern begins with a dash, so an empty one
    // precedes the leading gap. For s0 = 10, s1 = 50, t = 2 and a path of 400 the pattern is 0, 5,
    // 20, 5000.
    if (s0 > 0)
        dashes.insert(dashes.begin(), {0, s0 / t});
    const StrokeStylePtr style = StrokeStyle::create(props, std::move(dashes));
    if (style)
        context->drawGeometry(*path, *brush, t, style.get());
}
