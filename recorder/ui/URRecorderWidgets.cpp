/*
 * Paints the recorder tool bar's controls by hand from a few numbers kept in each widget. Setters
 * store a value and request a repaint, and the paint handlers work out the geometry from the
 * widget's current size, so nothing drawn is cached. Both meters read a level as a percentage and
 * share one pair of gradient colours.
 */
#include "recorder/ui/URRecorderWidgets.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int MeterHeight = 6;
// Between the label and the meter, and between the meter and the button's edge.
constexpr int MeterGap = 2;
// The room the menu arrow takes on the right.
constexpr int MenuRoom = 18;
const QColor MeterLow(0, 200, 0);
const QColor MeterHigh(230, 0, 0);

} // namespace

TRMeterButton::TRMeterButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    // MenuButtonPopup gives the arrow a click area of its own, so a click on the rest of the
    // button still toggles the source.
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCursor(Qt::PointingHandCursor);
    // The meter has a strip of its own under the label: the style lays the icon and the text out
    // above it, and the button grows by it, so the two never meet.
    setStyleSheet(QStringLiteral("padding-bottom: %1px;").arg(MeterHeight + 2 * MeterGap));
}

void TRMeterButton::SetLevel(int level) {
    // An unchanged level costs no repaint, however often it is reported.
    if (level == FLevel)
        return;
    FLevel = level;
    update();
}

void TRMeterButton::SetVolume(int volume) {
    if (volume == FVolume)
        return;
    FVolume = volume;
    update();
}

// A button 80 wide and 60 high gives x 4, y 60 - 2 - 6 = 52, width 80 - 4 - 18 = 58 and height 6,
// which leaves the arrow's column free on the right.
QRect TRMeterButton::MeterRect() const {
    return QRect(4, height() - MeterGap - MeterHeight, width() - 4 - MenuRoom, MeterHeight);
}

// In a meter 58 pixels wide, level 50 gives 29 and level 33 gives 19 (19.14 rounded). A negative
// level gives 0; the upper end is not clamped here, so the full width stands for 100.
int TRMeterButton::BarWidth(int width, int level) {
    return std::max(0, int(std::lround(width * level / 100.0)));
}

void TRMeterButton::paintEvent(QPaintEvent* event) {
    // The style paints the button first; the meter and the number then go on top of it.
    QToolButton::paintEvent(event);
    // A raised button keeps its level and volume but shows neither; they reappear once it is down
    // again.
    if (!isChecked())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = MeterRect();
    if (FLevel > 0) {
        // The gradient spans the whole meter, not just the bar, so a low level shows only the
        // green end and red appears as the bar nears full width.
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, MeterLow);
        gradient.setColorAt(1, MeterHigh);
        painter.fillRect(QRect(r.topLeft(), QSize(BarWidth(r.width(), FLevel), r.height())),
                         gradient);
    }
    // Volume 0 is drawn as a number; only a negative value such as the initial -1 leaves it out.
    if (FVolume >= 0) {
        QFont font = painter.font();
        // Scaled by the logical DPI: 10 pixels at 96, 15 at 144.
        font.setPixelSize(10 * logicalDpiX() / 96);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Beside the icon, in the row it takes at the top of the label (the tool bar's padding,
        // then the icon with 2 pixels above and below).
        painter.drawText(QRect(r.left(), 2, r.width(), iconSize().height() + 4),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(FVolume));
    }
}

TRLevelBar::TRLevelBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(6, 26);
}

void TRLevelBar::SetLevel(int level) {
    if (level == FLevel)
        return;
    FLevel = level;
    update();
}

void TRLevelBar::paintEvent(QPaintEvent*) {
    // Active is a plain field, so changing it schedules no repaint; the owner has to call update()
    // for the bar to appear or vanish at once.
    if (!Active || FLevel <= 0)
        return;
    QPainter painter(this);
    // With the fixed height of 26, level 50 gives 13, and the bar fills the rows from 13 down to
    // the bottom edge.
    const int h = std::max(0, int(std::lround(height() * FLevel / 100.0)));
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0, MeterLow);
    gradient.setColorAt(1, MeterHigh);
    painter.fillRect(QRect(0, height() - h, width(), h), gradient);
}

TRBlinkLight::TRBlinkLight(QWidget* parent) : QWidget(parent) {
    setFixedSize(10, 10);
}

// From 0, eight calls raise the alpha to 160, the ninth only turns the direction, eight more bring
// it back to 0 and another turns it again: 18 calls make one full blink.
void TRBlinkLight::Blink() {
    constexpr int Step = 20, Top = 160;
    // The turn takes a step of its own at either end.
    if (!FFalling && FAlpha <= Top - Step) {
        FAlpha += Step;
    } else if (!FFalling) {
        FAlpha = Top;
        FFalling = true;
    } else if (FAlpha >= Step) {
        FAlpha -= Step;
    } else {
        FAlpha = 0;
        FFalling = false;
    }
    update();
}

void TRBlinkLight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(255, 60, 60, FAlpha));
    painter.setBrush(QColor(230, 30, 30, FAlpha));
    // The outline of drawRect reaches one pixel beyond the rectangle's width and height, so it is
    // shrunk by one to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TRCountdownDial::TRCountdownDial(QWidget* parent) : QWidget(parent) {
    setFixedSize(58, 58);
}

void TRCountdownDial::SetValue(int angle, const QString& caption) {
    FAngle = angle;
    FCaption = caption;
    // repaint() draws at once instead of waiting for the event loop, so a visible dial shows the
    // new value before this returns.
    repaint();
}

void TRCountdownDial::paintEvent(QPaintEvent*) {
    constexpr int Frame = 6;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the ring is inset by half the pen's width, 3 pixels, to
    // keep the whole stroke inside the widget.
    const QRectF ring =
        QRectF(rect()).adjusted(Frame / 2.0, Frame / 2.0, -Frame / 2.0, -Frame / 2.0);
    painter.setPen(QPen(palette().color(QPalette::Mid), Frame));
    painter.drawEllipse(ring);
    // Flat caps end the arc exactly at its angle; the default square caps would run past it by
    // half the pen's width.
    painter.setPen(QPen(QColor(220, 40, 40), Frame, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. The start is
    // therefore the top, and the negative span runs clockwise: an angle of 90 fills the quarter
    // from the top to three o'clock, 360 the full ring.
    painter.drawArc(ring, 90 * 16, -FAngle * 16);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, FCaption);
}

TRRecButton::TRRecButton(QWidget* parent) : QToolButton(parent) {
    setFixedSize(58, 58);
    setText("REC");
    setCursor(Qt::PointingHandCursor);
}

// The base class does not paint here, so the look comes from this code alone: grey when disabled,
// lighter under the mouse.
void TRRecButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = isEnabled() ? QColor(215, 35, 35) : QColor(110, 110, 110);
    if (underMouse() && isEnabled())
        fill = fill.lighter(115);
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
