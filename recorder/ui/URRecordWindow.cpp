/*
 * Runs the on-screen frame that marks the capture area: its shape, size panel, mouse dragging,
 * full-screen zoom and fitting to other programs' windows. Setters, drags and zoom ticks change
 * the window's geometry, and the resize and move handlers then bring mask, size fields, docked
 * windows and dimming overlay into line. captureRect holds the outer window, 1 pixel larger on
 * every side than the recorded area. SettingsRecord.FullScreen and FDrawMode choose the shape and
 * the picture, and the panel's visibility decides whether the handles exist.
 */
#include "recorder/ui/URRecordWindow.h"

#include "core/URSettings.h"
#include "platform/capture/InputCatcher.h"
#include "platform/capture/Windows.h"
#include "recorder/URDrawer.h"
#include "recorder/ui/URPreviewCamera.h"
#include "recorder/ui/URRecordEffect.h"
#include "recorder/ui/URRecorder.h"
#include "recorder/ui/URRecorderIcons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

TrecordWindow* recordWindow = nullptr;

namespace {

constexpr int Handle = 8;
constexpr int Grip = 2;
constexpr int Dash = 8;
// With 30 ms between ticks the zoom takes about 0.3 s: nine steps, then a jump to the exact
// bounds.
constexpr int ZoomTicks = 10;
constexpr int ZoomIntervalMs = 30;
constexpr int InitialWidth = 854, InitialHeight = 480;
const QRect PanelBounds(10, 10, 330, 41);

// The eight handle squares of a window of `size`.
std::array<QRect, 8> handles(QSize size) {
    const int w = size.width(), h = size.height();
    const int cx = (w - Handle) / 2, cy = (h - Handle) / 2;
    return {QRect(0, 0, Handle, Handle),
            QRect(cx, 0, Handle, Handle),
            QRect(w - Handle, 0, Handle, Handle),
            QRect(w - Handle, cy, Handle, Handle),
            QRect(w - Handle, h - Handle, Handle, Handle),
            QRect(cx, h - Handle, Handle, Handle),
            QRect(0, h - Handle, Handle, Handle),
            QRect(0, cy, Handle, Handle)};
}

// Corners give two edges and Client none, so mouseMoveEvent can treat each side on its own.
Qt::Edges edgesOf(TRFrameHit hit) {
    switch (hit) {
    case TRFrameHit::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case TRFrameHit::Top:
        return Qt::TopEdge;
    case TRFrameHit::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case TRFrameHit::Right:
        return Qt::RightEdge;
    case TRFrameHit::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case TRFrameHit::Bottom:
        return Qt::BottomEdge;
    case TRFrameHit::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case TRFrameHit::Left:
        return Qt::LeftEdge;
    default:
        return {};
    }
}

// A rectangle as left, top, right, bottom with the right and bottom edges exclusive.
struct Edges4 {
    int l, t, r, b;
};

// QRect::right() is left + width - 1, so the exclusive edges come from the size: x 100 and width
// 50 give 100 and 150, not 149.
Edges4 ltrb(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect fromLtrb(const Edges4& e) {
    return QRect(e.l, e.t, e.r - e.l, e.b - e.t);
}

// The windows are X windows the server can be asked about.
bool onX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TrecordWindow::TrecordWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("recordWindow");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont("Segoe UI", 9));
    setMouseTracking(true);
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    setPalette(red);
    setAutoFillBackground(true);
    // An ARGB window from the start: drawing mode shows its layer with per-pixel alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel has to exist before UpdateRegion and UpdateSize below, which read it and its
    // fields.
    buildPanel();
    buildTextBox();
    // Keeps the panel inside the frame with 16 pixels to spare: right() is 339 and bottom() is 50,
    // which gives at least 356 x 67.
    setMinimumSize(PanelBounds.right() + 1 + 16, PanelBounds.bottom() + 1 + 16);
    TimerFSEffect.setInterval(ZoomIntervalMs);
    connect(&TimerFSEffect, &QTimer::timeout, this, &TrecordWindow::zoomTick);
    // The first frame becomes the program's; the destructor clears the pointer only for that one.
    if (!recordWindow)
        recordWindow = this;
    UpdateRegion();
    UpdateSize();
}

TrecordWindow::~TrecordWindow() {
    if (recordWindow == this)
        recordWindow = nullptr;
}

void TrecordWindow::buildPanel() {
    panel = new QWidget(this);
    panel->setObjectName("recordPanel");
    panel->setGeometry(PanelBounds);
    panel->setAutoFillBackground(true);
    // Opaque: the red window behind it would tint a translucent panel.
    panel->setStyleSheet("#recordPanel { background: rgb(240, 240, 240);"
                         " border: 1px solid rgb(120, 120, 120); }"
                         "QLabel { color: #202020; }");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(6);
    gpChar = new QLabel(panel);
    gpChar->setPixmap(RecorderIcon(TRRecorderIcon::Move, QColor(40, 40, 40)).pixmap(24, 24));
    gpChar->setCursor(Qt::SizeAllCursor);
    gpChar->setToolTip("Move");
    // The label's presses, moves and releases go to eventFilter, which turns them into a move of
    // the frame.
    gpChar->installEventFilter(this);
    btnScreen = new QToolButton(panel);
    btnScreen->setIcon(RecorderIcon(TRRecorderIcon::Screen, QColor(40, 40, 40)));
    btnScreen->setPopupMode(QToolButton::InstantPopup);
    btnScreen->setFixedSize(60, 21);
    Label1 = new QLabel("Width", panel);
    edWith = new QSpinBox(panel);
    edWith->setRange(100, 3840);
    Label2 = new QLabel("Height", panel);
    edHeight = new QSpinBox(panel);
    edHeight->setRange(100, 2160);
    for (QSpinBox* edit : {edWith, edHeight}) {
        edit->setFixedWidth(60);
        QFont bold = edit->font();
        bold.setBold(true);
        edit->setFont(bold);
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{gpChar, btnScreen, Label1, edWith, Label2, edHeight})
        row->addWidget(w);
    row->addStretch();
    // editingFinished rather than valueChanged: typing 1280 would otherwise resize the frame at
    // 128 on the way.
    connect(edWith, &QSpinBox::editingFinished, this, [this] { sizeEntered(true); });
    connect(edHeight, &QSpinBox::editingFinished, this, [this] { sizeEntered(false); });
}

bool TrecordWindow::fullScreen() const {
    return SettingsRecord.FullScreen != 0;
}

// False as well while there is no recorder.
bool TrecordWindow::recordingPageShown() const {
    return RRecorder && RRecorder->Pages()->currentWidget() == RRecorder->PageRecord();
}

// Read from the global on each call, because the overlay may be created or destroyed apart from
// the frame; callers check for null.
TrecordEffect* TrecordWindow::overlay() const {
    return recordEffect;
}

// The inverse of SetCaptureBoundsRect: a window of 802 x 602 at (99, 99) gives 800 x 600 at (100,
// 100).
QRect TrecordWindow::GetCaptureRect() const {
    return geometry().adjusted(1, 1, -1, -1);
}

// An index out of range, such as -1, picks the monitor containing the frame's top-left corner, or
// the primary one when the corner lies on none. Without monitors the result is an empty rectangle.
QRect TrecordWindow::GetFullScreenRect(int ADisplay) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (ADisplay >= 0 && ADisplay < screens.size())
        return screens[ADisplay]->geometry();
    QScreen* nearest = QGuiApplication::screenAt(geometry().topLeft());
    if (!nearest)
        nearest = QGuiApplication::primaryScreen();
    return nearest ? nearest->geometry() : QRect();
}

void TrecordWindow::SetCaptureBoundsRect(const QRect& ARect) {
    setGeometry(ARect.adjusted(-1, -1, 1, 1));
    // Read back rather than computed, since setGeometry raises a too small window to the minimum
    // size.
    captureRect = geometry();
    // A pure move brings no resize event, and a hidden window gets its own only when shown, so
    // shape and fields are refreshed here.
    UpdateRegion();
    UpdateSize();
}

// Takes the size of the recorded area and adds the border; the top-left corner stays.
void TrecordWindow::SetNewSize(int AWidth, int AHeight) {
    resize(AWidth + 2, AHeight + 2);
    captureRect = geometry();
}

void TrecordWindow::SetInitialBoundsRect(const QRect& AScreenRect) {
    // Centred at the top: on a monitor 1920 pixels wide at x = 0 the area starts at (1920 - 854) /
    // 2 = 533.
    const int left = AScreenRect.left() + (AScreenRect.width() - InitialWidth) / 2;
    SetCaptureBoundsRect(QRect(left, AScreenRect.top(), InitialWidth, InitialHeight));
    captureRect = geometry();
}

// The panel is what the user moves the frame by, so it must lie wholly within one monitor's
// available area; split over two it counts as lost. The frame then goes to the desktop's origin
// with its size unchanged: area at (1, 1), window at (0, 0).
void TrecordWindow::ForceVisibleOnScreen() {
    const QRect panelOnScreen(mapToGlobal(panel->pos()), panel->size());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(panelOnScreen))
            return;
    SetCaptureBoundsRect(QRect(1, 1, width() - 2, height() - 2));
}

// Call it while the window still has its area bounds: they are saved as the zoom's start and for
// RestoreFullScreen. SettingsRecord.FullScreen is not set here, yet it decides shape and fields,
// so it has to be set beforehand.
void TrecordWindow::SetFullScreen(int ADisplay, bool AAnimate) {
    captureRect = geometry();
    fullRect = GetFullScreenRect(ADisplay);
    update();
    // The drawing's layer is composed for the window's size: in drawing mode there is no zoom.
    if (AAnimate && !FDrawMode) {
        zoomTag = 1;
        TimerFSEffect.start();
        return;
    }
    // A zoom still running would overwrite the bounds at its next tick.
    TimerFSEffect.stop();
    setGeometry(fullRect);
    UpdateSize();
    panel->show();
    UpdateRegion();
    show();
    setGeometry(fullRect);
    UpdateRegion();
    showOverlay();
}

void TrecordWindow::RestoreFullScreen() {
    // captureRect includes the border, so it is applied unadjusted.
    setGeometry(captureRect);
}

// Each edge moves by a tenth of its own way per tick. A right edge going from 500 to 1925 steps by
// 1425 / 10 = 142, so tick 9 reaches 1778 and zoomTick's last call covers the rest.
QRect TrecordWindow::ZoomStep(const QRect& AFrom, const QRect& ATo, int ATag) {
    const Edges4 a = ltrb(AFrom), b = ltrb(ATo);
    // Integer division truncating toward zero, as the steps are counted.
    return fromLtrb({a.l + (b.l - a.l) / ZoomTicks * ATag, a.t + (b.t - a.t) / ZoomTicks * ATag,
                     a.r + (b.r - a.r) / ZoomTicks * ATag, a.b + (b.b - a.b) / ZoomTicks * ATag});
}

void TrecordWindow::zoomTick() {
    // The tenth tick sets the exact target, taking up what the divisions dropped.
    if (zoomTag > ZoomTicks - 1) {
        TimerFSEffect.stop();
        setGeometry(fullRect);
        UpdateSize();
        return;
    }
    const QRect next = ZoomStep(captureRect, fullRect, zoomTag);
    ++zoomTag;
    setGeometry(next);
}

// Fills appWindows in the order of the returned titles; this shared order keeps an index valid for
// FitToApp and FitAppTo until the next call.
QStringList TrecordWindow::ListAppWindows() {
    std::vector<uint32_t> own;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId())
            own.push_back(uint32_t(w->internalWinId()));
    // Cleared before the platform check, so that an old index finds nothing when the list comes
    // back empty.
    appWindows.clear();
    if (!onX())
        return {};
    for (const platform::capture::AppWindow& window : platform::capture::listAppWindows(own)) {
        const QString& title = window.title;
        if (title.compare("Program Manager", Qt::CaseInsensitive) == 0 ||
            title.compare("Start", Qt::CaseInsensitive) == 0)
            continue;
        appWindows.emplace_back(title, window.id);
    }
    // The comparison is case-sensitive, so "Zebra" comes before "apple". Windows with equal titles
    // keep the order they were listed in.
    std::stable_sort(appWindows.begin(), appWindows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList titles;
    for (const auto& entry : appWindows)
        titles << entry.first;
    return titles;
}

void TrecordWindow::FitToApp(int AIndex) {
    if (AIndex < 0 || AIndex >= int(appWindows.size()))
        return;
    const uint32_t window = appWindows[size_t(AIndex)].second;
    platform::capture::activateWindow(window);
    // Without a rectangle the frame stays where it is. Otherwise the window's visible bounds
    // become the area, with the border just outside them.
    if (const auto visible = platform::capture::visibleWindowRect(window))
        SetCaptureBoundsRect(*visible);
}

// The reverse of FitToApp: the frame stays, and the application's window is told to fill the area
// inside the border.
void TrecordWindow::FitAppTo(int AIndex) {
    if (AIndex < 0 || AIndex >= int(appWindows.size()))
        return;
    const uint32_t window = appWindows[size_t(AIndex)].second;
    platform::capture::activateWindow(window);
    platform::capture::setVisibleWindowRect(window, GetCaptureRect());
}

// Cuts the whole window down to a 1-pixel ring, then adds the panel and, outside full screen, the
// handles. An empty panelRect drops the handles too, so hiding the panel leaves just the ring.
QRegion TrecordWindow::FrameRegion(QSize size, const QRect& panelRect, bool full) {
    const int w = size.width(), h = size.height();
    QRegion region(0, 0, w, h);
    region -= QRegion(1, 1, w - 2, h - 2);
    if (!panelRect.isEmpty()) {
        region += panelRect;
        if (!full)
            for (const QRect& square : handles(size))
                region += square;
    }
    return region;
}

// Has to run after a change to anything the shape depends on: size, panel visibility, full-screen
// setting, drawing layer. isVisibleTo tells whether the panel would show along with the frame, so
// the shape is right even before the frame itself is shown.
void TrecordWindow::UpdateRegion() {
    // An empty mask would be no mask at all: nothing is a pixel outside the window.
    const QRegion nothing(-1, -1, 1, 1);
    if (FDrawMode) {
        const QRegion drawn = drawnRegion();
        setMask(drawn.isEmpty() ? nothing : drawn);
    } else if (screenshotmode)
        setMask(nothing);
    else
        setMask(FrameRegion(size(), panel->isVisibleTo(this) ? panel->geometry() : QRect(),
                            fullScreen()));
    placeCatcher();
    if (overlay())
        overlay()->UpdateRegion(geometry());
}

void TrecordWindow::UpdateSize() {
    const bool full = fullScreen();
    // In full screen the fields show the whole window; otherwise the border comes off, so a window
    // 856 wide shows 854.
    const QSize shown = full ? size() : size() - QSize(2, 2);
    for (QSpinBox* edit : {edWith, edHeight}) {
        // The program's own update must not come back as a size the user entered.
        const QSignalBlocker block(edit);
        edit->setValue(edit == edWith ? shown.width() : shown.height());
        edit->setEnabled(!full);
    }
    Label1->setEnabled(!full);
    Label2->setEnabled(!full);
    gpChar->setEnabled(!full);
    if (RRecorder)
        RRecorder->UpdateCaption();
}

// Changes the edited dimension alone and takes the other from the window. An entry of 800 makes
// the window 802 wide, which leaves 800 inside the border.
void TrecordWindow::sizeEntered(bool widthField) {
    if (RRecorder)
        RRecorder->UpdateCaption();
    if (widthField)
        resize(edWith->value() + 2, height());
    else
        resize(width(), edHeight->value() + 2);
}

void TrecordWindow::StartRecording() {
    // Hidden before ForceRepaint, which derives the shape from the panel's visibility.
    panel->hide();
    if (overlay())
        overlay()->hide();
    // The drawing layer is composed again without the handles, and shown at once: the first
    // picture is grabbed next.
    ForceRepaint();
    // ForceRepaint ends in update(), which only schedules painting; repaint() paints before it
    // returns.
    repaint();
    // Drawing on the whole screen keeps the frame: it shows the drawing.
    if (fullScreen() && !FDrawMode)
        hide();
}

// Brings back the panel and with it the handles, but does not show the window itself if
// StartRecording hid it.
void TrecordWindow::StopRecording() {
    panel->show();
    if (overlay())
        overlay()->hide();
    ForceRepaint();
}

void TrecordWindow::ShowFrame(bool AShow) {
    if (!AShow) {
        hide();
        panel->hide();
        if (overlay())
            overlay()->hide();
        return;
    }
    panel->show();
    show();
    UpdateRegion();
    showOverlay();
}

void TrecordWindow::showOverlay() {
    if (overlay() && QGuiApplication::screens().size() == 1) {
        // The hole is cut first, so the fade-in does not start over the recorded area.
        overlay()->UpdateRegion(geometry());
        overlay()->ShowOverlay();
    }
}

// Order matters: handle zones come before the 2-pixel edge strips, so a point near a corner
// resizes two sides. In a 400 x 300 frame (200, 5) lies within 196..204 and gives Top, (100, 5)
// gives Client, and (100, 1) gives Top through the strip.
TRFrameHit TrecordWindow::HitTest(QSize size, QPoint p) {
    const int w = size.width(), h = size.height(), x = p.x(), y = p.y();
    const bool midX = (w - Handle) / 2 <= x && x <= (w + Handle) / 2;
    const bool midY = (h - Handle) / 2 <= y && y <= (h + Handle) / 2;
    if (x <= Handle && y <= Handle)
        return TRFrameHit::TopLeft;
    if (midX && y <= Handle)
        return TRFrameHit::Top;
    if (x >= w - Handle && y <= Handle)
        return TRFrameHit::TopRight;
    if (x >= w - Handle && midY)
        return TRFrameHit::Right;
    if (x >= w - Handle && y >= h - Handle)
        return TRFrameHit::BottomRight;
    if (midX && y >= h - Handle)
        return TRFrameHit::Bottom;
    if (x <= Handle && y >= h - Handle)
        return TRFrameHit::BottomLeft;
    if (x <= Handle && midY)
        return TRFrameHit::Left;
    if (x <= Grip)
        return TRFrameHit::Left;
    if (y <= Grip)
        return TRFrameHit::Top;
    if (x >= w - Grip)
        return TRFrameHit::Right;
    if (y >= h - Grip)
        return TRFrameHit::Bottom;
    return TRFrameHit::Client;
}

void TrecordWindow::paintEvent(QPaintEvent*) {
    if (!FDrawMode) {
        paintFrame();
        return;
    }
    QPainter painter(this);
    // Source copies the layer's alpha as it is; the default mode would blend the layer over the
    // window's background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, layer);
}

void TrecordWindow::paintFrame() {
    const bool full = fullScreen();
    const bool recordingPage = recordingPageShown();
    // On the whole screen the border would lie on the recorded pixels.
    if (full && recordingPage)
        return;
    QPainter painter(this);
    const int w = width(), h = height();
    painter.setPen(Qt::red);
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.drawLine(0, h - 1, w, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    if (full || recordingPage)
        return;
    painter.setPen(Qt::white);
    // White dashes over the red line: red 0 to 7, white 8 to 16, red 17 to 23, white from 24. Line
    // ends are inclusive.
    for (int x = Dash; x < w; x += 2 * Dash) {
        painter.drawLine(x, 0, x + Dash, 0);
        painter.drawLine(x, h - 1, x + Dash, h - 1);
    }
    for (int y = Dash; y < h; y += 2 * Dash) {
        painter.drawLine(0, y, 0, y + Dash);
        painter.drawLine(w - 1, y, w - 1, y + Dash);
    }
    if (!panel->isVisibleTo(this))
        return;
    painter.setPen(Qt::red);
    painter.setBrush(Qt::white);
    // An outlined rectangle covers one pixel more than its size, so 7 x 7 fills the 8-pixel square
    // of the mask.
    for (const QRect& square : handles(size()))
        painter.drawRect(square.adjusted(0, 0, -1, -1));
}

void TrecordWindow::resizeEvent(QResizeEvent*) {
    // Composed before UpdateRegion, which in drawing mode shapes the window from the layer's
    // pixels.
    if (FDrawMode)
        composeLayer();
    update();
    UpdateRegion();
    UpdateSize();
    dockToolbar();
}

void TrecordWindow::moveEvent(QMoveEvent* event) {
    // Kept for takeServerPlace: a spontaneous event comes from the window system, not from a
    // setGeometry in the program.
    placeReported = event->spontaneous();
    if (overlay())
        overlay()->UpdateRegion(geometry());
    dockToolbar();
}

void TrecordWindow::dockToolbar() {
    // The tool bar follows the area it docks beside; in full screen it is out of the way.
    if (RRecorder && !fullScreen())
        RRecorder->TryRePosition();
    if (previewCamera)
        previewCamera->TryReposition();
}

void TrecordWindow::mousePressEvent(QMouseEvent* event) {
    // Drawing goes first; it declines presses on the handles and edges of a frame with its panel
    // visible, which then resize as usual.
    if (drawMouseDown(event))
        return;
    // With the panel hidden, as during a recording, the frame cannot be resized.
    if (event->button() != Qt::LeftButton || !panel->isVisible() || fullScreen())
        return;
    const TRFrameHit hit = HitTest(size(), event->position().toPoint());
    if (hit == TRFrameHit::Client)
        return;
    dragging = true;
    moving = false;
    dragHit = hit;
    dragStart = event->globalPosition().toPoint();
    dragBounds = geometry();
}

void TrecordWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) {
        const QPoint p = event->position().toPoint();
        if (FDrawMode && drawer && drawer->MouseMove(p.x(), p.y()))
            ForceRepaint();
        if (FDrawMode)
            ShowDrawingFull(event->globalPosition().toPoint());
        return;
    }
    // Measured from the press rather than the last move, so the dragged side meets the pointer
    // again after being held at the minimum size.
    const QPoint d = event->globalPosition().toPoint() - dragStart;
    QRect r = dragBounds;
    if (moving) {
        r.translate(d);
    } else {
        const Qt::Edges edges = edgesOf(dragHit);
        // Stops the left side where the width reaches the minimum; setGeometry alone would keep
        // the width but push the right side along. With right() at 955 and a minimum of 356, left
        // goes no further than 600. Right and bottom need no such limit, as the top-left corner
        // stays put.
        if (edges & Qt::LeftEdge)
            r.setLeft(std::min(r.left() + d.x(), r.right() - minimumWidth() + 1));
        if (edges & Qt::RightEdge)
            r.setRight(r.right() + d.x());
        if (edges & Qt::TopEdge)
            r.setTop(std::min(r.top() + d.y(), r.bottom() - minimumHeight() + 1));
        if (edges & Qt::BottomEdge)
            r.setBottom(r.bottom() + d.y());
    }
    setGeometry(r);
}

void TrecordWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging && event->button() != Qt::LeftButton)
        return; // the drag is the left button's
    // The dragged bounds become the ones a later full screen returns to.
    if (dragging)
        captureRect = geometry();
    else if (FDrawMode && drawer && drawer->MouseUp())
        ForceRepaint();
    dragging = false;
}

bool TrecordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (textBoxEvent(watched, event))
        return true;
    // Only the frame's native window reports this; showEvent puts the filter on it.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        takeServerPlace();
    // A press soon after another at the same place comes as a double click: a drag too.
    const bool pressed =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == gpChar && pressed && gpChar->isEnabled()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return true;
        // With moving set, mouseMoveEvent shifts the whole frame and ignores dragHit.
        dragging = moving = true;
        dragStart = press->globalPosition().toPoint();
        dragBounds = geometry();
        return true;
    }
    if (watched == gpChar && event->type() == QEvent::MouseMove && dragging) {
        // The event's position is relative to the label, which does no harm: a running drag reads
        // global positions only.
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    if (watched == gpChar && event->type() == QEvent::MouseButtonRelease) {
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TrecordWindow::showEvent(QShowEvent*) {
    // The catcher is wanted only while the frame is visible, so showing and hiding both place it
    // anew.
    placeCatcher();
    placeChecked = false;
    // Installing the same filter again at a later show does not make it run twice.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

void TrecordWindow::takeServerPlace() {
    // The check counts as done even when it ends here, so later exposures of the same show do not
    // repeat it.
    if (std::exchange(placeChecked, true) || !placeReported || !onX())
        return;
    const std::optional<QRect> held = platform::capture::windowRect(uint32_t(internalWinId()));
    // Only the position is corrected; the size stays the frame's own, and without an answer
    // nothing moves.
    if (held && held->topLeft() != geometry().topLeft())
        setGeometry(QRect(held->topLeft(), size()));
}

// The frame no longer counts as visible here, so this hides the catcher, which would otherwise go
// on taking presses meant for the desktop.
void TrecordWindow::hideEvent(QHideEvent*) {
    placeCatcher();
}

void TrecordWindow::closeEvent(QCloseEvent* event) {
    // The frame is never closed by the user; it lives as long as the program.
    event->ignore();
}
