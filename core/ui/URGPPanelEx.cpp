/*
 * Keeps FExpanded in step with the panel's height, the expand glyph's angle and the header's look.
 * User input arrives through the glyph, the caption's event filter or the switch and ends in
 * StartAnimation, which drives the Height property; a changed height brings a resizeEvent, and
 * that runs Layout and emits Resized. Program calls take the direct way through SetExpanded, which
 * first stops a running animation. Since SetExpanded consults Checked(), set the switch before
 * opening the group.
 */
#include "core/ui/URGPPanelEx.h"

#include "core/IKAnimation.h"
#include "core/ui/URGlyphs.h"
#include "core/ui/URStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

std::unique_ptr<TIKPropertyAnimation> MakeAnimation(QObject* target, const char* property,
                                                    double duration,
                                                    const TIKTimingFunction& timing) {
    auto animation = std::make_unique<TIKPropertyAnimation>(target, property, TIKValue(0));
    // The panel owns the animation through a unique_ptr and starts it again on later clicks, so it
    // must not free itself at the end of a run.
    animation->FreeOnFinished = false;
    animation->Duration = duration;
    animation->TimingFunction = timing;
    return animation;
}

} // namespace

TRGPPanelEx::TRGPPanelEx(QWidget* parent)
    : QWidget(parent), FHeader(new QWidget(this)),
      FExpandButton(new TRGlyphImage(GlyphExpand, FHeader)), FCaption(new QLabel(FHeader)),
      FCheckBox(new QCheckBox(FHeader)), FRefreshButton(new TRGlyphImage(GlyphReset, FHeader)),
      FHeightCompact(Scaled(25, this)), FHeightExpanded(Scaled(100, this)) {
    // Qt does not erase a widget with this attribute before painting, so paintEvent has to fill
    // the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    setFont(StyleFont());
    setContentsMargins(Scaled(20, this), Scaled(2, this), Scaled(20, this), Scaled(2, this));
    FHeader->setObjectName("Header");
    FHeader->setAutoFillBackground(true);
    FExpandButton->setObjectName("ExpandButton");
    FCaption->setObjectName("Caption");
    FCaption->setFont(StyleFont());
    FCheckBox->setObjectName("CheckBox");
    FCheckBox->setCursor(Qt::PointingHandCursor);
    FCheckBox->setChecked(true);
    FRefreshButton->setObjectName("RefreshButton");
    FRefreshButton->setToolTip("Reset");
    FRefreshButton->SetGlyphColor(WithAlpha(TRStyleColors::Text, 150));
    FRefreshButton->hide();
    FCaption->installEventFilter(this);
    connect(FExpandButton, &TRGlyphImage::clicked, this, &TRGPPanelEx::ExpandButtonClick);
    connect(FCheckBox, &QCheckBox::toggled, this, &TRGPPanelEx::CheckBoxClick);
    connect(FRefreshButton, &TRGlyphImage::clicked, this, &TRGPPanelEx::RefreshButtonClick);

    FPropAnimation = MakeAnimation(this, "Height", 0.25, IKTimingEaseOut);
    FPropAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };
    FButtonAnimation = MakeAnimation(FExpandButton, "RotationAngle", 0.25, IKTimingLinear);
    FRefreshAnimation = MakeAnimation(FRefreshButton, "RotationAngle", 0.15, IKTimingLinear);
    FRefreshAnimation->OnFinish = [this](TIKAnimation*) { FRefreshButton->SetRotationAngle(0); };
    SetHeight(FHeightCompact);
    resize(Scaled(100, this), height());
}

TRGPPanelEx::~TRGPPanelEx() {
    // Once the handlers are gone, no finish callback can reach the panel while its members are
    // being destroyed. The animations go with the members, before the QWidget base deletes the
    // child widgets they turn.
    FButtonAnimation->OnFinish = nullptr;
    FPropAnimation->OnFinish = nullptr;
    FRefreshAnimation->OnFinish = nullptr;
}

void TRGPPanelEx::SetCaption(const QString& caption) {
    FCaption->setText(caption);
    Layout();
}

bool TRGPPanelEx::Checked() const {
    return FUseCheckBox ? FCheckBox->isChecked() : true;
}

void TRGPPanelEx::SetChecked(bool checked) {
    // setChecked emits toggled synchronously; the flag makes CheckBoxClick ignore it. Height and
    // FExpanded stay as they are, so closing the group takes a SetExpanded call afterwards.
    FSettingCheck = true;
    if (FUseCheckBox) {
        FCheckBox->setChecked(checked);
        FExpandButton->setVisible(checked);
    } else {
        FExpandButton->show();
    }
    FSettingCheck = false;
}

void TRGPPanelEx::SetExpanded(bool expanded) {
    FExpanded = expanded && Checked();
    FPropAnimation->OnFinish = nullptr;
    FPropAnimation->Stop();
    FButtonAnimation->Stop();
    FPropAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };
    SetHeight(FExpanded ? FHeightExpanded : FHeightCompact);
    FExpandButton->SetRotationAngle(FExpanded ? 90 : 0);
    Layout();
}

void TRGPPanelEx::SetUseCheckBox(bool use) {
    FUseCheckBox = use;
    Layout();
}

void TRGPPanelEx::SetOnRefresh(std::function<void()> handler) {
    FOnRefresh = std::move(handler);
    Layout();
}

void TRGPPanelEx::SetHeight(int height) {
    setFixedHeight(qMax(0, height));
}

// Only the stored heights change, 25 at 3 / 2 giving 38; the panel takes them up at the next
// SetExpanded or animation.
void TRGPPanelEx::ChangeScale(int m, int d) {
    FHeightCompact = static_cast<int>(std::lround(double(FHeightCompact) * m / d));
    FHeightExpanded = static_cast<int>(std::lround(double(FHeightExpanded) * m / d));
}

void TRGPPanelEx::ExpandButtonClick() {
    // The group follows the user's last request, also when it reverses an opening or closing
    // still under way.
    const bool expand = !FExpanded;
    StartAnimation(expand);
    FExpanded = expand;
    Layout();
    // FExpanded already holds the new state here, though the height is still moving, so a handler
    // can read Expanded().
    Q_EMIT Changed();
}

bool TRGPPanelEx::eventFilter(QObject* watched, QEvent* event) {
    // The glyph hides while the group is switched off: the caption opens nothing then either.
    if (watched != FCaption || event->type() != QEvent::MouseButtonRelease ||
        FExpandButton->isHidden())
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && FCaption->rect().contains(mouse->position().toPoint()))
        ExpandButtonClick();
    return true;
}

void TRGPPanelEx::CheckBoxClick() {
    if (FSettingCheck)
        return;
    if (FUseCheckBox) {
        FExpanded = FCheckBox->isChecked();
        FExpandButton->setVisible(FExpanded);
        // Handlers run before the animation starts: an expanded height they set still counts for
        // this opening, as StartAnimation reads it afterwards.
        Q_EMIT Changed();
    }
    StartAnimation(FExpanded);
    Layout();
}

void TRGPPanelEx::RefreshButtonClick() {
    if (FOnRefresh)
        FOnRefresh();
    FRefreshAnimation->FromValue = TIKValue(0);
    FRefreshAnimation->ToValue = TIKValue(360);
    FRefreshAnimation->Start();
}

void TRGPPanelEx::StartAnimation(bool expand) {
    // Siblings created after the header stack above it, so it is lifted over the frame's controls
    // before the height moves.
    FHeader->raise();
    FPropAnimation->ToValue = TIKValue(expand ? FHeightExpanded : FHeightCompact);
    FButtonAnimation->ToValue = TIKValue(expand ? 90 : 0);
    // A reversal continues from the current height; the interrupted run must not re-derive the
    // state from a height half way.
    FPropAnimation->OnFinish = nullptr;
    FPropAnimation->Stop();
    FButtonAnimation->Stop();
    FPropAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };
    FPropAnimation->Start();
    FButtonAnimation->Start();
}

void TRGPPanelEx::PropAnimationFinish() {
    // A finished run leaves the height at one of the two targets: 100 against a compact 25 means
    // open. The two heights must therefore differ, or an open group would read as closed.
    FExpanded = height() != FHeightCompact;
    Layout();
}

void TRGPPanelEx::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
    Q_EMIT Resized();
}

// Unscaled, this is one less than the default compact height of 25, which leaves the last row of a
// closed panel free for the separator line that paintEvent draws.
int TRGPPanelEx::HeaderHeight() const {
    return Scaled(24, this);
}

QRect TRGPPanelEx::CheckBoxRect() const {
    const int box = Scaled(16, this);
    return {width() - contentsMargins().right() - box, (HeaderHeight() - box) / 2, box, box};
}

// Runs on every resize, animation steps included, and must not change the panel's own size, which
// would bring it back here through resizeEvent.
void TRGPPanelEx::Layout() {
    const QMargins margins = contentsMargins();
    const int headerHeight = HeaderHeight();
    FHeader->setGeometry(0, 0, width(), headerHeight);
    const int glyph = Scaled(20, this);
    FExpandButton->setGeometry(0, Scaled(2, this), glyph, glyph);
    FCaption->adjustSize();
    FCaption->move(margins.left(), (headerHeight - FCaption->height()) / 2 + Scaled(1, this));
    FCheckBox->setGeometry(CheckBoxRect());
    if (FUseCheckBox) {
        FCheckBox->show();
        FExpandButton->setVisible(FCheckBox->isChecked());
    } else {
        FCheckBox->hide();
        // Without a switch the hidden box is kept checked, so that a switch brought back later
        // starts on; the flag keeps CheckBoxClick out of it.
        FSettingCheck = true;
        FCheckBox->setChecked(true);
        FSettingCheck = false;
        FExpandButton->show();
    }
    const int reset = Scaled(14, this);
    // The Reset glyph stands left of the switch or takes its place: at width 300 with a right
    // margin of 20, the switch starts at 264 and the glyph's right edge is 258, or 280 without a
    // switch.
    const int resetRight =
        FUseCheckBox ? CheckBoxRect().left() - Scaled(6, this) : width() - margins.right();
    FRefreshButton->setGeometry(resetRight - reset, (headerHeight - reset) / 2, reset, reset);
    FRefreshButton->setVisible(FOnRefresh && FExpanded);
    QPalette headerPalette = FHeader->palette();
    headerPalette.setColor(QPalette::Window,
                           QColor(FExpanded ? TRStyleColors::Window : TRStyleColors::ButtonFace));
    FHeader->setPalette(headerPalette);
    FHeader->raise();
    update();
}

void TRGPPanelEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(TRStyleColors::Window));
    const QMargins margins = contentsMargins();
    if (FExpanded) {
        painter.setPen(WithAlpha(TRStyleColors::Text, 50));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(WithAlpha(TRStyleColors::Text, 30));
        painter.drawLine(margins.left(), height() - 1, width() - margins.right(), height() - 1);
    }
}
