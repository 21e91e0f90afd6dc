/*
 * Implements the brush row: a style button that draws its current style, and a controller that
 * keeps the menu, dial, track, colour buttons and opacity menus in step. Load fills the controls
 * from a rotation and colour stops, and Rotation and Save read them back. User edits end in the
 * Changed signal, which tells the owning frame to collect the values. The style travels separately
 * through SetStyle, and UpdateInterface must follow it to show the matching controls.
 */
#include "properties/ui/URBrushControls.h"

#include "core/ui/URColorButton.h"
#include "core/ui/URDial.h"
#include "core/ui/URGradientBar.h"
#include "core/ui/URStyle.h"
#include "objects/URColorStops.h"
#include "properties/ui/UFramePropRows.h"

#include <QActionGroup>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr int OpacitySteps[] = {0, 10, 25, 50, 60, 70, 80, 90, 100};

// Drops the fraction instead of rounding: 0.506 gives 50, not 51.
int Percent(float value) {
    return static_cast<int>(std::trunc(double(value) * 100));
}

} // namespace

// A style outside the switch gets an empty caption.
QString BrushStyleCaption(TRBrushStyle style) {
    switch (style) {
    case brsSolid:
        return QStringLiteral("Solid Color");
    case brsGradientLinear:
        return QStringLiteral("Linear Gradient");
    case brsGradientRadial:
        return QStringLiteral("Radial Gradient");
    case brsMediaLibrary:
        return QStringLiteral("Media Library");
    case brsEraseBackGround:
        return QStringLiteral("Erase Background");
    }
    return {};
}

// Fills with the colour of the painter's pen, so the caller sets the pen first; the brush is left
// changed on return. The polygon peaks at a quarter and at three quarters of the width, with a
// disc above the left peak.
void PaintPictureIcon(QPainter& painter, const QRect& r) {
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height(), b = t + h;
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.setBrush(painter.pen().color());
    const QPoint hills[] = {{l, b},
                            {l, b - h / 4},
                            {l + w / 4, b - h / 2},
                            {l + w / 2, b - h / 4},
                            {l + 3 * w / 4, t + h / 3},
                            {l + w, b - h / 4},
                            {l + w, b}};
    painter.drawPolygon(hills, 7);
    painter.drawEllipse(QRect(l + w / 4, t + h / 4, w / 4, h / 4));
}

// ---- the style button ----

TRBrushStyleButton::TRBrushStyleButton(QWidget* parent) : QToolButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setFixedSize(Scaled(40, this), Scaled(22, this));
}

void TRBrushStyleButton::SetStyle(TRBrushStyle style) {
    FStyle = style;
    setToolTip(BrushStyleCaption(style));
    update();
}

void TRBrushStyleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(
        underMouse() ? QColor(TRStyleColors::Highlight) : WithAlpha(TRStyleColors::Text, 90), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps its straight
    // edges sharp under antialiasing.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QRect r(3, 2, width() - 8, height() - 4);
    const QColor white = WithAlpha(0xFFFFFF, 150);
    // The filled styles draw without an outline; the media library and erase cases set a pen of
    // their own.
    painter.setPen(Qt::NoPen);
    switch (FStyle) {
    case brsSolid:
        painter.fillRect(r, white);
        break;
    case brsGradientLinear: {
        QLinearGradient ramp(r.topLeft(), r.topRight());
        ramp.setColorAt(0, white);
        ramp.setColorAt(1, WithAlpha(0, 150));
        painter.fillRect(r, ramp);
        break;
    }
    case brsGradientRadial: {
        // The radius is half the height while the ellipse spans the full width, so its left and
        // right ends take the dark end colour.
        QRadialGradient disc(QRectF(r).center(), r.height() / 2.0);
        disc.setColorAt(0, white);
        disc.setColorAt(1, WithAlpha(0, 150));
        painter.setBrush(disc);
        painter.drawEllipse(r);
        break;
    }
    case brsMediaLibrary:
        painter.setPen(QPen(white, 1));
        PaintPictureIcon(painter, r);
        break;
    case brsEraseBackGround:
        painter.setPen(QPen(white, 2));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.topRight());
        break;
    }
}

// ---- the controls ----

TRBrushControls::TRBrushControls(QWidget* parent, const QList<TRBrushStyle>& styles)
    : QObject(parent), FType(new TRBrushStyleButton(parent)), FTypeMenu(new QMenu(parent)),
      FAngle(new TRDial(parent)), FPanel(new QWidget(parent)), FTrack(new TRGradientBar(FPanel)),
      FColorA(new TRColorButton(parent)), FColorB(new TRColorButton(parent)) {
    // The widgets and menus are children of the parent widget, or of the panel in the track's
    // case, not of this object.
    FType->setObjectName("btnType");
    FType->setMenu(FTypeMenu);
    auto* group = new QActionGroup(FTypeMenu);
    for (TRBrushStyle style : styles) {
        QAction* item = FTypeMenu->addAction(BrushStyleCaption(style));
        item->setCheckable(true);
        item->setData(int(style));
        group->addAction(item);
        // Triggered fires for a user's choice but not for setChecked, so calling SetStyle from
        // code emits no Changed.
        connect(item, &QAction::triggered, this, [this, style] {
            SetStyle(style);
            UpdateInterface();
            Q_EMIT Changed();
        });
    }
    FAngle->setObjectName("edAngle");
    FAngle->setToolTip("Linear Gradient Angle");
    FAngle->SetRange(0, 360);
    FAngle->SetPresets({0, 45, 90, 135, 180, 225, 270, 315});
    FAngle->setFixedSize(Scaled(24, parent), Scaled(24, parent));
    connect(FAngle, &TRDial::Changed, this, &TRBrushControls::Changed);
    FPanel->setObjectName("panelColor");
    FTrack->setObjectName("trackGA");
    FTrack->setToolTip("Left-Click: Set Color\rRight-Click: Set Opacity");
    connect(FTrack, &TRGradientBar::Changed, this, &TRBrushControls::Changed);
    FColorA->setObjectName("btnColor");
    FColorA->setToolTip("Left-Click: Set Color\nRight-Click: Set Opacity");
    FColorB->setObjectName("edColorB");
    // UpdateInterface never shows this button: it holds the second stop's colour and supplies the
    // gallery for the second thumb.
    FColorB->hide();
    for (int stop = 0; stop < 2; ++stop)
        FOpacityMenus[stop] = OpacityMenuFor(stop, parent);
    // Without this policy Qt does not emit customContextMenuRequested.
    FColorA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FColorA, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FOpacityMenus[0]->popup(FColorA->mapToGlobal(at)); });
    // The solid button is also stop 0, so a colour picked there already stands on the first thumb
    // when the style becomes a gradient.
    for (TRColorButton* button : {FColorA, FColorB})
        connect(button, &TRColorButton::Changed, this, [this] {
            ShowThumbColors();
            Q_EMIT Changed();
        });
    // The track picks no colour itself; a choice in the gallery comes back through the button's
    // Changed signal connected above.
    connect(FTrack, &TRGradientBar::ThumbClicked, this, [this](int thumb) {
        TRColorButton* button = thumb ? FColorB : FColorA;
        button->Gallery()->popup(FTrack->mapToGlobal(FTrack->ThumbCentre(thumb).toPoint()));
    });
    // The position goes to popup as it is, so the track has to send it in global coordinates.
    connect(FTrack, &TRGradientBar::ThumbMenuRequested, this,
            [this](int thumb, const QPoint& at) { FOpacityMenus[thumb & 1]->popup(at); });
}

QMenu* TRBrushControls::OpacityMenuFor(int stop, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(stop ? "pmColorB" : "pmColorA");
    auto* group = new QActionGroup(menu);
    for (int percent : OpacitySteps) {
        QAction* item = menu->addAction(percent == 0 ? QStringLiteral("Opacity 0 %")
                                                     : QStringLiteral("%1 %").arg(percent));
        item->setCheckable(true);
        item->setData(percent);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, stop, percent] {
            SetOpacity(stop, percent);
            Q_EMIT Changed();
        });
    }
    return menu;
}

// Emits nothing; the menu handler does that itself. A value between the steps, say 33, leaves no
// item checked but is kept and written by Save.
void TRBrushControls::SetOpacity(int stop, int percent) {
    FOpacity[stop & 1] = percent;
    for (QAction* item : FOpacityMenus[stop & 1]->actions())
        item->setChecked(item->data().toInt() == percent);
}

// Changes the button and the check marks only. Callers run UpdateInterface afterwards, or the
// controls of the former style stay on show.
void TRBrushControls::SetStyle(TRBrushStyle style) {
    FType->SetStyle(style);
    for (QAction* item : FTypeMenu->actions())
        item->setChecked(item->data().toInt() == int(style));
}

TRBrushStyle TRBrushControls::Style() const {
    return FType->Style();
}

// Affects the menu only: a style that is already selected stays selected when its item is hidden.
void TRBrushControls::SetStyleVisible(TRBrushStyle style, bool visible) {
    for (QAction* item : FTypeMenu->actions())
        if (item->data().toInt() == int(style))
            item->setVisible(visible);
}

void TRBrushControls::SetStyleEnabled(TRBrushStyle style, bool enabled) {
    for (QAction* item : FTypeMenu->actions())
        if (item->data().toInt() == int(style))
            item->setEnabled(enabled);
}

void TRBrushControls::Load(float rotation, const TRColorStops& stops) {
    // The dial turns opposite to the stored rotation and the result is wrapped into 0 to 359: 30
    // becomes 330, -45 becomes 45 and 360 becomes 0. The second modulo is needed because C++ keeps
    // the sign of a negative remainder.
    FAngle->SetValue(((-static_cast<int>(std::lround(rotation))) % 360 + 360) % 360);
    for (int stop = 0; stop < 2; ++stop) {
        const TRColor c = stops.GetColor(stop);
        (stop ? FColorB : FColorA)->SetColor(StopColor(c));
        SetOpacity(stop, Percent(c.Opacity));
        FTrack->SetPosition(stop, Percent(c.Position));
    }
    ShowThumbColors();
}

// The result is zero or negative: a rotation loaded as 30 sits at 330 on the dial and comes back
// as -330, the same direction.
float TRBrushControls::Rotation() const {
    return -float(FAngle->Value());
}

void TRBrushControls::Save(TRColorStops& stops) const {
    const auto write = [this, &stops](int stop) {
        stops.SetColor(stop, ToTColor((stop ? FColorB : FColorA)->Color()),
                       float(FTrack->Position(stop)) / 100, float(FOpacity[stop]) / 100);
    };
    // Two placeholder stops are added first so that indexes 0 and 1 exist for the writes below. A
    // list of three stops therefore ends up with two.
    if (stops.GetNrColors() != 2) {
        stops.BeginAddColors();
        stops.AddColor(0, 0, 1);
        stops.AddColor(0, 1, 1);
        stops.EndAddColors();
    }
    write(0);
    write(1);
}

// Has to run after any colour change on either button, since the track gets its colours only here.
void TRBrushControls::ShowThumbColors() {
    FTrack->SetColors(FColorA->Color(), FColorB->Color());
}

// The bounds are remembered so that a later style change can lay out the row again without them.
void TRBrushControls::Layout(int left, int top, int right) {
    FLeft = left;
    FTop = top;
    FRight = right;
    UpdateInterface();
}

void TRBrushControls::UpdateInterface() {
    const TRBrushStyle style = Style();
    const auto* parent = FType->parentWidget();
    const int gap = Scaled(5, parent);
    FType->move(FLeft, FTop);
    // QRect's right is left plus width minus 1, hence the extra 1: a button 40 wide at 0 ends at
    // 39, and with a gap of 5 the next control starts at 45.
    const int x = FType->geometry().right() + gap + 1;
    const int rowHeight = FType->height();
    // Centres the dial on the row; one 24 high in a row of 22 starts one pixel above it.
    FAngle->move(x, FTop + (rowHeight - FAngle->height()) / 2);
    FColorA->move(FRight - FColorA->width(), FTop);
    const bool gradient = style == brsGradientLinear || style == brsGradientRadial;
    FAngle->setVisible(style == brsGradientLinear);
    FPanel->setVisible(gradient);
    FColorA->setVisible(style == brsSolid);
    FTrack->SetGradient(gradient);
    // Only the linear style shows the dial, so for the radial style the panel moves left into the
    // dial's place.
    const int panelLeft = style == brsGradientLinear ? FAngle->geometry().right() + gap + 1 : x;
    FPanel->setGeometry(panelLeft, FTop, FRight - panelLeft, rowHeight);
    FTrack->setGeometry(0, 0, FPanel->width() - Scaled(4, parent), rowHeight);
}
