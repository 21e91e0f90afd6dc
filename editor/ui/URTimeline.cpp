// The timeline's geometry and painting: ruler, tracks, clips, selection and rubber bands,
// playhead with its insert-time handle, End tab and snap lines.

#include "editor/ui/URTimeline.h"

#include "core/URProject.h"
#include "core/URProjectEdit.h"
#include "core/URScenePaint.h"
#include "core/URUtils.h"
#include "core/ui/URStyle.h"
#include "objects/kinds/URDrawable.h"
#include "platform/render/ContextState.h"
#include "platform/render/DeviceContext.h"
#include "platform/render/Geometry.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace platform::render;

namespace {

// The timeline built last. The hooks set in the constructor look it up when called, and the
// destructor clears it.
TRTimeline* CurrentTimeline = nullptr;

PointF P(double x, double y) {
    return {float(x), float(y)};
}

RectF R(const QRectF& r) {
    return ToRectF(r);
}

// Delphi's Round: halves to even.
std::int32_t RoundEven(double value) {
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return std::int32_t(std::nearbyint(value));
}

// May return null when the format cannot be created; PaintLabel checks for that.
std::shared_ptr<TextFormat> Format(float size, TextAlignment alignment) {
    auto format = TextFormat::create({StyleFontFamily, 400, FontStyle::Normal, size});
    if (format) {
        format->setTextAlignment(alignment);
        format->setParagraphAlignment(ParagraphAlignment::Center);
        format->setWordWrapping(WordWrapping::NoWrap);
    }
    return format;
}

} // namespace

// Brushes, dashes and text formats, made once; ruler labels keep their layouts.
struct TRTimeline::TRResources {
    BrushPtr ruler, track, playhead, selection, selectionLine, red, rectSelection;
    std::shared_ptr<TextFormat> plusMinusFormat;
    QHash<QString, std::shared_ptr<TextLayoutBox>> labels;
    // The ruler rows as last painted, and the view they were painted for.
    struct TRRulerKey {
        // Whatever changes the ruler's pixels belongs in this key. A new input to PaintRuler that
        // is left out would keep stale rows on screen.
        std::int32_t StartTime, PixelPS, FramePS, LeftSpace, TopSpace, Width;
        SizeU Target;
        float DpiX, DpiY;
        bool operator==(const TRRulerKey&) const = default;
    };
    // The zeroed key is no sign of "nothing kept"; KeptRuler tests rulerRows.isNull() for that.
    TRRulerKey rulerKey{};
    QImage rulerRows;
};

TRTimeline::TRTimeline(QWidget* parent)
    : SwapChainWidget(parent), FResources(std::make_unique<TRResources>()) {
    setObjectName("Timeline");
    setMouseTracking(true);
    TrackHeight = Scaled(28, this);
    TopSpace = Scaled(30, this);
    LeftSpace = Scaled(17, this);
    const QPalette palette = StylePalette();
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor face = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::ButtonText);
    TRResources& r = *FResources;
    r.ruler = SolidBrush(Qt::white, 1);
    r.track = SolidBrush(QColor(0x20, 0x26, 0x2F), 1);
    r.playhead = SolidBrush(highlight, 0.9f);
    r.selection = SolidBrush(highlight, 0.2f);
    r.selectionLine = SolidBrush(highlight, 0.6f);
    r.red = SolidBrush(Qt::red, 0.8f);
    r.rectSelection = SolidBrush(Qt::white, 0.2f);
    r.plusMinusFormat = Format(9, TextAlignment::Center);
    FControl.m_brush_object = SolidBrush(face, 1);
    FControl.m_brush_back = SolidBrush(text, 0.5f);
    FControl.m_brush_front = SolidBrush(text, 0.8f);
    FControl.m_brush_selected = SolidBrush(highlight, 1);
    FControl.m_brush_stop = SolidBrush(Qt::red, 0.1f);
    FControl.m_brush_zoomsource = SolidBrush(Qt::red, 0.7f);
    FControl.m_brush_wave = SolidBrush(text, 0.2f);
    StrokeStyleProperties dashed;
    dashed.dashCap = CapStyle::Round;
    dashed.dashStyle = DashStyle::Custom;
    FControl.m_end_strokeStyle = StrokeStyle::create(dashed, {5, 5});
    // The font size grows with the screen's scale: if 96 scales to 144, the size is 15.
    const float size = 10.0f * float(Scaled(96, this)) / 96;
    FControl.m_ruler_textFormat = Format(size, TextAlignment::Leading);
    FControl.m_object_textFormat = Format(size, TextAlignment::Leading);
    ClearSelection();
    CurrentTimeline = this;
    TimelineControlHook = [] {
        return CurrentTimeline ? static_cast<const TRTimelineControl*>(&CurrentTimeline->FControl)
                               : nullptr;
    };
    // Lines are taken for the project on show only, so an edit in another project leaves this view
    // alone.
    TimelineHelperLineHook = [](TRProject& project, std::int32_t time) {
        if (CurrentTimeline && CurrentTimeline->FProject == &project)
            CurrentTimeline->AddNewHelperLine(time);
    };
}

TRTimeline::~TRTimeline() {
    // If a newer timeline has taken over, the hooks serve that one and must stay in place.
    if (CurrentTimeline == this) {
        CurrentTimeline = nullptr;
        TimelineControlHook = nullptr;
        TimelineHelperLineHook = nullptr;
    }
}

void TRTimeline::SetProject(TRProject* project) {
    FProject = project;
    // hitObject points into the previous project's objects and must not outlive the switch.
    hitObject = nullptr;
    ClearSelection();
}

// ---- state ----

void TRTimeline::AddNewHelperLine(std::int32_t time) {
    // A time is kept once, however many objects snap to it.
    if (std::find(HelperLines.begin(), HelperLines.end(), time) == HelperLines.end())
        HelperLines.push_back(time);
}

bool TRTimeline::ClearHelperLines() {
    const bool had = !HelperLines.empty();
    HelperLines.clear();
    return had;
}

void TRTimeline::ClearSelection() {
    // A negative start or end means that there is no selection; PaintSelection relies on this.
    SelectionStart = -1;
    SelectionEnd = -1;
    rectHitSelection = QRectF(QPointF(-1, -1), QPointF(-1, -1));
}

bool TRTimeline::ClearRectMultiSelect() {
    // A press without a drag has no extent; the points then stay as they are and the caller learns
    // that there was no band.
    const bool extent =
        MultiSelectStart.x() != MultiSelectEnd.x() || MultiSelectStart.y() != MultiSelectEnd.y();
    if (extent)
        MultiSelectStart = MultiSelectEnd = QPointF(0, 0);
    return extent;
}

QRectF TRTimeline::GetRectMultiSelect() const {
    // Dragging up or to the left gives a negative width or height, which normalized() turns round.
    return QRectF(MultiSelectStart, MultiSelectEnd).normalized();
}

bool TRTimeline::IsPlayHeadVisible() const {
    // Milliseconds that fit right of the margin: 1000 pixels at 100 pixels per second show 10000.
    const auto visible = std::int32_t((width() - LeftSpace) * 1000.0 / PixelPS);
    return StartTime <= PlayHead && PlayHead < StartTime + visible;
}

void TRTimeline::SetPlayHeadVisible() {
    const auto visible = std::int32_t((width() - LeftSpace) * 1000.0 / PixelPS);
    if (StartTime <= PlayHead && PlayHead <= StartTime + visible)
        return;
    if (PlayHead < StartTime)
        StartTime = PlayHead;
    else
        StartTime = PlayHead - 500 >= 0 ? PlayHead - 500 : PlayHead;
    update();
}

std::int32_t TRTimeline::TimeAt(double x) const {
    // With LeftSpace 17, PixelPS 100 and StartTime 2000, x = 117 is 1000 ms into the view, so 3000
    // is snapped to a frame. An x left of the margin gives a time before StartTime.
    return SnapToFrame(RoundEven((x - LeftSpace) * 1000 / PixelPS) + StartTime);
}

// The result is not limited to the existing tracks: a y below the last one gives NrTracks or more,
// so callers have to check the range.
std::int32_t TRTimeline::TrackAt(double y) const {
    // Truncating division: a point just above the first track still gives track 0.
    return std::int32_t(std::trunc((std::trunc(y) + StartY - TopSpace - TrackSpace) /
                                   double(TrackHeight + TrackSpace)));
}

// The parent can be shorter than this control, so marks that must stay in sight are placed by the
// parent's height.
int TRTimeline::VisibleHeight() const {
    return parentWidget() ? parentWidget()->height() : height();
}

std::int32_t TRTimeline::ProjectEnd() const {
    return FProject ? FProject->TimeEnd() : 0;
}

// ---- painting ----

void TRTimeline::renderFrame(const BitmapPtr& backBuffer) {
    DeviceContext* dc = SceneContext();
    if (!dc)
        return;
    // The context is shared with the canvas, so the guard has to stand before the target is
    // switched.
    ContextStateGuard guard(*dc);
    dc->setTarget(backBuffer);
    dc->beginDraw();
    Paint();
    dc->endDraw();
}

void TRTimeline::SyncControl() {
    // TimelineTimeRect and the clips read these copies rather than the timeline's own fields, so
    // they must be current before a clip is placed or painted. StartX is computed by KeptRuler,
    // which therefore runs first.
    FControl.LeftSpace = LeftSpace;
    FControl.TopSpace = TopSpace;
    FControl.TrackSpace = TrackSpace;
    FControl.TrackHeight = TrackHeight;
    FControl.PixelPS = PixelPS;
    FControl.StartX = StartX;
    FControl.StartY = float(StartY);
    FControl.FramePS = FramePS;
    FControl.Width = float(width());
}

void TRTimeline::paintEvent(QPaintEvent* event) {
    // The kept body will do only when its size still matches and the area to repaint lies wholly
    // in the columns MovePlayHead asked for. One pixel outside them means that something else
    // changed, and everything is painted.
    FFromKeptBody = FKeptBody && FKeptBody->pixelSize() == wantedPixelSize() &&
                    (event->region() - FPlayheadColumns).isEmpty();
    FRestored = FPlayheadColumns;
    // Emptied before the base class paints, so columns requested from now on count for the next
    // paint.
    FPlayheadColumns = QRegion();
    SwapChainWidget::paintEvent(event);
    // Switched off again so that a frame rendered outside a paint event is painted in full.
    FFromKeptBody = false;
}

void TRTimeline::MovePlayHead(std::int32_t time) {
    // Measured before PlayHead changes, because the old columns have to be repaired as well as the
    // new ones painted.
    const QRect left = PlayheadColumns();
    PlayHead = time;
    if (!FKeptBody) {
        update();
        return;
    }
    const QRect reached = PlayheadColumns();
    // Added rather than assigned: Qt can merge several updates into one paint event, and the
    // columns of each move must be in the set by then.
    FPlayheadColumns += left;
    FPlayheadColumns += reached;
    update(left);
    update(reached);
}

namespace {

// The columns `margin` pixels either side of [x, x + width] over the whole timeline.
QRect Columns(double x, double width, int margin, int height) {
    const int left = int(std::floor(x)) - margin;
    // For x = 100.4, width 20 and margin 2 the left column is 98 and the width 26, so columns 98
    // to 123 are covered.
    return QRect(left, 0, int(std::ceil(x + width)) + margin + 1 - left, height);
}

} // namespace

QRect TRTimeline::PlayheadColumns() const {
    if (PlayHead < StartTime)
        return {};
    // The handle either side of the line, and the plus-minus box right of it.
    const double x = LeftSpace + (PlayHead - StartTime) * double(PixelPS) / 1000;
    const double a = PlayheadWidth / 2.0;
    return Columns(x - a, 2 * a + 20, 2, height());
}

// Covers what PaintEnd and PaintHelperLines draw. A change to the tab's width or the lines'
// thickness there must be matched here, or old pixels remain beside the marks.
QRegion TRTimeline::MarkColumns() const {
    QRegion columns;
    if (FProject && ProjectEnd() >= StartTime)
        columns += Columns(LeftSpace + (ProjectEnd() - StartTime) * double(PixelPS) / 1000,
                           30 * Scaled(96, this) / 96.0, 2, height());
    for (const std::int32_t t : HelperLines)
        columns += Columns(LeftSpace + (t - StartTime) * double(PixelPS) / 1000, 0, 3, height());
    return columns;
}

void TRTimeline::Paint() {
    if (!SceneContext())
        return;
    DeviceContext& dc = *SceneContext();
    const Matrix3x2 saved = dc.transform();
    dc.setTransform(Matrix3x2::identity());
    const BitmapPtr target = dc.target();
    if (FFromKeptBody && target) {
        // The marks are drawn again whole, so every column one of them covers shows the kept
        // body first; elsewhere the picture is the last one's.
        const qreal ratio = devicePixelRatioF();
        // The marks' brushes are translucent, so painting them over their own last picture would
        // make them denser with each frame; hence the copy of the clean body first.
        for (const QRect& r : FRestored + MarkColumns()) {
            // QRect::right() is the last column inside, so + 1 gives the edge. At a ratio of 1.5,
            // columns 98 to 123 become pixels 147 to 186, and covering() takes in pixels that are
            // only partly touched.
            const RectL pixels = RectL::covering(
                RectF{float(r.left() * ratio), float(r.top() * ratio),
                      float((r.right() + 1) * ratio), float((r.bottom() + 1) * ratio)});
            target->copyFromBitmap({pixels.left, pixels.top}, *FKeptBody, pixels);
        }
    } else {
        PaintBody();
        // The old copy no longer matches what was just painted. A new one is made only while the
        // player runs, when the playhead moves over an otherwise still picture.
        FKeptBody.reset();
        if (target && FHost && FHost->PlayerRunning()) {
            FKeptBody = Bitmap::create(target->pixelSize(),
                                       {target->alphaMode(), target->dpiX(), target->dpiY()});
            if (FKeptBody)
                dc.copyFromTarget(*FKeptBody, {0, 0}, target->bounds());
        }
    }
    PaintPlayhead();
    PaintEnd();
    PaintHelperLines();
    dc.setTransform(saved);
}

void TRTimeline::PaintBody() {
    DeviceContext& dc = *SceneContext();
    FControl.m_captions.nextPaint();
    FControl.m_bodies.nextPaint();
    dc.clear(ColorF{0x2B / 255.0f, 0x33 / 255.0f, 0x3E / 255.0f, 1});
    // Must follow the clear and precede the tracks: it may copy the target's top rows, which at
    // this point hold nothing but the ruler.
    KeptRuler();
    SyncControl();
    // Tracks and clips scrolled partly out of view are cut off here instead of covering the ruler
    // and the left margin.
    dc.pushAxisAlignedClip(
        RectF{float(LeftSpace), float(TopSpace), float(width()), float(height())},
        AntialiasMode::Aliased);
    PaintTracks();
    if (FProject) {
        bool pictureWanted = false;
        for (const auto& object : FProject->Objects()) {
            object->rectTimeline =
                TimelineTimeRect(FControl, object->Track(), object->TimeStart(), object->TimeEnd());
            // Clips out of sight keep their rectangles for the hit test but cost no drawing.
            if (!InView(object->rectTimeline))
                continue;
            object->PaintOnTimeline(false);
            pictureWanted = pictureWanted || WantsPicture(*object);
        }
        if (pictureWanted)
            QueueClipPicture();
        // Painted once more after the other clips so that its highlight lies on top. The project
        // itself can be the object under the pointer and is left out.
        if (FProject->MouseOverObject && FProject->MouseOverObject != FProject)
            FProject->MouseOverObject->PaintOnTimeline(true);
    }
    PaintSelection();
    if (dragmscreate) {
        const QRectF band = GetRectMultiSelect();
        // A band without width or height, as right after the press, is not drawn.
        if (band.width() > 0 && band.height() > 0)
            dc.fillRectangle(R(band), *FResources->rectSelection);
    }
    dc.popAxisAlignedClip();
}

bool TRTimeline::InView(const QRectF& r) const {
    // The panel shows the control's top rows only: what lies below them is never seen.
    const double bottom = std::min(height(), VisibleHeight());
    // One pixel of slack on each side keeps clips whose border just touches the view.
    return r.right() + 1 >= LeftSpace && r.left() - 1 <= width() && r.bottom() + 1 >= TopSpace &&
           r.top() - 1 <= bottom;
}

bool TRTimeline::WantsPicture(TRObject& object) {
    if (object.FBitmap)
        return false;
    const auto* drawable = dynamic_cast<TRDrawable*>(&object);
    return drawable && drawable->WantsTimelinePicture();
}

void TRTimeline::QueueClipPicture() {
    // Several paints can ask before the timer fires; the flag turns them into one job.
    if (FPictureQueued)
        return;
    FPictureQueued = true;
    // A zero timer runs once control is back in the event loop, so the picture is made outside the
    // paint. With `this` as its context it is dropped if the timeline is destroyed first.
    QTimer::singleShot(0, this, &TRTimeline::MakeNextClipPicture);
}

void TRTimeline::MakeNextClipPicture() {
    // Cleared before the early return, or no later paint could queue the job again.
    FPictureQueued = false;
    // While the player runs or an export draws, the objects' times are theirs; the paint after
    // it asks again.
    if (!FProject || FProject->Exporting || (FHost && FHost->PlayerRunning()))
        return;
    for (const auto& object : FProject->Objects())
        if (InView(object->rectTimeline) && WantsPicture(*object)) {
            // The cast is sound because WantsPicture has just checked the type. One picture is
            // made per pass; the repaint then queues the next, and input is handled in between.
            static_cast<TRDrawable&>(*object).MakeTimelinePicture();
            update();
            return;
        }
}

// The ruler is the first thing painted over the cleared background and its hundreds of ticks
// change only with the view: its rows are kept as painted and copied back while the view stays.
void TRTimeline::KeptRuler() {
    DeviceContext& dc = *SceneContext();
    // Set even when the rows are only copied back, because SyncControl passes it on to the clips.
    StartX = float(StartTime * double(PixelPS) / 1000);
    const TRResources::TRRulerKey key{
        StartTime, PixelPS,  FramePS, LeftSpace, TopSpace, width(), dc.targetPixelSize(),
        dc.dpiX(), dc.dpiY()};
    TRResources& r = *FResources;
    if (!dc.target() || key != r.rulerKey || r.rulerRows.isNull()) {
        PaintRuler();
        if (!dc.target())
            return;
        const QImage& pixels = dc.target()->image();
        r.rulerRows = pixels.copy(0, 0, pixels.width(), std::min(TopSpace, pixels.height()));
        r.rulerKey = key;
        return;
    }
    dc.paintWith(RectF{0, 0, float(r.rulerRows.width()), float(r.rulerRows.height())},
                 [&r](QPainter& p) {
                     // Source mode replaces the pixels instead of blending the kept rows with the
                     // background.
                     p.setCompositionMode(QPainter::CompositionMode_Source);
                     p.drawImage(QPoint(0, 0), r.rulerRows);
                 });
}

void TRTimeline::PaintLabel(const QString& text, const QRectF& box, bool centred) {
    auto& cache = FResources->labels;
    const TextFormatPtr format =
        centred ? FResources->plusMinusFormat : FControl.m_ruler_textFormat;
    if (!format)
        return;
    // The key holds the text, the alignment and the box's size, which decide the layout. The
    // position is left out, so one layout serves the same label wherever it scrolls to.
    const QString key = text + QChar(centred ? 'c' : 'l') + QString::number(box.width()) + 'x' +
                        QString::number(box.height());
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Scrolling and zooming keep bringing new labels; dropping the whole cache past 512 bounds
        // its size, and the labels in view are simply laid out again.
        if (cache.size() > 512)
            cache.clear();
        found = cache.insert(
            key, TextLayoutBox::create(text, format, float(box.width()), float(box.height())));
    }
    // A layout that could not be created is cached as null and skipped.
    if (*found)
        SceneContext()->drawTextLayout(P(box.left(), box.top()), **found, *FResources->ruler);
}

void TRTimeline::PaintRulerTick(float x, std::int32_t frame, int rise, bool label) {
    DeviceContext& dc = *SceneContext();
    const float foot = float(TopSpace - 2);
    dc.drawLine(P(x, foot), P(x, foot - rise), *FResources->ruler, 0.25f);
    if (label)
        PaintLabel(FormatDuration(frame, FramePS), QRectF(x, 0, Scaled(40, this), Scaled(10, this)),
                   false);
}

void TRTimeline::PaintRuler() {
    DeviceContext& dc = *SceneContext();
    const int u = Scaled(5, this);
    StartX = float(StartTime * double(PixelPS) / 1000);
    dc.fillRectangle(RectF{float(LeftSpace), float(TopSpace - 2), float(width()), float(TopSpace)},
                     *FResources->track);
    const int span = width() - LeftSpace;
    if (PixelPS >= 30) {
        // Whole pixels per tick, at 30 ticks a second: PixelPS 60 gives 2, and a view starting at
        // 1000 ms has StartX 60, so n begins at 30.
        const int a = PixelPS / 30;
        std::int32_t n = RoundEven(StartX / a);
        for (int i = 0; i <= span / a; ++i, ++n) {
            int rise = u;
            if (n % 10 == 0)
                rise = 2 * u;
            // Tested after the tens so that a whole second gets the tallest tick.
            if (n % FramePS == 0)
                rise = 3 * u;
            const bool marked = n % 10 == 0 || n % FramePS == 0;
            const bool label = (a > 1 && n % FramePS == 0) || (a == 1 && n % (2 * FramePS) == 0);
            // At one pixel per tick a line for each would fill the ruler, so only tens and whole
            // seconds are drawn.
            if (a > 1 || marked)
                PaintRulerTick(float(LeftSpace + 0.5 + i * a), n, rise, label);
        }
        return;
    }
    // Below 30 pixels per second a tick per second (16..29) or per four seconds.
    const int every = PixelPS >= 16 ? 1 : 4;
    const double frameWidth = PixelPS / 30.0;
    double offset = 0;
    std::int32_t n = RoundEven(StartX / frameWidth);
    if (StartTime % (1000 * every) > 0) {
        // Moves the first tick back to the last full step before the view. At 2500 ms and 20
        // pixels per second the offset is 10 pixels and n drops from 75 to 60; that tick falls in
        // the margin and is skipped, and the next, 90, stands 10 pixels into the view.
        offset = (StartTime % (1000 * every)) * double(PixelPS) / 1000;
        n -= RoundEven(offset / frameWidth);
    }
    for (int i = 0; i <= span / (every * PixelPS); ++i) {
        const double x = LeftSpace + 0.5 - offset + double(i) * every * PixelPS;
        if (x < LeftSpace + 0.5)
            continue;
        const std::int32_t t = n + every * i * FramePS;
        const int rise = t % 1800 == 0 ? 3 * u : u;
        bool label;
        // Labels thin out with the zoom to keep their distance: every 2 s at 20 pixels per second
        // is 40 pixels, every 4 s at 16 is 64, every 12 s at 3 is 36.
        if (every == 1)
            label = (PixelPS >= 20 && t % (2 * FramePS) == 0) ||
                    (PixelPS == 16 && t % (4 * FramePS) == 0);
        else
            label = (PixelPS >= 10 && t % (4 * FramePS) == 0) ||
                    (PixelPS >= 3 && PixelPS <= 7 && t % (12 * FramePS) == 0) ||
                    (PixelPS < 3 && t % (60 * FramePS) == 0);
        PaintRulerTick(float(x), t, rise, label);
    }
}

void TRTimeline::PaintTracks() {
    DeviceContext& dc = *SceneContext();
    for (int i = 0; i < NrTracks; ++i) {
        const float y = float((TrackHeight + TrackSpace) * i + TopSpace + TrackSpace - StartY);
        // Only tracks wholly out of sight are skipped; partly visible ones are cut by the clip set
        // in PaintBody.
        if (y > height() || y + TrackHeight < TopSpace)
            continue;
        dc.fillRectangle(RectF{float(LeftSpace), y, float(width()), y + float(TrackHeight)},
                         *FResources->track);
    }
}

void TRTimeline::PaintSelection() {
    if (SelectionStart < 0 || SelectionEnd < 0)
        return;
    DeviceContext& dc = *SceneContext();
    const auto xOf = [this](std::int32_t t) {
        return LeftSpace + (t - StartTime) * double(PixelPS) / 1000 + 0.5;
    };
    // The end can lie before the start when the selection was dragged to the left.
    const double left = xOf(std::min(SelectionStart, SelectionEnd));
    const double right = xOf(std::max(SelectionStart, SelectionEnd));
    // The hit area is set while painting, so it matches what is on screen after a scroll or zoom.
    rectHitSelection = QRectF(QPointF(left, TopSpace), QPointF(right, height()));
    dc.fillRectangle(R(rectHitSelection), *FResources->selection);
    for (const double x : {left, right})
        dc.drawLine(P(x, TopSpace), P(x, height()), *FResources->selectionLine, 1);
}

void TRTimeline::PaintPlayhead() {
    // Nothing is grabbed where nothing is drawn.
    rectHitPlayhead = rectHitLinePlayhead = rectHitPlusMinus = QRectF();
    if (PlayHead < StartTime)
        return;
    DeviceContext& dc = *SceneContext();
    // The half pixel puts a line one pixel wide on the middle of its column instead of across two.
    const double x = LeftSpace + (PlayHead - StartTime) * double(PixelPS) / 1000 + 0.5;
    const double a = PlayheadWidth / 2.0;
    PathBuilder path;
    // A five-sided handle: flat at the top, straight sides down to 3 * a, and a tip at 4 * a that
    // meets the line.
    path.beginFigure(P(x - a, 0));
    const PointF points[] = {P(x + a, 0), P(x + a, 3 * a), P(x, 4 * a), P(x - a, 3 * a)};
    path.addLines(points);
    path.endFigure(FigureEnd::Closed);
    dc.fillGeometry(*path.close(), *FResources->playhead);
    rectHitPlayhead = QRectF(QPointF(x - a, 0), QPointF(x + a, 4 * a));
    dc.drawLine(P(x, 4 * a - 1), P(x, height()), *FResources->playhead, 1);
    // Three pixels either side make the thin line easier to grab; the area starts below the ruler.
    rectHitLinePlayhead = QRectF(QPointF(x - 3, TopSpace), QPointF(x + 3, height()));
    // The box is left out while the playhead moves, and its hit rectangle stays empty from the
    // reset above.
    if ((FHost && FHost->PlayerRunning()) || MovingPlayhead())
        return;
    const int h = VisibleHeight();
    const int s = Scaled(17, this);
    rectHitPlusMinus = QRectF(QPointF(x, h - s - 20), QPointF(x + 20, h - s - 3));
    dc.fillRoundedRectangle({R(rectHitPlusMinus), 3, 3}, *FResources->playhead);
    PaintLabel(QStringLiteral("|||"), rectHitPlusMinus, true);
}

void TRTimeline::PaintEnd() {
    // Emptied first, so an end that lies before the view cannot be grabbed.
    rectHitEnd = QRectF();
    if (!FProject || ProjectEnd() < StartTime)
        return;
    DeviceContext& dc = *SceneContext();
    const double x = LeftSpace + (ProjectEnd() - StartTime) * double(PixelPS) / 1000;
    const double k = Scaled(96, this) / 96.0;
    const double top = VisibleHeight() / 2.0;
    // Half way down the visible part, 30 by 20 pixels at normal scale and larger by k on a scaled
    // screen.
    rectHitEnd = QRectF(QPointF(x, top), QPointF(x + 30 * k, top + 20 * k));
    const RoundedRect tab{R(rectHitEnd), 3, 3};
    dc.drawRoundedRectangle(tab, *FResources->playhead, 1);
    dc.fillRoundedRectangle(tab, *FResources->playhead);
    PaintLabel(QStringLiteral("End"), QRectF(QPointF(x + 5 * k, top), rectHitEnd.bottomRight()),
               false);
    dc.drawLine(P(x, TopSpace + 1), P(x, height()), *FResources->playhead, 1,
                FControl.m_end_strokeStyle.get());
}

void TRTimeline::PaintHelperLines() {
    DeviceContext& dc = *SceneContext();
    for (const std::int32_t t : HelperLines) {
        const double x = std::trunc(LeftSpace + (t - StartTime) * double(PixelPS) / 1000) + 0.5;
        if (x < LeftSpace) // a time before the view: no line in the margin
            continue;
        // Starts 17 pixels above the tracks, inside the ruler, which works because PaintBody has
        // already removed its clip.
        dc.drawLine(P(x, TopSpace - 17), P(x, height()), *FResources->red, 2);
    }
}
